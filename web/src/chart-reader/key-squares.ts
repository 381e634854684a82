/**
 * Finding a chart's key outside its grid: filled colour squares, outlined
 * boxes (with or without a symbol inside), and further squares of the same
 * size on the found squares' rows and columns that only their outline and
 * label give away (white or very pale entries).
 */
import { rgbToOklab } from '../core/color';
import { adaptiveInk, oddWindow } from './grey-ops';
import { labelComponents } from './masks';
import { growQuad, insideQuad, padQuad } from './quads';
import { readingOrder } from './reading-order';
import { twoMeansColours } from './two-means';
import type { GreyImage, Mask, Quad } from './types';

export type Rgb3 = [number, number, number];
export type RgbImage = readonly [GreyImage, GreyImage, GreyImage];

/** A key square: centre and side in the image it was found in. */
export interface KeySquare {
  x: number;
  y: number;
  side: number;
  rgb?: Rgb3;
  /** Outlined boxes: whether ink lies inside. */
  filled?: boolean;
}

const medianOf = (values: readonly number[]): number => {
  const s = [...values].sort((a, b) => a - b);
  return s[Math.floor(s.length / 2)];
};

function clearInsideQuad(mask: Mask, q: Quad): void {
  const xs = q.map((p) => p[0]), ys = q.map((p) => p[1]);
  const x0 = Math.max(0, Math.floor(Math.min(...xs))), x1 = Math.min(mask.width - 1, Math.ceil(Math.max(...xs)));
  const y0 = Math.max(0, Math.floor(Math.min(...ys))), y1 = Math.min(mask.height - 1, Math.ceil(Math.max(...ys)));
  for (let y = y0; y <= y1; y++) for (let x = x0; x <= x1; x++) if (insideQuad(q, x + 0.5, y + 0.5)) mask.m[y * mask.width + x] = 0;
}

/** Key ink outside the grid: adaptive ink with the area around the grid cleared. */
export function inkOutsideGrid(grey: GreyImage, window: number, margin: number, gridQuad: Quad, cell: number): Mask {
  const ink = adaptiveInk(grey, oddWindow(Math.max(15, Math.round(window))), margin);
  clearInsideQuad(ink, padQuad(gridQuad, 2.5 * cell));
  return ink;
}

/** The per-channel median of the used samples (all when uniform, else the majority); null when the majority is too small. */
function splitMedian(samples: Float64Array, minShare = 0): { rgb: Rgb3; used: number[] } | null {
  const n = samples.length / 3;
  const split = twoMeansColours(samples, 5);
  const used: number[] = [];
  const major = split.majority === 'bright' ? 1 : 0;
  for (let i = 0; i < n; i++) if (split.uniform || split.members[i] === major) used.push(i);
  if (!split.uniform && used.length < minShare * n) return null;
  const rgb: Rgb3 = [0, 0, 0];
  for (let k = 0; k < 3; k++) rgb[k] = medianOf(used.map((i) => samples[i * 3 + k]));
  return { rgb, used };
}

function gather(img: RgbImage, x0: number, x1: number, y0: number, y1: number): Float64Array {
  const W = img[0].width, H = img[0].height, out: number[] = [];
  for (let y = Math.max(0, y0); y <= y1 && y < H; y++) {
    for (let x = Math.max(0, x0); x <= x1 && x < W; x++) {
      const i = y * W + x;
      out.push(img[0].v[i], img[1].v[i], img[2].v[i]);
    }
  }
  return Float64Array.from(out);
}

/** The colour of a key square: the majority's median over its central 76 %. White when nothing lies inside the image. */
export function swatchColour(img: RgbImage, x: number, y: number, side: number): Rgb3 {
  const r = 0.38 * side;
  const samples = gather(img, Math.round(x - r), Math.floor(x + r), Math.round(y - r), Math.floor(y + r));
  if (!samples.length) return [255, 255, 255];
  return splitMedian(samples)!.rgb;
}

function inLine(a: KeySquare, b: KeySquare, share: number): boolean {
  return Math.abs(a.y - b.y) <= share * a.side || Math.abs(a.x - b.x) <= share * a.side;
}

