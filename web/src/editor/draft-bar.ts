/** What the draft bar says: the warning it shows, and whether the draft is empty or hangs off the chart. */
import type { DraftWarning, StampResult } from '../lettering';

export interface DraftBarFacts {
  empty: boolean;
  off: boolean;
  warning: DraftWarning | null;
}

export function draftBarFacts(draft: StampResult, grid: { cols: number; rows: number }): DraftBarFacts {
  const empty = draft.stamp.cols === 0 || draft.stamp.rows === 0;
  const off = !empty && (draft.col < 0 || draft.row < 0 || draft.col + draft.stamp.cols > grid.cols || draft.row + draft.stamp.rows > grid.rows);
  let warning = draft.warning ?? null;
  if (warning?.key === 'objects.text.partOff' && !off) warning = null;
  if (!warning && off && draft.spec.kind === 'text') warning = { key: 'objects.text.partOff' };
  return { empty, off, warning };
}
