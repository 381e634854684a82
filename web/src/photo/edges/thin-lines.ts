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

/** The line colour of the crop, or null when it has no thin dark strokes. Yields every 65,536 pixels. */
export function* findLineColour(p: RgbaPicture, crop: Crop, cols: number, rows: number): Generator<null, { r: number; g: number; b: number } | null, void> {
  const rect = cropRect(crop, p.width, p.height);
  const { left, top, width, height } = rect;
  const bins = new Uint16Array(width * height);
  const data = p.data;
  let opaque = 0, lumSum = 0;
  const count = new Float64Array(4096), thin = new Float64Array(4096), sum = new Float64Array(4096 * 3);
  for (let y = 0; y < height; y++) {
    let at = ((top + y) * p.width + left) * 4;
    for (let x = 0; x < width; x++, at += 4) {
      bins[y * width + x] = data[at + 3]! >= 128 ? ((data[at]! >> 4) << 8) | ((data[at + 1]! >> 4) << 4) | (data[at + 2]! >> 4) : NONE;
    }
  }
  const sx = Math.max(1, Math.floor(width / cols / 2)), sy = Math.max(1, Math.floor(height / rows / 2));
  let done = 0;
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const i = y * width + x;
      const bin = bins[i]!;
      if (bin === NONE) continue;
      const at = ((top + y) * p.width + left + x) * 4;
      opaque++;
      count[bin]!++;
      sum[bin * 3]! += data[at]!;
      sum[bin * 3 + 1]! += data[at + 1]!;
      sum[bin * 3 + 2]! += data[at + 2]!;
      lumSum += byteLuminance(data[at]!, data[at + 1]!, data[at + 2]!);
      let isThin = false;
      for (let dy = -1; dy <= 1 && !isThin; dy++) {
        const yy = y + dy * sy;
        for (let dx = -1; dx <= 1; dx++) {
          if (!dx && !dy) continue;
          const xx = x + dx * sx;
          if (yy < 0 || xx < 0 || yy >= height || xx >= width || bins[yy * width + xx] !== bin) {
            isThin = true;
            break;
          }
        }
      }
      if (isThin) thin[bin]!++;
      if (++done % BLOCK === 0) yield null;
    }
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
