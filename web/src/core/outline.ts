/**
 * Planning an outline: which squares a band of one colour, some squares wide,
 * takes around (or inside) a shape, which squares it could not take, and
 * whether it would run off the chart. Pure: the editor shows the plan and
 * applies it.
 */
import type { GridOffset } from './model';
import type { Selection } from './selection';

export const DEFAULT_OUTLINE_MAX_WIDTH = 10;
export const DEFAULT_OUTLINE_MIN_SHAPE_AREA = 4;

export type OutlineScope = 'design' | 'selection' | 'shapes';
export type OutlineSide = 'outside' | 'inside';
export type OutlineCorners = 'square' | 'rounded';

export interface OutlineSettings {
  scope: OutlineScope;
  side: OutlineSide;
  corners: OutlineCorners;
  width: number;
  key: number;
  craftReal: boolean;
  background: number | null;
  selection?: Uint8Array | null;
}

export interface OutlineGrid {
  cols: number;
  rows: number;
  cells: ArrayLike<number>;
}

export interface BlockedRegion {
  cells: number[];
  col: number;
  row: number;
  cols: number;
  rows: number;
}

export interface OutlinePlan {
  changes: { index: number; from: number; to: number }[];
  bandCells: number;
  shapeCells: number;
  blocked: BlockedRegion[];
  offChart: boolean;
  touchesSameColor: boolean;
}

const wholeIn = (v: unknown, lo: number, hi: number): v is number => typeof v === 'number' && Number.isInteger(v) && v >= lo && v <= hi;

/** The limits from the raw tuning flag; a value out of range or missing gives the default. */
export function outlineLimits(raw: unknown, minShapeArea?: unknown): { maxWidth: number; minShapeArea: number } {
  const rec = typeof raw === 'object' && raw !== null ? (raw as Record<string, unknown>) : {};
  const area = minShapeArea ?? rec.minShapeArea;
  return {
    maxWidth: wholeIn(rec.maxWidth, 1, 100) ? rec.maxWidth : DEFAULT_OUTLINE_MAX_WIDTH,
    minShapeArea: wholeIn(area, 1, 10_000) ? area : DEFAULT_OUTLINE_MIN_SHAPE_AREA,
  };
}

/** The band's width across and down, so that it is as thick in inches both ways when asked. */
export function bandSize(width: number, aspect: number, craftReal = true): { cols: number; rows: number } {
  const cols = Math.max(1, Math.round(width));
  const rows = !craftReal || !(typeof aspect === 'number' && Number.isFinite(aspect) && aspect > 0) ? cols : Math.max(1, Math.round(cols * aspect));
  return { cols, rows };
}

function checkGrid(cols: number, rows: number): void {
  if (!Number.isInteger(cols) || !Number.isInteger(rows) || cols < 1 || rows < 1) {
    throw new RangeError(`Grid must be at least 1x1 (got ${String(cols)}x${String(rows)}).`);
  }
}

function checkLength(name: string, values: ArrayLike<number> | null | undefined, cols: number, rows: number): void {
  if (values && values.length !== cols * rows) {
    throw new RangeError(`${name} length ${values.length} does not equal cols*rows (${cols * rows}).`);
  }
}

function checkWidth(w: unknown, name: 'width' | 'widthRows'): asserts w is number {
  if (!(typeof w === 'number' && Number.isInteger(w) && w >= 1)) throw new RangeError(`outline ${name} must be an integer ≥ 1 (got ${String(w)}).`);
}

/**
 * The squares touching a square, edge-only or all (as the grid's stagger has
 * them), written into a buffer of 8 and counted: worked out when asked, since
 * a list per square would cost too much memory on the largest charts.
 */
type Neighbours = (i: number, out: Int32Array) => number;

