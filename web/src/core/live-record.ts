/**
 * Live extension records. While a chart is open, the grid-bound extension
 * records (layers, marks, object stitches, lettering) live in memory as
 * objects the chart core changes directly. The chart keeps a view in their
 * place: reading the view's fields encodes the object on demand (cached until
 * the object changes), so anyone who reads the chart as JSON sees the stored
 * record, while the chart core gets the object back without decoding.
 */
import type { Extensions, Pattern } from './model';
import type { RleEncoder } from './rle';

/** An in-memory record that can encode itself as its stored form. */
export interface LiveSource {
  /** Raised on every change, so that views know their encoding is stale. */
  readonly revision: number;
  /**
   * The stored record; undefined when the record would be removed. Long
   * lists are run-length encoded by `rle` (by default the plain `rle1`
   * record); the file writer passes its own, which writes them as bytes.
   */
  encodeRecord(rle?: RleEncoder): Record<string, unknown> | undefined;
}

const LIVE = Symbol('quillora.liveSource');
const VIEW = Symbol('quillora.liveView');
const RELEASE = Symbol('quillora.releaseEncoding');

/** The view of a live object (one view per object, so views compare by identity). */
export function liveView(source: LiveSource): object {
  const known = (source as { [VIEW]?: object })[VIEW];
  if (known) return known;
  let cached: Record<string, unknown> = {};
  let cachedRevision = Number.NaN;
  const record = (): Record<string, unknown> => {
    if (cachedRevision !== source.revision) {
      cached = source.encodeRecord() ?? {};
      cachedRevision = source.revision;
    }
    return cached;
  };
  const view = new Proxy(
    {},
    {
      get: (_t, key) => (key === LIVE ? source : typeof key === 'string' ? record()[key] : undefined),
      has: (_t, key) => key === LIVE || (typeof key === 'string' && Object.hasOwn(record(), key)),
      ownKeys: () => Object.keys(record()),
      getOwnPropertyDescriptor: (_t, key) => {
        if (typeof key !== 'string' || !Object.hasOwn(record(), key)) return undefined;
        return { value: record()[key], enumerable: true, configurable: true, writable: false };
      },
      set: () => false,
      deleteProperty: () => false,
      defineProperty: () => false,
    },
  );
  Object.defineProperty(source, VIEW, { value: view, enumerable: false });
  Object.defineProperty(source, RELEASE, {
    value: () => {
      cached = {};
      cachedRevision = Number.NaN;
    },
    enumerable: false,
  });
  return view;
}

/**
 * Drops the cached encoding behind a view once the view stops being the
 * chart's record: the undo history may keep the object for a long time, and
 * its encoding (megabytes on a large chart) is made again if it is ever read.
 */
export function releaseLiveEncoding(value: unknown): void {
  const source = liveSourceOf(value) as { [RELEASE]?: () => void } | undefined;
  source?.[RELEASE]?.();
}

/** The live object behind a view, or undefined for a plain value. */
export function liveSourceOf<T extends LiveSource = LiveSource>(value: unknown): T | undefined {
  if (typeof value !== 'object' || value === null) return undefined;
  return (value as { [LIVE]?: T })[LIVE];
}

/** A value as plain JSON data (live views encoded), safe to post to a worker. */
export function plainJson(value: unknown): unknown {
  if (value === undefined) return undefined;
  return JSON.parse(JSON.stringify(value)) as unknown;
}

/** The chart's extension records as plain JSON, every live view encoded. */
export function plainExtensions(pattern: Pick<Pattern, 'extensions'>): Extensions {
  const out: Extensions = {};
  for (const [key, value] of Object.entries(pattern.extensions)) {
    out[key] = liveSourceOf(value) ? plainJson(value) : value;
  }
  return out;
}

/** A live record bound to a grid of a given size. */
export interface GridBoundSource extends LiveSource {
  readonly cols: number;
  readonly rows: number;
  isEmpty(): boolean;
}

/**
 * The chart's live record under a key: the object behind its view when it
 * matches the grid, else one read from the stored value (its view replacing
 * the stored value when there is something in it).
 */
export function gridRecordOf<T extends GridBoundSource>(
  pattern: Pattern,
  key: string,
  kind: abstract new (...args: never[]) => T,
  read: (value: unknown, cols: number, rows: number) => T,
): T {
  const { cols, rows } = pattern.grid;
  const value = pattern.extensions[key];
  const live = liveSourceOf(value);
  if (live instanceof kind && live.cols === cols && live.rows === rows) return live;
  const fresh = read(value, cols, rows);
  if (value !== undefined && !fresh.isEmpty()) pattern.extensions[key] = liveView(fresh);
  return fresh;
}

/** Writes a live record under a key without recording it (an empty one removes the key). */
export function putGridRecord(pattern: Pattern, key: string, source: GridBoundSource): void {
  if (source.isEmpty()) delete pattern.extensions[key];
  else pattern.extensions[key] = liveView(source);
}
