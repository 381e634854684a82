/**
 * The share store of one window: the share records of every chart, the calls
 * that change them, and the progress sync of a followed chart. It notifies
 * its subscribers and raises its version after every change; the records file
 * is written whole after each change, the writes landing in order.
 */
import type { ProgressRecord, ProgressUnit, SubjectKind } from '../progress';
import { readPersonFile, type PersonFileLog, type PersonFileStorage } from '../storage/person-file';
import { WriteQueue } from '../storage/person-file-store';
import type { ShareNote } from './answers';
import { isClientPatternId, type CreatedLink, type ShareClient } from './client';
import { fail, succeed, type ShareResult } from './problems';
import { changesToSend, elsewhere, keptRecord, recordOf, sameRecord, type Elsewhere } from './progress-sync';
import {
  ENDED_TESTS_FILE,
  endedTestsText,
  parseEndedTests,
  parseShares,
  SHARES_FILE,
  sharesText,
  type EndedTests,
  type FollowRecord,
  type ShareEntry,
  type ShareLink,
  type ShareRecords,
  type TestRecord,
} from './records';
import { rowHash, snapshotRowCount, type ShareSnapshot } from './snapshot';

export interface ShareConfig {
  enabled: boolean;
  testerLinks: boolean;
  phoneFollow: boolean;
  maxLinksPerPattern: number;
  testerLinkDays: { default: number; max: number };
  syncSeconds: number;
}

export interface ProgressSubject {
  kind: SubjectKind;
  key: string;
  name: string;
}

/** What the store needs of the progress store. */
export interface ShareProgressStore {
  get(key: string): ProgressRecord | null;
  put(kind: SubjectKind, key: string, name: string, record: ProgressRecord): boolean;
}

export interface ShareStoreOptions {
  client: ShareClient;
  storage: PersonFileStorage | null;
  log?: PersonFileLog | null;
  config: () => ShareConfig;
  progress: ShareProgressStore;
  now?: () => number;
}

const LOCAL = 'local';

const linkOf = (made: CreatedLink): ShareLink => ({
  id: made.link.id,
  label: made.link.label,
  token: made.token,
  url: made.url,
  expiresAt: made.link.expiresAt,
  revokedAt: made.link.revokedAt,
  firstUsedAt: made.link.firstUsedAt,
});

/**
 * One file of the store: read at load; an unreadable one is copied aside
 * before anything is written, and when that copy fails the file is left as it
 * is and never written this session.
 */
class StoreFile<T> {
  private readonly writes = new WriteQueue();
  private blocked = false;

  constructor(
    private readonly storage: PersonFileStorage | null,
    private readonly log: PersonFileLog | null,
    private readonly name: string,
    private readonly now: () => number,
  ) {}

  async read(parse: (raw: unknown) => ReturnType<typeof parseShares> | ReturnType<typeof parseEndedTests>): Promise<T | null> {
    if (!this.storage) return null;
    const outcome = await readPersonFile(this.storage, this.name, parse as never, { root: LOCAL, log: this.log, now: this.now });
    if (outcome.kind === 'unreadable' && outcome.backup === null) {
      // Either reading failed or the copy aside did: the file stays as it is.
      this.blocked = true;
      return null;
    }
    return outcome.kind === 'ok' ? (outcome.value as T) : null;
  }

  write(text: string): Promise<void> {
    const storage = this.storage;
    if (!storage || this.blocked) return Promise.resolve();
    return this.writes
      .run(
        () => storage.writeText(LOCAL, this.name, text),
        (outcome) => {
          if (!outcome.ok) this.log?.error('share.writeFailed', { file: this.name, message: outcome.message });
        },
      )
      .then(() => undefined);
  }

  flush(): Promise<void> {
    return this.writes.flush();
  }
}

export class ShareStore {
  private records: ShareRecords = new Map();
  private ended: EndedTests = new Map();
  private endedLoaded = false;
  private readonly checking = new Set<string>();
  private readonly listeners = new Set<() => void>();
  private readonly shares: StoreFile<ShareRecords>;
  private readonly endedFile: StoreFile<EndedTests>;
  private readonly client: ShareClient;
  private readonly progress: ShareProgressStore;
  private readonly log: PersonFileLog | null;
  private readonly now: () => number;
  private loading: Promise<void> | null = null;
  version = 0;

