// What the status bar says about saving. "Saving…" appears only once a save
// has run for a while, so quick saves do not flicker.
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
  const { state, savingSince, lastSavedAt } = tab.save;
  if (state === 'failed' || state === 'conflict') return { kind: 'failed' };
  if (tab.readOnly !== null || state === 'readOnly') return { kind: 'readOnly' };
  if (state === 'saving' && savingSince !== null && now - savingSince > SAVING_SHOWN_AFTER_MS) return { kind: 'saving' };
  if (tab.unsaved) return tab.path ? { kind: 'unsavedChanged' } : { kind: 'unsavedNew' };
  return { kind: 'saved', at: lastSavedAt };
}
