// Live preview runs: a change of key cancels the running job and starts a new
// one after a short pause (none the first time); only the newest job's answer
// is taken.
import type { PhotoChartResult, PhotoRunSettings } from '../photo';

export const PREVIEW_DEBOUNCE_MS = 150;

export interface RunEngine {
  run(settings: PhotoRunSettings, options?: { recommend?: boolean }): { job: number; done: Promise<PhotoChartResult | null> };
  cancel(job: number): void;
}

export interface Timers {
  set(fn: () => void, ms: number): unknown;
  clear(handle: unknown): void;
}

const platformTimers: Timers = {
  set: (fn, ms) => setTimeout(fn, ms),
  clear: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
};

export type PreviewState =
  | { kind: 'idle' }
  | { kind: 'updating'; previous: PhotoChartResult | null }
  | { kind: 'done'; result: PhotoChartResult; key: string }
  | { kind: 'failed'; message: string; previous: PhotoChartResult | null };

export class PreviewRunner {
  private key: string | null = null;
  private timer: unknown = null;
  private job: number | null = null;
  private started = false;
  private last: PhotoChartResult | null = null;
  private lastSettings: PhotoRunSettings | null = null;
  private disposed = false;
  private waiters: (() => void)[] = [];

  constructor(
    private readonly engine: RunEngine,
    private readonly onState: (state: PreviewState) => void,
    private readonly timers: Timers = platformTimers,
  ) {}

  /** The latest accepted result. */
  get result(): PhotoChartResult | null {
    return this.last;
  }

  /** The settings the latest accepted result was made with. */
  get resultSettings(): PhotoRunSettings | null {
    return this.lastSettings;
  }

  /** True while a run waits to start or runs. */
  get busy(): boolean {
    return this.timer !== null || this.job !== null;
  }

  /** Asks for a run of `settings` under `key`; the same key again does nothing. */
  request(settings: PhotoRunSettings, key: string, recommend = false): void {
    if (this.disposed || key === this.key) return;
    this.key = key;
    this.stop();
    this.onState({ kind: 'updating', previous: this.last });
    const delay = this.started ? PREVIEW_DEBOUNCE_MS : 0;
    this.started = true;
    this.timer = this.timers.set(() => {
      this.timer = null;
      this.start(settings, key, recommend);
    }, delay);
  }

  private start(settings: PhotoRunSettings, key: string, recommend: boolean): void {
    const { job, done } = this.engine.run(settings, { recommend });
    this.job = job;
    done.then(
      (result) => {
        if (this.job !== job || this.disposed) return;
        this.job = null;
        if (result) {
          this.last = result;
          this.lastSettings = settings;
          this.onState({ kind: 'done', result, key });
        }
        this.wake();
      },
      (err: unknown) => {
        if (this.job !== job || this.disposed) return;
        this.job = null;
        this.onState({ kind: 'failed', message: err instanceof Error ? err.message : String(err), previous: this.last });
        this.wake();
      },
    );
  }

  private stop(): void {
    if (this.timer !== null) this.timers.clear(this.timer);
    this.timer = null;
    if (this.job !== null) this.engine.cancel(this.job);
    this.job = null;
  }

  /** Resolves once no run waits or runs. */
  settled(): Promise<void> {
    if (!this.busy) return Promise.resolve();
    return new Promise((resolve) => this.waiters.push(resolve));
  }

  private wake(): void {
    if (this.busy) return;
    const waiting = this.waiters;
    this.waiters = [];
    for (const w of waiting) w();
  }

  dispose(): void {
    this.disposed = true;
    this.stop();
    this.wake();
  }
}
