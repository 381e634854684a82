/**
 * Kept details inside a photo run: the squares a protect mask covers are
 * sharpened and weigh more in the palette, the rest may be smoothed, and eye
 * catch-lights get a square of their own.
 */
import { channelToLinear, linearToChannel } from '../../core';
import { checkMask, maskCoverage, type Mask } from '../background';
import type { RgbaPicture } from '../picture-checks';
import { cropRect, squareSpan, type Crop, type SampledGrid } from '../sampling';
import type { KeepSettings } from './keep-settings';

const LINEAR = Float64Array.from({ length: 256 }, (_, v) => channelToLinear(v));

export interface Eye {
  x: number;
  y: number;
  r: number;
}

/** The eyes of a protect record that are whole: finite centre and radius. */
export function readEyes(raw: unknown): Eye[] {
  if (!Array.isArray(raw)) return [];
  const out: Eye[] = [];
  for (const e of raw.slice(0, 64)) {
    if (!e || typeof e !== 'object') continue;
    const { x, y, r } = e as Record<string, unknown>;
    if (typeof x === 'number' && typeof y === 'number' && typeof r === 'number' && Number.isFinite(x) && Number.isFinite(y) && Number.isFinite(r)) out.push({ x, y, r });
  }
  return out;
}

/** Squares whose mean mask value over their crop span is at least 0.4 of full. */
export function protectedSquares(mask: Mask, crop: Crop, cols: number, rows: number): Uint8Array {
  checkMask(mask);
  return Uint8Array.from(maskCoverage(mask, crop, cols, rows), (v) => (v >= 0.4 ? 1 : 0));
}

const opaqueAt = (g: SampledGrid, i: number) => g.alpha[i]! >= 128;

/** Protected opaque squares pushed away from the mean of their opaque 3 × 3 block, in linear light. */
export function sharpenSquares(g: SampledGrid, keep: Uint8Array, amount: number): void {
  if (!(amount > 0)) return;
  const { cols, rows } = g;
  const before = Uint8Array.from(g.rgb);
  for (let r = 0; r < rows; r++) {
    for (let c = 0; c < cols; c++) {
      const i = r * cols + c;
      if (!keep[i] || !opaqueAt(g, i)) continue;
      const mean = [0, 0, 0];
      let n = 0;
      for (let dr = -1; dr <= 1; dr++) {
        for (let dc = -1; dc <= 1; dc++) {
          const rr = r + dr, cc = c + dc;
          if (rr < 0 || cc < 0 || rr >= rows || cc >= cols || !opaqueAt(g, rr * cols + cc)) continue;
          const j = rr * cols + cc;
          for (let ch = 0; ch < 3; ch++) mean[ch]! += LINEAR[before[j * 3 + ch]!]!;
          n++;
        }
      }
      for (let ch = 0; ch < 3; ch++) {
        const v = LINEAR[before[i * 3 + ch]!]!;
        g.rgb[i * 3 + ch] = linearToChannel(Math.min(1, Math.max(0, v + amount * (v - mean[ch]! / n))));
      }
    }
  }
}

/** Unprotected opaque squares take the linear mean of the unprotected opaque squares within `k`. */
export function smoothSquares(g: SampledGrid, keep: Uint8Array, k: number): void {
  if (!(k > 0)) return;
  const { cols, rows } = g;
  const w = cols + 1;
  // Summed-area tables of the linear channels and of the squares that count.
  const sums = new Float64Array(w * (rows + 1) * 4);
  for (let r = 0; r < rows; r++) {
    for (let c = 0; c < cols; c++) {
      const i = r * cols + c;
      const on = !keep[i] && opaqueAt(g, i);
      const at = ((r + 1) * w + c + 1) * 4, up = (r * w + c + 1) * 4, left = ((r + 1) * w + c) * 4, diag = (r * w + c) * 4;
      for (let ch = 0; ch < 4; ch++) {
        const v = on ? (ch === 3 ? 1 : LINEAR[g.rgb[i * 3 + ch]!]!) : 0;
        sums[at + ch] = v + sums[up + ch]! + sums[left + ch]! - sums[diag + ch]!;
      }
    }
  }
  for (let r = 0; r < rows; r++) {
    const r0 = Math.max(0, r - k), r1 = Math.min(rows, r + k + 1);
    for (let c = 0; c < cols; c++) {
      const i = r * cols + c;
      if (keep[i] || !opaqueAt(g, i)) continue;
      const c0 = Math.max(0, c - k), c1 = Math.min(cols, c + k + 1);
      const box = (ch: number) => sums[(r1 * w + c1) * 4 + ch]! - sums[(r0 * w + c1) * 4 + ch]! - sums[(r1 * w + c0) * 4 + ch]! + sums[(r0 * w + c0) * 4 + ch]!;
      const n = box(3);
      for (let ch = 0; ch < 3; ch++) g.rgb[i * 3 + ch] = linearToChannel(box(ch) / n);
    }
  }
}

