// Chart leases: one lock file per chart that a running instance edits,
// refreshed every 10 s. A lease not refreshed for 30 s, or whose instance's
// lock tells that its process has ended, is stale and is taken over through
// an exclusive claim file, so only one instance ever wins it.
import { fnv1aUnits, hex8 } from '../core/fnv1a';
import type { StorageService } from '../services/storage';
import { hasEnded, noLiveness, type LivenessCheck } from './liveness';
import { LOCKS_FOLDER, inFolder, isIdForm } from './names';

export type LockStorage = Pick<StorageService, 'createExclusive' | 'readText' | 'writeText' | 'remove' | 'modifiedAt'>;
export type LeaseAnswer = 'acquired' | 'held' | 'unavailable';
export type VerifyAnswer = 'ok' | 'lost' | 'unknown';

export const LEASE_STALE_MS = 30_000;
export const LEASE_HEARTBEAT_MS = 10_000;
export const UNREADABLE_RESPECT_MS = 30_000;
export const LEASE_ATTEMPTS = 3;
export const CLAIM_NAMES = 8;

interface LeaseRecord {
  instanceId: string;
  heartbeatAt: number;
  /** The chart's key: two keys whose lock names collide never share a lease. */
  key?: string;
}

export function lockFileName(key: string, caseInsensitive = false): string {
  return `${hex8(fnv1aUnits(caseInsensitive ? key.toLowerCase() : key))}.json`;
}

function parseLease(text: string | null): LeaseRecord | null {
  if (text === null) return null;
  try {
    const v = JSON.parse(text) as Record<string, unknown> | null;
    if (typeof v !== 'object' || v === null || Array.isArray(v)) return null;
    if (typeof v.instanceId !== 'string' || typeof v.heartbeatAt !== 'number' || !Number.isFinite(v.heartbeatAt)) return null;
    return { instanceId: v.instanceId, heartbeatAt: v.heartbeatAt, ...(typeof v.key === 'string' ? { key: v.key } : {}) };
  } catch {
    return null;
  }
}

function claimedAt(text: string | null): number {
  try {
    const at = (JSON.parse(text ?? '') as { at?: unknown } | null)?.at;
    return typeof at === 'number' && Number.isFinite(at) ? at : 0;
  } catch {
    return 0;
  }
}

export interface ChartLocksOptions {
  storage: LockStorage;
  instanceId: string;
  caseInsensitive?: boolean;
  /** Without it every other lease follows the 30 s rule alone. */
  liveness?: LivenessCheck;
  now?: () => number;
  setInterval?: (run: () => void, ms: number) => unknown;
  clearInterval?: (handle: unknown) => void;
}

export class ChartLocks {
  private readonly storage: LockStorage;
  private readonly instanceId: string;
  private readonly caseInsensitive: boolean;
  private readonly liveness: LivenessCheck;
  private readonly now: () => number;
  private readonly startTimer: (run: () => void, ms: number) => unknown;
  private readonly stopTimer: (handle: unknown) => void;
  /** Lock file name → the key this instance holds it for. */
  private readonly held = new Map<string, string>();
  /** Lock file name → when this instance first found it unreadable (used when its time cannot be read). */
  private readonly firstSeenUnreadable = new Map<string, number>();
  private readonly lostListeners = new Set<(key: string) => void>();
  private timer: unknown = null;
  private ticking = false;
  private passRunning = false;

  constructor(options: ChartLocksOptions) {
    this.storage = options.storage;
    this.instanceId = options.instanceId;
    this.caseInsensitive = options.caseInsensitive ?? false;
    this.liveness = options.liveness ?? noLiveness;
    this.now = options.now ?? (() => Date.now());
    this.startTimer = options.setInterval ?? ((run, ms) => setInterval(run, ms));
    this.stopTimer = options.clearInterval ?? ((h) => clearInterval(h as ReturnType<typeof setInterval>));
  }

  private pathOf(name: string): string {
    return inFolder(LOCKS_FOLDER, name);
  }

