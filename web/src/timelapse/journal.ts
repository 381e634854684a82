/**
 * The time-lapse journal: how a chart came to be, kept small enough to ride
 * inside the chart file, with its stored form and the reading that trusts
 * nothing about it.
 */
import {
  bytesHeld,
  chartLimits,
  firstNonZeroIndex,
  markGrownBytes,
  packBandAt,
  PACKED,
  PACKED_BAND_SQUARES,
  unpackCells,
  validatePaletteEntry,
  type PackedBand,
  type PaletteEntry,
  type Pattern,
} from '../core';

/** The chart file entry holding the journal. */
export const TIMELAPSE_JOURNAL = 'timelapse/journal.json';
export const JOURNAL_BUDGET = 2_000_000;

export interface JournalGrid {
  cols: number;
  rows: number;
  cellAspect: number;
  palette: PaletteEntry[];
}

export interface CellsStep {
  kind: 'cells';
  t: number;
  /** [square index, journal key] pairs; key 0 is an empty square. */
  changes: [number, number][];
}

export interface PaletteStep {
  kind: 'palette';
  t: number;
  palette: PaletteEntry[];
}

/** A copy of every square; never changed once made (its stored text is kept and not written again). */
export interface WholeStep extends JournalGrid {
  kind: 'snapshot' | 'reveal';
  t: number;
  cells: Uint16Array;
}

export type JournalStep = CellsStep | PaletteStep | WholeStep;

export interface TimelapseJournal {
  version: 2;
  start: JournalGrid | null;
  steps: JournalStep[];
}

/** The first journal form: only the time of its first step still means anything. */
export interface LegacyJournal {
  version: 1;
  steps: unknown[];
}

export type StoredJournal = TimelapseJournal | LegacyJournal;

/** What the journal needs of a chart. */
export type JournalChart = Pick<Pattern, 'grid' | 'cells' | 'palette'>;

export function emptyJournal(): TimelapseJournal {
  return { version: 2, start: null, steps: [] };
}

export function isEmptyJournal(journal: TimelapseJournal): boolean {
  return journal.start === null && journal.steps.length === 0;
}

/** Stretches of equal consecutive values; counting stops as soon as there are more than `most`. */
export function runCount(cells: ArrayLike<number>, most = Infinity): number {
  if (cells.length === 0) return 0;
  let runs = 1;
  for (let i = 1; i < cells.length && runs <= most; i++) if (cells[i] !== cells[i - 1]) runs++;
  return runs;
}

/** What a whole-chart step of these squares and palette counts toward the budget. */
export function wholeStepSize(cells: ArrayLike<number>, paletteLength: number, runs = runCount(cells)): number {
  return 32 + Math.min(3 * cells.length, 10 * runs) + 48 * paletteLength;
}

/**
 * Runs of whole steps counted when they were made (a recorder walks them to
 * count its colours), so that neither the step's size nor its stored text
 * walks millions of squares again to find them.
 */
const knownRuns = new WeakMap<WholeStep, number>();

/** Notes how many runs of one key a whole step's squares hold; the caller has counted them. */
export function noteWholeStepRuns(step: WholeStep, runs: number): void {
  knownRuns.set(step, runs);
}

export function stepSize(step: JournalStep): number {
  switch (step.kind) {
    case 'cells':
      return 16 + 14 * step.changes.length;
    case 'palette':
      return 16 + 48 * step.palette.length;
    default: {
      // The runs counted when the step was made are enough: its squares may be kept packed (`keepWholeStepPacked`).
      const runs = knownRuns.get(step);
      if (runs !== undefined) return 32 + Math.min(3 * step.cols * step.rows, 10 * runs) + 48 * step.palette.length;
      const cells = step.cells;
      return wholeStepSize(cells, step.palette.length, runCount(cells));
    }
  }
}

/** Whole steps (and a recorder's chart as recording began) whose squares are kept packed. */
const packedSteps = new WeakSet<object>();

/**
 * Keeps a whole step's squares as packed runs from now on, packing a band of
 * squares between pauses: a whole step stays in the journal for as long as
 * the chart is open, and its squares as they are (8 MB on a 2000 × 2000
 * chart, twice for a fill and its undo) duplicate both its stored text and
 * the recorder's replay. Reading `cells` afterwards unpacks them into an
 * array held weakly, so reads in one task see the same array and nothing
 * keeps it once they are done (the video and a rebuilt replay read them
 * seldom). Squares that pack no smaller than three quarters of their size
 * stay as they are. Its stored text is unchanged.
 */
