// The user's favourite and recently used fonts, kept in "fonts.json" in the
// configuration folder and written one write after another.
import type { StorageService } from '../services/storage';

export const PREFS_FILE = 'fonts.json';
export const MAX_FAVORITES = 500;
export const MAX_RECENTS = 20;
const MAX_ID_CHARS = 240;

export interface FontPrefsState {
  favorites: readonly string[];
  recents: readonly string[];
}

export interface FontPrefs {
  load(): Promise<void>;
  isFavorite(id: string): boolean;
  toggleFavorite(id: string): void;
  used(id: string): void;
  getState(): FontPrefsState;
  subscribe(listener: () => void): () => void;
}

export interface FontPrefsDeps {
  storage: Pick<StorageService, 'readText' | 'writeText'>;
  log: { warn(event: string, fields?: Record<string, unknown>): void };
}

/** Texts of 1 to 240 characters, each once, cut to the cap. */
function cleanList(value: unknown, cap: number): string[] {
  if (!Array.isArray(value)) return [];
  const seen = new Set<string>();
  for (const item of value) {
    if (typeof item !== 'string' || item.length < 1 || item.length > MAX_ID_CHARS || seen.has(item)) continue;
    seen.add(item);
    if (seen.size === cap) break;
  }
  return [...seen];
}

export function readFontPrefs(text: string | null): FontPrefsState {
  if (text === null) return { favorites: [], recents: [] };
  let json: unknown;
  try {
    json = JSON.parse(text);
  } catch {
    return { favorites: [], recents: [] };
  }
  const record = typeof json === 'object' && json !== null && !Array.isArray(json) ? (json as Record<string, unknown>) : {};
  return { favorites: cleanList(record.favorites, MAX_FAVORITES), recents: cleanList(record.recents, MAX_RECENTS) };
}

export function createFontPrefs(deps: FontPrefsDeps): FontPrefs {
  let state: FontPrefsState = { favorites: [], recents: [] };
  let loading: Promise<void> | null = null;
  let writes: Promise<void> = Promise.resolve();
  const listeners = new Set<() => void>();

  const change = (next: FontPrefsState) => {
    state = next;
    for (const listener of [...listeners]) listener();
    const text = JSON.stringify({ favorites: next.favorites, recents: next.recents });
    writes = writes.then(() =>
      deps.storage.writeText('config', PREFS_FILE, text).catch((failure: unknown) => {
        deps.log.warn('fonts.prefs.failed', { message: failure instanceof Error ? failure.message : String(failure) });
      }),
    );
  };

  return {
    load() {
      loading ??= deps.storage
        .readText('config', PREFS_FILE)
        .catch(() => null)
        .then((text) => {
          state = readFontPrefs(text);
          for (const listener of [...listeners]) listener();
        });
      return loading;
    },
    isFavorite: (id) => state.favorites.includes(id),
    toggleFavorite(id) {
      const favorites = state.favorites.includes(id) ? state.favorites.filter((f) => f !== id) : [...state.favorites, id].slice(-MAX_FAVORITES);
      change({ ...state, favorites });
    },
    used(id) {
      if (state.recents[0] === id) return;
      change({ ...state, recents: [id, ...state.recents.filter((r) => r !== id)].slice(0, MAX_RECENTS) });
    },
    getState: () => state,
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}
