/**
 * The user's favourite and recent drawings, kept in "clipart-prefs.json" in
 * the configuration root as compact JSON. One load; every change is written
 * at once, writes queued in order; failures go to the error callback and the
 * in-memory state stays. A damaged file is copied aside before anything
 * overwrites it.
 */
import { readPersonFile, type PersonFileLog, type PersonFileParse, type PersonFileStorage } from '../storage/person-file';

export const CLIP_ART_PREFS_FILE = 'clipart-prefs.json';
export const MAX_FAVOURITES = 1000;
export const MAX_RECENT = 20;
const MAX_ID_LENGTH = 240;

export interface ClipArtPrefsState {
  favourites: readonly string[];
  recent: readonly string[];
}

/** Strings of 1–240 characters, first of each kept; how many entries were dropped. */
function cleanIds(raw: unknown): { ids: string[]; dropped: number } {
  if (!Array.isArray(raw)) return { ids: [], dropped: raw === undefined ? 0 : 1 };
  const seen = new Set<string>();
  const ids: string[] = [];
  for (const entry of raw) {
    if (typeof entry === 'string' && entry.length >= 1 && entry.length <= MAX_ID_LENGTH && !seen.has(entry)) {
      seen.add(entry);
      ids.push(entry);
    }
  }
  return { ids, dropped: raw.length - ids.length };
}

export function parseClipArtPrefs(record: unknown): PersonFileParse<ClipArtPrefsState> {
  if (typeof record !== 'object' || record === null || Array.isArray(record)) return { ok: false, message: 'not an object' };
  const fields = record as Record<string, unknown>;
  const favourites = cleanIds(Object.hasOwn(fields, 'favourites') ? fields.favourites : undefined);
  const recent = cleanIds(Object.hasOwn(fields, 'recent') ? fields.recent : undefined);
  const keptFavourites = favourites.ids.slice(-MAX_FAVOURITES);
  const keptRecent = recent.ids.slice(0, MAX_RECENT);
  const dropped = favourites.dropped + recent.dropped + (favourites.ids.length - keptFavourites.length) + (recent.ids.length - keptRecent.length);
  return { ok: true, value: { favourites: keptFavourites, recent: keptRecent }, dropped };
}

export interface ClipArtPrefs {
  load(): Promise<void>;
  isFavourite(id: string): boolean;
  toggleFavourite(id: string): void;
  used(id: string): void;
  subscribe(listener: () => void): () => void;
  getState(): ClipArtPrefsState;
  /** Waits for the queued writes (tests and closing). */
  flush(): Promise<void>;
}

const asError = (error: unknown) => (error instanceof Error ? error : new Error(String(error)));

export function clipArtPrefs(storage: PersonFileStorage | null, onError: (error: Error) => void, log: PersonFileLog | null = null): ClipArtPrefs {
  let state: ClipArtPrefsState = { favourites: [], recent: [] };
  let loading: Promise<void> | null = null;
  let writes: Promise<void> = Promise.resolve();
  const listeners = new Set<() => void>();
  const notify = () => {
    for (const listener of [...listeners]) listener();
  };
  const change = (next: ClipArtPrefsState) => {
    state = next;
    notify();
    if (!storage) return;
    const text = JSON.stringify({ favourites: next.favourites, recent: next.recent });
    writes = writes.then(() => storage.writeText('config', CLIP_ART_PREFS_FILE, text).catch((error: unknown) => onError(asError(error))));
  };
  return {
    load() {
      loading ??= (async () => {
        if (!storage) return;
        try {
          const outcome = await readPersonFile(storage, CLIP_ART_PREFS_FILE, parseClipArtPrefs, { log });
          if (outcome.kind === 'ok') {
            state = outcome.value;
            notify();
          } else if (outcome.kind === 'unreadable') onError(new Error(`${CLIP_ART_PREFS_FILE} could not be read.`));
        } catch (error) {
          onError(asError(error));
        }
      })();
      return loading;
    },
    isFavourite: (id) => state.favourites.includes(id),
    toggleFavourite(id) {
      if (!id) return;
      const favourites = state.favourites.includes(id) ? state.favourites.filter((f) => f !== id) : [...state.favourites, id].slice(-MAX_FAVOURITES);
      change({ ...state, favourites });
    },
    used(id) {
      if (!id || state.recent[0] === id) return;
      change({ ...state, recent: [id, ...state.recent.filter((r) => r !== id)].slice(0, MAX_RECENT) });
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    getState: () => state,
    flush: () => writes,
  };
}

const perServices = new WeakMap<object, ClipArtPrefs>();

/** The favourites and recent store of one services record, loaded on first use; failures logged as "clipart.prefs.failed". */
export function clipArtPrefsFor(services: { storage: PersonFileStorage }, log: PersonFileLog): ClipArtPrefs {
  let prefs = perServices.get(services);
  if (!prefs) {
    prefs = clipArtPrefs(services.storage, (error) => log.warn('clipart.prefs.failed', { message: error.message.slice(0, 120) }), log);
    perServices.set(services, prefs);
    void prefs.load();
  }
  return prefs;
}
