// How much of a cell an outline must cover before the cell is stitched.
// "auto" tries thresholds from the middle outwards and keeps the one whose
// cells have the pieces and holes of the fine reference; a number from 0
// (thin) to 1 (heavy) picks the threshold directly.
import { countTopology, type Lattice, type Topology } from './letteringTopology';

export type EdgesSetting = 'auto' | number;

export const AUTO_THRESHOLDS: readonly number[] = Object.freeze([0.5, 0.45, 0.55, 0.4, 0.6, 0.35, 0.65, 0.3, 0.7, 0.25, 0.75, 0.2]);
/** From this size letters have cells enough that the middle threshold keeps their shape. */
export const AUTO_FIXED_FROM_ROWS = 40;
export const MIDDLE_THRESHOLD = 0.5;

/** The threshold a setting gives without looking at the letters, or null when it must be searched. */
export function fixedThreshold(edges: EdgesSetting, sizeRows: number): number | null {
  if (typeof edges === 'number' && Number.isFinite(edges)) return 0.8 - 0.6 * Math.min(1, Math.max(0, edges));
  return sizeRows >= AUTO_FIXED_FROM_ROWS ? MIDDLE_THRESHOLD : null;
}

/** Cells whose sampled coverage reaches the threshold. */
export function thresholdCells(counts: Uint16Array, samplesPerCell: number, threshold: number): Uint8Array {
  const need = threshold * samplesPerCell;
  const out = new Uint8Array(counts.length);
  for (let i = 0; i < counts.length; i++) out[i] = counts[i]! >= need ? 1 : 0;
  return out;
}

export interface CoverageGrid {
  counts: Uint16Array;
  samplesPerCell: number;
  cols: number;
  rows: number;
  lattice: Lattice;
}

/** The first threshold, in the auto order, whose cells differ least from the reference's pieces and holes. */
export function searchThreshold(grid: CoverageGrid, reference: Topology): number {
  let best = AUTO_THRESHOLDS[0]!;
  let bestDifference = Infinity;
  for (const threshold of AUTO_THRESHOLDS) {
    const cells = thresholdCells(grid.counts, grid.samplesPerCell, threshold);
    const got = countTopology(cells, grid.cols, grid.rows, grid.lattice);
    const difference = Math.abs(got.pieces - reference.pieces) + Math.abs(got.holes - reference.holes);
    if (difference === 0) return threshold;
    if (difference < bestDifference) {
      best = threshold;
      bestDifference = difference;
    }
  }
  return best;
}
