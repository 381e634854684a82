import { describe, expect, it } from 'vitest';
import { BLACK, WHITE } from '../../../src/render/color';
import { ColorTable } from '../../../src/render/color-table';
import { paintSquares, SymbolPaths } from '../../../src/render/paint-squares';
import { ChartRenderer } from '../../../src/render/renderer';
import { chartSymbolProvider } from '../../../src/render/symbols';
import type { Ctx2D, FrameStats, RenderSource, Viewport } from '../../../src/render/types';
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

  it('a new source wrapping the same no-stitch marks (a layer edit) repaints no tile; new marks repaint them all', () => {
    const src = filled(60, 60, 1);
    const noStitch = { mask: new Uint8Array(3600), under: new Uint16Array(3600) };
    noStitch.mask[0] = 1;
    const { r } = setup({ ...src, noStitch }, { zoom: 10, w: 300, h: 200, display: { showGrid: false } });
    r.render();
    r.setSource({ ...src, noStitch: { mask: noStitch.mask, under: noStitch.under } });
    const same = r.render();
    expect(same.tilesRepaired + same.tilesRendered).toBe(0);
    r.setSource({ ...src, noStitch: { mask: new Uint8Array(3600), under: noStitch.under } });
    const fresh = r.render();
    expect(fresh.tilesRepaired + fresh.tilesRendered).toBeGreaterThan(0);
  });

  it('renders new tiles within the frame budget and leaves the rest pending', () => {
    let t = 0;
    const { r, sched } = setup(filled(200, 200), { zoom: 30, w: 800, h: 600, now: () => (t += 10) });
    const s = r.render();
    expect(s.tilesRendered).toBe(1);
    expect(s.tilesPending).toBeGreaterThan(0);
    expect(sched.pendingFrames()).toBe(1);
  });

  it('shows a tile still to paint as its own squares stretched, without a picture of the whole chart', () => {
    let t = 0;
    const src = chart(Array.from({ length: 60 }, (_, r) => Array.from({ length: 60 }, (_, c) => String(((r >> 1) + (c >> 2)) % 2 + 1)).join('')));
    const { r, canvas } = setup(src, { zoom: 30, w: 800, h: 600, now: () => (t += 10), display: { showGrid: false } });
    const s = r.render();
    expect(s.tilesPending).toBeGreaterThan(0);
    // Far from the one tile painted, squares still show their colours.
    for (const [col, row] of [[20, 15], [25, 18], [22, 11]]) {
      const want = ((row >> 1) + (col >> 2)) % 2 + 1 === 1 ? RED : BLUE;
      expect(canvas.pixel(col * 30 + 15, row * 30 + 15), `${col}, ${row}`).toEqual([want.r, want.g, want.b, 255]);
    }
    expect(r.memoryBytes() - s.cachedBytes).toBeLessThan(60 * 60 * 4);
  });

  it('paints a tile of large drawn stitches in bands over several frames, ending with the picture painted in one go', () => {
    // Squares larger than the cached stitch pictures are drawn on the canvas, a band of rows at a time.
    const rows = Array.from({ length: 12 }, (_, r) => Array.from({ length: 12 }, (_, c) => String(((r * 7 + c * 3) % 5) % 2 + 1)).join(''));
    const sample = (canvas: { pixel(x: number, y: number): number[] }) => {
      const out: number[] = [];
      for (let y = 1; y < 300; y += 7) for (let x = 2; x < 300; x += 11) out.push(...canvas.pixel(x, y));
      return out;
    };
    let t = 0;
    const slow = setup(chart(rows), { zoom: 140, w: 300, h: 300, now: () => (t += 5), display: { showGrid: false } });
    slow.r.setMode('virtual');
    expect(slow.r.render().tilesPending).toBeGreaterThan(0);
    for (let frames = 0; slow.r.render().tilesPending > 0 && frames < 500; frames++);
    const fast = setup(chart(rows), { zoom: 140, w: 300, h: 300, now: () => 0, display: { showGrid: false } });
    fast.r.setMode('virtual');
    expect(fast.r.render().tilesPending).toBe(0);
    expect(sample(slow.canvas)).toEqual(sample(fast.canvas));
  });

  it.each([
    ['crochet stitches', chart(['1212.1', '221.12', '.11221', '121212', '2.2121', '112211'])],
    ['cross stitches on fabric', chart(['1212.1', '221.12', '.11221', '121212', '2.2121', '112211'], { craft: 'crossStitch', fabric: { count: 14, color: { r: 240, g: 230, b: 200 } } })],
    ['variegated knit stitches', chart(['111.11', '1.1111', '111111', '11.111', '111111', '1111.1'], {
      craft: 'knitStranded', palette: [{ key: 1, rgb: RED, symbolId: '', abbrev: 'A', variegated: [RED, BLUE, { r: 30, g: 160, b: 60 }] }],
    })],
  ])('paints small %s from pictures made once, a whole tile in one frame, looking as the canvas painter draws them', (_name, source) => {
    // A clock always past the frame's budget: the first tile is still painted whole.
    let t = 0;
    const { r, canvas, log } = setup(source, { zoom: 6, w: 36, h: 36, now: () => (t += 50), display: { showGrid: false } });
    r.setViewport({ zoom: 6, originX: 0, originY: 0 });
    r.setMode('virtual');
    const stats = r.render();
    expect([stats.tilesRendered, stats.tilesPending]).toEqual([1, 0]);
    // The tile went on the canvas as one put of pixels, with no stitch copied square by square.
    expect(log.filter((c) => c.op === 'putImageData').length).toBe(1);
    expect(log.filter((c) => c.op === 'drawImage').length).toBeLessThanOrEqual(2);
    const reference = new SoftCanvas(36, 36);
    const ctx = reference.getContext('2d') as unknown as Ctx2D;
    ctx.fillStyle = '#ffffff';
    ctx.fillRect(0, 0, 36, 36);
    paintSquares({
      ctx, source, table: new ColorTable(source.palette), mode: 'virtual', showSymbols: false, symbolInk: BLACK, backdrop: WHITE,
      col0: 0, row0: 0, col1: 6, row1: 6, xAt: (k) => 3 * k, yAt: (k) => 3 * k, offset: null,
      symbols: new SymbolPaths(null, null), atlas: null, fontFamily: 'monospace', noStitch: null,
    });
    let worst = 0;
    // Inside the chart's border, which the renderer draws over the edge squares.
    for (let y = 2; y < 34; y++) for (let x = 2; x < 34; x++) {
      const a = canvas.pixel(x, y), b = reference.pixel(x, y);
      for (let i = 0; i < 4; i++) worst = Math.max(worst, Math.abs(a[i]! - b[i]!));
    }
    expect(worst).toBeLessThanOrEqual(2);
    // The pictures stay: another tile of the same stitches reads nothing back.
    r.invalidate();
    r.render();
    expect(log.filter((c) => c.op === 'getImageData').length).toBe(1);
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

  it('keeps stretching the previous scale while the zoom moves every frame, even when frames outlast the settling time', () => {
    const { r, sched } = setup(filled(50, 50), { zoom: 10, w: 200, h: 200 });
    r.render();
    for (const zoom of [11, 12, 13]) {
      r.setZoom(zoom);
      sched.advance(500);
      expect(r.render().level).toBe('scaled');
    }
    sched.advance(500);
    expect(r.render().level).toBe('tiles');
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

  it('a hidden view keeps no pictures and asks for no frames, and shows its squares again once shown', () => {
    const src = filled(60, 60, 1);
    const { r, sched, canvas } = setup(src, { zoom: 10, w: 300, h: 200, display: { showGrid: false } });
    r.render();
    r.setZoom(0.5);
    r.render();
    r.setZoom(10);
    r.invalidate();
    r.requestRender();
    expect(r.memoryBytes()).toBeGreaterThan(0);
    r.setShown(false);
    expect(r.memoryBytes()).toBe(0);
    expect(sched.pendingFrames() + sched.pendingTimers()).toBe(0);
    // An edit while hidden is drawn once the view shows.
    src.cells[1 * 60 + 1] = 2;
    r.invalidate({ col: 1, row: 1, cols: 1, rows: 1 });
    expect(sched.pendingFrames()).toBe(0);
    r.setShown(true);
    expect(sched.flush()).toBe(1);
    expect(canvas.pixel(15, 15)).toEqual([BLUE.r, BLUE.g, BLUE.b, 255]);
    expect(canvas.pixel(25, 15)).toEqual([RED.r, RED.g, RED.b, 255]);
    expect(r.memoryBytes()).toBeGreaterThan(0);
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