function neighbours(cols: number, rows: number, offset: GridOffset | 'none' | undefined, all: boolean): Neighbours {
  const stagger = offset === 'columns' || offset === 'rows' ? offset : 'none';
  return (i, out) => {
    const col = i % cols, row = (i - col) / cols;
    const up = row > 0, down = row < rows - 1, left = col > 0, right = col < cols - 1;
    let n = 0;
    if (up) out[n++] = i - cols;
    if (left) out[n++] = i - 1;
    if (right) out[n++] = i + 1;
    if (down) out[n++] = i + cols;
    if (!all) return n;
    if (stagger === 'columns') {
      const dr = col % 2 === 1 ? 1 : -1;
      const r = row + dr;
      if (r >= 0 && r < rows) {
        if (left) out[n++] = r * cols + col - 1;
        if (right) out[n++] = r * cols + col + 1;
      }
    } else if (stagger === 'rows') {
      const c = col + (row % 2 === 1 ? 1 : -1);
      if (c >= 0 && c < cols) {
        if (up) out[n++] = (row - 1) * cols + c;
        if (down) out[n++] = (row + 1) * cols + c;
      }
    } else {
      if (up && left) out[n++] = i - cols - 1;
      if (up && right) out[n++] = i - cols + 1;
      if (down && left) out[n++] = i + cols - 1;
      if (down && right) out[n++] = i + cols + 1;
    }
    return n;
  };
}

/** Whether any neighbour of a square passes a test. */
function anyNeighbour(nb: Neighbours, i: number, buf: Int32Array, test: (k: number) => boolean): boolean {
  const n = nb(i, buf);
  for (let q = 0; q < n; q++) if (test(buf[q]!)) return true;
  return false;
}

/** One byte per square: 1 where the selection holds the square. */
export function selectionAsMask(selection: Selection | null | undefined, cols: number, rows: number): Uint8Array {
  const out = new Uint8Array(cols * rows);
  if (!selection) return out;
  for (let r = 0; r < selection.rows; r++) {
    const y = selection.row + r;
    if (y < 0 || y >= rows) continue;
    for (let c = 0; c < selection.cols; c++) {
      const x = selection.col + c;
      if (x >= 0 && x < cols && selection.mask[r * selection.cols + c]) out[y * cols + x] = 1;
    }
  }
  return out;
}

/** Connected parts of a mask (or of equal values), by the given neighbours. */
function components(n: number, member: (i: number) => boolean, same: (a: number, b: number) => boolean, nb: Neighbours): Int32Array {
  const label = new Int32Array(n).fill(-1);
  const buf = new Int32Array(8);
  let next = 0;
  let stack = new Int32Array(1024);
  for (let i = 0; i < n; i++) {
    if (label[i]! >= 0 || !member(i)) continue;
    label[i] = next;
    let sp = 0;
    stack[sp++] = i;
    while (sp > 0) {
      const j = stack[--sp]!;
      const m = nb(j, buf);
      for (let q = 0; q < m; q++) {
        const k = buf[q]!;
        if (label[k]! < 0 && member(k) && same(j, k)) {
          label[k] = next;
          if (sp === stack.length) {
            const grown = new Int32Array(stack.length * 2);
            grown.set(stack);
            stack = grown;
          }
          stack[sp++] = k;
        }
      }
    }
    next++;
  }
  return label;
}

/** How many connected parts a mask has, joined through all their neighbours (eight, or six on a staggered grid), up to a cap. */
export function countParts(mask: ArrayLike<number>, cols: number, rows: number, options: { offset?: GridOffset | 'none'; cap?: number } = {}): number {
  const label = components(cols * rows, (i) => !!mask[i], () => true, neighbours(cols, rows, options.offset, true));
  let parts = 0;
  for (const l of label) if (l >= parts) parts = l + 1;
  return Math.min(parts, options.cap ?? parts);
}

/**
 * The design's squares: inside the selection (when given), neither empty nor
 * background. For the whole design, parts touching the chart's edge are left out.
 */
