import { describe, expect, it } from 'vitest';
import { ColorTable, packRgba } from '../../../src/render/color-table';
import { BLACK, WHITE } from '../../../src/render/color';
import { paintSquares, symbolsShown, SymbolPaths, type PaintJob } from '../../../src/render/paint-squares';
import { paintSquaresViaPixels, SquarePixels, SymbolMasks } from '../../../src/render/paint-pixels';
import { chartSymbolProvider } from '../../../src/render/symbols';
import type { Ctx2D, DisplayMode, RenderSource } from '../../../src/render/types';
import { SoftCanvas, softPaths } from './soft-canvas';
import { BLUE, RED, YELLOW, chart } from './fixtures';

const ROWS = ['1122.3', '3.2211', '222222', '1.1.1.', '33..33'];

function job(source: RenderSource, canvas: SoftCanvas, mode: DisplayMode, cell: number): PaintJob {
  return {
    ctx: canvas.getContext('2d') as unknown as Ctx2D, source, table: new ColorTable(source.palette), mode,
    showSymbols: symbolsShown(mode, cell, cell, 10), symbolInk: BLACK, backdrop: WHITE,
    col0: 0, row0: 0, col1: source.grid.cols, row1: source.grid.rows,
    xAt: (k) => Math.round((k * cell) / 2), yAt: (k) => Math.round((k * cell) / 2), offset: null,
    symbols: new SymbolPaths(chartSymbolProvider, softPaths), atlas: null, fontFamily: 'monospace', noStitch: null,
  };
}

/**
 * The tile as it was painted with a one-colour picture kept per colour and
 * size: each square's picture copied in, clipped to the image.
 */
function picturePerSquare(j: PaintJob, W: number, H: number, originX: number, originY: number): Uint32Array {
  const out = new Uint32Array(W * H);
  const { cells, grid } = j.source;
  for (let row = j.row0; row < j.row1; row++) {
    const y0 = j.yAt(2 * row), h = j.yAt(2 * row + 2) - y0;
    for (let col = j.col0; col < j.col1; col++) {
      const key = cells[row * grid.cols + col];
      if (key === 0) continue;
      const x0 = j.xAt(2 * col), w = j.xAt(2 * col + 2) - x0;
      const picture = new Uint32Array(w * h).fill(packRgba(j.table.get(key).rgb));
      for (let y = 0; y < h; y++) {
        for (let x = 0; x < w; x++) {
          const tx = x0 + x - originX, ty = y0 + y - originY;
          if (tx >= 0 && ty >= 0 && tx < W && ty < H) out[ty * W + tx] = picture[y * w + x];
        }
      }
    }
  }
  return out;
}

describe('tile pixels of plain blocks', () => {
  // Square sizes whose lattice rounding mixes widths; origins for a whole tile and for repairs reaching past its edges.
  const cases: { cell: number; W: number; H: number; originX: number; originY: number }[] = [
    { cell: 1, W: 6, H: 5, originX: 0, originY: 0 },
    { cell: 2.5, W: 15, H: 13, originX: 0, originY: 0 },
    { cell: 3.7, W: 23, H: 19, originX: 0, originY: 0 },
    { cell: 7.3, W: 30, H: 20, originX: 5, originY: 4 },
    { cell: 9, W: 20, H: 60, originX: 17, originY: -3 },
  ];

  it.each(cases)('are the pixels a picture per colour gave, at $cell px from ($originX, $originY)', ({ cell, W, H, originX, originY }) => {
    const source = chart(ROWS);
    const canvas = new SoftCanvas(W + Math.max(0, originX), H + Math.max(0, originY));
    const j = job(source, canvas, 'blocks', cell);
    const img = canvas.getContext('2d')!.createImageData(W, H) as unknown as ImageData;
    const squares = new SquarePixels();
    paintSquaresViaPixels(j, new SymbolMasks(), squares, img, originX, originY);
    const got = new Uint32Array(img.data.buffer);
    expect([...got]).toEqual([...picturePerSquare(j, W, H, originX, originY)]);
    // No one-colour picture is kept for them.
    expect(squares.bytes).toBe(0);
  });

  it('match the canvas painter and keep pictures only for squares under a symbol or striped', () => {
    const source = chart(ROWS, {
      palette: [
        { key: 1, rgb: RED, symbolId: 'circle-filled', abbrev: 'A' },
        { key: 2, rgb: BLUE, symbolId: '', abbrev: 'B' },
        { key: 3, rgb: YELLOW, variegated: [YELLOW, BLUE], abbrev: 'C' },
      ],
    });
    const viaCanvas = new SoftCanvas(60, 50);
    paintSquares(job(source, viaCanvas, 'blocks', 10));
    const viaPixels = new SoftCanvas(60, 50);
    const img = viaPixels.getContext('2d')!.createImageData(60, 50) as unknown as ImageData;
    const squares = new SquarePixels();
    paintSquaresViaPixels(job(source, viaPixels, 'blocks', 10), new SymbolMasks(), squares, img, 0, 0);
    expect(viaPixels.data).toEqual(viaCanvas.data);
    // Only the striped colour's two phases are kept, 10 × 10 pixels each.
    expect(squares.bytes).toBe(2 * 10 * 10 * 4);

    const withSymbols = new SoftCanvas(120, 100);
    const bigImg = withSymbols.getContext('2d')!.createImageData(120, 100) as unknown as ImageData;
    const kept = new SquarePixels();
    const painted = paintSquaresViaPixels(job(source, withSymbols, 'blocksSymbols', 20), new SymbolMasks(), kept, bigImg, 0, 0);
    expect(painted).toBe([...ROWS.join('')].filter((c) => c !== '.').length);
    // The symbol colour's picture and the striped colour's two; the plain blue block keeps none.
    expect(kept.bytes).toBe(3 * 20 * 20 * 4);
    expect(withSymbols.pixel(2 * 20 + 1, 1)).toEqual([BLUE.r, BLUE.g, BLUE.b, 255]);
  });
});
