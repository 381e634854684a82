import { describe, expect, it } from 'vitest';
import {
  encodePicture, jpegQuality, placeWatermark, readWatermarkSettings, renderChartImage, renderChartPreview, PICTURE_EXTENSIONS,
} from '../../../src/render/export-image';
import { chartSymbolProvider } from '../../../src/render/symbols';
import { SoftCanvas, softFactory, softPaths, type Call } from './soft-canvas';
import { RED, chart, filled } from './fixtures';

/** A canvas stand-in that records calls but allocates no pixels, for huge pictures. */
class CountingCanvas {
  constructor(public width: number, public height: number, readonly log: Call[]) {}
  getContext() {
    const log = this.log;
    return new Proxy({}, {
      get: (_t, name) => (name === 'createImageData' ? (w: number, h: number) => ({ width: w, height: h, data: new Uint8ClampedArray(w * h * 4) })
        : name === 'measureText' ? () => ({ width: 10 }) : (...args: unknown[]) => { log.push({ op: String(name), args }); }),
      set: () => true,
    });
  }
}

describe('renderChartImage', () => {
  it('paints the region at the square size with grid, border and margin', () => {
    const img = renderChartImage(chart(['12', '21']), { cellPx: 10, canvasFactory: softFactory(), pathFactory: softPaths, mode: 'blocks' });
    expect(img).toMatchObject({ width: 22, height: 22, cellWidthPx: 10, cellHeightPx: 10, downscaled: false, margin: 1 });
    expect((img.canvas as SoftCanvas).pixel(5, 5)).toEqual([RED.r, RED.g, RED.b, 255]);
  });

  it('downscales a 2000 × 2000 picture at 56 px per square to fit the side limit, centre markers inside', () => {
    const log: Call[] = [];
    const img = renderChartImage(filled(2000, 2000), {
      cellPx: 56, center: 'markers', canvasFactory: (w, h) => new CountingCanvas(w, h, log), pathFactory: softPaths,
    });
    expect(img.downscaled).toBe(true);
    expect(Math.max(img.width, img.height)).toBeLessThanOrEqual(16_384);
    expect(img.width * img.height).toBeLessThanOrEqual(16_777_216);
    const tris = log.filter((c) => c.op === 'moveTo' || c.op === 'lineTo').map((c) => c.args as number[]);
    expect(tris.length).toBeGreaterThan(0);
    for (const [x, y] of tris) {
      expect(x).toBeGreaterThanOrEqual(0); expect(y).toBeGreaterThanOrEqual(0);
      expect(x).toBeLessThanOrEqual(img.width); expect(y).toBeLessThanOrEqual(img.height);
    }
  });

  it('draws tiny squares from the one-pixel-per-square picture without symbols', () => {
    const log: Call[] = [];
    const img = renderChartImage(chart(['12', '21']), { cellPx: 2, canvasFactory: softFactory(log), pathFactory: softPaths, symbols: chartSymbolProvider, showGrid: false });
    expect(log.some((c) => c.op === 'putImageData')).toBe(true);
    expect(log.some((c) => c.op === 'fill')).toBe(false);
    expect((img.canvas as SoftCanvas).pixel(img.margin, img.margin)).toEqual([RED.r, RED.g, RED.b, 255]);
  });

  it('leaves the background transparent when asked', () => {
    const img = renderChartImage(chart(['.']), { cellPx: 10, background: 'transparent', showGrid: false, canvasFactory: softFactory(), pathFactory: softPaths });
    expect((img.canvas as SoftCanvas).pixel(5, 5)[3]).toBe(0);
  });

  it('makes a preview at the largest square size that fits, without grid or border', () => {
    const img = renderChartPreview(filled(20, 10), { maxWidth: 100, maxHeight: 100, canvasFactory: softFactory(), pathFactory: softPaths });
    expect(img).toMatchObject({ width: 100, height: 50, margin: 0, cellHeightPx: 5 });
  });
});

describe('encoding', () => {
  it('clamps JPEG quality and defaults a missing one', () => {
    expect([jpegQuality(1), jpegQuality(undefined), jpegQuality(0.1), jpegQuality(0.8)]).toEqual([0.98, 0.92, 0.5, 0.8]);
    expect(PICTURE_EXTENSIONS).toEqual({ png: 'png', jpeg: 'jpg' });
  });

  it('passes type and quality to the canvas and fails when it gives no blob', async () => {
    const seen: unknown[] = [];
    const ok = { width: 1, height: 1, getContext: () => null, toBlob: (cb: (b: Blob | null) => void, type?: string, q?: number) => { seen.push(type, q); cb(new Blob(['x'], { type })); } };
    expect((await encodePicture(ok, 'jpeg', 1)).type).toBe('image/jpeg');
    expect(seen).toEqual(['image/jpeg', 0.98]);
    const broken = { ...ok, toBlob: (cb: (b: Blob | null) => void) => cb(null) };
    await expect(encodePicture(broken, 'png')).rejects.toThrow('toBlob failed');
  });
});

describe('watermark', () => {
  const measure = (t: string, size: number) => t.length * size * 0.5;

  it('reads a missing setting as its default and an invalid one as the minimum', () => {
    expect(readWatermarkSettings(undefined)).toEqual({ use: 'logo', position: 'bottomRight', opacity: 35, size: 20 });
    expect(readWatermarkSettings({ opacity: 'lots', size: null })).toMatchObject({ opacity: 5, size: 20 });
    expect(readWatermarkSettings({ opacity: 250, size: 2.4 })).toMatchObject({ opacity: 100, size: 5 });
    expect(readWatermarkSettings({ opacity: '40.4', position: 'nowhere' })).toMatchObject({ opacity: 40, position: 'bottomRight' });
  });

  it('places a logo at the bottom right inside the margin', () => {
    const p = placeWatermark(1000, 800, { logo: { width: 200, height: 100 } }, {}, measure)!;
    expect(p.mark).toBe('logo');
    expect(p.alpha).toBe(0.35);
    expect(p.logo).toEqual({ x: 1000 - 20 - 200, y: 800 - 20 - 100, width: 200, height: 100 });
  });

  it('falls back from a missing name to the logo, and draws nothing with neither', () => {
    expect(placeWatermark(500, 500, { logo: { width: 10, height: 10 }, businessName: '  ' }, { use: 'name' }, measure)?.mark).toBe('logo');
    expect(placeWatermark(500, 500, { businessName: '' }, { use: 'name' }, measure)).toBeNull();
  });

  it('sizes a name to the wanted width and drops it when it would be under 7 px', () => {
    const p = placeWatermark(1000, 1000, { businessName: 'Knits' }, { use: 'name', position: 'topLeft', size: 25 }, measure)!;
    expect(p.text).toMatchObject({ text: 'Knits', x: 25, size: 100 });
    expect(p.box.width).toBeCloseTo(250, 6);
    expect(placeWatermark(40, 40, { businessName: 'A very long business name indeed' }, { use: 'name' }, measure)).toBeNull();
  });
});
