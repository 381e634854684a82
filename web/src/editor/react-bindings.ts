/** Binding views to the editor's store and to the chart document. */
import { useEffect, useRef, useState, useSyncExternalStore } from 'react';
import type { ChangeNotice, ChartDocument } from '../core';
import type { EditorUiState, UiStore } from './ui-store';

/** The store's current record (or a part of it); the view renders again when it changes. */
export function useUiState<T = EditorUiState>(store: UiStore, select: (state: EditorUiState) => T = (s) => s as unknown as T): T {
  return useSyncExternalStore(
    (notify) => store.subscribe(notify),
    () => select(store.get()),
  );
}

/** Views that follow the document re-render at most this often while a transaction (a stroke) is open. */
export const VIEW_THROTTLE_MS = 200;

/**
 * A change a view can leave until the transaction ends: squares written inside
 * an open stroke or drag (on a layer, which also tells 'layers'; the chart
 * becoming unsaved). Views read counts and thumbnails from the squares, and
 * rendering them again while the pointer moves costs frames the canvas needs;
 * the canvas follows the squares without them. A layer change without squares
 * (a layer's opacity dragged) still shows as it goes.
 */
function squaresOnly(notices: readonly ChangeNotice[]): boolean {
  let squares = false;
  for (const n of notices) {
    if (n.kind === 'cells') squares = true;
    else if (n.kind !== 'layers' && n.kind !== 'dirty') return false;
  }
  return squares;
}

/**
 * The document's revision for a view that follows it: immediate outside
 * transactions; inside one, squares-only changes wait for its end and other
 * changes show at most every 200 ms; once more when it ends.
 */
export function useDocumentRevision(doc: ChartDocument, options: { now?: () => number } = {}): number {
  const [revision, setRevision] = useState(doc.revision);
  const last = useRef({ at: -Infinity, timer: null as ReturnType<typeof setTimeout> | null });
  const now = options.now ?? (() => performance.now());
  useEffect(() => {
    const state = last.current;
    const publish = () => {
      state.at = now();
      state.timer = null;
      setRevision(doc.revision);
    };
    const stop = doc.subscribe((notices) => {
      if (!doc.inTransaction) {
        if (state.timer) clearTimeout(state.timer);
        publish();
        return;
      }
      if (state.timer || squaresOnly(notices)) return;
      const wait = Math.max(0, state.at + VIEW_THROTTLE_MS - now());
      state.timer = setTimeout(publish, wait);
    });
    return () => {
      stop();
      if (state.timer) clearTimeout(state.timer);
      state.timer = null;
    };
    // `now` is a clock, fixed for the life of the view.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [doc]);
  return revision;
}

/** Re-renders the caller whenever the controller reports a view change. */
export function useViewTick(ctl: { onView(listener: () => void): () => void }): number {
  const [tick, setTick] = useState(0);
  useEffect(() => ctl.onView(() => setTick((n) => n + 1)), [ctl]);
  return tick;
}
