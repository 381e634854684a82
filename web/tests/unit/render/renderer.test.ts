import { describe, expect, it } from 'vitest';
import { ChartRenderer } from '../../../src/render/renderer';
import { chartSymbolProvider } from '../../../src/render/symbols';
import type { FrameStats, RenderSource, Viewport } from '../../../src/render/types';
import { SoftCanvas, manualScheduler, softFactory, softPaths, type Call } from './soft-canvas';
import { BLUE, RED, chart, filled } from './fixtures';

function setup(source: RenderSource, opts: { zoom?: number; w?: number; h?: number; display?: object; mode?: never; now?: () => number } = {}) {
  const log: Call[] = [];
  const canvas = new SoftCanvas(0, 0, log);
  const sched = manualScheduler();
  if (opts.now) sched.now = opts.now;
  const frames: FrameStats[] = [];
  const views: Viewport[] = [];
  const r = new ChartRenderer({
    canvas, source, canvasFactory: softFactory(log), pathFactory: softPaths, scheduler: sched, symbols: chartSymbolProvider,
    viewport: { zoom: opts.zoom ?? 10 }, display: { center: 'none', ...opts.display }, mode: 'blocks',
    onFrame: (s) => frames.push(s), onViewportChange: (v) => views.push(v),
  });
  r.resize(opts.w ?? 100, opts.h ?? 80, 1);
  return { r, canvas, sched, frames, views, log };
}

