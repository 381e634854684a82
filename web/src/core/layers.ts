/**
 * The layer stack: stitch layers, text layers, tracing photos and the two
 * object layers. The chart's own cells always hold the flattened result, so
 * readers that know nothing of layers see the finished chart.
 */
import { ExtensionChange, applyExtensionValue, combineChanges, type ChangeNotice, type ChangeRecord, type Edit, type EditContext, type EditState } from './changes';
import { CoreError } from './errors';
import { FNV_OFFSET, fnv1aWords, hex8 } from './fnv1a';
import { GridWork, gridWorkOf } from './grid-work';
import { liveSourceOf, liveView, type LiveSource } from './live-record';
import {
  DEFAULT_LAYER_ID,
  LETTERING_MARKS_KEY,
  LETTERING_RECORDS_KEY,
  LetteringMarks,
  letteringMarksOf,
  letteringMarksValue,
  letteringRecordsOf,
  letteringRecordsValue,
  recordLayer,
  freeRecordId,
  type LetteringRecord,
} from './lettering';
import type { Pattern } from './model';
import { noStitchOf } from './no-stitch';
import { backstitchOf, fractionalOf, type BackstitchLine, type FractionalStitches } from './object-stitches';
import type { Rect } from './rect';
import { decodeRle, encodeRle, type RleEncoder } from './rle';
import { isRunOnGrid, runSquareCount } from './region';

export const LAYERS_KEY = 'quillora.layers';
export const BACKGROUND_NAME = 'Background';
export const OLDER_VERSION_LAYER_NAME = 'Changes from an older version';
export const DEFAULT_MAX_LAYERS = 50;
export const layerLimits = Object.freeze({
  defaultMax: DEFAULT_MAX_LAYERS,
  /** Bounds of the remote configuration's tuning value. */
  minMax: 2,
  maxMax: 500,
  nameLength: 60,
  storedNameLength: 200,
  maxStampSquares: 4_000_000,
});

/** The layer limit to use: a tuning value inside 2…500, else the built-in 50. */
export function layerLimit(tuning: unknown): number {
  return typeof tuning === 'number' && Number.isInteger(tuning) && tuning >= layerLimits.minMax && tuning <= layerLimits.maxMax
    ? tuning
    : DEFAULT_MAX_LAYERS;
}

export type LayerKind = 'stitch' | 'text' | 'reference' | 'fractional' | 'backstitch';

interface LayerCommon {
  id: string;
  name: string;
  visible: boolean;
  locked: boolean;
}

export interface StitchLayer extends LayerCommon {
  kind: 'stitch';
  cells: Uint16Array;
  pasted?: boolean;
  outline?: Record<string, unknown>;
  gradient?: Record<string, unknown>;
}

export interface TextStamp {
  cols: number;
  rows: number;
  cells: Uint16Array;
}

export interface LayerText {
  font: unknown;
  settings: Record<string, unknown>;
  col: number;
  row: number;
  render: { dx: number; dy: number; stamp: TextStamp };
  nameFollowsWords: boolean;
  placeholder?: unknown;
}

export interface TextLayer extends LayerCommon {
  kind: 'text';
  text: LayerText;
}

export interface ReferenceImage {
  image: { dataUrl: string; width: number; height: number };
  placement: { x: number; y: number; w: number; h: number };
  opacity: number;
  transform?: { quarterTurns: number; flipX: boolean };
}

export interface ReferenceLayer extends LayerCommon {
  kind: 'reference';
  reference: ReferenceImage;
}

export interface FractionalLayer extends LayerCommon {
  kind: 'fractional';
}

export interface BackstitchLayer extends LayerCommon {
  kind: 'backstitch';
}

export type ObjectLayer = FractionalLayer | BackstitchLayer;

export type Layer = StitchLayer | TextLayer | ReferenceLayer | ObjectLayer;

export type LayersOutcome =
  | { kind: 'droppedUnreadable' }
  | { kind: 'droppedNewer' }
  | { kind: 'droppedResized' }
  | { kind: 'olderVersionEdits'; count: number };

/** Whether any square of a whole-grid list is non-zero (a scan counted on the given tally). */
export function hasNonZero(cells: Uint16Array, work: GridWork): boolean {
  work.scan();
  for (let i = 0; i < cells.length; i++) if (cells[i] !== 0) return true;
  return false;
}

/** FNV-1a 32-bit over the 16-bit values (low byte, then high byte), as 8 hex digits. */
export function compositeHash(cells: ArrayLike<number>): string {
  return hex8(fnv1aWords(cells));
}

/** White space runs collapse to one blank; trimmed; at most 60 characters. */
export const cleanLayerName = (name: unknown): string =>
  typeof name === 'string' ? name.replace(/\s+/g, ' ').trim().slice(0, layerLimits.nameLength) : '';

export const wordsOf = (text: LayerText): string => (typeof text.settings.text === 'string' ? text.settings.text : '');
const firstLineName = (text: LayerText): string => cleanLayerName(wordsOf(text).split('\n')[0] ?? '');

function copyText(t: LayerText): LayerText {
  const out: LayerText = {
    font: structuredClone(t.font),
    settings: structuredClone(t.settings),
    col: t.col,
    row: t.row,
    render: { dx: t.render.dx, dy: t.render.dy, stamp: { cols: t.render.stamp.cols, rows: t.render.stamp.rows, cells: t.render.stamp.cells.slice() } },
    nameFollowsWords: t.nameFollowsWords,
  };
  if (t.placeholder !== undefined) out.placeholder = structuredClone(t.placeholder);
  return out;
}

/** The value a text layer shows at a square: its stamp placed at (col + dx, row + dy). */
export function textValueAt(t: LayerText, col: number, row: number): number {
  const s = t.render.stamp;
  const sc = col - (t.col + t.render.dx);
  const sr = row - (t.row + t.render.dy);
  if (sc < 0 || sr < 0 || sc >= s.cols || sr >= s.rows) return 0;
  return s.cells[sr * s.cols + sc]!;
}

/** The cells of a text layer's rendered words over a whole grid. */
export function textLayerCells(t: LayerText, cols: number, rows: number): Uint16Array {
  const out = new Uint16Array(cols * rows);
  const s = t.render.stamp;
  const c0 = t.col + t.render.dx, r0 = t.row + t.render.dy;
  for (let r = 0; r < s.rows; r++) {
    const y = r0 + r;
    if (y < 0 || y >= rows) continue;
    for (let c = 0; c < s.cols; c++) {
      const x = c0 + c;
      if (x >= 0 && x < cols) out[y * cols + x] = s.cells[r * s.cols + c]!;
    }
  }
  return out;
}

export const composites = (layer: Layer): layer is StitchLayer | TextLayer =>
  layer.visible && (layer.kind === 'stitch' || layer.kind === 'text');

/** About how many squares a band of a whole-chart reading holds (128 KB of two-byte squares). */
const BAND_SQUARES = 65_536;

/** Runs shorter than this on average are composited square by square (see `compositeRuns`). */
const SHORT_RUN = 32;

/** Whether two-byte squares read as 32-bit words put the lower index in the low half. */
const LITTLE_ENDIAN = new Uint8Array(new Uint16Array([1]).buffer)[0] === 1;

/** Two-byte squares read two at a time, where the array's place in its buffer allows; else null. */
function squarePairsOf(cells: Uint16Array): Uint32Array | null {
  return LITTLE_ENDIAN && cells.byteOffset % 4 === 0 ? new Uint32Array(cells.buffer, cells.byteOffset, cells.length >> 1) : null;
}

/**
 * Copies the non-zero squares [from, to) of `src` into `target` at index +
 * `shift`. Layers are mostly empty, so squares are read two at a time as one
 * word (`srcWords`, the same memory) and a zero word is passed over at once;
 * a word of two set squares goes over in one write where `targetWords` lines up.
 * Answers whether any square was painted.
 */
function paintNonZero(src: Uint16Array, srcWords: Uint32Array | null, target: Uint16Array, targetWords: Uint32Array | null, from: number, to: number, shift: number): boolean {
  let i = from;
  let painted = false;
  if (srcWords !== null && to - from > 8) {
    if (i % 2 === 1) {
      const v = src[i]!;
      if (v !== 0) {
        target[i + shift] = v;
        painted = true;
      }
      i++;
    }
    const wordEnd = to >> 1;
    const whole = targetWords !== null && shift % 2 === 0;
    const wordShift = shift >> 1;
    for (let w = i >> 1; w < wordEnd; w++) {
      const pair = srcWords[w]!;
      if (pair === 0) {
        // Four more empty words (eight squares) passed a step: half the compares of one word a step.
        while (w + 4 < wordEnd && (srcWords[w + 1]! | srcWords[w + 2]! | srcWords[w + 3]! | srcWords[w + 4]!) === 0) w += 4;
        continue;
      }
      painted = true;
      const lo = pair & 0xffff, hi = pair >>> 16;
      if (whole && lo !== 0 && hi !== 0) {
        targetWords[w + wordShift] = pair;
        continue;
      }
      if (lo !== 0) target[2 * w + shift] = lo;
      if (hi !== 0) target[2 * w + 1 + shift] = hi;
    }
    i = wordEnd * 2;
  }
  for (; i < to; i++) {
    const v = src[i]!;
    if (v !== 0) {
      target[i + shift] = v;
      painted = true;
    }
  }
  return painted;
}

/**
 * A record that keeps a lent list as a layer's list (a paste's, see the layer
 * routing): told when that layer takes its own copy, so that it keeps the
 * copy instead and the lent list is not held twice over.
 */
export interface LentListHolder {
  readonly layerId: string;
  /** The whole-grid tally of the chart the record belongs to (shared by its stacks). */
  readonly work: GridWork;
  /** The layer now holds `copy` of `lent` (the list as it was, not yet written). */
  ownCopy(lent: Uint16Array, copy: Uint16Array): void;
}

/** Marks the buffer of a lent list (see `lendList`). */
const LENT = Symbol('quillora.lentList');

interface LentList {
  /** Whether the list holds nothing (a layer's copy of it is a new list, nothing to copy). */
  empty: boolean;
  holders: WeakRef<LentListHolder>[];
  /** The layer records that held the list in a stack put in place, with their chart's tally (see `noteLentLayers`). */
  layers: { work: GridWork; layer: WeakRef<StitchLayer> }[];
  /** The same records, to tell at once whether one is noted: every step keeps records of its own, so the list grows long. */
  noted: WeakSet<StitchLayer>;
  /** How many records `layers` held after records let go were last dropped from it. */
  kept: number;
}

