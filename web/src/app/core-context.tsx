import { createContext, useContext, type ReactNode } from 'react';
import { OverlayProvider } from '../overlays';
import { RecoveryUiProvider } from '../recovery-ui';
import type { Core } from './core';

export { useStore } from '../state';

const CoreContext = createContext<Core | null>(null);

/** The core record for every view, and the overlay layer's and the recovery dialog's own contexts taken from it. */
export function CoreProvider({ core, children }: { core: Core; children: ReactNode }) {
  return (
    <CoreContext.Provider value={core}>
      <OverlayProvider value={core}>
        <RecoveryUiProvider value={core}>{children}</RecoveryUiProvider>
      </OverlayProvider>
    </CoreContext.Provider>
  );
}

export function useCore(): Core {
  const core = useContext(CoreContext);
  if (!core) throw new Error('useCore() outside <CoreProvider>');
  return core;
}
