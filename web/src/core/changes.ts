/**
 * Change records: what an applied edit leaves behind so that it can be
 * reverted and re-applied exactly, plus the notices telling views what changed.
 */
import { CoreError } from './errors';
import type { Extensions, PaletteEntry, Pattern, PatternField } from './model';
import { PATTERN_FIELD_ORDER } from './model';
import { liveSourceOf, liveView, releaseLiveEncoding, type LiveSource } from './live-record';
import { isSquareIndex } from './positions';
import { isRunOnGrid, runSquareCount, SquareRuns } from './region';
import { EMPTY_RECT, type Rect, rectOfIndices, unionRect } from './rect';
import type { Selection } from './selection';

/** The chart and the current selection: what edits and change records work on. */
export interface EditState {
  pattern: Pattern;
  selection: Selection | null;
}

/** Supplied by the document: hands out fresh palette keys and learns of keys taken. */
export interface EditContext {
  allocatePaletteKey(): number;
  notePaletteKey(key: number): void;
  /** The open chart's active layer (remembered per open chart, never stored); absent outside a document. */
  activeLayerId?(): string | null;
  /** Makes a layer active after a layer operation. */
  setActiveLayer?(id: string): void;
  /** The most layers a chart may have; 50 when not given. */
  maxLayers?: number;
}

export type ChangeNoticeKind =
  | 'cells'
  | 'grid'
  | 'palette'
  | 'meta'
  | 'settings'
  | 'selection'
  | 'layers'
  | 'history'
  | 'dirty';

export type ChangeNotice = { kind: 'cells'; dirty: Rect } | { kind: Exclude<ChangeNoticeKind, 'cells'> };

export interface ChangeRecord {
  /** Names the record's family ("cells", "fields", …); other modules add their own. */
  readonly kind: string;
  /** True when the change alters the grid's size or orientation. */
  readonly structural: boolean;
  revert(state: EditState): void;
  reapply(state: EditState): void;
  describe(notices: ChangeNotice[]): void;
  /**
   * Takes the change back without painting the flattened chart again, for
   * when the next record taken back paints every square this one wrote (see
   * `repaintsOver`); absent where the chart cannot be left behind.
   */
  revertUnpainted?(state: EditState): void;
  /** Whether taking this back paints the flattened chart again over every square `other` writes. */
  repaintsOver?(other: ChangeRecord): boolean;
}

export interface Edit {
  /** Fixed word naming the kind of edit ("setCells", "layer.add", …). */
  readonly type: string;
  /** Text shown in the undo history. */
  readonly label: string;
  /** Changes the state and answers its record, or null when nothing changed. Raises CoreError and leaves the state as it was. */
  apply(state: EditState, context: EditContext): ChangeRecord | null;
}

// ---------------------------------------------------------------------------
// Square changes

export type CellValues = number | Uint16Array;

const valueAt = (values: CellValues, i: number): number => (typeof values === 'number' ? values : values[i]!);

export class CellsChange implements ChangeRecord {
  readonly kind = 'cells';
  readonly structural = false;
  readonly dirty: Rect;

  constructor(
    /** Indices of changed squares; a square may appear more than once (reverted back to front). */
    readonly indices: Uint32Array,
    readonly oldValues: CellValues,
    readonly newValues: CellValues,
    /** Width of the grid the indices belong to. */
    readonly cols: number,
    dirty?: Rect,
  ) {
    this.dirty = dirty ?? rectOfIndices(indices, cols);
  }

  get size(): number {
    return this.indices.length;
  }

  revert(state: EditState): void {
    const cells = state.pattern.cells;
    const { indices, oldValues } = this;
    if (typeof oldValues === 'number') for (let i = indices.length - 1; i >= 0; i--) cells[indices[i]!] = oldValues;
    else for (let i = indices.length - 1; i >= 0; i--) cells[indices[i]!] = oldValues[i]!;
  }

  reapply(state: EditState): void {
    const cells = state.pattern.cells;
    const { indices, newValues } = this;
    if (typeof newValues === 'number') for (let i = 0; i < indices.length; i++) cells[indices[i]!] = newValues;
    else for (let i = 0; i < indices.length; i++) cells[indices[i]!] = newValues[i]!;
  }

  describe(notices: ChangeNotice[]): void {
    notices.push({ kind: 'cells', dirty: { ...this.dirty } });
  }

  oldValueAt(i: number): number {
    return valueAt(this.oldValues, i);
  }

  newValueAt(i: number): number {
    return valueAt(this.newValues, i);
  }
}

/** Writes values into [start, end) runs: one per square of the runs in their order, or one for all. */
export function writeRunValues(cells: Uint16Array, runs: Uint32Array, values: CellValues): void {
  if (typeof values === 'number') {
    for (let k = 0; k < runs.length; k += 2) {
      const from = runs[k]!, to = runs[k + 1]!;
      // A fill call per run costs more than a loop over a few squares (a sparse layer's changes are mostly single squares).
      if (to - from < SHORT_COPY) for (let i = from; i < to; i++) cells[i] = values;
      else cells.fill(values, from, to);
    }
    return;
  }
  let at = 0;
  for (let k = 0; k < runs.length; k += 2) {
    const from = runs[k]!, length = runs[k + 1]! - from;
    copyValues(values, at, cells, from, length);
    at += length;
  }
}

/** Below this many squares a loop copies faster than making a view to copy from. */
const SHORT_COPY = 48;

/** Copies `length` values from `src` at `from` into `target` at `to`. */
function copyValues(src: Uint16Array, from: number, target: Uint16Array, to: number, length: number): void {
  if (length < SHORT_COPY) for (let i = 0; i < length; i++) target[to + i] = src[from + i]!;
  else target.set(src.subarray(from, from + length), to);
}

