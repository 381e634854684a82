import { CoreError } from './errors';
import { checkInteger } from './positions';
import { SquareRuns, walkRegion } from './region';
import { EMPTY_RECT, clipRect, isEmptyRect, rectOfIndices, unionRect, type Rect } from './rect';

/**
 * A selection: a rectangle plus one mask byte per square of it (row-major,
 * 1 = selected). The document keeps either null or a trimmed, non-empty
 * selection inside the grid.
 */
export interface Selection extends Rect {
  mask: Uint8Array;
}

/** Checks a selection's rectangle and that its mask has one byte per square of it. */
export function checkSelection(selection: unknown, name = 'selection'): asserts selection is Selection {
  if (typeof selection !== 'object' || selection === null) {
    throw new CoreError('INVALID_ARGUMENT', `${name} must be a record.`);
  }
  const sel = selection as Partial<Selection>;
  checkInteger(`${name}.col`, sel.col);
  checkInteger(`${name}.row`, sel.row);
  checkInteger(`${name}.cols`, sel.cols, 0);
  checkInteger(`${name}.rows`, sel.rows, 0);
  const mask = sel.mask as unknown;
  if (!(mask instanceof Uint8Array) || mask.length !== sel.cols * sel.rows) {
    throw new CoreError('INVALID_ARGUMENT', `${name} mask does not match its size.`);
  }
}

export function selectionContains(sel: Selection, col: number, row: number): boolean {
  const c = col - sel.col;
  const r = row - sel.row;
  if (c < 0 || r < 0 || c >= sel.cols || r >= sel.rows) return false;
  return sel.mask[r * sel.cols + c] === 1;
}

export function emptySelection(): Selection {
  return { ...EMPTY_RECT, mask: new Uint8Array(0) };
}

export function isEmptySelection(sel: Selection | null | undefined): boolean {
  if (!sel || isEmptyRect(sel)) return true;
  for (let i = 0; i < sel.mask.length; i++) if (sel.mask[i]) return false;
  return true;
}

function fullSelection(r: Rect): Selection {
  return isEmptyRect(r) ? emptySelection() : { ...r, mask: new Uint8Array(r.cols * r.rows).fill(1) };
}

/** The rectangle between two corner squares (inclusive, either order), clipped to the grid, all selected. */
export function selectRect(c0: number, r0: number, c1: number, r1: number, cols: number, rows: number): Selection {
  const col = Math.min(c0, c1), row = Math.min(r0, r1);
  return fullSelection(clipRect({ col, row, cols: Math.max(c0, c1) - col + 1, rows: Math.max(r0, r1) - row + 1 }, cols, rows));
}

export function selectAll(cols: number, rows: number): Selection {
  return fullSelection({ col: 0, row: 0, cols, rows });
}

/** The bounding rectangle of square indices with those squares selected. */
export function selectionFromIndices(indices: ArrayLike<number>, cols: number): Selection {
  const rect = rectOfIndices(indices, cols);
  if (isEmptyRect(rect)) return emptySelection();
  const mask = new Uint8Array(rect.cols * rect.rows);
  for (let k = 0; k < indices.length; k++) {
    const i = indices[k]!;
    const r = Math.floor(i / cols), c = i - r * cols;
    mask[(r - rect.row) * rect.cols + (c - rect.col)] = 1;
  }
  return { ...rect, mask };
}

/** The index of the first non-zero value in [from, to), or `to`; `words` is the same memory `per` values a word. */
function firstNonZero(values: ArrayLike<number>, words: Uint32Array | null, per: number, from: number, to: number): number {
  let i = from;
  if (words) {
    for (; i < to && i % per !== 0; i++) if (values[i] !== 0) return i;
    let w = i / per;
    const end = Math.floor(to / per);
    while (w < end && words[w] === 0) w++;
    i = w * per;
  }
  while (i < to && values[i] === 0) i++;
  return i;
}

/** `values` read four bytes at a time where its place in its buffer allows, with how many values a word holds. */
function wordsOf(values: ArrayLike<number>): { words: Uint32Array | null; per: number } {
  const words = (values instanceof Uint16Array || values instanceof Uint8Array) && values.byteOffset % 4 === 0
    ? new Uint32Array(values.buffer, values.byteOffset, values.byteLength >> 2) : null;
  return { words, per: words ? 4 / (values as Uint8Array | Uint16Array).BYTES_PER_ELEMENT : 1 };
}

/** The index of the first non-zero value, or -1 when every value is zero; an empty layer is read a word at a time. */
export function firstNonZeroIndex(values: ArrayLike<number>): number {
  const { words, per } = wordsOf(values);
  const at = firstNonZero(values, words, per, 0, values.length);
  return at < values.length ? at : -1;
}

