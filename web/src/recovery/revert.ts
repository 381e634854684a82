// Revert copies: the bytes a chart was opened with, put aside at its first
// change, so the user can go back to the opened version, or open the last good
// copy of a file that later turns out damaged. Copies live for 30 days.
import { Chain } from '../documents/chain';
import type { StorageService } from '../services/storage';
import { REVERT_FOLDER, inFolder, isRevertCopyName } from './names';

export type RevertStorage = Pick<StorageService, 'readText' | 'writeText' | 'readBytes' | 'writeBytes' | 'remove' | 'list' | 'modifiedAt'>;

export const REVERT_RETENTION_MS = 2_592_000_000;
export const REVERT_INDEX = 'index.json';

export interface RevertEntry {
  file: string;
  path: string;
  savedAt: number;
}

function entriesOf(text: string | null): RevertEntry[] {
  if (text === null) return [];
  try {
    const value = JSON.parse(text) as unknown;
    if (!Array.isArray(value)) return [];
    return value.flatMap((v): RevertEntry[] => {
      const e = v as Partial<RevertEntry> | null;
      if (typeof e !== 'object' || e === null) return [];
      if (!isRevertCopyName(e.file) || typeof e.path !== 'string' || typeof e.savedAt !== 'number' || !Number.isFinite(e.savedAt)) {
        return [];
      }
      return [{ file: e.file, path: e.path, savedAt: e.savedAt }];
    });
  } catch {
    return [];
  }
}

export interface RevertCopiesOptions {
  storage: RevertStorage;
  now?: () => number;
}

export class RevertCopies {
  private readonly storage: RevertStorage;
  private readonly now: () => number;
  private entries: RevertEntry[] = [];
  /** Copies this keeper deleted, so a merge with the file never brings them back. */
  private readonly gone = new Set<string>();
  private loading: Promise<void> | null = null;
  private readonly indexChain = new Chain();

  constructor(options: RevertCopiesOptions) {
    this.storage = options.storage;
    this.now = options.now ?? (() => Date.now());
  }

  private get indexPath(): string {
    return inFolder(REVERT_FOLDER, REVERT_INDEX);
  }

  /** Reads the index and deletes expired copies; every caller shares the one run. */
  load(): Promise<void> {
    this.loading ??= this.loadSteps().catch(() => undefined);
    return this.loading;
  }

  private async loadSteps(): Promise<void> {
    const read = entriesOf(await this.storage.readText('local', this.indexPath).catch(() => null));
    const limit = this.now() - REVERT_RETENTION_MS;
    const expired = read.filter((e) => e.savedAt < limit);
    this.entries = mergeEntries(this.entries, read.filter((e) => e.savedAt >= limit));
    for (const e of expired) {
      this.gone.add(e.file);
      await this.storage.remove('local', inFolder(REVERT_FOLDER, e.file));
    }
    if (expired.length > 0) await this.writeIndex().catch(() => undefined);
    // Copies the index lost track of go once they are as old as any copy may be.
    const named = new Set(this.entries.map((e) => e.file));
    for (const name of await this.storage.list('local', REVERT_FOLDER)) {
      if (!isRevertCopyName(name) || named.has(name)) continue;
      const at = await this.storage.modifiedAt('local', inFolder(REVERT_FOLDER, name));
      if (at !== null && at < limit) await this.storage.remove('local', inFolder(REVERT_FOLDER, name));
    }
  }

  /** Writes the index merged with what another instance may have written since. */
  private writeIndex(): Promise<void> {
    return this.indexChain.run(async () => {
      const onDisk = entriesOf(await this.storage.readText('local', this.indexPath).catch(() => null));
      const limit = this.now() - REVERT_RETENTION_MS;
      this.entries = mergeEntries(onDisk.filter((e) => !this.gone.has(e.file) && e.savedAt >= limit), this.entries);
      await this.storage.writeText('local', this.indexPath, JSON.stringify(this.entries));
    });
  }

  async keep(prefix: string, path: string, bytes: Uint8Array): Promise<RevertEntry> {
    await this.load();
    const savedAt = this.now();
    const entry: RevertEntry = { file: `${prefix}-${savedAt}.quillora`, path, savedAt };
    if (!isRevertCopyName(entry.file)) throw new Error('not a revert copy name');
    await this.storage.writeBytes('local', inFolder(REVERT_FOLDER, entry.file), bytes);
    this.entries = mergeEntries(this.entries, [entry]);
    await this.writeIndex().catch(() => undefined);
    return entry;
  }

  async read(entry: RevertEntry): Promise<Uint8Array | null> {
    if (!isRevertCopyName(entry.file)) return null;
    return this.storage.readBytes('local', inFolder(REVERT_FOLDER, entry.file)).catch(() => null);
  }

  async latestFor(path: string, same: (a: string, b: string) => boolean): Promise<RevertEntry | null> {
    await this.load();
    let best: RevertEntry | null = null;
    for (const e of this.entries) if (same(e.path, path) && (!best || e.savedAt > best.savedAt)) best = e;
    return best;
  }
}

/** Entries of both lists, each copy once, oldest first. */
function mergeEntries(a: readonly RevertEntry[], b: readonly RevertEntry[]): RevertEntry[] {
  const byFile = new Map<string, RevertEntry>();
  for (const e of [...a, ...b]) byFile.set(e.file, e);
  return [...byFile.values()].sort((x, y) => x.savedAt - y.savedAt);
}
