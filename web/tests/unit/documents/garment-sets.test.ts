import { describe, expect, it } from 'vitest';
import { ChartDocument, type Pattern } from '../../../src/core';
import { draftGarmentAsWorn, garmentTemplate } from '../../../src/garment';
import { candidatePaths, gatherFromTabs, MAX_LOOKUP_FILES, setOfTab, type SetTab } from '../../../src/documents/garment-sets';

/** The beanie's two charts, stamped with a set id. */
function beanie(setId: string): Record<string, Pattern> {
  const made = draftGarmentAsWorn(garmentTemplate('beanie-hat')!, { size: 'M' });
  return Object.fromEntries(made.patterns.pieces.map(({ piece, pattern }) => {
    const rec = pattern.extensions['quillora.patternMaker'] as Record<string, unknown>;
    rec.setId = setId;
    return [piece.id, pattern];
  }));
}

const single = (id: string, chart: Pattern, path = `/c/${id}.quillora`): SetTab => ({ id, kind: 'chart', path, doc: new ChartDocument(chart), garment: null });

describe('gathering a set from the open tabs', () => {
  it('a garment file keeps to its own tab; a saved piece takes its set\'s pieces from every tab, never another set\'s', () => {
    const a = beanie('set-a');
    const b = beanie('set-b');
    const docs = Object.fromEntries(Object.entries(a).map(([k, v]) => [k, new ChartDocument(v)]));
    const garmentTab: SetTab = {
      id: 'g', kind: 'chart', path: '/c/Hat.quillora', doc: docs.hat_body!,
      garment: { id: 'x', title: 'Hat', active: 'hat_body', extensions: {}, pieces: [{ key: 'hat_body', name: 'Body', status: 'ok', doc: docs.hat_body! }] },
    };
    const brimApart = single('t-brim', a.hat_brim!);
    const otherSet = single('t-other', b.hat_brim!);
    const tabs = [garmentTab, brimApart, otherSet];
    expect([...gatherFromTabs(setOfTab(garmentTab)!, tabs).keys()]).toEqual(['hat_body']);
    const apart = setOfTab(brimApart)!;
    expect(apart.tabId).toBeUndefined();
    const found = gatherFromTabs(apart, tabs);
    expect([...found.keys()].sort()).toEqual(['hat_body', 'hat_brim']);
    expect(found.get('hat_brim')!.tabId).toBe('t-brim');
    expect(setOfTab({ id: 's', kind: 'start' })).toBeNull();
  });
});

describe('files that may hold missing pieces', () => {
  const files = (names: string[]) => ({
    chartsFolder: async () => '/q', listCharts: async () => names.map((n) => `/q/${n}`), basename: async (p: string) => p.split('/').pop()!, read: async () => new Uint8Array(),
  });

  it('seen paths, then recents and folder files named for the garment and size; letter case ignored, open files skipped', async () => {
    const recents = { list: () => [{ name: 'Hat · M · Brim', path: '/q/Hat · M · Brim.quillora' }, { name: 'Hat · L · Brim', path: '/q/Hat · L · Brim.quillora' }] };
    const paths = await candidatePaths('Hat · M · ', ['/old/brim.quillora'], ['/q/Hat · M · Body.quillora'], {
      files: files(['HAT · M · BRIM.quillora', 'Hat · M · Body.quillora', 'hat · m · flap.quillora', 'Scarf · M · Body.quillora']), recents,
    });
    expect(paths).toEqual(['/old/brim.quillora', '/q/Hat · M · Brim.quillora', '/q/hat · m · flap.quillora']);
  });

  it('stops at 80 files and does without a charts folder', async () => {
    const many = Array.from({ length: 200 }, (_, i) => `Hat · M · ${i}.quillora`);
    expect(await candidatePaths('Hat · M · ', [], [], { files: files(many), recents: { list: () => [] } })).toHaveLength(MAX_LOOKUP_FILES);
    const noFolder = { ...files([]), chartsFolder: async () => { throw new Error('gone'); } };
    expect(await candidatePaths('Hat · M · ', ['/a.quillora'], [], { files: noFolder, recents: { list: () => [] } })).toEqual(['/a.quillora']);
  });
});
