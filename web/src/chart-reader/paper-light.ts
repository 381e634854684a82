/**
 * The paper's light across a photographed page: a smooth quadratic surface per
 * channel fitted to the bright paper outside the grid, so that colours read in
 * a shaded corner can be brought back to what they would be in even light.
 */
import { growQuad, insideQuad } from './quads';
import type { GreyImage, Quad } from './types';

/** Six coefficients per channel (R, G, B) for the terms 1, x, y, x², y², x·y, x and y as fractions of the image. */
export interface PaperLightModel { coef: Float64Array }

const TERMS = 6;
const FEWEST_SAMPLES = 50;
const FEWEST_KEPT = 30;
const DARKEST_LIGHT = 8;
const PIVOT_LIMIT = 1e-9;

function terms(x: number, y: number, out: Float64Array): Float64Array {
  out[0] = 1; out[1] = x; out[2] = y; out[3] = x * x; out[4] = y * y; out[5] = x * y;
  return out;
}

/** The light of one channel at fractions (x, y), never below 8. */
export function lightAt(model: PaperLightModel, channel: number, x: number, y: number): number {
  const c = model.coef, o = channel * TERMS;
  const v = c[o] + c[o + 1] * x + c[o + 2] * y + c[o + 3] * x * x + c[o + 4] * y * y + c[o + 5] * x * y;
  return v > DARKEST_LIGHT ? v : DARKEST_LIGHT;
}

/** A colour as it would look under even light: each channel divided by the light, scaled to 255 and clamped. */
export function correctColour(model: PaperLightModel, rgb: ArrayLike<number>, x: number, y: number, out: Float64Array = new Float64Array(3)): Float64Array {
  for (let k = 0; k < 3; k++) {
    const v = (rgb[k] / lightAt(model, k, x, y)) * 255;
    out[k] = v < 0 ? 0 : v > 255 ? 255 : v;
  }
  return out;
}

/** Every pixel of an R, G, B image corrected at its own centre; a new image set. */
export function correctImage(model: PaperLightModel, rgb: readonly [GreyImage, GreyImage, GreyImage]): [GreyImage, GreyImage, GreyImage] {
  const W = rgb[0].width, H = rgb[0].height;
  const out = rgb.map((g) => ({ width: W, height: H, v: new Float32Array(W * H) })) as [GreyImage, GreyImage, GreyImage];
  const c = new Float64Array(3), fixed = new Float64Array(3);
  for (let y = 0; y < H; y++) {
    for (let x = 0; x < W; x++) {
      const i = y * W + x;
      c[0] = rgb[0].v[i]; c[1] = rgb[1].v[i]; c[2] = rgb[2].v[i];
      correctColour(model, c, (x + 0.5) / W, (y + 0.5) / H, fixed);
      out[0].v[i] = fixed[0]; out[1].v[i] = fixed[1]; out[2].v[i] = fixed[2];
    }
  }
  return out;
}

/** Least squares of one channel on the chosen samples; false when the normal equations are singular. */
function fitChannel(xs: Float64Array, ys: Float64Array, vals: Float64Array, keep: Uint8Array, out: Float64Array, at: number): boolean {
  const A = new Float64Array(TERMS * (TERMS + 1)), t = new Float64Array(TERMS);
  for (let s = 0; s < keep.length; s++) {
    if (!keep[s]) continue;
    terms(xs[s], ys[s], t);
    for (let i = 0; i < TERMS; i++) {
      for (let j = 0; j < TERMS; j++) A[i * (TERMS + 1) + j] += t[i] * t[j];
      A[i * (TERMS + 1) + TERMS] += t[i] * vals[s];
    }
  }
  const n = TERMS, w = TERMS + 1;
  for (let col = 0; col < n; col++) {
    let p = col;
    for (let r = col + 1; r < n; r++) if (Math.abs(A[r * w + col]) > Math.abs(A[p * w + col])) p = r;
    if (!(Math.abs(A[p * w + col]) >= PIVOT_LIMIT)) return false;
    if (p !== col) for (let k = 0; k < w; k++) { const tmp = A[col * w + k]; A[col * w + k] = A[p * w + k]; A[p * w + k] = tmp; }
    for (let r = col + 1; r < n; r++) {
      const f = A[r * w + col] / A[col * w + col];
      if (f !== 0) for (let k = col; k < w; k++) A[r * w + k] -= f * A[col * w + k];
    }
  }
  const sol = new Float64Array(n);
  for (let r = n - 1; r >= 0; r--) {
    let s = A[r * w + n];
    for (let k = r + 1; k < n; k++) s -= A[r * w + k] * sol[k];
    sol[r] = s / A[r * w + r];
  }
  out.set(sol, at);
  return true;
}

/** Fits the light model to the paper outside the grid quad (grown by 4 %) on the colour page image. */
export function paperLightModel(rgb: readonly [GreyImage, GreyImage, GreyImage], gridQuad: Quad): PaperLightModel {
  const W = rgb[0].width, H = rgb[0].height;
  const coef = new Float64Array(3 * TERMS);
  const grown = growQuad(gridQuad, 0.04);
  const step = Math.max(1, Math.round(Math.sqrt((W * H) / 60000)));
  const mx = Math.round(0.02 * W), my = Math.round(0.02 * H);
  const xs: number[] = [], ys: number[] = [], chans: number[][] = [[], [], []], bright: number[] = [];
  for (let y = my; y <= H - my && y < H; y += step) {
    for (let x = mx; x <= W - mx && x < W; x += step) {
      if (insideQuad(grown, x + 0.5, y + 0.5)) continue;
      const i = y * W + x;
      xs.push((x + 0.5) / W); ys.push((y + 0.5) / H);
      let sum = 0;
      for (let k = 0; k < 3; k++) { chans[k].push(rgb[k].v[i]); sum += rgb[k].v[i]; }
      bright.push(sum / 3);
    }
  }
  const count = xs.length;
  if (count < FEWEST_SAMPLES) {
    let top = 0;
    for (let i = 0; i < W * H; i++) {
      const b = (rgb[0].v[i] + rgb[1].v[i] + rgb[2].v[i]) / 3;
      if (b > top) top = b;
    }
    for (let k = 0; k < 3; k++) coef[k * TERMS] = top > 0 ? top : 255;
    return { coef };
  }
  const X = Float64Array.from(xs), Y = Float64Array.from(ys), V = chans.map((c) => Float64Array.from(c));
  const sorted = Float64Array.from(bright).sort();
  const floorLevel = sorted[Math.floor(0.4 * count)];
  let keep = new Uint8Array(count);
  for (let s = 0; s < count; s++) keep[s] = bright[s] >= floorLevel ? 1 : 0;
  const model = { coef };
  for (let round = 0; round < 3; round++) {
    for (let k = 0; k < 3; k++) if (!fitChannel(X, Y, V[k], keep, coef, k * TERMS)) coef[k * TERMS] = 255;
    const next = new Uint8Array(count);
    let kept = 0;
    for (let s = 0; s < count; s++) {
      const light = (lightAt(model, 0, X[s], Y[s]) + lightAt(model, 1, X[s], Y[s]) + lightAt(model, 2, X[s], Y[s])) / 3;
      if (bright[s] > 0.9 * light) { next[s] = 1; kept++; }
    }
    if (kept < FEWEST_KEPT) break;
    keep = next;
  }
  return model;
}
