// The finished look on the big chart (2000 × 2000, 200 colours): time to the
// whole mip picture and per-frame time while panning at 16 px a square, each
// against drawing flat blocks of the same area; mask building per square size;
// and the memory of tiles, mip and masks against the chart's raw squares.
import { bench, describe } from 'vitest';
import { FinishedLookRenderer, TILE_PX } from '../src/render/finished/finished-look-renderer';
import { MaskCache } from '../src/render/finished/masks';
import { fillRect, makeBuffer } from '../src/render/pixels';
import type { RenderSource } from '../src/render/types';
import { reportRatio } from './anchor';
import { bigChart } from './big-chart';

const pattern = bigChart();
const source: RenderSource = { grid: pattern.grid, cells: pattern.cells, palette: pattern.palette, craft: 'graphghan', instructions: { rowStitch: 'sc' } };
const colour = new Map(pattern.palette.map((e) => [e.key, e.rgb]));
const { cols, rows } = pattern.grid;

/** Blocks: every square of an area filled flat, the anchor for the same pixels. */
function blocks(c: number, x0: number, y0: number, w: number, h: number): void {
  const buf = makeBuffer(w, h);
  const col0 = Math.floor(x0 / c), col1 = Math.min(cols, Math.ceil((x0 + w) / c));
  const row0 = Math.floor(y0 / c), row1 = Math.min(rows, Math.ceil((y0 + h) / c));
  for (let r = row0; r < row1; r++) for (let k = col0; k < col1; k++) {
    fillRect(buf, k * c - x0, r * c - y0, c, c, colour.get(pattern.cells[r * cols + k])!);
  }
}

const ms = (run: () => void) => { const t0 = performance.now(); run(); return performance.now() - t0; };
const quantile = (xs: number[], q: number) => [...xs].sort((a, b) => a - b)[Math.min(xs.length - 1, Math.floor(q * xs.length))]!;

{
  const engine = new FinishedLookRenderer(source, { padCells: 0 }, new MaskCache());
  const c = engine.mipCellPx();
  const size = engine.pieceSize(c);
  const mipMs = ms(() => engine.mip(c));
  const blocksMs = ms(() => blocks(c, 0, 0, size.width, size.height));
  reportRatio(`finished look: whole mip picture of 2000 × 2000 (${size.width} × ${size.height} px)`, mipMs, 'flat blocks of the same picture', blocksMs, 40);

  // Panning at 16 px a square over a 1280 × 800 view: each frame paints the tiles newly in view.
  const view = { w: 1280, h: 800 }, cell = 16;
  const finishedFrames: number[] = [], blockFrames: number[] = [];
  const seen = new Set<string>();
  for (let step = 0; step < 60; step++) {
    const x = 4000 + step * 24, y = 3000 + step * 16;
    const fresh: [number, number][] = [];
    for (let ty = Math.floor(y / TILE_PX); ty <= Math.floor((y + view.h) / TILE_PX); ty++) {
      for (let tx = Math.floor(x / TILE_PX); tx <= Math.floor((x + view.w) / TILE_PX); tx++) {
        if (!seen.has(`${tx},${ty}`)) { seen.add(`${tx},${ty}`); fresh.push([tx, ty]); }
      }
    }
    finishedFrames.push(ms(() => { for (const [tx, ty] of fresh) engine.tile(cell, tx, ty); }));
    blockFrames.push(ms(() => { for (const [tx, ty] of fresh) blocks(cell, tx * TILE_PX, ty * TILE_PX, TILE_PX, TILE_PX); }));
  }
  reportRatio('finished look: pan frame at 16 px a square, median', quantile(finishedFrames, 0.5), 'flat blocks, median', quantile(blockFrames, 0.5), 40);
  reportRatio('finished look: pan frame at 16 px a square, p95', quantile(finishedFrames, 0.95), 'flat blocks, p95', quantile(blockFrames, 0.95), 40);
  reportRatio('finished look: memory of tiles, mip and masks', engine.memoryBytes(), 'the chart’s raw squares', pattern.cells.byteLength, 30, 'bytes');
}

for (const c of [4, 9, 16, 32]) {
  const engine = new FinishedLookRenderer(source, { padCells: 0 }, new MaskCache());
  const t = ms(() => engine.prepare(c));
  const anchor = ms(() => blocks(c, 0, 0, 1024, 1024));
  reportRatio(`finished look: masks at ${c} px a square`, t, 'flat blocks of 1024 × 1024 px', anchor, 20);
}

describe('finished look', () => {
  bench('one 256 px tile at 16 px a square', () => {
    new FinishedLookRenderer(source, { padCells: 0 }).tile(16, 3, 3);
  }, { iterations: 3 });
});
