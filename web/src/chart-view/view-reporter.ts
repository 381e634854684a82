// Carries an editor's status to the per-tab status store and, at most once
// per interval, tells the document manager which tool and zoom the chart was
// last viewed with. The last value inside an interval is sent when it ends.
import type { TabStatus } from '../core-record/shell-stores';

export const VIEW_NOTE_INTERVAL_MS = 5000;
/**
 * A status that differs from the shown one only in the zoom waits until the
 * view has rested this long, or at most VIEW_STATUS_MAX_WAIT_MS: every new
 * status re-renders and lays out the status bar, which in the real window
 * costs about a frame of its own, once for each frame of a continuous zoom.
 */
export const VIEW_STATUS_REST_MS = 150;
export const VIEW_STATUS_MAX_WAIT_MS = 500;

/** The status without what a zoom changes, to tell a zoom from any other change. */
const withoutZoom = (s: TabStatus) => JSON.stringify({ ...s, zoomPercent: 0, blockPx: 0 });

export interface ViewReporterDeps {
  tabId: string;
  status: { setStatus(tabId: string, status: TabStatus): void; remove(tabId: string): void };
  noteView?: (tabId: string, toolId: string, zoomPercent: number) => void;
  now?: () => number;
  setTimer?: (fn: () => void, ms: number) => unknown;
  clearTimer?: (handle: unknown) => void;
  intervalMs?: number;
}

export class ViewReporter {
  private lastNoteAt = -Infinity;
  private sent: { toolId: string; zoom: number } | null = null;
  private waiting: { toolId: string; zoom: number } | null = null;
  private timer: unknown = null;
  private disposed = false;
  /**
   * The status last put in the store (as `withoutZoom` of it, worked out once when shown rather than at
   * every zoom frame), one waiting to be, when the first of those waiting came, and its timer.
   */
  private shownKey: string | null = null;
  private pending: TabStatus | null = null;
  private pendingSince = 0;
  private statusTimer: unknown = null;

  constructor(private readonly deps: ViewReporterDeps) {}

  report = (status: TabStatus | null): void => {
    if (this.disposed) return;
    const { status: store, tabId } = this.deps;
    if (!status) {
      this.dropPending();
      this.shownKey = null;
      store.remove(tabId);
      return;
    }
    const key = withoutZoom(status);
    if (this.shownKey === key) this.showAfterRest(status);
    else this.show(status, key);
    this.noteLater({ toolId: status.toolId, zoom: Math.round(status.zoomPercent) });
  };

  private show(status: TabStatus, key = withoutZoom(status)): void {
    this.dropPending();
    this.shownKey = key;
    this.deps.status.setStatus(this.deps.tabId, status);
  }

  private showAfterRest(status: TabStatus): void {
    const now = (this.deps.now ?? Date.now)();
    if (!this.pending) this.pendingSince = now;
    this.pending = status;
    if (this.statusTimer !== null) (this.deps.clearTimer ?? clearTimeout)(this.statusTimer as ReturnType<typeof setTimeout>);
    const wait = Math.max(0, Math.min(now + VIEW_STATUS_REST_MS, this.pendingSince + VIEW_STATUS_MAX_WAIT_MS) - now);
    this.statusTimer = (this.deps.setTimer ?? setTimeout)(() => {
      this.statusTimer = null;
      const next = this.pending;
      if (next && !this.disposed) this.show(next);
    }, wait);
  }

  private dropPending(): void {
    if (this.statusTimer !== null) (this.deps.clearTimer ?? clearTimeout)(this.statusTimer as ReturnType<typeof setTimeout>);
    this.statusTimer = null;
    this.pending = null;
  }

  private noteLater(view: { toolId: string; zoom: number }): void {
    if (!this.deps.noteView) return;
    if (this.sent && this.sent.toolId === view.toolId && this.sent.zoom === view.zoom) {
      this.waiting = null;
      return;
    }
    const now = (this.deps.now ?? Date.now)();
    const interval = this.deps.intervalMs ?? VIEW_NOTE_INTERVAL_MS;
    const wait = this.lastNoteAt + interval - now;
    if (wait <= 0) {
      this.send(view, now);
      return;
    }
    this.waiting = view;
    if (this.timer === null) {
      this.timer = (this.deps.setTimer ?? setTimeout)(() => {
        this.timer = null;
        const next = this.waiting;
        this.waiting = null;
        if (next && !this.disposed) this.send(next, (this.deps.now ?? Date.now)());
      }, wait);
    }
  }

  private send(view: { toolId: string; zoom: number }, now: number): void {
    this.lastNoteAt = now;
    this.sent = view;
    this.deps.noteView?.(this.deps.tabId, view.toolId, view.zoom);
  }

  /** The view went away: its status goes with it and nothing more is sent. */
  dispose(): void {
    if (this.disposed) return;
    this.disposed = true;
    if (this.timer !== null) (this.deps.clearTimer ?? clearTimeout)(this.timer as ReturnType<typeof setTimeout>);
    this.timer = null;
    this.dropPending();
    this.deps.status.remove(this.deps.tabId);
  }
}
