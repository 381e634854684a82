// The recovery journal: this instance's session record (refreshed every 10 s),
// the recovery copies and thumbnails of its open charts, and, at start, the
// charts of instances that stopped without ending their session.
import { Chain } from '../documents/chain';
import type { StorageService } from '../services/storage';
import { hasEnded, noLiveness, type LivenessCheck } from './liveness';
import {
  RECOVERY_FOLDER,
  inFolder,
  isIdForm,
  isRecoveryCopyName,
  instanceOfSession,
  isSessionName,
  ownFileName,
  sessionName,
  snapshotName,
  thumbName,
} from './names';

export type JournalStorage = Pick<
  StorageService,
  'list' | 'readText' | 'readBytes' | 'writeText' | 'writeBytes' | 'modifiedAt' | 'remove'
>;

export const HEARTBEAT_MS = 10_000;
export const ALIVE_MS = 35_000;
export const RETENTION_MS = 2_592_000_000;
export const RETRY_DELAYS_MS = [250, 1_000] as const;
export const SESSION_VERSION = 2;

/** One open chart as the session record lists it. */
export interface DocEntry {
  docId: string;
  path: string | null;
  name: string;
  craft?: string;
  cols?: number;
  rows?: number;
  pieces?: number;
  lastChangeAt?: number;
  toolId?: string;
  zoomPercent?: number;
  snapshot?: string;
  thumb?: string;
  /** The chart file's modification time the copy was made against. */
  mtime?: number | null;
}

export type EntryFields = Partial<Omit<DocEntry, 'docId' | 'snapshot' | 'thumb'>> & { docId: string };

/** A chart of a stopped session, offered to the user. */
export interface Candidate extends DocEntry {
  sessionFile: string;
  endedAt: number;
  announced: boolean;
}

export const candidateId = (c: Pick<Candidate, 'sessionFile' | 'docId'>): string => `${c.sessionFile}|${c.docId}`;

interface SessionRecord {
  v?: unknown;
  instanceId?: unknown;
  heartbeatAt: number;
  docs: unknown[];
  announcedAt?: unknown;
}

export interface JournalOptions {
  storage: JournalStorage;
  instanceId: string;
  /** Without it every other session follows the 35 s rule alone. */
  liveness?: LivenessCheck;
  now?: () => number;
  sleep?: (ms: number) => Promise<void>;
  setInterval?: (run: () => void, ms: number) => unknown;
  clearInterval?: (handle: unknown) => void;
}

/** Puts back what `park` captured. */
export type RestoreStep = () => Promise<void>;

const sleepFor = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

/** How many session records are read, or their instances asked after, at once. */
const READS_AT_ONCE = 8;

/** `work` over every item, at most `limit` at a time; the answers in the items' order. */
async function eachBounded<T, R>(items: readonly T[], limit: number, work: (item: T) => Promise<R>): Promise<R[]> {
  const answers = new Array<R>(items.length);
  let next = 0;
  const worker = async () => {
    while (next < items.length) {
      const at = next++;
      answers[at] = await work(items[at]!);
    }
  };
  await Promise.all(Array.from({ length: Math.min(limit, items.length) }, worker));
  return answers;
}

/**
 * A session record as read: its contents, damaged (not a record this program wrote), gone, or
 * unreadable for now (the disk failed to answer): an unreadable record is left as it is.
 */
type SessionRead = SessionRecord | 'damaged' | 'gone' | 'unreadable';

function parseSession(text: string | null): SessionRecord | null {
  if (text === null) return null;
  try {
    const value = JSON.parse(text) as unknown;
    if (typeof value !== 'object' || value === null || Array.isArray(value)) return null;
    const record = value as Record<string, unknown>;
    if (typeof record.heartbeatAt !== 'number' || !Number.isFinite(record.heartbeatAt) || !Array.isArray(record.docs)) {
      return null;
    }
    return record as unknown as SessionRecord;
  } catch {
    return null;
  }
}

const asObject = (value: unknown): Record<string, unknown> | null =>
  typeof value === 'object' && value !== null && !Array.isArray(value) ? (value as Record<string, unknown>) : null;

/** The files a record's entry names, in the forms this program makes only. */
function filesOf(doc: unknown): string[] {
  const d = asObject(doc);
  if (!d || !isIdForm(d.docId)) return [];
  return [ownFileName(d.snapshot, d.docId, snapshotName), ownFileName(d.thumb, d.docId, thumbName)].filter(
    (n): n is string => n !== null,
  );
}

