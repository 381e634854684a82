/**
 * The kept-details mask a chart made from a photo carries: the squares of the
 * faces and painted details the photo run protected, so that the chart tools
 * can leave them alone later. The record itself is the chart core's (it
 * follows the squares through grid changes); this is the chart tools' side of
 * it: the record a photo run writes, and the mask the tools read back.
 */
import { KeptSquares, keptSquaresOf } from '../core/kept-squares';
import type { Pattern } from '../core/model';

export { KEPT_DETAILS_KEY, KEPT_DETAILS_VERSION } from '../core/kept-squares';

/** The record to store for a mask (non-zero = kept), or null when nothing is kept or the sizes disagree. */
export function keptDetailsRecord(mask: ArrayLike<number>, cols: number, rows: number): Record<string, unknown> | null {
  if (mask.length !== cols * rows) return null;
  const bits = new Uint8Array(mask.length);
  for (let i = 0; i < bits.length; i++) if (mask[i]) bits[i] = 1;
  return new KeptSquares(cols, rows, bits).encodeRecord() ?? null;
}

/** The chart's kept-detail squares, one byte a square (1 = kept); null when it has none. */
export function keptDetailsMask(pattern: Pattern): Uint8Array | null {
  const kept = keptSquaresOf(pattern);
  return kept.isEmpty() ? null : kept.cells.slice();
}
