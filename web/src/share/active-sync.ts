/**
 * The background sync of the active chart tab while it is shared: tester
 * notes fetched at once and at every interval; a followed chart's progress
 * synced at once, at every interval and shortly after each local change; and
 * a new snapshot sent a while after the chart itself changes. One sync runs
 * at a time; stopping clears every timer.
 */
import { syncIntervalMs } from './config';
import type { ShareSnapshot } from './snapshot';
import type { ProgressSubject, ShareStore } from './store';

export const PROGRESS_SETTLE_MS = 800;
export const CHART_SETTLE_MS = 4000;

export interface SyncClock {
  setTimeout(fn: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
}

export interface SyncedChart {
  clientId: string;
  subject: ProgressSubject;
  /** The rows a follower works through and their unit. */
  rowCount(): number;
  unit(): 'rows' | 'diagonals';
  /** The sharing snapshot as the chart is now, or null when it cannot be made. */
  snapshot(): ShareSnapshot | null;
  /** The row number shown for a row index. */
  rowNumber(index: number): number;
}

export interface ActiveSyncDeps {
  store: Pick<ShareStore, 'config' | 'test' | 'follow' | 'refreshNotes' | 'syncFollow' | 'updateFollowSnapshot'>;
  clock: SyncClock;
  chart: SyncedChart;
  toast(key: 'share.phone.markedDone' | 'share.phone.changed', vars: { n: number }): void;
}

export class ActiveSync {
  private readonly timers = new Set<unknown>();
  private progressTimer: unknown = null;
  private chartTimer: unknown = null;
  private running = false;
  private again = false;
  private stopped = false;
  /** The progress changed while a sync ran: it is looked at again once that sync is over. */
  private changedMeanwhile = false;

  constructor(private readonly deps: ActiveSyncDeps) {}

  start(): void {
    const { store, chart } = this.deps;
    const config = store.config;
    if (!config.enabled) return;
    if (config.testerLinks && store.test(chart.clientId)) this.everyInterval(() => this.fetchNotes());
    if (config.phoneFollow && store.follow(chart.clientId)) this.everyInterval(() => this.syncProgress());
  }

  stop(): void {
    this.stopped = true;
    for (const handle of this.timers) this.deps.clock.clearTimeout(handle);
    this.timers.clear();
  }

  /** The progress store changed for this chart's subject. */
  progressChanged(): void {
    if (this.stopped || !this.following()) return;
    if (this.running) {
      this.changedMeanwhile = true;
      return;
    }
    this.progressTimer = this.restart(this.progressTimer, PROGRESS_SETTLE_MS, () => this.syncProgress());
  }

  /** The chart's revision moved outside an edit transaction. */
  chartChanged(): void {
    if (this.stopped || !this.following()) return;
    this.chartTimer = this.restart(this.chartTimer, CHART_SETTLE_MS, () => this.sendSnapshot());
  }

  private following(): boolean {
    const config = this.deps.store.config;
    return config.enabled && config.phoneFollow && this.deps.store.follow(this.deps.chart.clientId) !== null;
  }

  private everyInterval(work: () => Promise<void>): void {
    const tick = () => {
      void work().finally(() => {
        if (this.stopped) return;
        this.later(syncIntervalMs(this.deps.store.config), tick);
      });
    };
    tick();
  }

  private later(ms: number, fn: () => void): unknown {
    const handle = this.deps.clock.setTimeout(() => {
      this.timers.delete(handle);
      if (!this.stopped) fn();
    }, ms);
    this.timers.add(handle);
    return handle;
  }

  private restart(handle: unknown, ms: number, fn: () => void): unknown {
    if (handle !== null && this.timers.delete(handle)) this.deps.clock.clearTimeout(handle);
    return this.later(ms, fn);
  }

  /** Runs one sync at a time; a sync asked for meanwhile runs once after. */
  private async exclusive(work: () => Promise<void>): Promise<void> {
    if (this.running) {
      this.again = true;
      return;
    }
    this.running = true;
    try {
      await work();
    } finally {
      this.running = false;
    }
    if (this.again && !this.stopped) {
      this.again = false;
      await this.exclusive(() => this.syncOnce());
    }
    if (this.changedMeanwhile && !this.running) {
      this.changedMeanwhile = false;
      this.progressChanged();
    }
  }

  private fetchNotes(): Promise<void> {
    return this.deps.store.refreshNotes(this.deps.chart.clientId).then(() => undefined);
  }

  private syncProgress(): Promise<void> {
    return this.exclusive(() => this.syncOnce());
  }

  private async syncOnce(): Promise<void> {
    const { store, chart } = this.deps;
    if (!store.follow(chart.clientId)) return;
    const result = await store.syncFollow(chart.clientId, chart.subject, chart.rowCount(), chart.unit());
    if (this.stopped || !result.ok) return;
    const marked = result.value.markedElsewhere;
    if (marked.length > 0) this.deps.toast('share.phone.markedDone', { n: chart.rowNumber(marked[marked.length - 1]) });
  }

  private sendSnapshot(): Promise<void> {
    return this.exclusive(async () => {
      const { store, chart } = this.deps;
      const snapshot = chart.snapshot();
      if (!snapshot) return;
      const result = await store.updateFollowSnapshot(chart.clientId, snapshot, chart.subject);
      if (this.stopped || !result.ok || result.value.length === 0) return;
      const first = Math.min(...result.value);
      this.deps.toast('share.phone.changed', { n: snapshot.rows[first]?.n ?? first + 1 });
    });
  }
}
