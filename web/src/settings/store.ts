// The settings store: one complete record in memory, saved to settings.json
// in the configuration root 400 ms after the last change, writes chained.
import type { Log } from '../log';
import type { TextStorage } from '../storage/types';
import { normalizeDismissedHints, normalizeSettings } from './normalize';
import type { Settings } from './types';

export const SETTINGS_FILE = 'settings.json';
export const SAVE_DELAY_MS = 400;

export interface SettingsTimers {
  setTimeout(fn: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
  now(): number;
}

const realTimers: SettingsTimers = {
  setTimeout: (fn, ms) => setTimeout(fn, ms),
  clearTimeout: (h) => clearTimeout(h as ReturnType<typeof setTimeout>),
  now: () => Date.now(),
};

export class SettingsWriteError extends Error {
  constructor(readonly cause: unknown) {
    super(`settings.json could not be written: ${cause instanceof Error ? cause.message : String(cause)}`);
  }
}

function datedSibling(path: string, ms: number): string {
  const stamp = new Date(ms).toISOString().replace(/[:.]/g, '-');
  return `${path}.unreadable-${stamp}`;
}

export class SettingsStore {
  private listeners = new Set<() => void>();
  private timer: unknown = null;
  private chain: Promise<void> = Promise.resolve();
  // The first failure of the current chain; flush reports it once.
  private failure: unknown = null;
  // The record in memory has not reached the disk (its last write failed).
  private unsaved = false;

  private constructor(
    private record: Settings,
    private readonly storage: TextStorage,
    private readonly log: Pick<Log, 'warn' | 'error'> | null,
    private readonly timers: SettingsTimers,
  ) {}

  /**
   * Reads settings.json. A file that cannot be read or parsed is copied
   * aside before anything can overwrite it, and the defaults are used.
   */
  static async load(
    storage: TextStorage,
    locale: string,
    options: { log?: Pick<Log, 'warn' | 'error'>; timers?: SettingsTimers } = {},
  ): Promise<SettingsStore> {
    const timers = options.timers ?? realTimers;
    const log = options.log ?? null;
    let raw: unknown = undefined;
    let text: string | null = null;
    try {
      text = await storage.readText('config', SETTINGS_FILE);
    } catch (error) {
      log?.warn('settings.unreadable', { message: String(error).slice(0, 120) });
    }
    if (text !== null) {
      let valid = false;
      try {
        raw = JSON.parse(text);
        valid = typeof raw === 'object' && raw !== null && !Array.isArray(raw);
      } catch {
        raw = undefined;
      }
      if (!valid) {
        const aside = datedSibling(SETTINGS_FILE, timers.now());
        try {
          await storage.writeText('config', aside, text);
          log?.warn('settings.copiedAside', { name: aside });
        } catch (error) {
          log?.error('settings.copyAsideFailed', { message: String(error).slice(0, 120) });
        }
      }
    }
    return new SettingsStore(normalizeSettings(raw, locale), storage, log, timers);
  }

  get(): Settings {
    return this.record;
  }

  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  update(change: (current: Settings) => Settings): void {
    const next = change(this.record);
    if (next === this.record) return;
    this.record = { ...next, dismissedHints: normalizeDismissedHints(next.dismissedHints) };
    for (const listener of [...this.listeners]) listener();
    if (this.timer !== null) this.timers.clearTimeout(this.timer);
    this.timer = this.timers.setTimeout(() => {
      this.timer = null;
      this.write();
    }, SAVE_DELAY_MS);
  }

  /** Writes a waiting change now and waits for every write so far; rejects if one failed. */
  async flush(): Promise<void> {
    if (this.timer !== null) {
      this.timers.clearTimeout(this.timer);
      this.timer = null;
      this.write();
    } else if (this.unsaved) {
      this.write();
    }
    await this.chain;
    if (this.failure !== null) {
      const failure = this.failure;
      this.failure = null;
      throw new SettingsWriteError(failure);
    }
  }

  private write(): void {
    const text = JSON.stringify(this.record, null, 2);
    this.chain = this.chain.then(async () => {
      try {
        await this.storage.writeText('config', SETTINGS_FILE, text);
        this.failure = null;
        this.unsaved = false;
      } catch (error) {
        this.failure = error;
        this.unsaved = true;
        this.log?.error('settings.writeFailed', { message: String(error).slice(0, 120) });
      }
    });
  }
}

/** The effective interface mode for a chart of the given craft. */
export function effectiveMode(settings: Settings, craft: string | null): 'simple' | 'advanced' {
  if (settings.mode.touched) return settings.mode.value;
  return craft === 'crossStitch' ? 'advanced' : 'simple';
}
