/**
 * Comparing printed symbols: the ink of a glyph, blank cells, normalised
 * 16 × 16 windows scored by correlation over small shifts, mean glyphs of
 * aligned cells and the extent of a template's dark part.
 */
import { GLYPH_BORDER, GLYPH_BYTES, GLYPH_SIDE, WINDOW_SIDE } from './cell-colours';

/** 24 × 24 floats, 0 black to 255 white, in the geometry of a cell's central window. */
export type Template = Float32Array;

export const TEMPLATE_SIZE = WINDOW_SIDE * WINDOW_SIDE;
export const NO_SHIFT = 12;
const W16 = 16;
const SPREAD_FLOOR = 8;

export interface GlyphMatch {
  labels: Int16Array;
  best: Float32Array;
  second: Float32Array;
  shift: Uint8Array;
}

export const shiftCode = (dx: number, dy: number): number => (dy + 2) * 5 + (dx + 2);
export const shiftDx = (code: number): number => (code % 5) - 2;
export const shiftDy = (code: number): number => Math.floor(code / 5) - 2;

function deviation(values: ArrayLike<number>, offset: number, stride: number, from: number, to: number): number {
  let s = 0, s2 = 0, n = 0;
  for (let y = from; y <= to; y++) {
    for (let x = from; x <= to; x++) { const v = values[offset + y * stride + x]; s += v; s2 += v * v; n++; }
  }
  const mean = s / n;
  return Math.sqrt(Math.max(0, s2 / n - mean * mean));
}

/** The spread of the 18 × 18 centre of a cell's crop. */
export function cellInk(crops: Uint8Array, cell: number): number {
  return deviation(crops, cell * GLYPH_BYTES, GLYPH_SIDE, 6, 23);
}

/** The spread of rows and columns 3 … 20 of a 24 × 24 window. */
export function templateInk(t: ArrayLike<number>): number {
  return deviation(t, 0, WINDOW_SIDE, 3, 20);
}

/** Per cell, whether it holds no symbol: its ink below max(5, 0.28 × the upper quartile of inks). */
export function blankCells(inks: Float64Array): Uint8Array {
  const out = new Uint8Array(inks.length);
  if (!inks.length) return out;
  const sorted = Float64Array.from(inks).sort();
  const limit = Math.max(5, 0.28 * sorted[Math.floor(0.75 * sorted.length)]);
  for (let i = 0; i < inks.length; i++) out[i] = inks[i] < limit ? 1 : 0;
  return out;
}

/** A 16 × 16 window with its mean removed, scaled by `scale` / (σ + 8). */
function normalise(src: ArrayLike<number>, offset: number, stride: number, scale: number, out: Float32Array): Float32Array {
  let s = 0, s2 = 0;
  for (let y = 0; y < W16; y++) for (let x = 0; x < W16; x++) { const v = src[offset + y * stride + x]; s += v; s2 += v * v; }
  const mean = s / 256, sigma = Math.sqrt(Math.max(0, s2 / 256 - mean * mean));
  const f = scale / (sigma + SPREAD_FLOOR);
  for (let y = 0; y < W16; y++) for (let x = 0; x < W16; x++) out[y * W16 + x] = (src[offset + y * stride + x] - mean) * f;
  return out;
}

export function templateWindow(t: ArrayLike<number>): Float32Array {
  return normalise(t, 4 * WINDOW_SIDE + 4, WINDOW_SIDE, 1, new Float32Array(256));
}

function cellWindow(crops: ArrayLike<number>, base: number, dx: number, dy: number, out: Float32Array): Float32Array {
  return normalise(crops, base + (7 + dy) * GLYPH_SIDE + 7 + dx, GLYPH_SIDE, 1 / 256, out);
}

function dot(a: Float32Array, b: Float32Array): number {
  let s = 0;
  for (let i = 0; i < 256; i++) s += a[i] * b[i];
  return s;
}

/**
 * Each cell's best template: unshifted scores against all, the three best
 * also tried at every shift within ± `range`; ties go to the first template.
 */
export function matchGlyphs(crops: ArrayLike<number>, cells: ArrayLike<number>, templates: readonly ArrayLike<number>[], range = 2): GlyphMatch {
  const n = cells.length, T = templates.length;
  const out: GlyphMatch = { labels: new Int16Array(n).fill(-1), best: new Float32Array(n).fill(-1), second: new Float32Array(n).fill(-1), shift: new Uint8Array(n).fill(NO_SHIFT) };
  if (!T) return out;
  const windows = templates.map(templateWindow);
  const win = new Float32Array(256), scores = new Float64Array(T), plain = new Float64Array(T), bestShift = new Uint8Array(T);
  const shifted: Float32Array[] = [];
  for (let dy = -range; dy <= range; dy++) for (let dx = -range; dx <= range; dx++) if (dx || dy) shifted.push(new Float32Array(256));
  const order = Array.from({ length: T }, (_, i) => i);
  for (let k = 0; k < n; k++) {
    const base = cells[k] * GLYPH_BYTES;
    cellWindow(crops, base, 0, 0, win);
    for (let t = 0; t < T; t++) { plain[t] = scores[t] = dot(win, windows[t]); bestShift[t] = NO_SHIFT; }
    const top = T <= 3 ? order : order.slice().sort((a, b) => plain[b] - plain[a] || a - b).slice(0, 3);
    let s = 0;
    for (let dy = -range; dy <= range; dy++) {
      for (let dx = -range; dx <= range; dx++) {
        if (!dx && !dy) continue;
        const w = cellWindow(crops, base, dx, dy, shifted[s++]);
        for (const t of top) {
          const v = dot(w, windows[t]);
          if (v > scores[t]) { scores[t] = v; bestShift[t] = shiftCode(dx, dy); }
        }
      }
    }
    let label = 0;
    for (let t = 1; t < T; t++) if (scores[t] > scores[label]) label = t;
    let second = -1;
    for (let t = 0; t < T; t++) if (t !== label && (second === -1 || scores[t] > second)) second = scores[t];
    out.labels[k] = label;
    out.best[k] = scores[label];
    out.second[k] = T > 1 ? second : -1;
    out.shift[k] = scores[label] > plain[label] ? bestShift[label] : NO_SHIFT;
  }
  return out;
}

