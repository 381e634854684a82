/**
 * Close lines: finds a chart's outline colour, bridges short gaps between
 * line ends that point at each other, joins diagonal-only contacts and, on
 * request, absorbs thin dark colours into the outline. Pure: cells in, plan out.
 */
import { deltaE2000, rgbToLab } from '../core/color';
import type { Rgb } from '../core/model';

export interface CloseLinesGrid {
  cells: ArrayLike<number>;
  cols: number;
  rows: number;
}

export interface CloseLinesColor {
  key: number;
  rgb: Rgb;
}

export interface CloseLinesOptions {
  outlineKey?: number;
  mergeDarks?: boolean;
  diagonals?: 'corner' | 'connect';
  closeGaps?: boolean;
  reach?: number;
  mask?: Uint8Array | null;
  frozen?: Uint8Array | null;
}

export interface CellChange {
  index: number;
  from: number;
  to: number;
}

export interface CloseLinesReport {
  outlineKey: number;
  confidence: number;
  merged: number;
  diagClosed: number;
  gapsBridged: number;
  gapCells: number;
  ambiguous: boolean;
}

export interface CloseLinesPlan {
  cells: Uint16Array;
  changes: CellChange[];
  report: CloseLinesReport;
  outlineKey: number;
  confidence: number;
}

/** Row, column steps of the eight neighbours, in the order every pass walks them. */
export const EIGHT: readonly (readonly [number, number])[] = [
  [-1, -1], [-1, 0], [-1, 1], [0, -1], [0, 1], [1, -1], [1, 0], [1, 1],
];

const luma = (c: Rgb) => 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b;

function keyCounts(cells: ArrayLike<number>): Map<number, number> {
  const counts = new Map<number, number>();
  for (let i = 0; i < cells.length; i++) {
    const k = cells[i]!;
    if (k) counts.set(k, (counts.get(k) ?? 0) + 1);
  }
  return counts;
}

/** For every key, its cell count and how many of its cells touch another key or the edge (one pass over the chart). */
function edgeCounts(cells: ArrayLike<number>, cols: number, rows: number): { count: Map<number, number>; edge: Map<number, number> } {
  const count = new Map<number, number>();
  const edge = new Map<number, number>();
  for (let r = 0; r < rows; r++) {
    for (let c = 0; c < cols; c++) {
      const key = cells[r * cols + c]!;
      if (!key) continue;
      count.set(key, (count.get(key) ?? 0) + 1);
      let touches = r === 0 || c === 0 || r === rows - 1 || c === cols - 1;
      for (let k = 0; k < 8 && !touches; k++) {
        const [dr, dc] = EIGHT[k]!;
        if (cells[(r + dr) * cols + c + dc] !== key) touches = true;
      }
      if (touches) edge.set(key, (edge.get(key) ?? 0) + 1);
    }
  }
  return { count, edge };
}

/** The darkest line-like colour with enough cells, or key 0 with confidence 0. */
export function findOutlineColor(grid: CloseLinesGrid, palette: readonly CloseLinesColor[]): { key: number; confidence: number } {
  const { count, edge } = edgeCounts(grid.cells, grid.cols, grid.rows);
  let stitched = 0;
  for (const n of count.values()) stitched += n;
  const least = Math.max(6, 0.005 * stitched);
  let best: { key: number; confidence: number; luma: number } | null = null;
  for (const e of palette) {
    const n = count.get(e.key) ?? 0;
    if (n < least) continue;
    const share = (edge.get(e.key) ?? 0) / n;
    if (share < 0.6) continue;
    const l = luma(e.rgb);
    if (!best || l < best.luma) best = { key: e.key, confidence: share, luma: l };
  }
  return best ? { key: best.key, confidence: best.confidence } : { key: 0, confidence: 0 };
}

