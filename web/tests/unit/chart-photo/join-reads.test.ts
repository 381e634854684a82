import { describe, expect, it } from 'vitest';
import { joinChartReads, sameKeyEntry } from '../../../src/chart-photo/join-reads';
import { chartCells, colourEntry, colsOf, pageRead, PALETTE, rowsOf } from './reads';

const counts = (cells: Int16Array, n: number) => Array.from({ length: n }, (_, i) => cells.filter((v) => v === i).length);

describe('joining page reads', () => {
  const full = chartCells(40, 56);
  const top = pageRead(40, 30, rowsOf(full, 40, 0, 30));
  const bottom = pageRead(40, 30, rowsOf(full, 40, 26, 56));

  it('stacks two pages that share four rows into one chart, in either order given', () => {
    const joined = joinChartReads([top, bottom]);
    expect([joined.cols, joined.rows]).toEqual([40, 56]);
    expect(joined.cells).toEqual(full);
    expect(joined.report).toMatchObject({ direction: 'rows', order: [0, 1], unplaced: [] });
    expect(joined.report.links).toEqual([{ from: 0, to: 1, direction: 'rows', overlap: 4, agreement: 1, mismatches: 0 }]);

    const reversed = joinChartReads([bottom, top]);
    expect(reversed.report.order).toEqual([1, 0]);
    expect(reversed.report.links[0]).toMatchObject({ from: 1, to: 0, overlap: 4 });
    expect(reversed.cells.length).toBe(full.length);
    expect(Array.from(reversed.cells, (v) => reversed.key[v])).toEqual(Array.from(full, (v) => joined.key[v]));
  });

  it('counts each joined key entry from the joined cells, not from one page', () => {
    const joined = joinChartReads([top, bottom]);
    expect(joined.key.map((e) => e.count)).toEqual(counts(joined.cells, joined.key.length));
    expect(joined.key.map((e) => e.count).reduce((a, b) => a + b)).toBe(40 * 56);
  });

  it('sets pages side by side when they share columns', () => {
    const wide = chartCells(50, 20, 7);
    const joined = joinChartReads([pageRead(30, 20, colsOf(wide, 50, 0, 30)), pageRead(25, 20, colsOf(wide, 50, 25, 50))]);
    expect(joined.report.direction).toBe('cols');
    expect([joined.cols, joined.rows]).toEqual([50, 20]);
    expect(joined.cells).toEqual(wide);
  });

  it('leaves out a page that lines up with nothing, and pages of another width are never stacked', () => {
    const stranger = pageRead(40, 30, chartCells(40, 30, 99));
    const three = joinChartReads([top, bottom, stranger]);
    expect(three.report.order).toEqual([0, 1]);
    expect(three.report.unplaced).toEqual([{ index: 2, reason: 'no confident rows overlap found with the pieces already placed' }]);
    expect(three.rows).toBe(56);

    const narrow = pageRead(39, 30, rowsOf(chartCells(39, 56), 39, 26, 56));
    const two = joinChartReads([top, narrow]);
    expect(two.report).toMatchObject({ direction: null, order: [0], links: [] });
    expect(two.report.unplaced.map((u) => u.index)).toEqual([1]);
    expect(two.cells).toEqual(top.cells);
  });

  it('tries a smaller overlap when too few confident pairs remain at a larger one', () => {
    const plain = new Int16Array(10 * 30);
    const aConfidence = new Float32Array(300).fill(0.05);
    aConfidence.fill(0.9, 29 * 10);
    const bConfidence = new Float32Array(300).fill(0.05);
    bConfidence.fill(0.9, 0, 20);
    const joined = joinChartReads([pageRead(10, 30, plain, PALETTE, aConfidence), pageRead(10, 30, plain.slice(), PALETTE, bConfidence)]);
    expect(joined.report.links[0]!.overlap).toBe(2);
    expect(joined.rows).toBe(58);
  });

  it('gives one page back unchanged with an empty report, and refuses none', () => {
    const one = joinChartReads([top]);
    expect(one.cells).toEqual(top.cells);
    expect(one.key).toEqual(top.key);
    expect(one.report).toEqual({ direction: null, order: [0], links: [], unplaced: [] });
    expect(() => joinChartReads([])).toThrow(new RangeError('joinChartReads: no reads given'));
  });

  it('unifies the keys of the pages, the larger entry representing, and marks cells outside a key', () => {
    const a = pageRead(4, 4, new Int16Array(16).fill(0), [colourEntry(10, 10, 10, 3)]);
    a.cells[5] = 7;
    const b = pageRead(4, 4, new Int16Array(16).fill(1), [colourEntry(90, 90, 90, 1), colourEntry(20, 15, 10, 50)]);
    const joined = joinChartReads([a, b]);
    expect(joined.key.map((e) => e.color)).toEqual([{ r: 20, g: 15, b: 10 }, { r: 90, g: 90, b: 90 }]);
    expect(joined.cells[5]).toBe(-1);
  });
});

describe('telling key entries apart', () => {
  const empty = { ...colourEntry(0, 0, 0), color: null, empty: true as const };
  const ring = new Uint8Array(576).fill(255).map((v, i) => (Math.abs(Math.hypot((i % 24) - 11.5, Math.floor(i / 24) - 11.5) - 7) < 1.5 ? 0 : v));
  const bar = new Uint8Array(576).fill(255).map((v, i) => ((i % 24) >= 10 && (i % 24) < 14 ? 0 : v));
  const symbol = (bitmap: Uint8Array) => ({ symbolBitmap: bitmap, color: null, fromKey: true, count: 1 });
  it.each([
    ['close colours (distance 11.2)', colourEntry(10, 10, 10), colourEntry(20, 15, 10), true],
    ['far colours (distance 20)', colourEntry(10, 10, 10), colourEntry(30, 10, 10), false],
    ['two blanks', empty, empty, true],
    ['a blank and a colour', empty, colourEntry(10, 10, 10), false],
    ['the same symbol', symbol(ring), symbol(ring.slice()), true],
    ['different symbols', symbol(ring), symbol(bar), false],
    ['far colours with the same symbol', { ...symbol(ring), color: { r: 0, g: 0, b: 0 } }, { ...symbol(ring), color: { r: 200, g: 0, b: 0 } }, true],
  ])('%s', (_name, a, b, same) => {
    expect(sameKeyEntry(a, b)).toBe(same);
  });
});
