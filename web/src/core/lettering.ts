/**
 * What lettering leaves in a chart so that it can be re-edited later: the
 * lettering records (one per placed piece, with the squares it wrote) and the
 * lettering marks (per square: which font wrote it, on which layer, with which
 * key; plus per-layer patches). The chart core keeps both attached to the
 * right squares when squares, blocks, layers or the grid change.
 */
import type { ChangeNotice, ChangeRecord, EditState } from './changes';
import {
  remapIndex,
  turnIndexMapper,
  turnSquare,
  turnedSize,
  type GridOperation,
  type GridRemap,
} from './grid-geometry';
import { liveSourceOf, liveView, type LiveSource } from './live-record';
import type { Pattern } from './model';

export const LETTERING_MARKS_KEY = 'quillora.lettering';
export const LETTERING_RECORDS_KEY = 'quillora.letteringRecords';
export const DEFAULT_LAYER_ID = 'L1';

export const letteringLimits = Object.freeze({
  maxRecords: 500,
  maxWords: 500,
  maxLabel: 120,
  maxSettingsBytes: 16384,
});

// ---------------------------------------------------------------------------
// Marks

export interface FontMark {
  font: string;
  /** Layer it was written on; absent means "L1". */
  layer?: string;
  /** The key written, when recorded. */
  wrote?: number;
}

const isLayerId = (v: unknown): v is string => typeof v === 'string' && v.length >= 1 && v.length <= 64;
const isWrittenKey = (v: unknown): v is number => typeof v === 'number' && Number.isInteger(v) && v >= 1 && v <= 65535;
const isIndex = (v: unknown, n: number): v is number => typeof v === 'number' && Number.isInteger(v) && v >= 0 && v < n;

export class LetteringMarks {
  revision = 0;
  protected readonly marks = new Map<number, FontMark>();
  protected readonly patches = new Map<string, Map<number, number>>();

  /** Marks squares as written by a font; a square marked from another layer with a written key keeps that mark as a patch. */
  add(indices: Iterable<number>, font: string, layerId?: string, wrote?: number | ArrayLike<number>): void {
    let k = 0;
    for (const index of indices) {
      const key = typeof wrote === 'number' ? wrote : wrote ? wrote[k] : undefined;
      k++;
      const old = this.marks.get(index);
      const layer = layerId ?? DEFAULT_LAYER_ID;
      if (old && (old.layer ?? DEFAULT_LAYER_ID) !== layer && old.wrote !== undefined) {
        this.addPatch(index, old.layer ?? DEFAULT_LAYER_ID, old.wrote);
      }
      const mark: FontMark = { font };
      if (layerId !== undefined) mark.layer = layerId;
      if (key !== undefined && key !== 0) mark.wrote = key;
      this.marks.set(index, mark);
    }
    this.revision++;
  }
  setMark(index: number, mark: FontMark | undefined): void {
    if (mark) this.marks.set(index, { ...mark });
    else this.marks.delete(index);
    this.revision++;
  }
  delete(index: number): void {
    if (this.marks.delete(index)) this.revision++;
  }
  clear(): void {
    this.marks.clear();
    this.patches.clear();
    this.revision++;
  }
  has(index: number): boolean {
    return this.marks.has(index);
  }
  get(index: number): FontMark | undefined {
    return this.marks.get(index);
  }
  fontAt(index: number): string | undefined {
    return this.marks.get(index)?.font;
  }
  layerAt(index: number): string | undefined {
    const m = this.marks.get(index);
    return m ? (m.layer ?? DEFAULT_LAYER_ID) : undefined;
  }
  wroteAt(index: number): number | undefined {
    return this.marks.get(index)?.wrote;
  }
  entries(): [number, FontMark][] {
    return [...this.marks].sort((a, b) => a[0] - b[0]);
  }
  indices(): number[] {
    return [...this.marks.keys()].sort((a, b) => a - b);
  }
  /** Fonts in first-use order over the squares in ascending order. */
  fontIds(): string[] {
    const out: string[] = [];
    for (const [, m] of this.entries()) if (!out.includes(m.font)) out.push(m.font);
    return out;
  }
  addPatch(index: number, layerId: string, key: number): void {
    let layer = this.patches.get(layerId);
    if (!layer) this.patches.set(layerId, (layer = new Map()));
    layer.set(index, key);
    this.revision++;
  }
  patchAt(index: number, layerId: string): number | undefined {
    return this.patches.get(layerId)?.get(index);
  }
  /** Removes a square's patch on one layer, or on every layer when none is given. */
  deletePatch(index: number, layerId?: string): void {
    for (const [id, layer] of this.patches) {
      if (layerId !== undefined && id !== layerId) continue;
      layer.delete(index);
      if (layer.size === 0) this.patches.delete(id);
    }
    this.revision++;
  }
  /** Every patch as {index, layerId, key}, layers by id, squares ascending. */
  patchEntries(): { index: number; layerId: string; key: number }[] {
    const out: { index: number; layerId: string; key: number }[] = [];
    for (const id of [...this.patches.keys()].sort()) {
      for (const [index, key] of [...this.patches.get(id)!].sort((a, b) => a[0] - b[0])) out.push({ index, layerId: id, key });
    }
    return out;
  }
  get size(): number {
    return this.marks.size;
  }
  isEmpty(): boolean {
    return this.marks.size === 0 && this.patches.size === 0;
  }
  clone(): LetteringMarks {
    const out = new LetteringMarks();
    this.copyInto(out);
    return out;
  }
  protected copyInto(out: LetteringMarks): void {
    for (const [i, m] of this.marks) out.marks.set(i, { ...m });
    for (const [id, layer] of this.patches) out.patches.set(id, new Map(layer));
  }
  mask(cols: number, rows: number): Uint8Array {
    const out = new Uint8Array(cols * rows);
    for (const i of this.marks.keys()) if (i < out.length) out[i] = 1;
    return out;
  }

