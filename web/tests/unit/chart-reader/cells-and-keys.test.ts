import { describe, expect, it } from 'vitest';
import { oklabToRgb, rgbToOklab } from '../../../src/core/color';
import { cellGlyphs, decideReadingMode, sampleCellColours } from '../../../src/chart-reader/cell-colours';
import { matchCellColours } from '../../../src/chart-reader/colour-match';
import { matchGlyphs, meanGlyph, templateSimilarity } from '../../../src/chart-reader/glyphs';
import { clusterGlyphs } from '../../../src/chart-reader/glyph-groups';
import { findColourSwatches, swatchColour } from '../../../src/chart-reader/key-squares';
import { correctColour, paperLightModel } from '../../../src/chart-reader/paper-light';
import type { ReadContext } from '../../../src/chart-reader/read-context';
import { readSymbols } from '../../../src/chart-reader/symbol-reading';
import type { GreyImage, Quad } from '../../../src/chart-reader';

const lab = (r: number, g: number, b: number) => Array.from(rgbToOklab(r, g, b, [0, 0, 0]), (v) => v * 100);

function rgbImage(W: number, H: number, paint: (x: number, y: number) => [number, number, number]): [GreyImage, GreyImage, GreyImage] {
  const out = [0, 1, 2].map(() => ({ width: W, height: H, v: new Float32Array(W * H) })) as [GreyImage, GreyImage, GreyImage];
  for (let y = 0; y < H; y++) for (let x = 0; x < W; x++) { const c = paint(x, y); for (let k = 0; k < 3; k++) out[k].v[y * W + x] = c[k]; }
  return out;
}

describe('paper light', () => {
  it('brings paper lit from one side back to white on both sides', () => {
    const W = 300, H = 200, grid: Quad = [[90, 60], [210, 60], [210, 140], [90, 140]];
    const shade = (x: number) => 1 - 0.45 * (x / W);
    const img = rgbImage(W, H, (x) => [240 * shade(x), 236 * shade(x), 230 * shade(x)]);
    const model = paperLightModel(img, grid);
    for (const x of [5, 150, 295]) {
      const fixed = correctColour(model, [240 * shade(x), 236 * shade(x), 230 * shade(x)], (x + 0.5) / W, 0.5);
      for (const v of fixed) expect(v).toBeGreaterThan(250);
    }
  });

  it("takes the picture's brightest value as paper when almost nothing lies outside the grid", () => {
    const img = rgbImage(40, 40, (x, y) => (x === 3 && y === 3 ? [200, 210, 220] : [100, 100, 100]));
    const model = paperLightModel(img, [[-5, -5], [45, -5], [45, 45], [-5, 45]]);
    expect(Array.from(model.coef)).toEqual([210, 0, 0, 0, 0, 0, 210, 0, 0, 0, 0, 0, 210, 0, 0, 0, 0, 0]);
  });
});

describe('cells', () => {
  const picture = (W: number, H: number, paint: (x: number, y: number) => number) => {
    const data = new Uint8Array(W * H * 4);
    for (let y = 0; y < H; y++) for (let x = 0; x < W; x++) { const v = paint(x, y); data.set([v, v, v, 255], (y * W + x) * 4); }
    return { width: W, height: H, data };
  };

  it('gives a cell half black, half white a cover of about one half, the dark half as its main colour', () => {
    const p = picture(20, 20, (x) => (x < 10 ? 0 : 255));
    const c = sampleCellColours(p, { cols: 1, rows: 1, nodes: new Float64Array([0, 0, 20, 0, 0, 20, 20, 20]) });
    expect(c.cover[0]).toBeGreaterThan(0.5);
    expect(c.cover[0]).toBeLessThan(0.6);
    expect(c.rgb[0]).toBeLessThan(10);
    expect(c.other[0]).toBeGreaterThan(245);
  });

  it('crops a skewed cell along its own quad, so its symbol stays in the middle of the window', () => {
    // A dot at the centre of a sheared cell.
    const nodes = new Float64Array([10, 10, 50, 10, 30, 50, 70, 50]);
    const p = picture(80, 60, (x, y) => (Math.hypot(x + 0.5 - 40, y + 0.5 - 30) < 4 ? 0 : 255));
    const crop = cellGlyphs(p, { cols: 1, rows: 1, nodes });
    let sx = 0, sy = 0, n = 0;
    for (let y = 0; y < 30; y++) for (let x = 0; x < 30; x++) if (crop[y * 30 + x] < 128) { sx += x; sy += y; n++; }
    expect(n).toBeGreaterThan(0);
    expect(Math.abs(sx / n - 14.5)).toBeLessThan(1);
    expect(Math.abs(sy / n - 14.5)).toBeLessThan(1);
  });

  const paper = lab(255, 255, 255), ink = lab(20, 20, 20), red = lab(200, 30, 40);
  function cells(n: number, make: (i: number) => { main: number[]; other?: number[]; cover?: number }) {
    const l = new Float32Array(n * 3), o = new Float32Array(n * 3), cover = new Float32Array(n);
    for (let i = 0; i < n; i++) { const c = make(i); l.set(c.main, i * 3); o.set(c.other ?? c.main, i * 3); cover[i] = c.cover ?? 1; }
    return [l, o, cover] as const;
  }
  it.each([
    ['paper with symbols', cells(400, (i) => (i % 3 ? { main: paper } : { main: paper, other: ink, cover: 0.7 })), undefined, 'symbol', true],
    ['paper with 2 % red cells', cells(400, (i) => (i % 50 === 0 ? { main: red } : { main: paper })), undefined, 'color', false],
    ['paper with 0.5 % red cells', cells(400, (i) => (i === 7 || i === 9 ? { main: red } : { main: paper })), undefined, 'symbol', true],
    ['filled colours', cells(400, (i) => ({ main: i % 2 ? red : ink })), undefined, 'color', false],
    ['two-coloured cells read as colour', cells(400, () => ({ main: red, other: ink, cover: 0.6 })), 'color', 'color', true],
    ['paper forced to colour', cells(400, () => ({ main: paper })), 'color', 'color', false],
  ] as const)('%s', (_, [l, o, cover], forced, mode, glyphs) => {
    expect(decideReadingMode(l, o, cover, forced)).toEqual({ mode, glyphs });
  });
});