/** Cells inside small enclosed holes of the outline (letter counters and the like) that must stay open. */
export function protectedHoles(cells: ArrayLike<number>, cols: number, rows: number, outline: number): Uint8Array {
  const n = cols * rows;
  const out = new Uint8Array(n);
  const seen = new Uint8Array(n);
  const stack: number[] = [];
  const region: number[] = [];
  for (let start = 0; start < n; start++) {
    if (seen[start] || cells[start] === outline) continue;
    region.length = 0;
    let border = false;
    seen[start] = 1;
    stack.push(start);
    while (stack.length) {
      const i = stack.pop()!;
      region.push(i);
      const r = (i / cols) | 0;
      const c = i - r * cols;
      if (r === 0 || c === 0 || r === rows - 1 || c === cols - 1) border = true;
      const next = [r > 0 ? i - cols : -1, r < rows - 1 ? i + cols : -1, c > 0 ? i - 1 : -1, c < cols - 1 ? i + 1 : -1];
      for (const j of next) {
        if (j >= 0 && !seen[j] && cells[j] !== outline) {
          seen[j] = 1;
          stack.push(j);
        }
      }
    }
    if (border) continue;
    for (const i of region) out[i] = 2;
    const open = (i: number) => out[i] === 2;
    const hasBlock = region.some((i) => {
      const c = i % cols;
      return c < cols - 1 && open(i + 1) && open(i + cols) && open(i + cols + 1);
    });
    for (const i of region) {
      if (!hasBlock) {
        out[i] = 1;
        continue;
      }
      out[i] = 0;
      const r = (i / cols) | 0;
      const c = i - r * cols;
      const isLine = (j: number, ok: boolean) => ok && cells[j] === outline;
      const between = (isLine(i - 1, c > 0) && isLine(i + 1, c < cols - 1)) || (isLine(i - cols, r > 0) && isLine(i + cols, r < rows - 1));
      if (between) out[i] = 1;
    }
  }
  return out;
}

/** 8-connected groups of outline cells, labelled from 1, with each group's size and bounding box. */
function outlineGroups(cells: ArrayLike<number>, cols: number, rows: number, outline: number) {
  const label = new Int32Array(cols * rows);
  const sizes: number[] = [0];
  const boxes: [number, number, number, number][] = [[0, 0, 0, 0]];
  const stack: number[] = [];
  for (let s = 0; s < label.length; s++) {
    if (label[s] || cells[s] !== outline) continue;
    const id = sizes.length;
    let size = 0;
    const box: [number, number, number, number] = [cols, rows, -1, -1];
    label[s] = id;
    stack.push(s);
    while (stack.length) {
      const i = stack.pop()!;
      size++;
      const r = (i / cols) | 0;
      const c = i - r * cols;
      box[0] = Math.min(box[0], c); box[1] = Math.min(box[1], r); box[2] = Math.max(box[2], c); box[3] = Math.max(box[3], r);
      for (const [dr, dc] of EIGHT) {
        const rr = r + dr;
        const cc = c + dc;
        if (rr < 0 || cc < 0 || rr >= rows || cc >= cols) continue;
        const j = rr * cols + cc;
        if (!label[j] && cells[j] === outline) {
          label[j] = id;
          stack.push(j);
        }
      }
    }
    sizes.push(size);
    boxes.push(box);
  }
  return { label, sizes, boxes };
}

function dotMask(cells: ArrayLike<number>, cols: number, rows: number, outline: number): Uint8Array {
  const { label, sizes, boxes } = outlineGroups(cells, cols, rows, outline);
  const dot = new Uint8Array(cols * rows);
  for (let i = 0; i < label.length; i++) {
    const g = label[i]!;
    if (!g) continue;
    const b = boxes[g]!;
    if (sizes[g]! <= 4 && b[2] - b[0] < 2 && b[3] - b[1] < 2) dot[i] = 1;
  }
  return dot;
}

/** Cells on the straight line between two cells, ends excluded. */
export function bresenhamBetween(c0: number, r0: number, c1: number, r1: number): [number, number][] {
  const out: [number, number][] = [];
  const dc = Math.abs(c1 - c0);
  const dr = -Math.abs(r1 - r0);
  const sc = c0 < c1 ? 1 : -1;
  const sr = r0 < r1 ? 1 : -1;
  let err = dc + dr;
  let c = c0;
  let r = r0;
  for (;;) {
    if (c === c1 && r === r1) break;
    const e2 = 2 * err;
    if (e2 >= dr) { err += dr; c += sc; }
    if (e2 <= dc) { err += dc; r += sr; }
    if (!(c === c1 && r === r1)) out.push([c, r]);
  }
  return out;
}