const lentOf = (list: Uint16Array): LentList | undefined => (list.buffer as { [LENT]?: LentList })[LENT];

/**
 * Lets layers hold `list` without owning it: it is a pasted block's own list,
 * which no one writes, so a layer holding it takes a copy of its own before
 * writing a square there (`ownCells`), and until then costs no memory of its
 * own. The mark is kept on the list's buffer, so it goes wherever the list
 * goes (every stack and record of every chart that holds it). `holder`, when
 * given, is told of the copy a layer takes; `empty` tells a list that holds
 * nothing. False when the list cannot be lent (a view into a larger buffer,
 * a buffer that cannot take the mark).
 */
export function lendList(list: Uint16Array, holder?: LentListHolder, empty = false): boolean {
  const buffer = list.buffer;
  if (list.byteOffset !== 0 || list.byteLength !== buffer.byteLength) return false;
  let lent = lentOf(list);
  if (!lent) {
    if (!(buffer instanceof ArrayBuffer) || !Object.isExtensible(buffer)) return false;
    lent = { empty, holders: [], layers: [], noted: new WeakSet(), kept: 0 };
    Object.defineProperty(buffer, LENT, { value: lent, enumerable: false });
  }
  if (holder) {
    lent.holders = lent.holders.filter((h) => h.deref() !== undefined);
    lent.holders.push(new WeakRef(holder));
  }
  return true;
}

/**
 * Notes the records of a stack's layers that hold a lent list, as the stack
 * is put in place: stacks before and after a layer operation (kept by the
 * history) have records of their own for one layer, sharing its list, so the
 * copy the layer takes at its first write goes into each of them, as a write
 * into a list of its own would show in each.
 */
export function noteLentLayers(stack: LayerStack): void {
  for (const layer of stack.layers) {
    if (layer.kind !== 'stitch') continue;
    const lent = lentOf(layer.cells);
    if (!lent || lent.noted.has(layer)) continue;
    // Records let go are dropped once the list has doubled since they were last dropped, not at every note.
    if (lent.layers.length >= 2 * lent.kept + 16) {
      lent.layers = lent.layers.filter((l) => l.layer.deref() !== undefined);
      lent.kept = lent.layers.length;
    }
    lent.noted.add(layer);
    lent.layers.push({ work: stack.work, layer: new WeakRef(layer) });
  }
}

/** Whether a list is lent (see `lendList`): whoever holds it may read it but never write it. */
export const isLent = (list: Uint16Array): boolean => lentOf(list) !== undefined;

/**
 * The layer's list to write into: its own, or, when it holds a lent list, a
 * copy of that list made its own first (the records keeping the lent list
 * for this layer keep the copy from then on).
 */
export function ownCells(stack: LayerStack, layer: StitchLayer): Uint16Array {
  const list = layer.cells;
  const lent = lentOf(list);
  if (!lent) return list;
  const copy = lent.empty ? new Uint16Array(list.length) : stack.work.copy(list);
  handOver(stack, layer, lent, list, copy);
  return copy;
}

/** The layer, and every record and holder of the lent list for it that holds `from`, hold `to` instead. */
function handOver(stack: LayerStack, layer: StitchLayer, lent: LentList, from: Uint16Array, to: Uint16Array): void {
  layer.cells = to;
  for (const { work, layer: ref } of lent.layers) {
    const other = ref.deref();
    if (other && work === stack.work && other.id === layer.id && other.cells === from) other.cells = to;
  }
  for (const ref of lent.holders) {
    const holder = ref.deref();
    if (holder && holder.work === stack.work && holder.layerId === layer.id) holder.ownCopy(from, to);
  }
}

/**
 * Gives a layer back the lent list it held before `ownCells` made it a copy,
 * when the write it was made for wrote nothing: every record and holder that
 * took the copy keeps the lent list again, so a step that changed nothing
 * costs no list of its own. Nothing when the layer holds another list.
 */
export function giveBackLent(stack: LayerStack, layer: StitchLayer, list: Uint16Array): void {
  const copy = layer.cells;
  const lent = lentOf(list);
  if (!lent || copy === list) return;
  handOver(stack, layer, lent, copy, list);
}

export class LayerStack implements LiveSource {
  revision = 0;
  nextId: number;
  /**
   * The layer last emptied whole (a whole-chart selection lifted and moved):
   * its old list and the new empty one it was given. Held only until the
   * stack is next touched, so while it is set the new list is still empty
   * and the old one as it was (see the layer routing's `handList`); `runs`
   * are the old list's non-empty squares.
   */
  emptiedWhole: { layerId: string; old: Uint16Array; fresh: Uint16Array; runs: Uint32Array } | null = null;
  /**
   * The layer last added, with the list it was made with: held only until the
   * stack is next touched, so while it is set that list holds nothing (see the
   * layer routing's `pasteOnAddedLayer`).
   */
  added: { layerId: string; cells: Uint16Array } | null = null;

  constructor(
    /** The grid size; changed only through reshape, when the chart's grid changes shape. */
    public cols: number,
    public rows: number,
    public layers: Layer[],
    public lastNumber = 1,
    nextId = 0,
    /** Where this stack counts its whole-grid work; clones share it. */
    readonly work: GridWork = new GridWork(),
  ) {
    let highest = 0;
    for (const l of layers) {
      const m = /^L(\d+)$/.exec(l.id);
      if (m) highest = Math.max(highest, Number(m[1]));
    }
    this.nextId = Math.max(nextId, highest + 1);
  }

  /** Marks the stack changed (its stored form must be encoded again). */
  touch(): void {
    this.revision++;
    this.emptiedWhole = null;
    this.added = null;
  }

  /**
   * Fits the stack to a grid of a new shape in place: the layers are replaced
   * by the given ones, made for that grid. Grid changes use it so that the
   * history keeps only what they remove, not a second copy of every layer.
   */
  reshape(cols: number, rows: number, layers: Layer[]): void {
    this.cols = cols;
    this.rows = rows;
    this.layers = layers;
    this.touch();
  }

  get(id: string): Layer | undefined {
    return this.layers.find((l) => l.id === id);
  }
  indexOf(id: string): number {
    return this.layers.findIndex((l) => l.id === id);
  }
  newId(): string {
    return `L${this.nextId++}`;
  }
  /** A copy with its own list and layer records; cell lists stay shared until someone replaces them. */
  shallowClone(): LayerStack {
    const copy = new LayerStack(this.cols, this.rows, this.layers.map((l) => ({ ...l }) as Layer), this.lastNumber, this.nextId, this.work);
    copy.blank = this.blank;
    return copy;
  }

  /** The lent empty list of the grid (see `blankList`), shared by the stack's copies. */
  private blank: Uint16Array | null = null;

  /**
   * A list of the grid's squares holding nothing, lent (see `lendList`):
   * one for every layer of the chart that holds nothing yet, so that a layer
   * made for a paste, or a paste taken back, costs no memory until written.
   */
  blankList(): Uint16Array {
    const size = this.cols * this.rows;
    if (this.blank?.length === size) return this.blank;
    const list = new Uint16Array(size);
    if (!lendList(list, undefined, true)) return list;
    this.blank = list;
    return list;
  }

  /** The value a layer shows at a square (0 for kinds without squares). */
  layerValue(layer: Layer, index: number): number {
    if (layer.kind === 'stitch') return layer.cells[index]!;
    if (layer.kind === 'text') return textValueAt(layer.text, index % this.cols, Math.floor(index / this.cols));
    return 0;
  }

  valueAt(index: number): number {
    const at = this.sourceIndexAt(index);
    return at < 0 ? 0 : this.layerValue(this.layers[at]!, index);
  }

  sourceIndexAt(index: number): number {
    for (let i = this.layers.length - 1; i >= 0; i--) {
      const l = this.layers[i]!;
      if (composites(l) && this.layerValue(l, index) !== 0) return i;
    }
    return -1;
  }

  /** Clears the rectangle (whole grid for null) and paints every compositing layer into it, bottom up. */
  compositeInto(target: Uint16Array, rect: Rect | null, belowId: string | null = null): void {
    const { cols, rows } = this;
    const c0 = Math.max(0, rect ? rect.col : 0), r0 = Math.max(0, rect ? rect.row : 0);
    const c1 = Math.min(cols, rect ? rect.col + rect.cols : cols), r1 = Math.min(rows, rect ? rect.row + rect.rows : rows);
    if (c1 <= c0 || r1 <= r0) return;
    for (let r = r0; r < r1; r++) target.fill(0, r * cols + c0, r * cols + c1);
    const targetWords = squarePairsOf(target);
    const stop = belowId === null ? this.layers.length : this.indexOf(belowId);
    for (let li = 0; li < (stop < 0 ? this.layers.length : stop); li++) {
      const l = this.layers[li]!;
      if (!composites(l)) continue;
      if (l.kind === 'stitch') {
        const srcWords = squarePairsOf(l.cells);
        for (let r = r0; r < r1; r++) paintNonZero(l.cells, srcWords, target, targetWords, r * cols + c0, r * cols + c1, 0);
      } else {
        const t = l.text, s = t.render.stamp;
        const sx = t.col + t.render.dx, sy = t.row + t.render.dy;
        const rr0 = Math.max(r0, sy), rr1 = Math.min(r1, sy + s.rows);
        const cc0 = Math.max(c0, sx), cc1 = Math.min(c1, sx + s.cols);
        for (let r = rr0; r < rr1; r++) {
          for (let c = cc0; c < cc1; c++) {
            const v = s.cells[(r - sy) * s.cols + (c - sx)]!;
            if (v !== 0) target[r * cols + c] = v;
          }
        }
      }
    }
  }

