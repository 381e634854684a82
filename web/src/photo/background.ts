/**
 * Removing the background of a sampled grid: a flood from the border by the
 * commonest border colour, a subject mask, and a freehand outline.
 */
import type { Crop } from './sampling';
import { clampedCrop, eachSquareSpan } from './sampling';

export interface Mask {
  width: number;
  height: number;
  data: Uint8Array | Uint8ClampedArray;
}

/** Throws unless a mask's size is whole and positive and its data holds one byte a pixel. */
export function checkMask(mask: Mask): void {
  if (!mask || typeof mask !== 'object') throw new RangeError('Subject mask data does not match its size.');
  const { width, height } = mask;
  if (!(Number.isInteger(width) && Number.isInteger(height) && width >= 1 && height >= 1)) {
    throw new RangeError(`Subject mask must be at least 1x1 (got ${String(width)}x${String(height)}).`);
  }
  if (!mask.data || mask.data.length !== width * height) throw new RangeError('Subject mask data does not match its size.');
}

/**
 * Squares joined to the border colour: a four-way flood from the chart's
 * edge and from every non-opaque square. Answers the removed squares (1).
 */
export function floodBorderColour(lab: Float32Array, rgb: Uint8Array, opaque: Uint8Array, cols: number, rows: number, tolerance: number): Uint8Array {
  const n = cols * rows;
  const removed = new Uint8Array(n);
  const binCount = new Int32Array(4096);
  const isBorder = (i: number) => {
    const c = i % cols, r = (i - c) / cols;
    if (c === 0 || r === 0 || c === cols - 1 || r === rows - 1) return true;
    return !opaque[i - 1] || !opaque[i + 1] || !opaque[i - cols] || !opaque[i + cols];
  };
  const binOf = (i: number) => ((rgb[i * 3]! >> 4) << 8) | ((rgb[i * 3 + 1]! >> 4) << 4) | (rgb[i * 3 + 2]! >> 4);
  let any = false;
  for (let i = 0; i < n; i++) {
    if (opaque[i] && isBorder(i)) {
      binCount[binOf(i)]!++;
      any = true;
    }
  }
  if (!any) return removed;
  let bin = 0;
  for (let b = 1; b < 4096; b++) if (binCount[b]! > binCount[bin]!) bin = b;
  let L = 0, A = 0, B = 0;
  for (let i = 0; i < n; i++) {
    if (opaque[i] && isBorder(i) && binOf(i) === bin) {
      L += lab[i * 3]!;
      A += lab[i * 3 + 1]!;
      B += lab[i * 3 + 2]!;
    }
  }
  const count = binCount[bin]!;
  L /= count;
  A /= count;
  B /= count;
  const t = Math.max(0, Number.isFinite(tolerance) ? tolerance : 0) / 100;
  const t2 = t * t;
  const visited = new Uint8Array(n);
  const queue = new Int32Array(n);
  let head = 0, tail = 0;
  const tryJoin = (i: number) => {
    if (visited[i]) return;
    if (!opaque[i]) {
      visited[i] = 1;
      queue[tail++] = i;
      return;
    }
    const dl = lab[i * 3]! - L, da = lab[i * 3 + 1]! - A, db = lab[i * 3 + 2]! - B;
    if (dl * dl + da * da + db * db <= t2) {
      visited[i] = 1;
      removed[i] = 1;
      queue[tail++] = i;
    }
  };
  for (let c = 0; c < cols; c++) {
    tryJoin(c);
    tryJoin((rows - 1) * cols + c);
  }
  for (let r = 0; r < rows; r++) {
    tryJoin(r * cols);
    tryJoin(r * cols + cols - 1);
  }
  for (let i = 0; i < n; i++) if (!opaque[i]) tryJoin(i);
  while (head < tail) {
    const i = queue[head++]!;
    const c = i % cols;
    if (c > 0) tryJoin(i - 1);
    if (c < cols - 1) tryJoin(i + 1);
    if (i >= cols) tryJoin(i - cols);
    if (i + cols < n) tryJoin(i + cols);
  }
  return removed;
}

/** 4-connected groups of squares where `member` is set: a group number a square (−1 outside) and each group's size. */
function groups(member: (i: number) => boolean, cols: number, rows: number): { of: Int32Array; sizes: number[]; edge: boolean[] } {
  const n = cols * rows;
  const of = new Int32Array(n).fill(-1);
  const sizes: number[] = [], edge: boolean[] = [];
  const stack = new Int32Array(n);
  for (let s = 0; s < n; s++) {
    if (of[s] !== -1 || !member(s)) continue;
    const g = sizes.length;
    let size = 0, touches = false, top = 0;
    stack[top++] = s;
    of[s] = g;
    while (top > 0) {
      const i = stack[--top]!;
      size++;
      const c = i % cols, r = (i - c) / cols;
      if (c === 0 || r === 0 || c === cols - 1 || r === rows - 1) touches = true;
      const next = [c > 0 ? i - 1 : -1, c < cols - 1 ? i + 1 : -1, r > 0 ? i - cols : -1, r < rows - 1 ? i + cols : -1];
      for (const j of next) {
        if (j >= 0 && of[j] === -1 && member(j)) {
          of[j] = g;
          stack[top++] = j;
        }
      }
    }
    sizes.push(size);
    edge.push(touches);
  }
  return { of, sizes, edge };
}

