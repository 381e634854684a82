// Removing recent charts and clearing the list: the native side forgets the
// file access of paths no tab still holds, and an 8-second Undo puts the
// entries and their access back.
import type { RecentEntry } from '../documents';
import type { Lookup } from '../strings';

export const UNDO_TOAST_MS = 8000;

export interface RecentActionsCore {
  t: Lookup;
  recents: {
    remove(path: string): RecentEntry | undefined;
    clear(): RecentEntry[];
    restore(entries: readonly RecentEntry[]): void;
  };
  documents: { getSnapshot(): { tabs: readonly { kind: string; path?: string | null }[] } };
  services: { files: { forgetAccess(paths: string[]): Promise<void>; rememberAccess(paths: string[]): Promise<void> } };
  overlays: { showToast(toast: { message: string; durationMs?: number; action?: { label: string; run(): void } }): number };
}

function openPaths(core: RecentActionsCore): Set<string> {
  const paths = new Set<string>();
  for (const tab of core.documents.getSnapshot().tabs) if (tab.kind === 'chart' && tab.path) paths.add(tab.path);
  return paths;
}

function forgetAndOfferUndo(core: RecentActionsCore, removed: readonly RecentEntry[], message: string): void {
  if (removed.length === 0) return;
  const open = openPaths(core);
  const forgotten = removed.map((e) => e.path).filter((p) => !open.has(p));
  if (forgotten.length) void core.services.files.forgetAccess(forgotten).catch(() => undefined);
  core.overlays.showToast({
    message,
    durationMs: UNDO_TOAST_MS,
    action: {
      label: core.t('toast.undo'),
      run: () => {
        core.recents.restore(removed);
        if (forgotten.length) void core.services.files.rememberAccess(forgotten).catch(() => undefined);
      },
    },
  });
}

export function removeRecent(core: RecentActionsCore, path: string): void {
  const entry = core.recents.remove(path);
  if (entry) forgetAndOfferUndo(core, [entry], core.t('start.recent.removedToast', { name: entry.name }));
}

export function clearRecents(core: RecentActionsCore): void {
  forgetAndOfferUndo(core, core.recents.clear(), core.t('start.recent.clearedToast'));
}