export function designShape(
  grid: OutlineGrid,
  options: { selection?: Uint8Array | null; backgroundKey?: number | null; scope?: OutlineScope; offset?: GridOffset | 'none' } = {},
): Uint8Array {
  const { cols, rows, cells } = grid;
  checkGrid(cols, rows);
  checkLength('cells', cells, cols, rows);
  checkLength('selection', options.selection, cols, rows);
  const bg = options.backgroundKey ?? null;
  const shape = new Uint8Array(cols * rows);
  for (let i = 0; i < shape.length; i++) {
    const v = cells[i]!;
    if ((!options.selection || options.selection[i]) && v !== 0 && v !== bg) shape[i] = 1;
  }
  if ((options.scope ?? 'design') !== 'design') return shape;
  const nb = neighbours(cols, rows, options.offset, true);
  const label = components(shape.length, (i) => shape[i] === 1, () => true, nb);
  const edge = new Set<number>();
  for (let i = 0; i < shape.length; i++) {
    const c = i % cols, r = Math.floor(i / cols);
    if (shape[i] && (c === 0 || r === 0 || c === cols - 1 || r === rows - 1)) edge.add(label[i]!);
  }
  for (let i = 0; i < shape.length; i++) if (shape[i] && edge.has(label[i]!)) shape[i] = 0;
  return shape;
}

/** The value of the largest connected region of equal values (ties to the smaller value); null without squares. */
export function guessBackground(cells: ArrayLike<number>, cols: number, rows: number, options: { offset?: GridOffset | 'none'; connectivity?: 4 | 8 } = {}): number | null {
  if (!(cols >= 1 && rows >= 1) || cells.length === 0) return null;
  checkLength('cells', cells, cols, rows);
  const nb = neighbours(cols, rows, options.offset, options.connectivity !== 4);
  const label = components(cells.length, () => true, (a, b) => cells[a] === cells[b], nb);
  const sizes = new Map<number, { size: number; value: number }>();
  for (let i = 0; i < cells.length; i++) {
    const s = sizes.get(label[i]!);
    if (s) s.size++;
    else sizes.set(label[i]!, { size: 1, value: cells[i]! });
  }
  let best: { size: number; value: number } | null = null;
  for (const s of sizes.values()) if (!best || s.size > best.size || (s.size === best.size && s.value < best.value)) best = s;
  return best ? best.value : null;
}

/** Grows distances from seeds through squares of a region, up to the width; every reached square is in the band. */
function growBand(seeds: number[], inRegion: (i: number) => boolean, nb: Neighbours, width: number, n: number): Uint8Array {
  const dist = new Int32Array(n);
  const buf = new Int32Array(8);
  let frontier = seeds.filter((i) => {
    if (dist[i]) return false;
    dist[i] = 1;
    return true;
  });
  for (let d = 1; d < width && frontier.length; d++) {
    const next: number[] = [];
    for (const i of frontier) {
      const m = nb(i, buf);
      for (let q = 0; q < m; q++) {
        const k = buf[q]!;
        if (!dist[k] && inRegion(k)) {
          dist[k] = d + 1;
          next.push(k);
        }
      }
    }
    frontier = next;
  }
  const band = new Uint8Array(n);
  for (let i = 0; i < n; i++) if (dist[i]) band[i] = 1;
  return band;
}

/** Squares within h rows and then w columns of a source, by separate passes (a rectangle-shaped growth). */
function rectGrow(source: (c: number, r: number) => boolean, cols: number, rows: number, w: number, h: number, pad: number): Uint8Array {
  // Work on a grid padded by `pad` squares so the outside of the chart can be a source.
  const pc = cols + 2 * pad, pr = rows + 2 * pad;
  const vertical = new Uint8Array(pc * pr);
  for (let c = 0; c < pc; c++) {
    let last = -Infinity;
    for (let r = 0; r < pr; r++) {
      if (source(c - pad, r - pad)) last = r;
      if (r - last <= h) vertical[r * pc + c] = 1;
    }
    last = Infinity;
    for (let r = pr - 1; r >= 0; r--) {
      if (source(c - pad, r - pad)) last = r;
      if (last - r <= h) vertical[r * pc + c] = 1;
    }
  }
  const out = new Uint8Array(cols * rows);
  for (let r = 0; r < rows; r++) {
    const pr0 = r + pad;
    let last = -Infinity;
    const left = new Uint8Array(pc);
    for (let c = 0; c < pc; c++) {
      if (vertical[pr0 * pc + c]) last = c;
      if (c - last <= w) left[c] = 1;
    }
    last = Infinity;
    for (let c = pc - 1; c >= 0; c--) {
      if (vertical[pr0 * pc + c]) last = c;
      const x = c - pad;
      if (x >= 0 && x < cols && (left[c] || last - c <= w)) out[r * cols + x] = 1;
    }
  }
  return out;
}

