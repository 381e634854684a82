/**
 * The cover picture of a garment package. The garment scene (the pieces as
 * they are worn) plugs in here; until a renderer is given, the cover shows
 * the pieces side by side in their colours, which is honest about every
 * stitch without pretending to show the shape as worn.
 */
import type { Pattern } from '../../core';
import type { PrintPicture } from '../print-document';

/** Renders a garment's pieces as one cover picture, at most `longSide` pixels. */
export type GarmentCoverRenderer = (pieces: readonly Pattern[], longSide: number, margin: number) => PrintPicture | null;

export const COVER_LONG_SIDE = 1400;
export const COVER_MARGIN = 0.02;

export const plainGarmentCover: GarmentCoverRenderer = (pieces, longSide, margin) => {
  if (pieces.length === 0) return null;
  const gapCells = 2;
  const cols = pieces.reduce((sum, p) => sum + p.grid.cols, 0) + gapCells * (pieces.length - 1);
  const rows = Math.max(...pieces.map((p) => p.grid.rows));
  const inner = longSide * (1 - 2 * margin);
  const cell = Math.max(inner / Math.max(cols, rows), 1e-6);
  const width = Math.max(1, Math.round(longSide * (cols >= rows ? 1 : cols / rows)));
  const height = Math.max(1, Math.round(longSide * (rows > cols ? 1 : rows / cols)));
  const rgba = new Uint8Array(width * height * 4).fill(255);
  const offX = (width - cols * cell) / 2;
  const offY = (height - rows * cell) / 2;
  let startCol = 0;
  for (const piece of pieces) {
    const colours = new Map(piece.palette.map((e) => [e.key, e.rgb]));
    const { cols: pc, rows: pr } = piece.grid;
    const top = (rows - pr) / 2;
    for (let y = 0; y < height; y++) {
      const r = Math.floor((y - offY) / cell - top);
      if (r < 0 || r >= pr) continue;
      for (let x = 0; x < width; x++) {
        const c = Math.floor((x - offX) / cell) - startCol;
        if (c < 0 || c >= pc) continue;
        const rgb = colours.get(piece.cells[r * pc + c] ?? 0);
        if (!rgb) continue;
        const at = (y * width + x) * 4;
        rgba[at] = rgb.r; rgba[at + 1] = rgb.g; rgba[at + 2] = rgb.b;
      }
    }
    startCol += pc + gapCells;
  }
  return { width, height, rgba };
};
