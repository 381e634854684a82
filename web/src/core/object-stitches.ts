/**
 * Object stitches drawn over cross-stitch squares: fractional stitches
 * (quarters and halves of a square) and backstitch lines on the half-square
 * lattice. Both live in extension records, as live objects while a chart is open.
 */
import { combineChanges, syncLiveRecord, type ChangeNotice, type ChangeRecord, type Edit, type EditState, type ExtensionChange } from './changes';
import { checkCellKey } from './edits';
import { CoreError } from './errors';
import {
  QUADRANT_MOVES,
  remapHalf,
  remapIndex,
  turnHalfPoint,
  turnIndexMapper,
  type GridOperation,
  type GridRemap,
} from './grid-geometry';
import { gridRecordOf, putGridRecord, type LiveSource } from './live-record';
import type { Pattern } from './model';
import { EMPTY_RECT, rectOfIndices, type Rect } from './rect';

export const FRACTIONAL_KEY = 'quillora.fractional';
export const BACKSTITCH_KEY = 'quillora.backstitch';

const isKey = (v: unknown): v is number => typeof v === 'number' && Number.isInteger(v) && v >= 0 && v <= 65535;

// ---------------------------------------------------------------------------
// Fractional stitches

/** Quadrants 0…3 run top-left, top-right, bottom-right, bottom-left; half 0 runs top-left to bottom-right. */
export interface FractionalEntry {
  quarters: [number, number, number, number];
  halves: [number, number];
}

export type FractionalKind = 'quarter' | 'half' | 'threeQuarter';

const isEmptyEntry = (e: FractionalEntry): boolean => e.quarters.every((k) => k === 0) && e.halves.every((k) => k === 0);
const copyEntry = (e: FractionalEntry): FractionalEntry => ({ quarters: [...e.quarters], halves: [...e.halves] });
const sameEntry = (a: FractionalEntry | undefined, b: FractionalEntry | undefined): boolean =>
  a === b || (!!a && !!b && a.quarters.every((k, i) => k === b.quarters[i]) && a.halves.every((k, i) => k === b.halves[i]));
/** Quadrants 0 and 2 lie on half 0, quadrants 1 and 3 on half 1. */
export const halfOfQuadrant = (q: number): 0 | 1 => (q % 2 === 0 ? 0 : 1);

export class FractionalStitches {
  revision = 0;
  private readonly map = new Map<number, FractionalEntry>();

  get size(): number {
    return this.map.size;
  }
  isEmpty(): boolean {
    return this.map.size === 0;
  }
  get(index: number): FractionalEntry | undefined {
    return this.map.get(index);
  }
  has(index: number): boolean {
    return this.map.has(index);
  }
  /** An all-zero entry deletes the square's entry. */
  set(index: number, entry: FractionalEntry): void {
    if (isEmptyEntry(entry)) this.map.delete(index);
    else this.map.set(index, copyEntry(entry));
    this.revision++;
  }
  delete(index: number): void {
    if (this.map.delete(index)) this.revision++;
  }
  clear(): void {
    this.map.clear();
    this.revision++;
  }
  entries(): [number, FractionalEntry][] {
    return this.indices().map((i) => [i, this.map.get(i)!]);
  }
  indices(): number[] {
    return [...this.map.keys()].sort((a, b) => a - b);
  }
  clone(): FractionalStitches {
    const out = new FractionalStitches();
    for (const [i, e] of this.map) out.map.set(i, copyEntry(e));
    return out;
  }
  /** Quarter units of one key: a quarter counts 1, a half 2. */
  quarterUnits(key: number): number {
    return this.quarterUnitsByKey().get(key) ?? 0;
  }
  quarterUnitsByKey(): Map<number, number> {
    const out = new Map<number, number>();
    for (const e of this.map.values()) {
      for (const k of e.quarters) if (k) out.set(k, (out.get(k) ?? 0) + 1);
      for (const k of e.halves) if (k) out.set(k, (out.get(k) ?? 0) + 2);
    }
    return out;
  }
  /** The number of squares using a key. */
  cellsUsing(key: number): number {
    let n = 0;
    for (const e of this.map.values()) if (e.quarters.includes(key) || e.halves.includes(key)) n++;
    return n;
  }
  removeKey(key: number): void {
    for (const [i, e] of [...this.map]) {
      const next = { quarters: e.quarters.map((k) => (k === key ? 0 : k)), halves: e.halves.map((k) => (k === key ? 0 : k)) } as FractionalEntry;
      this.set(i, next);
    }
  }
  encode(cols: number, rows: number): Record<string, unknown> | undefined {
    if (this.map.size === 0) return undefined;
    const cells: number[] = [];
    for (const [i, e] of this.entries()) cells.push(i, ...e.quarters, ...e.halves);
    return { version: 1, cols, rows, cells };
  }
  static decode(record: unknown, cols: number, rows: number): FractionalStitches {
    const out = new FractionalStitches();
    if (typeof record !== 'object' || record === null) return out;
    const rec = record as Record<string, unknown>;
    if (rec.version !== 1 || rec.cols !== cols || rec.rows !== rows || !Array.isArray(rec.cells)) return out;
    const d = rec.cells as unknown[];
    const n = cols * rows;
    for (let p = 0; p + 7 <= d.length; p += 7) {
      const index = d[p];
      if (typeof index !== 'number' || !Number.isInteger(index) || index < 0 || index >= n) continue;
      const v = (k: number) => (isKey(d[p + k]) ? (d[p + k] as number) : 0);
      const entry: FractionalEntry = { quarters: [v(1), v(2), v(3), v(4)], halves: [v(5), v(6)] };
      if (!isEmptyEntry(entry)) out.map.set(index, entry);
    }
    return out;
  }
}

