/**
 * The objects library on disk: "library.json" in the configuration folder.
 * A file that cannot be read, or is of another version, is copied aside byte
 * for byte before anything can overwrite it; when that copy cannot be made
 * the library keeps to this session and never writes over the file.
 */
import { readPersonFile, type PersonFileLog, type PersonFileStorage } from '../storage/person-file';
import { storeFor, WriteQueue } from '../storage/person-file-store';
import { LIBRARY_FILE, readLibrary, writeLibrary, type LibraryEntry } from './library-file';

export interface LibraryStore {
  /** False when saved items only last for this session. */
  readonly persistent: boolean;
  load(): Promise<LibraryEntry[]>;
  /** Writes the whole list of the user's items; answers whether it was written. */
  save(items: readonly LibraryEntry[]): Promise<boolean>;
}

/** A library that forgets everything when the program closes. */
export function memoryLibraryStore(): LibraryStore {
  let kept: LibraryEntry[] = [];
  return {
    persistent: false,
    load: async () => structuredClone(kept),
    save: async (items) => {
      kept = structuredClone([...items]);
      return true;
    },
  };
}

export function fileLibraryStore(storage: PersonFileStorage, log: PersonFileLog | null = null, now: () => number = Date.now): LibraryStore {
  let writable = true;
  let loading: Promise<LibraryEntry[]> | null = null;
  const writes = new WriteQueue();

  const readFile = async (): Promise<LibraryEntry[]> => {
    const outcome = await readPersonFile(
      storage,
      LIBRARY_FILE,
      (raw) => {
        const read = readLibrary(raw);
        return read.foreign ? { ok: false, message: 'not a library of version 1' } : { ok: true, value: read.items, dropped: read.dropped };
      },
      { log, now },
    );
    if (outcome.kind === 'ok') return outcome.value;
    // Unreadable and not copied aside: leave the file exactly as it is.
    if (outcome.kind === 'unreadable' && outcome.backup === null) writable = false;
    return [];
  };

  const store: LibraryStore = {
    get persistent() {
      return writable;
    },
    load() {
      loading ??= readFile().catch(() => {
        writable = false;
        return [];
      });
      return loading.then((items) => structuredClone(items));
    },
    async save(items) {
      // The file is read (and kept aside when needed) before the first write.
      await store.load();
      if (!writable) return false;
      const text = writeLibrary(items);
      const outcome = await writes.run(() => storage.writeText('config', LIBRARY_FILE, text));
      if (!outcome.ok) log?.error('library.saveFailed', { message: outcome.message });
      return outcome.ok;
    },
  };
  return store;
}

const shared = new WeakMap<object, LibraryStore>();

/** The one library store of these services (every chart tab shares it); in memory without services. */
export function libraryStoreFor(services: { storage: PersonFileStorage } | null, log: PersonFileLog | null = null): LibraryStore {
  return storeFor(shared, services, (storage) => (storage ? fileLibraryStore(storage, log) : memoryLibraryStore()));
}
