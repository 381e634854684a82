import { describe, expect, it } from 'vitest';
import { ChartRenderer } from '../../../src/render/renderer';
import { chartSymbolProvider } from '../../../src/render/symbols';
import type { PieceOverlay } from '../../../src/render/piece-overlay';
import type { RenderSource } from '../../../src/render/types';
import { SoftCanvas, manualScheduler, softFactory, softPaths } from './soft-canvas';
import { PALETTE, filled } from './fixtures';

// Under a pixel a square, a change to every square (a whole-chart selection
// lifted: the chart under it changes and the lifted squares float over it)
// needs the chart's picture painted again and a picture of the piece made.
// A frame spends a slice of time on them and, until both are ready, leaves
// the canvas as it was; whatever happens in between, the frame that paints
// shows what a fresh renderer shows.

const COLS = 230, ROWS = 170, ZOOM = 0.45;

/** A scheduler whose clock moves `tick` ms at each reading, so work measured against it runs out of time. */
function tickingScheduler() {
  const base = manualScheduler(1000);
  let extra = 0;
  const clock = { tick: 0 };
  return { ...base, clock, now: () => base.now() + (extra += clock.tick) };
}

function view(source: RenderSource, piece: PieceOverlay | null = null) {
  const canvas = new SoftCanvas(0, 0);
  const sched = tickingScheduler();
  const r = new ChartRenderer({
    canvas, source, canvasFactory: softFactory([]), pathFactory: softPaths, scheduler: sched, symbols: chartSymbolProvider,
    viewport: { zoom: ZOOM, originX: 3, originY: 2 }, display: { center: 'none', showGrid: false }, mode: 'blocks',
  });
  r.resize(120, 90, 1);
  r.setViewport({ zoom: ZOOM, originX: 3, originY: 2 });
  if (piece) r.setPiece(piece);
  // Settled: the zoom no longer moves, so the chart is pictured at the size shown.
  sched.advance(1000);
  r.render();
  sched.advance(1000);
  r.render();
  return { r, canvas, sched };
}

/** Stripes and noise, so a pixel blends squares of several colours. */
function noisy(seed: number): RenderSource {
  const s = filled(COLS, ROWS, 1);
  for (let i = 0; i < s.cells.length; i++) {
    seed = (Math.imul(seed, 1103515245) + 12345) >>> 0;
    s.cells[i] = (i % COLS) % 5 < 2 ? 2 : (seed >>> 16) % 7 === 0 ? 3 : (seed >>> 16) % 11 === 0 ? 0 : 1;
  }
  return s;
}

/** The whole chart's squares floating `dx` squares right, emptying what they land on, as a lifted selection does. */
const lifted = (cells: Uint16Array, dx: number): PieceOverlay => ({
  col: dx, row: 0, cols: COLS, rows: ROWS, cells, palette: PALETTE, emptying: { under: null, landing: { cells: new Uint16Array(COLS * ROWS), box: null } },
});

const pixels = (c: SoftCanvas) => Array.from(c.data);
const fresh = (source: RenderSource, piece: PieceOverlay | null = null) => pixels(view({ ...source, cells: source.cells.slice() }, piece).canvas);

/** Renders until a frame paints; answers how many frames kept the canvas first. */
function paintThrough(v: ReturnType<typeof view>): number {
  let kept = 0;
  while (v.r.render().tilesPending > 0) {
    kept++;
    if (kept > 100) throw new Error('the frames never painted');
  }
  return kept;
}