export function* keepWholeStepPacked(step: { cells: Uint16Array }): Generator<void, void, void> {
  if (packedSteps.has(step)) return;
  packedSteps.add(step);
  const cells = step.cells;
  // The packed squares, kept by the step in place of the array: one value and one count per run.
  const bands: PackedBand[] = [];
  let bytes = 0;
  // Its runs are counted on the way when not known (a step read from a file): its size is then found without its squares.
  const counting = !knownRuns.has(step as WholeStep);
  let runs = 0;
  for (let b = 0; b * PACKED_BAND_SQUARES < cells.length; b++) {
    const band = packBandAt(cells, b);
    if (counting) {
      const from = b * PACKED_BAND_SQUARES;
      runs += band.counts ? band.values.length : runCount(band.values);
      if (from > 0 && cells[from - 1] === cells[from]) runs--;
    }
    bytes += band.values.byteLength + (band.counts?.byteLength ?? 0);
    if (bytes * 4 > cells.byteLength * 3) return;
    bands.push(band);
    yield;
  }
  if (counting) knownRuns.set(step as WholeStep, runs);
  const packed = { [PACKED]: 1 as const, length: cells.length, bands };
  let held = new WeakRef(cells);
  Object.defineProperty(step, 'cells', {
    enumerable: true,
    configurable: true,
    get(): Uint16Array {
      let squares = held.deref();
      if (!squares) {
        squares = unpackCells(packed);
        held = new WeakRef(squares);
      }
      return squares;
    },
  });
}

/** The journal's size estimate, in bytes. */
export function journalSize(journal: TimelapseJournal): number {
  let size = 32 + 48 * (journal.start?.palette.length ?? 0);
  for (const step of journal.steps) size += stepSize(step);
  return size;
}

/** A whole-chart step of the chart as it is now, carrying its own keys. */
export function wholeStepOf(kind: WholeStep['kind'], pattern: JournalChart, t: number): WholeStep {
  const { cols, rows, cellAspect } = pattern.grid;
  return { kind, t, cols, rows, cellAspect, palette: structuredClone(pattern.palette), cells: pattern.cells.slice() };
}

/** Whether every square is empty. */
export function allSquaresEmpty(cells: ArrayLike<number>): boolean {
  return firstNonZeroIndex(cells) < 0;
}

/**
 * Any stored journal as version 2: none is empty; version 1 becomes one
 * reveal of the chart as it is now (nothing when the chart is empty).
 */
export function normalizeJournal(stored: StoredJournal | null, pattern: JournalChart): TimelapseJournal {
  if (!stored) return emptyJournal();
  if (stored.version === 2) return stored;
  if (allSquaresEmpty(pattern.cells)) return emptyJournal();
  const first = stored.steps[0] as { t?: unknown } | undefined;
  const t = first && typeof first === 'object' && typeof first.t === 'number' && Number.isFinite(first.t) ? first.t : 0;
  const { cols, rows, cellAspect } = pattern.grid;
  return {
    version: 2,
    start: { cols, rows, cellAspect, palette: structuredClone(pattern.palette) },
    steps: [wholeStepOf('reveal', pattern, t)],
  };
}

// ---------------------------------------------------------------------------
// Stored form

/** Writes n (a whole number from 0 up) as decimal digits at `at`; answers where the digits end. */
function putDigits(out: Uint8Array, at: number, n: number): number {
  if (n < 10) {
    out[at] = 48 + n;
    return at + 1;
  }
  let digits = 1;
  for (let p = 10; p <= n; p *= 10) digits++;
  for (let i = at + digits - 1; i >= at; i--) {
    const q = Math.floor(n / 10);
    out[i] = 48 + (n - q * 10);
    n = q;
  }
  return at + digits;
}

/** The widest a stored key (65,535) or run count (a grid's squares, at most 2^32) can be, with its comma. */
const KEY_WIDTH = 6;
const COUNT_WIDTH = 11;

/**
 * The decimal text of every number below 65,536, five bytes apart, and its
 * length: a whole step writes millions of keys and short run counts, and
 * copying a key's digits costs a fraction of working them out. Made on the
 * first whole step written and kept (384 KiB), never changed after.
 */
let smallNumbers: { digits: Uint8Array; widths: Uint8Array } | null = null;

