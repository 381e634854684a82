import { describe, expect, it } from 'vitest';
import { artLayout } from '../../../src/clip-art/art-layout';
import { artToChart, NO_OPAQUE_PIXELS } from '../../../src/clip-art/art-to-chart';
import { resolveArtColours } from '../../../src/clip-art/art-colours';
import type { RgbaPicture } from '../../../src/photo';

type Rgba = [number, number, number, number];

/** A picture painted by a function of the pixel. */
function picture(width: number, height: number, paint: (x: number, y: number) => Rgba): RgbaPicture {
  const data = new Uint8ClampedArray(width * height * 4);
  for (let y = 0; y < height; y++) for (let x = 0; x < width; x++) data.set(paint(x, y), (y * width + x) * 4);
  return { width, height, data };
}

const RED: Rgba = [220, 20, 30, 255];
const CLEAR: Rgba = [0, 0, 0, 0];
const square = { craft: 'crossStitch', cellAspect: 1 };

describe('artLayout', () => {
  it.each([
    ['tall drawing in a square box', { width: 10, height: 20 }, 1, { width: 24, height: 24 }, { cols: 24, rows: 24, place: { col: 6, row: 0, cols: 12, rows: 24 } }],
    ['wide drawing in a square box', { width: 40, height: 10 }, 1, { width: 20, height: 20 }, { cols: 20, rows: 20, place: { col: 0, row: 7, cols: 20, rows: 5 } }],
    ['nearly fitting drawing gets no place', { width: 23, height: 24 }, 1, { width: 24, height: 24 }, { cols: 24, rows: 24, place: null }],
    ['width only keeps the shape', { width: 10, height: 20 }, 0.5, { width: 10 }, { cols: 10, rows: 10, place: null }],
    ['height only keeps the shape', { width: 10, height: 20 }, 1, { height: 30 }, { cols: 15, rows: 30, place: null }],
    ['rows clamp to the chart limit', { width: 1, height: 5000 }, 1, { width: 10 }, { cols: 10, rows: 2000, place: null }],
  ])('%s', (_name, box, aspect, size, expected) => {
    expect(artLayout(box, aspect, size)).toEqual(expected);
  });

  it.each([
    [{}, 'artLayout needs a width, a height, or both.'],
    [{ width: 0 }, 'width must be an integer 1..2000 (got 0).'],
    [{ width: 10, height: 2001 }, 'height must be an integer 1..2000 (got 2001).'],
    [{ width: 1.5 }, 'width must be an integer 1..2000 (got 1.5).'],
  ])('refuses %j', (size, message) => {
    expect(() => artLayout({ width: 4, height: 4 }, 1, size)).toThrow(message);
  });
});