describe('colour keys and matching', () => {
  const grid: Quad = [[100, 20], [280, 20], [280, 180], [100, 180]];
  const withSquares = (squares: { x: number; y: number; c: [number, number, number] }[]) =>
    rgbImage(300, 200, (x, y) => squares.find((s) => x >= s.x && x < s.x + 14 && y >= s.y && y < s.y + 14)?.c ?? [250, 250, 250]);

  it('takes one coloured square alone for no key, and two in line for one', () => {
    expect(findColourSwatches(withSquares([{ x: 20, y: 30, c: [200, 40, 45] }]), grid)).toEqual([]);
    const two = findColourSwatches(withSquares([{ x: 20, y: 60, c: [40, 110, 200] }, { x: 20, y: 30, c: [200, 40, 45] }]), grid);
    expect(two.map((s) => [s.x, s.y, s.rgb])).toEqual([[27, 37, [200, 40, 45]], [27, 67, [40, 110, 200]]]);
  });

  it('reads a swatch by its majority colour, and white outside the picture', () => {
    const img = withSquares([{ x: 20, y: 30, c: [200, 40, 45] }]);
    expect(swatchColour(img, 27, 37, 14)).toEqual([200, 40, 45]);
    expect(swatchColour(img, -50, -50, 10)).toEqual([255, 255, 255]);
  });

  const keyOf = (colours: number[][]) => Float32Array.from(colours.flat());
  const repeat = (colours: number[][], times: number) => Float32Array.from(Array.from({ length: times }, () => colours).flat(2));
  const five = [lab(200, 40, 45), lab(40, 110, 200), lab(245, 200, 40), lab(40, 150, 80), lab(140, 60, 160)];

  it('keeps every key colour under a small colour limit and adds none', () => {
    const m = matchCellColours(repeat([...five, lab(90, 190, 200)], 40), keyOf(five), 3);
    expect(m.fromKey).toBe(5);
    expect(m.centres.length / 3).toBe(5);
  });

  it('adds a colour the key lacks, but never a mixture of two key colours', () => {
    const a = five[0], b = five[1];
    const mixture = a.map((v, k) => (v + b[k]) / 2);
    const m = matchCellColours(repeat([a, b, mixture, lab(245, 200, 40)], 30), keyOf([a, b]), 64);
    expect(m.centres.length / 3).toBe(3);
    expect(m.fromKey).toBe(2);
  });

  it("moves a key entry's colour to its cells' mean and gives far cells no confidence", () => {
    const printed = five[0], cellsLab = printed.map((v, k) => v + (k === 0 ? 2 : 0));
    const far = [printed[0], printed[1] + 20, printed[2]];
    const m = matchCellColours(Float32Array.from([...Array(20).fill(cellsLab).flat(), ...far]), keyOf([printed, five[1]]), 64);
    expect(m.centres[0]).toBeCloseTo((cellsLab[0] * 20 + far[0]) / 21, 3);
    expect(m.confidence[0]).toBeGreaterThan(0.9);
    expect(m.confidence[20]).toBe(0);
    const c = oklabToRgb(m.centres[0] / 100, m.centres[1] / 100, m.centres[2] / 100);
    expect(c.r).toBeGreaterThan(150);
  });
});

