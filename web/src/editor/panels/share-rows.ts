// The written rows' side of sharing: the tester-note badges of each row, and
// the current row kept the same here and on a phone that follows the chart.
import { useEffect, useMemo, useRef, useSyncExternalStore } from 'react';
import { NO_SHARE, openNotesByRow, type EditorShareSnapshot } from '../../share';
import type { EditorController } from '../canvas/controller';
import { instructionsOutcome } from './instructions-view';

const none = () => () => undefined;

export function useEditorShare(ctl: EditorController): EditorShareSnapshot {
  const share = ctl.props.share;
  return useSyncExternalStore(share ? share.subscribe : none, share ? share.getSnapshot : () => NO_SHARE);
}

/** Open tester notes by row index; moves the panel to a current row chosen elsewhere and tells the record of one chosen here. */
export function useShareRows(ctl: EditorController, count: number, current: number, select: (i: number) => void): Map<number, number> {
  const share = ctl.props.share;
  const snapshot = useEditorShare(ctl);
  const badges = useMemo(() => openNotesByRow(snapshot.test?.notes ?? []), [snapshot.test]);

  const chosen = useRef<number | null>(null);
  useEffect(() => {
    // The row the panel opened on was not chosen; later changes are.
    if (chosen.current === null) {
      chosen.current = current;
      return;
    }
    if (current >= 0 && current !== chosen.current) share?.setCurrentRow(current);
    chosen.current = current;
  }, [share, current]);

  const rev = snapshot.follow?.rev;
  const elsewhere = snapshot.follow?.current ?? null;
  useEffect(() => {
    if (rev === undefined || elsewhere === null || elsewhere === current || elsewhere < 0 || elsewhere >= count) return;
    chosen.current = elsewhere;
    select(elsewhere);
    // Only a change of the share store moves the panel.
  }, [rev]);
  return badges;
}

/** Opens the instructions panel at a written row, leaving the tester notes. */
export function showInstructionRow(ctl: EditorController, index: number): void {
  const outcome = instructionsOutcome(ctl.doc, ctl.props.instructionFormatDefault);
  if (outcome.kind !== 'rows') return;
  const row = outcome.rows.plan.rows[index];
  if (!row) return;
  ctl.store.set({ testerNotesOpen: false, instructionsOpen: true, instructionsRow: outcome.rows.positions[index]! });
  ctl.setCursor(row.first.col, row.first.row);
}
