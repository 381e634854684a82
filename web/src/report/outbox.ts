// Reports waiting to be sent: one JSON file per report in "support-outbox" of
// the local-data folder, sent oldest first by one flush at a time at start, when
// the computer comes back online, when the window gets focus and every five
// minutes while any wait. A report is thrown away only when the service
// refuses it for good; a busy, switched-off or unreachable service keeps it
// waiting. A file that is not a report this program would send (planted or
// damaged) is moved aside, byte for byte, and never sent.
import type { StorageService } from '../services/storage';
import type { ReportRequest } from './build';
import type { ReportLimits } from './limits';
import { checkedRequest } from './request-check';
import { refusedForGood, type SendOutcome } from './send';

export const OUTBOX_FOLDER = 'support-outbox';
/** Where refused outbox files are kept, out of the outbox's way. */
export const OUTBOX_REFUSED_FOLDER = 'support-outbox-refused';
export const OUTBOX_FLUSH_EVERY_MS = 300_000;
const ENTRY_FILE = /^([a-z0-9-]{8,64})\.json$/;
const ENTRY_ID = /^[a-z0-9-]{8,64}$/;

export interface OutboxEntry {
  id: string;
  queuedAt: string;
  kind: string;
}

interface StoredEntry extends OutboxEntry {
  v: 1;
  request: ReportRequest;
}

export interface OutboxDeps {
  storage: Pick<StorageService, 'readText' | 'writeText' | 'readBytes' | 'writeBytes' | 'list' | 'remove'>;
  send(request: ReportRequest): Promise<SendOutcome>;
  /** What the service accepts now; its `usable` says it is switched on and the web API is there. */
  limits(): ReportLimits;
  randomId(): string;
  now(): number;
  log: { info(event: string, fields?: Record<string, unknown>): void; warn(event: string, fields?: Record<string, unknown>): void };
  /** Tells the user what happened to a waiting report, by string key. */
  notify(key: 'report.queue.sent' | 'report.queue.sentRef' | 'report.queue.dropped' | 'report.queue.tooLate' | 'report.queue.cancelled', vars?: { ref: string }): void;
}

export interface OutboxEvents {
  on(event: 'online' | 'focus', listener: () => void): () => void;
  every(ms: number, run: () => void): () => void;
}

const pathOf = (id: string) => `${OUTBOX_FOLDER}/${id}.json`;

/** The stored entry when the file text is one of ours with that id, else null. */
export function readEntry(text: string | null, id: string): StoredEntry | null {
  if (text === null) return null;
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return null;
  }
  if (value === null || typeof value !== 'object') return null;
  const e = value as Record<string, unknown>;
  const request = e.request as Record<string, unknown> | null | undefined;
  if (e.v !== 1 || e.id !== id || typeof e.queuedAt !== 'string' || typeof e.kind !== 'string') return null;
  if (request === null || typeof request !== 'object' || typeof request.description !== 'string') return null;
  return e as unknown as StoredEntry;
}

export class Outbox {
  private entries: OutboxEntry[] = [];
  private readonly listeners = new Set<() => void>();
  private flushing: Promise<void> | null = null;
  /** The entry being sent and the attempt's outcome. */
  private sending: { id: string; attempt: Promise<SendOutcome> } | null = null;
  private readonly cancelled = new Set<string>();
  /** Refused files that could not be moved aside: left where they are, never sent. */
  private readonly refused = new Set<string>();

  constructor(private readonly deps: OutboxDeps) {}

  list(): readonly OutboxEntry[] {
    return this.entries;
  }

  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  private setEntries(next: OutboxEntry[]): void {
    const same = next.length === this.entries.length && next.every((e, i) => e.id === this.entries[i].id);
    this.entries = next;
    if (!same) for (const l of [...this.listeners]) l();
  }

  private drop(id: string): void {
    this.setEntries(this.entries.filter((e) => e.id !== id));
  }

  private async removeFile(id: string): Promise<void> {
    await this.deps.storage.remove('local', pathOf(id)).catch(() => undefined);
  }

  /** Moves a refused entry's file aside byte for byte; when that fails it stays, and is skipped. */
  private async setAside(id: string): Promise<void> {
    const { storage } = this.deps;
    this.refused.add(id);
    try {
      const bytes = await storage.readBytes('local', pathOf(id));
      if (bytes) await storage.writeBytes('local', `${OUTBOX_REFUSED_FOLDER}/${this.deps.now()}-${id}.json`, bytes);
      await storage.remove('local', pathOf(id));
      this.refused.delete(id);
      this.deps.log.warn('report.queue.setAside', { moved: true });
    } catch {
      this.deps.log.warn('report.queue.setAside', { moved: false });
    }
    this.drop(id);
  }