  constructor(private readonly options: ShareStoreOptions) {
    this.client = options.client;
    this.progress = options.progress;
    this.log = options.log ?? null;
    this.now = options.now ?? Date.now;
    this.shares = new StoreFile(options.storage, this.log, SHARES_FILE, this.now);
    this.endedFile = new StoreFile(options.storage, this.log, ENDED_TESTS_FILE, this.now);
  }

  load(): Promise<void> {
    this.loading ??= (async () => {
      const read = await this.shares.read(parseShares);
      if (read && this.records.size === 0) {
        this.records = read;
        this.changed(false);
      }
    })();
    return this.loading;
  }

  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  get enabled(): boolean {
    return this.options.config().enabled;
  }

  get config(): ShareConfig {
    return this.options.config();
  }

  test(c: string): TestRecord | null {
    return this.records.get(c)?.test ?? null;
  }

  follow(c: string): FollowRecord | null {
    return this.records.get(c)?.follow ?? null;
  }

  isChecking(c: string): boolean {
    return this.checking.has(c);
  }

  async flush(): Promise<void> {
    await this.loading;
    await this.shares.flush();
    await this.endedFile.flush();
  }

  // -------------------------------------------------------------------------
  // Pattern tests

  async startTest(c: string, snapshot: ShareSnapshot, labels: readonly string[], days: number): Promise<ShareResult<TestRecord>> {
    await this.load();
    if (!isClientPatternId(c)) return fail('bad');
    const put = await this.client.put(c, 'test', snapshot);
    if (!put.ok) return put;
    const earlier = this.test(c);
    const carried = earlier?.links.filter((l) => l.revokedAt === null) ?? [];
    const record: TestRecord = {
      patternId: put.value.pattern.id,
      title: snapshot.title,
      version: put.value.pattern.version,
      links: [...carried],
      notes: earlier?.notes ?? [],
      notesSince: null,
      seen: earlier?.seen ?? [],
      rowHashes: snapshot.rows.map(rowHash),
    };
    const made: ShareLink[] = [];
    for (const label of labels) {
      const link = await this.client.createLink(record.patternId, { label, days });
      if (!link.ok) {
        await this.undoLinks(c, record, carried, made);
        return link;
      }
      made.push(linkOf(link.value));
      record.links.push(made[made.length - 1]);
    }
    this.setEntry(c, { test: record });
    this.log?.info('share.test.started', { testers: labels.length, rows: snapshotRowCount(snapshot) });
    return succeed(record);
  }

  /**
   * A later link failed: the links this call made are revoked so that no
   * working link goes unrecorded; the pattern is ended when no link is left.
   * A link whose revoke fails is kept in the record.
   */
  private async undoLinks(c: string, record: TestRecord, carried: ShareLink[], made: ShareLink[]): Promise<void> {
    const kept: ShareLink[] = [];
    for (const link of made) {
      const revoked = await this.client.revoke(link.id);
      if (!revoked.ok && revoked.problem.kind !== 'notFound') kept.push(link);
    }
    if (carried.length === 0 && kept.length === 0) {
      await this.client.end(record.patternId);
      return;
    }
    if (kept.length > 0) this.setEntry(c, { test: { ...record, links: [...carried, ...kept] } });
  }

  async addTester(c: string, label: string, days: number): Promise<ShareResult<ShareLink>> {
    await this.load();
    const test = this.test(c);
    if (!test) return fail('notFound');
    const made = await this.client.createLink(test.patternId, { label, days });
    if (!made.ok) return made;
    const link = linkOf(made.value);
    this.updateTest(c, (t) => ({ ...t, links: [...t.links, link] }));
    return succeed(link);
  }

  async removeTester(c: string, linkId: string): Promise<ShareResult<true>> {
    await this.load();
    const result = await this.client.revoke(linkId);
    if (!result.ok && result.problem.kind !== 'notFound') return result;
    const at = new Date(this.now()).toISOString();
    this.updateTest(c, (t) => ({ ...t, links: t.links.map((l) => (l.id === linkId && l.revokedAt === null ? { ...l, revokedAt: at } : l)) }));
    return succeed(true);
  }

  async sendUpdate(c: string, snapshot: ShareSnapshot): Promise<ShareResult<number>> {
    await this.load();
    if (!this.test(c)) return fail('notFound');
    const put = await this.client.put(c, 'test', snapshot);
    if (!put.ok) return put;
    const version = put.value.pattern.version;
    this.updateTest(c, (t) => ({ ...t, version, title: snapshot.title, rowHashes: snapshot.rows.map(rowHash) }));
    return succeed(version);
  }