  /**
   * Paints the flattened value of every square of the runs ([start, end)
   * pairs) into the target: the topmost compositing layer that is non-zero
   * there, else 0. Undo of a fill repaints its squares, not its rectangle.
   * `emptyId` names a layer known to hold nothing on the runs (a layer just
   * emptied whole), which is not read.
   */
  compositeRuns(target: Uint16Array, runs: Uint32Array, emptyId: string | null = null): void {
    const shown = this.layers.filter((l) => composites(l) && l.id !== emptyId);
    const squares = this.cols * this.rows;
    // Short runs (the squares a sparse layer really changed) are read square by square from the top layer down,
    // stopping at the first colour: going layer by layer would call per run and layer.
    if (shown.every((l) => l.kind === 'stitch') && runSquareCount(runs, squares) < SHORT_RUN * (runs.length >> 1)) {
      const layers = shown.map((l) => (l as StitchLayer).cells).reverse();
      const n = layers.length;
      for (let k = 0; k < runs.length; k += 2) {
        const from = runs[k]!, to = Math.min(runs[k + 1]!, squares);
        if (!isRunOnGrid(from, to)) continue;
        for (let i = from; i < to; i++) {
          let v = 0;
          for (let j = 0; j < n && v === 0; j++) v = layers[j]![i]!;
          target[i] = v;
        }
      }
      return;
    }
    // Long runs, a row at a time: the topmost stitch layer with a colour on every square of the row's part (a
    // dense layer) is copied in and only the layers above it painted over; with none, all are painted bottom up.
    const cols = this.cols;
    const from: number[][] = shown.map(() => []);
    const bare: number[] = [];
    for (let k = 0; k < runs.length; k += 2) {
      const start = runs[k]!, end = Math.min(runs[k + 1]!, squares);
      if (!isRunOnGrid(start, end)) continue;
      for (let a = start; a < end; ) {
        const b = Math.min(end, (Math.floor(a / cols) + 1) * cols);
        let base = -1;
        for (let j = shown.length - 1; j >= 0 && base < 0; j--) {
          const l = shown[j]!;
          if (l.kind === 'stitch' && l.cells.subarray(a, b).indexOf(0) < 0) base = j;
        }
        if (base < 0) bare.push(a, b);
        else from[base]!.push(a, b);
        a = b;
      }
    }
    if (bare.length) {
      for (let k = 0; k < bare.length; k += 2) target.fill(0, bare[k]!, bare[k + 1]!);
      this.paintRuns(shown, target, Uint32Array.from(bare));
    }
    from.forEach((part, j) => {
      if (part.length === 0) return;
      const cells = (shown[j] as StitchLayer).cells;
      for (let k = 0; k < part.length; k += 2) target.set(cells.subarray(part[k]!, part[k + 1]!), part[k]!);
      if (j + 1 < shown.length) this.paintRuns(shown.slice(j + 1), target, Uint32Array.from(part));
    });
  }

  /** Paints what the compositing layers above the given one show over the squares of the runs (left as they are where none shows a colour). */
  paintAbove(layerId: string, target: Uint16Array, runs: Uint32Array): void {
    this.paintRuns(this.layers.slice(this.indexOf(layerId) + 1), target, runs);
  }

  /**
   * What the compositing layers above the given one show on the squares of
   * the runs (0 where none shows a colour), one value per square of the runs
   * in their order (see `runSquareCount`); null when no layer above shows anything there.
   */
  coveredAbove(layerId: string, runs: Uint32Array): Uint16Array | null {
    const above = this.layers.slice(this.indexOf(layerId) + 1).filter(composites);
    if (above.length === 0) return null;
    // Lives while the fill is written: one value per square of the runs.
    const covered = new Uint16Array(runSquareCount(runs, this.cols * this.rows));
    // Nothing above shows on these squares: the writer then has nothing to pass over.
    return this.paintRuns(above, covered, runs, true) ? covered : null;
  }

  /**
   * Paints the non-zero values of the compositing layers among `layers`,
   * bottom up, over the squares of the runs: into the same squares of a
   * grid-sized target, or, `packed`, one after another as the runs list them.
   */
  private paintRuns(layers: readonly Layer[], target: Uint16Array, runs: Uint32Array, packed = false): boolean {
    const cols = this.cols;
    let painted = false;
    const squares = cols * this.rows;
    const targetWords = squarePairsOf(target);
    for (const l of layers) {
      if (!composites(l)) continue;
      const srcWords = l.kind === 'stitch' ? squarePairsOf(l.cells) : null;
      let at = 0;
      for (let k = 0; k < runs.length; k += 2) {
        const from = runs[k]!, to = Math.min(runs[k + 1]!, squares);
        if (!isRunOnGrid(from, to)) continue;
        // Where square i of this run lands in the target.
        const shift = packed ? at - from : 0;
        at += to - from;
        if (l.kind === 'stitch') {
          if (paintNonZero(l.cells, srcWords, target, targetWords, from, to, shift)) painted = true;
          continue;
        }
        const t = l.text, s = t.render.stamp;
        const sx = t.col + t.render.dx, sy = t.row + t.render.dy;
        // A run may reach over the end of a row into the next ones (a fill's region, a whole layer erased).
        const r0 = Math.max(Math.floor(from / cols), sy), r1 = Math.min(Math.floor((to - 1) / cols), sy + s.rows - 1);
        for (let r = r0; r <= r1; r++) {
          const c0 = Math.max(from - r * cols, sx, 0), c1 = Math.min(to - r * cols, sx + s.cols, cols);
          for (let c = c0; c < c1; c++) {
            const v = s.cells[(r - sy) * s.cols + (c - sx)]!;
            if (v !== 0) {
              target[r * cols + c + shift] = v;
              painted = true;
            }
          }
        }
      }
    }
    return painted;
  }

  composite(belowId: string | null = null): Uint16Array {
    this.work.scan();
    // A grid-sized copy for the caller; whole-chart readings that only look go band by band instead (`forEachBand`).
    const out = new Uint16Array(this.cols * this.rows);
    this.compositeInto(out, null, belowId);
    return out;
  }

  /**
   * Writes the flattened squares of rows [r0, r1) into `target` from its
   * start, row after row (the squares r0 × cols … r1 × cols − 1, shifted to 0).
   */
  compositeBand(target: Uint16Array, r0: number, r1: number): void {
    const cols = this.cols;
    const from = r0 * cols, to = r1 * cols, shift = -from;
    target.fill(0, 0, to - from);
    const targetWords = squarePairsOf(target);
    for (const l of this.layers) {
      if (!composites(l)) continue;
      if (l.kind === 'stitch') {
        paintNonZero(l.cells, squarePairsOf(l.cells), target, targetWords, from, to, shift);
        continue;
      }
      const t = l.text, s = t.render.stamp;
      const sx = t.col + t.render.dx, sy = t.row + t.render.dy;
      const rr0 = Math.max(r0, sy), rr1 = Math.min(r1, sy + s.rows);
      const cc0 = Math.max(0, sx), cc1 = Math.min(cols, sx + s.cols);
      for (let r = rr0; r < rr1; r++) {
        for (let c = cc0; c < cc1; c++) {
          const v = s.cells[(r - sy) * s.cols + (c - sx)]!;
          if (v !== 0) target[r * cols + c + shift] = v;
        }
      }
    }
  }

  /**
   * Reads the flattened chart band by band (a few rows at a time, top down)
   * through one small buffer, so a whole-chart reading (the stored record's
   * check value, folding an older version's edits on opening) keeps no
   * grid-sized copy. `visit` gets the band's first square index and its
   * squares; the buffer is reused for the next band.
   */
  forEachBand(visit: (start: number, squares: Uint16Array) => void): void {
    this.work.scan();
    const { cols, rows } = this;
    if (cols <= 0 || rows <= 0) return;
    const bandRows = Math.max(1, Math.min(rows, Math.floor(BAND_SQUARES / cols)));
    // The only buffer of the reading: one band, at most about 64 K squares (or one row of a wider chart).
    const band = new Uint16Array(bandRows * cols);
    for (let r0 = 0; r0 < rows; r0 += bandRows) {
      const r1 = Math.min(rows, r0 + bandRows);
      this.compositeBand(band, r0, r1);
      visit(r0 * cols, band.subarray(0, (r1 - r0) * cols));
    }
  }

  /** The check value of the flattened chart (as `compositeHash` of `composite()`), read band by band. */
  compositeHash(): string {
    let h = FNV_OFFSET;
    this.forEachBand((_start, squares) => {
      h = fnv1aWords(squares, h);
    });
    return hex8(h);
  }

  encodeRecord(rle: RleEncoder = encodeRle): Record<string, unknown> {
    return {
      version: 1,
      cols: this.cols,
      rows: this.rows,
      lastNumber: this.lastNumber,
      composite: this.compositeHash(),
      layers: this.layers.map((l) => encodeLayer(l, rle)),
    };
  }
}

function encodeLayer(l: Layer, rle: RleEncoder): Record<string, unknown> {
  const out: Record<string, unknown> = { id: l.id, kind: l.kind, name: l.name, visible: l.visible, locked: l.locked };
  if (l.kind === 'stitch') {
    out.cells = rle(l.cells);
    if (l.pasted) out.pasted = true;
    if (l.outline) {
      const o = { ...l.outline };
      if (o.selection instanceof Uint8Array) o.selection = rle(o.selection);
      out.outline = o;
    }
    if (l.gradient) out.gradient = structuredClone(l.gradient);
  } else if (l.kind === 'text') {
    const t = l.text;
    const text: Record<string, unknown> = {
      font: structuredClone(t.font),
      settings: structuredClone(t.settings),
      col: t.col,
      row: t.row,
      render: { dx: t.render.dx, dy: t.render.dy, cols: t.render.stamp.cols, rows: t.render.stamp.rows, cells: rle(t.render.stamp.cells) },
      nameFollowsWords: t.nameFollowsWords,
    };
    if (t.placeholder !== undefined) text.placeholder = structuredClone(t.placeholder);
    out.text = text;
  } else if (l.kind === 'reference') {
    out.reference = structuredClone(l.reference);
  }
  return out;
}

// ---------------------------------------------------------------------------
// Reading the stored record

const isObj = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null && !Array.isArray(v);
const isFiniteNum = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v);

/** A tracing photo's image must be a picture carried inline, never a link to elsewhere. */
export const isImageDataUrl = (v: unknown): v is string => typeof v === 'string' && /^data:image\//i.test(v);

function readReference(v: unknown): ReferenceImage | null {
  if (!isObj(v) || !isObj(v.image) || !isObj(v.placement)) return null;
  const { image, placement } = v;
  if (!isImageDataUrl(image.dataUrl)) return null;
  const p = placement;
  if (![p.x, p.y, p.w, p.h].every(isFiniteNum)) return null;
  const opacity = isFiniteNum(v.opacity) && v.opacity !== 0 ? Math.min(1, Math.max(0, v.opacity)) : 0.4;
  const out: ReferenceImage = {
    image: { dataUrl: image.dataUrl, width: isFiniteNum(image.width) ? image.width : 0, height: isFiniteNum(image.height) ? image.height : 0 },
    placement: { x: p.x as number, y: p.y as number, w: p.w as number, h: p.h as number },
    opacity,
  };
  if (isObj(v.transform)) {
    const q = v.transform.quarterTurns;
    out.transform = { quarterTurns: (((Number.isInteger(q) ? (q as number) : 0) % 4) + 4) % 4, flipX: v.transform.flipX === true };
  }
  return out;
}

