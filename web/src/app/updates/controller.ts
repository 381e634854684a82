// The page's side of updates: when to look for a release, the offer on hand,
// download and install with progress, and a failed install remembered across
// the restart that follows it. The banner and the dialog only read its state.
import type { UpdateOffer, UpdaterService } from '../../services/updater';
import type { TextStorage } from '../../storage/types';
import { classifyUpdateFailure, isUpdateFailureCategory, type UpdateFailureCategory } from './classify';

export type UpdatePhase = 'idle' | 'checking' | 'available' | 'upToDate' | 'downloading' | 'installing' | 'failed';

export interface UpdateState {
  phase: UpdatePhase;
  update: UpdateOffer | null;
  channel: string | null;
  progress: number | null;
  error: string | null;
  failureCategory: UpdateFailureCategory | null;
  failureDismissed: boolean;
  recovering: boolean;
  failedOp: 'check' | 'install' | null;
  dismissedVersion: string | null;
  lastCheckedAt: number;
}

export const INITIAL_UPDATE_STATE: UpdateState = {
  phase: 'idle',
  update: null,
  channel: null,
  progress: null,
  error: null,
  failureCategory: null,
  failureDismissed: false,
  recovering: false,
  failedOp: null,
  dismissedVersion: null,
  lastCheckedAt: 0,
};

export const FAILURE_FILE = 'update-install-failure.json';
export const FIRST_CHECK_DELAY_MS = 5_000;
export const CHECK_INTERVAL_MS = 21_600_000;

export interface UpdateLog {
  info(event: string, fields?: Record<string, unknown>): void;
  warn(event: string, fields?: Record<string, unknown>): void;
}

type TimerHandle = unknown;

export interface UpdateControllerOptions {
  updater?: UpdaterService | null;
  failureStorage?: Pick<TextStorage, 'readText' | 'writeText' | 'remove'> | null;
  log: UpdateLog;
  /** Closes the user's work as for quitting; false when the user refused. */
  beforeInstall?: () => Promise<boolean>;
  /** Brings the work back, or restarts, after an install failed with the work closed. */
  afterFailedInstall?: () => Promise<void>;
  channel?: () => string;
  now?: () => number;
  setTimer?: (run: () => void, ms: number) => TimerHandle;
  clearTimer?: (handle: TimerHandle) => void;
}

const BUSY_INSTALL: readonly UpdatePhase[] = ['downloading', 'installing'];

export class UpdateController {
  private state: UpdateState = INITIAL_UPDATE_STATE;
  private readonly listeners = new Set<() => void>();
  private readonly updater: UpdaterService | null;
  private readonly now: () => number;
  private readonly setTimer: (run: () => void, ms: number) => TimerHandle;
  private readonly clearTimer: (handle: TimerHandle) => void;
  private starts = 0;
  private settled = false;
  private firstPassRan = false;
  private timer: TimerHandle | null = null;
  private running = false;
  private writes: Promise<void> = Promise.resolve();
  private readonly restoring: Promise<void>;

  constructor(private readonly options: UpdateControllerOptions) {
    this.updater = options.updater ?? null;
    this.now = options.now ?? (() => Date.now());
    this.setTimer = options.setTimer ?? ((run, ms) => setTimeout(run, ms));
    this.clearTimer = options.clearTimer ?? ((handle) => clearTimeout(handle as ReturnType<typeof setTimeout>));
    this.restoring = this.restoreFailure();
  }

  getSnapshot = (): UpdateState => this.state;

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  private set(patch: Partial<UpdateState>): void {
    this.state = { ...this.state, ...patch };
    for (const listener of [...this.listeners]) listener();
  }

  private currentChannel(): string {
    return this.options.channel?.() ?? 'stable';
  }

  get showBanner(): boolean {
    const s = this.state;
    if (s.phase === 'failed') return !s.failureDismissed && !this.channelMoved();
    if (!s.update || s.update.version === s.dismissedVersion || this.channelMoved()) return false;
    return s.phase === 'available' || s.phase === 'downloading' || s.phase === 'installing';
  }

  // ---------------------------------------------------------------------
  // Timers

  start(): () => void {
    if (!this.updater) return () => undefined;
    this.starts += 1;
    if (this.starts === 1 && !this.firstPassRan) {
      if (this.settled) this.runFirstPass();
      else this.timer = this.setTimer(() => this.runFirstPass(), FIRST_CHECK_DELAY_MS);
    }
    let stopped = false;
    return () => {
      if (stopped) return;
      stopped = true;
      this.stop();
    };
  }

  markStartupSettled(): void {
    this.settled = true;
    if (this.starts > 0) this.runFirstPass();
  }

  stop(): void {
    if (this.starts === 0) return;
    this.starts -= 1;
    if (this.starts > 0) return;
    this.cancelTimer();
    this.firstPassRan = false;
  }

  onFocus(): void {
    const { lastCheckedAt } = this.state;
    if (!this.updater || this.running || lastCheckedAt === 0) return;
    if (this.now() - lastCheckedAt >= CHECK_INTERVAL_MS) void this.check({ background: true });
  }

  private cancelTimer(): void {
    if (this.timer !== null) this.clearTimer(this.timer);
    this.timer = null;
  }

  private runFirstPass(): void {
    if (this.firstPassRan || this.starts === 0) return;
    this.firstPassRan = true;
    this.cancelTimer();
    this.backgroundPass();
  }

  private backgroundPass(): void {
    void this.check({ background: true }).finally(() => {
      if (this.starts === 0) return;
      this.cancelTimer();
      this.timer = this.setTimer(() => this.backgroundPass(), CHECK_INTERVAL_MS);
    });
  }

