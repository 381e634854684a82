// The recent charts: what the user opened or saved, newest first with pinned
// entries ahead, at most 30, kept in "recents.json" of the local-data folder.
import type { CraftId } from '../core';
import { isCraft } from '../core/crafts';
import type { StorageService } from '../services/storage';
import { Chain } from './chain';
import { copyAside } from '../storage/person-file';

export const RECENTS_FILE = 'recents.json';
export const MAX_RECENTS = 30;
/** A list larger than this is not ours: it is put aside like any unreadable one. */
export const MAX_RECENTS_BYTES = 33_554_432;
const PNG_DATA_URL = /^data:image\/png;base64,iVBORw0KGgo[A-Za-z0-9+/]*={0,2}$/;

export interface RecentEntry {
  path: string;
  name: string;
  craft: CraftId;
  garment?: true;
  cols: number;
  rows: number;
  openedAt: number;
  pinned: boolean;
  thumb?: string;
  progress?: number;
}

export type RecentTouch = Omit<RecentEntry, 'openedAt' | 'pinned' | 'thumb' | 'garment'> & {
  garment?: boolean;
  thumb?: string | null;
  openedAt?: number;
  pinned?: boolean;
};

/** Bytes are read and put aside exactly where the storage offers them; text otherwise. */
export type RecentsStorage = Pick<StorageService, 'readText' | 'writeText'> &
  Partial<Pick<StorageService, 'readBytes' | 'writeBytes'>>;

export function isPngDataUrl(value: unknown): value is string {
  return typeof value === 'string' && PNG_DATA_URL.test(value);
}

const isCount = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v);

/** The entry as stored, keeping only fields of the right kind; null when it is unusable. */
export function checkedEntry(raw: unknown): RecentEntry | null {
  if (typeof raw !== 'object' || raw === null || Array.isArray(raw)) return null;
  const r = raw as Record<string, unknown>;
  if (typeof r.path !== 'string' || typeof r.name !== 'string' || !isCraft(r.craft)) return null;
  if (!isCount(r.cols) || !isCount(r.rows) || !isCount(r.openedAt)) return null;
  const entry: RecentEntry = {
    path: r.path,
    name: r.name,
    craft: r.craft,
    cols: r.cols,
    rows: r.rows,
    openedAt: r.openedAt,
    pinned: r.pinned === true,
  };
  if (r.garment === true) entry.garment = true;
  if (isPngDataUrl(r.thumb)) entry.thumb = r.thumb;
  if (isCount(r.progress) && r.progress >= 0 && r.progress <= 1) entry.progress = r.progress;
  return entry;
}

export function sortedRecents(entries: readonly RecentEntry[]): RecentEntry[] {
  return [...entries]
    .sort((a, b) => Number(b.pinned) - Number(a.pinned) || b.openedAt - a.openedAt)
    .slice(0, MAX_RECENTS);
}

export interface RecentsOptions {
  now?: () => number;
  /** Told when an unreadable list was put aside, with the name it was given. */
  onSetAside?: (name: string) => void;
}

export class RecentsStore {
  private entries: RecentEntry[] = [];
  private readonly listeners = new Set<() => void>();
  private readonly writes = new Chain();
  private readonly now: () => number;
  /** Set when an unreadable list could not be put aside: it is then never written over. */
  private frozenFile = false;

  constructor(
    private readonly storage: RecentsStorage,
    private readonly options: RecentsOptions = {},
  ) {
    this.now = options.now ?? (() => Date.now());
  }

  async load(): Promise<void> {
    let bytes: Uint8Array | null = null;
    try {
      if (this.storage.readBytes) bytes = await this.storage.readBytes('local', RECENTS_FILE);
      else {
        const text = await this.storage.readText('local', RECENTS_FILE);
        bytes = text === null ? null : new TextEncoder().encode(text);
      }
    } catch {
      bytes = null;
    }
    this.entries = bytes === null ? [] : await this.parse(bytes);
    this.notify();
  }

  list(): readonly RecentEntry[] {
    return this.entries;
  }

  get(): readonly RecentEntry[] {
    return this.entries;
  }

  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  touch(touch: RecentTouch): void {
    const old = this.entries.find((e) => e.path === touch.path);
    const entry = checkedEntry({
      ...touch,
      openedAt: touch.openedAt ?? this.now(),
      pinned: touch.pinned ?? old?.pinned ?? false,
      thumb: touch.thumb ?? old?.thumb,
      progress: old?.progress,
    });
    if (!entry) return;
    this.change([entry, ...this.entries.filter((e) => e.path !== touch.path)]);
  }

  patch(path: string, fields: Partial<Pick<RecentEntry, 'progress' | 'name' | 'thumb'>>): void {
    const i = this.entries.findIndex((e) => e.path === path);
    if (i < 0) return;
    const entry = checkedEntry({ ...this.entries[i], ...fields });
    if (!entry) return;
    const next = [...this.entries];
    next[i] = entry;
    this.change(next);
  }

  /** After a rename: the old entry takes the new path and name, keeping its place. */
  move(oldPath: string, newPath: string, name: string): void {
    if (oldPath === newPath) {
      this.patch(oldPath, { name });
      return;
    }
    const next = this.entries
      .filter((e) => e.path !== newPath)
      .map((e) => (e.path === oldPath ? { ...e, path: newPath, name } : e));
    this.change(next);
  }

  remove(path: string): RecentEntry | undefined {
    const entry = this.entries.find((e) => e.path === path);
    if (entry) this.change(this.entries.filter((e) => e !== entry));
    return entry;
  }

  clear(): RecentEntry[] {
    const all = this.entries;
    this.change([]);
    return [...all];
  }

  restore(entries: readonly RecentEntry[]): void {
    const have = new Set(this.entries.map((e) => e.path));
    const back = entries.map(checkedEntry).filter((e): e is RecentEntry => e !== null && !have.has(e.path));
    if (back.length) this.change([...this.entries, ...back]);
  }

  pin(path: string, on: boolean): void {
    const i = this.entries.findIndex((e) => e.path === path);
    if (i < 0 || this.entries[i]!.pinned === on) return;
    const next = [...this.entries];
    next[i] = { ...next[i]!, pinned: on };
    this.change(next);
  }

  /** Settles once every queued write has run. */
  settled(): Promise<void> {
    return this.writes.idle();
  }

  private async parse(bytes: Uint8Array): Promise<RecentEntry[]> {
    let raw: unknown;
    try {
      if (bytes.byteLength > MAX_RECENTS_BYTES) throw new Error('too large');
      raw = JSON.parse(new TextDecoder('utf-8', { fatal: true }).decode(bytes));
      if (!Array.isArray(raw)) throw new Error('not a list');
    } catch {
      await this.setAside(bytes);
      return [];
    }
    return sortedRecents(raw.map(checkedEntry).filter((e): e is RecentEntry => e !== null));
  }

  // The list is rewritten at the next change; the user's old one is kept
  // beside it, byte for byte, in case it holds something worth having.
  private async setAside(bytes: Uint8Array): Promise<void> {
    try {
      const name = await copyAside(this.storage, 'local', RECENTS_FILE, bytes, this.now);
      this.options.onSetAside?.(name);
    } catch {
      this.frozenFile = true;
    }
  }

  private change(next: RecentEntry[]): void {
    this.entries = sortedRecents(next);
    this.notify();
    if (this.frozenFile) return;
    const text = JSON.stringify(this.entries);
    void this.writes.run(() => this.storage.writeText('local', RECENTS_FILE, text)).catch(() => undefined);
  }

  private notify(): void {
    for (const listener of [...this.listeners]) listener();
  }
}
