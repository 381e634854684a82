import { describe, expect, it } from 'vitest';
import { createFakeServices } from '../../../src/services/fake/fakeServices';
import { SettingsStore } from '../../../src/settings';
import {
  isSizeTemplate,
  templateFromListing,
  templateProblems,
  type SizeTemplate,
} from '../../../src/start/templates/definition';
import { metaLine, quickSizes, rangeOf, sizeLabel, byLastUse } from '../../../src/start/templates/display';
import { readSizeRecipe, startFromTemplate } from '../../../src/start/templates/start-template';
import { TemplatesStore, TEMPLATES_PATH } from '../../../src/start/templates/store';
import { createLookup, shellStrings } from '../../../src/strings';
import { MemoryStorage } from '../helpers/memory-storage';

const t = createLookup(shellStrings);

const listing = (extra: Record<string, unknown> = {}) => ({
  kind: 'size',
  id: 'blanket-baby-flat',
  version: 2,
  name: 'Blanket — crib to throw',
  category: 'blanket',
  description: 'Blankets in rows.',
  sizes: [
    { id: 'crib-small', label: 'Crib / baby — small · 120 sts × 120 rows', cols: 120, rows: 120 },
    { id: 'crib-large', label: 'Crib / baby — large · 140 sts × 160 rows', cols: 140, rows: 160 },
    { id: 'throw', label: 'Throw — standard · 200 sts × 240 rows', cols: 200, rows: 240 },
    { id: 'throw-big', label: 'Throw — big · 220 sts × 280 rows', cols: 220, rows: 280 },
  ],
  stitches: ['sc', 'hdc'],
  previewSvg: '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 4 4"><rect width="4" height="4"/></svg>',
  priceUsd: null,
  status: 'published',
  generic: true,
  forSale: false,
  ...extra,
});
const template = () => templateFromListing(listing()) as SizeTemplate;

describe('the template validator', () => {
  it('accepts a listing turned into a size template', () => {
    expect(templateProblems(template())).toEqual([]);
  });

  it.each([
    ['a stitch beyond sc and hdc', { stitches: ['sc', 'dc'] }, ['a size template must offer stitches from sc, hdc']],
    ['a script in the preview', { preview: { svg: '<svg x="0"><script>alert(1)</script></svg>' } }, ['preview.svg must not contain scripts, event handlers, links or foreignObject']],
    ['an event handler in the preview', { preview: { svg: '<svg onload="x()"></svg>' } }, ['preview.svg must not contain scripts, event handlers, links or foreignObject']],
    ['a preview that is not inline svg', { preview: { svg: '<img src=x>' } }, ['preview.svg must be an inline <svg> ≤ 20 KB']],
    ['in the round without repeat rules', { kind: undefined, stitches: undefined, construction: 'in-the-round', sizes: [{ id: 'a', label: 'A', unit: 'in', measure: 'circumference', width: 20, length: 8 }] }, ['in-the-round templates must state repeatRules']],
    ['many rules at once', { schemaVersion: 2, id: 'Not Kebab', version: 0, name: ' ', category: 'rug', priceUsd: 1.234, generic: 'yes' }, [
      'schemaVersion must be 1', 'id must be kebab-case, ≤ 64 chars', 'version must be an integer ≥ 1', 'name must be 1–80 chars',
      'category must be one of blanket, scarf, hat, pillow, bag, decor, garment-panel, accessory',
      'priceUsd must be null (price not set) or a non-negative amount with at most 2 decimals', 'generic must be a boolean',
    ]],
  ])('reports %s', (_name, patch, messages) => {
    const def: Record<string, unknown> = { ...template(), ...patch };
    for (const [k, v] of Object.entries(patch)) if (v === undefined) delete def[k];
    expect(templateProblems(def)).toEqual(messages);
  });

  it('refuses a size whose cols differ from its width, and so the whole template', () => {
    const def = template();
    def.sizes[1] = { ...def.sizes[1]!, width: 160, cols: 150 };
    expect(templateProblems(def)).toEqual(['sizes[1] must measure flat in stitches, with width = cols and length = rows']);
    expect(isSizeTemplate(def)).toBe(false);
  });

  it('survives hostile input in bounded time', () => {
    const deep: Record<string, unknown> = {};
    let at = deep;
    for (let i = 0; i < 100_000; i++) at = at.preview = {};
    expect(templateProblems({ ...template(), preview: deep.preview }).length).toBe(1);
    expect(templateProblems({ ...template(), name: 'x'.repeat(5_000_000) })).toEqual(['name must be 1–80 chars']);
    expect(templateProblems(Object.assign(Object.create({ kind: 'size' }), { __proto__: null }))).toContain('schemaVersion must be 1');
    expect(templateProblems(JSON.parse('{"__proto__": {"kind": "size"}, "constructor": 1}'))).toContain('id must be kebab-case, ≤ 64 chars');
  });
});

