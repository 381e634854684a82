import { describe, expect, it } from 'vitest';
import { FinishedLookRenderer, pieceMarginCells } from '../../../src/render/finished/finished-look-renderer';
import { MaskCache } from '../../../src/render/finished/masks';
import type { PixelBuffer } from '../../../src/render/pixels';
import { chart, filled, RED } from './fixtures';

const px = (b: PixelBuffer, x: number, y: number) => Array.from(b.data.subarray((y * b.width + x) * 4, (y * b.width + x) * 4 + 4));
const same = (a: PixelBuffer, b: PixelBuffer) => a.width === b.width && a.height === b.height && a.data.every((v, i) => v === b.data[i]);
const engine = (...args: ConstructorParameters<typeof FinishedLookRenderer>) => new FinishedLookRenderer(args[0], args[1], args[2] ?? new MaskCache());

describe('piece geometry', () => {
  it('adds margins only when presented, and fringe margins beyond a tiny chart', () => {
    const one = filled(1, 1);
    expect(pieceMarginCells(one, { padCells: 0 })).toEqual({ left: 0, top: 0, right: 0, bottom: 0 });
    const long = pieceMarginCells(one, { padCells: 0, edge: { kind: 'fringe', length: 'long' } });
    // A 1 × 1 chart is not wide, so the fringe hangs top and bottom, far longer than the chart itself.
    expect(long.top).toBeGreaterThan(9);
    expect(long.bottom).toBeGreaterThan(long.top);
    expect(long.left).toBeCloseTo(1.8, 5);
    const r = engine(one, { padCells: 0, edge: { kind: 'fringe', length: 'long' } });
    const size = r.pieceSize(10);
    expect(size.height).toBeGreaterThan(20 * 10);
    expect(r.pieceOrigin(10).y).toBeGreaterThan(90);
  });

  it('draws a hoop only round cross stitch', () => {
    const knit = engine(filled(4, 4, 1, { craft: 'knitStranded' }), { edge: { kind: 'hoop' } });
    expect(knit.resolved.edge).toEqual({ kind: 'plain' });
    expect(knit.presented).toBe(false);
    const cross = engine(filled(4, 4, 1, { craft: 'crossStitch' }), { edge: { kind: 'hoop' } });
    expect(cross.resolved.edge.kind).toBe('hoop');
    expect(cross.pieceMarginCells().top).toBeGreaterThan(2);
  });
});