/** Each square's mean mask value over its crop span (same span rule as sampling, on the mask's own size), 0..1. */
export function maskCoverage(mask: Mask, crop: Crop, cols: number, rows: number): Float64Array {
  const out = new Float64Array(cols * rows);
  eachSquareSpan(crop, mask.width, mask.height, cols, rows, (i, x0, x1, y0, y1) => {
    let sum = 0;
    for (let y = y0; y < y1; y++) for (let x = x0; x < x1; x++) sum += mask.data[y * mask.width + x]!;
    out[i] = sum / ((y1 - y0) * (x1 - x0)) / 255;
  });
  return out;
}

/** The squares a subject mask leaves as background (1): coverage below the threshold, small islands, small holes filled. */
export function subjectBackground(mask: Mask, crop: Crop, opaque: Uint8Array, cols: number, rows: number, threshold = 0.5): Uint8Array {
  checkMask(mask);
  const n = cols * rows;
  const subject = new Uint8Array(n);
  const coverage = maskCoverage(mask, crop, cols, rows);
  for (let i = 0; i < n; i++) if (opaque[i] && coverage[i]! >= threshold) subject[i] = 1;
  const small = Math.max(2, Math.round(n * 0.0005));
  const islands = groups((i) => subject[i] === 1, cols, rows);
  let largest = -1;
  islands.sizes.forEach((size, g) => {
    if (largest < 0 || size > islands.sizes[largest]!) largest = g;
  });
  const holes = groups((i) => opaque[i] === 1 && subject[i] === 0, cols, rows);
  const removed = new Uint8Array(n);
  for (let i = 0; i < n; i++) {
    if (!opaque[i]) continue;
    let keep = subject[i] === 1;
    if (keep) {
      const g = islands.of[i]!;
      if (g !== largest && islands.sizes[g]! <= small) keep = false;
    } else {
      const g = holes.of[i]!;
      if (!holes.edge[g] && holes.sizes[g]! <= small) keep = true;
    }
    if (!keep) removed[i] = 1;
  }
  return removed;
}

export type LassoPoint = readonly [number, number];

/** Whether a freehand outline is one: three finite points or more, a box of 0.02 each way, an area above 0.0001. */
export function lassoIsValid(points: readonly LassoPoint[] | undefined | null): points is readonly LassoPoint[] {
  if (!Array.isArray(points) || points.length < 3) return false;
  let minX = Infinity, minY = Infinity, maxX = -Infinity, maxY = -Infinity, cross = 0;
  for (let k = 0; k < points.length; k++) {
    const p = points[k]!, q = points[(k + 1) % points.length]!;
    if (!Number.isFinite(p[0]) || !Number.isFinite(p[1])) return false;
    const x = Math.min(1, Math.max(0, p[0])), y = Math.min(1, Math.max(0, p[1]));
    minX = Math.min(minX, x);
    maxX = Math.max(maxX, x);
    minY = Math.min(minY, y);
    maxY = Math.max(maxY, y);
    cross += p[0] * q[1] - q[0] * p[1];
  }
  return maxX - minX >= 0.02 && maxY - minY >= 0.02 && Math.abs(cross) / 2 > 0.0001;
}

/** The squares outside a valid outline (1): fewer than 5 of each square's 9 probes fall inside. */
export function outsideLasso(points: readonly LassoPoint[], crop: Crop, cols: number, rows: number): Uint8Array {
  const inside = new Uint8Array(cols * rows);
  const { x: cx, y: cy, width: cw, height: ch } = clampedCrop(crop);
  const crossings: number[] = [];
  for (let r = 0; r < rows; r++) {
    for (let k = 0; k < 3; k++) {
      const y = cy + ((r + (k + 0.5) / 3) / rows) * ch;
      crossings.length = 0;
      for (let e = 0; e < points.length; e++) {
        const [x1, y1] = points[e]!, [x2, y2] = points[(e + 1) % points.length]!;
        if ((y1 <= y && y2 > y) || (y2 <= y && y1 > y)) {
          const x = x1 + ((y - y1) / (y2 - y1)) * (x2 - x1);
          crossings.push(((x - cx) / cw) * cols * 3 - 0.5);
        }
      }
      crossings.sort((a, b) => a - b);
      for (let p = 0; p + 1 < crossings.length; p += 2) {
        const from = Math.max(0, Math.ceil(crossings[p]!)), to = Math.min(cols * 3 - 1, Math.floor(crossings[p + 1]!));
        for (let s = from; s <= to; s++) inside[r * cols + Math.floor(s / 3)]!++;
      }
    }
  }
  const outside = new Uint8Array(cols * rows);
  for (let i = 0; i < outside.length; i++) outside[i] = inside[i]! < 5 ? 1 : 0;
  return outside;
}
