import { describe, expect, it } from 'vitest';
import {
  canvasDeviceSize, clampOrigin, deviceGeometry, hitDevice, pinchZoom, toRotated, toUnrotated, visibleRange, wheelZoomFactor,
  physicalCellSize, actualSizeZoom,
} from '../../../src/render/geometry';
import { NEW_VIEWPORT, type RenderSource } from '../../../src/render/types';
import { renderSourceOf } from '../../../src/render/source';
import { createPattern } from '../../../src/core/pattern';
import { filled } from './fixtures';

const geo = (src: RenderSource, zoom: number, w = 400, h = 300, extra = {}) =>
  deviceGeometry({ ...NEW_VIEWPORT, zoom, width: w, height: h, ...extra }, src, w, h);

describe('lattice and hit testing', () => {
  it('gives a point on a lattice line to the square right of and below it', () => {
    const g = geo(filled(10, 10), 10);
    expect(hitDevice(g, 30, 20)).toMatchObject({ col: 3, row: 2, fx: 0, fy: 0 });
    expect(hitDevice(g, 29.99, 19.99)).toMatchObject({ col: 2, row: 1 });
  });

  it('keeps half-pixel rounding consistent with the painted edges', () => {
    const g = geo(filled(10, 10), 7.3);
    for (let col = 0; col < 10; col++) {
      const left = Math.round(col * 7.3);
      expect(hitDevice(g, left, 0)?.col).toBe(col);
      if (col > 0) expect(hitDevice(g, left - 1, 0)?.col).toBe(col - 1);
    }
  });

  it('finds squares of staggered grids with their half shift', () => {
    const rows = geo(filled(4, 4, 1, { grid: { cols: 4, rows: 4, cellAspect: 1, offset: 'rows' } }), 10);
    // Row 1 is shifted right by half a square: x = 42 is the right half of its last square.
    expect(hitDevice(rows, 42, 15)).toMatchObject({ col: 3, row: 1 });
    expect(hitDevice(rows, 3, 15)).toBeNull();
    expect(hitDevice(rows, 3, 5)).toMatchObject({ col: 0, row: 0 });
    const cols = geo(filled(4, 4, 1, { grid: { cols: 4, rows: 4, cellAspect: 1, offset: 'columns' } }), 10);
    expect(hitDevice(cols, 15, 3)).toBeNull();
    expect(hitDevice(cols, 15, 42)).toMatchObject({ col: 1, row: 3 });
  });

  it('fails outside the chart unless clamped, and fails on an empty chart', () => {
    const g = geo(filled(5, 5), 10);
    expect(hitDevice(g, -1, 10)).toBeNull();
    expect(hitDevice(g, 500, -3, true)).toMatchObject({ col: 4, row: 0, fx: 0.999999, fy: 0 });
    expect(hitDevice(geo(filled(0, 5), 10), 1, 1)).toBeNull();
  });

  it('lists visible squares and nothing for a degenerate view', () => {
    const g = geo(filled(100, 100), 10, 95, 40, { originX: -25, originY: 0 });
    expect(visibleRange(g)).toEqual({ col0: 2, row0: 0, col1: 12, row1: 4 });
    expect(visibleRange(geo(filled(100, 100), 10, 0, 0))).toEqual({ col0: 0, row0: 0, col1: 0, row1: 0 });
  });
});

describe('view arithmetic', () => {
  it.each([[0], [1], [2], [3]])('maps points through rotation %i and back', (rot) => {
    const [ux, uy] = toUnrotated(30, 70, rot, 200, 100);
    expect(toRotated(ux, uy, rot, 200, 100)).toEqual([30, 70]);
  });

  it('keeps at least 48 px of a chart, or all of a small one, in view', () => {
    expect(clampOrigin(-5000, 1000, 800)).toBe(48 - 1000);
    expect(clampOrigin(5000, 1000, 800)).toBe(800 - 48);
    expect(clampOrigin(-10, 30, 800)).toBe(0);
    expect(clampOrigin(900, 30, 800)).toBe(770);
  });

  it('caps the canvas at 16,777,216 device pixels with a reduced dpr', () => {
    const s = canvasDeviceSize(5000, 5000, 2);
    expect(s.width * s.height).toBeLessThanOrEqual(16_777_216);
    expect(s.width).toBe(4096);
    expect(s.dpr).toBeCloseTo(4096 / 5000, 6);
    expect(canvasDeviceSize(100, 50, 2, 201, 99)).toEqual({ width: 201, height: 99, dpr: 2 });
    expect(canvasDeviceSize(100, 50, 0)).toEqual({ width: 100, height: 50, dpr: 1 });
  });

  it.each([
    [100, 0, false, Math.exp(-0.15)],
    [3, 1, false, Math.exp(-48 * 0.0015)],
    [10, 0, true, Math.exp(-0.1)],
    [-2000, 0, false, 2],
    [1, 2, false, Math.exp(-400 * 0.0015)],
  ])('wheel delta %d mode %d ctrl %s → factor', (d, m, ctrl, f) => {
    expect(wheelZoomFactor(d, m, ctrl)).toBeCloseTo(f, 9);
  });

  it('keeps the chart point under the pinch centre', () => {
    const r = pinchZoom({ startDistance: 100, distance: 200, startCenter: { x: 50, y: 50 }, center: { x: 60, y: 50 }, startZoom: 10, startOriginX: 0, startOriginY: 0, limits: { min: 1, max: 400 } });
    expect(r).toEqual({ zoom: 20, originX: -40, originY: -50 });
  });

  it('sizes a square from gauge or fabric, preferring fabric for cross stitch', () => {
    const gauge = { stitchesPer4in: 20, rowsPer4in: 24 };
    expect(physicalCellSize({ craft: 'graphghan', gauge, fabric: { count: 14, color: { r: 0, g: 0, b: 0 } } })).toEqual({ width: 0.2, height: 4 / 24 });
    expect(physicalCellSize({ craft: 'crossStitch', gauge, fabric: { count: 14, color: { r: 0, g: 0, b: 0 } } })).toEqual({ width: 1 / 14, height: 1 / 14 });
    expect(actualSizeZoom({ craft: 'graphghan' })).toBe(20);
  });
});

describe('render source of a chart', () => {
  it('shares the squares array and reads the renderer fields', () => {
    const p = createPattern({ craft: 'crossStitch', cols: 3, rows: 2 });
    const s = renderSourceOf(p);
    expect(s.cells).toBe(p.cells);
    expect(s.grid).toEqual(p.grid);
    expect(s.palette.map((e) => e.key)).toEqual(p.palette.map((e) => e.key));
  });
});
