/**
 * No-stitch marks: squares that are not worked at all (shaped pieces, holes).
 * A marked square reads 0 in the chart's cells; the colour it had, or was
 * given while marked, is kept under the mark.
 */
import { applyExtensionValue, type ChangeNotice, type ChangeRecord, type Edit, type EditState, type ExtensionChange } from './changes';
import { allowsNoStitchMarks } from './crafts';
import type { GridOperation, GridRemap } from './grid-geometry';
import { remapIndex, remapValues, turnSquare, turnValues } from './grid-geometry';
import type { ColorCensus } from './color-census';
import { gridWorkOf } from './grid-work';
import { liveSourceOf, liveView, type LiveSource } from './live-record';
import type { Pattern } from './model';
import type { Rect } from './rect';
import { decodeRle, encodeRle, type RleEncoder } from './rle';
import { checkSelection, type Selection } from './selection';

export const NO_STITCH_KEY = 'quillora.noStitch';
export const MAX_PIECE_NAMES = 500;
export const MAX_PIECE_NAME_LENGTH = 60;

export interface PieceName {
  name: string;
  anchor: { row: number; col: number };
}

export class NoStitchMask implements LiveSource {
  revision = 0;
  private markedCache: Uint32Array | null = null;

  constructor(
    readonly cols: number,
    readonly rows: number,
    /** One byte per square, 1 = marked. */
    readonly mask: Uint8Array,
    /** The colour kept under each marked square; 0 elsewhere. */
    readonly under: Uint16Array,
    public names: PieceName[] = [],
  ) {}

  static empty(cols: number, rows: number): NoStitchMask {
    // Kept while the chart has marks: one mark byte and one kept colour per square.
    return new NoStitchMask(cols, rows, new Uint8Array(cols * rows), new Uint16Array(cols * rows));
  }

  /** Drops the cached list of marked squares; call after changing the mask. */
  /** After the marks themselves changed. */
  invalidate(): void {
    this.markedCache = null;
    this.revision++;
  }

  /** After only colours under marks (or piece names) changed: which squares are marked stays known. */
  touch(): void {
    this.revision++;
  }

  /** Ascending indices of the marked squares. */
  marked(): Uint32Array {
    if (!this.markedCache) {
      let n = 0;
      for (let i = 0; i < this.mask.length; i++) if (this.mask[i]) n++;
      const out = new Uint32Array(n);
      let k = 0;
      for (let i = 0; i < this.mask.length; i++) if (this.mask[i]) out[k++] = i;
      this.markedCache = out;
    }
    return this.markedCache;
  }

  count(): number {
    return this.marked().length;
  }

  isMarked(index: number): boolean {
    return this.mask[index] === 1;
  }

  clone(): NoStitchMask {
    return new NoStitchMask(this.cols, this.rows, this.mask.slice(), this.under.slice(), this.names.map(copyName));
  }

  encodeRecord(rle: RleEncoder = encodeRle): Record<string, unknown> | undefined {
    if (this.count() === 0) return undefined;
    const record: Record<string, unknown> = {
      version: 1,
      cols: this.cols,
      rows: this.rows,
      mask: rle(this.mask),
      under: rle(this.under),
    };
    if (this.names.length > 0) record.pieces = this.names.map(copyName);
    return record;
  }
}

const copyName = (n: PieceName): PieceName => ({ name: n.name, anchor: { row: n.anchor.row, col: n.anchor.col } });

export const cleanPieceName = (name: string): string => name.trim().slice(0, MAX_PIECE_NAME_LENGTH);

/** Reads a stored record; null when it cannot be read (the chart then has no marks). */
export function readNoStitch(record: unknown, cols: number, rows: number): NoStitchMask | null {
  if (typeof record !== 'object' || record === null) return null;
  const rec = record as Record<string, unknown>;
  if (typeof rec.version !== 'number' || rec.version > 1 || rec.cols !== cols || rec.rows !== rows) return null;
  const n = cols * rows;
  const maskValues = decodeRle(rec.mask, n, 1);
  if (!maskValues) return null;
  const mask = new Uint8Array(maskValues);
  const under = decodeRle(rec.under, n) ?? new Uint16Array(n);
  for (let i = 0; i < n; i++) if (!mask[i]) under[i] = 0;
  const names: PieceName[] = [];
  if (Array.isArray(rec.pieces)) {
    for (const p of rec.pieces.slice(0, MAX_PIECE_NAMES) as unknown[]) {
      if (typeof p !== 'object' || p === null) continue;
      const { name, anchor } = p as { name?: unknown; anchor?: { row?: unknown; col?: unknown } };
      if (typeof name !== 'string' || typeof anchor !== 'object' || anchor === null) continue;
      const { row, col } = anchor;
      const clean = cleanPieceName(name);
      if (!clean || !isInside(row, rows) || !isInside(col, cols)) continue;
      names.push({ name: clean, anchor: { row: row as number, col: col as number } });
    }
  }
  return new NoStitchMask(cols, rows, mask, under, names);
}

