import { describe, expect, it } from 'vitest';
import { ChartRenderer } from '../../../src/render/renderer';
import { chartSymbolProvider } from '../../../src/render/symbols';
import type { DisplayMode, RenderSource } from '../../../src/render/types';
import type { PieceOverlay } from '../../../src/render/piece-overlay';
import { SoftCanvas, manualScheduler, softFactory, softPaths, type Call } from './soft-canvas';
import { PALETTE, chart } from './fixtures';

const ROWS = ['1112223331', '1.12.23.31', '3332221110', '..........', '1231231231', '2222222222', '1111111111'];

function renderer(source: RenderSource, mode: DisplayMode, zoom: number) {
  const canvas = new SoftCanvas(0, 0, []);
  const r = new ChartRenderer({
    canvas, source, canvasFactory: softFactory([]), pathFactory: softPaths, scheduler: manualScheduler(), symbols: chartSymbolProvider,
    viewport: { zoom, originX: 3, originY: 2 }, display: { center: 'none', overviewBelowPx: 4 }, mode,
  });
  r.resize(104, 72, 1);
  return { r, canvas };
}

const pixels = (canvas: SoftCanvas) => {
  const out: number[] = [];
  for (let y = 0; y < canvas.height; y++) for (let x = 0; x < canvas.width; x++) out.push(...canvas.pixel(x, y));
  return out;
};

/** A 4 × 3 piece with an empty square (0) and a masked-out one, hanging off the chart's right edge when placed at column 8. */
const piece = (col: number, row: number, above?: Uint16Array[], emptying?: PieceOverlay['emptying']): PieceOverlay => ({
  col, row, cols: 4, rows: 3, cells: Uint16Array.of(3, 3, 2, 1, 0, 2, 2, 1, 0, 1, 3, 0), mask: Uint8Array.of(1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1),
  palette: PALETTE, ...(above ? { above } : {}), ...(emptying ? { emptying } : {}),
});

/**
 * The chart with the piece written in, as placing it would leave it: squares
 * under `above` stay; a piece that empties squares leaves `under` (or nothing)
 * where its own squares are empty.
 */
function written(source: RenderSource, p: PieceOverlay): RenderSource {
  const cells = source.cells.slice();
  const { cols, rows } = source.grid;
  for (let r = 0; r < p.rows; r++) {
    for (let c = 0; c < p.cols; c++) {
      const x = p.col + c, y = p.row + r, k = r * p.cols + c, v = p.cells[k]!;
      if (x < 0 || y < 0 || x >= cols || y >= rows || (v === 0 && !p.emptying) || p.mask?.[k] === 0) continue;
      if (p.above?.some((a) => a[y * cols + x] !== 0)) continue;
      cells[y * cols + x] = v !== 0 ? v : (p.emptying?.under?.[y * cols + x] ?? 0);
    }
  }
  return { ...source, cells };
}