  private nameOf(key: string): string {
    return lockFileName(key, this.caseInsensitive);
  }

  private sameKey(a: string, b: string): boolean {
    return this.caseInsensitive ? a.toLowerCase() === b.toLowerCase() : a === b;
  }

  private recordText(key: string): string {
    return JSON.stringify({ instanceId: this.instanceId, heartbeatAt: this.now(), key });
  }

  /** A record this instance wrote for this key (one without a key is taken at its name). */
  private isMine(record: LeaseRecord | null, key: string): boolean {
    return record !== null && record.instanceId === this.instanceId && (record.key === undefined || this.sameKey(record.key, key));
  }

  isHeld(key: string): boolean {
    const held = this.held.get(this.nameOf(key));
    return held !== undefined && this.sameKey(held, key);
  }

  async acquire(key: string): Promise<boolean> {
    return (await this.acquireLease(key)) === 'acquired';
  }

  async acquireLease(key: string): Promise<LeaseAnswer> {
    const name = this.nameOf(key);
    const heldFor = this.held.get(name);
    // Another chart of ours already holds this name: the two never share it.
    if (heldFor !== undefined && !this.sameKey(heldFor, key)) return 'unavailable';
    const path = this.pathOf(name);
    try {
      for (let attempt = 0; attempt < LEASE_ATTEMPTS; attempt++) {
        if (await this.storage.createExclusive('local', path, this.recordText(key))) return this.acquired(name, key);
        const body = await this.storage.readText('local', path);
        if (body === null) continue;
        const record = parseLease(body);
        if (!record) {
          // Nobody can tell who holds it: the chart stays view-only and is asked again on focus.
          if (this.now() - (await this.unreadableSince(name, path)) <= UNREADABLE_RESPECT_MS) return 'unavailable';
          return await this.takeOver(name, key, null);
        }
        this.firstSeenUnreadable.delete(name);
        if (record.key !== undefined && !this.sameKey(record.key, key)) return 'unavailable';
        if (record.instanceId === this.instanceId) {
          await this.storage.writeText('local', path, this.recordText(key));
          return this.acquired(name, key);
        }
        if (this.now() - record.heartbeatAt > LEASE_STALE_MS || (await this.holderEnded(record))) {
          return await this.takeOver(name, key, record);
        }
        return 'held';
      }
      return 'held';
    } catch {
      return 'unavailable';
    }
  }

  /**
   * Since when an unreadable lock file has been as it is: its modification
   * time, so that a file damaged long ago does not hold the chart for another
   * 30 s; the first time this instance saw it when that time is missing or ahead.
   */
  private async unreadableSince(name: string, path: string): Promise<number> {
    const now = this.now();
    const at = await this.storage.modifiedAt('local', path).catch(() => null);
    if (typeof at === 'number' && Number.isFinite(at) && at <= now) return at;
    const first = this.firstSeenUnreadable.get(name) ?? now;
    this.firstSeenUnreadable.set(name, first);
    return first;
  }

  /** Whether the lease's instance is known to have ended (its instance lock is free). */
  private async holderEnded(record: LeaseRecord): Promise<boolean> {
    return isIdForm(record.instanceId) && (await hasEnded(this.liveness, record.instanceId));
  }

  private acquired(name: string, key: string): LeaseAnswer {
    this.firstSeenUnreadable.delete(name);
    this.held.set(name, key);
    if (!this.ticking) {
      this.ticking = true;
      this.timer = this.startTimer(() => void this.heartbeat(), LEASE_HEARTBEAT_MS);
    }
    return 'acquired';
  }

