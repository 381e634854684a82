// Turning outlines into cells: outline commands mapped by an affine transform
// and flattened to straight edges, then point-sampled with the non-zero
// winding rule on a grid of cells. Both the chart cells of lettering and the
// fine reference grid use it, so the two differ only in resolution.
import type { OutlineCommand } from './outlineFont';

/** x' = a·x + c·y + e, y' = b·x + d·y + f. */
export interface Affine {
  a: number;
  b: number;
  c: number;
  d: number;
  e: number;
  f: number;
}

export const IDENTITY: Affine = { a: 1, b: 0, c: 0, d: 1, e: 0, f: 0 };

/** `first` applied first, then `second`. */
export function compose(second: Affine, first: Affine): Affine {
  return {
    a: second.a * first.a + second.c * first.b,
    b: second.b * first.a + second.d * first.b,
    c: second.a * first.c + second.c * first.d,
    d: second.b * first.c + second.d * first.d,
    e: second.a * first.e + second.c * first.f + second.e,
    f: second.b * first.e + second.d * first.f + second.f,
  };
}

export const scaling = (sx: number, sy: number): Affine => ({ a: sx, b: 0, c: 0, d: sy, e: 0, f: 0 });
export const translation = (x: number, y: number): Affine => ({ a: 1, b: 0, c: 0, d: 1, e: x, f: y });

/** Turning by whole quarter turns uses exact values, so grid-aligned outlines stay aligned. */
export function rotation(degrees: number): Affine {
  const quarters = degrees / 90;
  let cos: number;
  let sin: number;
  if (Number.isInteger(quarters)) {
    const q = ((quarters % 4) + 4) % 4;
    cos = [1, 0, -1, 0][q]!;
    sin = [0, 1, 0, -1][q]!;
  } else {
    const r = (degrees * Math.PI) / 180;
    cos = Math.cos(r);
    sin = Math.sin(r);
  }
  // y grows downward, so a positive angle turns clockwise on screen.
  return { a: cos, b: sin, c: -sin, d: cos, e: 0, f: 0 };
}

/** Straight edges, four numbers each (x0, y0, x1, y1), in the target grid's cells. */
export type Edges = number[];

const apply = (m: Affine, x: number, y: number): [number, number] => [m.a * x + m.c * y + m.e, m.b * x + m.d * y + m.f];

/** How many straight pieces a curve of this control-polygon length (in cells) becomes. */
function pieces(length: number): number {
  return Math.min(64, Math.max(2, Math.ceil(Math.sqrt(length) * 4)));
}

/** Appends the transformed, flattened outline to `out`; every contour counts as closed. */
export function flattenOutline(commands: readonly OutlineCommand[], m: Affine, out: Edges = []): Edges {
  let startX = 0;
  let startY = 0;
  let x = 0;
  let y = 0;
  let open = false;
  const lineTo = (nx: number, ny: number) => {
    if (nx !== x || ny !== y) out.push(x, y, nx, ny);
    x = nx;
    y = ny;
  };
  const close = () => {
    if (open) lineTo(startX, startY);
    open = false;
  };
  for (const cmd of commands) {
    if (cmd.type === 'M') {
      close();
      [x, y] = apply(m, cmd.x, cmd.y);
      startX = x;
      startY = y;
      open = true;
      continue;
    }
    open = true;
    const [ex, ey] = apply(m, cmd.x, cmd.y);
    if (cmd.type === 'L') {
      lineTo(ex, ey);
    } else if (cmd.type === 'Q') {
      const [cx, cy] = apply(m, cmd.x1, cmd.y1);
      const x0 = x;
      const y0 = y;
      const n = pieces(Math.hypot(cx - x0, cy - y0) + Math.hypot(ex - cx, ey - cy));
      for (let i = 1; i <= n; i++) {
        const t = i / n;
        const u = 1 - t;
        lineTo(u * u * x0 + 2 * u * t * cx + t * t * ex, u * u * y0 + 2 * u * t * cy + t * t * ey);
      }
    } else if (cmd.type === 'C') {
      const [c1x, c1y] = apply(m, cmd.x1, cmd.y1);
      const [c2x, c2y] = apply(m, cmd.x2, cmd.y2);
      const x0 = x;
      const y0 = y;
      const n = pieces(Math.hypot(c1x - x0, c1y - y0) + Math.hypot(c2x - c1x, c2y - c1y) + Math.hypot(ex - c2x, ey - c2y));
      for (let i = 1; i <= n; i++) {
        const t = i / n;
        const u = 1 - t;
        lineTo(
          u * u * u * x0 + 3 * u * u * t * c1x + 3 * u * t * t * c2x + t * t * t * ex,
          u * u * u * y0 + 3 * u * u * t * c1y + 3 * u * t * t * c2y + t * t * t * ey,
        );
      }
    }
  }
  close();
  return out;
}

