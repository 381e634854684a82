/**
 * The progress store: one record per chart, garment piece or PDF, kept in
 * progress.json of the local-data folder, newest first. Every change is
 * written whole through one queue. A file that cannot be read is copied
 * aside before anything is written; when even the copy fails the file is
 * left alone and changes are kept for this run only.
 */
import type { PersonFileLog, PersonFileParse, PersonFileStorage } from '../storage/person-file';
import { readPersonFile } from '../storage/person-file';
import { storeFor, WriteQueue } from '../storage/person-file-store';
import { cleanDone, isBlank, isProgressUnit, validTotal, type ProgressRecord } from './record';

export const PROGRESS_FILE = 'progress.json';
export const MAX_SUBJECTS = 300;
/** Keys and names longer than this are not a path or a title. */
const MAX_TEXT = 4096;

export type SubjectKind = 'chart' | 'pdf';

export interface ProgressEntry extends ProgressRecord {
  readonly kind: SubjectKind;
  readonly key: string;
  readonly name: string;
}

/** A garment piece's key: the chart's key, "#piece=" and the piece's own key. */
export const pieceKey = (chartKey: string, piece: string): string => `${chartKey}#piece=${piece}`;

const belongsTo = (key: string, chartKey: string): boolean => key === chartKey || key.startsWith(`${chartKey}#piece=`);

const brief = (error: unknown): string => (error instanceof Error ? error.message : String(error)).slice(0, 120);

/** One stored entry made sound, or null when it cannot be. */
export function readProgressEntry(raw: unknown): ProgressEntry | null {
  if (typeof raw !== 'object' || raw === null || Array.isArray(raw)) return null;
  const r = raw as Record<string, unknown>;
  const kind = Object.hasOwn(r, 'kind') ? r.kind : undefined;
  if (kind !== 'chart' && kind !== 'pdf') return null;
  if (!isProgressUnit(r.unit) || !validTotal(r.total) || !Number.isInteger(r.updatedAt)) return null;
  if (typeof r.key !== 'string' || r.key === '' || r.key.length > MAX_TEXT) return null;
  const total = r.total;
  const done = Array.isArray(r.done) ? cleanDone(r.done, total) : [];
  const current = Number.isInteger(r.current) && (r.current as number) >= 0 && (r.current as number) < total ? (r.current as number) : null;
  const name = typeof r.name === 'string' ? r.name.slice(0, MAX_TEXT) : r.key;
  return { kind, key: r.key, name, unit: r.unit, total, current, done, updatedAt: r.updatedAt as number };
}

/** The file's list: sound entries newest first, one per key, at most 300; dropped ones are counted. */
export function parseProgressFile(raw: unknown): PersonFileParse<ProgressEntry[]> {
  if (!Array.isArray(raw)) return { ok: false, message: 'not a list' };
  const entries: ProgressEntry[] = [];
  let dropped = 0;
  for (const item of raw) {
    const entry = readProgressEntry(item);
    if (entry) entries.push(entry);
    else dropped++;
  }
  return { ok: true, value: newestFirst(entries), dropped };
}

/** Newest first, the first of each key kept, blank records left out, at most 300. */
function newestFirst(entries: readonly ProgressEntry[]): ProgressEntry[] {
  const sorted = [...entries].sort((a, b) => b.updatedAt - a.updatedAt);
  const seen = new Set<string>();
  const kept: ProgressEntry[] = [];
  for (const e of sorted) {
    if (seen.has(e.key) || isBlank(e)) continue;
    seen.add(e.key);
    kept.push(e);
    if (kept.length === MAX_SUBJECTS) break;
  }
  return kept;
}

export type ProgressListener = (key: string, entry: ProgressEntry | null) => void;

export class ProgressStore {
  private entries: ProgressEntry[] = [];
  private readonly listeners = new Set<ProgressListener>();
  private readonly frozen = new Map<string, number>();
  private readonly writes = new WriteQueue();
  private loading: Promise<void> | null = null;
  private writable: boolean;
  private loaded: boolean;

  constructor(
    private readonly storage: PersonFileStorage | null,
    private readonly log: PersonFileLog | null = null,
    private readonly now: () => number = Date.now,
  ) {
    this.writable = storage !== null;
    this.loaded = storage === null;
  }

  /** Reads the file once; records changed before it ends win over the file's. */
  load(): Promise<void> {
    if (!this.storage) return Promise.resolve();
    this.loading ??= this.readFile(this.storage);
    return this.loading;
  }

