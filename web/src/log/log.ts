// The web interface's log: one file a day under logs/ in the local root, the
// newest lines in memory for problem reports. Nothing here throws to callers.
import type { TextStorage } from '../storage/types';
import { scrubColors, scrubLine, type PrivacyContext } from './privacy';

export type LogLevel = 'INFO' | 'WARN' | 'ERROR';
export type LogFields = Record<string, unknown>;

export const LOG_FOLDER = 'logs';
export const MEMORY_LINES = 400;
export const FLUSH_DELAY_MS = 4000;
export const MAX_TOTAL_CHARS = 5_242_880;
export const TRIMMED_DAY_CHARS = 2_621_440;
export const KEEP_DAYS_MS = 1_209_600_000;

const DAY_FILE = /^\d{4}-\d{2}-\d{2}\.log$/;

export interface LogClock {
  now(): number;
  setTimeout(fn: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
}

const realClock: LogClock = {
  now: () => Date.now(),
  setTimeout: (fn, ms) => setTimeout(fn, ms),
  clearTimeout: (h) => clearTimeout(h as ReturnType<typeof setTimeout>),
};

export function dayFileName(ms: number): string {
  return `${new Date(ms).toISOString().slice(0, 10)}.log`;
}

// Spaces are not among them: a chart's name may hold spaces, and half a name is still a name.
const CUT_AFTER = /[/\\"'=:,;()[\]{}\n]/;

/** Longest field value and line kept; the privacy filter's work then stays bounded. */
export const MAX_FIELD_CHARS = 2048;
export const MAX_LINE_CHARS = 4096;

/**
 * The first `max` characters of a text, cut back to the last separator so that
 * no fragment of a token or name is left for the privacy filter to miss.
 */
export function capText(text: string, max: number): string {
  if (text.length <= max) return text;
  let end = max;
  while (end > 0 && !CUT_AFTER.test(text[end - 1]!)) end--;
  return `${text.slice(0, end)}…`;
}

function formatValue(value: unknown): string {
  if (typeof value === 'string') return JSON.stringify(capText(value, MAX_FIELD_CHARS));
  return capText(String(value), MAX_FIELD_CHARS);
}

export function formatLine(ms: number, level: LogLevel, event: string, fields: LogFields = {}): string {
  let line = `${new Date(ms).toISOString()} ${level} ${capText(event, 200)}`;
  for (const [name, value] of Object.entries(fields)) {
    if (value !== undefined) line += ` ${capText(name, 200)}=${formatValue(value)}`;
    if (line.length > MAX_LINE_CHARS) break;
  }
  return capText(line, MAX_LINE_CHARS);
}

export class Log {
  private memory: string[] = [];
  private unwritten: string[] = [];
  private storage: TextStorage | null = null;
  private privacy: PrivacyContext = { homeDir: null };
  private timer: unknown = null;
  // Flushes run one after another so that overlapping ones never drop or reorder lines.
  private chain: Promise<void> = Promise.resolve();

  constructor(private readonly clock: LogClock = realClock) {}

  async attach(storage: TextStorage, privacy: PrivacyContext): Promise<void> {
    this.storage = storage;
    this.privacy = privacy;
    // Lines logged before attaching were made private with what was known then;
    // scrub them again now that the home folder is known.
    this.unwritten = this.unwritten.map((l) => this.makePrivate(l));
    this.memory = this.memory.map((l) => this.makePrivate(l));
    try {
      await this.rotate();
    } catch {
      // Rotation is best effort.
    }
    this.schedule();
  }

  info(event: string, fields?: LogFields): void {
    this.append('INFO', event, fields);
  }
  warn(event: string, fields?: LogFields): void {
    this.append('WARN', event, fields);
  }
  error(event: string, fields?: LogFields): void {
    this.append('ERROR', event, fields);
  }

  /** The newest lines from memory, oldest first. */
  recent(count = 200): string[] {
    return count <= 0 ? [] : this.memory.slice(-count);
  }

  flush(): Promise<void> {
    if (this.timer !== null) {
      this.clock.clearTimeout(this.timer);
      this.timer = null;
    }
    const run = this.chain.then(() => this.writeUnwritten());
    this.chain = run.catch(() => undefined);
    return this.chain;
  }

  private makePrivate(line: string): string {
    return scrubColors(scrubLine(line, this.privacy));
  }

  private append(level: LogLevel, event: string, fields?: LogFields): void {
    let line: string;
    try {
      line = this.makePrivate(formatLine(this.clock.now(), level, event, fields));
    } catch {
      return;
    }
    this.memory.push(line);
    if (this.memory.length > MEMORY_LINES) this.memory.splice(0, this.memory.length - MEMORY_LINES);
    this.unwritten.push(line);
    this.schedule();
  }

  private schedule(): void {
    if (!this.storage || this.timer !== null || this.unwritten.length === 0) return;
    this.timer = this.clock.setTimeout(() => {
      this.timer = null;
      void this.flush();
    }, FLUSH_DELAY_MS);
  }

  private async writeUnwritten(): Promise<void> {
    const storage = this.storage;
    if (!storage || this.unwritten.length === 0) return;
    const lines = this.unwritten;
    this.unwritten = [];
    const path = `${LOG_FOLDER}/${dayFileName(this.clock.now())}`;
    try {
      const current = (await storage.readText('local', path)) ?? '';
      let text = current + lines.join('\n') + '\n';
      if (text.length > MAX_TOTAL_CHARS) text = text.slice(text.length - TRIMMED_DAY_CHARS);
      await storage.writeText('local', path, text);
    } catch {
      // A failed read or write loses these lines; the log never throws.
    }
  }

  private async rotate(): Promise<void> {
    const storage = this.storage;
    if (!storage) return;
    const names = (await storage.list('local', LOG_FOLDER)).filter((n) => DAY_FILE.test(n)).sort();
    const oldestKept = dayFileName(this.clock.now() - KEEP_DAYS_MS);
    const kept: { name: string; length: number }[] = [];
    for (const name of names) {
      if (name < oldestKept) {
        await storage.remove('local', `${LOG_FOLDER}/${name}`);
        continue;
      }
      const text = await storage.readText('local', `${LOG_FOLDER}/${name}`).catch(() => null);
      kept.push({ name, length: text?.length ?? 0 });
    }
    let total = kept.reduce((sum, f) => sum + f.length, 0);
    while (total > MAX_TOTAL_CHARS && kept.length > 0) {
      const oldest = kept.shift()!;
      await storage.remove('local', `${LOG_FOLDER}/${oldest.name}`);
      total -= oldest.length;
    }
  }
}