function smallNumberText(): { digits: Uint8Array; widths: Uint8Array } {
  if (smallNumbers) return smallNumbers;
  const digits = new Uint8Array(65536 * 5);
  const widths = new Uint8Array(65536);
  for (let n = 0; n < 65536; n++) widths[n] = putDigits(digits, n * 5, n) - n * 5;
  smallNumbers = { digits, widths };
  return smallNumbers;
}

/**
 * The squares of a whole step as the numbers of a JSON list, written straight
 * into bytes in one pass: `[v,n,...]` runs of value v repeated n times while
 * runs stay under 3 in 10 squares (`asRuns`), else every square, started
 * again as soon as the runs pass that. A whole step is a copy of every
 * square, so building a list of numbers and its text first would cost the
 * page far more than the bytes themselves.
 */
function squaresText(cells: Uint16Array, knownRunCount?: number): SquaresText {
  for (const work = squaresTextInBands(cells, knownRunCount, Infinity); ;) {
    const r = work.next();
    if (r.done) return r.value;
  }
}

interface SquaresText {
  bytes: Uint8Array;
  asRuns: boolean;
}

/** `squaresText`, pausing after about every `band` squares written. */
function* squaresTextInBands(cells: Uint16Array, knownRunCount: number | undefined, band: number): Generator<void, SquaresText, void> {
  const n = cells.length;
  let pauseAt = band;
  const { digits, widths } = smallNumberText();
  // Runs allowed before every square is written instead: runs * 10 < n * 3.
  const mostRuns = Math.ceil((n * 3) / 10) - 1;
  // With the runs known, the text is made once at its full size, or the runs are not tried at all.
  const runsFit = knownRunCount === undefined || knownRunCount <= mostRuns;
  if (n > 0 && mostRuns > 0 && runsFit) {
    // Thrown away once the step's bytes are copied into the journal's; grown as the runs come when their number is not known.
    const most = 2 + mostRuns * (KEY_WIDTH + COUNT_WIDTH);
    let out = new Uint8Array(knownRunCount === undefined ? Math.min(most, 1024 + (n >> 1)) : Math.min(most, 2 + knownRunCount * (KEY_WIDTH + COUNT_WIDTH)));
    let at = 0;
    out[at++] = 91; // [
    let runs = 0;
    let i = 0;
    while (i < n) {
      if (++runs > mostRuns) break;
      const v = cells[i]!;
      let j = i + 1;
      while (j < n && cells[j] === v) j++;
      if (at + KEY_WIDTH + COUNT_WIDTH + 1 > out.length) {
        const more = new Uint8Array(Math.min(2 + mostRuns * (KEY_WIDTH + COUNT_WIDTH), out.length * 2));
        more.set(out.subarray(0, at));
        out = more;
      }
      if (i > 0) out[at++] = 44; // ,
      for (let d = v * 5, end = d + widths[v]!; d < end; d++) out[at++] = digits[d]!;
      out[at++] = 44;
      const count = j - i;
      if (count < 65536) for (let d = count * 5, end = d + widths[count]!; d < end; d++) out[at++] = digits[d]!;
      else at = putDigits(out, at, count);
      i = j;
      if (i >= pauseAt) {
        pauseAt = i + band;
        yield;
      }
    }
    if (i >= n) {
      out[at++] = 93; // ]
      return { bytes: out.subarray(0, at), asRuns: true };
    }
  }
  const out = new Uint8Array(2 + n * KEY_WIDTH);
  let at = 0;
  out[at++] = 91; // [
  for (let i = 0; i < n;) {
    for (const stop = Math.min(n, i + band); i < stop; i++) {
      if (i > 0) out[at++] = 44; // ,
      const v = cells[i]!;
      for (let d = v * 5, end = d + widths[v]!; d < end; d++) out[at++] = digits[d]!;
    }
    yield;
  }
  out[at++] = 93; // ]
  return { bytes: out.subarray(0, at), asRuns: false };
}

/** Whole steps whose text has been written into a journal's stored bytes. */
const writtenSteps = new WeakSet<WholeStep>();

/** Whole steps' squares as text, made a band at a time before the journal is next stored. */
const preparedSquares = new WeakMap<WholeStep, SquaresText>();

/**
 * Writes a whole step's squares as text now, pausing after about every `band`
 * squares, so that storing the journal next (a save or recovery copy, in one
 * task) only copies it. The stored bytes are the same either way.
 */