/** Filled squares of colour outside the grid, in reading order; none unless at least two of one size stand in line. */
export function findColourSwatches(img: RgbImage, gridQuad: Quad): KeySquare[] {
  const W = img[0].width, H = img[0].height;
  const grown = growQuad(gridQuad, 0.03);
  const mask: Mask = { width: W, height: H, m: new Uint8Array(W * H) };
  const ok = new Float64Array(3);
  for (let y = 0; y < H; y++) {
    for (let x = 0; x < W; x++) {
      const i = y * W + x;
      rgbToOklab(img[0].v[i], img[1].v[i], img[2].v[i], ok);
      if (Math.hypot(100 - ok[0] * 100, ok[1] * 100, ok[2] * 100) > 7 && !insideQuad(grown, x + 0.5, y + 0.5)) mask.m[i] = 1;
    }
  }
  const smallest = Math.max(5, 0.008 * Math.max(W, H));
  const found: KeySquare[] = [];
  for (const c of labelComponents(mask).components) {
    const w = c.x1 - c.x0 + 1, h = c.y1 - c.y0 + 1;
    if (w < smallest || h < smallest || w > W / 8 || h > H / 8) continue;
    if (w / h < 0.7 || w / h > 1.43 || c.area < 0.6 * w * h) continue;
    const samples = gather(img, Math.round(c.x0 + 0.12 * w), Math.floor(c.x1 - 0.12 * w), Math.round(c.y0 + 0.12 * h), Math.floor(c.y1 - 0.12 * h));
    if (samples.length < 12) continue;
    const split = splitMedian(samples, 0.55);
    if (!split) continue;
    let spread = 0;
    for (const i of split.used) for (let k = 0; k < 3; k++) spread += Math.abs(samples[i * 3 + k] - split.rgb[k]);
    if (spread / (split.used.length * 3) > 18) continue;
    found.push({ x: (c.x0 + c.x1 + 1) / 2, y: (c.y0 + c.y1 + 1) / 2, side: Math.sqrt(w * h), rgb: split.rgb.map(Math.round) as Rgb3 });
  }
  if (found.length < 2) return [];
  let best: KeySquare[] = [], bestWeight = -1;
  for (const s of found) {
    const group = found.filter((o) => Math.abs(o.side - s.side) <= 0.15 * s.side);
    const weight = group.length * s.side * s.side;
    if (group.length >= 2 && weight > bestWeight) { best = group; bestWeight = weight; }
  }
  const kept = best.filter((s) => best.some((o) => o !== s && inLine(s, o, 0.4)));
  if (kept.length < 2) return [];
  return readingOrder(kept, medianOf(kept.map((s) => s.side)));
}

/** Outlined square boxes outside the grid (cell size `cell`), in reading order; none unless two or more hold ink. */
export function findKeyBoxes(grey: GreyImage, gridQuad: Quad, cell: number): KeySquare[] {
  const ink = inkOutsideGrid(grey, 4 * cell, 5, gridQuad, cell);
  const { labels, components } = labelComponents(ink);
  const W = grey.width;
  const smallest = Math.max(7, 0.4 * cell), largest = Math.max(5 * cell, 0.06 * Math.min(grey.width, grey.height));
  const boxes: (KeySquare & { filled: boolean })[] = [];
  for (const c of components) {
    const w = c.x1 - c.x0 + 1, h = c.y1 - c.y0 + 1;
    if (w < smallest || h < smallest || w > largest || h > largest || w / h < 0.85 || w / h > 1.18) continue;
    const b = Math.max(1, Math.round(0.08 * Math.min(w, h)));
    let nearEdge = 0;
    const top = new Uint8Array(w), bottom = new Uint8Array(w), left = new Uint8Array(h), right = new Uint8Array(h);
    for (let y = c.y0; y <= c.y1; y++) {
      for (let x = c.x0; x <= c.x1; x++) {
        if (labels[y * W + x] !== c.label) continue;
        const dx0 = x - c.x0, dx1 = c.x1 - x, dy0 = y - c.y0, dy1 = c.y1 - y;
        if (Math.min(dx0, dx1, dy0, dy1) < b) nearEdge++;
        if (dy0 < b) top[dx0] = 1;
        if (dy1 < b) bottom[dx0] = 1;
        if (dx0 < b) left[dy0] = 1;
        if (dx1 < b) right[dy0] = 1;
      }
    }
    const share = (a: Uint8Array) => a.reduce((s, v) => s + v, 0) / a.length;
    if (nearEdge < 0.3 * c.area || [top, bottom, left, right].some((a) => share(a) < 0.82)) continue;
    const ix0 = Math.ceil(c.x0 + 0.22 * w), ix1 = Math.floor(c.x1 - 0.22 * w), iy0 = Math.ceil(c.y0 + 0.22 * h), iy1 = Math.floor(c.y1 - 0.22 * h);
    let inside = 0;
    for (let y = iy0; y <= iy1; y++) for (let x = ix0; x <= ix1; x++) inside += ink.m[y * W + x];
    const area = Math.max(0, ix1 - ix0 + 1) * Math.max(0, iy1 - iy0 + 1);
    boxes.push({ x: (c.x0 + c.x1 + 1) / 2, y: (c.y0 + c.y1 + 1) / 2, side: (w + h) / 2, filled: inside >= Math.max(3, 0.06 * area) });
  }
  let group: typeof boxes = [], groupFilled = -1;
  for (const box of boxes) {
    const g = boxes.filter((o) => Math.abs(o.side - box.side) <= 0.1 * box.side);
    const filled = g.filter((o) => o.filled).length;
    if (filled > groupFilled || (filled === groupFilled && g.length > group.length)) { group = g; groupFilled = filled; }
  }
  if (groupFilled < 2) return [];
  const lined = group.filter((s) => group.some((o) => o !== s && inLine(s, o, 0.3)));
  const kept = lined.filter((s) => !lined.some((o) => o.side > 1.05 * s.side && Math.abs(o.x - s.x) <= o.side / 2 && Math.abs(o.y - s.y) <= o.side / 2));
  if (kept.length < 2) return [];
  return readingOrder(kept, medianOf(kept.map((s) => s.side)));
}