  async endTest(c: string): Promise<ShareResult<ShareNote[]>> {
    await this.load();
    const test = this.test(c);
    if (!test) return succeed([]);
    await this.refreshNotes(c);
    const notes = this.test(c)?.notes ?? test.notes;
    const ended = await this.client.end(test.patternId);
    if (!ended.ok && ended.problem.kind !== 'notFound') return ended;
    await this.keepEndedNotes(c, notes);
    const entry = { ...this.records.get(c) };
    delete entry.test;
    this.setEntry(c, entry);
    return succeed(notes);
  }

  private async keepEndedNotes(c: string, notes: readonly ShareNote[]): Promise<void> {
    if (!this.endedLoaded) {
      this.endedLoaded = true;
      this.ended = (await this.endedFile.read(parseEndedTests)) ?? new Map();
    }
    this.ended.set(c, [...(this.ended.get(c) ?? []), ...notes]);
    void this.endedFile.write(endedTestsText(this.ended));
  }

  async refreshNotes(c: string): Promise<ShareResult<number>> {
    await this.load();
    const test = this.test(c);
    if (!test) return succeed(0);
    const first = test.notesSince === null;
    if (first && !this.checking.has(c)) {
      this.checking.add(c);
      this.changed(false);
    }
    try {
      const result = await this.client.notes(test.patternId, test.notesSince);
      if (!result.ok) {
        if (result.problem.kind === 'notFound') {
          const at = new Date(this.now()).toISOString();
          this.updateTest(c, (t) => ({ ...t, links: t.links.map((l) => (l.revokedAt === null ? { ...l, revokedAt: at } : l)) }));
        }
        return result;
      }
      const { notes, serverTime } = result.value;
      this.updateTest(c, (t) => {
        const byId = new Map(t.notes.map((n) => [n.id, n]));
        for (const n of notes) byId.set(n.id, n);
        const merged = [...byId.values()].sort((a, b) => (a.createdAt < b.createdAt ? -1 : a.createdAt > b.createdAt ? 1 : 0));
        return { ...t, notes: merged, notesSince: serverTime };
      });
      return succeed(notes.length);
    } finally {
      if (first && this.checking.delete(c)) this.changed(false);
    }
  }

  markSeen(c: string): void {
    const test = this.test(c);
    if (!test) return;
    const seen = test.notes.map((n) => n.id);
    if (seen.length === test.seen.length && seen.every((id, i) => id === test.seen[i])) return;
    this.updateTest(c, (t) => ({ ...t, seen }));
  }

  newCount(c: string): number {
    const test = this.test(c);
    if (!test) return 0;
    const seen = new Set(test.seen);
    return test.notes.filter((n) => n.status === 'open' && !seen.has(n.id)).length;
  }

  reply(c: string, noteId: string, text: string): Promise<ShareResult<ShareNote>> {
    return this.changeNote(c, noteId, { reply: text });
  }

  setResolved(c: string, noteId: string, resolved: boolean): Promise<ShareResult<ShareNote>> {
    return this.changeNote(c, noteId, { status: resolved ? 'resolved' : 'open' });
  }

  private async changeNote(c: string, noteId: string, change: { status?: 'open' | 'resolved'; reply?: string }): Promise<ShareResult<ShareNote>> {
    await this.load();
    const result = await this.client.updateNote(noteId, change);
    if (!result.ok) return result;
    const note = result.value;
    this.updateTest(c, (t) => ({ ...t, notes: t.notes.map((n) => (n.id === noteId ? note : n)) }));
    return result;
  }

  rowChanged(c: string, note: ShareNote): boolean {
    if (note.rowIndex === null || note.rowHash === null) return false;
    const stored = this.test(c)?.rowHashes[note.rowIndex];
    return stored !== undefined && stored !== note.rowHash;
  }

  // -------------------------------------------------------------------------
  // Following on a phone