/**
 * Squares written in runs with values of their own (a pasted block): the runs
 * as [start, end) pairs, and the values before and after, one per square of
 * the runs in their order (or one number when all were alike). A pasted
 * million squares keep four bytes each and eight per changed stretch.
 */
export class RunValuesChange implements ChangeRecord {
  readonly kind: string = 'cellRunValues';
  readonly structural = false;

  constructor(
    /** [start, end) pairs, never overlapping. */
    readonly runs: Uint32Array,
    readonly oldValues: CellValues,
    readonly newValues: CellValues,
    readonly cols: number,
    readonly dirty: Rect,
  ) {}

  /** Number of squares in the runs. */
  get size(): number {
    let n = 0;
    for (let k = 0; k < this.runs.length; k += 2) n += this.runs[k + 1]! - this.runs[k]!;
    return n;
  }

  revert(state: EditState): void {
    writeRunValues(state.pattern.cells, this.runs, this.oldValues);
  }

  reapply(state: EditState): void {
    writeRunValues(state.pattern.cells, this.runs, this.newValues);
  }

  describe(notices: ChangeNotice[]): void {
    notices.push({ kind: 'cells', dirty: { ...this.dirty } });
  }

  /** Calls `visit` with every square index of the runs. */
  forEachSquare(visit: (index: number) => void): void {
    for (let k = 0; k < this.runs.length; k += 2) for (let i = this.runs[k]!; i < this.runs[k + 1]!; i++) visit(i);
  }
}

/**
 * Squares written in runs whose values after are read from a rectangle of
 * values lent by the writer (a placed piece's own squares: see `writeRect`)
 * instead of a copy in the runs' order: `newValues` is that lent array, laid
 * out `stride` wide with the square at (`col`, `row`) at `offset`. The lender
 * never writes it again.
 */
export class LentValuesChange extends RunValuesChange {
  constructor(
    runs: Uint32Array,
    oldValues: CellValues,
    lent: Uint16Array,
    cols: number,
    dirty: Rect,
    private readonly col: number,
    private readonly row: number,
    private readonly stride: number,
    private readonly offset: number,
  ) {
    super(runs, oldValues, lent, cols, dirty);
  }

  override reapply(state: EditState): void {
    const cells = state.pattern.cells;
    const lent = this.newValues as Uint16Array;
    const { runs, cols } = this;
    for (let k = 0; k < runs.length; k += 2) {
      // A run may reach over the end of a row into the next one (runs of a rectangle as wide as the chart are joined).
      for (let from = runs[k]!, to = runs[k + 1]!; from < to; ) {
        const r = Math.floor(from / cols), c = from - r * cols;
        const end = Math.min(to, (r + 1) * cols);
        copyValues(lent, this.offset + (r - this.row) * this.stride + (c - this.col), cells, from, end - from);
        from = end;
      }
    }
  }
}

/**
 * Squares set to one value in runs: the runs as [start, end) index pairs, and
 * the values before, one per square (or one number when all were equal). A
 * fill of a million squares keeps two bytes per square and eight per run.
 */
export class RunsChange extends RunValuesChange {
  override readonly kind: string = 'cellRuns';

  constructor(
    runs: Uint32Array,
    oldValues: CellValues,
    readonly newValue: number,
    cols: number,
    dirty: Rect,
    /**
     * What the chart showed on every square of the runs before, when that was
     * one value (a fill's region is one shown value); null when it was not, or
     * when the cells written are the chart's own.
     */
    readonly shownBefore: number | null = null,
  ) {
    super(runs, oldValues, newValue, cols, dirty);
  }
}

/** A packed list of up to `most` values; all alike is told apart as it goes, and kept as one number until they differ. */
class PackedValues {
  private values: Uint16Array | null = null;
  length = 0;
  private first = -1;

  /** `expected`, when known, is how many values will come: kept in one list of that size once they differ. */
  constructor(
    private readonly most: number,
    private readonly expected = 0,
  ) {}

  /** Appends `src`'s values [from, to). */
  push(src: Uint16Array, from: number, to: number): void {
    const n = to - from;
    if (this.first < 0) this.first = src[from]!;
    if (this.values === null) {
      let differ = 0;
      const first = this.first;
      for (let i = from; i < to; i++) differ |= src[i]! ^ first;
      if (differ === 0) {
        this.length += n;
        return;
      }
      // Kept by the history once the values differ (a layer emptied under a placed move never gets here): grown
      // by doubling up to every square, so a few changed squares of a large rectangle hold little.
      this.values = new Uint16Array(this.expected > 0 ? Math.max(this.expected, this.length + n) : Math.min(this.most, Math.max(4096, 2 * (this.length + n))));
      this.values.fill(first, 0, this.length);
    } else if (this.length + n > this.values.length) {
      const grown = new Uint16Array(Math.min(this.most, Math.max(2 * this.values.length, this.length + n)));
      grown.set(this.values.subarray(0, this.length));
      this.values = grown;
    }
    copyValues(src, from, this.values, this.length, n);
    this.length += n;
  }

  /** Appends `n` times the value `v`. */
  pushValue(v: number, n: number): void {
    if (n <= 0) return;
    if (this.first < 0) this.first = v;
    if (this.values === null && v === this.first) {
      this.length += n;
      return;
    }
    if (this.values === null) {
      this.values = new Uint16Array(Math.min(this.most, Math.max(4096, 2 * (this.length + n))));
      this.values.fill(this.first, 0, this.length);
    } else if (this.length + n > this.values.length) {
      const grown = new Uint16Array(Math.min(this.most, Math.max(2 * this.values.length, this.length + n)));
      grown.set(this.values.subarray(0, this.length));
      this.values = grown;
    }
    this.values.fill(v, this.length, this.length + n);
    this.length += n;
  }

  /** One number when every value was the same, else the values. */
  finish(): CellValues {
    if (this.values === null) return this.first;
    return this.length === this.values.length ? this.values : this.values.slice(0, this.length);
  }
}