/**
 * The rectangle holding every non-zero value of a row-major grid `cols` wide; null when there is
 * none. A row costs two short scans from its ends.
 */
export function nonZeroBox(values: ArrayLike<number>, cols: number): Rect | null {
  let minC = cols, maxC = -1, minR = -1, maxR = -1;
  const rows = cols > 0 ? Math.floor(values.length / cols) : 0;
  // Squares and masks are mostly empty: read four bytes at a time where the array's place in its buffer allows.
  const { words, per } = wordsOf(values);
  for (let r = 0; r < rows; r++) {
    const base = r * cols;
    const first = firstNonZero(values, words, per, base, base + cols) - base;
    if (first === cols) continue;
    let last = cols - 1;
    while (last > first && values[base + last] === 0) last--;
    if (minR < 0) minR = r;
    maxR = r;
    if (first < minC) minC = first;
    if (last > maxC) maxC = last;
  }
  return minR < 0 ? null : { col: minC, row: minR, cols: maxC - minC + 1, rows: maxR - minR + 1 };
}

/** Cut to the bounding box of the set bytes; empty when none. */
export function trimSelection(sel: Selection): Selection {
  const { mask, cols: w } = sel;
  const box = nonZeroBox(mask.subarray(0, w * sel.rows), w);
  if (!box) return emptySelection();
  const minC = box.col, minR = box.row, maxC = box.col + box.cols - 1, maxR = box.row + box.rows - 1;
  if (minC === 0 && minR === 0 && maxC === sel.cols - 1 && maxR === sel.rows - 1) return sel;
  const cols = maxC - minC + 1, rows = maxR - minR + 1;
  const out = new Uint8Array(cols * rows);
  for (let r = 0; r < rows; r++) out.set(mask.subarray((r + minR) * w + minC, (r + minR) * w + minC + cols), r * cols);
  return { col: sel.col + minC, row: sel.row + minR, cols, rows, mask: out };
}

/** Clipped to the grid, then trimmed; a selection off the squares' lattice is refused. */
export function normalizeSelection(sel: Selection, cols: number, rows: number): Selection {
  checkSelection(sel);
  const clip = clipRect(sel, cols, rows);
  if (isEmptyRect(clip)) return emptySelection();
  // Already on the grid (a whole-chart selection): the mask is shared, as selections never write theirs once made.
  if (clip.col === sel.col && clip.row === sel.row && clip.cols === sel.cols && clip.rows === sel.rows && sel.mask.length === clip.cols * clip.rows) {
    return trimSelection({ ...clip, mask: sel.mask });
  }
  const mask = new Uint8Array(clip.cols * clip.rows);
  for (let r = 0; r < clip.rows; r++) {
    const from = (r + clip.row - sel.row) * sel.cols + (clip.col - sel.col);
    mask.set(sel.mask.subarray(from, from + clip.cols), r * clip.cols);
  }
  return trimSelection({ ...clip, mask });
}

/**
 * The rectangle `normalizeSelection` would give (null for none), found
 * without copying the mask: the part on the grid, trimmed to its selected
 * squares. A row costs two short scans from its ends.
 */
export function cutBounds(sel: Selection, cols: number, rows: number): Rect | null {
  const clip = clipRect(sel, cols, rows);
  if (isEmptyRect(clip)) return null;
  let minC = clip.cols, maxC = -1, minR = -1, maxR = -1;
  for (let r = 0; r < clip.rows; r++) {
    const base = (r + clip.row - sel.row) * sel.cols + (clip.col - sel.col);
    let first = 0;
    while (first < clip.cols && !sel.mask[base + first]) first++;
    if (first === clip.cols) continue;
    let last = clip.cols - 1;
    while (last > first && !sel.mask[base + last]) last--;
    if (minR < 0) minR = r;
    maxR = r;
    if (first < minC) minC = first;
    if (last > maxC) maxC = last;
  }
  return minR < 0 ? null : { col: clip.col + minC, row: clip.row + minR, cols: maxC - minC + 1, rows: maxR - minR + 1 };
}

export function offsetSelection(sel: Selection, dc: number, dr: number): Selection {
  return { ...sel, col: sel.col + dc, row: sel.row + dr, mask: sel.mask };
}

function paint(target: Selection, src: Selection, value: number): void {
  for (let r = 0; r < src.rows; r++) {
    for (let c = 0; c < src.cols; c++) {
      if (!src.mask[r * src.cols + c]) continue;
      const tc = src.col + c - target.col, tr = src.row + r - target.row;
      if (tc >= 0 && tr >= 0 && tc < target.cols && tr < target.rows) target.mask[tr * target.cols + tc] = value;
    }
  }
}