export function* prepareWholeStepText(step: WholeStep, band: number): Generator<void, void, void> {
  if (preparedSquares.has(step) || writtenSteps.has(step)) return;
  const text = yield* squaresTextInBands(step.cells, knownRuns.get(step), band);
  // A step stored while its text was being made here keeps its stored bytes: this text would never be used.
  if (!writtenSteps.has(step)) preparedSquares.set(step, text);
}


/**
 * One step's stored text as UTF-8 in order, the same as JSON.stringify of its
 * stored form: a whole step with few runs keeps its runs ("rle"), any other
 * its every square ("cells"), keys in the order below. The parts are copied
 * once, into the journal's bytes.
 */
function stepBytes(step: JournalStep, encoder: TextEncoder): Uint8Array[] {
  switch (step.kind) {
    case 'cells':
      return [encoder.encode(JSON.stringify({ kind: step.kind, t: step.t, changes: step.changes }))];
    case 'palette':
      return [encoder.encode(JSON.stringify({ kind: step.kind, t: step.t, palette: step.palette }))];
    default: {
      const { kind, t, cols, rows, cellAspect, palette, cells } = step;
      const head = JSON.stringify({ kind, t, cols, rows, cellAspect });
      // The object's text without its closing brace, then the remaining keys in order.
      const open = head.slice(0, -1);
      // Text made ahead of time is used once: the journal's own bytes keep it from then on.
      const ready = preparedSquares.get(step);
      preparedSquares.delete(step);
      writtenSteps.add(step);
      const { bytes: squares, asRuns } = ready ?? squaresText(cells, knownRuns.get(step));
      const paletteText = JSON.stringify(palette);
      if (asRuns) return [encoder.encode(`${open},"palette":${paletteText},"rle":`), squares, encoder.encode('}')];
      return [encoder.encode(`${open},"cells":`), squares, encoder.encode(`,"palette":${paletteText}}`)];
    }
  }
}

/**
 * The last stored form of each journal, so that the next (after a few more
 * steps, at every save and recovery copy) encodes only the steps that are
 * not the same step objects as before: a journal with a whole-chart step
 * would otherwise walk and encode every square of it again each time.
 * `starts[i]` is where the text of step i begins (before its comma). The last
 * step is encoded again unless it is a whole step: a cells step grows in
 * place while it is the last, a whole step never changes once made.
 * `owned`: the bytes are a view of a buffer of this journal's own with room
 * to grow (`encodeJournal` with `inPlace`), which the next such encoding may
 * write past the kept steps.
 */
const lastStored = new WeakMap<TimelapseJournal, { head: string; steps: JournalStep[]; bytes: Uint8Array; starts: number[]; owned: boolean }>();

const COMMA = new Uint8Array([44]);

export interface EncodeJournalOptions {
  /**
   * The bytes answered stay as they are only until the next encoding of the
   * same journal with this option (which writes its new steps into the same
   * buffer, after the steps the two share, instead of copying those), unless
   * they are held then (`holdBytes`: a save still waiting for them), when the
   * next encoding moves to a buffer of its own and leaves them alone. For the
   * one owner of a journal's stored entry, which replaces it with each new one.
   */
  inPlace?: boolean;
}

/** What a resizable buffer has, where the engine makes them (engines that do not ignore `maxByteLength`). */
interface MaybeResizable {
  resizable?: boolean;
  maxByteLength?: number;
  resize?(byteLength: number): void;
}

/** Address space reserved for a journal's stored bytes to grow into without moving; taken only as it is written. */
const JOURNAL_RESERVE = 64 << 20;

/**
 * A buffer for a journal's stored bytes written in place (the journal entry
 * the chart's saves and recovery copies carry): where the engine can, a
 * resizable buffer of just these bytes that grows in place up to a reserve,
 * taking memory only as it grows; else a plain buffer with room for half as
 * many again, so that a whole step added later seldom needs the kept steps
 * copied into a new buffer.
 */
function journalBuffer(length: number): ArrayBuffer {
  const Resizable = ArrayBuffer as unknown as new (byteLength: number, options: { maxByteLength: number }) => ArrayBuffer;
  try {
    const buffer = new Resizable(length, { maxByteLength: Math.max(JOURNAL_RESERVE, length * 4) }) as ArrayBuffer & MaybeResizable;
    if (buffer.resizable) return buffer;
  } catch {
    // An engine without resizable buffers, or no room for the reserve.
  }
  return new ArrayBuffer(length + (length >> 1));
}

