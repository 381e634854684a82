/**
 * The store of "My yarn": stash.json in the configuration folder, loaded once
 * per services record, every change written whole through one queue. An
 * unreadable file that could not be copied aside is never written over: the
 * list is then kept for this run only.
 */
import type { PersonFileLog, PersonFileStorage } from '../storage/person-file';
import { parseEntryList, readPersonFile } from '../storage/person-file';
import { PersonFileStore, storeFor } from '../storage/person-file-store';
import {
  MAX_COUNT, canStepDown, isCount, readStashEntry, stepCountDown, stepCountUp, withLots,
  type OwnStashEntry, type StashCount, type StashEntry,
} from './stash-entries';

export const STASH_FILE = 'stash.json';

export interface StashSnapshot {
  loaded: boolean;
  entries: readonly StashEntry[];
  problem: null | 'partly' | 'unreadable';
  /** Changes reach the file. */
  persistent: boolean;
  saveFailed: boolean;
}

export interface StashServices {
  storage: PersonFileStorage;
}

const parseStash = parseEntryList(readStashEntry, (e) => e.id);

export interface Removed {
  entry: StashEntry;
  index: number;
}

export class StashStore extends PersonFileStore<StashSnapshot> {
  private loading: Promise<void> | null = null;
  /** Set once a damaged file could not be copied aside: this run never writes over it. */
  private writable: boolean;

  constructor(
    storage: PersonFileStorage | null,
    log: PersonFileLog | null = null,
    private readonly now: () => number = Date.now,
  ) {
    super(storage, log, STASH_FILE, 'stash.saveFailed', { loaded: storage === null, entries: [], problem: null, persistent: storage !== null, saveFailed: false });
    this.writable = storage !== null;
  }

  /** Loads the file once; entries added meanwhile follow the loaded ones and are saved when it ends. */
  load(): Promise<void> {
    if (!this.storage) return Promise.resolve();
    this.loading ??= this.readFile(this.storage);
    return this.loading;
  }

  private async readFile(storage: PersonFileStorage): Promise<void> {
    const outcome = await readPersonFile(storage, STASH_FILE, parseStash, { log: this.log, now: this.now });
    const early = this.snapshot.entries;
    let loaded: StashEntry[] = [];
    let problem: StashSnapshot['problem'] = null;
    if (outcome.kind === 'ok') {
      loaded = outcome.value;
      if (outcome.dropped > 0) problem = 'partly';
    } else if (outcome.kind === 'unreadable') {
      problem = 'unreadable';
      if (outcome.backup === null) this.writable = false;
    }
    const ids = new Set(loaded.map((e) => e.id));
    const entries = [...loaded, ...early.filter((e) => !ids.has(e.id))];
    this.snapshot = { ...this.snapshot, loaded: true, entries, problem, persistent: this.writable };
    this.notify();
    if (early.length > 0) this.save();
  }

  entries(): readonly StashEntry[] {
    return this.snapshot.entries;
  }

  getEntry(id: string): StashEntry | undefined {
    return this.snapshot.entries.find((e) => e.id === id);
  }

  acknowledgeProblem(): void {
    if (this.snapshot.problem === null) return;
    this.snapshot = { ...this.snapshot, problem: null };
    this.notify();
  }

  add(entry: StashEntry): boolean {
    return this.addMany([entry]).length === 1;
  }

  /** The entries actually added: invalid ones and ids already present are skipped. */
  addMany(entries: readonly StashEntry[]): StashEntry[] {
    const ids = new Set(this.snapshot.entries.map((e) => e.id));
    const added: StashEntry[] = [];
    for (const raw of entries) {
      const entry = readStashEntry(raw);
      if (!entry || ids.has(entry.id)) continue;
      ids.add(entry.id);
      added.push(entry);
    }
    if (added.length) this.change([...this.snapshot.entries, ...added]);
    return added;
  }

  setCount(id: string, count: StashCount): void {
    if (!isCount(count)) return;
    this.update(id, (e) => {
      const next = { ...e, count } as StashEntry;
      return canHold(next) ? next : e;
    });
  }

  stepUp(id: string): void {
    this.update(id, (e) => ({ ...e, count: stepCountUp(e.count) }) as StashEntry);
  }

  /** One step down; from "a bit left" the entry goes, and is answered for undo. Refused while every skein is in a lot. */
  stepDown(id: string): Removed | null {
    const entry = this.getEntry(id);
    if (!entry || !canStepDown(entry)) return null;
    const count = stepCountDown(entry.count);
    if (count === null) return this.remove(id);
    this.update(id, (e) => ({ ...e, count }) as StashEntry);
    return null;
  }

  replaceOwn(entry: OwnStashEntry): void {
    const old = this.getEntry(entry.id);
    if (!old || old.kind !== 'own') return;
    this.replace(entry);
  }

  /** The lots and unlabelled skeins of an entry; answers the entry before (for undo), or null when nothing changed. */
  setLots(id: string, lots: unknown, unlabelled: number): StashEntry | null {
    const old = this.getEntry(id);
    if (!old) return null;
    const next = withLots(old, lots, unlabelled);
    if (JSON.stringify(next) === JSON.stringify(old)) return null;
    this.replace(next);
    return old;
  }

  replace(entry: StashEntry): void {
    const valid = readStashEntry(entry);
    if (valid) this.update(entry.id, () => valid);
  }

  remove(id: string): Removed | null {
    const index = this.snapshot.entries.findIndex((e) => e.id === id);
    if (index < 0) return null;
    const entry = this.snapshot.entries[index]!;
    this.change(this.snapshot.entries.filter((_, i) => i !== index));
    return { entry, index };
  }

  removeMany(ids: readonly string[]): void {
    const gone = new Set(ids);
    const next = this.snapshot.entries.filter((e) => !gone.has(e.id));
    if (next.length !== this.snapshot.entries.length) this.change(next);
  }

  /** Puts a removed entry back at its place (unless its id came back meanwhile). */
  restore(entry: StashEntry, index: number): void {
    if (this.getEntry(entry.id)) return;
    const next = [...this.snapshot.entries];
    next.splice(Math.max(0, Math.min(index, next.length)), 0, entry);
    this.change(next);
  }

  private update(id: string, change: (e: StashEntry) => StashEntry): void {
    const i = this.snapshot.entries.findIndex((e) => e.id === id);
    if (i < 0) return;
    const old = this.snapshot.entries[i]!;
    const next = change(old);
    if (next === old) return;
    const entries = [...this.snapshot.entries];
    entries[i] = next;
    this.change(entries);
  }

  private change(entries: StashEntry[]): void {
    this.snapshot = { ...this.snapshot, entries };
    this.notify();
    if (this.snapshot.loaded) this.save();
  }

  private save(): void {
    if (!this.writable) return;
    this.write(JSON.stringify({ version: 1, entries: this.snapshot.entries }, null, 2));
  }
}

/** A count may not fall below the skeins held in lots. */
function canHold(entry: StashEntry): boolean {
  const total = (entry.lots ?? []).reduce((n, l) => n + l.skeins, 0);
  return total === 0 || (entry.count !== 'bitLeft' && entry.count >= total && entry.count <= MAX_COUNT);
}

const stores = new WeakMap<object, StashStore>();

/** The store of one services record, made and loaded on first use. */
export function stashStore(services: StashServices | null, log: PersonFileLog | null = null): StashStore {
  return storeFor(stores, services, (storage) => new StashStore(storage, log));
}