describe('a floating piece in the renderer', () => {
  // Tiles draw symbols from coverage masks, the piece from sprites: their soft edges may differ by a few levels.
  it.each<{ mode: DisplayMode; zoom: number; tolerance: number }>([
    { mode: 'blocks', zoom: 10, tolerance: 0 },
    { mode: 'blocksSymbols', zoom: 10, tolerance: 16 },
    { mode: 'symbols', zoom: 10, tolerance: 16 },
    { mode: 'virtual', zoom: 10, tolerance: 0 },
    { mode: 'blocks', zoom: 2, tolerance: 0 },
  ])('$mode at $zoom px: the window shows what the chart shows with the piece written in', ({ mode, zoom, tolerance }) => {
    const source = chart(ROWS);
    // Squares of something above the piece's layer: they stay on top.
    const above = [new Uint16Array(source.cells.length)];
    above[0]![1 * 10 + 9] = 3;
    // What lies under a piece that empties squares: some squares of a lower layer.
    const under = new Uint16Array(source.cells.length);
    under[1 * 10 + 2] = 2;
    under[3 * 10 + 5] = 1;
    const pieces = [
      piece(2, 1), piece(8, 4, above), piece(-2, -1), piece(2, 1, undefined, { under }), piece(4, 2, above, { under: null }), piece(8, 4, above, { under }),
      piece(3, 2, undefined, { under: null }), piece(-1, 5, undefined, { under: null }),
    ];
    for (const p of pieces) {
      const floating = renderer(source, mode, zoom);
      floating.r.setPiece(p);
      floating.r.render();
      const placed = renderer(written(source, p), mode, zoom);
      placed.r.render();
      const a = pixels(floating.canvas), b = pixels(placed.canvas);
      let worst = 0;
      for (let i = 0; i < a.length; i++) worst = Math.max(worst, Math.abs(a[i]! - b[i]!));
      expect(worst).toBeLessThanOrEqual(tolerance);
    }
    // Drawn stitches and symbols through the software canvas are slow on a busy machine: a generous bound, not a goal.
  }, 180_000);

  it.each([2, 10])('a piece told of the layer it empties squares on, at %i px: the window still shows the chart with the piece written in', (zoom) => {
    const base = chart(ROWS);
    const n = base.cells.length;
    // Three layers made up from the chart: what lies under the piece's layer, the layer itself (as the lift left it), and one above.
    const under = base.cells.map((v, i) => (i % 3 === 0 ? v : 0));
    const layer = base.cells.map((v, i) => (i % 3 === 1 ? v : 0));
    const above = new Uint16Array(n);
    above[1 * 10 + 9] = 3;
    above[4 * 10 + 3] = 1;
    const shown = (top: Uint16Array[]) => Uint16Array.from({ length: n }, (_, i) => top.map((l) => l[i]!).find((v) => v !== 0) ?? 0);
    const box = (cells: Uint16Array) => {
      const at = [...cells.keys()].filter((i) => cells[i] !== 0);
      if (!at.length) return null;
      const cs = at.map((i) => i % 10), rs = at.map((i) => Math.floor(i / 10));
      return { col: Math.min(...cs), row: Math.min(...rs), cols: Math.max(...cs) - Math.min(...cs) + 1, rows: Math.max(...rs) - Math.min(...rs) + 1 };
    };
    const empty = new Uint16Array(n);
    const cases = [
      { layer, withAbove: false, at: [2, 1] }, { layer, withAbove: true, at: [8, 4] }, { layer, withAbove: false, at: [-1, 5] },
      { layer: empty, withAbove: false, at: [3, 2] }, { layer: empty, withAbove: true, at: [0, 0] },
    ];
    for (const { layer: own, withAbove, at } of cases) {
      const source = { ...base, cells: shown(withAbove ? [above, own, under] : [own, under]) };
      for (const u of [under, null]) {
        const src = u ? source : { ...source, cells: shown(withAbove ? [above, own] : [own]) };
        const p = piece(at[0]!, at[1]!, withAbove ? [above] : undefined, { under: u, landing: { cells: own, box: box(own) } });
        const floating = renderer(src, 'blocks', zoom);
        floating.r.setPiece(p);
        floating.r.render();
        const placed = renderer(written(src, p), 'blocks', zoom);
        placed.r.render();
        expect(pixels(floating.canvas), `at ${at}, under: ${u !== null}, own squares: ${own !== empty}`).toEqual(pixels(placed.canvas));
      }
    }
  });

  it.each([
    { zoom: 0.5, moves: [[0, 0], [4, 0], [-4, 8], [8, -4]] },
    { zoom: 2, moves: [[0, 0], [1, 0], [-3, 1], [5, -2]] },
  ])('a whole-chart piece zoomed out to $zoom px a square shows what the chart shows with it written in, wherever it moves', ({ zoom, moves }) => {
    // 60 × 40 squares in 4 × 4 blocks of one key (some empty): at half a pixel a square each device pixel holds
    // squares of one block, so the picture made at the size shown must equal the chart's own overview.
    const rows = Array.from({ length: 40 }, (_, r) => Array.from({ length: 60 }, (_, c) => '.123'[((c >> 2) * 3 + (r >> 2) * 5) % 4]).join(''));
    const source = chart(rows);
    const { cols } = source.grid;
    const cells = Uint16Array.from(source.cells, (_, i) => [0, 3, 1, 2][(((i % cols) >> 2) + 2 * ((i / cols) >> 2)) % 4]!);
    const made: string[] = [];
    const canvas = new SoftCanvas(0, 0, []);
    const r = new ChartRenderer({
      canvas, source, canvasFactory: (w, h) => { made.push(`${w}x${h}`); return new SoftCanvas(w, h, []); }, pathFactory: softPaths, scheduler: manualScheduler(), symbols: chartSymbolProvider,
      viewport: { zoom, originX: 3, originY: 2 }, display: { center: 'none', overviewBelowPx: 4 }, mode: 'blocks',
    });
    r.resize(104, 72, 1);
    for (const [col, row] of moves) {
      const p: PieceOverlay = { col: col!, row: row!, cols: 60, rows: 40, cells, palette: PALETTE };
      r.setPiece(p);
      r.render();
      const placed = renderer(written(source, p), 'blocks', zoom);
      placed.r.render();
      expect(pixels(canvas), `at ${col}, ${row}`).toEqual(pixels(placed.canvas));
    }
    // The piece is pictured at the size shown, never a pixel a square (the one canvas of 60 × 40 is the chart's own overview).
    expect(made.filter((m) => m === '60x40')).toHaveLength(1);
  });

  it('a piece moved by whole device pixels draws the picture it has, painting no new one', () => {
    const source = chart(ROWS);
    const log: Call[] = [];
    const canvas = new SoftCanvas(0, 0, []);
    const r = new ChartRenderer({
      canvas, source, canvasFactory: softFactory(log), pathFactory: softPaths, scheduler: manualScheduler(), symbols: chartSymbolProvider,
      viewport: { zoom: 2, originX: 3, originY: 2 }, display: { center: 'none', overviewBelowPx: 4 }, mode: 'blocks',
    });
    r.resize(104, 72, 1);
    const puts = () => log.filter((c) => c.op === 'putImageData').length;
    const block = piece(1, 1);
    r.setPiece(block);
    r.render();
    const first = puts();
    r.setPiece({ ...block, col: 3, row: 2 });
    r.render();
    expect(puts()).toBe(first);
    // Another block is pictured again.
    r.setPiece({ ...piece(3, 2), cells: piece(0, 0).cells.slice().reverse() });
    r.render();
    expect(puts()).toBeGreaterThan(first);
  });

  it('at a pixel a square, another block of the same size shows only its own squares, as a fresh renderer shows it', () => {
    const source = chart(ROWS);
    const first = piece(2, 1);
    // The same size, other colours, other squares empty or masked out: nothing of the first block may stay.
    const next: PieceOverlay = { ...first, cells: first.cells.slice().reverse(), mask: Uint8Array.of(0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0) };
    const reused = renderer(source, 'blocks', 2);
    reused.r.setPiece(first);
    reused.r.render();
    reused.r.setPiece(next);
    reused.r.render();
    const fresh = renderer(source, 'blocks', 2);
    fresh.r.setPiece(next);
    fresh.r.render();
    expect(pixels(reused.canvas)).toEqual(pixels(fresh.canvas));
  });

  it('moving the piece paints again without a tile made or mended; taking it away shows the chart as before', () => {
    const source = chart(ROWS);
    const { r, canvas } = renderer(source, 'blocks', 10);
    r.render();
    const bare = pixels(canvas);
    r.setPiece(piece(1, 1));
    r.render();
    r.setPiece(piece(2, 2));
    const moved = r.render();
    expect([moved.tilesRendered, moved.tilesRepaired]).toEqual([0, 0]);
    r.setPiece(null);
    r.render();
    expect(pixels(canvas)).toEqual(bare);
  });
});