describe('artToChart', () => {
  it('refuses a picture without opaque pixels', () => {
    expect(() => artToChart(picture(8, 8, () => [10, 10, 10, 127]), square, { width: 8 })).toThrow(NO_OPAQUE_PIXELS);
  });

  it.each([
    [{ maxColors: 0 }, 'maxColors must be an integer 1..256 (got 0).'],
    [{ maxColors: 257 }, 'maxColors must be an integer 1..256 (got 257).'],
    [{ cleanup: 17 }, 'cleanup must be an integer 0..16 (got 17).'],
    [{ reuseDeltaE: -1 }, 'reuseDeltaE must be a finite number ≥ 0 (got -1).'],
    [{ reuseDeltaE: Number.NaN }, 'reuseDeltaE must be a finite number ≥ 0 (got NaN).'],
    [{ mode: 'lines' }, 'Unknown art mode "lines".'],
  ])('refuses options %j', (options, message) => {
    expect(() => artToChart(picture(4, 4, () => RED), square, { width: 4, ...(options as object) })).toThrow(message);
  });

  it.each([
    [{ craft: 'embroidery' }, 'Unknown craft "embroidery".'],
    [{ craft: '__proto__' }, 'Unknown craft "__proto__".'],
    [{ craft: 'crossStitch', cellAspect: 0 }, 'cellAspect must be > 0 (got 0).'],
    [{ craft: 'crossStitch', fabricCount: -2 }, 'fabricCount must be > 0 (got -2).'],
  ])('refuses target %j', (target, message) => {
    expect(() => artToChart(picture(4, 4, () => RED), target, { width: 4 })).toThrow(message);
  });

  it('centres a tall drawing in a square stamp and counts the band', () => {
    // 10 × 20 opaque in a 30 × 30 picture.
    const tall = picture(30, 30, (x, y) => (x >= 10 && x < 20 && y >= 5 && y < 25 ? RED : CLEAR));
    const result = artToChart(tall, square, { width: 24, height: 24 });
    expect(result.place).toEqual({ col: 6, row: 0, cols: 12, rows: 24 });
    expect(result.stats.bandCells).toBe(288);
    expect(result.stats.bounds).toEqual({ x: 10, y: 5, width: 10, height: 20 });
    expect([result.cols, result.rows]).toEqual([24, 24]);
    for (let r = 0; r < 24; r++) {
      expect(result.cells[r * 24 + 5]).toBe(0);
      expect(result.cells[r * 24 + 6]).toBe(1);
      expect(result.cells[r * 24 + 18]).toBe(0);
    }
    expect(result.stats.finishedSize).toMatchObject({ widthIn: 24 / 14, basis: 'fabric' });
  });

  it('charts pixel art block for square only when its blocks fill the asked size', () => {
    // 8 × 8 blocks of 4 pixels each.
    const colours: Rgba[] = [[255, 0, 0, 255], [0, 128, 0, 255], [0, 0, 255, 255]];
    const art = picture(32, 32, (x, y) => colours[(Math.floor(x / 4) + 2 * Math.floor(y / 4)) % 3]!);
    const cases: [number, 'pixelArt' | 'photo'][] = [[8, 'pixelArt'], [16, 'photo'], [10, 'photo'], [32, 'photo']];
    for (const [width, mode] of cases) expect(artToChart(art, square, { width, reusePalette: false }).stats.mode, `width ${width}`).toBe(mode);
  });

  it('treats a 16 × 16 drawing of five flat colours as pixel art with its exact colours', () => {
    const colours: Rgba[] = [[255, 0, 0, 255], [0, 128, 0, 255], [0, 0, 255, 255], [255, 255, 0, 255], [20, 20, 20, 255]];
    const art = picture(16, 16, (x, y) => colours[(Math.floor(x / 3) + y) % 5]!);
    const result = artToChart(art, square, { width: 16, reusePalette: false });
    expect(result.stats.mode).toBe('pixelArt');
    expect([result.cols, result.rows]).toEqual([16, 16]);
    expect(result.colors).toHaveLength(5);
    expect(result.stats.exactColors).toBe(true);
    // Numbered by use, most first.
    const counts = result.colors.map((c) => c.count);
    expect([...counts].sort((a, b) => b - a)).toEqual(counts);
    expect(result.cells.every((k) => k >= 1 && k <= 5)).toBe(true);
  });

  it('merges two drawing colours that reuse the same chart colour', () => {
    const art = picture(8, 8, (x) => (x < 4 ? [200, 20, 30, 255] : [204, 22, 26, 255]));
    const result = artToChart(art, { ...square, palette: [{ key: 7, rgb: { r: 202, g: 21, b: 28 } }] }, { width: 8, mode: 'pixelArt' });
    expect(result.stats.mergedColors).toBe(1);
    expect(result.stats.reusedColors).toBe(1);
    expect(result.colors).toEqual([{ rgb: { r: 202, g: 21, b: 28 }, count: 64, reusedPaletteKey: 7 }]);
  });

  it('counts rows over the per-row limit of stranded knitting', () => {
    const colours: Rgba[] = [[255, 0, 0, 255], [0, 0, 255, 255], [250, 250, 250, 255]];
    const art = picture(3, 2, (x) => colours[x]!);
    const result = artToChart(art, { craft: 'knitStranded', cellAspect: 1 }, { width: 3, height: 2, mode: 'pixelArt', reusePalette: false });
    expect(result.stats.perRowMaxColors).toBe(3);
    expect(result.stats).toMatchObject({ maxColorsPerRow: 2, rowsOverLimit: 2, perRowColors: [3, 3] });
    expect(result.stats.finishedSize.basis).toBe('typical');
  });
});

describe('resolveArtColours', () => {
  const catalog = {
    id: 'line-1',
    brand: 'Brand',
    line: 'Cotton',
    colors: [
      { code: '321', name: 'Red', rgb: { r: 200, g: 16, b: 46 } },
      { code: '310', name: 'Black', rgb: { r: 0, g: 0, b: 0 } },
    ],
  };

  it('reuses near chart colours, snaps the rest to the catalogue, and keeps owned catalogue shades', () => {
    const palette = [
      { key: 1, rgb: { r: 255, g: 255, b: 255 } },
      { key: 2, rgb: { r: 190, g: 190, b: 40 }, catalog: { catalogId: 'line-1', code: '310' } },
    ];
    const answers = resolveArtColours([{ r: 250, g: 252, b: 250 }, { r: 205, g: 20, b: 40 }, { r: 5, g: 5, b: 5 }], { palette, catalog }, true, 6);
    expect(answers.map((a) => a.id)).toEqual(['p:1', 'c:line-1:321', 'p:2']);
    expect(answers[1]!.catalog).toEqual({ catalogId: 'line-1', brand: 'Brand', line: 'Cotton', code: '321', name: 'Red' });
    expect(answers.map((a) => a.reused)).toEqual([true, false, true]);
  });

  it('keeps a colour as itself without reuse or catalogue', () => {
    const [answer] = resolveArtColours([{ r: 1.4, g: 300, b: -3 }], { palette: [{ key: 1, rgb: { r: 1, g: 255, b: 0 } }] }, false, 6);
    expect(answer).toEqual({ id: `r:${1 * 65536 + 255 * 256}`, rgb: { r: 1, g: 255, b: 0 }, reused: false });
  });
});
