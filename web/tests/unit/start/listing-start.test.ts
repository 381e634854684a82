import { describe, expect, it } from 'vitest';
import type { Pattern } from '../../../src/core';
import { SettingsStore } from '../../../src/settings';
import { readSizeRecipe } from '../../../src/start/templates/start-template';
import { cutText, makeItInPatternMaker, startListingBlank } from '../../../src/start/templates/listing-start';
import { listing as listingCheck } from '../../../src/store/catalogue-schema';
import { createLookup, shellStrings } from '../../../src/strings';
import { MemoryStorage } from '../helpers/memory-storage';
import { listingOf } from '../store/catalogue-fixtures';

const t = createLookup(shellStrings);

async function rig(listing: Record<string, unknown> | null, activeKind = 'start') {
  const settings = await SettingsStore.load(new MemoryStorage(), 'en-US');
  const created: { pattern: Pattern; baseName: string; numbered: boolean; tab?: string }[] = [];
  const deps = {
    t,
    settings,
    documents: {
      createChart: async (request: never, tab?: string) => {
        created.push({ ...(request as object), tab } as never);
        return 'chart-1';
      },
      getSnapshot: () => ({ tabs: [{ id: 'tab-1', kind: activeKind }], activeId: 'tab-1' }),
    },
    readDetail: async (id: string) =>
      listing === null
        ? { ok: false as const, reason: 'offline' as const }
        : { ok: true as const, value: { v: 2 as const, revision: 'a'.repeat(64), issuedAt: '2026-12-01T10:00:00Z', listing: listingCheck({ ...listing, id }, '$') } },
  };
  return { deps, created };
}

const sizes = (over: Record<string, unknown> = {}) => [
  { id: 'crib', shapeId: 'flat', label: 'Crib', state: 'ready', unit: 'in', cols: 60, rows: 80 },
  { id: 'king', shapeId: 'flat', label: 'King', state: 'held', unit: 'in', cols: 300, rows: 300 },
  { id: 'round', shapeId: 'circle', label: 'Round', state: 'ready', unit: 'in', cols: 40, rows: 40, ...over },
];

describe('starting a blank chart from a store listing', () => {
  it('titles "{name} {size}", keeps the cut recipe, replaces the active start tab', async () => {
    const long = `${'N'.repeat(90)}`;
    const { deps, created } = await rig(listingOf('x', 'size_template', { name: long, category: 'cushion', description: 'd'.repeat(2500), stitches: ['sc', 'hdc'], sizes: sizes() }));
    expect(await startListingBlank(deps, 'blankets', 'flat', 'crib', 'hdc')).toBe('complete');
    const [{ pattern, baseName, numbered, tab }] = created as [(typeof created)[number]];
    expect([pattern.craft, pattern.grid.cols, pattern.grid.rows, baseName, numbered, tab]).toEqual(['graphghan', 60, 80, `${long} Crib`, false, 'tab-1']);
    const recipe = readSizeRecipe(pattern.extensions)!;
    expect([recipe.definition.name.length, recipe.definition.description.length, recipe.definition.category]).toEqual([80, 2000, 'accessory']);
    expect(recipe.definition.sizes.map((s) => s.id)).toEqual(['crib']);
    expect(pattern.instructions.rowStitch).toBe('hdc');
  });

  it.each([
    ['a held size', 'flat', 'king', 'sc', 'size_template'],
    ['a stitch not offered', 'flat', 'crib', 'hdc', 'size_template'],
    ['a listing that is no size template', 'square', 'large', 'sc', 'pattern_file'],
    ['a size of another shape', 'flat', 'round', 'sc', 'size_template'],
  ])('cannot start from %s', async (_name, shape, size, stitch, kind) => {
    const { deps, created } = await rig(listingOf('x', kind, kind === 'size_template' ? { stitches: ['sc'], sizes: sizes() } : {}));
    expect(await startListingBlank(deps, 'blankets', shape, size, stitch as 'sc')).toBe('unavailable');
    expect(created).toEqual([]);
  });

  it('answers unavailable when the detail cannot be read, and opens a new tab over a chart', async () => {
    expect(await startListingBlank((await rig(null)).deps, 'x', 'flat', 'crib', 'sc')).toBe('unavailable');
    const { deps, created } = await rig(listingOf('x', 'size_template', { sizes: sizes() }), 'chart');
    expect(await startListingBlank(deps, 'x', 'flat', 'crib', 'sc')).toBe('complete');
    expect(created[0]!.tab).toBeUndefined();
    expect(cutText('😀'.repeat(3), 5)).toBe('😀😀');
  });
});

describe('making a garment listing in the pattern maker', () => {
  it('opens the card of the first engine the pattern maker knows, and nothing for an unknown one', async () => {
    const opened: string[] = [];
    const run = async (engineIds: string[]) => {
      const { deps } = await rig(listingOf('x', 'garment_generator', { engineIds }));
      return makeItInPatternMaker({ readDetail: deps.readDetail, openPatternMaker: (card) => opened.push(card) }, 'coat');
    };
    expect(await run(['unknown-engine', 'varsity-jacket-womens'])).toBe('complete');
    expect(await run(['unknown-engine'])).toBe('unavailable');
    expect(opened).toEqual(['varsity']);
  });
});