export function planCloseLines(grid: CloseLinesGrid, palette: readonly CloseLinesColor[], options: CloseLinesOptions = {}): CloseLinesPlan {
  const { cols, rows } = grid;
  const n = cols * rows;
  if (!Number.isInteger(cols) || !Number.isInteger(rows) || cols < 1 || rows < 1 || grid.cells.length !== n) {
    throw new RangeError(`planCloseLines: ${grid.cells.length} cells do not fill ${cols} × ${rows}.`);
  }
  for (const [name, bytes] of [['mask', options.mask], ['frozen', options.frozen]] as const) {
    if (bytes && bytes.length !== n) throw new RangeError(`planCloseLines: ${name} has ${bytes.length} bytes for ${n} cells.`);
  }
  const cells = Uint16Array.from(grid.cells as ArrayLike<number>);
  let outlineKey = options.outlineKey ?? 0;
  let confidence = 1;
  if (!outlineKey) ({ key: outlineKey, confidence } = findOutlineColor(grid, palette));
  const report: CloseLinesReport = { outlineKey, confidence: Math.round(confidence * 100) / 100, merged: 0, diagClosed: 0, gapsBridged: 0, gapCells: 0, ambiguous: confidence < 0.6 };
  const outlineEntry = palette.find((e) => e.key === outlineKey);
  const done = (): CloseLinesPlan => {
    const changes: CellChange[] = [];
    for (let i = 0; i < n; i++) if (cells[i] !== grid.cells[i]) changes.push({ index: i, from: grid.cells[i]!, to: cells[i]! });
    return { cells, changes, report, outlineKey, confidence: report.confidence };
  };
  if (!outlineKey || !outlineEntry) return done();

  const holes = protectedHoles(cells, cols, rows, outlineKey);
  const changeable = (i: number) => (!options.mask || options.mask[i] !== 0) && !(options.frozen && options.frozen[i]) && !holes[i];
  const at = (r: number, c: number) => (r < 0 || c < 0 || r >= rows || c >= cols ? -1 : cells[r * cols + c]!);

  if (options.mergeDarks) report.merged = mergeDarks(cells, cols, rows, palette, outlineEntry, changeable);

  let dots = dotMask(cells, cols, rows, outlineKey);
  if (options.closeGaps !== false) {
    const bridged = bridgeGaps(cells, cols, rows, outlineKey, dots, changeable, options.reach ?? 2);
    report.gapsBridged = bridged.pairs;
    report.gapCells = bridged.cells;
    if (bridged.cells) dots = dotMask(cells, cols, rows, outlineKey);
  }

  if ((options.diagonals ?? 'connect') === 'connect') {
    for (let pass = 0; pass < 4; pass++) {
      let changed = 0;
      for (let r = 0; r < rows; r++) {
        for (let c = 0; c < cols; c++) {
          const i = r * cols + c;
          if (cells[i] !== outlineKey || dots[i]) continue;
          for (const dc of [-1, 1]) {
            if (at(r + 1, c + dc) !== outlineKey || dots[(r + 1) * cols + c + dc]) continue;
            if (at(r, c + dc) === outlineKey || at(r + 1, c) === outlineKey) continue;
            const options2 = [[r, c + dc], [r + 1, c]].filter(([rr, cc]) => {
              if (rr! < 0 || cc! < 0 || rr! >= rows || cc! >= cols) return false;
              const j = rr! * cols + cc!;
              return changeable(j) && !dots[j];
            });
            if (!options2.length) continue;
            const weight = ([rr, cc]: number[]) => {
              const k = at(rr!, cc!);
              if (!k) return 100;
              let same = 0;
              for (const [dr, dcc] of [[-1, 0], [1, 0], [0, -1], [0, 1]]) if (at(rr! + dr!, cc! + dcc!) === k) same++;
              return same;
            };
            const pick = options2.reduce((a, b) => (weight(b) < weight(a) ? b : a));
            cells[pick[0]! * cols + pick[1]!] = outlineKey;
            report.diagClosed++;
            changed++;
          }
        }
      }
      if (!changed) break;
    }
  }
  return done();
}

