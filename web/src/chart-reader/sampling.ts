/** Reading pictures between pixels: bilinear luma and colour, warps through a homography, the downscaled grey copy. */
import type { GreyImage, Homography, Picture } from './types';
import { greyImage } from './types';

/** Rows of output between two calls of a warp's check function. */
export const CHECK_EVERY_ROWS = 64;
const EDGE_INSET = 1.0001;

export function lumaAt(data: Picture['data'], i: number): number {
  return 0.299 * data[i] + 0.587 * data[i + 1] + 0.114 * data[i + 2];
}

/** A sample position clamped into the picture; NaN lands on 0. */
function clampSample(s: number, size: number): number {
  const hi = size - EDGE_INSET;
  if (!(s > 0)) return 0;
  if (s > hi) return hi > 0 ? hi : 0;
  return s;
}

/**
 * The bilinear tap at (x, y) into `t`: the top-left neighbour's byte index,
 * the byte steps to its right and lower neighbours (0 at the last column or
 * row), and the two weights.
 */
function bilinearTap(p: Picture, x: number, y: number, t: Float64Array): void {
  const W = p.width;
  const sx = clampSample(x - 0.5, W), sy = clampSample(y - 0.5, p.height);
  const x0 = Math.floor(sx), y0 = Math.floor(sy);
  t[0] = (y0 * W + x0) * 4;
  t[1] = x0 + 1 < W ? 4 : 0;
  t[2] = y0 + 1 < p.height ? W * 4 : 0;
  t[3] = sx - x0;
  t[4] = sy - y0;
}

/** A scratch record for bilinear taps; warps keep one for all their samples. */
export const bilinearScratch = (): Float64Array => new Float64Array(5);

export function bilinearLuma(p: Picture, x: number, y: number, t: Float64Array = bilinearScratch()): number {
  bilinearTap(p, x, y, t);
  const D = p.data, a = t[0], dx = t[1], c = a + t[2], fx = t[3], fy = t[4];
  const top = lumaAt(D, a) * (1 - fx) + lumaAt(D, a + dx) * fx;
  const bottom = lumaAt(D, c) * (1 - fx) + lumaAt(D, c + dx) * fx;
  return top * (1 - fy) + bottom * fy;
}

/** R, G and B at (x, y), each interpolated on its own. */
export function bilinearColour(p: Picture, x: number, y: number, out: Float64Array = new Float64Array(3), t: Float64Array = bilinearScratch()): Float64Array {
  bilinearTap(p, x, y, t);
  const D = p.data, a = t[0], dx = t[1], c = a + t[2], fx = t[3], fy = t[4];
  for (let k = 0; k < 3; k++) {
    const top = D[a + k] * (1 - fx) + D[a + dx + k] * fx;
    const bottom = D[c + k] * (1 - fx) + D[c + dx + k] * fx;
    out[k] = top * (1 - fy) + bottom * fy;
  }
  return out;
}

/** Samples per axis: the rounded request kept between 1 and 3. */
export function supersampling(s: number): number {
  const r = Math.round(s);
  return r >= 3 ? 3 : r >= 1 ? r : 1;
}

function outputSize(n: number): number {
  return Number.isFinite(n) && n > 0 ? Math.floor(n) : 0;
}

/**
 * A w × h grey image whose pixel (x, y) is the mean of s × s bilinear lumas at
 * H(x + (i + 0.5)/s, y + (j + 0.5)/s); `check` runs before every 64th row.
 */
export function warpGrey(p: Picture, H: Homography, w: number, h: number, s: number, check?: () => void): GreyImage {
  const out = greyImage(outputSize(w), outputSize(h));
  const n = supersampling(s), inv = 1 / (n * n), tap = bilinearScratch();
  for (let y = 0; y < out.height; y++) {
    if (check && y % CHECK_EVERY_ROWS === 0) check();
    for (let x = 0; x < out.width; x++) {
      let sum = 0;
      for (let j = 0; j < n; j++) {
        for (let i = 0; i < n; i++) {
          const X = x + (i + 0.5) / n, Y = y + (j + 0.5) / n;
          const q = H[6] * X + H[7] * Y + H[8];
          sum += bilinearLuma(p, (H[0] * X + H[1] * Y + H[2]) / q, (H[3] * X + H[4] * Y + H[5]) / q, tap);
        }
      }
      out.v[y * out.width + x] = sum * inv;
    }
  }
  return out;
}

/** R, G and B images sampled like `warpGrey`, without checkpoints. */
export function warpRgb(p: Picture, H: Homography, w: number, h: number, s: number): [GreyImage, GreyImage, GreyImage] {
  const W = outputSize(w), Hh = outputSize(h);
  const out: [GreyImage, GreyImage, GreyImage] = [greyImage(W, Hh), greyImage(W, Hh), greyImage(W, Hh)];
  const n = supersampling(s), inv = 1 / (n * n);
  const c = new Float64Array(3), tap = bilinearScratch();
  for (let y = 0; y < Hh; y++) {
    for (let x = 0; x < W; x++) {
      let r = 0, g = 0, b = 0;
      for (let j = 0; j < n; j++) {
        for (let i = 0; i < n; i++) {
          const X = x + (i + 0.5) / n, Y = y + (j + 0.5) / n;
          const q = H[6] * X + H[7] * Y + H[8];
          bilinearColour(p, (H[0] * X + H[1] * Y + H[2]) / q, (H[3] * X + H[4] * Y + H[5]) / q, c, tap);
          r += c[0]; g += c[1]; b += c[2];
        }
      }
      const k = y * W + x;
      out[0].v[k] = r * inv; out[1].v[k] = g * inv; out[2].v[k] = b * inv;
    }
  }
  return out;
}

/** A grey copy whose longer side is at most `limit`, by box means; `scale` = picture width / copy width. */
export function downscaledGrey(p: Picture, limit: number): GreyImage & { scale: number } {
  const W = p.width, H = p.height;
  const a = Math.max(1, Math.max(W, H) / limit);
  const w = Math.max(1, Math.round(W / a)), h = Math.max(1, Math.round(H / a));
  const out = greyImage(w, h);
  const colFrom = new Int32Array(w), colTo = new Int32Array(w);
  for (let x = 0; x < w; x++) {
    colFrom[x] = Math.floor((x * W) / w);
    colTo[x] = Math.min(W, Math.max(colFrom[x] + 1, Math.floor(((x + 1) * W) / w)));
  }
  const rowSums = new Float64Array(w);
  for (let y = 0; y < h; y++) {
    const r0 = Math.floor((y * H) / h), r1 = Math.min(H, Math.max(r0 + 1, Math.floor(((y + 1) * H) / h)));
    rowSums.fill(0);
    for (let r = r0; r < r1; r++) {
      const base = r * W * 4;
      for (let x = 0; x < w; x++) {
        let s = 0;
        for (let c = colFrom[x]; c < colTo[x]; c++) s += lumaAt(p.data, base + c * 4);
        rowSums[x] += s;
      }
    }
    for (let x = 0; x < w; x++) out.v[y * w + x] = rowSums[x] / ((r1 - r0) * (colTo[x] - colFrom[x]));
  }
  return Object.assign(out, { scale: W / w });
}
