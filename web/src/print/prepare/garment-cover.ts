/**
 * The cover picture of a garment package: the pattern maker's garment scene
 * (the pieces as they are worn, in their stitches) when the pieces carry its
 * records; otherwise the pieces side by side in their colours, which is
 * honest about every stitch without pretending to show the shape as worn.
 */
import type { Pattern } from '../../core';
import { buildGarmentScene, pieceRecordOf, renderGarmentScene, viewsToDraw, type PieceCharts } from '../../garment/scene';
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

const WHITE = { r: 255, g: 255, b: 255 };

/**
 * The garment as worn: the pattern maker's scene of the pieces (front, and
 * back where the garment has one) in their stitches, `longSide` pixels on
 * its long side. Pieces the pattern maker did not make, or a scene that
 * cannot be drawn, give the plain cover instead.
 */
export const sceneGarmentCover: GarmentCoverRenderer = (pieces, longSide, margin) => {
  try {
    const records = pieces.map((p) => pieceRecordOf(p));
    const first = records[0];
    if (!first) return plainGarmentCover(pieces, longSide, margin);
    // Keyed by the pattern maker's piece ids, which are never object members.
    const charts: Record<string, Pattern | undefined> = Object.create(null) as Record<string, Pattern | undefined>;
    records.forEach((record, i) => { if (record) charts[record.pieceId] = pieces[i]; });
    const answer = buildGarmentScene({ garmentId: first.garmentId, size: first.size, setId: first.setId, input: first.input }, charts as PieceCharts);
    if (!answer) return plainGarmentCover(pieces, longSide, margin);
    const views = viewsToDraw(answer.scene, 'both');
    const across = views.reduce((sum, v) => sum + (v.bounds.maxX - v.bounds.minX), 0);
    const down = Math.max(...views.map((v) => v.bounds.maxY - v.bounds.minY));
    if (!(across > 0 && down > 0)) return plainGarmentCover(pieces, longSide, margin);
    const width = Math.max(1, Math.round(across >= down ? longSide : (longSide * across) / down));
    const height = Math.max(1, Math.round(down > across ? longSide : (longSide * down) / across));
    const painted = renderGarmentScene(answer.scene, charts as PieceCharts, { view: 'both', width, height, margin, background: WHITE });
    return { width: painted.width, height: painted.height, rgba: new Uint8Array(painted.data.buffer, painted.data.byteOffset, painted.data.byteLength) };
  } catch {
    return plainGarmentCover(pieces, longSide, margin);
  }
};
