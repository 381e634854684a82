import { describe, expect, it } from 'vitest';
import { repairLoneStitches, shade, START_SHADE_OPTIONS, type ShadeColor, type ShadeOptions } from '../../../src/chart-tools/shade';
import { labToRgb, rgbToLab } from '../../../src/core/color';

const color = (key: number, name: string, r: number, g: number, b: number): ShadeColor => ({ key, name, abbrev: String.fromCharCode(64 + key), rgb: { r, g, b }, symbolId: '', order: key });
const RED = color(1, 'Red', 200, 40, 40);
const WHITE = color(2, 'White', 255, 255, 255);
const BLACK = color(3, 'Black', 10, 10, 10);

function square(size: number, key: number, palette: ShadeColor[] = [RED, WHITE, BLACK], options: Partial<ShadeOptions> = {}) {
  const cells = new Uint16Array(size * size).fill(key);
  const grid = { grid: { cols: size, rows: size }, cells, palette };
  const selection = { col: 0, row: 0, cols: size, rows: size, mask: new Uint8Array(size * size).fill(1) };
  return { grid, selection, plan: () => shade(grid, selection, { ...START_SHADE_OPTIONS, ...options }) };
}

describe('shade', () => {
  it('lights a red patch with darker and lighter tones of red as new entries', () => {
    const plan = square(12, 1).plan();
    expect(plan.changes.length).toBeGreaterThan(0);
    const newKeys = plan.newPaletteEntries.map((e) => e.key);
    expect(newKeys.length).toBe(2);
    const Ls = plan.newPaletteEntries.map((e) => rgbToLab(e.rgb).L).sort((a, b) => a - b);
    const red = rgbToLab(RED.rgb).L;
    expect(Ls[0]).toBeLessThan(red);
    expect(Ls[1]).toBeGreaterThan(red);
    expect(plan.changes.every((c) => newKeys.includes(c.to))).toBe(true);
    expect(plan.paletteCountAfter).toBe(5);
  });

  it.each([
    ['a patch under 8 squares', () => square(2, 1).plan()],
  ])('never shades %s', (_name, run) => {
    expect(run().changes).toEqual([]);
  });

  it('gives white no highlight, and with one tone only dark tones', () => {
    const white = square(12, 2).plan();
    const whiteL = rgbToLab(WHITE.rgb).L;
    expect(white.newPaletteEntries.every((e) => rgbToLab(e.rgb).L < whiteL)).toBe(true);
    const oneTone = square(12, 1, undefined, { tonesPerColour: 1 }).plan();
    expect(oneTone.newPaletteEntries.every((e) => rgbToLab(e.rgb).L < rgbToLab(RED.rgb).L)).toBe(true);
  });

  it('reuses a palette colour within 6 ΔE of a wanted tone instead of adding one', () => {
    const first = square(12, 1).plan();
    const dark = first.newPaletteEntries.find((e) => rgbToLab(e.rgb).L < rgbToLab(RED.rgb).L)!;
    const near = color(4, 'Deep red', dark.rgb.r + 2, dark.rgb.g, dark.rgb.b);
    const again = square(12, 1, [RED, WHITE, BLACK, near]).plan();
    expect(again.changes.some((c) => c.to === 4)).toBe(true);
    expect(again.newPaletteEntries.every((e) => rgbToLab(e.rgb).L > rgbToLab(RED.rgb).L)).toBe(true);
  });

  it('keeps a thin dark outline that encloses a colour, but not a dark colour drawn in thick blocks', () => {
    const size = 14;
    const cells = new Uint16Array(size * size).fill(2);
    for (let i = 0; i < size; i++) {
      cells[i] = 3; cells[(size - 1) * size + i] = 3; cells[i * size] = 3; cells[i * size + size - 1] = 3;
    }
    for (let r = 3; r < 11; r++) for (let c = 3; c < 11; c++) cells[r * size + c] = 1;
    const grid = { grid: { cols: size, rows: size }, cells, palette: [RED, WHITE, BLACK] };
    const selection = { col: 0, row: 0, cols: size, rows: size, mask: new Uint8Array(size * size).fill(1) };
    const plan = shade(grid, selection, START_SHADE_OPTIONS);
    expect(plan.outlineColours).toEqual([3]);
    expect(plan.changes.some((c) => c.from === 3)).toBe(false);
    const thick = square(12, 3).plan();
    expect(thick.outlineColours).toEqual([]);
  });

  it('respects a colour that is already a darker shade of a bigger one', () => {
    const size = 12;
    const red = rgbToLab(RED.rgb);
    const navy = rgbToLab({ r: 10, g: 10, b: 120 });
    const way = labToRgb({ L: red.L + (navy.L - red.L) * 0.35, a: red.a + (navy.a - red.a) * 0.35, b: red.b + (navy.b - red.b) * 0.35 });
    const shadow = color(4, 'Shadow red', Math.round(way.r), Math.round(way.g), Math.round(way.b));
    const cells = new Uint16Array(size * size).fill(1);
    for (let c = 0; c < size; c++) cells[(size - 1) * size + c] = 4;
    const grid = { grid: { cols: size, rows: size }, cells, palette: [RED, WHITE, color(3, 'Navy', 10, 10, 120), shadow] };
    const selection = { col: 0, row: 0, cols: size, rows: size, mask: new Uint8Array(size * size).fill(1) };
    const plan = shade(grid, selection, START_SHADE_OPTIONS);
    expect(plan.respectedColours).toEqual([4]);
    expect(plan.changes.some((c) => c.from === 4)).toBe(false);
  });

  it.each([
    ['a grid side of 2001', (s: ReturnType<typeof square>) => shade({ ...s.grid, grid: { cols: 2001, rows: 1 }, cells: new Uint16Array(2001) }, s.selection, START_SHADE_OPTIONS), 'Invalid Enhance grid'],
    ['a selection outside the grid', (s: ReturnType<typeof square>) => shade(s.grid, { ...s.selection, col: 1 }, START_SHADE_OPTIONS), 'Invalid Enhance selection'],
    ['NaN lighting', (s: ReturnType<typeof square>) => shade(s.grid, s.selection, { ...START_SHADE_OPTIONS, lightAngle: Number.NaN }), 'Invalid Enhance lighting'],
    ['a colour cap of 0', (s: ReturnType<typeof square>) => shade(s.grid, s.selection, { ...START_SHADE_OPTIONS, maxColours: 0 }), 'Invalid colour cap'],
    ['a negative reuse threshold', (s: ReturnType<typeof square>) => shade(s.grid, s.selection, { ...START_SHADE_OPTIONS, reuseDeltaE: -1 }), 'Invalid reuse threshold'],
    ['a duplicate key', (s: ReturnType<typeof square>) => shade({ ...s.grid, palette: [RED, RED] }, s.selection, START_SHADE_OPTIONS), 'Duplicate palette key'],
    ['a cell key not in the palette', (s: ReturnType<typeof square>) => shade({ ...s.grid, palette: [WHITE] }, s.selection, START_SHADE_OPTIONS), 'Unknown palette key'],
    ['an unknown outline colour', (s: ReturnType<typeof square>) => shade(s.grid, s.selection, { ...START_SHADE_OPTIONS, outlineColours: [9] }), 'Unknown outline colour'],
  ])('refuses %s', (_name, run, message) => {
    const s = square(4, 1);
    const before = s.grid.cells.slice();
    expect(() => run(s)).toThrow(new RangeError(message));
    expect(s.grid.cells).toEqual(before);
  });
});

describe('lone-stitch repair', () => {
  it.each([
    ['a changed square left alone in its new colour goes back', [1, 1, 1, 1, 1], [1, 1, 4, 1, 1], [2], [1, 1, 1, 1, 1]],
    ['a square whose only neighbour of its colour changed gets that neighbour back', [1, 1, 2, 2, 2], [1, 4, 2, 2, 2], [1], [1, 1, 2, 2, 2]],
    ['a square stranded at the end pulls its neighbour back, and that one\'s partner follows', [1, 1, 1, 1, 1], [1, 4, 4, 1, 1], [1, 2], [1, 1, 1, 1, 1]],
    ['changes that keep company stay', [1, 1, 1, 1, 1, 1], [1, 1, 4, 4, 1, 1], [2, 3], [1, 1, 4, 4, 1, 1]],
  ])('%s', (_name, start, planned, changed, want) => {
    const final = Uint16Array.from(planned);
    repairLoneStitches(Uint16Array.from(start), final, start.length, 1, changed);
    expect(Array.from(final)).toEqual(want);
  });
});