/**
 * The values of a cells array over [start, end) runs, one per square of the
 * runs in their order, or one number when all are alike (as `writeRunValues`
 * writes them back).
 */
export function readRunValues(cells: Uint16Array, runs: Uint32Array): CellValues {
  let total = 0;
  for (let k = 0; k < runs.length; k += 2) total += runs[k + 1]! - runs[k]!;
  if (total === 0) return 0;
  // Kept by the caller (the history) unless all are alike: one value per square of the runs.
  const values = new Uint16Array(total);
  const first = cells[runs[0]!]!;
  let differ = 0;
  let at = 0;
  for (let k = 0; k < runs.length; k += 2) {
    const from = runs[k]!, to = runs[k + 1]!;
    if (to - from < SHORT_COPY) {
      for (let i = from; i < to; i++) {
        const v = cells[i]!;
        differ |= v ^ first;
        values[at++] = v;
      }
    } else {
      values.set(cells.subarray(from, to), at);
      for (let i = from; i < to; i++) differ |= cells[i]! ^ first;
      at += to - from;
    }
  }
  return differ === 0 ? first : values;
}

/** Two arrays of squares read as 32-bit words (the same memory), for comparing them two squares at a time. */
interface WordPair {
  cells: Uint32Array;
  values: Uint32Array;
  /**
   * The next non-zero square found ahead in the row being written, on each
   * side (absolute indices; -1 unknown). Squares ahead are not written until
   * passed, so a find holds for the rest of the row.
   */
  aheadCells: number;
  aheadValues: number;
}

const wordsOf = (a: Uint16Array): Uint32Array | null => (a.byteOffset % 4 === 0 ? new Uint32Array(a.buffer, a.byteOffset, a.length >> 1) : null);

/**
 * The first column from `c` (before `end`) where the row of `cells` from
 * `base` and the row of `values` from `src` stop being alike (`alike`) or
 * different. A small function of its own, so that it is compiled for speed
 * after a few rows rather than after a few whole writes.
 */
function stretchEnd(cells: Uint16Array, base: number, values: Uint16Array, src: number, c: number, end: number, alike: boolean, words: WordPair | null = null): number {
  if (alike && words && ((base + src) & 1) === 0) {
    // Two squares at a time once both sides line up on a word: most of a large rectangle is often unchanged.
    if (c < end && ((base + c) & 1) === 1) {
      if (cells[base + c] !== values[src + c]) return c;
      c++;
    }
    if (c < end) {
      let w = (base + c) >> 1, v = (src + c) >> 1;
      const last = (base + end) >> 1;
      const a = words.cells, b = words.values;
      // Four words (eight squares) a step where all are alike.
      while (w + 4 <= last && ((a[w]! ^ b[v]!) | (a[w + 1]! ^ b[v + 1]!) | (a[w + 2]! ^ b[v + 2]!) | (a[w + 3]! ^ b[v + 3]!)) === 0) w += 4, v += 4;
      while (w < last && a[w] === b[v]) w++, v++;
      c = w * 2 - base;
    }
  } else if (alike && words) {
    // The two sides an odd number of squares apart (a block moved by one square): where both are empty, each
    // side is searched for its next colour on its own, two squares at a time; sparse layers pass at memory speed.
    while (c < end) {
      const a = cells[base + c]!;
      if (a !== values[src + c]) return c;
      if (a === 0 && end - c > 8) {
        if (words.aheadCells < base + c) words.aheadCells = nextNonZero(cells, words.cells, base + c, base + end);
        if (words.aheadValues < src + c) words.aheadValues = nextNonZero(values, words.values, src + c, src + end);
        const next = Math.min(words.aheadCells - base, words.aheadValues - src);
        c = next > c ? next : c + 1;
      } else c++;
    }
    return c;
  }
  if (alike) while (c < end && cells[base + c] === values[src + c]) c++;
  else while (c < end && cells[base + c] !== values[src + c]) c++;
  return c;
}

/** The first index from `i` (before `to`) holding a non-zero square, read two squares at a time through `words` (the same memory). */
function nextNonZero(a: Uint16Array, words: Uint32Array, i: number, to: number): number {
  if (i < to && (i & 1) === 1) {
    if (a[i] !== 0) return i;
    i++;
  }
  let w = i >> 1;
  const last = to >> 1;
  // Four words (eight squares) a step where all are empty: half the compares of one word a step.
  while (w + 4 <= last && (words[w]! | words[w + 1]! | words[w + 2]! | words[w + 3]!) === 0) w += 4;
  while (w < last && words[w] === 0) w++;
  i = w * 2;
  while (i < to && a[i] === 0) i++;
  return i;
}

/**
 * The first index from `i` (before `to`) holding `value`. A small function of
 * its own, so that a stretch of millions of squares (a full layer erased) is
 * read by compiled code from its first call.
 */
function nextHolding(cells: Uint16Array, value: number, i: number, to: number): number {
  while (i < to && cells[i] !== value) i++;
  return i;
}

/**
 * What emptying every square of a cells array changes, read without writing
 * it: the runs of its non-empty squares (null when all are empty already).
 * The values before are `cells` itself, read at the same squares, so nothing
 * is copied: the caller must never write `cells` again (a layer emptied whole
 * is given a new list instead; see the layer routing).
 */
export function emptiedRuns(cells: Uint16Array, cols: number): RunsChange | null {
  const squares = cells.length;
  const written = new SquareRuns(cols, squares / cols);
  const words = wordsOf(cells);
  let i = 0;
  while (i < squares) {
    i = words !== null ? nextNonZero(cells, words, i, squares) : nextNonZeroPlain(cells, i, squares);
    if (i === squares) break;
    const start = i;
    i = words !== null ? nextEmpty(cells, words, i, squares) : nextHolding(cells, 0, i, squares);
    written.add(start, i);
  }
  if (written.length === 0) return null;
  return new KeptListRunsChange(written.pairs(), cells, cols, written.bounds());
}