const isInside = (v: unknown, size: number): boolean => typeof v === 'number' && Number.isInteger(v) && v >= 0 && v < size;

/**
 * The chart's marks, or null. A stored record is read once and replaced by a
 * live view of the marks; an unreadable one counts as no marks.
 */
export function noStitchOf(pattern: Pattern): NoStitchMask | null {
  const value = pattern.extensions[NO_STITCH_KEY];
  if (value === undefined) return null;
  const live = liveSourceOf(value);
  if (live instanceof NoStitchMask) return live.cols === pattern.grid.cols && live.rows === pattern.grid.rows ? live : null;
  const read = readNoStitch(value, pattern.grid.cols, pattern.grid.rows);
  if (read) pattern.extensions[NO_STITCH_KEY] = liveView(read);
  return read;
}

/** True when the chart has at least one marked square. */
export function hasNoStitchMarks(pattern: Pattern): boolean {
  const m = noStitchOf(pattern);
  return m !== null && m.count() > 0;
}

/**
 * Moves any colour found on a marked square under its mark (charts written by
 * versions without that rule). Done when a chart is opened; not recorded.
 */
export function normalizeNoStitch(pattern: Pattern): void {
  const m = noStitchOf(pattern);
  if (!m) return;
  let changed = false;
  for (const i of m.marked()) {
    const v = pattern.cells[i]!;
    if (v !== 0) {
      m.under[i] = v;
      pattern.cells[i] = 0;
      changed = true;
    }
  }
  if (changed) m.touch();
}

/** The chart's cells with the colours under the marks filled into the empty marked squares. */
export function cellsWithUnderColors(pattern: Pattern): Uint16Array {
  const out = gridWorkOf(pattern).copy(pattern.cells);
  const m = noStitchOf(pattern);
  if (m) for (const i of m.marked()) if (out[i] === 0) out[i] = m.under[i]!;
  return out;
}

/** A 32-bit view of the cells where a marked square reads 65,536 + its under-colour. */
export function cellsWithMarks32(pattern: Pattern): Uint32Array {
  gridWorkOf(pattern).scan();
  const out = Uint32Array.from(pattern.cells);
  const m = noStitchOf(pattern);
  if (m) for (const i of m.marked()) out[i] = 65536 + m.under[i]!;
  return out;
}

/**
 * The number of empty squares that are not marked. Marked squares always hold
 * 0 in the cells (their colour waits under the mark), so on an open chart this
 * is the census of empty squares less the marks, with no pass over the grid.
 */
export function blankUnmarkedCount(pattern: Pattern, census?: ColorCensus): number {
  const m = noStitchOf(pattern);
  if (census) return census.zeros(pattern) - (m ? m.count() : 0);
  gridWorkOf(pattern).scan();
  let n = 0;
  for (let i = 0; i < pattern.cells.length; i++) if (pattern.cells[i] === 0 && !(m && m.mask[i])) n++;
  return n;
}

// ---------------------------------------------------------------------------
// Change records

/** Keeps mask, under-colour and square value before and after for the changed squares. */
export class NoStitchChange implements ChangeRecord {
  readonly kind = 'noStitch';
  readonly structural = false;

  constructor(
    readonly marks: NoStitchMask,
    readonly indices: Uint32Array,
    readonly maskBefore: Uint8Array,
    readonly maskAfter: Uint8Array,
    readonly underBefore: Uint16Array,
    readonly underAfter: Uint16Array,
    readonly cellBefore: Uint16Array,
    readonly cellAfter: Uint16Array,
    /** Installs or removes the stored record when the marks appear or vanish. */
    readonly record: ExtensionChange | null,
    private readonly dirty: Rect,
  ) {}

  private put(state: EditState, mask: Uint8Array, under: Uint16Array, cells: Uint16Array): void {
    const m = this.marks;
    const target = state.pattern.cells;
    for (let k = 0; k < this.indices.length; k++) {
      const i = this.indices[k]!;
      m.mask[i] = mask[k]!;
      m.under[i] = under[k]!;
      target[i] = cells[k]!;
    }
    m.invalidate();
  }

  revert(state: EditState): void {
    this.put(state, this.maskBefore, this.underBefore, this.cellBefore);
    this.record?.revert(state);
  }

