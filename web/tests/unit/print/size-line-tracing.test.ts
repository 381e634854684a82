import { describe, expect, it } from 'vitest';
import { SIZE_LINE_STYLES, SizeLineError, sizeLinesFor, traceSizeArea, type SizeSpan } from '../../../src/print/packages/size-line-tracing';

const norm = (segments: number[][]) => segments.map((s) => s.join(',')).sort();
const rect = (cols: number, rows: number, col = 0, row = 0): SizeSpan[] => Array.from({ length: rows }, (_, r) => ({ row: row + r, lo: col, hi: col + cols - 1 }));

describe('size lines', () => {
  it('a rectangle of cells is four edges', () => {
    expect(norm(traceSizeArea(rect(4, 3, 2, 1)))).toEqual(norm([[2, 1, 2, 4], [6, 1, 6, 4], [2, 1, 6, 1], [2, 4, 6, 4]]));
  });

  it('a step, overlapping runs and an offset', () => {
    const spans = [{ row: 0, lo: 0, hi: 1 }, { row: 0, lo: 1, hi: 3 }, { row: 1, lo: 0, hi: 1 }];
    expect(norm(traceSizeArea(spans))).toEqual(norm([
      [0, 0, 0, 2], [4, 0, 4, 1], [2, 1, 2, 2], [0, 0, 4, 0], [2, 1, 4, 1], [0, 2, 2, 2],
    ]));
    expect(norm(traceSizeArea(rect(1, 1), { x: 0.5, y: 2 }))).toEqual(norm([[0.5, 2, 0.5, 3], [1.5, 2, 1.5, 3], [0.5, 2, 1.5, 2], [0.5, 3, 1.5, 3]]));
  });

  it('spans that are not whole, reversed or negative, and offsets that are not finite, are refused', () => {
    for (const span of [{ row: 0, lo: 2, hi: 1 }, { row: 0, lo: -1, hi: 1 }, { row: 0.5, lo: 0, hi: 1 }, { row: 0, lo: 0, hi: Number.NaN }]) {
      expect(() => traceSizeArea([span])).toThrow('Invalid size-line span');
    }
    expect(() => traceSizeArea(rect(1, 1), { x: Number.POSITIVE_INFINITY, y: 0 })).toThrow(SizeLineError);
  });

  it('styles cycle through ten', () => {
    const lines = sizeLinesFor(Array.from({ length: 12 }, (_, i) => ({ label: `S${i}`, spans: rect(1 + i, 1) })));
    expect(lines.map((l) => [l.width, l.dash])).toEqual([...SIZE_LINE_STYLES, ...SIZE_LINE_STYLES.slice(0, 2)].map((s) => [s.width, s.dash]));
  });
});
