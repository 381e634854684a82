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

/** The 12-bit bins of a row read as whole pixels (R in the low byte, alpha in the high one); NONE where alpha is below 128. */
function fillRowFromWords(bins: Uint16Array, to: number, words: Uint32Array, from: number, width: number): void {
  for (let x = 0; x < width; x++) {
    const v = words[from + x]!;
    bins[to + x] = v >>> 24 >= 128 ? ((v & 0xf0) << 4) | ((v >>> 8) & 0xf0) | ((v >>> 20) & 0x0f) : NONE;
  }
}

/** Counts one row of the crop into the bins; answers its opaque pixels. Kept out of the generator so it is compiled hot. */
function countRow(
  bins: Uint16Array, width: number, height: number, y: number, sx: number, sy: number, data: ArrayLike<number>, start: number,
  count: Int32Array, thin: Int32Array, sumR: Float64Array, sumG: Float64Array, sumB: Float64Array,
): number {
  const rowUp = y - sy >= 0 ? (y - sy) * width : -1, rowDown = y + sy < height ? (y + sy) * width : -1, row = y * width;
  let opaque = 0;
  for (let x = 0, at = start; x < width; x++, at += 4) {
    const bin = bins[row + x]!;
    if (bin === NONE) continue;
    opaque++;
    count[bin]!++;
    sumR[bin]! += data[at]!;
    sumG[bin]! += data[at + 1]!;
    sumB[bin]! += data[at + 2]!;
    const xl = x - sx, xr = x + sx;
    // Thin: one of the eight pixels half a square away is off the crop, transparent or of another bin.
    if (rowUp < 0 || rowDown < 0 || xl < 0 || xr >= width ||
      bins[rowUp + xl] !== bin || bins[rowUp + x] !== bin || bins[rowUp + xr] !== bin ||
      bins[row + xl] !== bin || bins[row + xr] !== bin ||
      bins[rowDown + xl] !== bin || bins[rowDown + x] !== bin || bins[rowDown + xr] !== bin) thin[bin]!++;
  }
  return opaque;
}

/** The line colour of the crop, or null when it has no thin dark strokes. Yields every 65,536 pixels. */
export function* findLineColour(p: RgbaPicture, crop: Crop, cols: number, rows: number): Generator<null, { r: number; g: number; b: number } | null, void> {
  const rect = cropRect(crop, p.width, p.height);
  const { left, top, width, height } = rect;
  const bins = new Uint16Array(width * height);
  const data = p.data;
  let opaque = 0, lumSum = 0;
  const count = new Int32Array(4096), thin = new Int32Array(4096), sum = new Float64Array(4096 * 3);
  const words = LITTLE_ENDIAN && data.byteOffset % 4 === 0 ? new Uint32Array(data.buffer, data.byteOffset, p.width * p.height) : null;
  for (let y = 0; y < height; y++) {
    if (words) fillRowFromWords(bins, y * width, words, (top + y) * p.width + left, width);
    else {
      let at = ((top + y) * p.width + left) * 4;
      for (let x = 0; x < width; x++, at += 4) {
        bins[y * width + x] = data[at + 3]! >= 128 ? ((data[at]! >> 4) << 8) | ((data[at + 1]! >> 4) << 4) | (data[at + 2]! >> 4) : NONE;
      }
    }
  }
  const sx = Math.max(1, Math.floor(width / cols / 2)), sy = Math.max(1, Math.floor(height / rows / 2));
  const sumR = new Float64Array(4096), sumG = new Float64Array(4096), sumB = new Float64Array(4096);
  let done = 0;
  for (let y = 0; y < height; y++) {
    opaque += countRow(bins, width, height, y, sx, sy, data, ((top + y) * p.width + left) * 4, count, thin, sumR, sumG, sumB);
    done += width;
    if (done >= BLOCK) {
      done = 0;
      yield null;
    }
  }
  for (let bin = 0; bin < 4096; bin++) {
    sum[bin * 3] = sumR[bin]!;
    sum[bin * 3 + 1] = sumG[bin]!;
    sum[bin * 3 + 2] = sumB[bin]!;
    lumSum += byteLuminance(sumR[bin]!, sumG[bin]!, sumB[bin]!);
  }
  if (!opaque) return null;
  const least = Math.max(6, 0.002 * opaque);
  let pick = -1, pickLum = Infinity;
  for (let bin = 0; bin < 4096; bin++) {
    const n = count[bin]!;
    if (n < least || thin[bin]! < 0.6 * n) continue;
    const lum = byteLuminance(sum[bin * 3]! / n, sum[bin * 3 + 1]! / n, sum[bin * 3 + 2]! / n);
    if (lum < pickLum) {
      pickLum = lum;
      pick = bin;
    }
  }
  if (pick < 0 || pickLum > 110 || lumSum / opaque - pickLum < 35) return null;
  const n = count[pick]!;
  return { r: Math.round(sum[pick * 3]! / n), g: Math.round(sum[pick * 3 + 1]! / n), b: Math.round(sum[pick * 3 + 2]! / n) };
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