/** The in-memory object behind a live fractional record; its grid size is the chart's. */
class LiveFractional extends FractionalStitches implements LiveSource {
  constructor(
    readonly cols: number,
    readonly rows: number,
  ) {
    super();
  }
  encodeRecord(): Record<string, unknown> | undefined {
    return this.encode(this.cols, this.rows);
  }
  static from(source: FractionalStitches, cols: number, rows: number): LiveFractional {
    const out = new LiveFractional(cols, rows);
    for (const [i, e] of source.entries()) out.set(i, e);
    out.revision = 0;
    return out;
  }
}

/** The chart's fractional stitches (empty when absent or unreadable). */
export function fractionalOf(pattern: Pattern): FractionalStitches {
  return gridRecordOf(pattern, FRACTIONAL_KEY, LiveFractional, (value, cols, rows) =>
    LiveFractional.from(FractionalStitches.decode(value, cols, rows), cols, rows),
  );
}

/** Writes a fractional map as the chart's record (an empty map removes it). Not recorded. */
export function putFractional(pattern: Pattern, stitches: FractionalStitches): void {
  putGridRecord(pattern, FRACTIONAL_KEY, LiveFractional.from(stitches, pattern.grid.cols, pattern.grid.rows));
}

/** The entry a stitch of a kind at quadrant q with key k makes of an existing entry. */
export function writeFractional(entry: FractionalEntry | undefined, kind: FractionalKind, q: number, k: number, merge = true): FractionalEntry {
  const e: FractionalEntry = merge && entry ? copyEntry(entry) : { quarters: [0, 0, 0, 0], halves: [0, 0] };
  const d = halfOfQuadrant(q);
  const other = 1 - d;
  const onHalf = (h: number) => [0, 1, 2, 3].filter((qq) => halfOfQuadrant(qq) === h);
  if (kind === 'half') {
    e.halves[d] = k;
    for (const qq of onHalf(d)) e.quarters[qq] = 0;
  } else if (kind === 'quarter') {
    e.quarters[q] = k;
    if (k !== 0) e.halves[d] = 0;
  } else {
    e.halves[other] = k;
    for (const qq of onHalf(other)) e.quarters[qq] = 0;
    e.quarters[q] = k;
    e.halves[d] = 0;
  }
  return e;
}