/**
 * Squares emptied in runs whose values before are read from the list they
 * were emptied from, kept as it was by its holder, at the same squares
 * (`oldValues` is that whole list, not one value per square of the runs).
 */
class KeptListRunsChange extends RunsChange {
  constructor(runs: Uint32Array, kept: Uint16Array, cols: number, dirty: Rect) {
    super(runs, kept, 0, cols, dirty);
  }

  override revert(state: EditState): void {
    const cells = state.pattern.cells, kept = this.oldValues as Uint16Array, runs = this.runs;
    for (let k = 0; k < runs.length; k += 2) {
      const from = runs[k]!, to = runs[k + 1]!;
      copyValues(kept, from, cells, from, to - from);
    }
  }
}

/** Whether a word of two squares holds an empty one (the borrow of a square's subtraction reaches its top bit only from 0). */
const holdsEmpty = (w: number): number => (w - 0x00010001) & ~w & 0x80008000;

/** The first index from `i` (before `to`) holding an empty square, read four words (eight squares) a step through `words` (the same memory). */
function nextEmpty(a: Uint16Array, words: Uint32Array, i: number, to: number): number {
  if (i < to && (i & 1) === 1) {
    if (a[i] === 0) return i;
    i++;
  }
  let w = i >> 1;
  const last = to >> 1;
  while (w + 4 <= last && (holdsEmpty(words[w]!) | holdsEmpty(words[w + 1]!) | holdsEmpty(words[w + 2]!) | holdsEmpty(words[w + 3]!)) === 0) w += 4;
  i = w * 2;
  while (i < to && a[i] !== 0) i++;
  return i;
}

/** How many squares of a rectangle of values (`rows` rows of `cols`, `stride` apart from `offset`) are not empty. */
function nonEmptyCount(values: Uint16Array, words: Uint32Array | null, rows: number, cols: number, stride: number, offset: number): number {
  let n = 0;
  for (let r = 0; r < rows; r++) {
    const from = offset + r * stride, to = from + cols;
    for (let i = from; i < to; ) {
      i = words !== null ? nextNonZero(values, words, i, to) : nextNonZeroPlain(values, i, to);
      if (i === to) break;
      const start = i;
      i = words !== null ? nextEmpty(values, words, i, to) : nextHolding(values, 0, i, to);
      n += i - start;
    }
  }
  return n;
}

function nextNonZeroPlain(cells: Uint16Array, i: number, to: number): number {
  while (i < to && cells[i] === 0) i++;
  return i;
}

/**
 * Writes a rectangle of values (row-major, `stride` wide, the rectangle's
 * first square at `offset`; by default exactly the rectangle) over the same
 * rectangle of a cells array, row by row, and records the stretches that
 * really changed. The rectangle must lie on the grid.
 */
/**
 * With `lend`, the record keeps `values` itself for the values after (see
 * `LentValuesChange`): the caller gives them up and never writes them again.
 */
export function writeRect(cells: Uint16Array, cols: number, rect: Rect, values: Uint16Array, stride = rect.cols, offset = 0, lend = false): RunValuesChange | null {
  const rows = cells.length / cols;
  if (rect.col < 0 || rect.row < 0 || rect.cols < 0 || rect.rows < 0 || rect.col + rect.cols > cols || rect.row + rect.rows > rows
    || !Number.isInteger(stride) || !Number.isInteger(offset) || stride < rect.cols || offset < 0
    || (rect.cols > 0 && rect.rows > 0 && values.length < offset + (rect.rows - 1) * stride + rect.cols)) {
    throw new CoreError('INVALID_ARGUMENT', 'The rectangle written is not on the chart.');
  }
  const written = new SquareRuns(cols, rows);
  const cellWords = wordsOf(cells), valueWords = wordsOf(values);
  // A rectangle over nothing (a layer emptied under a moved selection) changes where its values are not empty:
  // counted first, so that the values after are kept in one list of their size instead of grown and cut to it.
  let overNothing = cellWords !== null;
  for (let r = 0; overNothing && r < rect.rows; r++) {
    const base = (rect.row + r) * cols + rect.col;
    overNothing = nextNonZero(cells, cellWords!, base, base + rect.cols) === base + rect.cols;
  }
  // Kept by the history: the values before and after of every changed square.
  const olds = new PackedValues(rect.cols * rect.rows);
  // Lent values are kept as they are: nothing to gather.
  const news = lend ? null : new PackedValues(rect.cols * rect.rows, overNothing ? nonEmptyCount(values, valueWords, rect.rows, rect.cols, stride, offset) : 0);
  const words: WordPair | null = cellWords && valueWords ? { cells: cellWords, values: valueWords, aheadCells: -1, aheadValues: -1 } : null;
  for (let r = 0; r < rect.rows; r++) {
    const base = (rect.row + r) * cols + rect.col;
    const src = offset + r * stride;
    if (words) words.aheadCells = words.aheadValues = -1;
    let c = 0;
    if (overNothing || (cellWords !== null && nextNonZero(cells, cellWords, base, base + rect.cols) === base + rect.cols)) {
      // A row with nothing in it (a layer emptied under a moved selection): what changes is where the values
      // are not empty, found without comparing square by square.
      while (c < rect.cols) {
        c = (valueWords !== null ? nextNonZero(values, valueWords, src + c, src + rect.cols) : nextNonZeroPlain(values, src + c, src + rect.cols)) - src;
        if (c === rect.cols) break;
        const start = c;
        c = (valueWords !== null ? nextEmpty(values, valueWords, src + c, src + rect.cols) : nextHolding(values, 0, src + c, src + rect.cols)) - src;
        olds.pushValue(0, c - start);
        news?.push(values, src + start, src + c);
        copyValues(values, src + start, cells, base + start, c - start);
        written.add(base + start, base + c);
      }
      continue;
    }
    while (c < rect.cols) {
      c = stretchEnd(cells, base, values, src, c, rect.cols, true, words);
      if (c === rect.cols) break;
      const start = c;
      c = stretchEnd(cells, base, values, src, c, rect.cols, false);
      olds.push(cells, base + start, base + c);
      news?.push(values, src + start, src + c);
      copyValues(values, src + start, cells, base + start, c - start);
      written.add(base + start, base + c);
    }
  }
  if (written.length === 0) return null;
  if (!news) return new LentValuesChange(written.pairs(), olds.finish(), values, cols, written.bounds(), rect.col, rect.row, stride, offset);
  return new RunValuesChange(written.pairs(), olds.finish(), news.finish(), cols, written.bounds());
}

