import type { StorageRoot, TextStorage } from '../../../src/storage/types';

/** Files in memory, keyed "root:path"; optional failure injection. */
export class MemoryStorage implements TextStorage {
  files = new Map<string, string>();
  writes: { root: StorageRoot; path: string; text: string }[] = [];
  /** Files written as bytes (kept exactly, whatever they hold). */
  raw = new Map<string, Uint8Array>();
  failWrites = false;
  failReads = false;
  /** Writes to paths matching this fail, whatever failWrites says. */
  failWritesTo: RegExp | null = null;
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
    if (this.failWrites || this.failWritesTo?.test(path)) throw new Error('No space left on device (os error 28)');
    this.raw.delete(this.key(root, path));
    this.files.set(this.key(root, path), text);
    this.writes.push({ root, path, text });
  }
  async readBytes(root: StorageRoot, path: string) {
    if (this.failReads) throw new Error('read failed (os error 5)');
    const key = this.key(root, path);
    const text = this.files.get(key);
    return this.raw.get(key) ?? (text === undefined ? null : new TextEncoder().encode(text));
  }
  async writeBytes(root: StorageRoot, path: string, bytes: Uint8Array) {
    if (this.failWrites || this.failWritesTo?.test(path)) throw new Error('Permission denied (os error 13)');
    this.raw.set(this.key(root, path), bytes.slice());
  }
  async list(root: StorageRoot, folder: string) {
    const prefix = `${root}:${folder}/`;
    return [...this.files.keys()]
      .filter((k) => k.startsWith(prefix) && !k.slice(prefix.length).includes('/'))
      .map((k) => k.slice(prefix.length));
  }
  async remove(root: StorageRoot, path: string) {
    this.files.delete(this.key(root, path));
    this.raw.delete(this.key(root, path));
  }
}