/** Each square's entry before and after; undo puts the entries before back. */
export class FractionalChange implements ChangeRecord {
  readonly kind = 'fractional';
  readonly structural = false;
  constructor(
    readonly stitches: FractionalStitches,
    readonly squares: readonly { index: number; before?: FractionalEntry; after?: FractionalEntry }[],
    readonly record: ExtensionChange | null,
    private readonly dirty: Rect,
  ) {}
  revert(state: EditState): void {
    for (const s of this.squares) this.stitches.set(s.index, s.before ?? { quarters: [0, 0, 0, 0], halves: [0, 0] });
    this.record?.revert(state);
  }
  reapply(state: EditState): void {
    this.record?.reapply(state);
    for (const s of this.squares) this.stitches.set(s.index, s.after ?? { quarters: [0, 0, 0, 0], halves: [0, 0] });
  }
  describe(notices: ChangeNotice[]): void {
    notices.push({ kind: 'cells', dirty: { ...this.dirty } });
  }
}

function changeFractional(pattern: Pattern, next: Map<number, FractionalEntry | undefined>): FractionalChange | null {
  const stitches = fractionalOf(pattern);
  const squares: { index: number; before?: FractionalEntry; after?: FractionalEntry }[] = [];
  for (const [index, after] of [...next].sort((a, b) => a[0] - b[0])) {
    const before = stitches.get(index);
    const a = after && !isEmptyEntry(after) ? copyEntry(after) : undefined;
    if (sameEntry(before, a)) continue;
    squares.push({ index, ...(before ? { before: copyEntry(before) } : {}), ...(a ? { after: a } : {}) });
  }
  if (squares.length === 0) return null;
  for (const s of squares) stitches.set(s.index, s.after ?? { quarters: [0, 0, 0, 0], halves: [0, 0] });
  const record = syncLiveRecord(pattern, FRACTIONAL_KEY, stitches as LiveFractional, !stitches.isEmpty());
  const dirty = rectOfIndices(squares.map((s) => s.index), pattern.grid.cols);
  return new FractionalChange(stitches, squares, record, dirty);
}

const objectEdit = <P extends object>(type: string, label: string, payload: P, apply: Edit['apply']): Edit & Readonly<P> =>
  Object.freeze({ ...payload, type, label, apply }) as Edit & Readonly<P>;

export function setFractional(index: number, kind: FractionalKind, quadrant: number, key: number, options: { merge?: boolean } = {}): Edit {
  return objectEdit('setFractional', key === 0 ? 'Erase fractional stitch' : 'Fractional stitch', { index, kind, quadrant, key, options }, ({ pattern }) => {
    if (kind !== 'quarter' && kind !== 'half' && kind !== 'threeQuarter') {
      throw new CoreError('INVALID_ARGUMENT', `Unknown fractional stitch kind "${String(kind)}".`);
    }
    if (!Number.isInteger(quadrant) || quadrant < 0 || quadrant > 3) {
      throw new CoreError('INVALID_ARGUMENT', `quadrant must be an integer 0..3 (got ${String(quadrant)}).`);
    }
    checkCellKey(pattern, key);
    if (!Number.isInteger(index) || index < 0 || index >= pattern.cells.length) return null;
    const entry = writeFractional(fractionalOf(pattern).get(index), kind, quadrant, key, options.merge ?? true);
    return changeFractional(pattern, new Map([[index, entry]]));
  });
}

export function clearFractional(indices: ArrayLike<number>): Edit {
  return objectEdit('clearFractional', 'Erase fractional stitches', { indices }, ({ pattern }) => {
    const stitches = fractionalOf(pattern);
    const next = new Map<number, FractionalEntry | undefined>();
    for (let k = 0; k < indices.length; k++) if (stitches.has(indices[k]!)) next.set(indices[k]!, undefined);
    return changeFractional(pattern, next);
  });
}

// ---------------------------------------------------------------------------
// Backstitch

/** A line in half-square units; even values fall on square corners. */
export interface BackstitchLine {
  x0: number;
  y0: number;
  x1: number;
  y1: number;
  key: number;
}

/** Rounds the coordinates and orders the endpoints (smaller y first, then smaller x); null for a zero-length line. */
export function normalizeLine(line: BackstitchLine): BackstitchLine | null {
  let x0 = Math.round(line.x0), y0 = Math.round(line.y0), x1 = Math.round(line.x1), y1 = Math.round(line.y1);
  if (![x0, y0, x1, y1].every(Number.isFinite)) return null;
  if (x0 === x1 && y0 === y1) return null;
  if (y1 < y0 || (y1 === y0 && x1 < x0)) [x0, y0, x1, y1] = [x1, y1, x0, y0];
  return { x0, y0, x1, y1, key: line.key };
}

