// The measured facts of outline fonts, kept in "fonts/measures.json" so each
// font is measured once. One runner measures the queued fonts one at a time,
// newest request first (the font the user looks at now), and the file is
// written once, shortly after new facts arrive.
import type { StorageService } from '../services/storage';
import type { FontMeasure } from './measureFont';
import type { FontMeasurer } from './measureClient';
import { MEASURE_MAX_ROWS, MEASURE_MIN_ROWS } from './measureFont';

export const MEASURES_FILE = 'fonts/measures.json';
export const MAX_SAVED_MEASURES = 5000;
export const MAX_MEASURE_KEY_CHARS = 300;
export const SAVE_DELAY_MS = 1500;
const LOG_MESSAGE_CHARS = 120;

export type FontBytesProducer = () => Promise<Uint8Array | null | undefined> | Uint8Array | null | undefined;

export interface FontMeasureCache {
  load(): Promise<void>;
  get(key: string): FontMeasure | undefined;
  /** Whether measuring this key failed since the application started. */
  unreadable(key: string): boolean;
  request(key: string, produceBytes: FontBytesProducer): void;
  subscribe(listener: () => void): () => void;
  getRevision(): number;
}

export interface FontMeasureCacheDeps {
  storage: Pick<StorageService, 'readText' | 'writeText'>;
  log: { warn(event: string, fields?: Record<string, unknown>): void };
  measurer: FontMeasurer;
}

const messageOf = (failure: unknown) =>
  (failure instanceof Error ? failure.message : typeof failure === 'string' ? failure : 'unreadable').slice(0, LOG_MESSAGE_CHARS);

const isMinRows = (m: unknown): m is number | null =>
  m === null || (typeof m === 'number' && Number.isInteger(m) && m >= MEASURE_MIN_ROWS && m <= MEASURE_MAX_ROWS);

/** The file's facts in file order; anything not of the known shape is left out. */
export function readMeasuresFile(text: string | null): Map<string, FontMeasure> {
  const out = new Map<string, FontMeasure>();
  if (text === null) return out;
  let json: unknown;
  try {
    json = JSON.parse(text);
  } catch {
    return out;
  }
  if (typeof json !== 'object' || json === null) return out;
  const file = json as { v?: unknown; fonts?: unknown };
  if (file.v !== 1 || typeof file.fonts !== 'object' || file.fonts === null || Array.isArray(file.fonts)) return out;
  for (const [key, value] of Object.entries(file.fonts as Record<string, unknown>)) {
    if (key.length > MAX_MEASURE_KEY_CHARS || out.has(key)) continue;
    if (typeof value !== 'object' || value === null) continue;
    const entry = value as { m?: unknown; p?: unknown };
    if (!isMinRows(entry.m)) continue;
    out.set(key, { minRows: entry.m, pixel: entry.p === 1 });
  }
  return out;
}

/** The last `MAX_SAVED_MEASURES` facts, in the order their keys became known, as compact JSON. */
export function writeMeasuresFile(facts: ReadonlyMap<string, FontMeasure>): string {
  const fonts: Record<string, { m: number | null; p: 0 | 1 }> = {};
  const kept = [...facts].slice(-MAX_SAVED_MEASURES);
  for (const [key, fact] of kept) Object.defineProperty(fonts, key, { value: { m: fact.minRows, p: fact.pixel ? 1 : 0 }, enumerable: true });
  return JSON.stringify({ v: 1, fonts });
}

export function createFontMeasureCache(deps: FontMeasureCacheDeps): FontMeasureCache {
  const facts = new Map<string, FontMeasure>();
  const failed = new Set<string>();
  const queue: { key: string; produce: FontBytesProducer }[] = [];
  const listeners = new Set<() => void>();
  let revision = 0;
  let loading: Promise<void> | null = null;
  let running = false;
  let saveTimer: ReturnType<typeof setTimeout> | null = null;

  const changed = () => {
    revision++;
    for (const listener of [...listeners]) listener();
  };

  const known = (key: string) => facts.has(key) || failed.has(key);

  const fail = (key: string, failure: unknown) => {
    failed.add(key);
    changed();
    deps.log.warn('fonts.measure.failed', { message: messageOf(failure) });
  };

  const save = () => {
    saveTimer = null;
    deps.storage.writeText('local', MEASURES_FILE, writeMeasuresFile(facts)).catch((failure: unknown) => {
      deps.log.warn('fonts.measure.failed', { message: messageOf(failure) });
    });
  };

  const load = () => {
    loading ??= deps.storage
      .readText('local', MEASURES_FILE)
      .then((text) => {
        let added = false;
        for (const [key, fact] of readMeasuresFile(text)) {
          if (known(key)) continue;
          facts.set(key, fact);
          added = true;
        }
        if (added) changed();
      })
      .catch((failure: unknown) => {
        deps.log.warn('fonts.measure.failed', { message: messageOf(failure) });
      });
    return loading;
  };

  const run = async () => {
    if (running) return;
    running = true;
    try {
      await load();
      for (let next = queue.pop(); next; next = queue.pop()) {
        const { key, produce } = next;
        if (known(key)) continue;
        let bytes: Uint8Array | null | undefined;
        try {
          bytes = await produce();
        } catch (failure) {
          fail(key, failure);
          continue;
        }
        if (!bytes) {
          failed.add(key);
          changed();
          continue;
        }
        try {
          const measured = await deps.measurer.measure(bytes);
          // No facts without a worker: the font stays unmeasured rather than guessed.
          if (!measured || known(key)) continue;
          facts.set(key, measured);
          changed();
          saveTimer ??= setTimeout(save, SAVE_DELAY_MS);
        } catch (failure) {
          fail(key, failure);
        }
      }
    } finally {
      running = false;
    }
  };

  return {
    load,
    get: (key) => facts.get(key),
    unreadable: (key) => failed.has(key),
    request(key, produceBytes) {
      if (!deps.measurer.available || known(key)) return;
      const at = queue.findIndex((entry) => entry.key === key);
      if (at >= 0) queue.splice(at, 1);
      queue.push({ key, produce: produceBytes });
      void run();
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    getRevision: () => revision,
  };
}