/**
 * Catch-lights of the eyes: the brightest spot in each eye's circle, when
 * wide enough, gives its square the spot's colour. Answers the squares (1).
 */
export function* catchlightSquares(p: RgbaPicture, crop: Crop, g: SampledGrid, eyes: readonly Eye[], minCells: number): Generator<null, Uint8Array, void> {
  const { cols, rows } = g;
  const out = new Uint8Array(cols * rows);
  const rect = cropRect(crop, p.width, p.height);
  const squareSide = Math.min(rect.width / cols, rect.height / rows);
  const longer = Math.max(p.width, p.height);
  for (const eye of eyes) {
    yield null;
    const radius = Math.max(2, eye.r * longer);
    const cx = eye.x * p.width, cy = eye.y * p.height;
    const x0 = Math.max(0, Math.ceil(cx - radius)), x1 = Math.min(p.width - 1, Math.floor(cx + radius));
    const y0 = Math.max(0, Math.ceil(cy - radius)), y1 = Math.min(p.height - 1, Math.floor(cy + radius));
    const at: number[] = [], lum: number[] = [];
    for (let y = y0; y <= y1; y++) {
      for (let x = x0; x <= x1; x++) {
        if ((x - cx) ** 2 + (y - cy) ** 2 > radius * radius) continue;
        const o = (y * p.width + x) * 4;
        at.push(o);
        lum.push(0.2126 * LINEAR[p.data[o]!]! + 0.7152 * LINEAR[p.data[o + 1]!]! + 0.0722 * LINEAR[p.data[o + 2]!]!);
      }
    }
    const n = lum.length;
    if (n < 9) continue;
    const sorted = Float64Array.from(lum).sort();
    const mean = lum.reduce((s, v) => s + v, 0) / n;
    const sd = Math.sqrt(lum.reduce((s, v) => s + (v - mean) ** 2, 0) / n);
    const threshold = Math.max(sorted[Math.floor(0.97 * (n - 1))]!, mean + 2 * sd, 0.25);
    let count = 0, sx = 0, sy = 0;
    const colour = [0, 0, 0];
    lum.forEach((v, k) => {
      if (v < threshold) return;
      const o = at[k]!, px = (o / 4) % p.width, py = Math.floor(o / 4 / p.width);
      count++;
      sx += px;
      sy += py;
      for (let ch = 0; ch < 3; ch++) colour[ch]! += LINEAR[p.data[o + ch]!]!;
    });
    if (!count || (2 * Math.sqrt(count / Math.PI)) / squareSide < minCells) continue;
    const col = Math.floor(((sx / count - rect.left) * cols) / rect.width), row = Math.floor(((sy / count - rect.top) * rows) / rect.height);
    if (col < 0 || row < 0 || col >= cols || row >= rows) continue;
    const i = row * cols + col;
    if (out[i] || !opaqueAt(g, i)) continue;
    out[i] = 1;
    for (let ch = 0; ch < 3; ch++) g.rgb[i * 3 + ch] = linearToChannel(colour[ch]! / count);
  }
  return out;
}

/** The palette weight of protected squares: enough to give them at most `maxProtectedShare` of the palette's attention. */
export function protectedWeight(protectedCount: number, unprotectedCount: number, s: Pick<KeepSettings, 'maxProtectedShare' | 'weight'>): number {
  if (protectedCount === 0) return 1;
  const w = (s.maxProtectedShare / (1 - s.maxProtectedShare)) * (unprotectedCount / protectedCount);
  return Math.min(s.weight, Math.max(1, w));
}
