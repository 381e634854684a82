/** The undo history as the history panel lists it: newest first, then the opened chart. */
import type { HistoryView } from '../../core';

export interface HistoryRow {
  /** The history position pressing the row moves to. */
  position: number;
  /** The entry's label; null for the opened chart. */
  label: string | null;
  current: boolean;
  undone: boolean;
}

export function historyRows(view: HistoryView): HistoryRow[] {
  const rows: HistoryRow[] = [];
  for (let n = view.entries.length; n >= 1; n--) {
    rows.push({ position: n, label: view.entries[n - 1]!.label, current: n === view.position, undone: n > view.position });
  }
  rows.push({ position: 0, label: null, current: view.position === 0, undone: false });
  return rows;
}