  encode(cols: number, rows: number): Record<string, unknown> | undefined {
    if (this.isEmpty()) return undefined;
    const fonts = this.fontIds();
    const runs: [number, number, number][] = [];
    const sources: [number, string][] = [];
    const wrote: [number, number][] = [];
    for (const [index, m] of this.entries()) {
      const f = fonts.indexOf(m.font);
      const last = runs[runs.length - 1];
      if (last && last[0] === f && last[1] + last[2] === index) last[2]++;
      else runs.push([f, index, 1]);
      if (m.layer !== undefined) sources.push([index, m.layer]);
      if (m.wrote !== undefined) wrote.push([index, m.wrote]);
    }
    const record: Record<string, unknown> = { version: 1, cols, rows, fonts, runs };
    if (sources.length) record.sources = sources;
    if (wrote.length) record.wrote = wrote;
    const patchLayers = [...this.patches.keys()].sort();
    if (patchLayers.length === 1) {
      record.patches = this.patchEntries().map((p) => [p.index, p.layerId, p.key]);
    } else if (patchLayers.length > 1) {
      record.patchLayers = patchLayers.map((layerId) => ({
        layerId,
        cells: [...this.patches.get(layerId)!].sort((a, b) => a[0] - b[0]).map(([i, k]) => [i, k]),
      }));
    }
    return record;
  }

  /** Reads a stored record; anything that breaks a rule makes the whole record read as empty. */
  static decode(record: unknown, cols: number, rows: number): LetteringMarks {
    return decodeMarks(record, cols, rows) ?? new LetteringMarks();
  }
}

