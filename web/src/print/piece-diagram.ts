/**
 * The small outline picture beside a piece's heading in the written
 * instructions: the chart sampled down, other pieces washed out, no-stitch
 * squares shown as on the chart, and this piece's outline.
 */
import type { PrintDocument } from './print-document';

const MAX_CELLS = 96;
const PIXELS = 256;
const WASH = 0.78;
const SHADE = 244;
const HATCH = 138;

export interface PieceDiagram {
  /** Pixels of the enlarged picture. */
  width: number;
  height: number;
  rgb: Uint8Array;
  /** The piece's outline in sampled cells: x0, y0, x1, y1 per edge. */
  outline: number[];
  cols: number;
  rows: number;
}

const cache = new WeakMap<PrintDocument, Map<number, PieceDiagram | null>>();

/** Worked out once per document and piece. */
export function pieceDiagram(document: PrintDocument, pieceIndex: number): PieceDiagram | null {
  let byPiece = cache.get(document);
  if (!byPiece) { byPiece = new Map(); cache.set(document, byPiece); }
  if (!byPiece.has(pieceIndex)) byPiece.set(pieceIndex, makeDiagram(document, pieceIndex));
  return byPiece.get(pieceIndex)!;
}

function makeDiagram(document: PrintDocument, pieceIndex: number): PieceDiagram | null {
  const piece = document.pieces[pieceIndex];
  const { pattern, legend, noStitchMask: mask } = document;
  const { cols, rows } = pattern.grid;
  if (!piece || cols <= 0 || rows <= 0) return null;
  const long = Math.max(cols, rows);
  const step = Math.max(1, long / MAX_CELLS);
  const outCols = Math.max(1, Math.round(cols / step));
  const outRows = Math.max(1, Math.round(rows / step));
  const factor = Math.max(1, Math.floor(PIXELS / Math.max(outCols, outRows)));
  const k = Math.max(3, Math.round(1.5 * factor));
  const colours = new Map(legend.rows.map((r) => [r.key, r.rgb]));
  const width = outCols * factor;
  const height = outRows * factor;
  const rgb = new Uint8Array(width * height * 3).fill(255);
  const inside = new Uint8Array(outCols * outRows);
  for (let y = 0; y < outRows; y++) {
    const row = Math.min(rows - 1, Math.floor(y * step));
    for (let x = 0; x < outCols; x++) {
      const col = Math.min(cols - 1, Math.floor(x * step));
      const index = row * cols + col;
      const mine = col >= piece.col && col < piece.col + piece.cols;
      const noStitch = !!mask?.[index];
      const colour = noStitch ? null : colours.get(pattern.cells[index] ?? 0);
      if (mine && colour) inside[y * outCols + x] = 1;
      for (let py = 0; py < factor; py++) {
        for (let px = 0; px < factor; px++) {
          const gx = x * factor + px;
          const gy = y * factor + py;
          let value: [number, number, number] = [255, 255, 255];
          if (noStitch) {
            if (document.noStitch === 'shaded') value = (gx + gy) % k === 0 ? [HATCH, HATCH, HATCH] : [SHADE, SHADE, SHADE];
          } else if (colour) {
            value = mine ? [colour.r, colour.g, colour.b] : [colour.r, colour.g, colour.b].map((v) => Math.round(v + (255 - v) * WASH)) as [number, number, number];
          }
          rgb.set(value, (gy * width + gx) * 3);
        }
      }
    }
  }
  const outline: number[] = [];
  const at = (x: number, y: number) => (x >= 0 && y >= 0 && x < outCols && y < outRows ? inside[y * outCols + x]! : 0);
  for (let y = 0; y <= outRows; y++) {
    for (let x = 0; x <= outCols; x++) {
      if (x < outCols && at(x, y) !== at(x, y - 1)) outline.push(x, y, x + 1, y);
      if (y < outRows && at(x, y) !== at(x - 1, y)) outline.push(x, y, x, y + 1);
    }
  }
  return { width, height, rgb, outline, cols: outCols, rows: outRows };
}
