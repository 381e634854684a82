/**
 * Operations on whole pictures held by the picture session: turning by
 * quarter turns, scaled copies, Keys bicubic enlargement, writing a patch
 * back, and the analysis of colours, transparency and pixel-art blocks.
 */
import type { RgbaPicture } from './picture-checks';
import { samplePhoto } from './sampling';
import { finish } from './work';

export interface Picture {
  width: number;
  height: number;
  data: Uint8ClampedArray;
}

/** The picture turned `rotation` quarter turns clockwise (turns 1 and 3 swap the sides). */
export function turnPicture(p: RgbaPicture, rotation: number): Picture {
  const r = ((Math.trunc(rotation) % 4) + 4) % 4;
  const { width: W, height: H } = p;
  if (r === 0) return { width: W, height: H, data: new Uint8ClampedArray(p.data) };
  const w = r % 2 ? H : W, h = r % 2 ? W : H;
  const bytes = p.data.byteOffset % 4 === 0 ? p.data : new Uint8ClampedArray(p.data);
  const src = new Uint32Array(bytes.buffer, bytes.byteOffset, W * H);
  const out = new Uint32Array(w * h);
  for (let y = 0; y < h; y++) {
    for (let x = 0; x < w; x++) {
      const [sx, sy] = unturn(r, x, y, W, H);
      out[y * w + x] = src[sy * W + sx]!;
    }
  }
  return { width: w, height: h, data: new Uint8ClampedArray(out.buffer) };
}

/** The unturned pixel under turned position (x, y) of a W × H picture. */
function unturn(r: number, x: number, y: number, W: number, H: number): [number, number] {
  if (r === 1) return [y, H - 1 - x];
  if (r === 2) return [W - 1 - x, H - 1 - y];
  if (r === 3) return [W - 1 - y, x];
  return [x, y];
}

/** Writes a block given in turned coordinates into the unturned picture; a block past the edge is refused. */
export function patchPicture(p: Picture, rotation: number, x: number, y: number, block: RgbaPicture): void {
  const r = ((Math.trunc(rotation) % 4) + 4) % 4;
  const tw = r % 2 ? p.height : p.width, th = r % 2 ? p.width : p.height;
  if (!(Number.isInteger(x) && Number.isInteger(y)) || x < 0 || y < 0 || x + block.width > tw || y + block.height > th) {
    throw new RangeError('patch outside the picture');
  }
  for (let by = 0; by < block.height; by++) {
    for (let bx = 0; bx < block.width; bx++) {
      const [sx, sy] = unturn(r, x + bx, y + by, p.width, p.height);
      const to = (sy * p.width + sx) * 4, from = (by * block.width + bx) * 4;
      for (let k = 0; k < 4; k++) p.data[to + k] = block.data[from + k]!;
    }
  }
}

/** A copy scaled to fit `maxSide` (never enlarged): the photo sampling over the whole picture. */
export function scaledCopy(p: RgbaPicture, maxSide: number): Picture {
  if (!(typeof maxSide === 'number' && maxSide >= 1)) throw new RangeError(`maxSide must be a number of at least 1 (got ${String(maxSide)}).`);
  const f = Math.min(1, maxSide / Math.max(p.width, p.height));
  const w = Math.max(1, Math.round(p.width * f)), h = Math.max(1, Math.round(p.height * f));
  const grid = finish(samplePhoto(p, { x: 0, y: 0, width: 1, height: 1 }, w, h));
  const out = new Uint8ClampedArray(w * h * 4);
  for (let i = 0; i < w * h; i++) {
    out[i * 4] = grid.rgb[i * 3]!;
    out[i * 4 + 1] = grid.rgb[i * 3 + 1]!;
    out[i * 4 + 2] = grid.rgb[i * 3 + 2]!;
    out[i * 4 + 3] = grid.alpha[i]!;
  }
  return { width: w, height: h, data: out };
}

/** Enlargement factor before sampling, or 1 for none. */
export function enlargeFactor(width: number, height: number, cols: number, rows: number): number {
  const longer = Math.max(width, height), target = Math.max(cols, rows);
  if (longer >= 2 * target) return 1;
  const f = Math.min(4, (2 * target) / longer, 2048 / longer);
  return f <= 1.05 ? 1 : f;
}

const keys = (t: number) => {
  const a = -0.5, x = Math.abs(t);
  if (x <= 1) return (a + 2) * x ** 3 - (a + 3) * x ** 2 + 1;
  if (x < 2) return a * x ** 3 - 5 * a * x ** 2 + 8 * a * x - 4 * a;
  return 0;
};

/** One separable pass of Keys bicubic resampling over premultiplied float rows (or columns). */
function resample(src: Float32Array, srcLen: number, lines: number, dstLen: number, stride: (line: number, i: number) => number, dstStride: (line: number, i: number) => number, dst: Float32Array): void {
  const scale = srcLen / dstLen;
  for (let i = 0; i < dstLen; i++) {
    const centre = (i + 0.5) * scale - 0.5;
    const base = Math.floor(centre);
    const taps: [number, number][] = [];
    for (let k = -1; k <= 2; k++) taps.push([Math.min(srcLen - 1, Math.max(0, base + k)), keys(centre - (base + k))]);
    for (let line = 0; line < lines; line++) {
      const o = dstStride(line, i);
      for (let ch = 0; ch < 4; ch++) {
        let v = 0;
        for (const [at, w] of taps) v += src[stride(line, at) + ch]! * w;
        dst[o + ch] = v;
      }
    }
  }
}