const num = (v: unknown): number | undefined => (typeof v === 'number' && Number.isFinite(v) ? v : undefined);
const text = (v: unknown): string | undefined => (typeof v === 'string' ? v : undefined);

/** A record's entry as this program reads it: unknown fields and foreign names dropped. */
function entryOf(doc: unknown): DocEntry | null {
  const d = asObject(doc);
  if (!d || !isIdForm(d.docId)) return null;
  const entry: DocEntry = {
    docId: d.docId,
    path: typeof d.path === 'string' ? d.path : null,
    name: text(d.name) ?? '',
  };
  const fields: [keyof DocEntry, unknown][] = [
    ['craft', text(d.craft)],
    ['cols', num(d.cols)],
    ['rows', num(d.rows)],
    ['pieces', num(d.pieces)],
    ['lastChangeAt', num(d.lastChangeAt)],
    ['toolId', text(d.toolId)],
    ['zoomPercent', num(d.zoomPercent)],
    ['snapshot', ownFileName(d.snapshot, d.docId, snapshotName) ?? undefined],
    ['thumb', ownFileName(d.thumb, d.docId, thumbName) ?? undefined],
    ['mtime', num(d.mtime)],
  ];
  for (const [key, value] of fields) if (value !== undefined) (entry as unknown as Record<string, unknown>)[key] = value;
  return entry;
}

export class RecoveryJournal {
  readonly instanceId: string;
  private readonly storage: JournalStorage;
  private readonly liveness: LivenessCheck;
  private readonly now: () => number;
  private readonly sleep: (ms: number) => Promise<void>;
  private readonly startTimer: (run: () => void, ms: number) => unknown;
  private readonly stopTimer: (handle: unknown) => void;
  private readonly entries = new Map<string, DocEntry>();
  private readonly goodTimes = new Map<string, number>();
  private readonly thumbs = new Map<string, Uint8Array>();
  private readonly sessionChain = new Chain();
  private readonly thumbChain = new Chain();
  private readonly editChain = new Chain();
  private timer: unknown = null;
  private running = false;
  private ended = false;
  private pending: Candidate[] = [];
  private readonly listeners = new Set<() => void>();
  /** Other sessions that were alive at start: offered once they stop. */
  private readonly watched = new Set<string>();

  constructor(options: JournalOptions) {
    this.storage = options.storage;
    this.instanceId = options.instanceId;
    this.liveness = options.liveness ?? noLiveness;
    this.now = options.now ?? (() => Date.now());
    this.sleep = options.sleep ?? sleepFor;
    this.startTimer = options.setInterval ?? ((run, ms) => setInterval(run, ms));
    this.stopTimer = options.clearInterval ?? ((h) => clearInterval(h as ReturnType<typeof setInterval>));
  }

  private get ownSession(): string {
    return sessionName(this.instanceId);
  }

  // -------------------------------------------------------------------------
  // This session

  start(): void {
    if (this.running) return;
    this.ended = false;
    this.running = true;
    void this.writeSession().catch(() => undefined);
    this.timer = this.startTimer(() => {
      void this.writeSession().catch(() => undefined);
      void this.checkWatched().catch(() => undefined);
    }, HEARTBEAT_MS);
  }

  private stopHeartbeat(): void {
    if (this.running) this.stopTimer(this.timer);
    this.running = false;
    this.timer = null;
  }

  upsert(fields: EntryFields): void {
    if (!isIdForm(fields.docId)) return;
    const current = this.entries.get(fields.docId) ?? { docId: fields.docId, path: null, name: '' };
    const next: DocEntry = { ...current };
    for (const [key, value] of Object.entries(fields)) {
      if (value !== undefined && key !== 'snapshot' && key !== 'thumb') (next as unknown as Record<string, unknown>)[key] = value;
    }
    this.entries.set(fields.docId, next);
  }

  hasEntry(tabId: string): boolean {
    return this.entries.has(tabId);
  }

  /** Whether this session's record names a recovery copy for the tab. */
  hasSnapshot(tabId: string): boolean {
    return this.entries.get(tabId)?.snapshot !== undefined;
  }

  flush(): Promise<void> {
    return this.writeSession();
  }

  /**
   * Settles once every write this journal has started has ended: thumbnails
   * (written beside the copies, not awaited by their callers), this session's
   * record and other sessions' records. A process that ends before then cuts a
   * write short and leaves its temporary file in the recovery folder.
   */
  async settled(): Promise<void> {
    await this.thumbChain.idle();
    await this.sessionChain.idle();
    await this.editChain.idle();
  }

