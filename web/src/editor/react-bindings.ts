/** Binding views to the editor's store and to the chart document. */
import { useEffect, useRef, useState, useSyncExternalStore } from 'react';
import type { ChartDocument } from '../core';
import { waitsForTransactionEnd } from './squares-notices';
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
      if (state.timer || waitsForTransactionEnd(doc, notices)) return;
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