export interface ShapePlanInput {
  grid: OutlineGrid;
  shape: Uint8Array;
  key: number;
  width: number;
  widthRows?: number;
  side: OutlineSide;
  corners: OutlineCorners;
  offset?: GridOffset | 'none';
  backgroundKey?: number | null;
  locked?: Uint8Array | null;
  lockedKeys?: readonly number[];
}

/** The band around (or inside) a shape and what it changes. */
export function planAroundShape(input: ShapePlanInput): OutlinePlan {
  const { grid, shape, key, side, corners } = input;
  const { cols, rows, cells } = grid;
  checkGrid(cols, rows);
  checkLength('cells', cells, cols, rows);
  checkLength('shape', shape, cols, rows);
  checkLength('locked', input.locked, cols, rows);
  const w = input.width;
  checkWidth(w, 'width');
  const h = input.widthRows ?? w;
  checkWidth(h, 'widthRows');
  if (!(typeof key === 'number' && Number.isInteger(key) && key >= 1)) throw new RangeError('outline colour must be a palette key, not EMPTY.');
  const n = cols * rows;
  const staggered = input.offset === 'columns' || input.offset === 'rows';
  const nbCorner = neighbours(cols, rows, input.offset, corners === 'square');
  const buf = new Int32Array(8);
  const inShape = (i: number) => shape[i] === 1;
  let band: Uint8Array;
  if (h !== w && !staggered && corners === 'square') {
    if (side === 'outside') {
      const grown = rectGrow((c, r) => c >= 0 && r >= 0 && c < cols && r < rows && shape[r * cols + c] === 1, cols, rows, w, h, 0);
      band = grown.map((v, i) => (v && !shape[i] ? 1 : 0));
    } else {
      const pad = Math.max(w, h);
      const grown = rectGrow((c, r) => c < 0 || r < 0 || c >= cols || r >= rows || shape[r * cols + c] !== 1, cols, rows, w, h, pad);
      band = grown.map((v, i) => (v && shape[i] ? 1 : 0));
    }
  } else {
    const seeds: number[] = [];
    const inRegion = side === 'outside' ? (i: number) => !inShape(i) : inShape;
    for (let i = 0; i < n; i++) {
      if (!inRegion(i)) continue;
      const c = i % cols, r = Math.floor(i / cols);
      const onEdge = c === 0 || r === 0 || c === cols - 1 || r === rows - 1;
      if ((side === 'inside' && onEdge) || anyNeighbour(nbCorner, i, buf, (k) => !inRegion(k))) seeds.push(i);
    }
    band = growBand(seeds, inRegion, nbCorner, Math.max(w, h), n);
  }
  const lockedKeys = new Set(input.lockedKeys ?? []);
  const bg = input.backgroundKey ?? null;
  const blockedMask = new Uint8Array(n);
  const changes: OutlinePlan['changes'] = [];
  let bandCells = 0;
  let touchesSameColor = false;
  for (let i = 0; i < n; i++) {
    if (!band[i]) continue;
    bandCells++;
    const v = cells[i]!;
    const locked = (input.locked && input.locked[i]) || lockedKeys.has(v);
    if (locked || (side === 'outside' && v !== 0 && v !== bg)) {
      if (side === 'outside') blockedMask[i] = 1;
      continue;
    }
    if (!touchesSameColor && anyNeighbour(nbCorner, i, buf, (k) => shape[k] === 1 && !band[k] && cells[k] === key)) touchesSameColor = true;
    if (v !== key) changes.push({ index: i, from: v, to: key });
  }
  let shapeCells = 0;
  let offChart = false;
  for (let i = 0; i < n; i++) {
    if (!shape[i]) continue;
    shapeCells++;
    const c = i % cols, r = Math.floor(i / cols);
    if (side === 'outside' && (r < h || r >= rows - h || c < w || c >= cols - w)) offChart = true;
  }
  return { changes, bandCells, shapeCells, blocked: blockedRegions(blockedMask, cols, rows), offChart, touchesSameColor };
}