  lastGoodAt(tabId: string): number | null {
    return this.goodTimes.get(tabId) ?? null;
  }

  private writeSession(): Promise<void> {
    if (this.ended) return Promise.resolve();
    return this.sessionChain.run(async () => {
      if (this.ended) return;
      const record = { v: SESSION_VERSION, instanceId: this.instanceId, heartbeatAt: this.now(), docs: [...this.entries.values()] };
      await this.storage.writeText('local', inFolder(RECOVERY_FOLDER, this.ownSession), JSON.stringify(record));
    });
  }

  /** Runs a write, retrying after 250 ms and 1 s while the caller still wants it. */
  private async retrying(write: () => Promise<void>, keepTrying: () => boolean): Promise<void> {
    for (let attempt = 0; ; attempt++) {
      try {
        await write();
        return;
      } catch (err) {
        const delay = RETRY_DELAYS_MS[attempt];
        if (delay === undefined || this.ended || !keepTrying()) throw err;
        await this.sleep(delay);
        if (this.ended || !keepTrying()) throw err;
      }
    }
  }

  async writeSnapshot(tabId: string, bytes: Uint8Array, keepTrying: () => boolean = () => true): Promise<void> {
    if (!isIdForm(tabId)) throw new Error('not a tab id');
    const name = snapshotName(tabId);
    await this.retrying(() => this.storage.writeBytes('local', inFolder(RECOVERY_FOLDER, name), bytes), keepTrying);
    const entry = this.entries.get(tabId);
    if (!entry) {
      // The tab went away while its copy was written: nothing may keep it.
      await this.deleteSafely([name]);
      return;
    }
    entry.snapshot = name;
    entry.lastChangeAt = this.now();
    await this.retrying(() => this.writeSession(), keepTrying);
    this.goodTimes.set(tabId, this.now());
  }

  async clearSnapshot(tabId: string): Promise<void> {
    const entry = this.entries.get(tabId);
    if (!entry?.snapshot) return;
    const name = entry.snapshot;
    this.goodTimes.delete(tabId);
    delete entry.snapshot;
    await this.writeSession();
    await this.deleteSafely([name]);
  }

  setThumbnail(tabId: string, png: Uint8Array | null | undefined): void {
    if (!png || png.byteLength === 0 || this.ended || this.thumbs.get(tabId) === png || !this.entries.has(tabId)) return;
    this.thumbs.set(tabId, png);
    const name = thumbName(tabId);
    void this.thumbChain
      .run(async () => {
        if (this.thumbs.get(tabId) !== png || this.ended) return;
        const entry = this.entries.get(tabId);
        if (!entry) return;
        if (entry.thumb !== name) {
          entry.thumb = name;
          await this.writeSession();
        }
        await this.storage.writeBytes('local', inFolder(RECOVERY_FOLDER, name), png);
        if (!this.entries.has(tabId) || this.ended) await this.deleteSafely([name]);
      })
      .catch(() => {
        if (this.thumbs.get(tabId) === png) this.thumbs.delete(tabId);
      });
  }

  async remove(tabId: string): Promise<void> {
    const entry = this.entries.get(tabId);
    this.entries.delete(tabId);
    this.goodTimes.delete(tabId);
    this.thumbs.delete(tabId);
    if (!entry) return;
    await this.writeSession();
    await this.deleteSafely(filesOf(entry));
  }

  async readOwnSnapshot(tabId: string): Promise<Uint8Array | null> {
    const name = this.entries.get(tabId)?.snapshot;
    return name ? this.storage.readBytes('local', inFolder(RECOVERY_FOLDER, name)).catch(() => null) : null;
  }

  // -------------------------------------------------------------------------
  // Deleting

  private async sessionFiles(): Promise<string[]> {
    return (await this.storage.list('local', RECOVERY_FOLDER)).filter(isSessionName);
  }

  private async readSession(file: string): Promise<SessionRead> {
    let body: string | null;
    try {
      body = await this.storage.readText('local', inFolder(RECOVERY_FOLDER, file));
    } catch {
      return 'unreadable';
    }
    if (body === null) return 'gone';
    return parseSession(body) ?? 'damaged';
  }

