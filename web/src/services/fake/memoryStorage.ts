// Storage kept in the page: in memory, or in a key-value store such as the
// web view's local storage under "quillora-preview:<root>:<path>" (bytes in
// Base64, the time of change beside it).
import { rootWord, storageSegments, type StorageService } from '../storage';

export interface KeyValueStore {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
  removeItem(key: string): void;
  readonly length: number;
  key(index: number): string | null;
}

const PREFIX = 'quillora-preview:';
const MTIME_PREFIX = 'quillora-preview-mtime:';

function toBase64(bytes: Uint8Array): string {
  let text = '';
  for (const b of bytes) text += String.fromCharCode(b);
  return btoa(text);
}

function fromBase64(text: string): Uint8Array {
  return Uint8Array.from(atob(text), (c) => c.charCodeAt(0));
}

/** A key-value store in memory with the shape of the web view's local storage. */
export function memoryStore(): KeyValueStore {
  const map = new Map<string, string>();
  return {
    getItem: (k) => map.get(k) ?? null,
    setItem: (k, v) => void map.set(k, v),
    removeItem: (k) => void map.delete(k),
    get length() {
      return map.size;
    },
    key: (i) => [...map.keys()][i] ?? null,
  };
}

export function createMemoryStorage(store: KeyValueStore = memoryStore(), now = () => Date.now()): StorageService {
  const keyOf = (root: string, path: string) => `${PREFIX}${rootWord(root)}:${storageSegments(path).join('/')}`;
  const put = (root: string, path: string, bytes: Uint8Array) => {
    const key = keyOf(root, path);
    store.setItem(key, toBase64(bytes));
    store.setItem(MTIME_PREFIX + key, String(now()));
  };
  const get = (root: string, path: string) => {
    const value = store.getItem(keyOf(root, path));
    return value === null ? null : fromBase64(value);
  };
  const utf8 = new TextEncoder();
  const fromUtf8 = new TextDecoder();
  return {
    async modifiedAt(root, path) {
      try {
        const value = store.getItem(MTIME_PREFIX + keyOf(root, path));
        return value === null ? null : Number(value);
      } catch {
        return null;
      }
    },
    async readText(root, path) {
      const bytes = get(root, path);
      return bytes === null ? null : fromUtf8.decode(bytes);
    },
    writeText: async (root, path, text) => put(root, path, utf8.encode(text)),
    readBytes: async (root, path) => get(root, path),
    writeBytes: async (root, path, bytes) => put(root, path, bytes),
    async remove(root, path) {
      try {
        const key = keyOf(root, path);
        store.removeItem(key);
        store.removeItem(MTIME_PREFIX + key);
      } catch {
        // best effort, as on disk
      }
    },
    async list(root, folder) {
      try {
        const segments = storageSegments(folder);
        const prefix = `${PREFIX}${rootWord(root)}:${segments.length ? `${segments.join('/')}/` : ''}`;
        const names: string[] = [];
        for (let i = 0; i < store.length; i++) {
          const key = store.key(i);
          if (key?.startsWith(prefix) && !key.slice(prefix.length).includes('/')) names.push(key.slice(prefix.length));
        }
        return names;
      } catch {
        return [];
      }
    },
    async createExclusive(root, path, text) {
      if (store.getItem(keyOf(root, path)) !== null) return false;
      put(root, path, utf8.encode(text));
      return true;
    },
  };
}