function blockedRegions(mask: Uint8Array, cols: number, rows: number): BlockedRegion[] {
  if (!mask.some((v) => v)) return [];
  const nb = neighbours(cols, rows, 'none', true);
  const label = components(mask.length, (i) => mask[i] === 1, () => true, nb);
  const groups = new Map<number, number[]>();
  for (let i = 0; i < mask.length; i++) if (label[i]! >= 0) (groups.get(label[i]!) ?? groups.set(label[i]!, []).get(label[i]!)!).push(i);
  const regions: BlockedRegion[] = [];
  for (const list of groups.values()) {
    let c0 = Infinity, c1 = -1, r0 = Infinity, r1 = -1;
    for (const i of list) {
      const c = i % cols, r = Math.floor(i / cols);
      c0 = Math.min(c0, c); c1 = Math.max(c1, c); r0 = Math.min(r0, r); r1 = Math.max(r1, r);
    }
    regions.push({ cells: list, col: c0, row: r0, cols: c1 - c0 + 1, rows: r1 - r0 + 1 });
  }
  return regions.sort((a, b) => b.cells.length - a.cells.length || a.row - b.row || a.col - b.col);
}

/** An outline inside the larger region around every smaller shape (regions of equal value). */
export function planAroundAllShapes(input: { grid: OutlineGrid; key: number; width: number; corners: OutlineCorners; offset?: GridOffset | 'none'; minArea: number }): OutlinePlan {
  const { grid, key, corners } = input;
  const { cols, rows, cells } = grid;
  checkGrid(cols, rows);
  checkLength('cells', cells, cols, rows);
  checkWidth(input.width, 'width');
  const n = cols * rows;
  const minArea = Math.max(1, Math.floor(Number.isFinite(input.minArea) ? input.minArea : 1));
  const all = neighbours(cols, rows, input.offset, true);
  const label = components(n, () => true, (a, b) => cells[a] === cells[b], all);
  let regions = 0;
  for (let i = 0; i < n; i++) regions = Math.max(regions, label[i]! + 1);
  const size = new Int32Array(regions);
  for (let i = 0; i < n; i++) size[label[i]!]!++;
  const kept = (i: number) => size[label[i]!]! >= minArea;
  const beats = (a: number, b: number) => {
    const sa = size[label[a]!]!, sb = size[label[b]!]!;
    return sa > sb || (sa === sb && cells[a]! < cells[b]!);
  };
  const nb = neighbours(cols, rows, input.offset, corners === 'square');
  const buf = new Int32Array(8);
  const seeds: number[] = [];
  let shapeCells = 0;
  for (let i = 0; i < n; i++) {
    if (!kept(i)) continue;
    shapeCells++;
    if (anyNeighbour(nb, i, buf, (k) => label[k] !== label[i] && kept(k) && beats(i, k))) seeds.push(i);
  }
  // Growth stays inside the region each seed belongs to.
  const dist = new Int32Array(n);
  let frontier = seeds;
  for (const i of seeds) dist[i] = 1;
  for (let d = 1; d < input.width && frontier.length; d++) {
    const next: number[] = [];
    for (const i of frontier) {
      const m = nb(i, buf);
      for (let q = 0; q < m; q++) {
        const k = buf[q]!;
        if (!dist[k] && label[k] === label[i]) {
          dist[k] = d + 1;
          next.push(k);
        }
      }
    }
    frontier = next;
  }
  const changes: OutlinePlan['changes'] = [];
  let bandCells = 0;
  for (let i = 0; i < n; i++) {
    if (!dist[i]) continue;
    bandCells++;
    if (cells[i] !== key) changes.push({ index: i, from: cells[i]!, to: key });
  }
  return { changes, bandCells, shapeCells, blocked: [], offChart: false, touchesSameColor: false };
}
