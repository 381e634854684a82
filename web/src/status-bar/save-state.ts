// What the status bar says about saving, from the state the tab bar shows
// too. "Saving…" appears only once a save has run for a while, so quick saves
// do not flicker.
import { saveIndicatorOf } from '../tabs/save-indicator';

export const SAVING_SHOWN_AFTER_MS = 500;
export const SAVING_CHECK_MS = 250;

export type StatusSave =
  | { kind: 'failed' }
  | { kind: 'readOnly' }
  | { kind: 'saving' }
  | { kind: 'unsavedNew' }
  | { kind: 'unsavedChanged' }
  | { kind: 'saved'; at: number | null };

export interface SaveFacts {
  save: { state: string; savingSince: number | null; lastSavedAt: number | null };
  unsaved: boolean;
  path: string | null;
  readOnly: string | null;
}

export function statusSave(tab: SaveFacts, now: number): StatusSave {
  const { savingSince, lastSavedAt } = tab.save;
  const savingShown = savingSince !== null && now - savingSince > SAVING_SHOWN_AFTER_MS;
  const state = saveIndicatorOf(tab, savingShown);
  if (state === 'failed' || state === 'conflict') return { kind: 'failed' };
  if (tab.readOnly !== null || tab.save.state === 'readOnly') return { kind: 'readOnly' };
  switch (state) {
    case 'saving':
      return { kind: 'saving' };
    case 'unsaved':
      return tab.path ? { kind: 'unsavedChanged' } : { kind: 'unsavedNew' };
    case 'notSaved':
      return { kind: 'unsavedNew' };
    case 'saved':
      return { kind: 'saved', at: lastSavedAt };
  }
}
