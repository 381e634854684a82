import { describe, expect, it } from 'vitest';
import { ChartRenderer } from '../../../src/render/renderer';
import { chartSymbolProvider } from '../../../src/render/symbols';
import type { RenderSource } from '../../../src/render/types';
import { SoftCanvas, manualScheduler, softFactory, softPaths } from './soft-canvas';
import { filled } from './fixtures';

function view(source: RenderSource, zoom: number) {
  const canvas = new SoftCanvas(0, 0);
  const sched = manualScheduler(1000);
  const r = new ChartRenderer({
    canvas, source, canvasFactory: softFactory([]), pathFactory: softPaths, scheduler: sched, symbols: chartSymbolProvider,
    viewport: { zoom, originX: 3, originY: 2 }, display: { center: 'none', showGrid: false }, mode: 'blocks',
  });
  r.resize(120, 90, 1);
  r.setViewport({ zoom, originX: 3, originY: 2 });
  return { r, canvas, sched };
}

/** A chart of stripes and a noisy patch, so a pixel blends squares of several colours. */
function striped(cols: number, rows: number): RenderSource {
  const s = filled(cols, rows, 1);
  let seed = 7;
  for (let i = 0; i < s.cells.length; i++) {
    seed = (seed * 1103515245 + 12345) >>> 0;
    s.cells[i] = (i % cols) % 5 < 2 ? 2 : (seed >>> 16) % 7 === 0 ? 3 : (seed >>> 16) % 11 === 0 ? 0 : 1;
  }
  return s;
}

const settle = (v: ReturnType<typeof view>) => { v.sched.advance(1000); v.r.render(); v.sched.advance(1000); return v.r.render(); };

describe('the chart under a pixel a square', () => {
  it('is pictured at the size shown, and after edits, a pan and a zoom shows what a fresh renderer shows', () => {
    const src = striped(230, 170);
    const v = view(src, 0.45);
    expect(settle(v).level).toBe('overview');
    // 230 × 170 squares at 0.45 px: a picture of about 104 × 77 px, not one pixel a square.
    expect(v.r.memoryBytes()).toBeLessThanOrEqual(105 * 78 * 4);
    const same = (zoom: number, originX = 3, originY = 2) => {
      const fresh = view({ ...src, cells: src.cells.slice() }, zoom);
      fresh.r.setViewport({ zoom, originX, originY });
      settle(fresh);
      return Array.from(fresh.canvas.data);
    };
    // Squares changed here and there, the edge ones too: only the pixels reading them are painted again.
    for (const [c, r, w, h] of [[10, 10, 3, 2], [0, 0, 1, 1], [229, 169, 1, 1], [100, 50, 40, 1], [77, 33, 1, 1]]) {
      for (let y = r; y < r + h; y++) for (let x = c; x < c + w; x++) src.cells[y * 230 + x] = 3;
      v.r.invalidate({ col: c, row: r, cols: w, rows: h });
      settle(v);
      expect(Array.from(v.canvas.data), `${c}, ${r}`).toEqual(same(0.45));
    }
    v.r.setViewport({ originX: 9, originY: -4 });
    settle(v);
    expect(Array.from(v.canvas.data)).toEqual(same(0.45, 9, -4));
    v.r.setViewport({ zoom: 0.3 });
    v.r.render();
    src.cells[5] = 2;
    v.r.invalidate({ col: 5, row: 0, cols: 1, rows: 1 });
    settle(v);
    expect(Array.from(v.canvas.data)).toEqual(same(0.3, 9, -4));
  });

  it('lets go of the picture of a pixel a square once settled under a pixel a square', () => {
    const v = view(striped(230, 170), 2);
    expect(settle(v).level).toBe('overview');
    expect(v.r.memoryBytes()).toBe(230 * 170 * 4);
    v.r.setViewport({ zoom: 0.45 });
    settle(v);
    expect(v.r.memoryBytes()).toBeLessThanOrEqual(105 * 78 * 4);
  });
});
