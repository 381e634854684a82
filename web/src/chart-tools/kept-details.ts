/**
 * The kept-details mask a chart made from a photo carries: the squares of the
 * faces and painted details the photo run protected, so that the chart tools
 * can leave them alone later. Stored as its own extension record
 * {version 1, cols, rows, cells: rle1}; a record for another grid size, or one
 * that cannot be read, counts as no mask.
 */
import { decodeRle, encodeRle } from '../core/rle';
import type { Pattern } from '../core/model';

export const KEPT_DETAILS_KEY = 'quillora.keptDetails';
export const KEPT_DETAILS_VERSION = 1;

/** The record to store for a mask (non-zero = kept), or null when nothing is kept or the sizes disagree. */
export function keptDetailsRecord(mask: ArrayLike<number>, cols: number, rows: number): Record<string, unknown> | null {
  if (mask.length !== cols * rows) return null;
  const bits = new Uint8Array(mask.length);
  let any = false;
  for (let i = 0; i < bits.length; i++) {
    if (mask[i]) {
      bits[i] = 1;
      any = true;
    }
  }
  return any ? { version: KEPT_DETAILS_VERSION, cols, rows, cells: encodeRle(bits) } : null;
}

/** The chart's kept-detail squares, one byte a square (1 = kept); null when it has none. */
export function keptDetailsMask(pattern: Pattern): Uint8Array | null {
  const rec = pattern.extensions[KEPT_DETAILS_KEY];
  if (typeof rec !== 'object' || rec === null || Array.isArray(rec)) return null;
  const { version, cols, rows, cells } = rec as Record<string, unknown>;
  const grid = pattern.grid;
  if (version !== KEPT_DETAILS_VERSION || cols !== grid.cols || rows !== grid.rows) return null;
  const bits = decodeRle(cells, grid.cols * grid.rows, 1);
  if (!bits || !bits.includes(1)) return null;
  return Uint8Array.from(bits);
}