const sameLine = (a: BackstitchLine, b: BackstitchLine): boolean =>
  a.x0 === b.x0 && a.y0 === b.y0 && a.x1 === b.x1 && a.y1 === b.y1 && a.key === b.key;

/** Length of a line in squares. */
export const lineLength = (l: BackstitchLine): number => Math.hypot(l.x1 - l.x0, l.y1 - l.y0) / 2;

export class BackstitchLines {
  revision = 0;
  protected list: BackstitchLine[] = [];

  get size(): number {
    return this.list.length;
  }
  isEmpty(): boolean {
    return this.list.length === 0;
  }
  lines(): readonly BackstitchLine[] {
    return this.list;
  }
  /** False for an invalid or duplicate line. */
  add(line: BackstitchLine, cols = Infinity, rows = Infinity): boolean {
    const l = normalizeLine(line);
    if (!l || !isKey(l.key) || l.key === 0) return false;
    if ([l.x0, l.x1].some((x) => x < 0 || x > 2 * cols) || [l.y0, l.y1].some((y) => y < 0 || y > 2 * rows)) return false;
    if (this.list.some((o) => sameLine(o, l))) return false;
    this.list.push(l);
    this.revision++;
    return true;
  }
  insertAt(position: number, line: BackstitchLine): void {
    this.list.splice(position, 0, { ...line });
    this.revision++;
  }
  removeAt(position: number): BackstitchLine | undefined {
    const [removed] = this.list.splice(position, 1);
    this.revision++;
    return removed;
  }
  indicesOfKey(key: number): number[] {
    const out: number[] = [];
    this.list.forEach((l, i) => l.key === key && out.push(i));
    return out;
  }
  clone(): BackstitchLines {
    const out = new BackstitchLines();
    out.list = this.list.map((l) => ({ ...l }));
    return out;
  }
  replaceAll(lines: readonly BackstitchLine[]): void {
    this.list = lines.map((l) => ({ ...l }));
    this.revision++;
  }
  lengthByKey(): Map<number, number> {
    const out = new Map<number, number>();
    for (const l of this.list) out.set(l.key, (out.get(l.key) ?? 0) + lineLength(l));
    return out;
  }
  /** The rectangle of squares the lines cover, or the empty rectangle. */
  bounds(): Rect {
    return linesBounds(this.list);
  }
  encode(cols: number, rows: number): Record<string, unknown> | undefined {
    if (this.list.length === 0) return undefined;
    return { version: 1, unit: 2, cols, rows, lines: this.list.flatMap((l) => [l.x0, l.y0, l.x1, l.y1, l.key]) };
  }
  static decode(record: unknown, cols: number, rows: number): BackstitchLines {
    const out = new BackstitchLines();
    if (typeof record !== 'object' || record === null) return out;
    const rec = record as Record<string, unknown>;
    if (rec.version !== 1 || rec.unit !== 2 || rec.cols !== cols || rec.rows !== rows || !Array.isArray(rec.lines)) return out;
    const d = rec.lines as unknown[];
    for (let p = 0; p + 5 <= d.length; p += 5) {
      const [x0, y0, x1, y1, key] = d.slice(p, p + 5);
      const xs = [x0, x1], ys = [y0, y1];
      const ok = (v: unknown, max: number) => typeof v === 'number' && Number.isInteger(v) && v >= 0 && v <= max;
      if (!xs.every((x) => ok(x, 2 * cols)) || !ys.every((y) => ok(y, 2 * rows))) continue;
      out.list.push({ x0: x0 as number, y0: y0 as number, x1: x1 as number, y1: y1 as number, key: isKey(key) ? key : 0 });
    }
    return out;
  }
}

export function linesBounds(lines: readonly BackstitchLine[]): Rect {
  if (lines.length === 0) return { ...EMPTY_RECT };
  let minX = Infinity, minY = Infinity, maxX = -Infinity, maxY = -Infinity;
  for (const l of lines) {
    minX = Math.min(minX, l.x0, l.x1); maxX = Math.max(maxX, l.x0, l.x1);
    minY = Math.min(minY, l.y0, l.y1); maxY = Math.max(maxY, l.y0, l.y1);
  }
  const col = Math.floor(minX / 2), row = Math.floor(minY / 2);
  return { col, row, cols: Math.ceil(maxX / 2) - col + 1, rows: Math.ceil(maxY / 2) - row + 1 };
}

