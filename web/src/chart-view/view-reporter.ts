// Carries an editor's status to the per-tab status store and, at most once
// per interval, tells the document manager which tool and zoom the chart was
// last viewed with. The last value inside an interval is sent when it ends.
import type { TabStatus } from '../core-record/shell-stores';

export const VIEW_NOTE_INTERVAL_MS = 5000;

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

  constructor(private readonly deps: ViewReporterDeps) {}

  report = (status: TabStatus | null): void => {
    if (this.disposed) return;
    const { status: store, tabId } = this.deps;
    if (!status) {
      store.remove(tabId);
      return;
    }
    store.setStatus(tabId, status);
    this.noteLater({ toolId: status.toolId, zoom: Math.round(status.zoomPercent) });
  };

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
    this.deps.status.remove(this.deps.tabId);
  }
}
