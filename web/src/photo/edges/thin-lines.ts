/**
 * The thin dark line finder: the darkest colour of the picture that lies
 * mostly in thin strokes is taken as the line colour, and the squares it
 * covers enough take it and are kept from later passes.
 */
import type { RgbaPicture } from '../picture-checks';
import { cropRect, squareSpan, type Crop, type SampledGrid } from '../sampling';

const NONE = 0xffff;
const BLOCK = 65_536;

export const byteLuminance = (r: number, g: number, b: number) => 0.2126 * r + 0.7152 * g + 0.0722 * b;

const LITTLE_ENDIAN = new Uint8Array(Uint32Array.of(1).buffer)[0] === 1;

/** Bins of one row of the crop, with their counts and colour sums; answers the row's opaque pixels. */
function binRow(
  bins: Uint16Array, to: number, data: ArrayLike<number>, words: Uint32Array | null, from: number, width: number,
  count: Int32Array, sumR: Float64Array, sumG: Float64Array, sumB: Float64Array,
): number {
  let opaque = 0;
  for (let x = 0; x < width; x++) {
    let r: number, g: number, b: number, a: number;
    if (words) {
      // Whole pixels: red in the low byte, alpha in the high one.
      const v = words[from + x]!;
      r = v & 0xff;
      g = (v >>> 8) & 0xff;
      b = (v >>> 16) & 0xff;
      a = v >>> 24;
    } else {
      const at = (from + x) * 4;
      r = data[at]!;
      g = data[at + 1]!;
      b = data[at + 2]!;
      a = data[at + 3]!;
    }
    if (a < 128) {
      bins[to + x] = NONE;
      continue;
    }
    const bin = ((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4);
    bins[to + x] = bin;
    opaque++;
    count[bin]!++;
    sumR[bin]! += r;
    sumG[bin]! += g;
    sumB[bin]! += b;
  }
  return opaque;
}

/** Counts the thin pixels of one row among the bins still in question. Kept out of the generator so it is compiled hot. */
function thinRow(bins: Uint16Array, width: number, height: number, y: number, sx: number, sy: number, asked: Uint8Array, thin: Int32Array): void {
  const rowUp = y - sy >= 0 ? (y - sy) * width : -1, rowDown = y + sy < height ? (y + sy) * width : -1, row = y * width;
  for (let x = 0; x < width; x++) {
    const bin = bins[row + x]!;
    if (bin === NONE || !asked[bin]) continue;
    const xl = x - sx, xr = x + sx;
    // Thin: one of the eight pixels half a square away is off the crop, transparent or of another bin.
    if (rowUp < 0 || rowDown < 0 || xl < 0 || xr >= width ||
      bins[row + xl] !== bin || bins[row + xr] !== bin ||
      bins[rowUp + xl] !== bin || bins[rowUp + x] !== bin || bins[rowUp + xr] !== bin ||
      bins[rowDown + xl] !== bin || bins[rowDown + x] !== bin || bins[rowDown + xr] !== bin) thin[bin]!++;
  }
}

/**
 * The line colour of the crop, or null when it has no thin dark strokes.
 * Only bins that could still be the answer (common enough, dark enough, far
 * enough below the picture's mean) are tested for thinness. Yields every
 * 65,536 pixels.
 */
export function* findLineColour(p: RgbaPicture, crop: Crop, cols: number, rows: number): Generator<null, { r: number; g: number; b: number } | null, void> {
  const { left, top, width, height } = cropRect(crop, p.width, p.height);
  const bins = new Uint16Array(width * height);
  const data = p.data;
  const count = new Int32Array(4096), thin = new Int32Array(4096);
  const sumR = new Float64Array(4096), sumG = new Float64Array(4096), sumB = new Float64Array(4096);
  const words = LITTLE_ENDIAN && data.byteOffset % 4 === 0 ? new Uint32Array(data.buffer, data.byteOffset, p.width * p.height) : null;
  let opaque = 0, done = 0;
  for (let y = 0; y < height; y++) {
    opaque += binRow(bins, y * width, data, words, (top + y) * p.width + left, width, count, sumR, sumG, sumB);
    done += width;
    if (done >= BLOCK) {
      done = 0;
      yield null;
    }
  }
  if (!opaque) return null;
  let lumSum = 0;
  for (let bin = 0; bin < 4096; bin++) lumSum += byteLuminance(sumR[bin]!, sumG[bin]!, sumB[bin]!);
  const meanLum = lumSum / opaque;
  const least = Math.max(6, 0.002 * opaque);
  const lumOf = (bin: number) => byteLuminance(sumR[bin]! / count[bin]!, sumG[bin]! / count[bin]!, sumB[bin]! / count[bin]!);
  // The darkest thin bin must pass both tests; a bin failing them can never be it.
  const asked = new Uint8Array(4096);
  let anyAsked = false;
  for (let bin = 0; bin < 4096; bin++) {
    if (count[bin]! < least) continue;
    const lum = lumOf(bin);
    if (lum <= 110 && meanLum - lum >= 35) {
      asked[bin] = 1;
      anyAsked = true;
    }
  }
  if (!anyAsked) return null;
  const sx = Math.max(1, Math.floor(width / cols / 2)), sy = Math.max(1, Math.floor(height / rows / 2));
  for (let y = 0; y < height; y++) {
    thinRow(bins, width, height, y, sx, sy, asked, thin);
    done += width;
    if (done >= BLOCK) {
      done = 0;
      yield null;
    }
  }
  let pick = -1, pickLum = Infinity;
  for (let bin = 0; bin < 4096; bin++) {
    if (!asked[bin] || thin[bin]! < 0.6 * count[bin]!) continue;
    const lum = lumOf(bin);
    if (lum < pickLum) {
      pickLum = lum;
      pick = bin;
    }
  }
  if (pick < 0) return null;
  const n = count[pick]!;
  return { r: Math.round(sumR[pick]! / n), g: Math.round(sumG[pick]! / n), b: Math.round(sumB[pick]! / n) };
}

/**
 * Marks the squares the line colour covers enough (not `guard` squares),
 * gives them the line colour and answers them (1).
 */
export function* markLineSquares(p: RgbaPicture, crop: Crop, grid: SampledGrid, colour: { r: number; g: number; b: number }, guard: Uint8Array | null): Generator<null, Uint8Array, void> {
  const { cols, rows } = grid;
  const rect = cropRect(crop, p.width, p.height);
  const lines = new Uint8Array(cols * rows);
  const data = p.data;
  const xs = Array.from({ length: cols }, (_, c) => squareSpan(rect.left, rect.width, c, cols));
  let done = 0;
  for (let r = 0; r < rows; r++) {
    const [y0, y1] = squareSpan(rect.top, rect.height, r, rows);
    for (let c = 0; c < cols; c++) {
      const i = r * cols + c;
      const [x0, x1] = xs[c]!;
      if (guard && guard[i]) continue;
      let coverage = 0, near = 0;
      for (let y = y0; y < y1; y++) {
        let at = (y * p.width + x0) * 4;
        for (let x = x0; x < x1; x++, at += 4) {
          const a = data[at + 3]! / 255;
          coverage += a;
          if (Math.abs(data[at]! - colour.r) <= 32 && Math.abs(data[at + 1]! - colour.g) <= 32 && Math.abs(data[at + 2]! - colour.b) <= 32) near += a;
        }
      }
      const area = (y1 - y0) * (x1 - x0);
      done += area;
      if (near / area >= (coverage / area < 0.75 ? 0.5 : 0.3)) {
        lines[i] = 1;
        grid.rgb[i * 3] = colour.r;
        grid.rgb[i * 3 + 1] = colour.g;
        grid.rgb[i * 3 + 2] = colour.b;
      }
      if (done >= BLOCK) {
        done = 0;
        yield null;
      }
    }
  }
  return lines;
}