describe('ChartRenderer frames', () => {
  it('draws only the backdrop for an empty chart or a zero-size canvas, and hit tests fail', () => {
    const { r, canvas } = setup(filled(0, 0));
    const s = r.render();
    expect(s.level).toBe('empty');
    expect(canvas.pixel(5, 5)).toEqual([255, 255, 255, 255]);
    expect(r.cellAtClientPoint(5, 5)).toBeNull();
    const z = setup(filled(4, 4), { w: 0, h: 0 });
    expect(z.r.render().level).toBe('empty');
    expect(z.r.cellAtClientPoint(0, 0)).toBeNull();
  });

  it('paints squares from tiles, reuses them, and repairs only an invalidated one', () => {
    const src = filled(60, 60, 1);
    const { r, canvas } = setup(src, { zoom: 10, w: 300, h: 200, display: { showGrid: false } });
    const first = r.render();
    expect(first.level).toBe('tiles');
    expect(first.tilesRendered).toBeGreaterThan(0);
    expect(canvas.pixel(15, 15)).toEqual([RED.r, RED.g, RED.b, 255]);
    const again = r.render();
    expect(again.tilesRendered).toBe(0);
    expect(again.tilesDrawn).toBe(first.tilesDrawn);
    src.cells[1 * 60 + 1] = 2;
    expect(r.render().tilesRepaired).toBe(0);
    expect(canvas.pixel(15, 15)).toEqual([RED.r, RED.g, RED.b, 255]); // not told: the old square stays
    r.invalidate({ col: 1, row: 1, cols: 1, rows: 1 });
    const repaired = r.render();
    expect(repaired.tilesRepaired).toBe(1);
    expect(repaired.tilesRendered).toBe(0);
    expect(canvas.pixel(15, 15)).toEqual([BLUE.r, BLUE.g, BLUE.b, 255]);
    expect(canvas.pixel(25, 15)).toEqual([RED.r, RED.g, RED.b, 255]);
  });

  it('renders new tiles within the frame budget and leaves the rest pending', () => {
    let t = 0;
    const { r, sched } = setup(filled(200, 200), { zoom: 30, w: 800, h: 600, now: () => (t += 10) });
    const s = r.render();
    expect(s.tilesRendered).toBe(1);
    expect(s.tilesPending).toBeGreaterThan(0);
    expect(sched.pendingFrames()).toBe(1);
  });

  it('paints a tile of drawn stitches in bands over several frames, ending with the picture painted in one go', () => {
    const rows = Array.from({ length: 12 }, (_, r) => Array.from({ length: 12 }, (_, c) => String(((r * 7 + c * 3) % 5) % 2 + 1)).join(''));
    const sample = (canvas: { pixel(x: number, y: number): number[] }) => {
      const out: number[] = [];
      for (let y = 1; y < 72; y += 3) for (let x = 2; x < 72; x += 5) out.push(...canvas.pixel(x, y));
      return out;
    };
    let t = 0;
    const slow = setup(chart(rows), { zoom: 6, w: 72, h: 72, now: () => (t += 5), display: { showGrid: false } });
    slow.r.setMode('virtual');
    expect(slow.r.render().tilesPending).toBeGreaterThan(0);
    for (let frames = 0; slow.r.render().tilesPending > 0 && frames < 500; frames++);
    const fast = setup(chart(rows), { zoom: 6, w: 72, h: 72, now: () => 0, display: { showGrid: false } });
    fast.r.setMode('virtual');
    expect(fast.r.render().tilesPending).toBe(0);
    expect(sample(slow.canvas)).toEqual(sample(fast.canvas));
  });

  it('keeps the tile cache within its byte budget', () => {
    // A clock that never moves: every frame renders all its tiles, whatever the machine's load.
    const { r } = setup(filled(400, 400), { zoom: 16, w: 400, h: 400, now: () => 0, display: { tileCacheMaxBytes: 3 * 512 * 512 * 4 } });
    for (let i = 0; i < 8; i++) { r.panBy(-300, -250); r.render(); }
    const s = r.render();
    expect(s.cachedBytes).toBeLessThanOrEqual(Math.max(3 * 512 * 512 * 4, s.tilesDrawn * 512 * 512 * 4));
    expect(r.memoryBytes()).toBeGreaterThanOrEqual(s.cachedBytes);
  });

  it('shows tiny squares from the one-pixel-per-square overview', () => {
    const { r, canvas } = setup(chart(Array(8).fill('11112222')), { zoom: 2, w: 40, h: 40 });
    r.setViewport({ zoom: 2, originX: 0, originY: 0 });
    expect(r.render().level).toBe('overview');
    expect(canvas.pixel(3, 5)).toEqual([RED.r, RED.g, RED.b, 255]);
    expect(canvas.pixel(11, 5)).toEqual([BLUE.r, BLUE.g, BLUE.b, 255]);
  });

  it('stretches the previous scale while a zoom settles, then renders the new one', () => {
    const { r, sched } = setup(filled(50, 50), { zoom: 10, w: 200, h: 200 });
    r.render();
    r.setZoom(12.5);
    expect(r.render().level).toBe('scaled');
    sched.advance(200);
    const s = r.render();
    expect(s.level).toBe('tiles');
    expect(s.tilesRendered).toBeGreaterThan(0);
  });

  it('stops drawing after destroy and releases its caches', () => {
    const { r, sched } = setup(filled(20, 20));
    r.render();
    r.destroy();
    expect(r.memoryBytes()).toBe(0);
    expect(r.render().frame).toBe(1);
    r.requestRender();
    expect(sched.pendingFrames()).toBe(0);
  });
});

describe('ChartRenderer symbols in tiles', () => {
  it('composites each colour\'s symbol in its ink and letters where there is no drawing', () => {
    const { r, canvas, log } = setup(chart(['123']), { zoom: 20, w: 100, h: 40, display: { showGrid: false } });
    r.setMode('blocksSymbols');
    r.setViewport({ originX: 0, originY: 0 });
    r.render();
    expect(canvas.pixel(10, 10)).toEqual([255, 255, 255, 255]); // white disc on red
    expect(canvas.pixel(2, 2)).toEqual([RED.r, RED.g, RED.b, 255]);
    expect(canvas.pixel(30, 10)).toEqual([BLUE.r, BLUE.g, BLUE.b, 255]); // inside the hollow square
    expect(canvas.pixel(25, 10)).toEqual([255, 255, 255, 255]); // its white frame
    expect(log.filter((c) => c.op === 'fillText').map((c) => c.args[0])).toEqual(['C']);
  });

  it('turns about a point and keeps the chart point under it', () => {
    const { r } = setup(filled(40, 40), { zoom: 10, w: 200, h: 100 });
    r.setViewport({ originX: 0, originY: 0 });
    const before = r.cellAtClientPoint(57, 33)!;
    r.rotate(1, 57, 33);
    expect(r.cellAtClientPoint(57, 33)).toMatchObject({ col: before.col, row: before.row });
    r.rotate(-3, 57, 33);
    expect(r.getViewport().rotation).toBe(2);
  });
});

