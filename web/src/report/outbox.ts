// Reports waiting to be sent: one JSON file per report in "support-outbox" of
// the local-data folder, sent oldest first by one flush at a time at start, when
// the computer comes back online, when the window gets focus and every five
// minutes while any wait. A report is thrown away only when the service
// refuses it for good; a busy or unreachable service keeps it waiting.
import type { StorageService } from '../services/storage';
import type { ReportRequest } from './build';
import { refusedForGood, type SendOutcome } from './send';

export const OUTBOX_FOLDER = 'support-outbox';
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
  storage: Pick<StorageService, 'readText' | 'writeText' | 'list' | 'remove'>;
  send(request: ReportRequest): Promise<SendOutcome>;
  /** The service is switched on and the web API is there. */
  usable(): boolean;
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

  /** Reads the folder, deleting whatever is not a readable entry of ours. */
  async load(): Promise<void> {
    const { storage } = this.deps;
    const names = await storage.list('local', OUTBOX_FOLDER).catch(() => [] as string[]);
    const found: OutboxEntry[] = [];
    for (const name of names) {
      const m = ENTRY_FILE.exec(name);
      const entry = m ? readEntry(await storage.readText('local', `${OUTBOX_FOLDER}/${name}`).catch(() => null), m[1]) : null;
      if (!entry) {
        await storage.remove('local', `${OUTBOX_FOLDER}/${name}`).catch(() => undefined);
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
    if (!this.deps.usable()) return;
    for (const { id } of [...this.entries]) {
      if (this.cancelled.has(id) || !this.entries.some((e) => e.id === id)) continue;
      const entry = readEntry(await this.deps.storage.readText('local', pathOf(id)).catch(() => null), id);
      if (!entry) {
        await this.removeFile(id);
        this.drop(id);
        continue;
      }
      const attempt = this.deps.send(entry.request).catch((): SendOutcome => ({ kind: 'unreached', status: null }));
      this.sending = { id, attempt };
      const outcome = await attempt;
      this.sending = null;
      if (outcome.kind === 'sent') {
        await this.removeFile(id);
        this.drop(id);
        this.deps.log.info('report.queue.sent', { kind: entry.kind });
        // A cancel that waited on this attempt tells the user itself.
        if (!this.cancelled.has(id)) {
          if (outcome.ticket) this.deps.notify('report.queue.sentRef', { ref: outcome.ticket });
          else this.deps.notify('report.queue.sent');
        }
        continue;
      }
      if (!refusedForGood(outcome)) return;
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
