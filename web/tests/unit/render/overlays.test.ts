import { describe, expect, it } from 'vitest';
import { ChartRenderer } from '../../../src/render/renderer';
import { diagonalNumber, peyotePass, selectionOutline, spotlightJoins } from '../../../src/render/overlays';
import type { RenderSource } from '../../../src/render/types';
import { SoftCanvas, manualScheduler, softFactory, softPaths, type Call } from './soft-canvas';
import { chart, filled } from './fixtures';

function setup(source: RenderSource, display: object = {}) {
  const log: Call[] = [];
  const canvas = new SoftCanvas(0, 0, log);
  const sched = manualScheduler(1000);
  const r = new ChartRenderer({
    canvas, source, canvasFactory: softFactory(), pathFactory: softPaths, scheduler: sched, viewport: { zoom: 10 },
    display: { center: 'none', showGrid: false, ...display }, mode: 'blocks',
  });
  r.resize(100, 100, 1);
  r.setViewport({ originX: 0, originY: 0 });
  return { r, canvas, sched, log };
}

describe('selection outline', () => {
  it('gives a one-square selection four sides', () => {
    const o = selectionOutline({ bounds: { col: 2, row: 3, cols: 1, rows: 1 } });
    expect(o.h.length + o.v.length).toBe(4);
  });

  it('traces the hole of a masked selection too', () => {
    const mask = new Uint8Array([1, 1, 1, 1, 0, 1, 1, 1, 1]);
    const o = selectionOutline({ bounds: { col: 0, row: 0, cols: 3, rows: 3 }, mask });
    expect(o.h).toEqual([[0, 0, 3], [1, 1, 2], [2, 1, 2], [3, 0, 3]]);
    expect(o.v).toEqual([[0, 0, 3], [1, 1, 2], [2, 1, 2], [3, 0, 3]]);
  });

  it('gives the edges a square-by-square reference finds, over random masks', () => {
    let seed = 7;
    const random = () => ((seed = (seed * 1103515245 + 12345) >>> 0) / 2 ** 32);
    for (let n = 0; n < 40; n++) {
      const cols = 1 + Math.floor(random() * 9), rows = 1 + Math.floor(random() * 9), density = random();
      const mask = new Uint8Array(cols * rows).map(() => (random() < density ? 1 : 0));
      const col = Math.floor(random() * 5), row = Math.floor(random() * 5);
      const inside = (c: number, r: number) => c >= 0 && r >= 0 && c < cols && r < rows && mask[r * cols + c] !== 0;
      const h: number[][] = [], v: number[][] = [];
      for (let y = 0; y <= rows; y++) {
        for (let x = 0, start = -1; x <= cols; x++) {
          const edge = x < cols && inside(x, y - 1) !== inside(x, y);
          if (edge && start < 0) start = x;
          if (!edge && start >= 0) { h.push([row + y, col + start, col + x]); start = -1; }
        }
      }
      for (let x = 0; x <= cols; x++) {
        for (let y = 0, start = -1; y <= rows; y++) {
          const edge = y < rows && inside(x - 1, y) !== inside(x, y);
          if (edge && start < 0) start = y;
          if (!edge && start >= 0) { v.push([col + x, row + start, row + y]); start = -1; }
        }
      }
      expect(selectionOutline({ bounds: { col, row, cols, rows }, mask })).toEqual({ h, v });
    }
  });

  it('a masked selection moved square by square, over the edges too, shows what a renderer given its part on the chart afresh shows', () => {
    const pixels = (canvas: SoftCanvas) => {
      const out: number[] = [];
      for (let y = 0; y < canvas.height; y++) for (let x = 0; x < canvas.width; x++) out.push(...canvas.pixel(x, y));
      return out;
    };
    const mask = Uint8Array.of(1, 1, 0, 1, 0, 1, 0, 1, 1, 1, 1, 0);
    // The part on the chart, cut square by square, as the chart's own selection would be.
    const onChart = (col: number, row: number) => {
      const c0 = Math.max(0, col), r0 = Math.max(0, row), c1 = Math.min(9, col + 4), r1 = Math.min(9, row + 3);
      const cut = new Uint8Array((c1 - c0) * (r1 - r0));
      for (let r = r0; r < r1; r++) for (let c = c0; c < c1; c++) cut[(r - r0) * (c1 - c0) + c - c0] = mask[(r - row) * 4 + c - col]!;
      return { bounds: { col: c0, row: r0, cols: c1 - c0, rows: r1 - r0 }, mask: cut };
    };
    // A lifted selection hands the renderer its whole mask at every move, the same array, reaching past the edges.
    const moving = setup(filled(9, 9), { reducedMotion: true });
    const positions = [[1, 1], [2, 1], [2, 3], [5, 6], [0, 0], [-2, 1], [7, 7], [-1, -2], [6, -1], [3, 8]] as const;
    for (const [col, row] of positions) {
      moving.r.setSelection({ bounds: { col, row, cols: 4, rows: 3 }, mask });
      moving.r.render();
      const fresh = setup(filled(9, 9), { reducedMotion: true });
      fresh.r.setSelection(onChart(col, row));
      fresh.r.render();
      expect(pixels(moving.canvas), `at ${col}, ${row}`).toEqual(pixels(fresh.canvas));
    }
    // Zooming to it fits its part on the chart, as for the selection cut when set.
    for (const [col, row] of [[-2, 1], [7, 7], [6, -1]] as const) {
      const a = setup(filled(9, 9)), b = setup(filled(9, 9));
      a.r.setSelection({ bounds: { col, row, cols: 4, rows: 3 }, mask });
      b.r.setSelection(onChart(col, row));
      a.r.zoomToSelection();
      b.r.zoomToSelection();
      expect(a.r.getViewport(), `at ${col}, ${row}`).toEqual(b.r.getViewport());
    }
    // A mask of every square shows as the plain rectangle does (drawn another way).
    const full = setup(filled(9, 9), { reducedMotion: true });
    full.r.setSelection({ bounds: { col: 2, row: 3, cols: 4, rows: 3 }, mask: new Uint8Array(12).fill(1) });
    full.r.render();
    const plain = setup(filled(9, 9), { reducedMotion: true });
    plain.r.setSelection({ bounds: { col: 2, row: 3, cols: 4, rows: 3 } });
    plain.r.render();
    expect(pixels(full.canvas)).toEqual(pixels(plain.canvas));
  });

  it('marches the ants every 90 ms, and holds them still with reduced motion', () => {
    const moving = setup(filled(5, 5));
    moving.r.setSelection({ bounds: { col: 1, row: 1, cols: 2, rows: 2 } });
    moving.r.render();
    expect(moving.sched.pendingTimers()).toBe(1);
    const offsets = moving.log.filter((c) => c.op === 'setLineDash' && (c.args[0] as number[]).length);
    expect(offsets).toHaveLength(1);
    const still = setup(filled(5, 5), { reducedMotion: true });
    still.r.setSelection({ bounds: { col: 1, row: 1, cols: 2, rows: 2 } });
    still.r.render();
    expect(still.sched.pendingTimers()).toBe(0);
  });
});