describe('painting', () => {
  it('casts no shadow for a chart with nothing stitched, and one once a square is', () => {
    const src = filled(4, 4, 0);
    const r = engine(src, { padCells: 0, drape: true });
    const o = r.pieceOrigin(10);
    const centre = (b: PixelBuffer) => px(b, o.x + 5, o.y + 5);
    expect(centre(r.renderRegion(10, 0, 0, 100, 100))).toEqual([236, 233, 227, 255]);
    src.cells[15] = 1;
    r.invalidate({ col0: 3, row0: 3, col1: 4, row1: 4 });
    expect(centre(r.renderRegion(10, 0, 0, 100, 100))[0]).toBeLessThan(200);
    // A cached tile follows: erasing the last stitch takes the shadow away, the next brings it back.
    src.cells[15] = 0;
    r.invalidate({ col0: 3, row0: 3, col1: 4, row1: 4 });
    expect(centre(r.tile(10, 0, 0))).toEqual([236, 233, 227, 255]);
    src.cells[15] = 1;
    r.invalidate({ col0: 3, row0: 3, col1: 4, row1: 4 });
    expect(r.tileIsDirty(10, 0, 0)).toBe(true);
    expect(centre(r.tile(10, 0, 0))[0]).toBeLessThan(200);
  });

  it('is the same for the same seed and differs for another', () => {
    const src = chart(['1212', '2121', '1122'], { craft: 'graphghan' });
    const a = engine(src, { seed: 9 }).renderRegion(12, 0, 0, 60, 40);
    const b = engine(src, { seed: 9 }).renderRegion(12, 0, 0, 60, 40);
    const c = engine(src, { seed: 10 }).renderRegion(12, 0, 0, 60, 40);
    expect(same(a, b)).toBe(true);
    expect(same(a, c)).toBe(false);
  });

  it('repaints every open filet square when a change moves the dominant colour', () => {
    const src = chart(['1.1', '...', '2.2', '2..'], { craft: 'filet', palette: [{ key: 1, rgb: RED }, { key: 2, rgb: { r: 10, g: 200, b: 10 } }] });
    const r = engine(src, { padCells: 0 });
    const before = r.tile(12, 0, 0);
    const openAt = [13 + 10, 12 + 6]; // inside the open square at column 1, row 1 (its post at the right)
    const green = (b: PixelBuffer) => { const [rr, g] = px(b, openAt[0], openAt[1]); return g > rr; };
    expect(green(before)).toBe(true);
    // Two more reds in the top row: red becomes the most used, far from the open square at (1, 1) itself.
    src.cells[1] = 1; src.cells[0 + 3 * 3] = 1; src.cells[2 * 3 + 0] = 1;
    r.invalidate({ col0: 0, row0: 0, col1: 2, row1: 1 });
    expect(r.tileIsDirty(12, 0, 0)).toBe(true);
    const after = r.tile(12, 0, 0);
    expect(green(after)).toBe(false);
  });

  it('grows dirty boxes for carried yarn sideways and for fringed ends to the edge', () => {
    const wide = filled(40, 10, 1, { craft: 'tapestry' });
    const plain = engine(filled(40, 10, 1, { craft: 'graphghan' }), { padCells: 0 }).dirtyBox({ col0: 20, row0: 5, col1: 21, row1: 6 }, 10);
    const carried = engine(wide, { padCells: 0 }).dirtyBox({ col0: 20, row0: 5, col1: 21, row1: 6 }, 10);
    expect([plain.x0, plain.x1, plain.y0, plain.y1]).toEqual([180, 230, 30, 80]);
    expect([carried.x0, carried.x1, carried.y0, carried.y1]).toEqual([110, 300, 30, 80]);
    const turned = engine(wide, { padCells: 0, turned: 'left' }).dirtyBox({ col0: 20, row0: 5, col1: 21, row1: 6 }, 10);
    expect([turned.x0, turned.x1, turned.y1 - turned.y0]).toEqual([180, 230, 190]);
    const fringe = engine(wide, { padCells: 0, edge: { kind: 'fringe', length: 'short' } });
    const size = fringe.pieceSize(10);
    const end = fringe.dirtyBox({ col0: 39, row0: 5, col1: 40, row1: 6 }, 10);
    expect(end.x1).toBe(size.width);
    const middle = fringe.dirtyBox({ col0: 20, row0: 5, col1: 21, row1: 6 }, 10);
    expect(middle.x1).toBeLessThan(size.width);
  });

  it('draws a border, a fringe and a hoop outside the chart area', () => {
    const cases = [
      { src: filled(6, 4, 1, { craft: 'graphghan' }), edge: { kind: 'border', rounds: 2, colour: { r: 20, g: 20, b: 200 } } },
      { src: filled(6, 4, 1, { craft: 'graphghan' }), edge: { kind: 'fringe', length: 'short', colour: { r: 20, g: 20, b: 200 } } },
      { src: filled(6, 4, 1, { craft: 'crossStitch' }), edge: { kind: 'hoop' } },
    ] as const;
    for (const { src, edge } of cases) {
      const r = engine(src, { edge });
      const { width, height } = r.pieceSize(12);
      const o = r.pieceOrigin(12);
      const img = r.renderRegion(12, 0, 0, width, height);
      // Something other than the backdrop lies in the margin above the chart.
      let marked = 0;
      for (let y = 0; y < o.y - 2; y++) for (let x = 0; x < width; x++) { const [rr, g, b] = px(img, x, y); if (Math.abs(rr - 236) + Math.abs(g - 233) + Math.abs(b - 227) > 40) marked++; }
      expect(marked, edge.kind).toBeGreaterThan(20);
    }
  });
});

