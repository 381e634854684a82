import { describe, expect, it } from 'vitest';
import { ChartRenderer } from '../../../src/render/renderer';
import { chartSymbolProvider } from '../../../src/render/symbols';
import type { DisplayMode, FrameStats } from '../../../src/render/types';
import { SoftCanvas, manualScheduler, softFactory, softPaths, type Call } from './soft-canvas';
import { chart, filled } from './fixtures';

function setup(mode: DisplayMode, zoom: number, now: () => number = () => 0) {
  const log: Call[] = [];
  const canvas = new SoftCanvas(0, 0, log);
  const sched = manualScheduler();
  sched.now = now;
  const src = filled(30, 20, 1, { palette: chart(['1']).palette });
  src.cells.fill(2, 0, 30 * 5);
  const r = new ChartRenderer({
    canvas, source: src, canvasFactory: softFactory(log), pathFactory: softPaths, scheduler: sched, symbols: chartSymbolProvider,
    viewport: { zoom, originX: 0, originY: 0 }, display: { center: 'none', showGrid: false, finishedLook: true, finishedMinCellPx: 8 }, mode,
  });
  r.resize(200, 160, 1);
  return { r, canvas, src, log };
}

const settle = (r: ChartRenderer): FrameStats => {
  let s = r.render();
  for (let i = 0; i < 200 && s.tilesPending > 0; i++) s = r.render();
  return s;
};
const region = (c: SoftCanvas) => { const out: number[] = []; for (let y = 2; y < 60; y += 3) for (let x = 2; x < 60; x += 3) out.push(...c.pixel(x, y)); return out; };

describe('the finished look in the chart renderer', () => {
  it('replaces the flat squares in the virtual mode and follows edits in place', () => {
    const blocks = setup('blocks', 20);
    settle(blocks.r);
    const virtual = setup('virtual', 20);
    const stats = settle(virtual.r);
    expect(stats.level).toBe('tiles');
    expect(region(virtual.canvas)).not.toEqual(region(blocks.canvas));
    const before = region(virtual.canvas);
    virtual.src.cells.fill(3, 0, 3);
    virtual.r.invalidate({ col: 0, row: 0, cols: 3, rows: 1 });
    settle(virtual.r);
    expect(region(virtual.canvas)).not.toEqual(before);
  });

  it('draws the mip picture below its size, and puts something on screen in the first frame however slow', () => {
    let t = 0;
    const small = setup('virtual', 3, () => (t += 50));
    const first = small.r.render();
    expect(first.level).toBe('overview');
    expect(small.canvas.pixel(5, 5)).not.toEqual([255, 255, 255, 255]);
    const done = settle(small.r);
    expect(done.tilesPending).toBe(0);
  });

  it('paints symbols over the finished look in virtualSymbols only', () => {
    const plain = setup('virtual', 24);
    settle(plain.r);
    const withSymbols = setup('virtualSymbols', 24);
    settle(withSymbols.r);
    expect(region(withSymbols.canvas)).not.toEqual(region(plain.canvas));
  });

  it('keeps the symbols over the finished look as tiles: a pan paints none again; moved, zoomed and edited it shows what a fresh renderer shows', () => {
    let t = 0;
    const a = setup('virtualSymbols', 24, () => t);
    settle(a.r);
    a.r.setViewport({ originX: -37.4, originY: -21.6 });
    expect(settle(a.r).cellsPainted).toBe(0);
    a.r.setViewport({ zoom: 30 });
    t += 1000;
    settle(a.r);
    a.src.cells.fill(1, 35, 40);
    a.r.invalidate({ col: 5, row: 1, cols: 5, rows: 1 });
    settle(a.r);
    const b = setup('virtualSymbols', 30);
    b.src.cells.fill(1, 35, 40);
    b.r.setViewport(a.r.getViewport());
    settle(b.r);
    expect(Buffer.from(a.canvas.data).equals(Buffer.from(b.canvas.data))).toBe(true);
  });

  it('stretches the settled tiles while a zoom settles, then paints the new size', () => {
    let t = 0;
    const { r } = setup('virtual', 20, () => t);
    settle(r);
    r.setViewport({ zoom: 24 });
    expect(r.render().level).toBe('scaled');
    t += 1000;
    expect(settle(r).level).toBe('tiles');
  });

  it('enlarges tiles of its largest square for squares bigger still', () => {
    const { r, canvas } = setup('virtual', 320);
    const s = settle(r);
    expect([s.level, s.tilesPending]).toEqual(['tiles', 0]);
    expect(s.tilesDrawn).toBeGreaterThan(0);
    expect(canvas.pixel(100, 80)).not.toEqual([255, 255, 255, 255]);
  });

  it('fits the piece with its edge and shadow in view', () => {
    const zoomFor = (mode: DisplayMode, edge: { kind: string; length?: string }) => {
      const { r } = setup(mode, 10);
      r.setDisplay({ finishedEdge: edge });
      r.zoomToFit();
      return r.getViewport().zoom;
    };
    const plain = zoomFor('virtual', { kind: 'plain' });
    expect(zoomFor('blocks', { kind: 'fringe', length: 'long' })).toBe(plain);
    expect(zoomFor('virtual', { kind: 'fringe', length: 'long' })).toBeLessThan(plain * 0.8);
  });
});