function readLayer(v: unknown, cols: number, rows: number): Layer | null {
  if (!isObj(v) || typeof v.id !== 'string' || v.id === '') return null;
  const common = {
    id: v.id,
    name: typeof v.name === 'string' ? v.name.slice(0, layerLimits.storedNameLength) : '',
    visible: v.visible !== false,
    locked: v.locked === true,
  };
  switch (v.kind) {
    case 'stitch': {
      // One stitch layer's cells, kept by the open chart's layer stack.
      const cells = decodeRle(v.cells, cols * rows);
      if (!cells) return null;
      const layer: StitchLayer = { ...common, kind: 'stitch', cells };
      if (v.pasted === true) layer.pasted = true;
      if (isObj(v.outline)) {
        const o = structuredClone(v.outline);
        if (o.selection !== undefined) {
          const sel = decodeRle(o.selection, cols * rows, 1);
          if (sel) o.selection = new Uint8Array(sel);
          else delete o.selection;
        }
        layer.outline = o;
      }
      if (isObj(v.gradient)) layer.gradient = structuredClone(v.gradient);
      return layer;
    }
    case 'text': {
      const t = v.text;
      if (!isObj(t) || !isObj(t.settings) || t.font === undefined || t.font === null || !isObj(t.render)) return null;
      const r = t.render;
      const sc = r.cols, sr = r.rows;
      if (!Number.isInteger(sc) || !Number.isInteger(sr) || (sc as number) < 0 || (sr as number) < 0) return null;
      if ((sc as number) * (sr as number) > layerLimits.maxStampSquares) return null;
      const cells = decodeRle(r.cells, (sc as number) * (sr as number));
      if (!cells) return null;
      const text: LayerText = {
        font: structuredClone(t.font),
        settings: structuredClone(t.settings),
        col: Number.isInteger(t.col) ? (t.col as number) : 0,
        row: Number.isInteger(t.row) ? (t.row as number) : 0,
        render: { dx: Number.isInteger(r.dx) ? (r.dx as number) : 0, dy: Number.isInteger(r.dy) ? (r.dy as number) : 0, stamp: { cols: sc as number, rows: sr as number, cells } },
        nameFollowsWords: t.nameFollowsWords === true,
      };
      if (t.placeholder !== undefined) text.placeholder = structuredClone(t.placeholder);
      return { ...common, kind: 'text', text };
    }
    case 'reference': {
      const reference = readReference(v.reference);
      return reference ? { ...common, kind: 'reference', reference } : null;
    }
    case 'fractional':
      return { ...common, kind: 'fractional' };
    case 'backstitch':
      return { ...common, kind: 'backstitch' };
    default:
      return null;
  }
}

/** Reads a stored layers record against the grid; null stack means the record is dropped. */
export function readLayerStack(
  record: unknown,
  cols: number,
  rows: number,
  work: GridWork = new GridWork(),
): { stack: LayerStack | null; outcome: LayersOutcome | null } {
  if (!isObj(record)) return { stack: null, outcome: { kind: 'droppedUnreadable' } };
  if (typeof record.version === 'number' && record.version > 1) return { stack: null, outcome: { kind: 'droppedNewer' } };
  if (record.cols !== cols || record.rows !== rows) return { stack: null, outcome: { kind: 'droppedResized' } };
  if (!Array.isArray(record.layers)) return { stack: null, outcome: { kind: 'droppedUnreadable' } };
  const layers: Layer[] = [];
  const ids = new Set<string>();
  for (const v of record.layers as unknown[]) {
    const layer = readLayer(v, cols, rows);
    if (!layer || ids.has(layer.id)) continue;
    ids.add(layer.id);
    layers.push(layer);
  }
  if (!layers.some((l) => l.kind === 'stitch')) return { stack: null, outcome: { kind: 'droppedUnreadable' } };
  const lastNumber = Number.isInteger(record.lastNumber) && (record.lastNumber as number) >= 1 ? (record.lastNumber as number) : 1;
  return { stack: new LayerStack(cols, rows, layers, lastNumber, 0, work), outcome: null };
}

/**
 * Folds edits made by a version that kept only the flat cells: squares the
 * flat chart emptied are emptied in the layers (text over them becomes
 * stitches); squares holding another colour go to a new top layer. The flat
 * chart is the cells with the colours kept under no-stitch marks filled into
 * their empty squares. The layers are compared band by band, so a chart that
 * matches its layers (every chart this version saved) keeps no copy of
 * anything, and the new layer is made only when some square needs it.
 */
function foldFlatEdits(stack: LayerStack, cells: Uint16Array, marks: { mask: Uint8Array; under: Uint16Array } | null): number {
  const flatAt = (i: number): number => cells[i] || (marks !== null && marks.mask[i] === 1 ? marks.under[i]! : 0);
  // First look: how many squares differ, and which text layers show on an emptied square.
  let count = 0;
  let others = 0;
  const textHit = new Set<number>();
  stack.forEachBand((start, shown) => {
    for (let k = 0; k < shown.length; k++) {
      const f = flatAt(start + k);
      if (f === shown[k]) continue;
      count++;
      if (f !== 0) {
        others++;
        continue;
      }
      stack.layers.forEach((l, li) => {
        if (l.kind === 'text' && !textHit.has(li) && stack.layerValue(l, start + k) !== 0) textHit.add(li);
      });
    }
  });
  if (count === 0) return 0;
  stack.layers = stack.layers.map((l, li) => (l.kind === 'text' && textHit.has(li) ? textToStitch(l, stack.cols, stack.rows) : l));
  const stitches = stack.layers.filter((l): l is StitchLayer => l.kind === 'stitch');
  // The older version's colours on squares of their own: a layer of the open chart, kept as any layer.
  const folded = others > 0 ? new Uint16Array(cells.length) : null;
  // Text made stitches shows the same squares, so the bands read now are the bands read before.
  stack.forEachBand((start, shown) => {
    for (let k = 0; k < shown.length; k++) {
      const i = start + k;
      const f = flatAt(i);
      if (f === shown[k]) continue;
      if (f !== 0) folded![i] = f;
      else for (const l of stitches) l.cells[i] = 0;
    }
  });
  if (folded) stack.layers.push({ id: stack.newId(), kind: 'stitch', name: OLDER_VERSION_LAYER_NAME, visible: true, locked: false, cells: folded });
  return count;
}

export function textToStitch(l: TextLayer, cols: number, rows: number): StitchLayer {
  return { id: l.id, kind: 'stitch', name: l.name, visible: l.visible, locked: l.locked, cells: textLayerCells(l.text, cols, rows) };
}

/**
 * Reads the chart's layers the first time the chart core looks at them and
 * puts a live view in place of the stored record. Answers the outcome to
 * report (null when the record was used as it stood or there is none).
 */
export function openLayers(pattern: Pattern): LayersOutcome | null {
  const value = pattern.extensions[LAYERS_KEY];
  if (value === undefined || liveSourceOf(value) instanceof LayerStack) return null;
  const { cols, rows } = pattern.grid;
  const { stack, outcome } = readLayerStack(value, cols, rows, gridWorkOf(pattern));
  if (!stack) {
    delete pattern.extensions[LAYERS_KEY];
    return outcome;
  }
  // Marked squares count with the colour kept under the mark.
  const count = foldFlatEdits(stack, pattern.cells, noStitchOf(pattern));
  pattern.extensions[LAYERS_KEY] = liveView(stack);
  return count > 0 ? { kind: 'olderVersionEdits', count } : null;
}

/** The chart's live layer stack, or null for a chart without layers. */
export function layerStackOf(pattern: Pattern): LayerStack | null {
  openLayers(pattern);
  const live = liveSourceOf(pattern.extensions[LAYERS_KEY]);
  return live instanceof LayerStack ? live : null;
}

/**
 * A stack standing for a chart without layers: the background holding the
 * cells, plus existing object layers. The background's cells are a copy made
 * only when someone reads them, so questions about the stack's layers (how
 * many, which kinds, which are visible) cost nothing on a large chart.
 */
export function implicitStack(pattern: Pattern): LayerStack {
  const { cols, rows } = pattern.grid;
  const background = { id: DEFAULT_LAYER_ID, kind: 'stitch', name: BACKGROUND_NAME, visible: true, locked: false } as StitchLayer;
  let cells: Uint16Array | null = null;
  Object.defineProperty(background, 'cells', {
    enumerable: true,
    configurable: true,
    get: () => (cells ??= cellsWithUnder(pattern)),
    set: (value: Uint16Array) => {
      cells = value;
    },
  });
  const layers: Layer[] = [background];
  if (!fractionalOf(pattern).isEmpty()) layers.push({ id: 'Lfractional', kind: 'fractional', name: 'Fractional stitches', visible: true, locked: false });
  if (!backstitchOf(pattern).isEmpty()) layers.push({ id: 'Lbackstitch', kind: 'backstitch', name: 'Backstitch', visible: true, locked: false });
  return new LayerStack(cols, rows, layers, 1, 0, gridWorkOf(pattern));
}

function cellsWithUnder(pattern: Pattern): Uint16Array {
  const out = gridWorkOf(pattern).copy(pattern.cells);
  const marks = noStitchOf(pattern);
  if (marks) for (const i of marks.marked()) if (out[i] === 0) out[i] = marks.under[i]!;
  return out;
}

/** True when the stack is nothing but a plain background, so the chart can be flat again. */
function isPlainBackground(stack: LayerStack): boolean {
  if (stack.layers.length !== 1) return false;
  const l = stack.layers[0]!;
  return l.kind === 'stitch' && l.id === DEFAULT_LAYER_ID && l.visible && !l.locked && l.name === BACKGROUND_NAME;
}

// ---------------------------------------------------------------------------
// Queries

