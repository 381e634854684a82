import { describe, expect, it } from 'vitest';
import { ChartRenderer } from '../../../src/render/renderer';
import { chartSymbolProvider } from '../../../src/render/symbols';
import type { DisplayMode, RenderSource } from '../../../src/render/types';
import type { PieceOverlay } from '../../../src/render/piece-overlay';
import { SoftCanvas, manualScheduler, softFactory, softPaths } from './soft-canvas';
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
