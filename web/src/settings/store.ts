// The settings store: one complete record in memory, saved to settings.json
// in the configuration root 400 ms after the last change, writes chained.
import { exceedsJsonDepth } from '../format/json-depth';
import type { Log } from '../log';
import type { StorageService } from '../services/storage';
import { copyAside } from '../storage/person-file';
import { normalizeDismissedHints, normalizeSettings } from './normalize';
import type { Settings } from './types';

export const SETTINGS_FILE = 'settings.json';
export const SAVE_DELAY_MS = 400;
/** Deeper than any record the program writes; deeper files count as damaged. */
export const SETTINGS_MAX_DEPTH = 64;

/** What the store needs of the storage service: bytes in, so a damaged file is copied as it is. */
export type SettingsStorage = Pick<StorageService, 'readBytes' | 'writeBytes' | 'writeText'>;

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

type SettingsLog = Pick<Log, 'warn' | 'error'>;

export class SettingsWriteError extends Error {
  constructor(readonly cause: unknown) {
    super(`settings.json could not be written: ${cause instanceof Error ? cause.message : String(cause)}`);
  }
}

/** Why the file on disk is left alone: it could not be read, or its copy aside failed. */
class OriginalKeptError extends Error {
  constructor() {
    super('the damaged settings.json was kept as it is, so your changes are not saved');
  }
}

const brief = (error: unknown) => String(error).slice(0, 120);

/** The record in a file's bytes, or null when the file is damaged in any way. */
function readRecord(bytes: Uint8Array, locale: string): Settings | null {
  try {
    const raw: unknown = JSON.parse(new TextDecoder('utf-8', { fatal: true }).decode(bytes));
    if (typeof raw !== 'object' || raw === null || Array.isArray(raw)) return null;
    if (exceedsJsonDepth(raw, SETTINGS_MAX_DEPTH)) return null;
    return normalizeSettings(raw, locale);
  } catch {
    return null;
  }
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
    private readonly storage: SettingsStorage,
    private readonly log: SettingsLog | null,
    private readonly timers: SettingsTimers,
    /** True when settings.json must not be written over (a damaged file that could not be copied aside). */
    private readonly keepOriginal: boolean,
  ) {}

  /**
   * Reads settings.json. A file that cannot be decoded or is damaged is
   * copied aside byte for byte before anything can overwrite it, and the
   * defaults are used. When it cannot be read or copied, it is left exactly
   * as it is and this session never writes over it.
   */
  static async load(
    storage: SettingsStorage,
    locale: string,
    options: { log?: SettingsLog; timers?: SettingsTimers } = {},
  ): Promise<SettingsStore> {
    const timers = options.timers ?? realTimers;
    const log = options.log ?? null;
    const make = (record: Settings, keepOriginal: boolean) => new SettingsStore(record, storage, log, timers, keepOriginal);
    let bytes: Uint8Array | null;
    try {
      bytes = await storage.readBytes('config', SETTINGS_FILE);
    } catch (error) {
      log?.error('settings.unreadable', { message: brief(error), kept: true });
      return make(normalizeSettings(undefined, locale), true);
    }
    if (bytes === null) return make(normalizeSettings(undefined, locale), false);
    const record = readRecord(bytes, locale);
    if (record) return make(record, false);
    try {
      const aside = await copyAside(storage, 'config', SETTINGS_FILE, bytes, () => timers.now());
      log?.warn('settings.copiedAside', { name: aside });
      return make(normalizeSettings(undefined, locale), false);
    } catch (error) {
      log?.error('settings.copyAsideFailed', { message: brief(error), kept: true });
      return make(normalizeSettings(undefined, locale), true);
    }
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
    // The save is scheduled before anyone is told, so a failing listener cannot keep the change off the disk.
    if (this.timer !== null) this.timers.clearTimeout(this.timer);
    this.timer = this.timers.setTimeout(() => {
      this.timer = null;
      this.write();
    }, SAVE_DELAY_MS);
    for (const listener of [...this.listeners]) {
      try {
        listener();
      } catch (error) {
        this.log?.error('settings.listenerFailed', { message: brief(error) });
        queueMicrotask(() => {
          throw error;
        });
      }
    }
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
    let text: string;
    try {
      if (this.keepOriginal) throw new OriginalKeptError();
      text = JSON.stringify(this.record, null, 2);
    } catch (error) {
      this.chain = this.chain.then(() => this.failed(error));
      return;
    }
    this.chain = this.chain.then(async () => {
      try {
        await this.storage.writeText('config', SETTINGS_FILE, text);
        this.failure = null;
        this.unsaved = false;
      } catch (error) {
        this.failed(error);
      }
    });
  }

  private failed(error: unknown): void {
    this.failure = error;
    this.unsaved = true;
    this.log?.error('settings.writeFailed', { message: brief(error) });
  }
}

/** The effective interface mode for a chart of the given craft. */
export function effectiveMode(settings: Settings, craft: string | null): 'simple' | 'advanced' {
  if (settings.mode.touched) return settings.mode.value;
  return craft === 'crossStitch' ? 'advanced' : 'simple';
}
