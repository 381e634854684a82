// What the letters look like when cells are plentiful: the same outline drawn
// on a grid several times finer than the chart's, slightly closed so that
// hairline gaps don't count, and reduced to its numbers of pieces and holes.
// Automatic edges and font measuring both judge cell lettering against it.
import { edgeBounds, sampleCells, type Edges } from './letteringRaster';
import { closeMask, countTopology, type Topology } from './letteringTopology';

const SAMPLES = 4;
/** A fine grid larger than this is not drawn (a few million cells is already a whole page of text). */
export const MAX_FINE_CELLS = 16_000_000;

export function fineScale(sizeRows: number): number {
  return Math.min(12, Math.max(3, Math.ceil(64 / sizeRows)));
}

/**
 * Pieces and holes of the outline (`edges` in chart cells) drawn `fineScale`
 * times finer; null when that grid would be too large to draw.
 */
export function fineReference(edges: Edges, sizeRows: number): Topology | null {
  const box = edgeBounds(edges);
  if (!box) return { pieces: 0, holes: 0 };
  const s = fineScale(sizeRows);
  const x0 = Math.floor(box.minX * s);
  const y0 = Math.floor(box.minY * s);
  const cols = Math.ceil(box.maxX * s) - x0 + 1;
  const rows = Math.ceil(box.maxY * s) - y0 + 1;
  if (cols * rows > MAX_FINE_CELLS) return null;
  const fine: Edges = new Array<number>(edges.length);
  for (let i = 0; i < edges.length; i += 2) {
    fine[i] = edges[i]! * s - x0;
    fine[i + 1] = edges[i + 1]! * s - y0;
  }
  const counts = sampleCells(fine, { cols, rows, samplesX: SAMPLES, samplesY: SAMPLES });
  const half = (SAMPLES * SAMPLES) / 2;
  const filled = new Uint8Array(counts.length);
  for (let i = 0; i < counts.length; i++) filled[i] = counts[i]! >= half ? 1 : 0;
  const closed = closeMask(filled, cols, rows, Math.max(1, Math.round(0.2 * s)));
  return countTopology(closed.cells, closed.cols, closed.rows);
}