/** Lines of a key: cluster means of sorted positions, cut where neighbours lie more than half a square apart. */
function keyLines(values: number[], n: number): number[] {
  const s = [...values].sort((a, b) => a - b);
  const out: number[] = [];
  let group: number[] = [];
  for (const v of s) {
    if (group.length && v - group[group.length - 1] > 0.5 * n) { out.push(group.reduce((a, b) => a + b, 0) / group.length); group = []; }
    group.push(v);
  }
  if (group.length) out.push(group.reduce((a, b) => a + b, 0) / group.length);
  return out;
}

function maskSums(mask: Mask): (x0: number, y0: number, x1: number, y1: number) => number {
  const W = mask.width, H = mask.height, stride = W + 1;
  const sums = new Float64Array(stride * (H + 1));
  for (let y = 0; y < H; y++) {
    let row = 0;
    for (let x = 0; x < W; x++) { row += mask.m[y * W + x]; sums[(y + 1) * stride + x + 1] = sums[y * stride + x + 1] + row; }
  }
  // Share of set pixels over the whole pixels from floor to ceil of the bounds, clipped to the image.
  return (x0, y0, x1, y1) => {
    const a = Math.max(0, Math.floor(x0)), b = Math.max(0, Math.floor(y0)), c = Math.min(W, Math.ceil(x1)), d = Math.min(H, Math.ceil(y1));
    if (!(c > a && d > b)) return 0;
    return (sums[d * stride + c] - sums[b * stride + c] - sums[d * stride + a] + sums[b * stride + a]) / ((c - a) * (d - b));
  };
}

