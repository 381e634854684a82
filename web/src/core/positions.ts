/**
 * Checks of the positions an edit is given from outside the core: columns,
 * rows and offsets (selection.ts checks selections with them). A square is
 * addressed by whole numbers only; a half row would land in the next row's
 * squares once turned into an index, so every such value is refused before
 * anything changes.
 */
import { CoreError } from './errors';

/** Checks an integer argument of an edit (a position, an offset, a count). */
export function checkInteger(name: string, value: unknown, minimum?: number): asserts value is number {
  if (typeof value !== 'number' || !Number.isSafeInteger(value)) {
    throw new CoreError('INVALID_ARGUMENT', `${name} must be an integer (got ${String(value)}).`);
  }
  if (minimum !== undefined && value < minimum) {
    throw new CoreError('INVALID_ARGUMENT', `${name} must be an integer ≥ ${minimum} (got ${String(value)}).`);
  }
}

/** Whether a value is the index of one of `squares` squares. */
export const isSquareIndex = (index: number, squares: number): boolean => Number.isInteger(index) && index >= 0 && index < squares;
