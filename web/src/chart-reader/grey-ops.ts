/** Grey image operations: box means from 64-bit sums, adaptive and Otsu thresholds, the box blur. */
import type { GreyImage, Mask } from './types';
import { emptyMask } from './types';

/** Means over boxes of a grey image, from an integral image of 64-bit sums. */
export interface BoxMeans {
  /** The mean over [x0, x1) × [y0, y1) clipped to the image; 0 when the clipped box is empty. */
  mean(x0: number, y0: number, x1: number, y1: number): number;
}

export function boxMeans(g: GreyImage): BoxMeans {
  const W = g.width, H = g.height, stride = W + 1;
  const sums = new Float64Array(stride * (H + 1));
  for (let y = 0; y < H; y++) {
    let row = 0;
    for (let x = 0; x < W; x++) {
      row += g.v[y * W + x];
      sums[(y + 1) * stride + x + 1] = sums[y * stride + x + 1] + row;
    }
  }
  return {
    mean(x0, y0, x1, y1) {
      const a = Math.max(0, x0), b = Math.max(0, y0), c = Math.min(W, x1), d = Math.min(H, y1);
      if (!(c > a && d > b)) return 0;
      const s = sums[d * stride + c] - sums[b * stride + c] - sums[d * stride + a] + sums[b * stride + a];
      return s / ((c - a) * (d - b));
    },
  };
}

/** Ink: pixels darker than the mean of the window about them by more than the margin. */
export function adaptiveInk(g: GreyImage, window: number, margin: number): Mask {
  const out = emptyMask(g.width, g.height);
  const r = Math.max(1, Math.floor(window / 2));
  const means = boxMeans(g);
  for (let y = 0; y < g.height; y++) {
    for (let x = 0; x < g.width; x++) {
      if (g.v[y * g.width + x] < means.mean(x - r, y - r, x + r + 1, y + r + 1) - margin) out.m[y * g.width + x] = 1;
    }
  }
  return out;
}

/** An odd window: the value with its lowest bit set. */
export function oddWindow(n: number): number {
  return n | 1;
}

function bin(v: number): number {
  const r = Math.round(v);
  return r >= 255 ? 255 : r > 0 ? r : 0;
}

/** Otsu's threshold (bin + 0.5 of the first best split); 128 when no bin splits the pixels. */
export function otsuThreshold(g: GreyImage): number {
  const hist = new Float64Array(256);
  for (let i = 0; i < g.v.length; i++) hist[bin(g.v[i])]++;
  const n = g.v.length;
  let total = 0;
  for (let t = 0; t < 256; t++) total += t * hist[t];
  let n0 = 0, s0 = 0, best = -1, bestT = -1;
  for (let t = 0; t < 256; t++) {
    n0 += hist[t];
    s0 += t * hist[t];
    const n1 = n - n0;
    if (n0 === 0 || n1 === 0) continue;
    const between = n0 * n1 * (s0 / n0 - (total - s0) / n1) ** 2;
    if (between > best) { best = between; bestT = t; }
  }
  return bestT < 0 ? 128 : bestT + 0.5;
}

/** In place: a horizontal then a vertical running mean over 2r + 1 pixels, edges repeated. */
export function boxBlur(g: GreyImage, radius: number): void {
  const r = Math.floor(radius);
  if (!(r >= 1)) return;
  const W = g.width, H = g.height;
  const line = new Float64Array(Math.max(W, H));
  const pass = (count: number, length: number, at: (i: number, k: number) => number) => {
    for (let i = 0; i < count; i++) {
      for (let k = 0; k < length; k++) line[k] = g.v[at(i, k)];
      let sum = 0;
      for (let k = -r; k <= r; k++) sum += line[Math.min(length - 1, Math.max(0, k))];
      for (let k = 0; k < length; k++) {
        g.v[at(i, k)] = sum / (2 * r + 1);
        sum += line[Math.min(length - 1, k + r + 1)] - line[Math.max(0, k - r)];
      }
    }
  };
  pass(H, W, (y, x) => y * W + x);
  pass(W, H, (x, y) => y * W + x);
}
