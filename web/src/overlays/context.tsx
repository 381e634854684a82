// The overlay layer's own context: what its dialogs, toasts and announcer
// read (the words, the platform's button order, the overlays store, the keys
// a dialog holds while open, the commands a dialog offers instead). The app
// provides it; the layer never reaches into the app for it.
import { createContext, useContext, type ReactNode } from 'react';
import type { CommandRegistry } from '../commands';
import type { Lookup } from '../strings';
import type { OverlaysStore } from './store';

export interface OverlayContext {
  t: Lookup;
  platform: 'macos' | 'windows' | 'linux';
  coarsePointer: boolean;
  overlays: OverlaysStore;
  /** Keys stop reaching the shortcuts while a dialog is open; the answer resumes them. */
  dispatcher: { suspend(): () => void };
  registry: Pick<CommandRegistry, 'get' | 'execute'>;
}

const Context = createContext<OverlayContext | null>(null);

export function OverlayProvider({ value, children }: { value: OverlayContext; children: ReactNode }) {
  return <Context.Provider value={value}>{children}</Context.Provider>;
}

export function useOverlayContext(): OverlayContext {
  const value = useContext(Context);
  if (!value) throw new Error('useOverlayContext() outside <OverlayProvider>');
  return value;
}