describe('pictures made over several frames', () => {
  it('a lift of the whole chart: the canvas keeps the last frame until the chart and the piece are pictured, then shows what a fresh renderer shows', () => {
    const source = noisy(7);
    const v = view(source);
    const before = pixels(v.canvas);
    // The lift: the chart under the piece shows other squares, and the lifted ones float a square to the right.
    const top = source.cells.slice();
    source.cells.set(noisy(11).cells);
    v.r.invalidate();
    const piece = lifted(top, 1);
    v.r.setPiece(piece);
    v.sched.clock.tick = 15;
    expect(v.r.render().tilesPending).toBe(1);
    expect(pixels(v.canvas)).toEqual(before);
    expect(paintThrough(v)).toBeGreaterThan(0);
    expect(pixels(v.canvas)).toEqual(fresh(source, piece));
  });

  it('without a clock that runs out, a frame paints at once as before', () => {
    const source = noisy(7);
    const v = view(source);
    source.cells.set(noisy(11).cells);
    v.r.invalidate();
    v.r.setPiece(lifted(noisy(13).cells, 1));
    expect(v.r.render().tilesPending).toBe(0);
  });

  type Step = (v: ReturnType<typeof view>, source: RenderSource, original: Uint16Array) => PieceOverlay | null;
  const between: { name: string; step: Step }[] = [
    {
      name: 'undo: the chart as it was, no piece',
      step: (v, source, original) => {
        source.cells.set(original);
        v.r.invalidate();
        v.r.setPiece(null);
        return null;
      },
    },
    {
      name: 'an arrow key: the piece a square further',
      step: (v) => {
        const moved = lifted(noisy(13).cells, 2);
        v.r.setPiece(moved);
        return moved;
      },
    },
    {
      name: 'a second lift: the piece placed and another lifted, changing the chart again',
      step: (v, source) => {
        v.r.setPiece(null);
        // Rows 40…69 change again while their first change is still being pictured.
        source.cells.set(noisy(17).cells.subarray(40 * COLS, 70 * COLS), 40 * COLS);
        v.r.invalidate({ col: 0, row: 40, cols: COLS, rows: 30 });
        const again = lifted(noisy(19).cells, -1);
        v.r.setPiece(again);
        return again;
      },
    },
  ];

  it.each(between)('interrupted by $name, the frame that paints shows what a fresh renderer shows', ({ step }) => {
    const source = noisy(7);
    const original = source.cells.slice();
    const v = view(source);
    source.cells.set(noisy(11).cells);
    v.r.invalidate();
    v.r.setPiece(lifted(noisy(13).cells, 1));
    v.sched.clock.tick = 15;
    expect(v.r.render().tilesPending).toBe(1);
    v.r.render();
    const piece = step(v, source, original);
    paintThrough(v);
    expect(pixels(v.canvas)).toEqual(fresh(source, piece));
  });

  it('a piece pictured already and moved: its picture stands in where it now floats at once, and the exact one follows', () => {
    const source = noisy(7);
    const cells = noisy(13).cells;
    const v = view(source, lifted(cells, 1));
    const before = pixels(v.canvas);
    // Three squares at 0.45 px a square: more than a device pixel, less than two.
    v.r.setPiece(lifted(cells, 4));
    v.sched.clock.tick = 15;
    expect(v.r.render().tilesPending).toBe(1);
    expect(pixels(v.canvas)).not.toEqual(before);
    paintThrough(v);
    expect(pixels(v.canvas)).toEqual(fresh(source, lifted(cells, 4)));
  });

  it('a zoom step under a piece pictured already paints at once, its picture stretched, and the exact one follows once the zoom settles', () => {
    const source = noisy(7);
    const piece = lifted(noisy(13).cells, 1);
    const v = view(source, piece);
    let last = pixels(v.canvas);
    // Making the piece's picture at a new size takes more than a slice on this clock.
    v.sched.clock.tick = 15;
    const zooms = [ZOOM * 1.15, ZOOM * 1.3, ZOOM * 1.2];
    for (const zoom of zooms) {
      v.r.setViewport({ zoom });
      const stats = v.r.render();
      expect(stats.tilesPending).toBe(0);
      // No slice of the frame went on making a picture: the clock was read a few times only.
      expect(stats.cpuMs).toBeLessThan(40);
      const now = pixels(v.canvas);
      expect(now).not.toEqual(last);
      last = now;
    }
    // The zoom settles: the exact picture is made over the next frames.
    v.sched.advance(1000);
    paintThrough(v);
    const settled = view({ ...source, cells: source.cells.slice() }, piece);
    settled.r.setViewport({ zoom: zooms.at(-1)! });
    settled.sched.advance(1000);
    settled.r.render();
    settled.sched.advance(1000);
    settled.r.render();
    expect(pixels(v.canvas)).toEqual(pixels(settled.canvas));
  });

  it('closing the chart midway leaves no frame asked for and renders nothing more', () => {
    const source = noisy(7);
    const v = view(source);
    source.cells.set(noisy(11).cells);
    v.r.invalidate();
    v.r.setPiece(lifted(noisy(13).cells, 1));
    v.sched.clock.tick = 15;
    expect(v.r.render().tilesPending).toBe(1);
    v.r.destroy();
    v.sched.flush();
    expect(v.sched.pendingFrames()).toBe(0);
    expect(v.r.render().tilesPending).toBe(0);
  });

  it('changes coming faster than their pictures still show: after a bounded run of kept frames one frame paints all', () => {
    const source = noisy(7);
    const v = view(source);
    source.cells.set(noisy(11).cells);
    v.r.invalidate();
    const piece = lifted(noisy(13).cells, 1);
    v.r.setPiece(piece);
    // Every reading of the clock is past any slice: each frame gets one band or a few rows done.
    v.sched.clock.tick = 1000;
    const kept = paintThrough(v);
    expect(kept).toBeGreaterThan(0);
    expect(kept).toBeLessThanOrEqual(20);
    expect(pixels(v.canvas)).toEqual(fresh(source, piece));
  });

  it('a floating whole-chart piece while the zoom moves every frame: the canvas is never kept for more than a quarter second of slices', () => {
    const source = noisy(7);
    const v = view(source, lifted(noisy(13).cells, 1));
    // Each reading of the clock moves it 8 ms: making the piece's picture takes longer than one slice.
    v.sched.clock.tick = 8;
    let last = pixels(v.canvas), run = 0, longest = 0;
    for (let f = 0; f < 60; f++) {
      v.r.setViewport({ zoom: ZOOM * (1 + 0.01 * (f + 1)) });
      v.r.render();
      const now = pixels(v.canvas);
      run = now.some((p, i) => p !== last[i]) ? 0 : run + 1;
      last = now;
      longest = Math.max(longest, run);
    }
    // A kept frame spends a slice of 40 ms at least: more than six in a row keep the view still past a quarter second.
    expect(longest).toBeLessThanOrEqual(6);
  });
});

