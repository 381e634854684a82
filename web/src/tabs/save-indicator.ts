// Which save state a chart tab shows, most pressing first.
import type { TabBarTab, TabSave } from './contract';

export type SaveIndicator = 'failed' | 'saving' | 'conflict' | 'unsaved' | 'saved' | 'notSaved';

export interface SaveIndicatorFacts {
  save: { state: TabSave['state'] | (string & {}) };
  unsaved: boolean;
  path: string | null;
}

/**
 * The one decision of a chart's save state, for the tab bar and the status
 * bar alike. Only a chart with a file is ever "saved". `savingShown` false
 * passes over a save in progress (the status bar waits before showing it).
 */
export function saveIndicatorOf(tab: SaveIndicatorFacts, savingShown = true): SaveIndicator {
  if (tab.save.state === 'failed') return 'failed';
  if (tab.save.state === 'saving' && savingShown) return 'saving';
  if (tab.save.state === 'conflict') return 'conflict';
  if (tab.unsaved) return 'unsaved';
  return tab.path ? 'saved' : 'notSaved';
}

/** Failed or unsaved work: the tab shows a dot and says "Not saved" to assistive technology. */
export function hasUnsavedWork(tab: TabBarTab): boolean {
  return tab.kind === 'chart' && (tab.unsaved || tab.save.state === 'failed');
}

/** A rename happens only for a trimmed name that is not empty and differs from the current one. */
export function renameTarget(current: string, typed: string): string | null {
  const name = typed.trim();
  return name && name !== current ? name : null;
}

/** Roving focus over the tabs: Left and Right wrap, Home and End go to the ends. */
export function rovingIndex(key: string, at: number, count: number): number | null {
  if (count === 0) return null;
  switch (key) {
    case 'ArrowLeft': return (at - 1 + count) % count;
    case 'ArrowRight': return (at + 1) % count;
    case 'Home': return 0;
    case 'End': return count - 1;
    default: return null;
  }
}