  /** Takes over a stale (or long unreadable) lease through an exclusive claim. */
  private async takeOver(name: string, key: string, stale: LeaseRecord | null): Promise<LeaseAnswer> {
    const tag = `${stale?.instanceId ?? 'none'}-${stale?.heartbeatAt ?? 0}`.replace(/[^A-Za-z0-9_-]/g, '_');
    let claim: string | null = null;
    for (let n = 0; n < CLAIM_NAMES && claim === null; n++) {
      const candidate = this.pathOf(n === 0 ? `${name}.claim-${tag}` : `${name}.claim-${tag}.${n}`);
      if (await this.storage.createExclusive('local', candidate, JSON.stringify({ instanceId: this.instanceId, at: this.now() }))) {
        claim = candidate;
        break;
      }
      const at = claimedAt(await this.storage.readText('local', candidate).catch(() => null));
      // Someone is taking over right now.
      if (this.now() - at <= LEASE_STALE_MS) return 'held';
    }
    if (claim === null) return 'held';
    try {
      const now = await this.storage.readText('local', this.pathOf(name));
      const record = parseLease(now);
      const unchanged = stale
        ? record !== null && record.instanceId === stale.instanceId && record.heartbeatAt === stale.heartbeatAt
        : record === null;
      if (!unchanged) return 'held';
      await this.storage.writeText('local', this.pathOf(name), this.recordText(key));
      return this.acquired(name, key);
    } finally {
      await this.storage.remove('local', claim).catch(() => undefined);
    }
  }

  /** Refreshes one held lease: true when still ours, false when found in someone else's name. */
  private async refresh(name: string, key: string): Promise<boolean> {
    const path = this.pathOf(name);
    const body = await this.storage.readText('local', path);
    if (body === null) {
      if (await this.storage.createExclusive('local', path, this.recordText(key))) return true;
      return this.isMine(parseLease(await this.storage.readText('local', path)), key);
    }
    const record = parseLease(body);
    // Unreadable content under a lease we hold is ours to mend; a record in another name is not.
    if (record !== null && !this.isMine(record, key)) return false;
    await this.storage.writeText('local', path, this.recordText(key));
    return true;
  }

  private async heartbeat(): Promise<void> {
    if (this.passRunning) return;
    this.passRunning = true;
    try {
      for (const [name, key] of [...this.held]) {
        if (this.held.get(name) !== key) continue;
        try {
          if (!(await this.refresh(name, key)) && this.held.get(name) === key) this.lose(name, key);
        } catch {
          // One lease's trouble leaves the others alone; the next pass retries.
        }
      }
    } finally {
      this.passRunning = false;
    }
  }

  async verify(key: string): Promise<VerifyAnswer> {
    const name = this.nameOf(key);
    const held = this.held.get(name);
    if (held === undefined || !this.sameKey(held, key)) return 'lost';
    try {
      if (await this.refresh(name, key)) return 'ok';
      if (this.held.get(name) === held) this.lose(name, held);
      return 'lost';
    } catch {
      return 'unknown';
    }
  }

  private lose(name: string, key: string): void {
    this.held.delete(name);
    for (const listener of [...this.lostListeners]) {
      try {
        listener(key);
      } catch {
        // A listener's failure is its own.
      }
    }
  }

  onLost(listener: (key: string) => void): () => void {
    this.lostListeners.add(listener);
    return () => void this.lostListeners.delete(listener);
  }

  async release(key: string): Promise<void> {
    const name = this.nameOf(key);
    const held = this.held.get(name);
    if (held === undefined || !this.sameKey(held, key)) return;
    this.held.delete(name);
    await this.deleteIfMine(name, key);
  }

  async releaseAll(): Promise<void> {
    if (this.ticking) this.stopTimer(this.timer);
    this.ticking = false;
    this.timer = null;
    const former = [...this.held];
    this.held.clear();
    for (const [name, key] of former) await this.deleteIfMine(name, key);
  }

  private async deleteIfMine(name: string, key: string): Promise<void> {
    try {
      const record = parseLease(await this.storage.readText('local', this.pathOf(name)));
      if (this.isMine(record, key)) await this.storage.remove('local', this.pathOf(name));
    } catch {
      // Releasing is best effort: a stale lease is taken over later anyway.
    }
  }

  /** The keys held now (for giving them back after a quit is called off). */
  heldKeys(): string[] {
    return [...this.held.values()];
  }
}