  /** Deletes copies and thumbnails that no entry of any session names. */
  private async deleteSafely(names: readonly string[], protectedNames: ReadonlySet<string> = new Set()): Promise<void> {
    if (names.length === 0) return;
    const named = new Set(protectedNames);
    for (const entry of this.entries.values()) for (const n of filesOf(entry)) named.add(n);
    const files = await this.sessionFiles();
    for (const record of await eachBounded(files, READS_AT_ONCE, (file) => this.readSession(file))) {
      // A record that could not be read may name any of them: nothing is deleted this time.
      if (record === 'unreadable') return;
      if (typeof record === 'object') for (const doc of record.docs) for (const n of filesOf(doc)) named.add(n);
    }
    for (const name of names) {
      if (named.has(name)) continue;
      await this.storage.remove('local', inFolder(RECOVERY_FOLDER, name));
    }
  }

  // -------------------------------------------------------------------------
  // Stopped sessions

  /**
   * Looks for the charts of stopped sessions and tidies what they left. Runs with the other edits
   * of other sessions' records, one at a time, and a clean end waits for it.
   */
  findCandidates(): Promise<Candidate[]> {
    return this.editChain.run(() => this.lookForStopped());
  }

  private async lookForStopped(): Promise<Candidate[]> {
    const now = this.now();
    const listing = await this.storage.list('local', RECOVERY_FOLDER);
    const protectedNames = new Set<string>();
    for (const entry of this.entries.values()) if (entry.snapshot) protectedNames.add(entry.snapshot);
    // The records are read, and the instances of the others asked after, several at a time; what
    // is removed or rewritten is then done one record after another.
    const files = listing.filter(isSessionName);
    const reads = await eachBounded(files, READS_AT_ONCE, (file) => this.readSession(file));
    const records = new Map<string, SessionRead>(files.map((file, i) => [file, reads[i]!]));
    const stopped = new Map<string, boolean>();
    const others = [...records].filter(
      (pair): pair is [string, SessionRecord] => pair[0] !== this.ownSession && typeof pair[1] === 'object',
    );
    const answers = await eachBounded(others, READS_AT_ONCE, ([file, record]) => this.hasStopped(file, record, now));
    others.forEach(([file], i) => stopped.set(file, answers[i]!));
    for (const [file, record] of records) {
      if (typeof record !== 'object') continue;
      if (file === this.ownSession || now - record.heartbeatAt <= RETENTION_MS) {
        for (const doc of record.docs) {
          const name = ownFileName(asObject(doc)?.snapshot, String(asObject(doc)?.docId ?? ''), snapshotName);
          if (name) protectedNames.add(name);
        }
      }
    }

    const found: Candidate[] = [];
    for (const [file, record] of records) {
      if (file === this.ownSession) continue;
      const path = inFolder(RECOVERY_FOLDER, file);
      if (record === 'damaged') {
        await this.storage.remove('local', path);
        continue;
      }
      if (typeof record !== 'object') continue;
      const age = now - record.heartbeatAt;
      if (!stopped.get(file)) {
        this.watched.add(file);
        continue;
      }
      if (age > RETENTION_MS) {
        await this.storage.remove('local', path);
        await this.deleteSafely(record.docs.flatMap(filesOf), protectedNames);
        continue;
      }
      found.push(...(await this.candidatesOf(file, record)));
    }

    // Copies that no record names, untouched for the whole retention time.
    for (const name of listing.filter(isRecoveryCopyName)) {
      if (protectedNames.has(name)) continue;
      const at = await this.storage.modifiedAt('local', inFolder(RECOVERY_FOLDER, name));
      if (at !== null && now - at > RETENTION_MS) await this.deleteSafely([name], protectedNames);
    }

    found.sort((a, b) => (b.lastChangeAt ?? 0) - (a.lastChangeAt ?? 0));
    this.setPending(found);
    return found;
  }

  /**
   * A session stops when its heartbeat is 35 s old, or at once when its
   * instance's lock is free: that process has ended, whatever the heartbeat says.
   */
  private async hasStopped(file: string, record: SessionRecord, now: number): Promise<boolean> {
    if (now - record.heartbeatAt >= ALIVE_MS) return true;
    return hasEnded(this.liveness, instanceOfSession(file));
  }

  /** The charts of a stopped session; entries that cannot be offered are dropped from its record. */
  private async candidatesOf(file: string, record: SessionRecord): Promise<Candidate[]> {
    const path = inFolder(RECOVERY_FOLDER, file);
    const v2 = record.v === SESSION_VERSION;
    const valid: DocEntry[] = [];
    const invalid: unknown[] = [];
    for (const doc of record.docs) {
      const entry = entryOf(doc);
      if (entry && (!v2 || entry.snapshot)) valid.push(entry);
      else invalid.push(doc);
    }
    if (valid.length === 0) await this.storage.remove('local', path);
    else if (invalid.length > 0) {
      await this.storage.writeText('local', path, JSON.stringify({ ...record, docs: valid })).catch(() => undefined);
    }
    await this.deleteSafely(invalid.flatMap(filesOf));
    const announced = record.announcedAt !== undefined;
    return valid.map((entry) => ({ ...entry, sessionFile: path, endedAt: record.heartbeatAt, announced }));
  }