  // ---------------------------------------------------------------------
  // The remembered failure

  async restoreFailure(): Promise<void> {
    const storage = this.options.failureStorage;
    if (!storage) return;
    try {
      const text = await storage.readText('local', FAILURE_FILE);
      if (text === null) return;
      const category = (JSON.parse(text) as { category?: unknown } | null)?.category;
      if (!isUpdateFailureCategory(category)) return;
      this.set({ phase: 'failed', failureCategory: category, error: `install/${category}`, failedOp: 'check' });
    } catch {
      // A missing or damaged record is no failure to show.
    }
  }

  /** Queues the write (a category) or the deletion (null); failures only log. */
  saveFailure(category: UpdateFailureCategory | null): Promise<void> {
    const storage = this.options.failureStorage;
    if (!storage) return this.writes;
    const write = () =>
      category === null
        ? storage.remove('local', FAILURE_FILE)
        : storage.writeText('local', FAILURE_FILE, JSON.stringify({ category }));
    this.writes = this.writes.then(write).then(
      () => undefined,
      () => this.options.log.warn('update.failureDiagnosticUnavailable'),
    );
    return this.writes;
  }

  // ---------------------------------------------------------------------
  // Check and install

  async check({ background = false }: { background?: boolean } = {}): Promise<UpdateOffer | null> {
    await this.restoring;
    const s = this.state;
    if (
      !this.updater ||
      this.running ||
      s.recovering ||
      BUSY_INSTALL.includes(s.phase) ||
      (background && s.phase === 'failed' && !s.failureDismissed)
    )
      return s.update;
    this.running = true;
    void this.saveFailure(null);
    this.set({ phase: 'checking', error: null, failureCategory: null, failureDismissed: false, failedOp: null });
    const channel = this.currentChannel();
    try {
      const found = await this.updater.check({ channel });
      this.set({
        phase: found ? 'available' : 'upToDate',
        update: found,
        channel: found ? channel : null,
        progress: null,
        failedOp: null,
        lastCheckedAt: this.now(),
      });
      this.options.log.info('update.checked', { found: found !== null });
      return found;
    } catch (err) {
      const { failureCategory, error } = classifyUpdateFailure(err, 'check', false);
      this.set({
        phase: background ? 'idle' : 'failed',
        failureCategory,
        error,
        failureDismissed: false,
        failedOp: 'check',
        lastCheckedAt: this.now(),
      });
      this.options.log.warn('update.checkFailed', { error });
      return null;
    } finally {
      this.running = false;
    }
  }

  async install(): Promise<boolean> {
    await this.restoring;
    const offer = this.state.update;
    if (!offer || this.state.recovering || BUSY_INSTALL.includes(this.state.phase)) return false;
    const offerChannel = this.state.channel ?? this.currentChannel();
    const moved = () => this.currentChannel() !== offerChannel;
    if (moved()) {
      this.options.log.info('update.channelMoved', { at: 'install' });
      this.dropOffer();
      void this.check();
      return false;
    }
    this.set({ phase: 'downloading', progress: 0, error: null, failureCategory: null, failureDismissed: false, failedOp: null });
    void this.saveFailure(null);
    let afterQuit = false;
    try {
      const installed = await offer.install(
        (progress) => this.set({ progress, phase: progress !== null && progress >= 1 ? 'installing' : 'downloading' }),
        {
          beforeInstall: async () => {
            if (moved()) return false;
            const hook = this.options.beforeInstall;
            if (!hook) return true;
            afterQuit = true;
            if (await hook()) return true;
            afterQuit = false;
            return false;
          },
        },
      );
      if (installed) {
        this.set({ phase: 'installing', progress: 1 });
        return true;
      }
      if (moved()) {
        this.options.log.info('update.channelMoved', { at: 'beforeInstall' });
        this.dropOffer();
        void this.check();
      } else {
        this.set({ phase: 'available', progress: null });
        this.options.log.info('update.installCancelled');
      }
      return false;
    } catch (err) {
      const { failureCategory, error } = classifyUpdateFailure(err, 'install', afterQuit);
      const recover = afterQuit ? this.options.afterFailedInstall : undefined;
      this.set({ phase: 'failed', progress: null, failureCategory, error, failureDismissed: false, failedOp: 'install', recovering: !!recover });
      this.options.log.warn('update.installFailed', { afterQuit, error });
      if (recover) {
        await this.saveFailure(failureCategory);
        try {
          await recover();
        } catch {
          this.options.log.warn('update.recoverFailed');
        }
      }
      return false;
    } finally {
      if (this.state.recovering) this.set({ recovering: false });
    }
  }

  retry(): Promise<unknown> {
    return this.state.failedOp === 'install' ? this.install() : this.check();
  }

  dismiss(): void {
    void this.restoring.then(() => this.saveFailure(null));
    this.set({ dismissedVersion: this.state.update?.version ?? null, failureDismissed: true });
  }

  syncChannel(): void {
    if (!this.channelMoved() || BUSY_INSTALL.includes(this.state.phase)) return;
    this.options.log.info('update.channelMoved', { at: 'settings' });
    this.dropOffer();
    void this.check({ background: true });
  }

  channelMoved(): boolean {
    const { update, channel } = this.state;
    return update !== null && channel !== null && channel !== this.currentChannel();
  }

  /** Back to no offer and no failure; the dismissed version and the last check stay. */
  dropOffer(): void {
    const { phase, update, channel, progress, error, failureCategory, failedOp, failureDismissed } = INITIAL_UPDATE_STATE;
    this.set({ phase, update, channel, progress, error, failureCategory, failedOp, failureDismissed });
  }
}