  /** Reads the folder: files not named as entries are deleted, entries that do not read back are set aside. */
  async load(): Promise<void> {
    const { storage } = this.deps;
    const names = await storage.list('local', OUTBOX_FOLDER).catch(() => [] as string[]);
    const found: OutboxEntry[] = [];
    for (const name of names) {
      const m = ENTRY_FILE.exec(name);
      if (!m) {
        await storage.remove('local', `${OUTBOX_FOLDER}/${name}`).catch(() => undefined);
        continue;
      }
      if (this.refused.has(m[1])) continue;
      const text = await storage.readText('local', `${OUTBOX_FOLDER}/${name}`).catch(() => undefined);
      if (text === undefined || text === null) continue;
      const entry = readEntry(text, m[1]);
      if (!entry) {
        await this.setAside(m[1]);
        continue;
      }
      if (!this.cancelled.has(entry.id)) found.push({ id: entry.id, queuedAt: entry.queuedAt, kind: entry.kind });
    }
    found.sort((a, b) => (a.queuedAt < b.queuedAt ? -1 : a.queuedAt > b.queuedAt ? 1 : 0));
    this.setEntries(found);
  }

  async enqueue(request: ReportRequest): Promise<string> {
    const id = this.deps.randomId().toLowerCase();
    if (!ENTRY_ID.test(id)) throw new Error('the report id is not usable as a file name');
    const entry: StoredEntry = { v: 1, id, queuedAt: new Date(this.deps.now()).toISOString(), kind: request.kind, request };
    await this.deps.storage.writeText('local', pathOf(id), JSON.stringify(entry));
    this.setEntries([...this.entries, { id, queuedAt: entry.queuedAt, kind: entry.kind }]);
    return id;
  }

  /** Sends what waits; a flush asked for while one runs joins it. */
  flush(): Promise<void> {
    if (!this.flushing) {
      this.flushing = this.runFlush().finally(() => {
        this.flushing = null;
      });
    }
    return this.flushing;
  }

  private async runFlush(): Promise<void> {
    await this.load();
    const limits = this.deps.limits();
    if (!limits.usable) return;
    for (const { id } of [...this.entries]) {
      if (this.cancelled.has(id) || !this.entries.some((e) => e.id === id)) continue;
      const text = await this.deps.storage.readText('local', pathOf(id)).catch(() => undefined);
      if (text === null) {
        this.drop(id);
        continue;
      }
      if (text === undefined) return;
      const entry = readEntry(text, id);
      const request = entry && entry.kind === (entry.request as { kind?: unknown }).kind ? checkedRequest(entry.request, limits) : null;
      if (!request) {
        await this.setAside(id);
        continue;
      }
      const attempt = this.deps.send(request).catch((): SendOutcome => ({ kind: 'unreached', status: null }));
      this.sending = { id, attempt };
      const outcome = await attempt;
      this.sending = null;
      if (outcome.kind === 'sent') {
        await this.removeFile(id);
        this.drop(id);
        this.deps.log.info('report.queue.sent', { kind: request.kind });
        // A cancel that waited on this attempt tells the user itself.
        if (!this.cancelled.has(id)) {
          if (outcome.ticket) this.deps.notify('report.queue.sentRef', { ref: outcome.ticket });
          else this.deps.notify('report.queue.sent');
        }
        continue;
      }
      // Switched off is not a verdict on the report, whatever the status says.
      if (outcome.kind === 'off' || !refusedForGood(outcome)) return;
      await this.removeFile(id);
      this.drop(id);
      this.deps.log.warn('report.queue.dropped', { reason: outcome.kind, status: outcome.status });
      if (!this.cancelled.has(id)) this.deps.notify('report.queue.dropped');
    }
  }

  /** Cancels a waiting report; one being sent is awaited, and may already have gone. */
  async cancel(id: string): Promise<'sent' | 'cancelled'> {
    this.cancelled.add(id);
    try {
      if (this.sending?.id === id) {
        const outcome = await this.sending.attempt;
        if (outcome.kind === 'sent') {
          this.deps.notify('report.queue.tooLate');
          return 'sent';
        }
      }
      await this.removeFile(id);
      this.drop(id);
      this.deps.log.info('report.queue.cancelled');
      this.deps.notify('report.queue.cancelled');
      return 'cancelled';
    } finally {
      // Ids are random; forgetting keeps the set small once the file is gone.
      setTimeout(() => this.cancelled.delete(id), 0);
    }
  }

  /** Loads and flushes, then flushes again when online, on focus and every five minutes while entries wait. */
  start(events: OutboxEvents): () => void {
    void this.flush();
    const again = () => void this.flush();
    const stops = [
      events.on('online', again),
      events.on('focus', again),
      events.every(OUTBOX_FLUSH_EVERY_MS, () => {
        if (this.entries.length) again();
      }),
    ];
    return () => stops.forEach((stop) => stop());
  }
}

/** The window's own events for the outbox. */
export function windowOutboxEvents(win: Window): OutboxEvents {
  return {
    on(event, listener) {
      win.addEventListener(event, listener);
      return () => win.removeEventListener(event, listener);
    },
    every(ms, run) {
      const timer = win.setInterval(run, ms);
      return () => win.clearInterval(timer);
    },
  };
}