describe('template texts', () => {
  it('reads range, meta, size labels and quick sizes per group', () => {
    const tpl = template();
    expect(rangeOf(t, tpl)).toBe('Crib to throw');
    expect(rangeOf(t, { name: 'Blankets, baby', category: 'blanket' })).toBe('Baby');
    expect(metaLine(t, tpl)).toBe('Crib to throw · 4 sizes');
    expect(metaLine(t, { ...tpl, name: 'Plain' })).toBe('4 sizes');
    expect(sizeLabel(tpl.sizes[0]!)).toBe('Crib / baby — small');
    expect(sizeLabel({ label: 'Dish - 30 x 30' })).toBe('Dish');
    expect(quickSizes(tpl, 'crib-large').map((q) => [q.label, q.size.id])).toEqual([['Crib', 'crib-large'], ['Throw', 'throw']]);
  });

  it('orders templates by last use, unused ones after in their order', () => {
    const list = [{ id: 'a' }, { id: 'b' }, { id: 'c' }];
    expect(byLastUse(list, { 'template.c': { usedAt: 5 }, 'template.b': { usedAt: 9 } }).map((x) => x.id)).toEqual(['b', 'c', 'a']);
  });
});

async function rig() {
  const settings = await SettingsStore.load(new MemoryStorage(), 'en-US');
  const services = createFakeServices();
  const created: { pattern: { meta: { title: string } }; numbered?: boolean; tab?: string }[] = [];
  const documents = {
    createChart: async (request: never, tab?: string) => {
      created.push({ ...(request as object), tab } as never);
      return 'chart-1';
    },
    getSnapshot: () => ({ tabs: [{ id: 'start-1', kind: 'start' }], activeId: 'start-1' }),
  };
  const store = (config = { featuredTemplateIds: [] as string[], showPlaceholders: false }) =>
    new TemplatesStore({ api: services.api, settings, storeConfig: () => config });
  return { settings, services, documents, created, store };
}

describe('starting from a size template', () => {
  it('makes the crib size in hdc, US terms: 120 × 120 graphghan, titled, with its recipe, remembered', async () => {
    const r = await rig();
    const id = await startFromTemplate({ t, settings: r.settings, documents: r.documents, now: () => 777 }, template(), 'crib-small', 'hdc');
    expect(id).toBe('chart-1');
    const [{ pattern, numbered, tab }] = r.created as never as [{ pattern: import('../../../src/core').Pattern; numbered: boolean; tab: string }];
    expect([pattern.craft, pattern.grid.cols, pattern.grid.rows, pattern.meta.title]).toEqual(['graphghan', 120, 120, 'Crib / baby — small 120×120 hdc']);
    expect([numbered, tab, pattern.instructions.rowStitch]).toEqual([false, 'start-1', 'hdc']);
    expect(pattern.gauge).toMatchObject({ stitchesPer4in: 13, rowsPer4in: 10 });
    expect(pattern.extensions['quillora.editor.plainRows']).toBe(true);
    expect(readSizeRecipe(pattern.extensions)?.sizeId).toBe('crib-small');
    expect(r.settings.get().tiles['template.blanket-baby-flat']).toEqual({ sizeId: 'crib-small', stitch: 'hdc', usedAt: 777 });
    expect(r.settings.get().lastCraft).toBe('graphghan');
  });

  it('refuses a stitch the template does not offer and a recipe that no longer holds', async () => {
    const r = await rig();
    const deps = { t, settings: r.settings, documents: r.documents };
    await expect(startFromTemplate(deps, { ...template(), stitches: ['sc'] }, 'crib-small', 'hdc')).rejects.toThrow('blanket-baby-flat is not offered in hdc');
    expect(readSizeRecipe({ 'quillora.blankSizeRecipe': { version: 1, definition: template(), sizeId: 'gone' } })).toBeNull();
    expect(readSizeRecipe({ 'quillora.blankSizeRecipe': { version: 2, definition: template(), sizeId: 'throw' } })).toBeNull();
    expect(r.created).toEqual([]);
  });
});