  /**
   * Sessions seen alive at start that have stopped since: their charts join
   * the pending list at once, not only at the next start.
   */
  async checkWatched(): Promise<void> {
    if (this.watched.size === 0 || this.ended) return;
    await this.editChain.run(async () => {
      const late: Candidate[] = [];
      for (const file of [...this.watched]) {
        // A clean end under way: nothing more is rewritten (it waits for this step).
        if (this.ended) return;
        const record = await this.readSession(file);
        // Unreadable for now: asked again at the next heartbeat.
        if (record === 'unreadable') continue;
        // Gone: that instance ended cleanly (a damaged record waits for the next start).
        if (typeof record !== 'object') {
          this.watched.delete(file);
          continue;
        }
        const now = this.now();
        if (!(await this.hasStopped(file, record, now))) continue;
        this.watched.delete(file);
        if (now - record.heartbeatAt <= RETENTION_MS) late.push(...(await this.candidatesOf(file, record)));
      }
      if (late.length === 0 || this.ended) return;
      const known = new Set(this.pending.map(candidateId));
      const next = [...this.pending, ...late.filter((c) => !known.has(candidateId(c)))];
      next.sort((a, b) => (b.lastChangeAt ?? 0) - (a.lastChangeAt ?? 0));
      this.setPending(next);
    });
  }