/**
 * Writes one value into runs of squares of a cells array and keeps what it
 * needs to undo that: the runs it really changed (squares already holding the
 * value split them) and the values before. `skip`, when given, marks squares
 * to leave alone (non-zero = leave), one value per square of the runs in
 * their order (as `runSquareCount` counts them); so are squares where
 * `shown`, when given, already holds the value (a layer under what the chart shows).
 */
export function writeRuns(
  cells: Uint16Array,
  cols: number,
  runs: ArrayLike<number>,
  value: number,
  skip: ArrayLike<number> | null = null,
  shown: Uint16Array | null = null,
): RunsChange | null {
  const squares = cells.length;
  const total = runSquareCount(runs, squares);
  if (total === 0) return null;
  const written = new SquareRuns(cols, squares / cols);
  // Kept by the history once the old values differ: one value per changed square (grown as they come, so the
  // few squares a sparse layer really changes do not reserve one per square of the runs).
  const olds = new PackedValues(total);
  let count = 0;
  let oneOld = -1;
  // Any bit set: some value shown differs from the first.
  let oneSeen = -1;
  let seenDiffer = 0;
  // Without a chart shown over the cells, the cells are what is shown.
  const seen = shown ?? cells;
  // The cells read as words of two squares, where only the cells are read; `pair` is the value twice over.
  const words = shown === null ? wordsOf(cells) : null;
  const pair = (value | (value << 16)) >>> 0;
  let at = 0;
  for (let k = 0; k + 1 < runs.length; k += 2) {
    const from = runs[k]!;
    const to = Math.min(runs[k + 1]!, squares);
    if (!isRunOnGrid(from, to)) continue;
    // Square i of this run is skip[i + shift].
    const shift = at - from;
    at += to - from;
    let i = from;
    while (i < to) {
      // A stretch of squares to leave, then one to write.
      if (skip === null) {
        if (words !== null && to - i > 8) {
          // Two squares at a time over a stretch already holding the value (erasing a mostly empty layer).
          if ((i & 1) === 1 && cells[i] === value) i++;
          if ((i & 1) === 0) {
            let w = i >> 1;
            const last = to >> 1;
            // Four words (eight squares) a step where all hold the value.
            while (w + 4 <= last && ((words[w]! ^ pair) | (words[w + 1]! ^ pair) | (words[w + 2]! ^ pair) | (words[w + 3]! ^ pair)) === 0) w += 4;
            while (w < last && words[w] === pair) w++;
            i = w * 2;
          }
        }
        while (i < to && (cells[i] === value || seen[i] === value)) i++;
      } else {
        while (i < to && (cells[i] === value || seen[i] === value || skip[i + shift] !== 0)) i++;
      }
      if (i === to) break;
      const start = i;
      if (oneOld < 0) {
        oneOld = cells[start]!;
        oneSeen = seen[start]!;
      }
      if (shown === null && skip === null) i = nextHolding(cells, value, i, to);
      else if (skip === null) {
        while (i < to) {
          const c = cells[i]!, v = seen[i]!;
          if (c === value || v === value) break;
          seenDiffer |= v ^ oneSeen;
          i++;
        }
      } else {
        while (i < to) {
          const c = cells[i]!, v = seen[i]!;
          if (c === value || v === value || skip[i + shift] !== 0) break;
          seenDiffer |= v ^ oneSeen;
          i++;
        }
      }
      olds.push(cells, start, i);
      count += i - start;
      // A fill call per stretch costs more than a loop over a few squares (a sparse layer's are mostly single squares).
      if (i - start < SHORT_COPY) for (let j = start; j < i; j++) cells[j] = value;
      else cells.fill(value, start, i);
      written.add(start, i);
    }
  }
  if (count === 0) return null;
  const oldValues = olds.finish();
  const shownBefore = shown !== null && seenDiffer === 0 ? oneSeen : null;
  return new RunsChange(written.pairs(), oldValues, value, cols, written.bounds(), shownBefore);
}

/**
 * Writes squares straight into a chart's cells and records, for every square
 * it really changes, the index and the value before. Never copies the grid.
 */
export class CellsRecorder {
  private indices: Uint32Array;
  private olds: Uint16Array;
  private length = 0;
  private firstOld = -1;
  private oneOld = true;
  private firstNew = -1;
  private oneNew = true;
  private minC = Infinity;
  private maxC = -Infinity;
  private minR = Infinity;
  private maxR = -Infinity;
  private readonly cells: Uint16Array;
  private readonly cols: number;
  private readonly squares: number;

  constructor(pattern: Pattern, hint = 64) {
    this.cells = pattern.cells;
    this.cols = pattern.grid.cols;
    this.squares = this.cells.length;
    const capacity = Math.max(16, Math.min(hint, this.squares));
    // Kept by the history: the index and the value before of every changed square.
    this.indices = new Uint32Array(capacity);
    this.olds = new Uint16Array(capacity);
  }