describe('tiles, mip and export', () => {
  it('keeps tiles within the budget and the same as a fresh region', () => {
    const src = filled(64, 64, 2, { craft: 'knitStranded' });
    const r = engine(src, { padCells: 0, tileCacheBytes: 3 * 256 * 256 * 4 });
    for (let ty = 0; ty < 3; ty++) for (let tx = 0; tx < 3; tx++) r.tile(12, tx, ty);
    expect(r.hasTile(12, 0, 0)).toBe(false);
    expect(r.hasTile(12, 2, 2)).toBe(true);
    expect(same(r.tile(12, 1, 1), r.renderRegion(12, 256, 256, 256, 256))).toBe(true);
  });

  it('paints the mip in bands under a stop test, logs changes and halves levels', () => {
    const src = filled(60, 60, 1, { craft: 'graphghan' });
    const r = engine(src, { padCells: 0, minStitchPx: 3 });
    expect(r.mipCellPx()).toBe(9);
    expect(r.mipBelowPx()).toBe(3);
    let asks = 0;
    expect(r.mip(9, () => { asks++; return true; })).toBeNull();
    expect(r.hasMip()).toBe(false);
    const partial = r.mip(9, () => true, true)!;
    expect(partial.complete).toBe(false);
    const full = r.mip(2, () => false)!;
    expect(full.complete).toBe(true);
    expect(full.cellPx).toBeGreaterThanOrEqual(2);
    expect(full.cellPx / 2).toBeLessThan(2);
    const v = full.version;
    src.cells[30 * 60 + 30] = 2;
    r.invalidate({ col0: 30, row0: 30, col1: 31, row1: 31 });
    const next = r.mip(9)!;
    expect(next.version).toBeGreaterThan(v);
    const boxes = r.mipChangesSince(v)!;
    expect(boxes).toHaveLength(1);
    expect(boxes[0].x0).toBeGreaterThan(200);
    expect(r.mipChangesSince(next.version)).toEqual([]);
    expect(r.mipChangesSince(-500)).toBeNull();
    expect(asks).toBeGreaterThan(0);
  });

  it('stamps the mip from per-colour textures that look like the squares painted one by one', () => {
    const src = chart(Array.from({ length: 30 }, (_, r) => Array.from({ length: 30 }, (_, c) => ((r >> 2) + (c >> 3)) % 3 + 1).join('')), { craft: 'graphghan' });
    const r = engine(src, { padCells: 0, drape: true });
    const mip = r.mip(9)!;
    const direct = r.renderRegion(9, 0, 0, mip.image.width, mip.image.height);
    let diff = 0;
    for (let i = 0; i < direct.data.length; i += 4) diff += Math.abs(direct.data[i] - mip.image.data[i]) + Math.abs(direct.data[i + 1] - mip.image.data[i + 1]) + Math.abs(direct.data[i + 2] - mip.image.data[i + 2]);
    expect(diff / (direct.data.length / 4) / 3).toBeLessThan(20);
    expect(same(direct, mip.image)).toBe(false);
  });

  it('caps the mip near four million pixels for a big chart', () => {
    const r = engine(filled(2000, 2000, 1), { padCells: 0 });
    const c = r.mipCellPx();
    const { width, height } = r.pieceSize(c);
    expect(width * height).toBeLessThanOrEqual(4_000_000 * 1.01);
  });

  it('brings an export over the caps back under them and says so', () => {
    const r = engine(filled(400, 300, 1), { padCells: 0 });
    const small = r.export({ cellPx: 1, maxPixels: 1_000_000, maxSide: 16_384 });
    expect(small.downscaled).toBe(false);
    const capped = r.export({ cellPx: 8, maxPixels: 200_000, maxSide: 300 });
    expect(capped.downscaled).toBe(true);
    expect(capped.image.width).toBeLessThanOrEqual(300);
    expect(capped.image.width * capped.image.height).toBeLessThanOrEqual(200_000);
    expect(capped.cellPx).toBeLessThan(300 / 400);
    const huge = engine(filled(1, 1, 1, { craft: 'beadBrick' }), { padCells: 0 }).export({ cellPx: 1e6 });
    expect(huge.downscaled).toBe(true);
    expect(huge.image.width).toBeLessThanOrEqual(16_384);
    const clear = r.export({ cellPx: 1, background: 'transparent' });
    expect(px(clear.image, 0, 0)[3]).toBeGreaterThan(0); // a stitch covers the corner
  });

  it('refuses square sizes and areas no picture has, with a clear error', () => {
    const r = engine(filled(4, 4), { padCells: 0 });
    for (const c of [0, -3, Number.NaN, Number.POSITIVE_INFINITY, 1e7]) expect(() => r.tile(c, 0, 0), String(c)).toThrow(RangeError);
    expect(() => r.renderRegion(10, 0, 0, 1e6, 1e6)).toThrow(RangeError);
    expect(() => r.renderRegion(10, Number.NaN, 0, 10, 10)).toThrow(RangeError);
    expect(r.renderRegion(10, 0, 0, 10, 10).width).toBe(10);
  });
});