  private async readFile(storage: PersonFileStorage): Promise<void> {
    const outcome = await readPersonFile(storage, PROGRESS_FILE, parseProgressFile, { root: 'local', log: this.log, now: this.now });
    if (outcome.kind === 'unreadable' && outcome.backup === null) this.writable = false;
    const early = this.entries;
    const fromFile = outcome.kind === 'ok' ? outcome.value : [];
    this.entries = newestFirst([...early, ...fromFile.filter((e) => !early.some((x) => x.key === e.key))]);
    this.loaded = true;
    for (const e of this.entries) this.notify(e.key, e);
    if (early.length > 0) this.save();
  }

  get isLoaded(): boolean {
    return this.loaded;
  }

  /** Waits for every queued write. */
  flush(): Promise<void> {
    return this.writes.flush();
  }

  list(): readonly ProgressEntry[] {
    return this.entries;
  }

  get(key: string): ProgressEntry | null {
    return this.entries.find((e) => e.key === key) ?? null;
  }

  subscribe(listener: ProgressListener): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  isFrozen(key: string): boolean {
    for (const k of this.frozen.keys()) if (belongsTo(key, k)) return true;
    return false;
  }

  /** Refuses changes to these subjects (and their pieces) until the answer is called. */
  freezeMutations(keys: readonly string[]): () => void {
    for (const k of keys) this.frozen.set(k, (this.frozen.get(k) ?? 0) + 1);
    let released = false;
    return () => {
      if (released) return;
      released = true;
      for (const k of keys) {
        const n = (this.frozen.get(k) ?? 1) - 1;
        if (n <= 0) this.frozen.delete(k);
        else this.frozen.set(k, n);
      }
    };
  }

  /** Stores a subject's record (a blank record removes it); false when the subject is frozen. */
  put(kind: SubjectKind, key: string, name: string, record: ProgressRecord): boolean {
    if (this.isFrozen(key)) return false;
    const others = this.entries.filter((e) => e.key !== key);
    const entry: ProgressEntry | null = isBlank(record)
      ? null
      : { kind, key, name, unit: record.unit, total: record.total, current: record.current, done: record.done, updatedAt: record.updatedAt };
    const had = others.length !== this.entries.length;
    if (!entry && !had) return true;
    this.entries = newestFirst(entry ? [entry, ...others] : others);
    this.notify(key, this.get(key));
    this.save();
    return true;
  }

  /**
   * Moves a chart's records, each garment piece's too, to its new key (saved
   * under another name or path). False when either side is frozen.
   */
  move(from: string, to: string, name: string): boolean {
    if (from === to) return true;
    if (this.isFrozen(from) || this.isFrozen(to)) return false;
    const moving = this.entries.filter((e) => belongsTo(e.key, from));
    if (moving.length === 0) return true;
    const moved = moving.map((e) => ({ ...e, key: to + e.key.slice(from.length), name }));
    const movedKeys = new Set(moved.map((e) => e.key));
    const rest = this.entries.filter((e) => !belongsTo(e.key, from) && !movedKeys.has(e.key));
    this.entries = newestFirst([...moved, ...rest]);
    for (const e of moving) this.notify(e.key, null);
    for (const e of moved) this.notify(e.key, this.get(e.key));
    this.save();
    return true;
  }

  private notify(key: string, entry: ProgressEntry | null): void {
    for (const listener of this.listeners) {
      try {
        listener(key, entry);
      } catch (error) {
        this.log?.error('progress.listenerFailed', { message: brief(error) });
      }
    }
  }

  private save(): void {
    const storage = this.storage;
    if (!storage || !this.writable) return;
    // Nothing is written before the file was read: an unreadable one must first be copied aside.
    const ready = this.load();
    void this.writes.run(
      async () => {
        await ready;
        if (this.writable) await storage.writeText('local', PROGRESS_FILE, JSON.stringify(this.entries.map(stored)));
      },
      (outcome) => {
        if (!outcome.ok) this.log?.warn('progress.writeFailed', { message: outcome.message });
      },
    );
  }
}

const stored = (e: ProgressEntry) => ({
  kind: e.kind, key: e.key, name: e.name, unit: e.unit, total: e.total, current: e.current, done: e.done, updatedAt: e.updatedAt,
});

const stores = new WeakMap<object, ProgressStore>();

/** The one progress store of a services record, loading its file on first use. */
export function progressStore(services: { storage: PersonFileStorage } | null, log: PersonFileLog | null = null): ProgressStore {
  return storeFor(stores, services, (storage) => new ProgressStore(storage, log));
}