function decodeMarks(record: unknown, cols: number, rows: number): LetteringMarks | null {
  if (typeof record !== 'object' || record === null) return null;
  const rec = record as Record<string, unknown>;
  const n = cols * rows;
  if (rec.version !== 1 || rec.cols !== cols || rec.rows !== rows || !Number.isSafeInteger(n)) return null;
  const out = new LetteringMarks();
  // Patches first: fonts may be empty only when patches exist.
  if (rec.patches !== undefined) {
    if (!Array.isArray(rec.patches)) return null;
    for (const p of rec.patches as unknown[]) {
      if (!Array.isArray(p) || p.length !== 3 || !isIndex(p[0], n) || !isLayerId(p[1]) || !isWrittenKey(p[2])) return null;
      out.addPatch(p[0], p[1], p[2]);
    }
  }
  if (rec.patchLayers !== undefined) {
    if (!Array.isArray(rec.patchLayers)) return null;
    const seenLayers = new Set<string>();
    for (const pl of rec.patchLayers as unknown[]) {
      if (typeof pl !== 'object' || pl === null) return null;
      const { layerId, cells } = pl as { layerId?: unknown; cells?: unknown };
      if (!isLayerId(layerId) || seenLayers.has(layerId) || !Array.isArray(cells)) return null;
      seenLayers.add(layerId);
      const seen = new Set<number>();
      for (const c of cells as unknown[]) {
        if (!Array.isArray(c) || c.length !== 2 || !isIndex(c[0], n) || !isWrittenKey(c[1]) || seen.has(c[0])) return null;
        seen.add(c[0]);
        out.addPatch(c[0], layerId, c[1]);
      }
    }
  }
  const { fonts, runs } = rec;
  if (!Array.isArray(fonts) || fonts.length > n || !fonts.every((f) => typeof f === 'string' && f.length > 0)) return null;
  if (fonts.length === 0 && out.isEmpty()) return null;
  if (!Array.isArray(runs) || runs.length > n) return null;
  let covered = 0;
  for (const run of runs as unknown[]) {
    if (!Array.isArray(run) || run.length !== 3) return null;
    const [f, first, count] = run as unknown[];
    if (!isIndex(f, fonts.length) || !isIndex(first, n) || typeof count !== 'number' || !Number.isInteger(count) || count < 1) return null;
    // The runs together may not cover more squares than the grid has; one run is cut at the last square.
    covered += count;
    if (covered > n) return null;
    const end = Math.min(n, first + count);
    for (let i = first; i < end; i++) out.setMark(i, { font: fonts[f] as string });
  }
  if (rec.sources !== undefined) {
    if (!Array.isArray(rec.sources)) return null;
    for (const s of rec.sources as unknown[]) {
      if (!Array.isArray(s) || s.length !== 2 || !isIndex(s[0], n) || !out.has(s[0]) || !isLayerId(s[1])) return null;
      out.setMark(s[0], { ...out.get(s[0])!, layer: s[1] });
    }
  }
  if (rec.wrote !== undefined) {
    if (!Array.isArray(rec.wrote)) return null;
    for (const w of rec.wrote as unknown[]) {
      if (!Array.isArray(w) || w.length !== 2 || !isIndex(w[0], n) || !out.has(w[0]) || !isWrittenKey(w[1])) return null;
      out.setMark(w[0], { ...out.get(w[0])!, wrote: w[1] });
    }
  }
  out.revision = 0;
  return out;
}

export class LiveLetteringMarks extends LetteringMarks implements LiveSource {
  constructor(
    readonly cols: number,
    readonly rows: number,
  ) {
    super();
  }
  encodeRecord(): Record<string, unknown> | undefined {
    return this.encode(this.cols, this.rows);
  }
  static from(source: LetteringMarks, cols: number, rows: number): LiveLetteringMarks {
    const out = new LiveLetteringMarks(cols, rows);
    (source as LiveLetteringMarks).copyInto(out);
    out.revision = 0;
    return out;
  }
}

/** The chart's lettering marks, or null when it has none (or they cannot be read). */
export function letteringMarksOf(pattern: Pattern): LiveLetteringMarks | null {
  const value = pattern.extensions[LETTERING_MARKS_KEY];
  if (value === undefined) return null;
  const { cols, rows } = pattern.grid;
  const live = liveSourceOf(value);
  if (live instanceof LiveLetteringMarks) return live.cols === cols && live.rows === rows ? live : null;
  const read = LiveLetteringMarks.from(LetteringMarks.decode(value, cols, rows), cols, rows);
  if (read.isEmpty()) return null;
  pattern.extensions[LETTERING_MARKS_KEY] = liveView(read);
  return read;
}

/** A value to store under the marks key: a live view, or undefined for no marks. */
export function letteringMarksValue(marks: LetteringMarks | null, cols: number, rows: number): unknown {
  if (!marks || marks.isEmpty()) return undefined;
  return liveView(LiveLetteringMarks.from(marks, cols, rows));
}

// ---------------------------------------------------------------------------
// Records

export interface LetteringFont {
  id: string;
  source: 'quillora' | 'google' | 'yours';
  version?: string;
}

export interface LetteringPlaceholder {
  label: string;
  kind: 'words' | 'date';
  sample: string;
  overflow: 'shrink' | 'stop';
  dateFormat?: string;
  maxLetters?: number;
  frame?: { before: number; after: number; sizeRows: number };
}

export interface LetteringRecord {
  id: string;
  words: string;
  font: LetteringFont;
  settings: Record<string, unknown>;
  align: 'left' | 'center' | 'right';
  /** [col, row, cols, rows] */
  box: [number, number, number, number];
  /** [flip 0 or 1, quarter turns 0…3] */
  orientation: [number, number];
  /** [index, wrote, under, …], indices strictly ascending. */
  cells: number[];
  layerId?: string;
  placeholder?: LetteringPlaceholder;
}

