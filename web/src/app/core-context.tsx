import { createContext, useContext, useSyncExternalStore, type ReactNode } from 'react';
import type { ReadableStore } from './store';
import type { Core } from './core';

const CoreContext = createContext<Core | null>(null);

export function CoreProvider({ core, children }: { core: Core; children: ReactNode }) {
  return <CoreContext.Provider value={core}>{children}</CoreContext.Provider>;
}

export function useCore(): Core {
  const core = useContext(CoreContext);
  if (!core) throw new Error('useCore() outside <CoreProvider>');
  return core;
}

/** Re-renders from a store's current snapshot. */
export function useStore<T>(store: ReadableStore<T>): T {
  return useSyncExternalStore(
    (listener) => store.subscribe(listener),
    () => store.get(),
  );
}