  getPending = (): readonly Candidate[] => this.pending;

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => void this.listeners.delete(listener);
  };

  private setPending(next: Candidate[]): void {
    this.pending = next;
    for (const listener of [...this.listeners]) {
      try {
        listener();
      } catch {
        // A listener's failure is its own.
      }
    }
  }

  /** The session file a candidate came from, if it is one this program could have made. */
  private static sessionPathOf(c: Candidate): string | null {
    const prefix = `${RECOVERY_FOLDER}/`;
    return c.sessionFile.startsWith(prefix) && isSessionName(c.sessionFile.slice(prefix.length)) ? c.sessionFile : null;
  }

  async markAnnounced(candidates: readonly Candidate[]): Promise<void> {
    const ids = new Set(candidates.map(candidateId));
    this.setPending(this.pending.map((c) => (ids.has(candidateId(c)) ? { ...c, announced: true } : c)));
    const files = new Set(candidates.map(RecoveryJournal.sessionPathOf).filter((f): f is string => f !== null));
    await this.editChain.run(async () => {
      for (const file of files) {
        // A clean end under way has stopped waiting for the journal's edits: the charts are
        // offered again at the next start rather than a write being cut short by the exit.
        if (this.ended) return;
        const body = await this.storage.readText('local', file).catch(() => null);
        const record = parseSession(body);
        if (!record || record.announcedAt !== undefined) continue;
        await this.storage.writeText('local', file, JSON.stringify({ ...record, announcedAt: this.now() })).catch(() => undefined);
      }
    });
  }

  async resolve(candidates: readonly Candidate[]): Promise<void> {
    if (candidates.length === 0) return;
    const ids = new Set(candidates.map(candidateId));
    this.setPending(this.pending.filter((c) => !ids.has(candidateId(c))));
    await this.editChain.run(async () => {
      const files = new Set(candidates.map(RecoveryJournal.sessionPathOf).filter((f): f is string => f !== null));
      for (const file of files) {
        const read = await this.readSession(file.slice(RECOVERY_FOLDER.length + 1));
        // Unreadable for now: it may name charts still on offer, so it stays as it is (and its
        // copies with it, see `deleteSafely`); the resolved charts are offered again next time.
        if (read === 'unreadable') continue;
        const record = typeof read === 'object' ? read : null;
        const v2 = record?.v === SESSION_VERSION;
        const kept = (record?.docs ?? []).filter((doc) => {
          const entry = entryOf(doc);
          return entry !== null && !ids.has(`${file}|${entry.docId}`) && (!v2 || entry.snapshot !== undefined);
        });
        if (!record || kept.length === 0) await this.storage.remove('local', file);
        else await this.storage.writeText('local', file, JSON.stringify({ ...record, docs: kept }));
      }
      await this.deleteSafely(candidates.flatMap(filesOf));
    });
  }

  async readSnapshot(c: Candidate): Promise<Uint8Array | null> {
    const name = ownFileName(c.snapshot, c.docId, snapshotName);
    return name ? this.storage.readBytes('local', inFolder(RECOVERY_FOLDER, name)).catch(() => null) : null;
  }

  async readThumbnail(c: Candidate): Promise<Uint8Array | null> {
    const name = ownFileName(c.thumb, c.docId, thumbName);
    return name ? this.storage.readBytes('local', inFolder(RECOVERY_FOLDER, name)).catch(() => null) : null;
  }

  // -------------------------------------------------------------------------
  // Closing and quitting

  /** Captures what closing these tabs and resolving these candidates would delete. */
  async park(tabIds: readonly string[], retained: readonly Candidate[]): Promise<RestoreStep> {
    const entries = tabIds.flatMap((id) => {
      const e = this.entries.get(id);
      return e ? [[id, { ...e }] as const] : [];
    });
    const goods = tabIds.flatMap((id) => (this.goodTimes.has(id) ? [[id, this.goodTimes.get(id)!] as const] : []));
    const thumbs = tabIds.flatMap((id) => (this.thumbs.has(id) ? [[id, this.thumbs.get(id)!] as const] : []));
    const wasRunning = this.running;
    const pending = [...this.pending];
    const sessions = new Map<string, string>();
    for (const file of new Set(retained.map(RecoveryJournal.sessionPathOf).filter((f): f is string => f !== null))) {
      const body = await this.storage.readText('local', file).catch(() => null);
      if (body !== null) sessions.set(file, body);
    }
    const fileBytes = new Map<string, Uint8Array>();
    const names = [...entries.flatMap(([, e]) => filesOf(e)), ...retained.flatMap(filesOf)];
    for (const name of new Set(names)) {
      const bytes = await this.storage.readBytes('local', inFolder(RECOVERY_FOLDER, name)).catch(() => null);
      if (bytes) fileBytes.set(name, bytes);
    }
    const retainedIds = new Set(retained.map(candidateId));

    return async () => {
      this.ended = false;
      for (const [name, bytes] of fileBytes) {
        await this.storage.writeBytes('local', inFolder(RECOVERY_FOLDER, name), bytes).catch(() => undefined);
      }
      for (const [id, entry] of entries) this.entries.set(id, entry);
      for (const [id, at] of goods) this.goodTimes.set(id, at);
      for (const [id, png] of thumbs) this.thumbs.set(id, png);
      await this.editChain.run(async () => {
        for (const [file, body] of sessions) {
          const saved = parseSession(body);
          if (!saved) continue;
          const now = parseSession(await this.storage.readText('local', file).catch(() => null));
          const present = new Set((now?.docs ?? []).map((d) => entryOf(d)?.docId));
          const back = saved.docs.filter((d) => {
            const entry = entryOf(d);
            return entry !== null && retainedIds.has(`${file}|${entry.docId}`) && !present.has(entry.docId);
          });
          const record = now ? { ...now, docs: [...now.docs, ...back] } : saved;
          await this.storage.writeText('local', file, JSON.stringify(record)).catch(() => undefined);
        }
      });
      // Charts found since the park (the look at start still running, a watched session
      // stopping) stay on offer beside those put back.
      const parkedIds = new Set(pending.map(candidateId));
      const since = this.pending.filter((c) => !parkedIds.has(candidateId(c)));
      const back = [...pending, ...since].sort((a, b) => (b.lastChangeAt ?? 0) - (a.lastChangeAt ?? 0));
      this.setPending(back);
      await this.writeSession().catch(() => undefined);
      if (wasRunning) this.start();
    };
  }

  /** A clean end: no session record and no copies of this instance stay behind. */
  async endCleanly(): Promise<void> {
    this.stopHeartbeat();
    this.ended = true;
    // Thumbnails not yet started are dropped (their steps see `ended`); those
    // under way, and a stopped session's record being rewritten, are waited for.
    await this.settled();
    await this.storage.remove('local', inFolder(RECOVERY_FOLDER, this.ownSession));
    const former = [...this.entries.values()].flatMap(filesOf);
    this.entries.clear();
    this.goodTimes.clear();
    this.thumbs.clear();
    await this.deleteSafely(former);
  }

  /** Stops the heartbeat without ending the session (tests, and a page going away). */
  stop(): void {
    this.stopHeartbeat();
  }
}