/** The picture enlarged by a factor: Keys bicubic (a = −0.5) on premultiplied values, horizontal pass first. */
export function enlargePicture(p: RgbaPicture, factor: number): Picture {
  const w = Math.max(1, Math.round(p.width * factor)), h = Math.max(1, Math.round(p.height * factor));
  const pre = new Float32Array(p.width * p.height * 4);
  for (let i = 0; i < p.width * p.height; i++) {
    const a = p.data[i * 4 + 3]! / 255;
    pre[i * 4] = p.data[i * 4]! * a;
    pre[i * 4 + 1] = p.data[i * 4 + 1]! * a;
    pre[i * 4 + 2] = p.data[i * 4 + 2]! * a;
    pre[i * 4 + 3] = p.data[i * 4 + 3]!;
  }
  const wide = new Float32Array(w * p.height * 4);
  resample(pre, p.width, p.height, w, (line, i) => (line * p.width + i) * 4, (line, i) => (line * w + i) * 4, wide);
  const tall = new Float32Array(w * h * 4);
  resample(wide, p.height, w, h, (line, i) => (i * w + line) * 4, (line, i) => (i * w + line) * 4, tall);
  const out = new Uint8ClampedArray(w * h * 4);
  for (let i = 0; i < w * h; i++) {
    const a = Math.round(Math.min(255, Math.max(0, tall[i * 4 + 3]!)));
    out[i * 4 + 3] = a;
    if (a > 0) for (let ch = 0; ch < 3; ch++) out[i * 4 + ch] = Math.round((tall[i * 4 + ch]! * 255) / (tall[i * 4 + 3]! || 1));
  }
  return { width: w, height: h, data: out };
}

export interface PictureAnalysis {
  /** Colours of pixels with alpha ≥ 128, counted up to 257 (257 = more than 256). */
  distinctColors: number;
  hasTransparency: boolean;
  pixelScale: number;
  looksLikePixelArt: boolean;
}

/** One value a pixel for block checks: its colour, or one shared value when mostly transparent. */
const valueAt = (p: RgbaPicture, i: number) =>
  p.data[i * 4 + 3]! < 128 ? -1 : (p.data[i * 4]! << 16) | (p.data[i * 4 + 1]! << 8) | p.data[i * 4 + 2]!;

const gcd = (a: number, b: number): number => (b === 0 ? a : gcd(b, a % b));

/** Gcd of the run lengths along some rows and columns, starting from `g`. */
function runGcd(p: RgbaPicture, g: number, rowsToScan: number[], colsToScan: number[]): number {
  const line = (at: (k: number) => number, n: number) => {
    let run = 1;
    for (let k = 1; k <= n && g !== 1; k++) {
      if (k < n && valueAt(p, at(k)) === valueAt(p, at(k - 1))) run++;
      else {
        g = gcd(g, run);
        run = 1;
      }
    }
  };
  for (const y of rowsToScan) line((x) => y * p.width + x, p.width);
  for (const x of colsToScan) line((y) => y * p.width + x, p.height);
  return g;
}

/** Whether every g × g block aligned to the grid holds one value. */
function blocksUniform(p: RgbaPicture, g: number): boolean {
  for (let y = 0; y < p.height; y++) {
    for (let x = 0; x < p.width; x++) {
      if (valueAt(p, y * p.width + x) !== valueAt(p, (y - (y % g)) * p.width + (x - (x % g)))) return false;
    }
  }
  return true;
}

/** Every `step`-th line up to n, or at most 64 evenly spaced ones. */
const spaced = (n: number, lines: number, step?: number) => {
  const out: number[] = [];
  if (step) for (let k = 0; k < n; k += step) out.push(k);
  else {
    const m = Math.min(lines, n);
    for (let k = 0; k < m; k++) out.push(Math.floor((k * n) / m));
  }
  return [...new Set(out)];
};

/** Colour count, transparency and pixel-art block size of a picture held by the session. */
export function analysePicture(p: RgbaPicture): PictureAnalysis {
  return analyse(p, (g) => runGcd(p, g, spaced(p.height, 64), spaced(p.width, 64)), gcd(p.width, p.height), 256);
}

/** Colours up to `limit`, transparency and the block size, as the pixel-art detector of the clip-art tools measures them. */
export function detectPixelArt(p: RgbaPicture, limit = 256): PictureAnalysis {
  const rowStep = Math.max(1, Math.floor(p.height / 64)), colStep = Math.max(1, Math.floor(p.width / 64));
  return analyse(p, (g) => runGcd(p, g, spaced(p.height, 0, rowStep), spaced(p.width, 0, colStep)), 0, limit);
}

function analyse(p: RgbaPicture, runs: (g: number) => number, start: number, limit: number): PictureAnalysis {
  const colours = new Set<number>();
  let hasTransparency = false;
  for (let i = 0; i < p.width * p.height; i++) {
    if (p.data[i * 4 + 3]! < 128) hasTransparency = true;
    else if (colours.size <= limit) colours.add(valueAt(p, i));
  }
  const distinctColors = Math.min(limit + 1, colours.size);
  let pixelScale = 1;
  if (distinctColors <= 64) {
    const g = runs(start) || 1;
    pixelScale = g > 1 && blocksUniform(p, g) ? g : 1;
  }
  return { distinctColors, hasTransparency, pixelScale, looksLikePixelArt: Math.max(p.width, p.height) / pixelScale <= 300 && distinctColors <= 64 };
}