describe('highlight and flash', () => {
  it('dims every square not of the highlighted colour', () => {
    const { r, canvas } = setup(chart(['12', '21']));
    r.setHighlight(1);
    r.render();
    const lit = canvas.pixel(5, 5), dimmed = canvas.pixel(15, 5);
    expect(lit.slice(0, 3)).toEqual([220, 20, 20]);
    expect(dimmed[2]).toBeGreaterThan(150); // blue washed toward white
    expect(dimmed[0]).toBeGreaterThan(150);
  });

  it('blinks a light colour dark and a dark colour light, then ends by itself', () => {
    const light = setup(chart(['3']));
    light.r.flashColor(3, { times: 2, periodMs: 400 });
    light.r.render();
    expect(light.canvas.pixel(5, 5)[0]).toBeLessThan(60);
    const dark = setup(chart(['2']));
    dark.r.flashColor(2, { times: 1, periodMs: 100 }); // period raised to 200
    dark.r.render();
    expect(dark.canvas.pixel(5, 5)[0]).toBeGreaterThan(200);
    dark.sched.advance(150);
    dark.r.render();
    expect(dark.canvas.pixel(5, 5).slice(0, 3)).toEqual([20, 40, 200]);
    dark.sched.advance(100);
    dark.r.render();
    expect(dark.sched.pendingTimers()).toBe(0);
  });

  it('with reduced motion keeps the flash on for the whole duration', () => {
    const { r, canvas, sched } = setup(chart(['2']), { reducedMotion: true });
    r.flashColor(2, { times: 2, periodMs: 400 });
    sched.advance(300);
    r.render();
    expect(canvas.pixel(5, 5)[0]).toBeGreaterThan(200);
    sched.advance(600);
    r.render();
    expect(canvas.pixel(5, 5).slice(0, 3)).toEqual([20, 40, 200]);
  });
});

describe('spotlight', () => {
  it('counts one join per corner where the colour touches itself only diagonally', () => {
    const src = chart(['1.1', '.1.', '...']);
    expect(spotlightJoins(src.cells, 3, 3, 1)).toHaveLength(2);
    expect(spotlightJoins(chart(['11', '11']).cells, 2, 2, 1)).toHaveLength(0);
    const { r } = setup(src);
    expect(r.getSpotlightJoinCount()).toBeNull();
    r.setSpotlight({ key: 1, rgb: { r: 255, g: 0, b: 0 } });
    expect(r.getSpotlightJoinCount()).toBe(2);
    src.cells[1] = 1; // fill the gap between the top two
    r.invalidate({ col: 1, row: 0, cols: 1, rows: 1 });
    expect(r.getSpotlightJoinCount()).toBe(0);
  });

  it('fades the other colours toward the backdrop', () => {
    const { r, canvas } = setup(chart(['12']));
    r.setSpotlight({ key: 1, rgb: { r: 255, g: 0, b: 0 } });
    r.render();
    expect(canvas.pixel(5, 5).slice(0, 3)).toEqual([255, 0, 0]);
    expect(canvas.pixel(15, 5)[2]).toBeGreaterThan(230);
  });
});

describe('progress lines', () => {
  it('numbers diagonals from a start corner and peyote passes two per row', () => {
    expect(diagonalNumber(0, 0, 5, 4, 'topLeft')).toBe(1);
    expect(diagonalNumber(4, 3, 5, 4, 'bottomRight')).toBe(1);
    expect(diagonalNumber(0, 0, 5, 4, 'bottomRight')).toBe(8);
    expect([peyotePass(0, 0), peyotePass(1, 0), peyotePass(0, 3), peyotePass(3, 3)]).toEqual([0, 1, 6, 7]);
  });

  it('dims done rows as merged runs and boxes the current row', () => {
    const { r, log } = setup(filled(5, 6));
    r.setProgress({ unit: 'rows', done: new Set([0, 1, 2, 4]), current: 3 });
    r.render();
    const dims = log.filter((c) => c.op === 'fillRect' && c.fillStyle === 'rgba(255,255,255,0.7)').map((c) => c.args);
    expect(dims).toEqual([[0, 0, 50, 30], [0, 40, 50, 10]]);
    expect(log.some((c) => c.op === 'strokeRect' && (c.args as number[])[1] === 30)).toBe(true);
  });
});