const isStr = (v: unknown, max: number, min = 0): v is string => typeof v === 'string' && v.length >= min && v.length <= max;
const isIntIn = (v: unknown, lo: number, hi: number): v is number => typeof v === 'number' && Number.isInteger(v) && v >= lo && v <= hi;

function readPlaceholder(p: unknown): LetteringPlaceholder | null {
  if (typeof p !== 'object' || p === null) return null;
  const o = p as Record<string, unknown>;
  if (!isStr(o.label, letteringLimits.maxLabel, 1) || o.label.trim() === '') return null;
  if (o.kind !== 'words' && o.kind !== 'date') return null;
  if (!isStr(o.sample, 500) || (o.overflow !== 'shrink' && o.overflow !== 'stop')) return null;
  const out: LetteringPlaceholder = { label: o.label, kind: o.kind, sample: o.sample, overflow: o.overflow };
  if (o.dateFormat !== undefined) {
    if (!isStr(o.dateFormat, 40)) return null;
    out.dateFormat = o.dateFormat;
  }
  if (o.maxLetters !== undefined) {
    if (!isIntIn(o.maxLetters, 1, 500)) return null;
    out.maxLetters = o.maxLetters;
  }
  if (o.frame !== undefined) {
    const f = o.frame as Record<string, unknown> | null;
    if (typeof f !== 'object' || f === null || !isIntIn(f.before, 0, 100000) || !isIntIn(f.after, 0, 100000) || !isIntIn(f.sizeRows, 1, 100000)) return null;
    out.frame = { before: f.before, after: f.after, sizeRows: Math.min(400, Math.max(1, f.sizeRows)) };
  }
  return out;
}

/** One stored lettering record, or null when it breaks a rule. */
export function readLetteringRecord(r: unknown, squares: number): LetteringRecord | null {
  if (typeof r !== 'object' || r === null) return null;
  const o = r as Record<string, unknown>;
  if (!isStr(o.id, 64, 1) || !isStr(o.words, letteringLimits.maxWords)) return null;
  const font = o.font as Record<string, unknown> | null;
  if (typeof font !== 'object' || font === null || !isStr(font.id, 200, 1)) return null;
  if (font.source !== 'quillora' && font.source !== 'google' && font.source !== 'yours') return null;
  if (font.version !== undefined && !isStr(font.version, 64)) return null;
  if (typeof o.settings !== 'object' || o.settings === null || Array.isArray(o.settings)) return null;
  if (JSON.stringify(o.settings).length > letteringLimits.maxSettingsBytes) return null;
  if (o.align !== 'left' && o.align !== 'center' && o.align !== 'right') return null;
  const box = o.box;
  if (!Array.isArray(box) || box.length !== 4 || !isIntIn(box[0], -100000, 100000) || !isIntIn(box[1], -100000, 100000)) return null;
  if (!isIntIn(box[2], 1, 100000) || !isIntIn(box[3], 1, 100000)) return null;
  const orientation = o.orientation;
  if (!Array.isArray(orientation) || orientation.length !== 2 || !isIntIn(orientation[0], 0, 1) || !isIntIn(orientation[1], 0, 3)) return null;
  const cells = o.cells;
  if (!Array.isArray(cells) || cells.length % 3 !== 0) return null;
  let last = -1;
  for (let p = 0; p < cells.length; p += 3) {
    if (!isIndex(cells[p], squares) || (cells[p] as number) <= last) return null;
    if (!isWrittenKey(cells[p + 1]) || !isIntIn(cells[p + 2], 0, 65535)) return null;
    last = cells[p] as number;
  }
  const out: LetteringRecord = {
    id: o.id,
    words: o.words,
    font: { id: font.id, source: font.source, ...(font.version !== undefined ? { version: font.version as string } : {}) },
    settings: structuredClone(o.settings) as Record<string, unknown>,
    align: o.align,
    box: [...box] as LetteringRecord['box'],
    orientation: [...orientation] as LetteringRecord['orientation'],
    cells: [...(cells as number[])],
  };
  if (o.layerId !== undefined) {
    if (!isLayerId(o.layerId)) return null;
    out.layerId = o.layerId;
  }
  if (o.placeholder !== undefined) {
    const ph = readPlaceholder(o.placeholder);
    if (!ph) return null;
    out.placeholder = ph;
  }
  return out;
}