  reapply(state: EditState): void {
    this.record?.reapply(state);
    this.put(state, this.maskAfter, this.underAfter, this.cellAfter);
  }

  describe(notices: ChangeNotice[]): void {
    notices.push({ kind: 'cells', dirty: { ...this.dirty } }, { kind: 'settings' });
  }
}

export class PieceNamesChange implements ChangeRecord {
  readonly kind = 'pieceNames';
  readonly structural = false;
  constructor(
    readonly marks: NoStitchMask,
    readonly before: PieceName[],
    readonly after: PieceName[],
  ) {}
  revert(): void {
    this.marks.names = this.before;
    this.marks.touch();
  }
  reapply(): void {
    this.marks.names = this.after;
    this.marks.touch();
  }
  describe(notices: ChangeNotice[]): void {
    notices.push({ kind: 'settings' });
  }
}

/** Changes mask and under-colours of the given squares (ascending), and the squares themselves. */
function changeMarks(
  pattern: Pattern,
  indices: number[],
  change: (m: NoStitchMask, index: number) => { mask: number; under: number; cell: number },
): ChangeRecord | null {
  if (indices.length === 0) return null;
  const { cols, rows } = pattern.grid;
  const existing = noStitchOf(pattern);
  const marks = existing ?? NoStitchMask.empty(cols, rows);
  const n = indices.length;
  const idx = Uint32Array.from(indices);
  const maskBefore = new Uint8Array(n), maskAfter = new Uint8Array(n);
  const underBefore = new Uint16Array(n), underAfter = new Uint16Array(n);
  const cellBefore = new Uint16Array(n), cellAfter = new Uint16Array(n);
  let minC = Infinity, maxC = -Infinity, minR = Infinity, maxR = -Infinity;
  for (let k = 0; k < n; k++) {
    const i = idx[k]!;
    maskBefore[k] = marks.mask[i]!;
    underBefore[k] = marks.under[i]!;
    cellBefore[k] = pattern.cells[i]!;
    const next = change(marks, i);
    maskAfter[k] = next.mask;
    underAfter[k] = next.under;
    cellAfter[k] = next.cell;
    const r = Math.floor(i / cols), c = i - r * cols;
    minC = Math.min(minC, c); maxC = Math.max(maxC, c); minR = Math.min(minR, r); maxR = Math.max(maxR, r);
  }
  // One square more on every side: the outline of a marked area changes with it.
  const c0 = Math.max(0, minC - 1), r0 = Math.max(0, minR - 1);
  const dirty = { col: c0, row: r0, cols: Math.min(cols - 1, maxC + 1) - c0 + 1, rows: Math.min(rows - 1, maxR + 1) - r0 + 1 };
  const record = new NoStitchChange(marks, idx, maskBefore, maskAfter, underBefore, underAfter, cellBefore, cellAfter, null, dirty);
  record.reapply({ pattern, selection: null });
  let install: ExtensionChange | null = null;
  const present = existing !== null;
  const wanted = marks.count() > 0;
  if (wanted && !present) install = applyExtensionValue(pattern, NO_STITCH_KEY, liveView(marks));
  else if (!wanted && present) install = applyExtensionValue(pattern, NO_STITCH_KEY, undefined);
  if (!install) return record;
  // Rebuild with the record change inside, so revert and reapply run it in the right order.
  return new NoStitchChange(marks, idx, maskBefore, maskAfter, underBefore, underAfter, cellBefore, cellAfter, install, dirty);
}

function squaresOf(pattern: Pattern, target: ArrayLike<number> | Selection): number[] {
  const { cols, rows } = pattern.grid;
  const out: number[] = [];
  if ('mask' in target && 'cols' in target && !Array.isArray(target) && !ArrayBuffer.isView(target)) {
    const sel = target as Selection;
    checkSelection(sel);
    for (let r = 0; r < sel.rows; r++) {
      for (let c = 0; c < sel.cols; c++) {
        const gr = sel.row + r, gc = sel.col + c;
        if (sel.mask[r * sel.cols + c] && gr >= 0 && gr < rows && gc >= 0 && gc < cols) out.push(gr * cols + gc);
      }
    }
    return out;
  }
  const list = target as ArrayLike<number>;
  const n = cols * rows;
  for (let k = 0; k < list.length; k++) {
    const i = list[k]!;
    if (Number.isInteger(i) && i >= 0 && i < n) out.push(i);
  }
  return [...new Set(out)].sort((a, b) => a - b);
}

const noStitchEdit = <P extends object>(type: string, label: string, payload: P, apply: Edit['apply']): Edit & Readonly<P> =>
  Object.freeze({ ...payload, type, label, apply }) as Edit & Readonly<P>;