class LiveBackstitch extends BackstitchLines implements LiveSource {
  constructor(
    readonly cols: number,
    readonly rows: number,
  ) {
    super();
  }
  encodeRecord(): Record<string, unknown> | undefined {
    return this.encode(this.cols, this.rows);
  }
  static from(source: BackstitchLines, cols: number, rows: number): LiveBackstitch {
    const out = new LiveBackstitch(cols, rows);
    out.list = source.lines().map((l) => ({ ...l }));
    return out;
  }
}

export function backstitchOf(pattern: Pattern): BackstitchLines {
  return gridRecordOf(pattern, BACKSTITCH_KEY, LiveBackstitch, (value, cols, rows) =>
    LiveBackstitch.from(BackstitchLines.decode(value, cols, rows), cols, rows),
  );
}

export function putBackstitch(pattern: Pattern, lines: BackstitchLines): void {
  putGridRecord(pattern, BACKSTITCH_KEY, LiveBackstitch.from(lines, pattern.grid.cols, pattern.grid.rows));
}

/** The nearest line within 0.35 squares of a point (square units), newest first, stopping at an exact hit. */
export function hitBackstitch(lines: readonly BackstitchLine[], x: number, y: number, tolerance = 0.35): number {
  let best = -1;
  let bestDistance = Infinity;
  for (let i = lines.length - 1; i >= 0; i--) {
    const l = lines[i]!;
    const ax = l.x0 / 2, ay = l.y0 / 2, bx = l.x1 / 2, by = l.y1 / 2;
    const dx = bx - ax, dy = by - ay;
    const t = Math.max(0, Math.min(1, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)));
    const d = Math.hypot(x - (ax + t * dx), y - (ay + t * dy));
    if (d <= tolerance && d < bestDistance) {
      best = i;
      bestDistance = d;
      if (d === 0) break;
    }
  }
  return best;
}

/** Snaps a point in square units to the half-square lattice. */
export function snapToLattice(x: number, y: number, cols: number, rows: number): { x: number; y: number } {
  return { x: Math.min(2 * cols, Math.max(0, Math.round(2 * x))), y: Math.min(2 * rows, Math.max(0, Math.round(2 * y))) };
}

/** Each inserted or removed line with its position; undo removes what was inserted and reinserts what was removed. */
export class BackstitchChange implements ChangeRecord {
  readonly kind = 'backstitch';
  readonly structural = false;
  constructor(
    readonly lines: BackstitchLines,
    readonly steps: readonly { position: number; line: BackstitchLine; inserted: boolean }[],
    readonly record: ExtensionChange | null,
  ) {}
  revert(state: EditState): void {
    for (let i = this.steps.length - 1; i >= 0; i--) {
      const s = this.steps[i]!;
      if (s.inserted) this.lines.removeAt(s.position);
      else this.lines.insertAt(s.position, s.line);
    }
    this.record?.revert(state);
  }
  reapply(state: EditState): void {
    this.record?.reapply(state);
    for (const s of this.steps) {
      if (s.inserted) this.lines.insertAt(s.position, s.line);
      else this.lines.removeAt(s.position);
    }
  }
  describe(notices: ChangeNotice[]): void {
    notices.push({ kind: 'cells', dirty: linesBounds(this.steps.map((s) => s.line)) });
  }
}

export function addBackstitch(lines: readonly BackstitchLine[]): Edit {
  return objectEdit('addBackstitch', 'Backstitch', { lines }, ({ pattern }) => {
    for (const l of lines) if (l.key === 0) throw new CoreError('INVALID_ARGUMENT', 'Backstitch needs a thread color.');
    for (const l of lines) checkCellKey(pattern, l.key);
    const target = backstitchOf(pattern);
    const steps: { position: number; line: BackstitchLine; inserted: boolean }[] = [];
    for (const l of lines) {
      if (target.add(l, pattern.grid.cols, pattern.grid.rows)) steps.push({ position: target.size - 1, line: { ...target.lines()[target.size - 1]! }, inserted: true });
    }
    if (steps.length === 0) return null;
    return new BackstitchChange(target, steps, syncLiveRecord(pattern, BACKSTITCH_KEY, target as LiveBackstitch, true));
  });
}

