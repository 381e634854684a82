import { describe, expect, it } from 'vitest';
import { createPattern, type CraftId, type PaletteEntry, type Pattern } from '../../../src/core';
import { buildColourKey, keyYarnLookup } from '../../../src/print/colour-key';
import { englishPrintTranslator, printWording } from '../../../src/print/print-wording';

const wording = printWording(englishPrintTranslator());
const entry = (key: number, order: number, extra: Partial<PaletteEntry> = {}): PaletteEntry => ({
  key, name: `Colour ${key}`, abbrev: '', rgb: { r: key * 10, g: 0, b: 0 }, symbolId: '', order, ...extra,
});
/** A one-row chart holding these keys, in this order. */
function chart(craft: CraftId, palette: PaletteEntry[], cells: number[], units: 'imperial' | 'metric' = 'imperial'): Pattern {
  const pattern = createPattern({ craft, cols: cells.length, rows: 1, palette, units });
  pattern.cells.set(cells);
  return pattern;
}
const cellsOf = (...runs: [number, number][]) => runs.flatMap(([key, n]) => Array<number>(n).fill(key));

describe('colour key of a printed pattern', () => {
  it('lists used colours in print order, leaves unused ones out and adds colours missing from the palette', () => {
    const pattern = chart('crossStitch', [entry(1, 2), entry(2, 1), entry(3, 0)], cellsOf([1, 5], [2, 3], [9, 2], [0, 4]));
    const key = buildColourKey(pattern, wording);
    expect(key.rows.map((r) => [r.key, r.count])).toEqual([[2, 3], [1, 5], [9, 2]]);
    expect(key.rows[2]).toMatchObject({ letter: '?', label: '?', name: 'Unknown color', rgb: { r: 158, g: 158, b: 158 } });
    expect(key.emptyCells).toBe(4);
  });

  it('shows less than one unit of floss as the small-amount text, in metres on metric charts', () => {
    const palette = [entry(1, 0, { thread: { brand: 'Anchor', code: '#403', name: 'Black' } }), entry(2, 1)];
    const metric = buildColourKey(chart('crossStitch', palette, cellsOf([1, 36], [2, 1900]), 'metric'), wording);
    expect(metric.rows[0]).toMatchObject({ yardage: 'less than 1 m', material: 'Anchor · Black', code: '403' });
    expect(metric.rows[1]!.yardage).toMatch(/^\d+ m$/);
    const imperial = buildColourKey(chart('crossStitch', palette, cellsOf([1, 36])), wording);
    expect(imperial.rows[0]!.yardage).toBe('less than 1 yd');
    expect(imperial.rows[0]!.estimate).toBe('1 skein · less than 1 yd');
  });

  it('prints an overridden skein count whatever the estimate says', () => {
    const palette = [entry(1, 0, { yarn: { skeinsNeeded: 3, skeinsNeededOverride: true } }), entry(2, 1, { yarn: { skeinsNeeded: 3 } })];
    const key = buildColourKey(chart('crossStitch', palette, cellsOf([1, 10], [2, 10])), wording);
    expect(key.rows.map((r) => r.skeins)).toEqual(['3 skeins', '1 skein']);
    expect(key.hasSkeinOverride).toBe(true);
  });

  it('prints dye lots only when lots are asked for and never on a buyer copy', () => {
    const palette = [entry(1, 0, { yarn: { brand: 'Cascade', line: '220', colorCode: '#8010' } })];
    const lookup = { lotOf: () => '  D42 ', isDiscontinued: () => true };
    const pattern = chart('graphghan', palette, cellsOf([1, 4]));
    const lotFor = (use: { dyeLots: boolean; buyerCopy: boolean }) => buildColourKey(pattern, wording, { yarn: keyYarnLookup(lookup, use) }).rows[0]!;
    expect(lotFor({ dyeLots: true, buyerCopy: false })).toMatchObject({ lot: 'D42', noLongerMade: true, code: '8010', material: 'Cascade · 220' });
    expect(lotFor({ dyeLots: true, buyerCopy: true }).lot).toBe('');
    expect(lotFor({ dyeLots: false, buyerCopy: false }).lot).toBe('');
  });

  it('names any yarn of the common weight for a yarn colour without material or code', () => {
    const palette = [entry(1, 0, { yarn: { weight: '4' } }), entry(2, 1, { yarn: { weight: '4' } }), entry(3, 2, { yarn: { weight: '3', note: 'Leftover cotton' } })];
    const key = buildColourKey(chart('tapestry', palette, cellsOf([1, 2], [2, 2], [3, 2])), wording);
    expect(key.rows.map((r) => r.material)).toEqual(['Any 4 yarn', 'Any 4 yarn', 'Leftover cotton']);
  });

  it('with the making essentials: letters, strands and a total of amounts and skeins', () => {
    const palette = [entry(1, 0), entry(2, 1, { abbrev: 'A', yarn: { strands: 7 } })];
    const key = buildColourKey(chart('crossStitch', palette, cellsOf([1, 400], [2, 400])), wording, { essentials: true });
    expect(key.rows.map((r) => [r.letter, r.strands])).toEqual([['B', 2], ['A', 7]]);
    expect(key.hasInvalidStrands).toBe(true);
    const whole = buildColourKey(chart('crossStitch', [entry(1, 0), entry(2, 1)], cellsOf([1, 400], [2, 400])), wording, { essentials: true });
    expect(whole.totalAmount).toMatch(/^\d+ yd · 2 skeins$/);
  });

  it('counts masked cells as no stitch and only unmasked empty cells as empty', () => {
    const pattern = chart('graphghan', [entry(1, 0)], [0, 0, 0, 1, 1]);
    const key = buildColourKey(pattern, wording, { noStitch: [1, 1, 0, 1, 0] });
    expect([key.emptyCells, key.noStitchCells]).toEqual([1, 3]);
    expect(buildColourKey(pattern, wording, { totals: { counts: new Map([[1, 9]]), noStitch: 5 } })).toMatchObject({ noStitchCells: 5, rows: [{ count: 9 }] });
  });

  it('gives the yards per cell of a gauge and the one skein length all colours share', () => {
    const palette = [entry(1, 0, { yarn: { yardsPerSkein: 200 } }), entry(2, 1, { yarn: { yardsPerSkein: 200 } })];
    const pattern = chart('graphghan', palette, cellsOf([1, 50], [2, 50]), 'metric');
    pattern.gauge = { ...pattern.gauge!, yardsPerCell: 0.5 };
    const key = buildColourKey(pattern, wording);
    expect(key.yardsPerCell).toBe('0.46 m');
    expect(key.yardsPerSkein).toBe('183 m');
    expect(key.rows.map((r) => r.skeins)).toEqual(['1 skein', '1 skein']);
  });
});