export function noStitchMark(target: ArrayLike<number> | Selection): Edit {
  return noStitchEdit('noStitch.mark', 'Mark as no stitch', { target }, ({ pattern }) => {
    if (!allowsNoStitchMarks(pattern.craft)) return null;
    const m = noStitchOf(pattern);
    const todo = squaresOf(pattern, target).filter((i) => !(m && m.mask[i]));
    return changeMarks(pattern, todo, (_m, i) => ({ mask: 1, under: pattern.cells[i]!, cell: 0 }));
  });
}

export function noStitchUnmark(indices: ArrayLike<number>): Edit {
  return noStitchEdit('noStitch.unmark', 'Unmark no stitch', { indices }, ({ pattern }) => {
    const m = noStitchOf(pattern);
    if (!m) return null;
    const todo = squaresOf(pattern, indices).filter((i) => m.mask[i]);
    return changeMarks(pattern, todo, (mm, i) => ({ mask: 0, under: 0, cell: mm.under[i]! }));
  });
}

export function noStitchMarkBlanks(): Edit {
  return noStitchEdit('noStitch.markBlanks', 'Mark blank squares as no stitch', {}, ({ pattern }) => {
    if (!allowsNoStitchMarks(pattern.craft)) return null;
    const m = noStitchOf(pattern);
    const todo: number[] = [];
    for (let i = 0; i < pattern.cells.length; i++) if (pattern.cells[i] === 0 && !(m && m.mask[i])) todo.push(i);
    return changeMarks(pattern, todo, () => ({ mask: 1, under: 0, cell: 0 }));
  });
}

export function noStitchClearUnder(): Edit {
  return noStitchEdit('noStitch.clearUnder', 'Clear colors under marks', {}, ({ pattern }) => {
    const m = noStitchOf(pattern);
    if (!m) return null;
    const todo = Array.from(m.marked()).filter((i) => m.under[i] !== 0);
    return changeMarks(pattern, todo, (_m, i) => ({ mask: 1, under: 0, cell: pattern.cells[i]! }));
  });
}

/** The colour kept under marks where it is `key` becomes `to`. */
export function noStitchReplaceUnder(key: number, to: number): Edit {
  return noStitchEdit('noStitch.replaceUnder', 'Changed colors under marks', { key, to }, ({ pattern }) => {
    const m = noStitchOf(pattern);
    if (!m || key === 0 || key === to) return null;
    const todo = Array.from(m.marked()).filter((i) => m.under[i] === key);
    return changeMarks(pattern, todo, (_m, i) => ({ mask: 1, under: to, cell: pattern.cells[i]! }));
  });
}

/** Names the piece that `inPiece` describes; existing names anchored in it are replaced. */
export function noStitchRenamePiece(anchor: { row: number; col: number }, name: string, inPiece: (row: number, col: number) => boolean): Edit {
  return noStitchEdit('noStitch.renamePiece', 'Rename piece', { anchor, name, inPiece }, ({ pattern }) => {
    const m = noStitchOf(pattern);
    if (!m) return null;
    const clean = cleanPieceName(name);
    const after = m.names.filter((n) => !inPiece(n.anchor.row, n.anchor.col));
    if (clean) after.push({ name: clean, anchor: { row: anchor.row, col: anchor.col } });
    if (JSON.stringify(after) === JSON.stringify(m.names)) return null;
    const change = new PieceNamesChange(m, m.names, after);
    change.reapply();
    return change;
  });
}

// ---------------------------------------------------------------------------
// Following grid changes

export function remapNoStitch(m: NoStitchMask, remap: GridRemap): NoStitchMask {
  const names: PieceName[] = [];
  for (const n of m.names) {
    const i = remapIndex(remap, n.anchor.row * m.cols + n.anchor.col);
    if (i >= 0) names.push({ name: n.name, anchor: { row: Math.floor(i / remap.newCols), col: i % remap.newCols } });
  }
  return new NoStitchMask(remap.newCols, remap.newRows, remapValues(m.mask, remap), remapValues(m.under, remap), names);
}

export function turnNoStitch(m: NoStitchMask, op: GridOperation, newCols: number, newRows: number): NoStitchMask {
  const names = m.names.map((n) => {
    const [col, row] = turnSquare(op, n.anchor.col, n.anchor.row, m.cols, m.rows);
    return { name: n.name, anchor: { row, col } };
  });
  return new NoStitchMask(newCols, newRows, turnValues(m.mask, op, m.cols, m.rows), turnValues(m.under, op, m.cols, m.rows), names);
}

