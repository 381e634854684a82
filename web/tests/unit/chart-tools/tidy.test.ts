import { describe, expect, it } from 'vitest';
import { tidy, chartMetrics, type TidyRequest } from '../../../src/chart-tools/tidy';
import { tidySettingsFor, remoteTidyOverrides, type TidyStrength } from '../../../src/chart-tools/tidy-settings';
import { artOf, gridFrom } from './grid-art';

const K = { b: 1, r: 2, g: 3, n: 4, w: 5 };
const CH = { 1: 'b', 2: 'r', 3: 'g', 4: 'n', 5: 'w' };
const palette = [
  { key: 1, rgb: { r: 30, g: 60, b: 200 }, order: 1 },
  { key: 2, rgb: { r: 210, g: 30, b: 30 }, order: 2 },
  { key: 3, rgb: { r: 30, g: 170, b: 60 }, order: 3 },
  { key: 4, rgb: { r: 35, g: 62, b: 198 }, order: 4 },
  { key: 5, rgb: { r: 245, g: 245, b: 245 }, order: 5 },
];

function run(art: string, strength: TidyStrength = 'gentle', extra: Partial<TidyRequest> = {}) {
  const g = gridFrom(art, K);
  const result = tidy({ id: 1, ...g, palette, settings: tidySettingsFor(strength), craft: 'tapestry', ...extra });
  const after = Uint16Array.from(g.cells);
  result.indices.forEach((i, k) => { after[i] = result.after[k]!; });
  return { result, art: artOf(after, g.cols, CH) };
}
const flat = (art: string) => art.trim().split('\n').map((l) => l.trim()).join('\n');

const BLUE_5x5 = `
  bbbbb
  bbbbb
  bbrbb
  bbbbb
  bbbbb`;

describe('tidy: specks', () => {
  it('turns a red speck in blue into blue', () => {
    expect(run(BLUE_5x5).art).toBe(flat(BLUE_5x5.replace('r', 'b')));
  });

  it.each([
    ['gentle', 2],
    ['medium', 0],
  ] as const)('two touching red squares at %s leave %i red squares', (strength, reds) => {
    const { art } = run(`
      bbbbb
      bbbbb
      bbrrb
      bbbbb
      bbbbb`, strength);
    expect([...art].filter((c) => c === 'r')).toHaveLength(reds);
  });

  it.each([
    ['three blue sides against one green goes blue', `
      bbb
      brg
      bbb`, 'b'],
    ['two and two goes to the nearer colour', `
      www
      grb
      gbw`, 'b'],
  ])('%s', (_name, art, into) => {
    expect(run(art).art[5]).toBe(into);
  });

  it('never changes the background colour, though a speck may become it', () => {
    const { art } = run(`
      wwwww
      wwbww
      wwwww
      wwrww
      wwwww`, 'gentle', { backgroundKey: 5 });
    expect(art).toBe(flat('wwwww\nwwwww\nwwwww\nwwwww\nwwwww'));
    const kept = run(`
      bbb
      bwb
      bbb`, 'gentle', { backgroundKey: 5 });
    expect(kept.result.indices.length).toBe(0);
  });
});

describe('tidy: run smoothing', () => {
  const big = (middle: string, above: string) => {
    const rows = Array.from({ length: 20 }, () => 'b'.repeat(20));
    rows[9] = above;
    rows[10] = middle;
    return rows.join('\n');
  };
  it('smooths a lone red in blue, blue, red, blue, blue only when its red neighbours form one arc of more than two', () => {
    const oneArc = run(big(`bbbbbbbbbbrbbbbbbbbb`, `bbbbbbbbbrrrbbbbbbbb`), 'gentle', { settings: { ...tidySettingsFor('gentle'), maxIslandSize: 1 } });
    expect(oneArc.result.indices).toContain(10 * 20 + 10);
    const twoNeighbours = run(big(`bbbbbbbbbbrbbbbbbbbb`, `bbbbbbbbbbrrbbbbbbbb`));
    expect(twoNeighbours.result.indices).not.toContain(10 * 20 + 10);
  });

  it('keeps a diagonal band of red whose squares touch their own colour in two arcs', () => {
    const rows = Array.from({ length: 20 }, (_, r) => [...'b'.repeat(21)].map((ch, c) => (c === r || c === r + 1 ? 'r' : ch)).join(''));
    const { result } = run(rows.join('\n'), 'strong');
    expect(result.cellsTidied).toBe(0);
    expect(result.hitBudget).toBe(false);
  });

  it('smooths nothing under the budget of a small chart and says it hit the budget', () => {
    const { result } = run(`
      bbbb
      bbbb
      bbbb
      bbbb`);
    expect(result.metricsBefore.stitched).toBe(16);
    expect(result.hitBudget).toBe(true);
  });
});