function mergeDarks(cells: Uint16Array, cols: number, rows: number, palette: readonly CloseLinesColor[], outline: CloseLinesColor, changeable: (i: number) => boolean): number {
  const outlineLab = rgbToLab(outline.rgb);
  const counts = keyCounts(cells);
  let merged = 0;
  for (const e of palette) {
    if (e.key === outline.key || (counts.get(e.key) ?? 0) < 3) continue;
    if (deltaE2000(rgbToLab(e.rgb), outlineLab) > 24) continue;
    let count = 0;
    let edge = 0;
    let solid = false;
    let nearOutline = 0;
    for (let i = 0; i < cells.length; i++) {
      if (cells[i] !== e.key) continue;
      count++;
      const r = (i / cols) | 0;
      const c = i - r * cols;
      let other = false;
      let touchesOutline = false;
      for (const [dr, dc] of EIGHT) {
        const rr = r + dr!;
        const cc = c + dc!;
        const k = rr < 0 || cc < 0 || rr >= rows || cc >= cols ? -1 : cells[rr * cols + cc];
        if (k !== e.key) other = true;
        if (k === outline.key) touchesOutline = true;
      }
      if (other) edge++;
      else solid = true;
      if (touchesOutline) nearOutline++;
    }
    if (solid || edge < 0.6 * count || nearOutline < 0.4 * count) continue;
    for (let i = 0; i < cells.length; i++) {
      if (cells[i] === e.key && changeable(i)) {
        cells[i] = outline.key;
        merged++;
      }
    }
  }
  return merged;
}

interface LineEnd {
  i: number;
  r: number;
  c: number;
  dr: number;
  dc: number;
}

function bridgeGaps(cells: Uint16Array, cols: number, rows: number, outline: number, dots: Uint8Array, changeable: (i: number) => boolean, reach: number) {
  const isLine = (r: number, c: number) => r >= 0 && c >= 0 && r < rows && c < cols && cells[r * cols + c] === outline;
  const groups = outlineGroups(cells, cols, rows, outline);
  const ends: LineEnd[] = [];
  const endAt = new Map<number, number>();
  for (let r = 0; r < rows; r++) {
    for (let c = 0; c < cols; c++) {
      const i = r * cols + c;
      if (cells[i] !== outline || dots[i]) continue;
      let around = 0;
      for (const [dr, dc] of EIGHT) if (isLine(r + dr!, c + dc!)) around++;
      if (around !== 1) continue;
      let pr = -1;
      let pc = -1;
      let cr = r;
      let cc = c;
      let steps = 0;
      while (steps < 3) {
        let moved = false;
        for (const [dr, dc] of EIGHT) {
          const nr = cr + dr!;
          const nc = cc + dc!;
          if (!isLine(nr, nc) || (nr === pr && nc === pc) || (nr === r && nc === c)) continue;
          pr = cr; pc = cc; cr = nr; cc = nc;
          moved = true;
          break;
        }
        if (!moved) break;
        steps++;
      }
      if (steps < 2) continue;
      const vr = r - cr;
      const vc = c - cc;
      const len = Math.hypot(vr, vc);
      endAt.set(i, ends.length);
      ends.push({ i, r, c, dr: vr / len, dc: vc / len });
    }
  }
  const choice = new Int32Array(ends.length).fill(-1);
  for (let e = 0; e < ends.length; e++) {
    const a = ends[e]!;
    let bestDist = Infinity;
    for (let dr = -(reach + 1); dr <= reach + 1; dr++) {
      for (let dc = -(reach + 1); dc <= reach + 1; dc++) {
        const r = a.r + dr;
        const c = a.c + dc;
        if (r < 0 || c < 0 || r >= rows || c >= cols) continue;
        const o = endAt.get(r * cols + c);
        if (o === undefined || o === e) continue;
        const dist = Math.max(Math.abs(dr), Math.abs(dc));
        if (dist < 2 || dist > reach + 1) continue;
        const b = ends[o]!;
        const g = groups.label[a.i]!;
        if (g === groups.label[b.i] && groups.sizes[g]! < 12) continue;
        const len = Math.hypot(dr, dc);
        if ((a.dr * dr + a.dc * dc) / len < 0.7 || (b.dr * -dr + b.dc * -dc) / len < 0.7) continue;
        const d = Math.hypot(dr, dc);
        if (d < bestDist) {
          bestDist = d;
          choice[e] = o;
        }
      }
    }
  }
  let pairs = 0;
  let filled = 0;
  for (let e = 0; e < ends.length; e++) {
    const o = choice[e]!;
    if (o <= e || choice[o] !== e) continue;
    const a = ends[e]!;
    const b = ends[o]!;
    const between = bresenhamBetween(a.c, a.r, b.c, b.r);
    const ok = between.length > 0 && between.every(([c, r]) => {
      const i = r * cols + c;
      return cells[i] !== outline && changeable(i) && !dots[i];
    });
    if (!ok) continue;
    for (const [c, r] of between) cells[r * cols + c] = outline;
    pairs++;
    filled += between.length;
  }
  return { pairs, cells: filled };
}
