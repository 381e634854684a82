import type { StorageRoot, TextStorage } from '../../../src/storage/types';

/** Files in memory, keyed "root:path"; optional failure injection. */
export class MemoryStorage implements TextStorage {
  files = new Map<string, string>();
  writes: { root: StorageRoot; path: string; text: string }[] = [];
  failWrites = false;
  failReads = false;
  writeDelay = 0;

  key(root: StorageRoot, path: string) {
    return `${root}:${path}`;
  }
  async readText(root: StorageRoot, path: string) {
    if (this.failReads) throw new Error('read failed (os error 5)');
    return this.files.get(this.key(root, path)) ?? null;
  }
  async writeText(root: StorageRoot, path: string, text: string) {
    if (this.writeDelay) await new Promise((r) => setTimeout(r, this.writeDelay));
    if (this.failWrites) throw new Error('No space left on device (os error 28)');
    this.files.set(this.key(root, path), text);
    this.writes.push({ root, path, text });
  }
  async list(root: StorageRoot, folder: string) {
    const prefix = `${root}:${folder}/`;
    return [...this.files.keys()]
      .filter((k) => k.startsWith(prefix) && !k.slice(prefix.length).includes('/'))
      .map((k) => k.slice(prefix.length));
  }
  async remove(root: StorageRoot, path: string) {
    this.files.delete(this.key(root, path));
  }
}
