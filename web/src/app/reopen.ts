// The list of charts to reopen after a restart, written by the update flow.
import type { TextStorage } from '../storage/types';

export const REOPEN_FILE = 'reopen-after-restart.json';
export const REOPEN_MAX_AGE_MS = 300_000;

/** Reads and removes the reopen list at once; any fault gives no paths. */
export async function takeReopenList(storage: TextStorage, now: number): Promise<string[]> {
  let text: string | null = null;
  let unreadable = false;
  try {
    text = await storage.readText('local', REOPEN_FILE);
  } catch {
    unreadable = true;
  }
  // Without a list (every launch but one after an update) there is nothing to remove: one round trip fewer before the start tab.
  if (text !== null || unreadable) await storage.remove('local', REOPEN_FILE).catch(() => undefined);
  if (text === null) return [];
  try {
    const record = JSON.parse(text) as { at?: unknown; paths?: unknown };
    const at = record.at;
    if (typeof at !== 'number' || !Number.isFinite(at) || at > now || now - at > REOPEN_MAX_AGE_MS) return [];
    return Array.isArray(record.paths) ? record.paths.filter((p): p is string => typeof p === 'string') : [];
  } catch {
    return [];
  }
}