describe('tidy: colours', () => {
  const counts = (a: number, b: number) => {
    const rows: string[] = [];
    const cells = 'b'.repeat(a) + 'n'.repeat(b);
    for (let i = 0; i < cells.length; i += 10) rows.push(cells.slice(i, i + 10));
    return rows.join('\n');
  };
  it.each([
    ['gentle', 0],
    ['medium', 1],
  ] as const)('two colours about 1 ΔE apart, 100 and 40 squares, at %s: %i merges', (strength, merges) => {
    const { result } = run(counts(100, 40), strength);
    expect(result.merges).toHaveLength(merges);
    if (merges) expect(result.merges[0]).toMatchObject({ key: 4, into: 1, cells: 40 });
  });

  it.each([
    ['no swatch', {}, 'noSwatch'],
    ['a selection', { scoped: true, yardsPerCell: 0.1 }, 'scoped'],
    ['no skein sizes', { yardsPerCell: 0.1 }, 'noSkeinSizes'],
  ] as const)('leaves colours alone with %s', (_name, extra, reason) => {
    expect(run(counts(60, 40), 'gentle', extra).result.colorPassSkipped).toBe(reason);
  });

  it('retires a colour that uses a sliver of a skein into a near one', () => {
    const skeined = palette.map((e) => ({ ...e, yardsPerSkein: 8.7 }));
    const { result } = run(counts(100, 4), 'gentle', { palette: skeined, yardsPerCell: 0.1 });
    expect(result.retirements).toEqual([expect.objectContaining({ key: 4, into: 1, cells: 4 })]);
    expect(result.cellsRecolored).toBe(4);
  });
});

describe('tidy: places and locks', () => {
  it('flags a change that joins two patches of its new colour as a weld, and near flags as one place', () => {
    const { result } = run(`
      bbbbbbbbbbbbbbbb
      bbbbbbbbbbbbbbbb
      rrrnrnrrrrrrrnrr
      bbbbbbbbbbbbbbbb`);
    expect(result.flagged).toBe(4);
    expect(result.places.map((p) => ({ kind: p.kind, cells: p.cells.length, col: p.col }))).toEqual([
      { kind: 'weld', cells: 3, col: 3 },
      { kind: 'weld', cells: 1, col: 13 },
    ]);
  });

  it('changes nothing inside locked squares', () => {
    const g = gridFrom(BLUE_5x5, K);
    const locked = new Uint8Array(25);
    locked[12] = 1;
    expect(run(BLUE_5x5, 'gentle', { locked }).result.indices.length).toBe(0);
  });

  it.each([
    ['cells that do not fill the grid', { cells: new Uint16Array(3), cols: 2, rows: 2 }],
    ['a lock mask of the wrong size', { cells: new Uint16Array(4), cols: 2, rows: 2, locked: new Uint8Array(3) }],
    ['a side that is not whole', { cells: new Uint16Array(4), cols: 0.5, rows: 8 }],
  ])('refuses %s', (_name, grid) => {
    expect(() => tidy({ id: 1, palette, settings: tidySettingsFor('gentle'), ...grid })).toThrow(RangeError);
  });
});

describe('tidy settings', () => {
  it.each([
    ['an accepted override', { medium: { maxRun: 3 } }, 'medium', 'maxRun', 3],
    ['an override out of range', { medium: { maxRun: 9 } }, 'medium', 'maxRun', 1],
    ['a non-integer where whole numbers are wanted', { strong: { maxIslandSize: 2.5 } }, 'strong', 'maxIslandSize', 3],
    ['NaN', { gentle: { budget: Number.NaN } }, 'gentle', 'budget', 0.06],
    ['an inherited name', JSON.parse('{"__proto__": {"maxRun": 5}}'), 'gentle', 'maxRun', 1],
  ] as const)('%s', (_name, overrides, strength, field, value) => {
    expect(tidySettingsFor(strength, overrides)[field]).toBe(value);
  });

  it('reads the server records in percent', () => {
    const over = remoteTidyOverrides({ budgetPercent: 10, skeinPercent: 20 }, { strong: { budgetPercent: 15 } });
    expect(tidySettingsFor('gentle', over)).toMatchObject({ budget: 0.1, skeinFraction: 0.2 });
    expect(tidySettingsFor('strong', over).budget).toBe(0.15);
  });
});

describe('chart metrics', () => {
  it('counts runs along corner-to-corner diagonals and patches per craft', () => {
    const g = gridFrom(`
      br
      rb`, K);
    const rows = chartMetrics(g.cells, 2, 2, 'tapestry');
    expect(rows).toMatchObject({ runs: 4, joins: 2, runsOfOne: 4, shape: 'rows', endsToWeaveIn: 4 });
    const diagonals = chartMetrics(g.cells, 2, 2, 'c2c', 'bottomRight');
    expect(diagonals).toMatchObject({ runs: 3, joins: 0, workedRows: 3, shape: 'diagonals', areas: 4, endsToWeaveIn: 8 });
    expect(chartMetrics(g.cells, 2, 2, 'c2c', 'bottomRight', 'rows').areas).toBeLessThan(4);
  });
});