/** The 24 × 24 mean of the cells' windows, each moved by its shift. */
export function meanGlyph(crops: ArrayLike<number>, cells: ArrayLike<number>, shifts?: ArrayLike<number>): Template {
  const out = new Float32Array(TEMPLATE_SIZE);
  const n = cells.length;
  if (!n) return out.fill(255);
  const clampIndex = (v: number) => (v < 0 ? 0 : v > GLYPH_SIDE - 1 ? GLYPH_SIDE - 1 : v);
  for (let k = 0; k < n; k++) {
    const base = cells[k] * GLYPH_BYTES, code = shifts ? shifts[k] : NO_SHIFT;
    const dx = shiftDx(code), dy = shiftDy(code);
    for (let row = 0; row < WINDOW_SIDE; row++) {
      const src = base + clampIndex(GLYPH_BORDER + row + dy) * GLYPH_SIDE;
      for (let col = 0; col < WINDOW_SIDE; col++) out[row * WINDOW_SIDE + col] += crops[src + clampIndex(GLYPH_BORDER + col + dx)];
    }
  }
  for (let i = 0; i < TEMPLATE_SIZE; i++) out[i] /= n;
  return out;
}

/** A template as a 30 × 30 crop on white, its window in the middle. */
export function templateAsCrop(t: ArrayLike<number>): Uint8Array {
  const crop = new Uint8Array(GLYPH_BYTES).fill(255);
  for (let row = 0; row < WINDOW_SIDE; row++) {
    for (let col = 0; col < WINDOW_SIDE; col++) crop[(row + GLYPH_BORDER) * GLYPH_SIDE + col + GLYPH_BORDER] = toByte(t[row * WINDOW_SIDE + col]);
  }
  return crop;
}

/** How well template A, printed as a cell, matches template B. */
export function templateSimilarity(a: ArrayLike<number>, b: ArrayLike<number>): number {
  return matchGlyphs(templateAsCrop(a), [0], [b]).best[0];
}

export function matchConfidence(best: number, second: number): number {
  const clamp01 = (v: number) => (v < 0 ? 0 : v > 1 ? 1 : v);
  return clamp01((best - second) / 0.22) * clamp01((best - 0.2) / 0.4);
}

export interface Extent { ext: number; cx: number; cy: number }

/** The bounding box of the template's darker half within rows and columns 2 … 21, as fractions of 24. */
export function templateExtent(t: ArrayLike<number>): Extent {
  let lo = Infinity, hi = -Infinity;
  for (let i = 0; i < TEMPLATE_SIZE; i++) { if (t[i] < lo) lo = t[i]; if (t[i] > hi) hi = t[i]; }
  const threshold = (lo + hi) / 2;
  let x0 = Infinity, y0 = Infinity, x1 = -Infinity, y1 = -Infinity;
  for (let y = 2; y <= 21; y++) {
    for (let x = 2; x <= 21; x++) {
      if (!(t[y * WINDOW_SIDE + x] < threshold)) continue;
      if (x < x0) x0 = x;
      if (x > x1) x1 = x;
      if (y < y0) y0 = y;
      if (y > y1) y1 = y;
    }
  }
  if (x1 < x0) return { ext: 0.5, cx: 0.5, cy: 0.5 };
  return { ext: Math.max(x1 - x0 + 1, y1 - y0 + 1) / WINDOW_SIDE, cx: (x0 + x1 + 1) / 2 / WINDOW_SIDE, cy: (y0 + y1 + 1) / 2 / WINDOW_SIDE };
}

export function toByte(v: number): number {
  const r = Math.round(v);
  return r < 0 ? 0 : r > 255 ? 255 : r;
}

/** A template rounded to 576 bytes. */
export function templateBytes(t: ArrayLike<number>): Uint8Array {
  const out = new Uint8Array(TEMPLATE_SIZE);
  for (let i = 0; i < TEMPLATE_SIZE; i++) out[i] = toByte(t[i]);
  return out;
}

/** A single cell's own glyph: its central window. */
export function cellWindowTemplate(crops: ArrayLike<number>, cell: number): Template {
  return meanGlyph(crops, [cell]);
}
