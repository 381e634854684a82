import { describe, expect, it } from 'vitest';
import {
  addStopAt, confettiHash, gradientColorAt, gradientSquares, gradientStepColors, matchStepColors, moveStop, removeStop, setMidpoint, type GradientRecord,
} from '../../../src/core';

const black = { r: 0, g: 0, b: 0 }, white = { r: 255, g: 255, b: 255 };
const twoStops: Pick<GradientRecord, 'stops'> = { stops: [{ location: 1, color: white }, { location: 0, color: black }] };

function grid(out: Uint16Array, cols: number): string[] {
  const lines: string[] = [];
  for (let i = 0; i < out.length; i += cols) lines.push(Array.from(out.slice(i, i + cols)).join(''));
  return lines;
}
const keys = (n: number) => Array.from({ length: n }, (_, i) => i + 1);

describe('gradient colour', () => {
  it.each([
    ['sorted stops, ends held', {}, [[-1, 0], [0, 0], [0.5, 128], [1, 255], [2, 255]]],
    ['reverse', { reverse: true }, [[0, 255], [0.25, 191], [1, 0]]],
    ['a midpoint at 0.25 blends evenly there', { midpoints: [{ location: 0.25 }] }, [[0.25, 128], [0.125, 64], [0.625, 191]]],
    ['a midpoint at 0 is kept just inside', { midpoints: [{ location: 0 }] }, [[0, 0], [0.000001, 128], [0.5, 191]]],
  ] as const)('%s', (_name, extra, cases) => {
    const g = structuredClone({ ...twoStops, ...extra }) as Pick<GradientRecord, 'stops' | 'midpoints' | 'reverse'>;
    for (const [p, grey] of cases) expect(gradientColorAt(g, p).color, `at ${p}`).toEqual({ r: grey, g: grey, b: grey });
  });

  it('takes step colours at the middle of each step, steps kept within 2–12', () => {
    expect(gradientStepColors({ ...twoStops, steps: 2 }).map((c) => c.r)).toEqual([64, 191]);
    expect(gradientStepColors({ ...twoStops, steps: 40 })).toHaveLength(12);
    expect(gradientStepColors({ ...twoStops, steps: 1 })).toHaveLength(2);
    expect(gradientColorAt({ stops: [{ location: 0, color: black, opacity: 0 }, { location: 1, color: white, opacity: 1 }] }, 0.5).opacity).toBe(0.5);
  });
});

describe('gradient squares', () => {
  it('paints two columns per colour for a linear gradient from column 0 to 9 with 5 bands', () => {
    const out = gradientSquares({ type: 'linear', blend: 'bands', start: { col: 0, row: 0 }, end: { col: 9, row: 0 } }, { cols: 10, rows: 2, keys: keys(5) });
    expect(grid(out, 10)).toEqual(['1122334455', '1122334455']);
  });

  it.each([
    ['radial', ['443444', '432344', '431344', '432344', '443444']],
    ['angle', ['334444', '334444', '331111', '222111', '222111']],
    ['reflected', ['431344', '431344', '431344', '431344', '431344']],
    ['diamond', ['433344', '432344', '431344', '432344', '433344']],
  ] as const)('%s at square aspect 1.5', (type, expected) => {
    const out = gradientSquares({ type, blend: 'bands', start: { col: 2, row: 2 }, end: { col: 4, row: 2 } }, { cols: 6, rows: 5, keys: keys(4), aspect: 1.5 });
    expect(grid(out, 6)).toEqual(expected);
  });

  it('mixes neighbouring steps by the ordered matrix and by the scatter hash', () => {
    const line = { type: 'linear' as const, start: { col: 0, row: 0 }, end: { col: 7, row: 0 } };
    expect(grid(gradientSquares({ ...line, blend: 'dither' }, { cols: 8, rows: 4, keys: keys(3) }), 8)).toEqual(['11223333', '12122333', '11223333', '11222333']);
    expect(grid(gradientSquares({ ...line, blend: 'confetti' }, { cols: 8, rows: 4, keys: keys(3) }), 8)).toEqual(['11223333', '12222333', '12223333', '11223333']);
    // Computed independently in double arithmetic.
    expect([[0, 0, 0], [1, 0, 0], [0, 1, 0], [3, 2, 0], [5, 7, 1], [1999, 1999, 0], [123, 456, 7]].map(([c, r, s]) => confettiHash(c!, r!, s))).toEqual([
      0, 0.7794, 0.14093, 0.92771, 0.03267, 0.88824, 0.33302,
    ]);
  });

  it('leaves key 0, masked squares and squares outside the target empty; start = end gives position 0', () => {
    const g = { type: 'linear' as const, blend: 'bands' as const, start: { col: 0, row: 0 }, end: { col: 3, row: 0 } };
    expect(grid(gradientSquares(g, { cols: 4, rows: 2, keys: [0, 2], mask: [1, 1, 1, 0, 0, 1, 1, 1] }), 4)).toEqual(['0020', '0022']);
    expect(grid(gradientSquares(g, { cols: 4, rows: 2, keys: [1, 2], rect: { col: 1, row: 1, cols: 9, rows: 9 } }), 4)).toEqual(['0000', '0122']);
    expect(grid(gradientSquares({ ...g, end: g.start }, { cols: 3, rows: 1, keys: [5, 6] }), 3)).toEqual(['555']);
  });
});

describe('step colours and the palette', () => {
  it('reuse a palette colour within the very-close limit and ask for the others', () => {
    const palette = [{ key: 3, rgb: { r: 250, g: 250, b: 250 } }, { key: 4, rgb: { r: 200, g: 0, b: 0 } }];
    expect(matchStepColors([white, { r: 0, g: 0, b: 200 }], palette)).toEqual([{ key: 3 }, { add: { r: 0, g: 0, b: 200 } }]);
  });
});

describe('editing stops', () => {
  it('adds a stop in the colour there, keeps moved stops inside their neighbours and never goes below two', () => {
    const g = { stops: [{ location: 0, color: black }, { location: 1, color: white }], midpoints: [{ location: 0.3 }] };
    const { record, index } = addStopAt(g, 0.5);
    expect(index).toBe(1);
    expect(record.stops[1]).toEqual({ location: 0.5, color: gradientColorAt(g, 0.5).color });
    expect(record.midpoints).toBeUndefined();
    expect(moveStop(record, 1, 2).stops[1]!.location).toBeCloseTo(0.999, 9);
    expect(moveStop(record, 1, -1).stops[1]!.location).toBeCloseTo(0.001, 9);
    expect(removeStop(record, 1)!.stops).toHaveLength(2);
    expect(removeStop(g, 0)).toBeNull();
    expect(setMidpoint(record, 1, 0.25).midpoints).toEqual([{ location: 0.5 }, { location: 0.25 }]);
  });
});
