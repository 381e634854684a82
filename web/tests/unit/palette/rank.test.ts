import { describe, expect, it } from 'vitest';
import { emptyView, normalize, rankEntries, tierOf, usageWeight, type PaletteEntry } from '../../../src/palette';

const entry = (id: string, label: string, extra: Partial<PaletteEntry> = {}): PaletteEntry => ({
  id, label, keywords: [], group: 'commands', enabled: true, run: () => undefined, ...extra,
});
const DAY = 86_400_000;

describe('palette ranking', () => {
  it('normalises case, accents and punctuation', () => {
    expect(normalize('  Crème — BRÛLÉE!!  n°5 ')).toBe('creme brulee n 5');
    expect(normalize('?!…')).toBe('');
  });

  const tiers: [string, string, number][] = [
    ['zoom to fit', 'zoom', 3],
    ['zoom to fit', 'fit', 2],
    ['zoom to fit', 'zo fi', 2],
    ['zoom to fit', 'zf', 2],
    ['zoom to fit', 'ztf', 2],
    ['zoom to fit', 'ztfx', 0],
    ['flip horizontal', 'flp', 1],
    ['flip horizontal', 'fh', 2],
    ['flip horizontal', 'fz', 1],
    ['flip horizontal', 'hf', 0],
    ['flip horizontal', 'xyz', 0],
    ['zoom to fit', 'fit zoom', 0],
  ];
  it.each(tiers)('"%s" for "%s" is tier %i', (text, query, tier) => expect(tierOf(text, query)).toBe(tier));

  it('weighs usage by count halved every 7 days', () => {
    const now = 100 * DAY;
    expect(usageWeight({ count: 4, last: now - 7 * DAY }, now)).toBeCloseTo(2);
    expect(usageWeight({ count: 2, last: now }, now)).toBe(2);
    expect(usageWeight({ count: 2, last: now + DAY }, now)).toBe(2);
    expect(usageWeight(undefined, now)).toBe(0);
  });

  it('sorts by group, then tier, then usage and context, then label', () => {
    const now = 50 * DAY;
    const entries = [
      entry('view.zoomFit', 'Fit chart', { keywords: ['zoom', 'zoom to fit', 'fit to window', 'whole chart'] }),
      entry('view.zoomIn', 'Zoom in'),
      entry('view.zoomOut', 'Zoom out'),
      entry('help:x', 'Zoom and pan', { group: 'help' }),
      entry('tool.zoom', 'Zoom', { group: 'tools' }),
      entry('edit.frozen', 'Freeze zone', { contextual: true, group: 'context' }),
    ];
    const usage = { 'view.zoomOut': { count: 1, last: now }, '__proto__': { count: 99, last: now } };
    expect(rankEntries(entries, 'zo', usage, now).map((r) => r.entry.id)).toEqual([
      'edit.frozen', 'view.zoomOut', 'view.zoomFit', 'view.zoomIn', 'tool.zoom', 'help:x',
    ]);
  });

  it('matches nothing for a query of punctuation only', () => {
    expect(rankEntries([entry('a', 'Anything')], '?!.', {}, 0)).toEqual([]);
  });

  it('shows at most 5 recent and 5 enabled suggestions with no query, none twice', () => {
    const all = ['a', 'b', 'c', 'd', 'e', 'f', 'edit.flipH', 'color.whereUsed', 'chart.changeSize', 'color.replace', 'view.zoomFit'].map((id) =>
      entry(id, id, { enabled: id !== 'color.replace' }),
    );
    const view = emptyView([...all, entry('ctx', 'Ctx', { group: 'context' })], ['ctx', 'edit.flipH', 'a', 'b', 'gone', 'c', 'd', 'e', 'f']);
    expect(view.map((e) => `${e.group}:${e.id}`)).toEqual([
      'context:ctx', 'recent:edit.flipH', 'recent:a', 'recent:b', 'recent:c', 'recent:d',
      'suggested:color.whereUsed', 'suggested:chart.changeSize', 'suggested:view.zoomFit',
    ]);
  });
});