export function readLetteringRecords(record: unknown, cols: number, rows: number): LetteringRecord[] {
  if (typeof record !== 'object' || record === null) return [];
  const rec = record as Record<string, unknown>;
  if (rec.version !== 1 || rec.cols !== cols || rec.rows !== rows || !Array.isArray(rec.records)) return [];
  const out: LetteringRecord[] = [];
  const ids = new Set<string>();
  for (const r of (rec.records as unknown[]).slice(0, letteringLimits.maxRecords)) {
    const read = readLetteringRecord(r, cols * rows);
    if (!read || ids.has(read.id)) continue;
    ids.add(read.id);
    out.push(read);
  }
  return out;
}

export class LiveLetteringRecords implements LiveSource {
  revision = 0;
  constructor(
    readonly cols: number,
    readonly rows: number,
    readonly records: readonly LetteringRecord[],
  ) {}
  encodeRecord(): Record<string, unknown> | undefined {
    if (this.records.length === 0) return undefined;
    return { version: 1, cols: this.cols, rows: this.rows, records: structuredClone(this.records) };
  }
}

/** The chart's lettering records (empty when absent or unreadable). */
export function letteringRecordsOf(pattern: Pattern): readonly LetteringRecord[] {
  const value = pattern.extensions[LETTERING_RECORDS_KEY];
  if (value === undefined) return [];
  const { cols, rows } = pattern.grid;
  const live = liveSourceOf(value);
  if (live instanceof LiveLetteringRecords) return live.cols === cols && live.rows === rows ? live.records : [];
  const read = readLetteringRecords(value, cols, rows);
  if (read.length) pattern.extensions[LETTERING_RECORDS_KEY] = liveView(new LiveLetteringRecords(cols, rows, read));
  return read;
}

export function letteringRecordsValue(records: readonly LetteringRecord[], cols: number, rows: number): unknown {
  return records.length ? liveView(new LiveLetteringRecords(cols, rows, records)) : undefined;
}

export const recordLayer = (r: LetteringRecord): string => r.layerId ?? DEFAULT_LAYER_ID;

/** The lowest free id "L{n}" among the record ids. */
export function freeRecordId(records: readonly LetteringRecord[]): string {
  const ids = new Set(records.map((r) => r.id));
  let n = 1;
  while (ids.has(`L${n}`)) n++;
  return `L${n}`;
}

// ---------------------------------------------------------------------------
// Following grid changes

export function remapMarks(marks: LetteringMarks, remap: GridRemap): LetteringMarks {
  const out = new LetteringMarks();
  for (const [i, m] of marks.entries()) {
    const ni = remapIndex(remap, i);
    if (ni >= 0) out.setMark(ni, m);
  }
  for (const p of marks.patchEntries()) {
    const ni = remapIndex(remap, p.index);
    if (ni >= 0) out.addPatch(ni, p.layerId, p.key);
  }
  return out;
}

export function turnMarks(marks: LetteringMarks, op: GridOperation, cols: number, rows: number): LetteringMarks {
  const move = turnIndexMapper(op, cols, rows);
  const out = new LetteringMarks();
  for (const [i, m] of marks.entries()) out.setMark(move(i), m);
  for (const p of marks.patchEntries()) out.addPatch(move(p.index), p.layerId, p.key);
  return out;
}

/** A record survives a remap only when every square survives and all move by the same offset. */
export function remapRecords(records: readonly LetteringRecord[], remap: GridRemap): LetteringRecord[] {
  const out: LetteringRecord[] = [];
  for (const r of records) {
    let dc: number | null = null, dr: number | null = null;
    let ok = true;
    const cells: number[] = [];
    for (let p = 0; p < r.cells.length && ok; p += 3) {
      const i = r.cells[p]!;
      const ni = remapIndex(remap, i);
      if (ni < 0) {
        ok = false;
        break;
      }
      const oc = i % remap.oldCols, or = Math.floor(i / remap.oldCols);
      const nc = ni % remap.newCols, nr = Math.floor(ni / remap.newCols);
      if (dc === null) {
        dc = nc - oc;
        dr = nr - or;
      } else if (dc !== nc - oc || dr !== nr - or) ok = false;
      cells.push(ni, r.cells[p + 1]!, r.cells[p + 2]!);
    }
    if (!ok) continue;
    const box: LetteringRecord['box'] = [r.box[0] + (dc ?? 0), r.box[1] + (dr ?? 0), r.box[2], r.box[3]];
    out.push({ ...r, box, cells });
  }
  return out;
}

