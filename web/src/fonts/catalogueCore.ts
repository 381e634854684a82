// The part both web font catalogues run the same way: the state and its
// listeners, switching off, one refresh at a time, and the downloaded store's
// reading and removal, with each family's changes one after another, and storing the files a
// download still needs.
import { createFamilyQueue } from './catalogueFetches';
import type { FontsService } from '../services/fonts';
import type { StorageService } from '../services/storage';
import { createListeners, type CatalogueLog, type CatalogueState, type DownloadRecord, type WebFontCatalogue } from './catalogueTypes';
import type { DownloadedFontStore } from './downloadedFonts';

/** What each catalogue is built from. */
export interface CatalogueDeps {
  fonts: Pick<FontsService, 'get'>;
  storage: Pick<StorageService, 'readText' | 'writeText'>;
  store: DownloadedFontStore;
  log: CatalogueLog;
  /** The catalogue's switch, read at each use. */
  enabled: () => boolean;
  now?: () => number;
}

export const OFF_STATE: CatalogueState = Object.freeze({ status: 'off', families: [], blocked: new Set<string>(), issuedAt: null });

export interface CatalogueCoreHooks {
  /** The catalogue's switch, read at each use. */
  enabled(): boolean;
  store: DownloadedFontStore;
  /** Reads the cache file; called on every open, runs once. */
  readCache(): Promise<void>;
  runRefresh(): Promise<void>;
  /** Whether an open should refresh, asked once the cache is read. */
  due(): boolean;
}

export function createCatalogueCore(hooks: CatalogueCoreHooks) {
  const listeners = createListeners();
  const oneAtATime = createFamilyQueue();
  let state: CatalogueState = OFF_STATE;
  let refreshing: Promise<void> | null = null;

  const publish = (next: Partial<CatalogueState>) => {
    state = { ...state, ...next };
    listeners.notify();
  };

  const shared: Pick<WebFontCatalogue, 'open' | 'refresh' | 'getState' | 'subscribe' | 'readDownloaded' | 'remove'> = {
    async open() {
      // Switched off, the catalogue shows nothing but keeps what it has for when it is switched on again.
      if (!hooks.enabled()) {
        listeners.notify();
        return;
      }
      void hooks.store.load();
      await hooks.readCache();
      if (state.status === 'off') publish({ status: 'loading' });
      if (hooks.due()) await shared.refresh();
    },
    refresh() {
      refreshing ??= hooks.runRefresh().finally(() => {
        refreshing = null;
      });
      return refreshing;
    },
    getState: () => (hooks.enabled() ? state : OFF_STATE),
    subscribe: listeners.subscribe,
    readDownloaded: (familyId) => hooks.store.read(familyId),
    async remove(familyId) {
      await oneAtATime(familyId, () => hooks.store.remove(familyId));
      listeners.notify();
    },
  };

  return { shared, publish, notify: listeners.notify, oneAtATime, state: () => state };
}

/** How a catalogue names, fetches and lets go of the fetch of one of a family's files. */
export interface FamilyFiles<F> {
  name(file: F): string;
  /** The catalogue's shared fetch: one download however many ask at once. */
  fetch(file: F): Promise<Uint8Array>;
  /** Drops the fetch's kept bytes once the file is stored. */
  forget(file: F): void;
}

/**
 * Stores, one after another, each file the family's record does not hold yet, adding its bytes to
 * the record's count. The record's file names are the caller's to set once all are in.
 */
export async function storeMissingFiles<F>(store: DownloadedFontStore, record: DownloadRecord, files: Iterable<F>, how: FamilyFiles<F>): Promise<void> {
  const held = new Set(Object.values(record.files));
  for (const file of files) {
    const name = how.name(file);
    if (held.has(name)) continue;
    const bytes = await how.fetch(file);
    await store.writeFile(record.familyId, name, bytes);
    how.forget(file);
    held.add(name);
    record.bytes += bytes.byteLength;
  }
}
