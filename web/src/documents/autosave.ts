// Decides when a chart's recovery copy is written: shortly after the user
// stops editing, never later than a fixed time after the first unwritten edit,
// never inside an open transaction, and again after a failure. It never writes
// the chart file; it only calls the save it is given.

export interface AutosaveCallbacks {
  isDirty(): boolean;
  isBusy(): boolean;
  /** True when written; a thrown error counts as false. */
  save(): Promise<boolean>;
}

export interface AutosaveOptions {
  debounceMs?: number;
  maxIntervalMs?: number;
  busyPollMs?: number;
  retryMs?: number;
  now?: () => number;
  setTimer?: (run: () => void, ms: number) => unknown;
  clearTimer?: (handle: unknown) => void;
}

export const AUTOSAVE_DEFAULTS = {
  debounceMs: 2_000,
  maxIntervalMs: 30_000,
  busyPollMs: 200,
  retryMs: 15_000,
  flushTimeoutMs: 5_000,
} as const;

export class AutosaveScheduler {
  private readonly debounceMs: number;
  private readonly maxIntervalMs: number;
  private readonly busyPollMs: number;
  private readonly retryMs: number;
  private readonly now: () => number;
  private readonly setTimer: (run: () => void, ms: number) => unknown;
  private readonly clearTimer: (handle: unknown) => void;
  private timer: unknown = null;
  private hasTimer = false;
  private firstDirtyAt: number | null = null;
  private saving: Promise<boolean> | null = null;
  private again = false;
  private disposed = false;
  private paused = false;
  private lastFailedAt: number | null = null;

  constructor(
    private readonly callbacks: AutosaveCallbacks,
    options: AutosaveOptions = {},
  ) {
    this.debounceMs = options.debounceMs ?? AUTOSAVE_DEFAULTS.debounceMs;
    this.maxIntervalMs = options.maxIntervalMs ?? AUTOSAVE_DEFAULTS.maxIntervalMs;
    this.busyPollMs = options.busyPollMs ?? AUTOSAVE_DEFAULTS.busyPollMs;
    this.retryMs = options.retryMs ?? AUTOSAVE_DEFAULTS.retryMs;
    this.now = options.now ?? (() => Date.now());
    this.setTimer = options.setTimer ?? ((run, ms) => setTimeout(run, ms));
    this.clearTimer = options.clearTimer ?? ((handle) => clearTimeout(handle as ReturnType<typeof setTimeout>));
  }

  get isPaused(): boolean {
    return this.paused;
  }
  get isSaving(): boolean {
    return this.saving !== null;
  }
  get failedAt(): number | null {
    return this.lastFailedAt;
  }

  notifyEdit(): void {
    if (this.disposed || this.paused) return;
    const now = this.now();
    if (this.firstDirtyAt === null) this.firstDirtyAt = now;
    if (this.saving) {
      this.again = true;
      return;
    }
    const at = Math.min(now + this.debounceMs, this.firstDirtyAt + this.maxIntervalMs);
    this.schedule(Math.max(0, at - now));
  }

  async flush(timeoutMs: number = AUTOSAVE_DEFAULTS.flushTimeoutMs): Promise<boolean> {
    if (this.disposed) return !this.dirty();
    this.cancelTimer();
    if (this.saving) await this.saving;
    const started = this.now();
    while (this.busy() && this.now() - started < timeoutMs) {
      await new Promise<void>((resolve) => this.setTimer(resolve, this.busyPollMs));
    }
    if (this.busy() || !this.dirty()) return !this.dirty();
    return this.runSave();
  }

  pause(): void {
    this.paused = true;
    this.cancelTimer();
  }

  resume(): void {
    this.paused = false;
    if (this.dirty()) this.notifyEdit();
  }

  dispose(): void {
    this.disposed = true;
    this.cancelTimer();
  }

  private dirty(): boolean {
    try {
      return this.callbacks.isDirty();
    } catch {
      return false;
    }
  }

  private busy(): boolean {
    try {
      return this.callbacks.isBusy();
    } catch {
      return false;
    }
  }

  private schedule(ms: number): void {
    this.cancelTimer();
    this.hasTimer = true;
    this.timer = this.setTimer(() => {
      this.hasTimer = false;
      this.timer = null;
      this.tick();
    }, ms);
  }

  private cancelTimer(): void {
    if (!this.hasTimer) return;
    this.clearTimer(this.timer);
    this.hasTimer = false;
    this.timer = null;
  }

  private tick(): void {
    if (this.disposed || this.paused) return;
    if (this.busy()) {
      this.schedule(this.busyPollMs);
      return;
    }
    if (!this.dirty()) {
      this.firstDirtyAt = null;
      return;
    }
    void this.runSave();
  }

  private runSave(): Promise<boolean> {
    if (this.saving) return this.saving;
    const run = async (): Promise<boolean> => {
      // Yield once, so the running save is recorded before any of it runs.
      await null;
      this.again = false;
      const startedAt = this.now();
      let ok: boolean;
      try {
        ok = (await this.callbacks.save()) === true;
      } catch {
        ok = false;
      }
      this.saving = null;
      if (this.disposed) return ok;
      if (ok) {
        this.lastFailedAt = null;
        this.firstDirtyAt = this.dirty() ? startedAt : null;
      } else {
        this.lastFailedAt = this.now();
      }
      if (this.paused) return ok;
      if (ok && (this.again || this.dirty())) this.notifyEdit();
      else if (!ok) this.schedule(this.retryMs);
      return ok;
    };
    this.saving = run();
    return this.saving;
  }
}
