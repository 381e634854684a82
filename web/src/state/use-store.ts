import { useSyncExternalStore } from 'react';
import type { ReadableStore } from './snapshot-store';

/** Re-renders from a store's current snapshot. */
export function useStore<T>(store: ReadableStore<T>): T {
  return useSyncExternalStore(
    (listener) => store.subscribe(listener),
    () => store.get(),
  );
}
