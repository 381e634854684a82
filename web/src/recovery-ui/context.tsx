// What the recovery views and their offer read and do: the words, the
// recovery parts, the open charts they reopen or flush, the overlays they
// open dialogs and toasts on, and the log they flush before quitting. The
// app provides it; crash recovery's interface never reaches into the app.
import { createContext, useContext, type ReactNode } from 'react';
import type { DocumentManager } from '../documents';
import type { OverlaysStore } from '../overlays';
import type { Lookup } from '../strings';
import type { RecoveryParts } from './start';

export interface RecoveryUiHost {
  t: Lookup;
  /** Crash recovery, chart leases and revert copies; null where storage cannot keep them. */
  recovery: RecoveryParts | null;
  documents: Pick<DocumentManager, 'flushAll' | 'chartsWithoutRecoveryCopy' | 'reopenRecovered'>;
  overlays: Pick<OverlaysStore, 'get' | 'openDialog' | 'showToast'>;
  log: { flush(): Promise<void> };
}

const Context = createContext<RecoveryUiHost | null>(null);

export function RecoveryUiProvider({ value, children }: { value: RecoveryUiHost; children: ReactNode }) {
  return <Context.Provider value={value}>{children}</Context.Provider>;
}

export function useRecoveryUi(): RecoveryUiHost {
  const value = useContext(Context);
  if (!value) throw new Error('useRecoveryUi() outside <RecoveryUiProvider>');
  return value;
}