describe('ChartRenderer view', () => {
  it('fits the chart on first resize and reports viewport changes', () => {
    const log: Call[] = [];
    const views: Viewport[] = [];
    const r = new ChartRenderer({ canvas: new SoftCanvas(0, 0, log), source: filled(10, 5), canvasFactory: softFactory(), pathFactory: softPaths, scheduler: manualScheduler(), onViewportChange: (v) => views.push(v) });
    r.resize(248, 148, 1);
    expect(r.getViewport().width).toBe(248);
    const vp = r.getViewport();
    expect(vp).toMatchObject({ zoom: 20, originX: 24, originY: 24 });
    expect(views.length).toBeGreaterThan(0);
  });

  it('lets a 2000 × 2000 chart zoom out to half its fit zoom, below 0.5', () => {
    const { r } = setup(filled(2000, 2000), { w: 800, h: 600 });
    const lim = r.getZoomLimits();
    expect(lim.min).toBeCloseTo(600 / 2000 / 2, 9);
    r.setZoom(0.01);
    expect(r.getViewport().zoom).toBeCloseTo(0.15, 9);
    r.setZoom(Number.NaN);
    expect(r.getViewport().zoom).toBeCloseTo(0.15, 9);
  });

  it('zooms about a point and keeps the chart point under it', () => {
    const { r } = setup(filled(100, 100), { zoom: 10, w: 400, h: 400 });
    r.setViewport({ originX: 0, originY: 0 });
    r.zoomAt(2, 100, 50);
    expect(r.getViewport()).toMatchObject({ zoom: 20, originX: -100, originY: -50 });
  });

  it('never pans the chart out of view', () => {
    const { r } = setup(filled(100, 100), { zoom: 10, w: 400, h: 300 });
    r.panBy(-100000, -100000);
    expect(r.getViewport()).toMatchObject({ originX: 48 - 1000, originY: 48 - 1000 });
  });

  it('hit tests through a rotated view and a scaled element box', () => {
    const { r } = setup(filled(10, 10), { zoom: 10, w: 100, h: 100 });
    r.setViewport({ originX: 0, originY: 0 });
    r.rotate(1, 0, 0);
    r.setViewport({ originX: 0, originY: 0 });
    // A quarter turn puts the chart's top-left square at the view's top-right corner.
    expect(r.cellAtClientPoint(95, 5)).toMatchObject({ col: 0, row: 0 });
    expect(r.cellAtClientPoint(95, 15)).toMatchObject({ col: 1, row: 0 });
    const rect = r.clientRectForCell(1, 0);
    expect(rect).toEqual({ left: 90, top: 10, width: 10, height: 10 });
    expect(r.cellScreenSize()).toEqual({ width: 10, height: 10 });
  });

  it('sets 100 % from the gauge, widening the limits to reach it', () => {
    const { r } = setup(filled(10, 10, 1, { gauge: { stitchesPer4in: 16, rowsPer4in: 0.5 } }), { w: 100, h: 100 });
    r.zoom100();
    expect(r.getViewport().zoom).toBeCloseTo(8 * 96, 6);
    expect(r.zoomPercent()).toBeCloseTo(100, 6);
  });
});

describe('ChartRenderer content changes', () => {
  it('rebuilds on a new cells array and recolours on a new palette', () => {
    const src = filled(10, 10);
    const { r, canvas } = setup(src, { display: { showGrid: false } });
    r.setViewport({ originX: 0, originY: 0 });
    r.render();
    r.setSource({ ...src, cells: new Uint16Array(100).fill(2) });
    expect(r.render().tilesRendered).toBeGreaterThan(0);
    expect(canvas.pixel(5, 5)).toEqual([BLUE.r, BLUE.g, BLUE.b, 255]);
    r.setSource({ ...r.getSource(), palette: [{ key: 2, rgb: { r: 0, g: 255, b: 0 } }] });
    r.render();
    expect(canvas.pixel(5, 5)).toEqual([0, 255, 0, 255]);
  });
});
