// How a new selection combines with the one there was.
import { isEmptySelection, subtractSelection, unionSelection, type Selection } from '../../core';

export type SelectMode = 'new' | 'add' | 'remove';

/** The selection after combining a new one with the old by mode; null when nothing is left. */
export function combineSelection(old: Selection | null, next: Selection, mode: SelectMode): Selection | null {
  let out: Selection;
  if (mode === 'add' && old) out = unionSelection(old, next);
  else if (mode === 'remove') out = old ? subtractSelection(old, next) : next;
  else out = next;
  if (mode === 'remove' && !old) return null;
  return isEmptySelection(out) ? null : out;
}