/** Further squares of the found squares' size on their rows and columns, given away by their outline and label. */
export function findPaleSwatches(squares: readonly KeySquare[], grey: GreyImage): KeySquare[] {
  if (squares.length < 2) return [];
  const W = grey.width, H = grey.height;
  const n = medianOf(squares.map((s) => s.side));
  const rows = keyLines(squares.map((s) => s.y), n), cols = keyLines(squares.map((s) => s.x), n);
  const window = oddWindow(Math.max(15, Math.round(3 * n)));
  const strong = adaptiveInk(grey, window, 12), faint = adaptiveInk(grey, window, 5);
  const density = maskSums(strong);
  const strip = (x: number, y: number, d: number) => {
    const a = x + d * 0.75 * n, b = x + d * 3.5 * n;
    return density(Math.min(a, b), y - 0.45 * n, Math.max(a, b), y + 0.45 * n);
  };
  const sideMean = (d: number) => squares.reduce((s, q) => s + strip(q.x, q.y, d), 0) / squares.length;
  const right = sideMean(1), left = sideMean(-1);
  const labelSide = right >= left ? 1 : -1, f = Math.max(right, left);
  if (f < 0.02) return [];
  const t = Math.max(1.5, 0.12 * n);
  const faintAt = (x: number, y: number) => {
    const xi = Math.floor(x), yi = Math.floor(y);
    return xi >= 0 && yi >= 0 && xi < W && yi < H && faint.m[yi * W + xi] === 1;
  };
  const inside = (x: number, y: number) => x > n && x < W - n && y > n && y < H - n;
  const labelled = (x: number, y: number): boolean => {
    if (!inside(x, y) || strip(x, y, labelSide) < 0.35 * f) return false;
    const h = n / 2;
    let set = 0, all = 0;
    for (let py = Math.floor(y - h - t); py <= Math.ceil(y + h + t); py++) {
      for (let px = Math.floor(x - h - t); px <= Math.ceil(x + h + t); px++) {
        const cx = px + 0.5, cy = py + 0.5;
        const outer = Math.max(Math.abs(cx - x), Math.abs(cy - y));
        if (Math.abs(outer - h) > t) continue;
        all++;
        if (faintAt(cx, cy)) set++;
      }
    }
    return (all > 0 && set >= 0.25 * all) || density(x - 0.35 * n, y - 0.35 * n, x + 0.35 * n, y + 0.35 * n) >= 0.05;
  };
  const sideDrawn = (ax: number, ay: number, bx: number, by: number, across: [number, number]) => {
    const points = Math.max(4, Math.round(n));
    let hits = 0;
    for (let k = 0; k < points; k++) {
      const f2 = (k + 0.5) / points, px = ax + (bx - ax) * f2, py = ay + (by - ay) * f2;
      let hit = false;
      for (let o = -t; o <= t && !hit; o += 0.5) hit = faintAt(px + across[0] * o, py + across[1] * o);
      if (hit) hits++;
    }
    return hits >= points / 2;
  };
  const outlined = (x: number, y: number): boolean => {
    if (!labelled(x, y)) return false;
    const h = n / 2;
    return sideDrawn(x - h, y - h, x + h, y - h, [0, 1]) && sideDrawn(x - h, y + h, x + h, y + h, [0, 1]) &&
      sideDrawn(x - h, y - h, x - h, y + h, [1, 0]) && sideDrawn(x + h, y - h, x + h, y + h, [1, 0]);
  };
  const colAdded = cols.map(() => false), rowAdded = rows.map(() => false);
  if (cols.length >= 2) {
    const spacing = medianOf(cols.slice(1).map((c, i) => c - cols[i]));
    for (const dir of [-1, 1]) {
      let x = dir < 0 ? cols[0] : cols[cols.length - 1];
      for (let added = 0; added < 1000; added++) {
        x += dir * spacing;
        if (!(x > n && x < W - n) || !rows.some((y) => outlined(x, y))) break;
        if (dir < 0) { cols.unshift(x); colAdded.unshift(true); } else { cols.push(x); colAdded.push(true); }
      }
    }
  }
  let spacing = 0;
  if (rows.length >= 2) spacing = medianOf(rows.slice(1).map((r, i) => r - rows[i]));
  else {
    let bestCount = 1;
    for (let d = Math.round(1.1 * n); d <= 2.6 * n; d++) {
      for (const signed of [d, -d]) {
        const count = cols.filter((x) => outlined(x, rows[0] + signed)).length;
        if (count >= 2 && count > bestCount) { bestCount = count; spacing = Math.abs(signed); }
      }
    }
  }
  if (spacing > 0) {
    for (const dir of [-1, 1]) {
      const start = dir < 0 ? rows[0] : rows[rows.length - 1];
      for (let k = 1; k < 30; k++) {
        const y = start + dir * k * spacing;
        if (!(y > n && y < H - n) || !cols.some((x) => outlined(x, y))) break;
        if (dir < 0) { rows.unshift(y); rowAdded.unshift(true); } else { rows.push(y); rowAdded.push(true); }
      }
    }
  }
  const out: KeySquare[] = [];
  rows.forEach((y, ri) => cols.forEach((x, ci) => {
    if (squares.some((s) => Math.abs(s.x - x) <= 0.5 * n && Math.abs(s.y - y) <= 0.5 * n)) return;
    const extended = rowAdded[ri] || colAdded[ci];
    if (extended ? outlined(x, y) : labelled(x, y)) out.push({ x, y, side: n });
  }));
  return out;
}