describe('the templates store', () => {
  it('offline at start-up offers the cached templates; a load rewrites the cache only when the list changed', async () => {
    const r = await rig();
    let requests = 0;
    r.services.control.api = async (req) => {
      requests++;
      expect(req).toMatchObject({ method: 'GET', path: TEMPLATES_PATH });
      return { status: 200, body: JSON.stringify({ templates: [listing(), listing({ id: 'bad', stitches: ['dc'] }), { kind: 'file', id: 'placemat', name: 'Placemat' }, { kind: 'file', id: 'other' }] }), etag: null, retryAfter: null };
    };
    const first = r.store();
    await first.load();
    expect(first.getSnapshot().items.map((i) => i.id)).toEqual(['blanket-baby-flat', 'placemat']);
    expect(first.getSnapshot().owned.map((x) => x.id)).toEqual(['blanket-baby-flat']);
    expect(first.getSnapshot().items[0]!.preview).toMatch(/^data:image\/svg\+xml;charset=utf-8,%3Csvg/);
    const cached = r.settings.get().ownedTemplates;
    expect(cached).toHaveLength(1);

    // The same list again: the settings are not written.
    let writes = 0;
    r.settings.subscribe(() => writes++);
    await first.load(true);
    expect([requests, writes]).toEqual([2, 0]);

    // Next start, offline.
    r.services.control.api = null;
    const offline = r.store();
    expect(offline.getSnapshot().owned.map((x) => x.id)).toEqual(['blanket-baby-flat']);
    await offline.load();
    expect(offline.getSnapshot()).toMatchObject({ status: 'failed', failure: 'offline' });
    expect(offline.getSnapshot().owned.map((x) => x.id)).toEqual(['blanket-baby-flat']);
    expect(r.settings.get().ownedTemplates).toEqual(cached);
  });

  it('names refusals and server trouble, and orders featured templates first', async () => {
    const r = await rig();
    const answers = [{ status: 403, body: '' }, { status: 502, body: '' }, { status: 200, body: '{not json' }];
    for (const [answer, failure] of [[answers[0], 'refused'], [answers[1], 'serverTrouble'], [answers[2], 'serverTrouble']] as const) {
      r.services.control.api = async () => ({ ...answer!, etag: null, retryAfter: null });
      const store = r.store();
      await store.load();
      expect(store.getSnapshot().failure).toBe(failure);
    }
    r.services.control.api = async () => ({
      status: 200, etag: null, retryAfter: null,
      body: JSON.stringify({ templates: [listing(), listing({ id: 'pillow-square', category: 'pillow', generic: false }), listing({ id: 'scarf-standard', status: 'placeholder' })] }),
    });
    const store = r.store({ featuredTemplateIds: ['pillow-square'], showPlaceholders: false });
    await store.load();
    expect(store.getSnapshot().owned.map((x) => x.id)).toEqual(['pillow-square', 'blanket-baby-flat']);
  });
});