  /**
   * Sets a square. An index that is not a square of the chart is a caller's
   * fault: what was written so far is put back before the refusal, so the
   * chart is as it was and no record of a square that does not exist is kept.
   */
  set(index: number, value: number): void {
    const cells = this.cells;
    if (!isSquareIndex(index, this.squares)) this.refuse(index);
    const old = cells[index]!;
    if (old === value) return;
    if (this.length === this.indices.length) this.grow();
    this.indices[this.length] = index;
    this.olds[this.length] = old;
    this.length++;
    cells[index] = value;
    if (this.firstOld < 0) {
      this.firstOld = old;
      this.firstNew = value;
    } else {
      if (old !== this.firstOld) this.oneOld = false;
      if (value !== this.firstNew) this.oneNew = false;
    }
    const r = (index / this.cols) | 0;
    const c = index - r * this.cols;
    if (c < this.minC) this.minC = c;
    if (c > this.maxC) this.maxC = c;
    if (r < this.minR) this.minR = r;
    if (r > this.maxR) this.maxR = r;
  }

  get count(): number {
    return this.length;
  }

  private refuse(index: number): never {
    for (let i = this.length - 1; i >= 0; i--) this.cells[this.indices[i]!] = this.olds[i]!;
    this.length = 0;
    throw new CoreError('INVALID_ARGUMENT', `Square ${String(index)} is not in this chart.`);
  }

  private grow(): void {
    // Doubling stops at the number of squares unless a square is written twice.
    const size = this.indices.length;
    const next = size * 2 <= this.squares || size >= this.squares ? size * 2 : this.squares;
    const indices = new Uint32Array(next);
    indices.set(this.indices);
    const olds = new Uint16Array(next);
    olds.set(this.olds);
    this.indices = indices;
    this.olds = olds;
  }

  finish(dirty?: Rect): CellsChange | null {
    const n = this.length;
    if (n === 0) return null;
    const indices = this.indices.length === n ? this.indices : this.indices.slice(0, n);
    let oldValues: CellValues;
    if (this.oneOld) oldValues = this.firstOld;
    else oldValues = this.olds.length === n ? this.olds : this.olds.slice(0, n);
    let newValues: CellValues;
    if (this.oneNew) newValues = this.firstNew;
    else {
      const values = new Uint16Array(n);
      for (let i = 0; i < n; i++) values[i] = this.cells[indices[i]!]!;
      newValues = values;
    }
    const rect = dirty ?? { col: this.minC, row: this.minR, cols: this.maxC - this.minC + 1, rows: this.maxR - this.minR + 1 };
    this.length = 0;
    return new CellsChange(indices, oldValues, newValues, this.cols, rect);
  }
}

// ---------------------------------------------------------------------------
// Palette changes. The palette list is always replaced, never changed in place.

abstract class PaletteChange implements ChangeRecord {
  abstract readonly kind: string;
  readonly structural = false;
  abstract revert(state: EditState): void;
  abstract reapply(state: EditState): void;

  /** Replaces the palette by a changed copy of it. */
  protected edit(state: EditState, change: (list: PaletteEntry[]) => void): void {
    const list = state.pattern.palette.slice();
    change(list);
    state.pattern.palette = list;
  }

  describe(notices: ChangeNotice[]): void {
    notices.push({ kind: 'palette' });
  }
}

export class PaletteSpliceChange extends PaletteChange {
  readonly kind = 'paletteSplice';
  constructor(
    readonly position: number,
    readonly entry: PaletteEntry,
    /** True when the edit inserted the entry, false when it removed it. */
    readonly inserted: boolean,
  ) {
    super();
  }

  private put(state: EditState, present: boolean): void {
    this.edit(state, (list) => (present ? list.splice(this.position, 0, this.entry) : list.splice(this.position, 1)));
  }

  revert(state: EditState): void {
    this.put(state, !this.inserted);
  }

  reapply(state: EditState): void {
    this.put(state, this.inserted);
  }
}

export class PaletteListChange extends PaletteChange {
  readonly kind = 'paletteList';
  constructor(
    readonly before: readonly PaletteEntry[],
    readonly after: readonly PaletteEntry[],
  ) {
    super();
  }
  revert(state: EditState): void {
    state.pattern.palette = this.before.slice();
  }
  reapply(state: EditState): void {
    state.pattern.palette = this.after.slice();
  }
}

export class PaletteEntryChange extends PaletteChange {
  readonly kind = 'paletteEntry';
  constructor(
    readonly position: number,
    readonly before: PaletteEntry,
    readonly after: PaletteEntry,
  ) {
    super();
  }
  revert(state: EditState): void {
    this.edit(state, (list) => (list[this.position] = this.before));
  }
  reapply(state: EditState): void {
    this.edit(state, (list) => (list[this.position] = this.after));
  }
}

// ---------------------------------------------------------------------------
// Top-level fields

export interface FieldChange {
  field: PatternField;
  existedBefore: boolean;
  before: unknown;
  existsAfter: boolean;
  after: unknown;
}

/**
 * Sets or removes a top-level field so that the record keeps its fields in
 * their fixed order, whatever order edits add them in.
 */
export function putPatternField(pattern: Pattern, field: PatternField, exists: boolean, value: unknown): void {
  const rec = pattern as unknown as Record<string, unknown>;
  if (!exists) {
    delete rec[field];
    return;
  }
  if (Object.hasOwn(rec, field)) {
    rec[field] = value;
    return;
  }
  // Re-add every later field after the new one.
  const rank = PATTERN_FIELD_ORDER.indexOf(field);
  const keys = Object.keys(rec);
  const later = keys.filter((k) => {
    const r = PATTERN_FIELD_ORDER.indexOf(k as PatternField);
    return r < 0 || r > rank;
  });
  const saved = later.map((k) => [k, rec[k]] as const);
  for (const k of later) delete rec[k];
  rec[field] = value;
  for (const [k, v] of saved) rec[k] = v;
}