/** The active layer: the remembered one while it exists, else the topmost stitch layer, else the topmost. */
export function resolveActiveLayer(stack: LayerStack | null, remembered: string | null | undefined): string | null {
  if (!stack) return DEFAULT_LAYER_ID;
  if (remembered && stack.get(remembered)) return remembered;
  for (let i = stack.layers.length - 1; i >= 0; i--) if (stack.layers[i]!.kind === 'stitch') return stack.layers[i]!.id;
  return stack.layers.length ? stack.layers[stack.layers.length - 1]!.id : null;
}

export interface LayerSummary {
  id: string;
  kind: LayerKind;
  name: string;
  visible: boolean;
  locked: boolean;
  hasContent: boolean;
  pasted?: boolean;
  outline?: Record<string, unknown>;
  gradient?: Record<string, unknown>;
  text?: { words: string; font: unknown; sizeRows: unknown };
  opacity?: number;
}

function summarize(l: Layer, work: GridWork): LayerSummary {
  const out: LayerSummary = { id: l.id, kind: l.kind, name: l.name, visible: l.visible, locked: l.locked, hasContent: true };
  if (l.kind === 'stitch') {
    out.hasContent = hasNonZero(l.cells, work);
    if (l.pasted) out.pasted = true;
    if (l.outline) out.outline = l.outline;
    if (l.gradient) out.gradient = l.gradient;
  } else if (l.kind === 'text') {
    out.hasContent = l.text.render.stamp.cells.some((v) => v !== 0);
    out.text = { words: wordsOf(l.text), font: l.text.font, sizeRows: l.text.settings.sizeRows };
  } else if (l.kind === 'reference') out.opacity = l.reference.opacity;
  return out;
}

export function layerSummaries(pattern: Pattern): LayerSummary[] {
  const stack = layerStackOf(pattern) ?? implicitStack(pattern);
  return stack.layers.map((l) => summarize(l, stack.work));
}

/** Layers that are hidden (tracing photos are not counted). */
export function hiddenLayers(pattern: Pattern): LayerSummary[] {
  const stack = layerStackOf(pattern);
  return stack ? stack.layers.filter((l) => !l.visible && l.kind !== 'reference').map((l) => summarize(l, stack.work)) : [];
}

/** The layer whose value shows at a square, or null. */
export function layerUnder(pattern: Pattern, index: number): LayerSummary | null {
  const stack = layerStackOf(pattern) ?? implicitStack(pattern);
  const at = stack.sourceIndexAt(index);
  return at < 0 ? null : summarize(stack.layers[at]!, stack.work);
}

/** One layer's own values over the whole grid (null for an unknown or squareless layer). */
export function layerValues(pattern: Pattern, id: string): Uint16Array | null {
  const stack = layerStackOf(pattern) ?? implicitStack(pattern);
  const l = stack.get(id);
  if (!l) return null;
  if (l.kind === 'stitch') return gridWorkOf(pattern).copy(l.cells);
  if (l.kind === 'text') return textLayerCells(l.text, stack.cols, stack.rows);
  return null;
}

export function textLayerText(pattern: Pattern, id: string): LayerText | null {
  const l = layerStackOf(pattern)?.get(id);
  return l && l.kind === 'text' ? copyText(l.text) : null;
}

/** Tracing photos, topmost first. */
export function referenceLayers(pattern: Pattern): ReferenceLayer[] {
  const stack = layerStackOf(pattern);
  return stack ? (stack.layers.filter((l) => l.kind === 'reference') as ReferenceLayer[]).reverse() : [];
}

/** Whether an object layer shows; true when the chart has no such layer. */
export function objectLayerVisible(pattern: Pattern, kind: 'fractional' | 'backstitch'): boolean {
  const l = layerStackOf(pattern)?.layers.find((x) => x.kind === kind);
  return l ? l.visible : true;
}

/** Fractional stitches as seen (empty when their layer is hidden). */
export function visibleFractional(pattern: Pattern): FractionalStitches | null {
  return objectLayerVisible(pattern, 'fractional') ? fractionalOf(pattern) : null;
}

export function visibleBackstitch(pattern: Pattern): readonly BackstitchLine[] {
  return objectLayerVisible(pattern, 'backstitch') ? backstitchOf(pattern).lines() : [];
}

/** Visible text layers with a fill-in. */
export function fillInLayers(pattern: Pattern): { id: string; name: string; text: LayerText }[] {
  const stack = layerStackOf(pattern);
  if (!stack) return [];
  return stack.layers
    .filter((l): l is TextLayer => l.kind === 'text' && l.visible && l.text.placeholder !== undefined)
    .map((l) => ({ id: l.id, name: l.name, text: copyText(l.text) }));
}

/** The flattened cells with the listed fill-in layers carrying the given texts. */
export function previewFilledIn(pattern: Pattern, fills: readonly { id: string; text: LayerText }[]): Uint16Array {
  const stack = layerStackOf(pattern);
  if (!stack) return gridWorkOf(pattern).copy(pattern.cells);
  const copy = stack.shallowClone();
  for (const f of fills) {
    const at = copy.indexOf(f.id);
    const l = copy.layers[at];
    if (l && l.kind === 'text') copy.layers[at] = { ...l, text: f.text };
  }
  return copy.composite();
}

export interface MergeAllSummary {
  merged: number;
  hiddenKept: number;
  photosKept: number;
  objectsKept: number;
}

export function mergeAllSummary(pattern: Pattern): MergeAllSummary {
  const layers = (layerStackOf(pattern) ?? implicitStack(pattern)).layers;
  const isPaint = (l: Layer) => l.kind === 'stitch' || l.kind === 'text';
  return {
    merged: layers.filter((l) => isPaint(l) && l.visible).length,
    hiddenKept: layers.filter((l) => isPaint(l) && !l.visible).length,
    photosKept: layers.filter((l) => l.kind === 'reference').length,
    objectsKept: layers.filter((l) => l.kind === 'fractional' || l.kind === 'backstitch').length,
  };
}

// ---------------------------------------------------------------------------
// The record of a layer operation

/**
 * Keeps the stored layers record before and after (and the flat cells on a
 * side without a record); undo and redo swap whole records.
 */
export class LayerStackChange implements ChangeRecord {
  readonly kind = 'layerStack';
  readonly structural = false;
  private readonly record: ExtensionChange;
  private readonly cols: number;
  private readonly rows: number;

  /**
   * `sameComposite`: both sides show the same squares (an empty layer added
   * to a stack, or taken away again by undo), so the chart's squares are
   * neither composited again nor told as changed.
   */
  constructor(
    pattern: Pattern,
    readonly before: unknown,
    readonly after: unknown,
    readonly flatBefore: Uint16Array | null,
    readonly flatAfter: Uint16Array | null,
    readonly sameComposite = false,
  ) {
    this.record = new ExtensionChange(LAYERS_KEY, before, after, pattern.extensions);
    this.cols = pattern.grid.cols;
    this.rows = pattern.grid.rows;
  }

  private put(state: EditState, value: unknown, flat: Uint16Array | null): void {
    if (value === this.before) this.record.revert(state);
    else this.record.reapply(state);
    if (this.sameComposite) return;
    const stack = liveSourceOf(value);
    if (stack instanceof LayerStack) stack.compositeInto(state.pattern.cells, null);
    else if (flat) state.pattern.cells.set(flat);
  }

  revert(state: EditState): void {
    this.put(state, this.before, this.flatBefore);
  }
  reapply(state: EditState): void {
    this.put(state, this.after, this.flatAfter);
  }
  describe(notices: ChangeNotice[]): void {
    notices.push({ kind: 'layers' });
    if (!this.sameComposite) notices.push({ kind: 'cells', dirty: { col: 0, row: 0, cols: this.cols, rows: this.rows } });
  }
}

/**
 * Installs a changed stack (or makes the chart flat again) and answers the
 * record. `sameComposite`: the caller knows the stack shows the same squares
 * as before (it only added an empty layer); honoured between two stacks only.
 */
export function commitStack(pattern: Pattern, next: LayerStack, sameComposite = false): LayerStackChange {
  const before = pattern.extensions[LAYERS_KEY];
  // Kept by the history: the flat cells on the side of the change that has no layers.
  const flatBefore = before === undefined ? gridWorkOf(pattern).copy(pattern.cells) : null;
  let after: unknown;
  let flatAfter: Uint16Array | null = null;
  if (isPlainBackground(next)) {
    after = undefined;
    flatAfter = gridWorkOf(pattern).copy((next.layers[0] as StitchLayer).cells);
  } else {
    next.touch();
    noteLentLayers(next);
    after = liveView(next);
  }
  const change = new LayerStackChange(pattern, before, after, flatBefore, flatAfter, sameComposite && flatBefore === null && flatAfter === null);
  change.reapply({ pattern, selection: null });
  return change;
}

/** Lettering marks and records rewritten by a layer operation, as extension swaps. */
export function replaceLettering(pattern: Pattern, marks: LetteringMarks | null, records: readonly LetteringRecord[] | null): ChangeRecord | null {
  const { cols, rows } = pattern.grid;
  const changes: ChangeRecord[] = [];
  if (marks) changes.push(applyExtensionValue(pattern, LETTERING_MARKS_KEY, letteringMarksValue(marks, cols, rows)));
  if (records) changes.push(applyExtensionValue(pattern, LETTERING_RECORDS_KEY, letteringRecordsValue(records, cols, rows)));
  return combineChanges(changes);
}

// ---------------------------------------------------------------------------
// Layer operations

export function layerRefusal(reason: string, details: Record<string, unknown> = {}): CoreError {
  return new CoreError('LAYER_OPERATION', `Layer operation refused: ${reason}`, { reason, ...details });
}

interface OperationResult {
  /** Layer made active after the change. */
  activate?: string;
  /** Lettering rewritten alongside (null: unchanged). */
  marks?: LetteringMarks | null;
  records?: LetteringRecord[] | null;
  /** The stack shows the same squares as before (an empty layer was added). */
  sameComposite?: boolean;
  /** A stitch layer added with a new list that holds nothing. */
  added?: StitchLayer;
}

type Operation = (stack: LayerStack, pattern: Pattern, context: EditContext) => OperationResult | null;

const maxLayersOf = (context: EditContext): number => layerLimit(context.maxLayers);

function checkRoom(stack: LayerStack, context: EditContext): void {
  const max = maxLayersOf(context);
  if (stack.layers.length >= max) throw layerRefusal('limit', { max });
}

function needLayer(stack: LayerStack, id: string): Layer {
  const l = stack.get(id);
  if (!l) throw layerRefusal('unknownLayer', { layerId: id });
  return l;
}