  async startFollow(c: string, snapshot: ShareSnapshot, subject: ProgressSubject): Promise<ShareResult<ShareLink>> {
    await this.load();
    if (!isClientPatternId(c)) return fail('bad');
    const put = await this.client.put(c, 'follow', snapshot);
    if (!put.ok) return put;
    const stored = this.follow(c);
    const patternId = put.value.pattern.id;
    let link = stored?.link ?? null;
    const usable =
      link !== null &&
      stored?.patternId === patternId &&
      link.revokedAt === null &&
      link.expiresAt !== null &&
      Date.parse(link.expiresAt) > this.now();
    if (!usable) {
      const made = await this.client.createLink(patternId);
      if (!made.ok) return made;
      link = linkOf(made.value);
    }
    this.setEntry(c, { ...this.records.get(c), follow: { patternId, link, version: put.value.pattern.version, base: stored?.base ?? null } });
    await this.syncFollow(c, subject, snapshotRowCount(snapshot), snapshot.unit);
    return succeed(link!);
  }

  async stopFollow(c: string): Promise<ShareResult<true>> {
    await this.load();
    const follow = this.follow(c);
    if (!follow) return succeed(true);
    const ended = await this.client.end(follow.patternId);
    if (!ended.ok && ended.problem.kind !== 'notFound') return ended;
    const entry = { ...this.records.get(c) };
    delete entry.follow;
    this.setEntry(c, entry);
    return succeed(true);
  }

  async updateFollowSnapshot(c: string, snapshot: ShareSnapshot, subject: ProgressSubject): Promise<ShareResult<number[]>> {
    await this.load();
    if (!this.follow(c)) return succeed([]);
    const put = await this.client.put(c, 'follow', snapshot);
    if (!put.ok) return put;
    this.updateFollow(c, (f) => ({ ...f, version: put.value.pattern.version }));
    await this.syncFollow(c, subject, snapshotRowCount(snapshot), snapshot.unit);
    return succeed(put.value.changedRows);
  }

  async refreshFollowLink(c: string): Promise<ShareResult<boolean>> {
    await this.load();
    const follow = this.follow(c);
    if (!follow?.link) return succeed(false);
    if (follow.link.firstUsedAt !== null) return succeed(true);
    const detail = await this.client.detail(follow.patternId);
    if (!detail.ok) return detail;
    const linkId = follow.link.id;
    const answer = detail.value.links.find((l) => l.id === linkId);
    if (!answer?.firstUsedAt) return succeed(false);
    const firstUsedAt = answer.firstUsedAt;
    this.updateFollow(c, (f) => (f.link?.id === linkId ? { ...f, link: { ...f.link, firstUsedAt } } : f));
    return succeed(true);
  }

  async syncFollow(c: string, subject: ProgressSubject, total: number, unit: ProgressUnit): Promise<ShareResult<Elsewhere>> {
    await this.load();
    const follow = this.follow(c);
    if (!follow) return succeed({ markedElsewhere: [], movedElsewhere: false });
    const local = this.progress.get(subject.key);
    const base = follow.base ? recordOf(follow.base) : null;
    const sent = changesToSend(local, base);
    const result = sent ? await this.client.pushProgress(follow.patternId, sent) : await this.client.progress(follow.patternId);
    if (!result.ok) return result;
    const answer = recordOf(result.value.progress);
    const outcome = elsewhere(answer, base, sent);
    const kept = keptRecord(answer, total, unit);
    if (!sameRecord(this.progress.get(subject.key), kept)) this.progress.put(subject.kind, subject.key, subject.name, kept);
    const patternId = follow.patternId;
    this.updateFollow(c, (f) => (f.patternId === patternId ? { ...f, base: result.value.progress } : f));
    return succeed(outcome);
  }

  // -------------------------------------------------------------------------

  private updateTest(c: string, change: (t: TestRecord) => TestRecord): void {
    const entry = this.records.get(c);
    if (!entry?.test) return;
    this.setEntry(c, { ...entry, test: change(entry.test) });
  }

  private updateFollow(c: string, change: (f: FollowRecord) => FollowRecord): void {
    const entry = this.records.get(c);
    if (!entry?.follow) return;
    this.setEntry(c, { ...entry, follow: change(entry.follow) });
  }

  private setEntry(c: string, entry: ShareEntry): void {
    const next: ShareRecords = new Map(this.records);
    if (entry.test || entry.follow) next.set(c, entry);
    else next.delete(c);
    this.records = next;
    this.changed(true);
  }

  private changed(write: boolean): void {
    this.version++;
    if (write) {
      void this.shares.write(sharesText(this.records));
    }
    for (const listener of [...this.listeners]) listener();
  }
}