/** Same object, or the same JSON text, counts as the same value. */
export function sameJson(a: unknown, b: unknown): boolean {
  if (a === b) return true;
  if (a === undefined || b === undefined) return false;
  return JSON.stringify(a) === JSON.stringify(b);
}

const FIELD_NOTICE: Partial<Record<PatternField, 'meta' | 'grid'>> = { meta: 'meta', grid: 'grid' };

export class FieldsChange implements ChangeRecord {
  readonly kind = 'fields';
  readonly structural = false;
  constructor(readonly fields: readonly FieldChange[]) {}

  revert(state: EditState): void {
    for (let i = this.fields.length - 1; i >= 0; i--) {
      const f = this.fields[i]!;
      putPatternField(state.pattern, f.field, f.existedBefore, f.before);
    }
  }

  reapply(state: EditState): void {
    for (const f of this.fields) putPatternField(state.pattern, f.field, f.existsAfter, f.after);
  }

  describe(notices: ChangeNotice[]): void {
    for (const f of this.fields) notices.push({ kind: FIELD_NOTICE[f.field] ?? 'settings' });
  }
}

export interface FieldUpdate {
  field: PatternField;
  /** Absent (undefined) removes the field. */
  value: unknown;
}

/**
 * Applies field updates to the chart and answers their record; fields whose
 * value does not really change are left out (none left gives null).
 */
export function applyFieldUpdates(pattern: Pattern, updates: readonly FieldUpdate[]): FieldsChange | null {
  const rec = pattern as unknown as Record<string, unknown>;
  const changes: FieldChange[] = [];
  for (const u of updates) {
    const existedBefore = Object.hasOwn(rec, u.field) && rec[u.field] !== undefined;
    const before = existedBefore ? rec[u.field] : undefined;
    const existsAfter = u.value !== undefined;
    if (existedBefore === existsAfter && (!existsAfter || sameJson(before, u.value))) continue;
    changes.push({ field: u.field, existedBefore, before, existsAfter, after: u.value });
  }
  if (changes.length === 0) return null;
  const change = new FieldsChange(changes);
  change.reapply({ pattern, selection: null });
  return change;
}

/** Merges two field changes made one after the other (continued typing). */
export function mergeFieldsChanges(first: FieldsChange, second: FieldsChange): FieldsChange {
  const merged: FieldChange[] = first.fields.map((f) => ({ ...f }));
  for (const s of second.fields) {
    const existing = merged.find((f) => f.field === s.field);
    if (existing) {
      existing.existsAfter = s.existsAfter;
      existing.after = s.after;
    } else {
      merged.push({ ...s });
    }
  }
  return new FieldsChange(merged);
}

// ---------------------------------------------------------------------------
// Selection and extension records

export class SelectionChange implements ChangeRecord {
  readonly kind = 'selection';
  readonly structural = false;
  constructor(
    readonly before: Selection | null,
    readonly after: Selection | null,
  ) {}
  revert(state: EditState): void {
    state.selection = this.before;
  }
  reapply(state: EditState): void {
    state.selection = this.after;
  }
  describe(notices: ChangeNotice[]): void {
    notices.push({ kind: 'selection' });
  }
}

/** Writes an extension value keeping the record's key order; undefined removes the key. */
function putExtension(extensions: Extensions, key: string, value: unknown, position: number): void {
  const replaced = Object.hasOwn(extensions, key) ? extensions[key] : undefined;
  if (replaced !== value) releaseLiveEncoding(replaced);
  if (value === undefined) {
    delete extensions[key];
    return;
  }
  if (Object.hasOwn(extensions, key) || position >= Object.keys(extensions).length) {
    extensions[key] = value;
    return;
  }
  const later = Object.keys(extensions).slice(position);
  const saved = later.map((k) => [k, extensions[k]] as const);
  for (const k of later) delete extensions[k];
  extensions[key] = value;
  for (const [k, v] of saved) extensions[k] = v;
}

export class ExtensionChange implements ChangeRecord {
  readonly kind = 'extension';
  readonly structural = false;
  /** Where the key stood among the extension keys, so that undo puts it back there. */
  private readonly position: number;

  constructor(
    readonly key: string,
    readonly before: unknown,
    readonly after: unknown,
    extensionsBefore: Extensions,
  ) {
    const keys = Object.keys(extensionsBefore);
    const at = keys.indexOf(key);
    this.position = at < 0 ? keys.length : at;
  }

  revert(state: EditState): void {
    putExtension(state.pattern.extensions, this.key, this.before, this.position);
  }
  reapply(state: EditState): void {
    putExtension(state.pattern.extensions, this.key, this.after, this.position);
  }
  describe(notices: ChangeNotice[]): void {
    notices.push({ kind: 'settings' });
  }
}

/** Writes one extension value and answers its record. */
export function applyExtensionValue(pattern: Pattern, key: string, value: unknown): ExtensionChange {
  const before = Object.hasOwn(pattern.extensions, key) ? pattern.extensions[key] : undefined;
  const change = new ExtensionChange(key, before, value, pattern.extensions);
  change.reapply({ pattern, selection: null });
  return change;
}

/**
 * After a live object changed: installs its view when it now has content and
 * the chart has no record, or removes the record when the object is empty.
 * Answers the record change, or null when the record stays as it is.
 */
export function syncLiveRecord(pattern: Pattern, key: string, source: LiveSource, hasContent: boolean): ExtensionChange | null {
  const present = Object.hasOwn(pattern.extensions, key);
  if (hasContent && (!present || liveSourceOf(pattern.extensions[key]) !== source)) {
    return applyExtensionValue(pattern, key, liveView(source));
  }
  if (!hasContent && present) return applyExtensionValue(pattern, key, undefined);
  return null;
}