/** Runs an operation on a copy of the stack and installs the result. */
function layerEdit<P extends object>(type: string, label: string, payload: P, operation: Operation): Edit & Readonly<P> {
  const apply = (state: EditState, context: EditContext): ChangeRecord | null => {
    const { pattern } = state;
    const copy = (layerStackOf(pattern) ?? implicitStack(pattern)).shallowClone();
    const result = operation(copy, pattern, context);
    if (!result) return null;
    const stackChange = commitStack(pattern, copy, result.sameComposite === true);
    // Installing the stack touched it: from here on the next touch means a write.
    if (result.added && layerStackOf(pattern) === copy) copy.added = { layerId: result.added.id, cells: result.added.cells };
    const lettering = replaceLettering(pattern, result.marks ?? null, result.records ?? null);
    if (result.activate) context.setActiveLayer?.(result.activate);
    return combineChanges([stackChange, lettering]);
  };
  return Object.freeze({ ...payload, type, label, apply }) as Edit & Readonly<P>;
}

function placeAbove(stack: LayerStack, layer: Layer, aboveId: string | undefined): void {
  const at = aboveId === undefined ? -1 : stack.indexOf(aboveId);
  if (at < 0) stack.layers.push(layer);
  else stack.layers.splice(at + 1, 0, layer);
}

export function addLayer(options: { name?: string; aboveId?: string; pasted?: boolean } = {}): Edit {
  return layerEdit('layer.add', 'Added layer', options, (stack, _p, context) => {
    checkRoom(stack, context);
    const id = stack.newId();
    if (!options.pasted) stack.lastNumber++;
    const layer: StitchLayer = {
      id,
      kind: 'stitch',
      name: cleanLayerName(options.name) || `Layer ${stack.lastNumber}`,
      visible: true,
      locked: false,
      // The new layer's cells, kept by the stack (and by the history while the step can be redone); a layer made for
      // a paste holds the lent empty list until written, as the paste may leave it the block's own list instead.
      cells: options.pasted ? stack.blankList() : new Uint16Array(stack.cols * stack.rows),
    };
    if (options.pasted) layer.pasted = true;
    placeAbove(stack, layer, options.aboveId);
    return { activate: id, sameComposite: true, added: layer };
  });
}

function checkText(text: LayerText): void {
  if (!isObj(text) || !isObj(text.settings) || !isObj(text.render) || !isObj(text.render.stamp)) {
    throw new CoreError('INVALID_ARGUMENT', 'Text layer needs settings and rendered words.');
  }
  const s = text.render.stamp;
  if (!Number.isInteger(s.cols) || !Number.isInteger(s.rows) || s.cols < 0 || s.rows < 0 || s.cols * s.rows > layerLimits.maxStampSquares || s.cells.length !== s.cols * s.rows) {
    throw new CoreError('INVALID_ARGUMENT', 'Text stamp cells do not match its size.');
  }
}

/** Keeps `sizeRows` of the lettering settings inside 1…400. */
function clampedText(text: LayerText): LayerText {
  const t = copyText(text);
  const size = t.settings.sizeRows;
  if (typeof size === 'number') t.settings.sizeRows = Math.min(400, Math.max(1, size));
  return t;
}

export function addTextLayer(text: LayerText, options: { name?: string; aboveId?: string } = {}): Edit {
  return layerEdit('layer.addText', 'Added text', { text, ...options }, (stack, _p, context) => {
    checkText(text);
    checkRoom(stack, context);
    const id = stack.newId();
    const t = clampedText(text);
    placeAbove(stack, { id, kind: 'text', name: cleanLayerName(options.name) || firstLineName(t), visible: true, locked: false, text: t }, options.aboveId);
    return { activate: id };
  });
}

function checkReference(reference: ReferenceImage): ReferenceImage {
  const read = readReference(reference);
  if (!read) throw new CoreError('INVALID_ARGUMENT', 'A tracing photo must be a data:image/ picture with a placement.');
  return read;
}

export function addPhotoLayer(reference: ReferenceImage, options: { name?: string } = {}): Edit {
  return layerEdit('layer.addPhoto', 'Added tracing photo', { reference, ...options }, (stack, _p, context) => {
    const ref = checkReference(reference);
    checkRoom(stack, context);
    stack.layers.push({ id: stack.newId(), kind: 'reference', name: cleanLayerName(options.name), visible: true, locked: true, reference: ref });
    return {};
  });
}

function checkLength(stack: LayerStack, cells: ArrayLike<number>): void {
  if (cells.length !== stack.cols * stack.rows) throw layerRefusal('unknownLayer', { layerId: null });
}

function addGenerated(kind: 'outline' | 'gradient', cells: ArrayLike<number>, settings: Record<string, unknown>, options: { name?: string; aboveId?: string }): Operation {
  return (stack, _p, context) => {
    checkLength(stack, cells);
    checkRoom(stack, context);
    const id = stack.newId();
    let name = cleanLayerName(options.name);
    if (kind === 'outline') {
      stack.lastNumber++;
      name ||= `Layer ${stack.lastNumber}`;
    } else if (!name) {
      let highest = 0;
      for (const l of stack.layers) {
        const m = /Gradient (\d{1,6})$/.exec(l.name);
        if (m) highest = Math.max(highest, Number(m[1]));
      }
      name = `Gradient ${highest + 1}`;
    }
    const layer: StitchLayer = { id, kind: 'stitch', name, visible: true, locked: false, cells: Uint16Array.from(cells) };
    layer[kind] = structuredClone(settings);
    placeAbove(stack, layer, options.aboveId);
    return { activate: id };
  };
}

function updateGenerated(kind: 'outline' | 'gradient', id: string, cells: ArrayLike<number>, settings: Record<string, unknown>): Operation {
  return (stack, pattern) => {
    const l = needLayer(stack, id);
    if (l.kind !== 'stitch') throw layerRefusal('notStitch', { layerId: id });
    if (cells.length !== stack.cols * stack.rows) throw layerRefusal('unknownLayer', { layerId: id });
    const next: StitchLayer = { ...l, cells: Uint16Array.from(cells) };
    next[kind] = structuredClone(settings);
    delete next.pasted;
    stack.layers[stack.indexOf(id)] = next;
    return { ...dropLayerLettering(pattern, id) };
  };
}

export function addOutlineLayer(cells: ArrayLike<number>, settings: Record<string, unknown>, options: { name?: string; aboveId?: string } = {}): Edit {
  return layerEdit('layer.addOutline', 'Added outline', { cells, settings, ...options }, addGenerated('outline', cells, settings, options));
}
export function updateOutlineLayer(id: string, cells: ArrayLike<number>, settings: Record<string, unknown>): Edit {
  return layerEdit('layer.updateOutline', 'Changed outline', { id, cells, settings }, updateGenerated('outline', id, cells, settings));
}
export function addGradientLayer(cells: ArrayLike<number>, settings: Record<string, unknown>, options: { name?: string; aboveId?: string } = {}): Edit {
  return layerEdit('layer.addGradient', 'Added gradient', { cells, settings, ...options }, addGenerated('gradient', cells, settings, options));
}
export function updateGradientLayer(id: string, cells: ArrayLike<number>, settings: Record<string, unknown>): Edit {
  return layerEdit('layer.updateGradient', 'Changed gradient', { id, cells, settings }, updateGenerated('gradient', id, cells, settings));
}

export function renameLayer(id: string, name: string): Edit {
  return layerEdit('layer.rename', 'Renamed layer', { id, name }, (stack) => {
    const l = needLayer(stack, id);
    const clean = cleanLayerName(name);
    if (!clean || clean === l.name) return null;
    const at = stack.indexOf(id);
    stack.layers[at] = l.kind === 'text' ? { ...l, name: clean, text: { ...l.text, nameFollowsWords: false } } : { ...l, name: clean };
    return {};
  });
}

export function setLayersVisible(visible: Readonly<Record<string, boolean>>): Edit {
  const ids = Object.keys(visible);
  const label = ids.length === 1 ? (visible[ids[0]!] ? 'Showed layer' : 'Hid layer') : 'Changed which layers show';
  return layerEdit('layer.visible', label, { visible }, (stack) => {
    let changed = false;
    for (const [id, v] of Object.entries(visible)) {
      const at = stack.indexOf(id);
      if (at < 0 || stack.layers[at]!.visible === !!v) continue;
      stack.layers[at] = { ...stack.layers[at]!, visible: !!v };
      changed = true;
    }
    return changed ? {} : null;
  });
}

export function lockLayer(id: string, locked: boolean): Edit {
  return layerEdit('layer.lock', locked ? 'Locked layer' : 'Unlocked layer', { id, locked }, (stack) => {
    const l = needLayer(stack, id);
    if (l.locked === locked) return null;
    stack.layers[stack.indexOf(id)] = { ...l, locked };
    return {};
  });
}

export function reorderLayer(id: string, position: number): Edit {
  return layerEdit('layer.reorder', 'Moved layer', { id, position }, (stack) => {
    const at = stack.indexOf(id);
    if (at < 0) throw layerRefusal('unknownLayer', { layerId: id });
    const to = Math.min(stack.layers.length - 1, Math.max(0, Math.trunc(Number.isFinite(position) ? position : 0)));
    if (to === at) return null;
    const [l] = stack.layers.splice(at, 1);
    stack.layers.splice(to, 0, l!);
    return {};
  });
}

/** Lettering of one layer dropped (deleted layer, replaced outline or gradient cells). */
function dropLayerLettering(pattern: Pattern, id: string): OperationResult {
  const marks = letteringMarksOf(pattern);
  const records = letteringRecordsOf(pattern);
  const out: OperationResult = {};
  if (marks) {
    const next = new LetteringMarks();
    let dropped = false;
    for (const [i, m] of marks.entries()) {
      if ((m.layer ?? DEFAULT_LAYER_ID) === id) dropped = true;
      else next.setMark(i, m);
    }
    for (const p of marks.patchEntries()) {
      if (p.layerId === id) dropped = true;
      else next.addPatch(p.index, p.layerId, p.key);
    }
    if (dropped) out.marks = next;
  }
  if (records.some((r) => recordLayer(r) === id)) out.records = records.filter((r) => recordLayer(r) !== id);
  return out;
}