export function unionSelection(a: Selection, b: Selection): Selection {
  if (isEmptySelection(a)) return trimSelection(b);
  if (isEmptySelection(b)) return trimSelection(a);
  const rect = unionRect(a, b);
  const out = { ...rect, mask: new Uint8Array(rect.cols * rect.rows) };
  paint(out, a, 1);
  paint(out, b, 1);
  return out;
}

export function subtractSelection(a: Selection, b: Selection): Selection {
  if (isEmptySelection(a)) return emptySelection();
  const out = { col: a.col, row: a.row, cols: a.cols, rows: a.rows, mask: a.mask.slice() };
  paint(out, b, 0);
  return trimSelection(out);
}

export function invertSelection(sel: Selection | null, cols: number, rows: number): Selection {
  const out = selectAll(cols, rows);
  if (sel) paint(out, sel, 0);
  return trimSelection(out);
}

/** Chart indices of the selected squares inside the grid, row-major. */
export function selectionIndices(sel: Selection, cols: number, rows: number): number[] {
  const out: number[] = [];
  for (let r = 0; r < sel.rows; r++) {
    const gr = sel.row + r;
    if (gr < 0 || gr >= rows) continue;
    for (let c = 0; c < sel.cols; c++) {
      const gc = sel.col + c;
      if (gc >= 0 && gc < cols && sel.mask[r * sel.cols + c]) out.push(gr * cols + gc);
    }
  }
  return out;
}

export function selectionsEqual(a: Selection | null, b: Selection | null): boolean {
  const ae = isEmptySelection(a), be = isEmptySelection(b);
  if (ae || be) return ae && be;
  const ta = trimSelection(a!), tb = trimSelection(b!);
  if (ta.col !== tb.col || ta.row !== tb.row || ta.cols !== tb.cols || ta.rows !== tb.rows) return false;
  for (let i = 0; i < ta.mask.length; i++) if (!ta.mask[i] !== !tb.mask[i]) return false;
  return true;
}

/**
 * The edge-connected squares holding the start square's value (inside the
 * limit when given), ascending. Null for a start outside the grid or the limit.
 */
export function floodRegion(
  cells: ArrayLike<number>,
  cols: number,
  rows: number,
  col: number,
  row: number,
  limit?: Selection | null,
): Uint32Array | null {
  if (!Number.isInteger(col) || !Number.isInteger(row) || col < 0 || row < 0 || col >= cols || row >= rows) return null;
  if (limit && !selectionContains(limit, col, row)) return null;
  const runs = new SquareRuns(cols, rows);
  walkRegion(cells, col, row, { limit: limit ?? null }, runs);
  return runs.indices();
}

/** The selection covering the given square runs. */
export function selectionFromRuns(runs: SquareRuns): Selection {
  if (runs.length === 0) return emptySelection();
  const rect = runs.bounds();
  const mask = new Uint8Array(rect.cols * rect.rows);
  const pairs = runs.sorted();
  for (let k = 0; k < pairs.length; k += 2) {
    const start = pairs[k]!;
    const r = Math.floor(start / runs.cols);
    const at = (r - rect.row) * rect.cols + (start - r * runs.cols - rect.col);
    mask.fill(1, at, at + (pairs[k + 1]! - start));
  }
  return { ...rect, mask };
}

/** Magic wand: the squares of the start square's value, connected (4-connected) or anywhere. */
export function magicWand(cells: ArrayLike<number>, cols: number, rows: number, col: number, row: number, options: { contiguous: boolean }): Selection {
  const runs = new SquareRuns(cols, rows);
  walkRegion(cells, col, row, { everywhere: !options.contiguous }, runs);
  return selectionFromRuns(runs);
}

/** Squares whose centres lie inside a polygon (even-odd rule), row by row. */
export function lassoSelection(points: readonly { x: number; y: number }[], cols: number, rows: number): Selection {
  if (points.length < 3) return emptySelection();
  const picked: number[] = [];
  for (let r = 0; r < rows; r++) {
    const y = r + 0.5;
    const xs: number[] = [];
    for (let i = 0; i < points.length; i++) {
      const a = points[i]!, b = points[(i + 1) % points.length]!;
      if (a.y <= y === b.y <= y) continue;
      xs.push(a.x + ((y - a.y) * (b.x - a.x)) / (b.y - a.y));
    }
    xs.sort((p, q) => p - q);
    for (let k = 0; k + 1 < xs.length; k += 2) {
      const from = Math.max(0, Math.ceil(xs[k]! - 0.5));
      const to = Math.min(cols - 1, Math.ceil(xs[k + 1]! - 0.5) - 1);
      for (let c = from; c <= to; c++) picked.push(r * cols + c);
    }
  }
  return selectionFromIndices(picked, cols);
}