describe('pictures made over several frames, interrupted by a change of how the chart is shown', () => {
  /** What the step changes, done the same on the interrupted renderer and on a fresh one. */
  type Change = { name: string; apply: (r: ChartRenderer, source: RenderSource) => void };
  const changes: Change[] = [
    { name: 'a colour of the palette changed', apply: (r, source) => { const palette = source.palette.map((e) => (e.key === 2 ? { ...e, rgb: { r: 10, g: 200, b: 30 } } : e)); r.setSource({ ...source, palette }); source.palette = palette; } },
    { name: 'another view mode', apply: (r) => r.setMode('virtual') },
    { name: 'a colour lens', apply: (r) => r.setColorLens(lensGrey) },
    { name: 'a smaller window', apply: (r) => r.resize(100, 70, 1) },
    { name: 'another zoom', apply: (r) => r.setViewport({ zoom: 0.3, originX: 1, originY: 1 }) },
    { name: 'another chart shown and this one again (a tab switched there and back)', apply: (r, source) => { r.setSource({ ...noisy(23) }); r.render(); r.setSource({ ...source }); } },
    { name: 'another chart shown (a tab switched)', apply: (r, source) => { const other = noisy(29); source.cells = other.cells; r.setSource({ ...source }); } },
    { name: 'a second edit on rows already repainted this pass', apply: (r, source) => { source.cells.fill(3, 0, 5 * COLS); r.invalidate({ col: 0, row: 0, cols: COLS, rows: 5 }); } },
  ];

  it.each(changes)('$name midway: the frame that paints shows what a fresh renderer shows, and then no frame is asked for', ({ apply }) => {
    const source = { ...noisy(7), palette: PALETTE.map((e) => ({ ...e })) };
    const v = view(source);
    source.cells.set(noisy(11).cells);
    v.r.invalidate();
    const piece = lifted(noisy(13).cells, 1);
    v.r.setPiece(piece);
    v.sched.clock.tick = 15;
    expect(v.r.render().tilesPending).toBe(1);
    v.r.render();
    apply(v.r, source);
    paintThrough(v);
    // Settled, as the fresh one is.
    v.sched.clock.tick = 0;
    v.sched.advance(1000);
    v.r.render();
    const copy = { ...source, cells: source.cells.slice() };
    const again = view(copy, piece);
    apply(again.r, copy);
    again.sched.advance(1000);
    again.r.render();
    again.sched.advance(1000);
    again.r.render();
    expect(pixels(v.canvas)).toEqual(pixels(again.canvas));
    v.sched.flush();
    expect(v.sched.pendingFrames()).toBe(0);
  });
});

const lensGrey = (rgb: { r: number; g: number; b: number }) => ({ r: (rgb.r + rgb.g + rgb.b) / 3, g: (rgb.r + rgb.g + rgb.b) / 3, b: (rgb.r + rgb.g + rgb.b) / 3 });