export function deleteLayer(id: string): Edit {
  return layerEdit('layer.delete', 'Deleted layer', { id }, (stack, pattern) => {
    const at = stack.indexOf(id);
    if (at < 0) throw layerRefusal('unknownLayer', { layerId: id });
    const l = stack.layers[at]!;
    if (l.kind === 'stitch' && stack.layers.filter((x) => x.kind === 'stitch').length === 1) throw layerRefusal('lastLayer', { layerId: id });
    stack.layers.splice(at, 1);
    const next = stack.layers[at - 1] ?? stack.layers[at];
    return { ...dropLayerLettering(pattern, id), ...(next ? { activate: next.id } : {}) };
  });
}

/**
 * Recolours a key in every stitch layer, hidden and locked ones too: the
 * bottom stitch layer's squares become `bottom`, those of the layers above
 * `above` (0 leaves them empty), so no layer keeps a key the palette drops.
 */
export function recolorLayers(key: number, to: { bottom: number; above: number }): Edit {
  return layerEdit('layer.recolor', 'Changed a color in every layer', { key, ...to }, (stack) => {
    if (key === 0) return null;
    const bottom = stack.layers.findIndex((l) => l.kind === 'stitch');
    let changed = false;
    stack.layers.forEach((l, at) => {
      if (l.kind !== 'stitch') return;
      const value = at === bottom ? to.bottom : to.above;
      const outline = outlineWithKey(l.outline, key, value);
      const hasKey = l.cells.includes(key);
      if (!hasKey && outline === l.outline) return;
      const next: StitchLayer = { ...l };
      if (hasKey) {
        const cells = l.cells.slice();
        for (let i = 0; i < cells.length; i++) if (cells[i] === key) cells[i] = value;
        next.cells = cells;
      }
      if (outline) next.outline = outline;
      else delete next.outline;
      stack.layers[at] = next;
      changed = true;
    });
    return changed ? {} : null;
  });
}

/**
 * An outline record whose colour or background was `key`, pointed at `value`
 * instead. An outline whose own colour leaves (value 0) has nothing to redraw
 * with, so the layer keeps its squares and drops the record.
 */
function outlineWithKey(outline: Record<string, unknown> | undefined, key: number, value: number): Record<string, unknown> | undefined {
  if (!outline || (outline.key !== key && outline.background !== key)) return outline;
  if (outline.key === key && value === 0) return undefined;
  const next = { ...outline };
  if (next.key === key) next.key = value;
  if (next.background === key) next.background = value === 0 ? null : value;
  return next;
}

export function duplicateLayer(id: string, options: { name?: string } = {}): Edit {
  return layerEdit('layer.duplicate', 'Duplicated layer', { id, ...options }, (stack, pattern, context) => {
    const l = needLayer(stack, id);
    checkRoom(stack, context);
    if (l.kind === 'fractional' || l.kind === 'backstitch') throw layerRefusal('ownLayer', { layerId: id });
    const newId = stack.newId();
    const name = cleanLayerName(options.name) || l.name;
    let copy: Layer;
    if (l.kind === 'stitch') copy = { ...l, id: newId, name, cells: l.cells.slice() };
    else if (l.kind === 'text') copy = { ...l, id: newId, name, text: { ...copyText(l.text), nameFollowsWords: false } };
    else copy = { ...l, id: newId, name, reference: structuredClone(l.reference) };
    stack.layers.splice(stack.indexOf(id) + 1, 0, copy);
    // The copy gets patches for the original's lettering and copies of its records.
    const marks = letteringMarksOf(pattern);
    const records = letteringRecordsOf(pattern);
    const result: OperationResult = { activate: newId };
    if (marks) {
      const next = marks.clone();
      let added = false;
      for (const [i, m] of marks.entries()) {
        if ((m.layer ?? DEFAULT_LAYER_ID) !== id) continue;
        const v = stack.layerValue(l, i);
        if (v !== 0) {
          next.addPatch(i, newId, m.wrote ?? v);
          added = true;
        }
      }
      for (const p of marks.patchEntries()) {
        if (p.layerId === id) {
          next.addPatch(p.index, newId, p.key);
          added = true;
        }
      }
      if (added) result.marks = next;
    }
    const own = records.filter((r) => recordLayer(r) === id);
    if (own.length) {
      const all = [...records];
      for (const r of own) all.push({ ...structuredClone(r), id: freeRecordId(all), layerId: newId });
      result.records = all;
    }
    return result;
  });
}

export function updateTextLayer(id: string, text: LayerText): Edit {
  return layerEdit('layer.updateText', 'Changed text', { id, text }, (stack) => {
    const l = needLayer(stack, id);
    if (l.kind !== 'text') throw layerRefusal('notText', { layerId: id });
    checkText(text);
    const t = clampedText(text);
    if (!Object.hasOwn(text, 'placeholder') && l.text.placeholder !== undefined) t.placeholder = structuredClone(l.text.placeholder);
    t.nameFollowsWords = l.text.nameFollowsWords;
    const name = l.text.nameFollowsWords ? firstLineName(t) || l.name : l.name;
    stack.layers[stack.indexOf(id)] = { ...l, name, text: t };
    return {};
  });
}

export function moveLayer(id: string, columns: number, rows: number): Edit {
  return layerEdit('layer.move', 'Moved layer', { id, columns, rows }, (stack, pattern) => {
    const l = needLayer(stack, id);
    if (!Number.isInteger(columns) || !Number.isInteger(rows) || (columns === 0 && rows === 0)) return null;
    const at = stack.indexOf(id);
    const { cols, rows: gridRows } = stack;
    if (l.kind === 'text') stack.layers[at] = { ...l, text: { ...l.text, col: l.text.col + columns, row: l.text.row + rows } };
    else if (l.kind === 'reference') {
      const p = l.reference.placement;
      stack.layers[at] = { ...l, reference: { ...l.reference, placement: { ...p, x: p.x + columns, y: p.y + rows } } };
    } else if (l.kind === 'stitch') {
      const cells = new Uint16Array(l.cells.length);
      for (let r = 0; r < gridRows; r++) {
        const nr = r + rows;
        if (nr < 0 || nr >= gridRows) continue;
        for (let c = 0; c < cols; c++) {
          const nc = c + columns;
          if (nc >= 0 && nc < cols) cells[nr * cols + nc] = l.cells[r * cols + c]!;
        }
      }
      stack.layers[at] = { ...l, cells };
    } else return null;
    return moveLayerLettering(pattern, stack, l, columns, rows);
  });
}

function moveLayerLettering(pattern: Pattern, stack: LayerStack, layer: Layer, dx: number, dy: number): OperationResult {
  const { cols, rows } = stack;
  const shift = (i: number): number => {
    const c = (i % cols) + dx, r = Math.floor(i / cols) + dy;
    return c < 0 || r < 0 || c >= cols || r >= rows ? -1 : r * cols + c;
  };
  const out: OperationResult = {};
  const marks = letteringMarksOf(pattern);
  if (marks) {
    const next = new LetteringMarks();
    let changed = false;
    for (const [i, m] of marks.entries()) {
      if ((m.layer ?? DEFAULT_LAYER_ID) !== layer.id) {
        next.setMark(i, m);
        continue;
      }
      changed = true;
      const v = stack.layerValue(layer, i);
      const to = shift(i);
      if (to >= 0 && v !== 0 && (m.wrote === undefined || m.wrote === v)) next.setMark(to, m);
    }
    for (const p of marks.patchEntries()) {
      if (p.layerId !== layer.id) next.addPatch(p.index, p.layerId, p.key);
      else {
        changed = true;
        const to = shift(p.index);
        if (to >= 0) next.addPatch(to, p.layerId, p.key);
      }
    }
    if (changed) out.marks = next;
  }
  const records = letteringRecordsOf(pattern);
  if (records.some((r) => recordLayer(r) === layer.id)) {
    const kept: LetteringRecord[] = [];
    for (const r of records) {
      if (recordLayer(r) !== layer.id) {
        kept.push(r);
        continue;
      }
      const cells: number[] = [];
      let inside = true;
      for (let p = 0; p < r.cells.length; p += 3) {
        const to = shift(r.cells[p]!);
        if (to < 0) inside = false;
        cells.push(to, r.cells[p + 1]!, r.cells[p + 2]!);
      }
      if (inside) kept.push({ ...r, box: [r.box[0] + dx, r.box[1] + dy, r.box[2], r.box[3]], cells });
      else {
        out.marks ??= marks?.clone() ?? new LetteringMarks();
        for (let p = 0; p < r.cells.length; p += 3) {
          const to = shift(r.cells[p]!);
          if (to >= 0 && stack.layerValue(layer, r.cells[p]!) === r.cells[p + 1]) out.marks.addPatch(to, layer.id, r.cells[p + 1]!);
        }
      }
    }
    out.records = kept;
  }
  return out;
}

export function textLayerToStitches(id: string): Edit {
  return layerEdit('layer.toStitches', 'Made text into stitches', { id }, (stack) => {
    const l = stack.get(id);
    if (!l || l.kind !== 'text') throw layerRefusal('notText', { layerId: id });
    stack.layers[stack.indexOf(id)] = textToStitch(l, stack.cols, stack.rows);
    return {};
  });
}

export function updatePhotoLayer(id: string, changes: Partial<ReferenceImage>): Edit {
  return layerEdit('layer.updatePhoto', 'Changed tracing photo', { id, changes }, (stack) => {
    const l = stack.get(id);
    if (!l || l.kind !== 'reference') throw layerRefusal('notPhoto', { layerId: id });
    const next = checkReference({ ...l.reference, ...structuredClone(changes) } as ReferenceImage);
    if (typeof changes.opacity === 'number') next.opacity = Math.min(1, Math.max(0, changes.opacity));
    if (JSON.stringify(next) === JSON.stringify(l.reference)) return null;
    stack.layers[stack.indexOf(id)] = { ...l, reference: next };
    return {};
  });
}