// Symbols drawn into 30 × 30 crops, the cell being the central 24 × 24.
type Shape = 'square' | 'cross' | 'ring' | 'bar' | 'none';
function crop(shape: Shape, dx = 0, dy = 0): Uint8Array {
  const out = new Uint8Array(900).fill(250);
  for (let y = 0; y < 30; y++) {
    for (let x = 0; x < 30; x++) {
      const u = x - 14.5 - dx, v = y - 14.5 - dy;
      const inkHere = shape === 'square' ? Math.abs(u) < 6 && Math.abs(v) < 6
        : shape === 'cross' ? (Math.abs(u) < 1.6 || Math.abs(v) < 1.6) && Math.abs(u) < 8 && Math.abs(v) < 8
          : shape === 'ring' ? Math.abs(Math.hypot(u, v) - 6.5) < 1.6
            : shape === 'bar' ? Math.abs(u - v) < 2 && Math.abs(u) < 8 : false;
      if (inkHere) out[y * 30 + x] = 20;
    }
  }
  return out;
}
const crops = (shapes: Uint8Array[]) => { const all = new Uint8Array(shapes.length * 900); shapes.forEach((c, i) => all.set(c, i * 900)); return all; };

describe('symbols', () => {
  it('matches a symbol printed 2 pixels off the centre, and aligns it in the mean glyph', () => {
    const all = crops([crop('cross'), crop('cross', 2, -2), crop('ring')]);
    const templates = [meanGlyph(all, [0]), meanGlyph(all, [2])];
    const m = matchGlyphs(all, [1], templates);
    expect(m.labels[0]).toBe(0);
    expect(m.best[0]).toBeGreaterThan(0.8);
    expect(m.shift[0]).toBe((-2 + 2) * 5 + (2 + 2));
    const aligned = meanGlyph(all, [0, 1], [12, m.shift[0]]);
    expect(templateSimilarity(aligned, templates[0])).toBeCloseTo(templateSimilarity(templates[0], templates[0]), 3);
  });

  it('groups like symbols and merges alike templates, the larger group surviving', () => {
    const shapes = [...Array(6).fill('cross'), ...Array(4).fill('ring'), ...Array(3).fill('square')] as Shape[];
    const all = crops(shapes.map((s, i) => crop(s, i % 2, 0)));
    const cells = shapes.map((_, i) => i);
    const inks = Float64Array.from(cells, () => 30);
    const groups = clusterGlyphs(all, cells, inks);
    expect(groups.map((g) => g.count)).toEqual([6, 4, 3]);
  });

  function symbolContext(shapes: Shape[], cols: number): ReadContext {
    const W = 64, grey: GreyImage = { width: W, height: W, v: new Float32Array(W * W).fill(250) };
    const data = new Uint8Array(W * W * 4).fill(250);
    const rows = shapes.length / cols;
    return {
      picture: { width: W, height: W, data }, G: new Float64Array([1, 0, 0, 0, 1, 0, 0, 0, 1]), grey,
      gridQuad: [[16, 16], [48, 16], [48, 48], [16, 48]],
      mesh: { cols, rows, nodes: new Float64Array((rows + 1) * (cols + 1) * 2) },
      cellSize: 32 / cols, colour: null as never, light: null as never, lab: new Float32Array(0),
      glyphs: crops(shapes.map((s) => crop(s))), maxColors: 64, progress: () => {}, check: () => {},
    };
  }

  it('gives a lone symbol among blanks entry 0, the blank entry, at no confidence', () => {
    const shapes: Shape[] = Array(16).fill('none');
    shapes[5] = 'cross';
    const r = readSymbols(symbolContext(shapes, 4));
    expect(r.key).toHaveLength(1);
    expect(r.key[0]).toMatchObject({ empty: true, fromKey: false, count: 16 });
    expect(r.cells[5]).toBe(0);
    expect(r.confidence[5]).toBe(0);
    expect(r.confidence[0]).toBe(1);
  });

  it('gives four different symbols without a key one plain entry that every cell names', () => {
    const r = readSymbols(symbolContext(['cross', 'ring', 'square', 'bar'], 2));
    expect(r.key).toEqual([{ symbolBitmap: null, color: null, fromKey: false, count: 4 }]);
    expect(Array.from(r.cells)).toEqual([0, 0, 0, 0]);
    expect(r.keyFound).toBe(false);
  });

  it('has no blank entry when no cell is blank', () => {
    const shapes = Array.from({ length: 16 }, (_, i) => (i % 2 ? 'cross' : 'ring') as Shape);
    const r = readSymbols(symbolContext(shapes, 4));
    expect(r.key.some((e) => e.empty)).toBe(false);
    expect(r.key.map((e) => e.count).sort()).toEqual([8, 8]);
    expect(new Set(Array.from(r.cells.filter((_, i) => i % 2)))).toHaveProperty('size', 1);
  });
});