// ---------------------------------------------------------------------------
// Compound records

export class CompoundChange implements ChangeRecord {
  readonly kind = 'compound';
  readonly structural: boolean;
  constructor(readonly records: readonly ChangeRecord[]) {
    this.structural = records.some((r) => r.structural);
  }
  revert(state: EditState): void {
    for (let i = this.records.length - 1; i >= 0; i--) {
      const r = this.records[i]!;
      // The record taken back next (past selection changes, which write no squares) may paint over every square
      // this one wrote (a lifted selection placed, then its layer's squares put back): the chart is painted once.
      let k = i - 1;
      while (k >= 0 && this.records[k] instanceof SelectionChange) k--;
      if (r.revertUnpainted && k >= 0 && this.records[k]!.repaintsOver?.(r)) r.revertUnpainted(state);
      else r.revert(state);
    }
  }
  reapply(state: EditState): void {
    for (const r of this.records) r.reapply(state);
  }
  describe(notices: ChangeNotice[]): void {
    for (const r of this.records) r.describe(notices);
  }
}

/** Drops empty records; none left gives null, one gives itself, more a compound. */
export function combineChanges(records: readonly (ChangeRecord | null | undefined)[]): ChangeRecord | null {
  const kept = records.filter(
    (r): r is ChangeRecord => r != null && !(r instanceof CompoundChange && r.records.length === 0),
  );
  if (kept.length === 0) return null;
  if (kept.length === 1) return kept[0]!;
  return new CompoundChange(kept);
}

// ---------------------------------------------------------------------------
// Transaction accumulator

/**
 * Gathers the records of an open transaction into one. Plain square changes
 * are merged into one map per run (old × 65,536 + new per square), so a long
 * brush stroke stays one set of squares, not a list of records. Any other
 * record ends the run first: records are reverted in the reverse order they
 * happened, and a square change moved past a layer or mark change would be
 * undone on the wrong state.
 */
export class ChangeAccumulator {
  private readonly list: ChangeRecord[] = [];
  private single: CellsChange | null = null;
  private merged: Map<number, number> | null = null;
  private runCols = 0;

  add(record: ChangeRecord | null): void {
    if (!record) return;
    if (record instanceof CompoundChange) {
      for (const r of record.records) this.add(r);
      return;
    }
    if (record instanceof CellsChange) {
      this.addCells(record);
      return;
    }
    this.closeRun();
    this.list.push(record);
  }

  private addCells(record: CellsChange): void {
    if (!this.single && !this.merged) {
      this.single = record;
      this.runCols = record.cols;
      return;
    }
    if (!this.merged) {
      this.merged = new Map();
      this.mergeInto(this.single!);
      this.single = null;
    }
    this.mergeInto(record);
  }

  private mergeInto(record: CellsChange): void {
    const map = this.merged!;
    const { indices } = record;
    for (let i = 0; i < indices.length; i++) {
      const index = indices[i]!;
      const now = record.newValueAt(i);
      const known = map.get(index);
      const first = known === undefined ? record.oldValueAt(i) : Math.floor(known / 65536);
      map.set(index, first * 65536 + now);
    }
  }

  private closeRun(): void {
    if (this.single) {
      this.list.push(this.single);
      this.single = null;
      return;
    }
    if (!this.merged) return;
    const changed: number[] = [];
    for (const [index, packed] of this.merged) {
      if (Math.floor(packed / 65536) !== packed % 65536) changed.push(index);
    }
    changed.sort((a, b) => a - b);
    if (changed.length > 0) {
      const n = changed.length;
      const indices = Uint32Array.from(changed);
      const olds = new Uint16Array(n);
      const news = new Uint16Array(n);
      let oneOld = true;
      let oneNew = true;
      for (let i = 0; i < n; i++) {
        const packed = this.merged.get(indices[i]!)!;
        olds[i] = Math.floor(packed / 65536);
        news[i] = packed % 65536;
        if (olds[i] !== olds[0]) oneOld = false;
        if (news[i] !== news[0]) oneNew = false;
      }
      this.list.push(new CellsChange(indices, oneOld ? olds[0]! : olds, oneNew ? news[0]! : news, this.runCols));
    }
    this.merged = null;
  }

  /** True when something has been recorded so far. */
  get isEmpty(): boolean {
    return this.list.length === 0 && !this.single && (!this.merged || this.merged.size === 0);
  }

  finish(): ChangeRecord | null {
    this.closeRun();
    const result = combineChanges(this.list);
    this.list.length = 0;
    return result;
  }
}

// ---------------------------------------------------------------------------
// Notices

/** At most this many "cells" notices go out one by one; more are joined into one rectangle. */
export const MAX_SEPARATE_CELL_NOTICES = 32;

/**
 * Condenses notices before they go out: a "grid" notice makes every "cells"
 * notice redundant; more than 32 "cells" notices become their union. Every
 * other kind appears once, in the order first seen, after the cells notices.
 */
export function condenseNotices(notices: readonly ChangeNotice[]): ChangeNotice[] {
  const cells: ChangeNotice[] = [];
  const others: ChangeNotice[] = [];
  const seen = new Set<string>();
  let grid = false;
  for (const n of notices) {
    if (n.kind === 'cells') cells.push(n);
    else {
      if (n.kind === 'grid') grid = true;
      if (!seen.has(n.kind)) {
        seen.add(n.kind);
        others.push(n);
      }
    }
  }
  if (grid) return others;
  if (cells.length <= MAX_SEPARATE_CELL_NOTICES) return [...cells, ...others];
  let dirty: Rect = { ...EMPTY_RECT };
  for (const n of cells) if (n.kind === 'cells') dirty = unionRect(dirty, n.dirty);
  return [{ kind: 'cells', dirty }, ...others];
}
