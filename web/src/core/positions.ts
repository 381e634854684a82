/**
 * Checks of the positions an edit is given from outside the core: columns,
 * rows, offsets and selections. A square is addressed by whole numbers only;
 * a half row would land in the next row's squares once turned into an index,
 * so every such value is refused before anything changes.
 */
import { CoreError } from './errors';
import type { Selection } from './selection';

/** Checks an integer argument of an edit (a position, an offset, a count). */
export function checkInteger(name: string, value: unknown, minimum?: number): asserts value is number {
  if (typeof value !== 'number' || !Number.isSafeInteger(value)) {
    throw new CoreError('INVALID_ARGUMENT', `${name} must be an integer (got ${String(value)}).`);
  }
  if (minimum !== undefined && value < minimum) {
    throw new CoreError('INVALID_ARGUMENT', `${name} must be an integer ≥ ${minimum} (got ${String(value)}).`);
  }
}

/** Checks a selection's rectangle and that its mask has one byte per square of it. */
export function checkSelection(selection: unknown, name = 'selection'): asserts selection is Selection {
  if (typeof selection !== 'object' || selection === null) {
    throw new CoreError('INVALID_ARGUMENT', `${name} must be a record.`);
  }
  const sel = selection as Partial<Selection>;
  checkInteger(`${name}.col`, sel.col);
  checkInteger(`${name}.row`, sel.row);
  checkInteger(`${name}.cols`, sel.cols, 0);
  checkInteger(`${name}.rows`, sel.rows, 0);
  const mask = sel.mask as unknown;
  if (!(mask instanceof Uint8Array) || mask.length !== sel.cols * sel.rows) {
    throw new CoreError('INVALID_ARGUMENT', `${name} mask does not match its size.`);
  }
}

/** Whether a value is the index of one of `squares` squares. */
export const isSquareIndex = (index: number, squares: number): boolean => Number.isInteger(index) && index >= 0 && index < squares;