/** Whether the buffer has `length` bytes, growing it in place (to just that) when it can. */
function roomFor(buffer: ArrayBuffer, length: number): boolean {
  if (buffer.byteLength >= length) return true;
  const b = buffer as ArrayBuffer & MaybeResizable;
  if (!b.resizable || !b.resize || (b.maxByteLength ?? 0) < length) return false;
  b.resize(length);
  return true;
}

/** The journal as stored in the chart file: UTF-8 JSON, keys in the order version, start, steps. */
export function encodeJournal(journal: TimelapseJournal, options: EncodeJournalOptions = {}): Uint8Array {
  const start = journal.start
    ? { cols: journal.start.cols, rows: journal.start.rows, cellAspect: journal.start.cellAspect, palette: journal.start.palette }
    : null;
  // The same text as one JSON.stringify of { version, start, steps }, made step by step.
  const head = `{"version":2,"start":${JSON.stringify(start)},"steps":[`;
  const steps = journal.steps;
  const encoder = new TextEncoder();
  const last = lastStored.get(journal);
  let kept = 0;
  if (last && last.head === head) {
    const lastStep = last.steps[last.steps.length - 1];
    const settled = lastStep !== undefined && (lastStep.kind === 'snapshot' || lastStep.kind === 'reveal');
    const most = Math.min(settled ? last.steps.length : last.steps.length - 1, steps.length);
    while (kept < most && last.steps[kept] === steps[kept]) kept++;
  }
  const from = kept > 0 ? last!.bytes.subarray(0, last!.starts[kept]) : encoder.encode(head);
  const starts = kept > 0 ? last!.starts.slice(0, kept + 1) : [from.byteLength];
  const parts: Uint8Array[] = [];
  let at = from.byteLength;
  for (let i = kept; i < steps.length; i++) {
    if (i > 0) {
      parts.push(COMMA);
      at += 1;
    }
    for (const part of stepBytes(steps[i]!, encoder)) {
      parts.push(part);
      at += part.byteLength;
    }
    starts[i + 1] = at;
  }
  parts.push(encoder.encode(']}'));
  const length = at + 2;
  const inPlace = options.inPlace === true;
  let buffer: ArrayBuffer;
  if (inPlace && kept > 0 && last!.owned && !bytesHeld(last!.bytes) && roomFor(last!.bytes.buffer as ArrayBuffer, length)) {
    // The kept steps are already there: only the new ones are written, past them.
    buffer = last!.bytes.buffer as ArrayBuffer;
  } else {
    buffer = inPlace ? journalBuffer(length) : new ArrayBuffer(length);
    new Uint8Array(buffer).set(from);
  }
  const bytes = new Uint8Array(buffer, 0, length);
  let put = from.byteLength;
  for (const part of parts) {
    bytes.set(part, put);
    put += part.byteLength;
  }
  // The kept steps' text is the same bytes as before: a serialiser that holds those is sent only the rest.
  markGrownBytes(bytes, last?.bytes, kept > 0 ? starts[kept]! : 0);
  lastStored.set(journal, { head, steps: steps.slice(), bytes, starts, owned: inPlace });
  return bytes;
}

// ---------------------------------------------------------------------------
// Reading a stored journal

const isObject = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null && !Array.isArray(v);
const isInt = (v: unknown): v is number => typeof v === 'number' && Number.isInteger(v);
const isKey = (v: unknown): v is number => isInt(v) && v >= 0 && v <= chartLimits.maxKey;
const isCount = (v: unknown): v is number => isInt(v) && v >= 0;
const timeOf = (v: unknown): number => (typeof v === 'number' && Number.isFinite(v) ? v : 0);

/** A palette list of entries a chart could hold (the frames draw their colours). */
function paletteOf(v: unknown): PaletteEntry[] | null {
  if (!Array.isArray(v) || v.length > chartLimits.maxPaletteEntries) return null;
  try {
    for (const e of v) validatePaletteEntry(e);
  } catch {
    return null;
  }
  return v as PaletteEntry[];
}

