/**
 * Kept-detail squares: the faces and painted details a photo run protected,
 * which the chart tools leave alone afterwards. Stored as its own extension
 * record {version 1, cols, rows, cells: rle1}; while a chart is open it lives
 * as an object bound to the grid, so that flips, turns, crops and added or
 * removed lines carry the squares along like the chart's other per-square
 * records. A record for another grid size, or one that cannot be read,
 * counts as none.
 */
import type { GridOperation, GridRemap } from './grid-geometry';
import { remapValues, turnValues } from './grid-geometry';
import { gridRecordOf, liveView, type GridBoundSource } from './live-record';
import type { Pattern } from './model';
import { decodeRle, encodeRle, type RleEncoder } from './rle';

export const KEPT_DETAILS_KEY = 'quillora.keptDetails';
export const KEPT_DETAILS_VERSION = 1;

/**
 * The kept squares of one grid, one byte a square (1 = kept). Never changed
 * in place: a grid change makes a new one, and the history keeps the old.
 */
export class KeptSquares implements GridBoundSource {
  readonly revision = 0;
  private readonly count: number;

  constructor(
    readonly cols: number,
    readonly rows: number,
    readonly cells: Uint8Array,
  ) {
    let n = 0;
    for (let i = 0; i < cells.length; i++) if (cells[i]) n++;
    this.count = n;
  }

  isEmpty(): boolean {
    return this.count === 0;
  }

  encodeRecord(rle: RleEncoder = encodeRle): Record<string, unknown> | undefined {
    if (this.isEmpty()) return undefined;
    return { version: KEPT_DETAILS_VERSION, cols: this.cols, rows: this.rows, cells: rle(this.cells) };
  }
}

/** Reads a stored record for a grid of the given size; an unreadable one, or one for another size, reads as none kept. */
export function readKeptSquares(value: unknown, cols: number, rows: number): KeptSquares {
  const none = () => new KeptSquares(cols, rows, new Uint8Array(cols * rows));
  if (typeof value !== 'object' || value === null || Array.isArray(value)) return none();
  const rec = value as Record<string, unknown>;
  if (rec.version !== KEPT_DETAILS_VERSION || rec.cols !== cols || rec.rows !== rows) return none();
  const bits = decodeRle(rec.cells, cols * rows, 1);
  return bits ? new KeptSquares(cols, rows, Uint8Array.from(bits)) : none();
}

/** The chart's kept squares (a stored record is read once and replaced by its live view). */
export function keptSquaresOf(pattern: Pattern): KeptSquares {
  return gridRecordOf(pattern, KEPT_DETAILS_KEY, KeptSquares, readKeptSquares);
}

/** The value to store under the key for a grid change's result; undefined when nothing is kept. */
export function keptSquaresValue(kept: KeptSquares): object | undefined {
  return kept.isEmpty() ? undefined : liveView(kept);
}

export function remapKeptSquares(kept: KeptSquares, remap: GridRemap): KeptSquares {
  return new KeptSquares(remap.newCols, remap.newRows, remapValues(kept.cells, remap));
}

export function turnKeptSquares(kept: KeptSquares, op: GridOperation, newCols: number, newRows: number): KeptSquares {
  return new KeptSquares(newCols, newRows, turnValues(kept.cells, op, kept.cols, kept.rows));
}