/** Orientation [flip, turns] composed with a grid operation. */
export function composeOrientation([flip, turns]: [number, number], op: GridOperation): [number, number] {
  switch (op) {
    case 'rotateCW':
      return [flip, (turns + 1) % 4];
    case 'rotateCCW':
      return [flip, (turns + 3) % 4];
    case 'rotate180':
      return [flip, (turns + 2) % 4];
    case 'flipH':
      return [1 - flip, (4 - turns) % 4];
    case 'flipV':
      return [1 - flip, (6 - turns) % 4];
  }
}

/** Moves a record's squares with a square mover; its box becomes the rectangle spanned by the moved corners. */
export function moveRecord(
  r: LetteringRecord,
  moveSquare: (col: number, row: number) => [number, number],
  cols: number,
  newCols: number,
  op?: GridOperation,
): LetteringRecord {
  const triples: [number, number, number][] = [];
  for (let p = 0; p < r.cells.length; p += 3) {
    const i = r.cells[p]!;
    const [nc, nr] = moveSquare(i % cols, Math.floor(i / cols));
    triples.push([nr * newCols + nc, r.cells[p + 1]!, r.cells[p + 2]!]);
  }
  triples.sort((a, b) => a[0] - b[0]);
  const [bc, br, bw, bh] = r.box;
  const a = moveSquare(bc, br);
  const b = moveSquare(bc + bw - 1, br + bh - 1);
  const box: LetteringRecord['box'] = [Math.min(a[0], b[0]), Math.min(a[1], b[1]), Math.abs(a[0] - b[0]) + 1, Math.abs(a[1] - b[1]) + 1];
  const orientation = op ? composeOrientation(r.orientation, op) : r.orientation;
  return { ...r, box, orientation: [...orientation] as [number, number], cells: triples.flat() };
}

export function turnRecords(records: readonly LetteringRecord[], op: GridOperation, cols: number, rows: number): LetteringRecord[] {
  const size = turnedSize(op, cols, rows);
  return records.map((r) => moveRecord(r, (c, rr) => turnSquare(op, c, rr, cols, rows), cols, size.cols, op));
}

// ---------------------------------------------------------------------------
// Marks removed by hand-painting

export interface RemovedLetteringMark {
  index: number;
  layerId: string;
  patch?: number;
  mark?: FontMark;
}

/** The lettering marks an edit removed; undo puts them back. */
export class LetteringMarkChange implements ChangeRecord {
  readonly kind = 'letteringMarks';
  readonly structural = false;
  constructor(
    readonly marks: LetteringMarks,
    readonly removed: readonly RemovedLetteringMark[],
  ) {}
  revert(_state: EditState): void {
    for (const r of this.removed) {
      if (r.patch !== undefined) this.marks.addPatch(r.index, r.layerId, r.patch);
      if (r.mark) this.marks.setMark(r.index, r.mark);
    }
  }
  reapply(_state: EditState): void {
    for (const r of this.removed) {
      if (r.patch !== undefined) this.marks.deletePatch(r.index, r.layerId);
      if (r.mark) this.marks.delete(r.index);
    }
  }
  describe(notices: ChangeNotice[]): void {
    notices.push({ kind: 'settings' });
  }
}

/**
 * Removes the marks of squares changed by hand on a layer: the square's patch
 * on that layer, and its font mark when it belongs to that layer and records
 * no written value.
 */
export function dropHandPaintedMarks(marks: LetteringMarks, squares: Iterable<{ index: number; layerId: string }>): LetteringMarkChange | null {
  const removed: RemovedLetteringMark[] = [];
  const seen = new Set<string>();
  for (const { index, layerId } of squares) {
    const id = `${index}/${layerId}`;
    if (seen.has(id)) continue;
    seen.add(id);
    const patch = marks.patchAt(index, layerId);
    const m = marks.get(index);
    const markGoes = m !== undefined && (m.layer ?? DEFAULT_LAYER_ID) === layerId && m.wrote === undefined;
    if (patch === undefined && !markGoes) continue;
    removed.push({ index, layerId, ...(patch !== undefined ? { patch } : {}), ...(markGoes ? { mark: { ...m } } : {}) });
  }
  if (removed.length === 0) return null;
  const change = new LetteringMarkChange(marks, removed);
  change.reapply({} as EditState);
  return change;
}