function gridOf(v: Record<string, unknown>): JournalGrid | null {
  const { cols, rows, cellAspect } = v;
  if (!isCount(cols) || !isCount(rows) || typeof cellAspect !== 'number' || !Number.isFinite(cellAspect)) return null;
  // Decided before any square is allocated: a grid past the chart limit is no chart of ours.
  if (cols > chartLimits.maxCols || rows > chartLimits.maxRows) return null;
  const palette = paletteOf(v.palette);
  return palette ? { cols, rows, cellAspect, palette } : null;
}

function wholeCellsOf(v: Record<string, unknown>, count: number): Uint16Array | null {
  if (Array.isArray(v.cells)) {
    if (v.cells.length !== count) return null;
    const cells = new Uint16Array(count);
    for (let i = 0; i < count; i++) {
      const k = v.cells[i];
      if (!isKey(k)) return null;
      cells[i] = k;
    }
    return cells;
  }
  if (!Array.isArray(v.rle) || v.rle.length % 2 !== 0) return null;
  // The runs are checked and summed first, so a lying count allocates nothing.
  let total = 0;
  for (let i = 0; i < v.rle.length; i += 2) {
    const value = v.rle[i];
    const n = v.rle[i + 1];
    if (!isKey(value) || !isCount(n)) return null;
    total += n;
    if (total > count) return null;
  }
  if (total !== count) return null;
  const cells = new Uint16Array(count);
  let at = 0;
  for (let i = 0; i < v.rle.length; i += 2) {
    const n = v.rle[i + 1] as number;
    cells.fill(v.rle[i] as number, at, at + n);
    at += n;
  }
  return cells;
}

/** One stored step; null when it is not a step this program could replay. `squares` is the grid's size so far. */
function stepOf(v: unknown, squares: number | null): JournalStep | null {
  if (!isObject(v)) return null;
  const t = timeOf(v.t);
  switch (v.kind) {
    case 'cells': {
      if (!Array.isArray(v.changes) || squares === null) return null;
      const changes: [number, number][] = [];
      for (const pair of v.changes) {
        if (!Array.isArray(pair) || pair.length !== 2) return null;
        const [index, key] = pair as unknown[];
        if (!isCount(index) || index >= squares || !isKey(key)) return null;
        changes.push([index, key]);
      }
      return { kind: 'cells', t, changes };
    }
    case 'palette': {
      const palette = paletteOf(v.palette);
      return palette ? { kind: 'palette', t, palette } : null;
    }
    case 'snapshot':
    case 'reveal': {
      const grid = gridOf(v);
      if (!grid) return null;
      const cells = wholeCellsOf(v, grid.cols * grid.rows);
      return cells ? { kind: v.kind, t, ...grid, cells } : null;
    }
    default:
      return null;
  }
}

/**
 * The stored journal, or the empty one when the bytes are missing or not a
 * journal. One step that cannot be replayed makes the whole a version 1
 * journal, which opening turns into one reveal of the chart as it is.
 */
export function decodeJournal(bytes: Uint8Array | null | undefined): StoredJournal {
  if (!bytes || bytes.length === 0) return emptyJournal();
  let raw: unknown;
  try {
    raw = JSON.parse(new TextDecoder('utf-8', { fatal: true }).decode(bytes));
  } catch {
    return emptyJournal();
  }
  if (!isObject(raw) || !Array.isArray(raw.steps)) return emptyJournal();
  if (raw.version === 1) return { version: 1, steps: raw.steps };
  if (raw.version !== 2) return emptyJournal();
  const asLegacy = (): LegacyJournal => ({ version: 1, steps: raw.steps as unknown[] });
  let start: JournalGrid | null = null;
  if (raw.start !== null) {
    if (!isObject(raw.start)) return asLegacy();
    start = gridOf(raw.start);
    if (!start) return asLegacy();
  }
  let squares: number | null = start ? start.cols * start.rows : null;
  const steps: JournalStep[] = [];
  for (const s of raw.steps as unknown[]) {
    const step = stepOf(s, squares);
    if (!step) return asLegacy();
    if (step.kind === 'snapshot' || step.kind === 'reveal') squares = step.cols * step.rows;
    steps.push(step);
  }
  return { version: 2, start, steps };
}

/** The chart's entries without its journal (a chart sent with a problem report). */
export function stripJournal(entries: ReadonlyMap<string, Uint8Array>): Map<string, Uint8Array> {
  const out = new Map<string, Uint8Array>();
  for (const [entry, bytes] of entries) if (entry !== TIMELAPSE_JOURNAL) out.set(entry, bytes.slice());
  return out;
}