/** Moves the lettering of merged layers onto the target where the merged result still shows it. */
function mergeLettering(pattern: Pattern, stack: LayerStack, merged: Layer[], targetId: string, result: Uint16Array, beneath: Uint16Array): OperationResult {
  const ids = new Set(merged.map((l) => l.id));
  const byId = new Map(merged.map((l) => [l.id, l]));
  const out: OperationResult = {};
  const marks = letteringMarksOf(pattern);
  const next = marks ? new LetteringMarks() : null;
  if (marks && next) {
    for (const [i, m] of marks.entries()) {
      const layer = m.layer ?? DEFAULT_LAYER_ID;
      if (!ids.has(layer)) next.setMark(i, m);
      else if (result[i] !== 0 && (m.wrote === undefined || result[i] === m.wrote)) next.setMark(i, { ...m, layer: targetId });
    }
    for (const p of marks.patchEntries()) {
      if (!ids.has(p.layerId)) next.addPatch(p.index, p.layerId, p.key);
      else if (result[p.index] === p.key) next.addPatch(p.index, targetId, p.key);
    }
  }
  const patches = next ?? new LetteringMarks();
  let patched = false;
  for (const l of merged) {
    if (!(l.kind === 'text' || (l.kind === 'stitch' && l.pasted)) || !l.visible) continue;
    for (let i = 0; i < result.length; i++) {
      const v = stack.layerValue(l, i);
      if (v !== 0 && result[i] === v) {
        patches.addPatch(i, targetId, v);
        patched = true;
      }
    }
  }
  if (marks || patched) out.marks = patches;
  const records = letteringRecordsOf(pattern);
  if (records.some((r) => ids.has(recordLayer(r)))) {
    out.records = [];
    for (const r of records) {
      if (!ids.has(recordLayer(r))) {
        out.records.push(r);
        continue;
      }
      const own = byId.get(recordLayer(r))!;
      const cells: number[] = [];
      for (let p = 0; p < r.cells.length; p += 3) {
        const i = r.cells[p]!;
        if (stack.layerValue(own, i) === r.cells[p + 1] && result[i] === r.cells[p + 1]) cells.push(i, r.cells[p + 1]!, beneath[i]!);
      }
      if (cells.length) out.records.push({ ...r, layerId: targetId, cells });
    }
  }
  return out;
}

export function mergeLayerDown(id: string): Edit {
  return layerEdit('layer.mergeDown', 'Merged layer down', { id }, (stack, pattern) => {
    const at = stack.indexOf(id);
    if (at < 0) throw layerRefusal('unknownLayer', { layerId: id });
    const l = stack.layers[at]!;
    if (l.kind === 'reference') throw layerRefusal('photo', { name: l.name });
    let below = at - 1;
    while (below >= 0 && stack.layers[below]!.kind === 'reference') below--;
    if (below < 0) throw layerRefusal('noBelow', { name: l.name });
    const target = stack.layers[below]!;
    if (!l.visible) throw layerRefusal('hidden', { name: l.name });
    if (!target.visible) throw layerRefusal('hidden', { name: target.name });
    if (target.locked) throw layerRefusal('belowLocked', { name: target.name });
    const paints = l.kind === 'stitch' || l.kind === 'text';
    if (paints && target.kind === 'text') throw layerRefusal('belowIsText', { name: target.name });
    if (!(paints && target.kind === 'stitch')) throw layerRefusal('ownLayer', { name: l.name });
    const beneath = target.cells.slice();
    const cells = target.cells.slice();
    for (let i = 0; i < cells.length; i++) {
      const v = stack.layerValue(l, i);
      if (v !== 0) cells[i] = v;
    }
    const next: StitchLayer = { ...target, cells };
    delete next.pasted;
    stack.layers[below] = next;
    stack.layers.splice(at, 1);
    return { activate: target.id, ...mergeLettering(pattern, stack, [l], target.id, cells, beneath) };
  });
}

export function mergeAllLayers(): Edit {
  return layerEdit('layer.mergeAll', 'Merged all layers', {}, (stack, pattern) => {
    const merged = stack.layers.filter((l) => (l.kind === 'stitch' || l.kind === 'text') && l.visible);
    if (merged.length < 2) throw layerRefusal('onlyOne');
    const lowest = merged[0]!;
    const cells = stack.composite();
    const beneath = new Uint16Array(cells.length);
    const target: StitchLayer = { id: lowest.id, kind: 'stitch', name: lowest.name, visible: true, locked: lowest.locked, cells };
    const lettering = mergeLettering(pattern, stack, merged, lowest.id, cells, beneath);
    const at = stack.indexOf(lowest.id);
    stack.layers = stack.layers.flatMap((l, i) => (i === at ? [target] : merged.includes(l) ? [] : [l]));
    return { activate: lowest.id, ...lettering };
  });
}

// ---------------------------------------------------------------------------
// Fonts carried by the chart

export const FONTS_KEY = 'quillora.fonts';
export const FONT_FILES_KEY = 'quillora.fontFiles';

function extensionOnly<P extends object>(type: string, label: string, payload: P, compute: (pattern: Pattern) => unknown | undefined, key: string): Edit & Readonly<P> {
  const apply = (state: EditState): ChangeRecord | null => {
    const value = compute(state.pattern);
    return value === undefined ? null : applyExtensionValue(state.pattern, key, value);
  };
  return Object.freeze({ ...payload, type, label, apply }) as Edit & Readonly<P>;
}

/** Adds a stitch alphabet to the chart's fonts record, replacing one with the same id; nothing when an equal one is there. */
export function carryFont(font: { id: string } & Record<string, unknown>): Edit {
  return extensionOnly('layer.carryFont', 'Added text', { font }, (pattern) => {
    const rec = pattern.extensions[FONTS_KEY] as { version?: unknown; fonts?: unknown } | undefined;
    const fonts = rec && rec.version === 1 && Array.isArray(rec.fonts) ? (rec.fonts as { id?: unknown }[]) : [];
    const at = fonts.findIndex((f) => isObj(f) && f.id === font.id);
    if (at >= 0 && JSON.stringify(fonts[at]) === JSON.stringify(font)) return undefined;
    const next = fonts.slice();
    if (at >= 0) next[at] = structuredClone(font);
    else next.push(structuredClone(font));
    return { version: 1, fonts: next };
  }, FONTS_KEY);
}

const USER_FONT_ID = /^user:[0-9a-f]{32}$/;

function base64Url(bytes: Uint8Array): string {
  let bin = '';
  for (let i = 0; i < bytes.length; i += 0x8000) bin += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(bin).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

export interface FontFileToCarry {
  id: string;
  family: string;
  bytes: Uint8Array;
  /** The font's licence facts as stored with it; left out when it states none. */
  licence?: object;
}

/**
 * The chart's font files record with one more font appended, or undefined when
 * the id is not a user font id or the chart already carries it. Entries
 * without a text id are dropped: nothing could ever load them.
 */
export function withCarriedFontFile(current: unknown, file: FontFileToCarry): { version: 1; fonts: unknown[] } | undefined {
  if (!USER_FONT_ID.test(file.id)) return undefined;
  const rec = current as { version?: unknown; fonts?: unknown } | undefined;
  const listed = isObj(rec) && rec.version === 1 && Array.isArray(rec.fonts) ? (rec.fonts as unknown[]) : [];
  const fonts = listed.filter((f) => isObj(f) && typeof (f as { id?: unknown }).id === 'string') as { id: string }[];
  if (fonts.some((f) => f.id === file.id)) return undefined;
  const entry: Record<string, unknown> = { id: file.id, family: file.family, data: base64Url(file.bytes) };
  if (file.licence !== undefined && Object.keys(file.licence).length > 0) entry.licence = { ...file.licence };
  return { version: 1, fonts: [...fonts, entry] };
}

/** Embeds a user font file as one undoable change; nothing when adding gives nothing. */
export function carryFontFile(file: FontFileToCarry): Edit {
  return extensionOnly('layer.carryFontFile', 'Added text', { file }, (pattern) => withCarriedFontFile(pattern.extensions[FONT_FILES_KEY], file), FONT_FILES_KEY);
}

/** Fills in words of fill-in layers, one step per layer; a failing step undoes the earlier ones. */
export function fillPlaceholders(fills: readonly { id: string; text: LayerText }[]): Edit {
  const apply = (state: EditState, context: EditContext): ChangeRecord | null => {
    const done: ChangeRecord[] = [];
    try {
      for (const f of fills) {
        const l = layerStackOf(state.pattern)?.get(f.id);
        if (!l || l.kind !== 'text' || l.text.placeholder === undefined) {
          throw new CoreError('INVALID_ARGUMENT', `Layer "${f.id}" is not a fill-in.`, { layerId: f.id });
        }
        const step = updateTextLayer(f.id, f.text).apply(state, context);
        if (step) done.push(step);
      }
    } catch (err) {
      for (let i = done.length - 1; i >= 0; i--) done[i]!.revert(state);
      throw err;
    }
    return combineChanges(done);
  };
  return Object.freeze({ fills, type: 'layer.fillPlaceholders', label: 'Filled in your words', apply });
}


/**
 * The squares that show lettering (for previews that draw lettering
 * differently), or null when there are none or the cells do not match the grid.
 */
export function letteringOwnedSquares(pattern: Pattern): Uint8Array | null {
  const { cols, rows } = pattern.grid;
  const n = cols * rows;
  if (pattern.cells.length !== n) return null;
  const stack = layerStackOf(pattern);
  const cells = pattern.cells;
  const shownLayer = (i: number): Layer | null => {
    if (!stack) return null;
    const at = stack.sourceIndexAt(i);
    return at < 0 ? null : stack.layers[at]!;
  };
  const shows = (i: number, layerId: string): boolean => (stack ? shownLayer(i)?.id === layerId : layerId === DEFAULT_LAYER_ID);
  const out = new Uint8Array(n);
  let any = false;
  const own = (i: number) => {
    if (i >= 0 && i < n && cells[i] !== 0) {
      out[i] = 1;
      any = true;
    }
  };
  if (stack) {
    for (let i = 0; i < n; i++) {
      const l = shownLayer(i);
      if (l && (l.kind === 'text' || (l.kind === 'stitch' && l.pasted))) own(i);
    }
  }
  const claimed = new Set<number>();
  for (const r of letteringRecordsOf(pattern)) {
    for (let p = 0; p < r.cells.length; p += 3) {
      const i = r.cells[p]!;
      claimed.add(i);
      if (shows(i, recordLayer(r)) && cells[i] === r.cells[p + 1]) own(i);
    }
  }
  const marks = letteringMarksOf(pattern);
  if (marks) {
    for (const p of marks.patchEntries()) if (shows(p.index, p.layerId) && cells[p.index] === p.key) own(p.index);
    for (const [i, m] of marks.entries()) {
      if (claimed.has(i) || !shows(i, m.layer ?? DEFAULT_LAYER_ID)) continue;
      if (m.wrote === undefined || cells[i] === m.wrote) own(i);
    }
  }
  return any ? out : null;
}