export interface Bounds {
  minX: number;
  minY: number;
  maxX: number;
  maxY: number;
}

export function edgeBounds(edges: Edges): Bounds | null {
  if (edges.length === 0) return null;
  let minX = Infinity;
  let minY = Infinity;
  let maxX = -Infinity;
  let maxY = -Infinity;
  for (let i = 0; i < edges.length; i += 2) {
    const x = edges[i]!;
    const y = edges[i + 1]!;
    if (x < minX) minX = x;
    if (x > maxX) maxX = x;
    if (y < minY) minY = y;
    if (y > maxY) maxY = y;
  }
  return { minX, minY, maxX, maxY };
}

/** Moves edges by whole or fractional cells, in place. */
export function shiftEdges(edges: Edges, dx: number, dy: number): Edges {
  for (let i = 0; i < edges.length; i += 2) {
    edges[i] = edges[i]! + dx;
    edges[i + 1] = edges[i + 1]! + dy;
  }
  return edges;
}

/** Counts sample columns [from, to) of one sample row into their cells, whole cells at once. */
function addSamples(counts: Uint16Array, base: number, from: number, to: number, sx: number): void {
  const firstCell = Math.floor(from / sx);
  const lastCell = Math.floor((to - 1) / sx);
  if (firstCell === lastCell) {
    counts[base + firstCell] += to - from;
    return;
  }
  counts[base + firstCell] += (firstCell + 1) * sx - from;
  for (let c = firstCell + 1; c < lastCell; c++) counts[base + c] += sx;
  counts[base + lastCell] += to - lastCell * sx;
}

export interface SampleGrid {
  cols: number;
  rows: number;
  /** Sample columns and rows per cell. */
  samplesX: number;
  samplesY: number;
  /** Horizontal shift of a row's cells in cells (half a cell on staggered rows), 0 when absent. */
  rowShift?: (row: number) => number;
}

/**
 * For every cell, how many of its samples lie inside the outline (non-zero
 * winding). Samples sit at the centres of a samplesX × samplesY split of the
 * cell, so an edge on a cell boundary never grazes one.
 */
export function sampleCells(edges: Edges, grid: SampleGrid): Uint16Array {
  const { cols, rows, samplesX: sx, samplesY: sy } = grid;
  const counts = new Uint16Array(cols * rows);
  const sampleRows = rows * sy;
  const crossings: number[][] = Array.from({ length: sampleRows }, () => []);
  for (let i = 0; i < edges.length; i += 4) {
    const x0 = edges[i]!;
    const y0 = edges[i + 1]!;
    const x1 = edges[i + 2]!;
    const y1 = edges[i + 3]!;
    if (y0 === y1) continue;
    const dir = y1 > y0 ? 1 : -1;
    const low = Math.min(y0, y1) * sy - 0.5;
    const high = Math.max(y0, y1) * sy - 0.5;
    const first = Math.max(0, Math.ceil(low));
    const last = Math.min(sampleRows, Math.ceil(high));
    const slope = (x1 - x0) / (y1 - y0);
    for (let j = first; j < last; j++) {
      const y = (j + 0.5) / sy;
      crossings[j]!.push(x0 + (y - y0) * slope, dir);
    }
  }
  const order: number[] = [];
  const sampleCols = cols * sx;
  for (let j = 0; j < sampleRows; j++) {
    const list = crossings[j]!;
    if (list.length === 0) continue;
    const row = Math.floor(j / sy);
    const shift = grid.rowShift ? grid.rowShift(row) : 0;
    order.length = 0;
    for (let k = 0; k < list.length; k += 2) order.push(k);
    order.sort((p, q) => list[p]! - list[q]!);
    let winding = 0;
    let spanStart = 0;
    for (const k of order) {
      const before = winding;
      winding += list[k + 1]!;
      if (before === 0 && winding !== 0) spanStart = list[k]!;
      else if (before !== 0 && winding === 0) {
        const from = Math.max(0, Math.ceil((spanStart - shift) * sx - 0.5));
        const to = Math.min(sampleCols, Math.ceil((list[k]! - shift) * sx - 0.5));
        if (to > from) addSamples(counts, row * cols, from, to, sx);
      }
    }
  }
  return counts;
}