function removeLines(pattern: Pattern, positions: Iterable<number>): ChangeRecord | null {
  const target = backstitchOf(pattern);
  const distinct = [...new Set(positions)].filter((p) => Number.isInteger(p) && p >= 0 && p < target.size).sort((a, b) => b - a);
  if (distinct.length === 0) return null;
  const steps = distinct.map((position) => ({ position, line: target.removeAt(position)!, inserted: false }));
  return new BackstitchChange(target, steps, syncLiveRecord(pattern, BACKSTITCH_KEY, target as LiveBackstitch, !target.isEmpty()));
}

export function removeBackstitch(positions: readonly number[]): Edit {
  return objectEdit('removeBackstitch', 'Erase backstitch', { positions }, ({ pattern }) => removeLines(pattern, positions));
}

/** Removes a colour from every fractional stitch and backstitch line. */
export function clearObjectLayers(key: number): Edit {
  return objectEdit('clearObjectLayers', 'Remove color from objects', { key }, ({ pattern }) => {
    if (key === 0) return null;
    const stitches = fractionalOf(pattern);
    const next = new Map<number, FractionalEntry | undefined>();
    for (const [i, e] of stitches.entries()) {
      if (e.quarters.includes(key) || e.halves.includes(key)) {
        next.set(i, { quarters: e.quarters.map((k) => (k === key ? 0 : k)), halves: e.halves.map((k) => (k === key ? 0 : k)) } as FractionalEntry);
      }
    }
    const fractional = changeFractional(pattern, next);
    const lines = removeLines(pattern, backstitchOf(pattern).indicesOfKey(key));
    return combineChanges([fractional, lines]);
  });
}

// ---------------------------------------------------------------------------
// Following grid changes

export function remapFractional(s: FractionalStitches, remap: GridRemap): FractionalStitches {
  const out = new FractionalStitches();
  for (const [i, e] of s.entries()) {
    const ni = remapIndex(remap, i);
    if (ni >= 0) out.set(ni, e);
  }
  return out;
}

export function turnFractional(s: FractionalStitches, op: GridOperation, cols: number, rows: number): FractionalStitches {
  const out = new FractionalStitches();
  const move = turnIndexMapper(op, cols, rows);
  const p = QUADRANT_MOVES[op];
  const swap = op !== 'rotate180';
  for (const [i, e] of s.entries()) {
    const quarters = [0, 0, 0, 0] as FractionalEntry['quarters'];
    for (let q = 0; q < 4; q++) quarters[p[q]!] = e.quarters[q]!;
    const halves = (swap ? [e.halves[1], e.halves[0]] : [...e.halves]) as FractionalEntry['halves'];
    out.set(move(i), { quarters, halves });
  }
  return out;
}

export function remapBackstitch(b: BackstitchLines, remap: GridRemap): BackstitchLines {
  const out = new BackstitchLines();
  const kept: BackstitchLine[] = [];
  for (const l of b.lines()) {
    const x0 = remapHalf(l.x0, remap.colInverse, remap.newCols);
    const x1 = remapHalf(l.x1, remap.colInverse, remap.newCols);
    const y0 = remapHalf(l.y0, remap.rowInverse, remap.newRows);
    const y1 = remapHalf(l.y1, remap.rowInverse, remap.newRows);
    if (x0 === null || x1 === null || y0 === null || y1 === null) continue;
    const line = normalizeLine({ x0, y0, x1, y1, key: l.key });
    if (line) kept.push(line);
  }
  out.replaceAll(kept);
  return out;
}

export function turnBackstitch(b: BackstitchLines, op: GridOperation, cols: number, rows: number): BackstitchLines {
  const out = new BackstitchLines();
  const lines = b.lines().map((l) => {
    const [x0, y0] = turnHalfPoint(op, l.x0, l.y0, cols, rows);
    const [x1, y1] = turnHalfPoint(op, l.x1, l.y1, cols, rows);
    return normalizeLine({ x0, y0, x1, y1, key: l.key })!;
  });
  out.replaceAll(lines);
  return out;
}

