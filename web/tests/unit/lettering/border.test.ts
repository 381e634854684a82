import { describe, expect, it } from 'vitest';
import { builtInBorders, findBorder, type BorderRecord } from '../../../src/motifs';
import { borderAround, buildBorder, checkBorderPattern, repeatStarts } from '../../../src/lettering';
import { drawn } from './helpers';

/** Width 1, period 4: a corner cell and a side "#o.." so turns and repeats are visible. */
const thin: BorderRecord = { id: 't', name: 'T', description: '', width: 1, period: 4, side: ['#o..'], corner: ['#'], symmetric: false };

describe('repeatStarts', () => {
  it.each([
    { fit: 'crop' as const, length: 10, period: 4, starts: [0, 4, 8] },
    { fit: 'pad' as const, length: 10, period: 4, starts: [1, 5] },
    { fit: 'pad' as const, length: 3, period: 4, starts: [] },
    { fit: 'crop' as const, length: 0, period: 4, starts: [] },
  ])('$fit on $length with period $period', ({ fit, length, period, starts }) => {
    expect(repeatStarts(length, period, fit)).toEqual(starts);
  });
});

describe('buildBorder', () => {
  it('crops the last repeat at the corner on an edge of 10', () => {
    const b = buildBorder(thin, 12, 3, { key: 1, accentKey: 2, fit: 'crop' });
    expect(drawn(b.stamp)[0]).toBe('1' + '12..12..12' + '1');
    expect(b.repeats.horizontal).toBe(3);
  });

  it('pads whole repeats centred on an edge of 10, the bottom turned a half', () => {
    const b = buildBorder(thin, 12, 3, { key: 1, accentKey: 2, fit: 'pad' });
    const rows = drawn(b.stamp);
    expect(rows[0]).toBe('1' + '.12..12...' + '1');
    expect(rows[2]).toBe('1' + '...21..21.' + '1');
    expect(b.cornersOnly).toBe(false);
  });

  it('turns the corner clockwise round the box and runs the sides down both edges', () => {
    const corner: BorderRecord = { id: 'c', name: 'C', description: '', width: 2, period: 2, side: ['#.', '..'], corner: ['#o', '..'], symmetric: false };
    const b = buildBorder(corner, 6, 6, { key: 1, accentKey: 2, fit: 'crop' });
    expect(drawn(b.stamp)).toEqual([
      '121..1',
      '.....2',
      '.....1',
      '1.....',
      '2.....',
      '1..121',
    ]);
  });

  it('gives corners only, and an empty stamp, below twice the width', () => {
    const w = findBorder('ql.open-diamond')!;
    const small = buildBorder(w, 9, 20, { key: 1 });
    expect([small.cornersOnly, Array.from(small.stamp.cells).some((v) => v !== 0)]).toEqual([true, false]);
    const exact = buildBorder(w, 10, 10, { key: 1 });
    expect(exact.cornersOnly).toBe(true);
    expect(Array.from(exact.stamp.cells).some((v) => v !== 0)).toBe(true);
  });

  it('paints accent cells in the main colour when no second colour is given', () => {
    const b = buildBorder(thin, 6, 3, { key: 7, fit: 'crop' });
    expect(new Set(Array.from(b.stamp.cells))).toEqual(new Set([0, 7]));
  });

  it('rounds the margin and borders a box with margin plus width on every side', () => {
    const b = borderAround(thin, { col: 5, row: 6, cols: 4, rows: 3 }, { key: 1, margin: 1.6 });
    expect([b.col, b.row, b.stamp.cols, b.stamp.rows, b.margin]).toEqual([2, 3, 10, 9, 2]);
  });
});

describe('checkBorderPattern', () => {
  it('passes every built-in border', () => {
    for (const b of builtInBorders) expect(checkBorderPattern(b), b.id).toEqual([]);
  });

  it.each([
    { name: 'no id', patch: { id: '' }, line: 'border has no id' },
    { name: 'zero period', patch: { period: 0 }, line: 't: the period must be above 0' },
    { name: 'short side row', patch: { side: ['#o.'] }, line: 't: side row 1 is not 4 long' },
    { name: 'missing corner row', patch: { corner: [] }, line: 't: the corner has 0 rows, not 1' },
    { name: 'not symmetric', patch: { symmetric: true }, line: 't: side row 1 does not read the same mirrored' },
  ])('$name gives one problem line', ({ patch, line }) => {
    expect(checkBorderPattern({ ...thin, ...patch })).toEqual([line]);
  });

  it('refuses something that is not a record', () => {
    expect(checkBorderPattern(null)).toHaveLength(1);
    expect(checkBorderPattern(JSON.parse('{"__proto__": {"id": "x"}}')).length).toBeGreaterThan(0);
  });
});
