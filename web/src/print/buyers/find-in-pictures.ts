/**
 * Finding a chart's grid in a scan or screenshot: where the thin lines run
 * across each axis, which of them are the tenth lines, and then the same
 * grid decoding as for a PDF. The picture is checked against the intake's
 * caps from its header before anything decodes it.
 */
import { pictureSize } from '../../photo';
import { decodeGrid, type AxisLines, type GridDecoding, type LineSet } from './decode-grid';

export const MAX_PICTURE_BYTES = 104_857_600;
export const MAX_PICTURE_SIDE = 16_384;
/** Pictures are scaled to at most this many pixels on the long side before reading. */
export const PICTURE_LONG_SIDE = 4200;

export interface GreyPicture { width: number; height: number; grey: Float32Array }

export type PictureIntake = { ok: true; width: number; height: number } | { ok: false };

/** Whether a picture file may be decoded at all: within the byte cap, a header this reads, each side within the cap. */
export function checkPictureIntake(bytes: Uint8Array): PictureIntake {
  if (bytes.length > MAX_PICTURE_BYTES) return { ok: false };
  const size = pictureSize(bytes);
  if (!size || size.width < 1 || size.height < 1 || size.width > MAX_PICTURE_SIDE || size.height > MAX_PICTURE_SIDE) return { ok: false };
  return { ok: true, width: size.width, height: size.height };
}

/** The scale that brings the long side to at most 4200 pixels. */
export function pictureScale(width: number, height: number): number {
  return Math.min(1, PICTURE_LONG_SIDE / Math.max(width, height));
}

/** Grey values of RGBA pixels composited over white. */
export function greyFromRgba(rgba: Uint8Array | Uint8ClampedArray, width: number, height: number): GreyPicture {
  const grey = new Float32Array(width * height);
  for (let i = 0; i < grey.length; i++) {
    const a = rgba[i * 4 + 3] / 255;
    const g = 0.299 * rgba[i * 4] + 0.587 * rgba[i * 4 + 1] + 0.114 * rgba[i * 4 + 2];
    grey[i] = g * a + 255 * (1 - a);
  }
  return { width, height, grey };
}

interface Profile { sums: Float64Array; counts: Float64Array }

/** Per column (across) or per row (down): summed line scores and the number of pixels scoring above 12. */
function profile(picture: GreyPicture, across: boolean): Profile {
  const { width, height, grey } = picture;
  const t = Math.max(2, Math.round(Math.min(width, height) / 800));
  const length = across ? width : height;
  const sums = new Float64Array(length);
  const counts = new Float64Array(length);
  const stride = across ? 1 : width;
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const along = across ? x : y;
      if (along < t || along + t >= length) continue;
      const i = y * width + x;
      const v = grey[i], a = grey[i - t * stride], b = grey[i + t * stride];
      let score = 0;
      if (v < a && v < b) score = Math.min(a - v, b - v);
      else if (v > a && v > b) score = Math.min(v - a, v - b);
      if (score === 0) continue;
      sums[along] += score;
      if (score > 12) counts[along]++;
    }
  }
  return { sums, counts };
}

interface Peak { pos: number; height: number; width: number }

function peaks({ sums, counts }: Profile): Peak[] {
  let highest = 0;
  for (const c of counts) highest = Math.max(highest, c);
  if (highest <= 0) return [];
  const maxima: number[] = [];
  for (let i = 1; i < counts.length - 1; i++) {
    if (counts[i] > 0.1 * highest && counts[i] >= counts[i - 1] && counts[i] > counts[i + 1]) maxima.push(counts[i]);
  }
  maxima.sort((a, b) => b - a);
  const threshold = 0.55 * (maxima[6] ?? maxima[0] ?? highest);
  const out: Peak[] = [];
  for (let i = 0; i < counts.length; i++) {
    if (counts[i] <= threshold) continue;
    let end = i;
    let top = 0;
    while (end < counts.length && counts[end] > threshold) top = Math.max(top, counts[end++]);
    // The half-height width, and the pixel either side of it: a line that falls
    // between two pixels scores partly in each, and the centroid keeps that fraction.
    let first = -1, last = -1;
    for (let k = i; k < end; k++) if (counts[k] >= top / 2) { if (first < 0) first = k; last = k; }
    const wide = last - first + 1;
    let weight = 0, moment = 0;
    for (let k = Math.max(0, first - 1); k <= Math.min(counts.length - 1, last + 1); k++) {
      weight += sums[k];
      moment += sums[k] * k;
    }
    if (weight > 0) out.push({ pos: moment / weight, height: top, width: wide });
    i = end;
  }
  return out;
}

function mean(values: number[]): number {
  return values.reduce((a, b) => a + b, 0) / Math.max(1, values.length);
}

/** The grid lines of one axis: the longest chain at even spacing, its tenth lines and ends strong. */
function axisFromPeaks(found: Peak[]): AxisLines {
  const none = { positions: [], strong: [] };
  if (found.length < 12) return none;
  const gaps = found.slice(1).map((p, i) => p.pos - found[i].pos).sort((a, b) => a - b);
  const spacing = gaps[Math.floor(gaps.length / 2)];
  if (!(spacing > 2)) return none;
  let best: { lines: Peak[]; cells: number[] } = { lines: [], cells: [] };
  let chain: Peak[] = [];
  let cells: number[] = [];
  for (const peak of found) {
    const last = chain[chain.length - 1];
    if (last) {
      const gap = (peak.pos - last.pos) / spacing;
      const whole = Math.round(gap);
      if (whole >= 1 && whole <= 3 && Math.abs(gap - whole) <= 0.2) {
        chain.push(peak);
        cells.push(cells[cells.length - 1] + whole);
        continue;
      }
    }
    if (chain.length > best.lines.length) best = { lines: chain, cells };
    chain = [peak];
    cells = [0];
  }
  if (chain.length > best.lines.length) best = { lines: chain, cells };
  if (best.lines.length < 12) return none;
  // The tenth lines stand out from the others by their strength and width.
  const phases = Array.from({ length: 10 }, () => ({ heights: [] as number[], widths: [] as number[] }));
  for (let i = 1; i < best.lines.length - 1; i++) {
    const phase = phases[best.cells[i] % 10];
    phase.heights.push(Math.log(Math.max(1, best.lines[i].height)));
    phase.widths.push(best.lines[i].width);
  }
  const features = phases.map((p) => (p.heights.length ? [mean(p.heights), mean(p.widths)] : null));
  let tenth = -1, farthest = -Infinity;
  features.forEach((feature, phase) => {
    if (!feature) return;
    const others = features.filter((f, k): f is number[] => f !== null && k !== phase);
    if (others.length === 0) return;
    let distance = 0;
    for (let d = 0; d < 2; d++) {
      const m = mean(others.map((o) => o[d]));
      const sd = Math.sqrt(mean(others.map((o) => (o[d] - m) ** 2)));
      distance += ((feature[d] - m) / Math.max(sd, 1e-3)) ** 2;
    }
    if (distance > farthest) { farthest = distance; tenth = phase; }
  });
  const last = best.lines.length - 1;
  return {
    positions: best.lines.map((p) => p.pos),
    strong: best.lines.map((_, i) => i === 0 || i === last || best.cells[i] % 10 === tenth),
  };
}

/** The grid lines of one picture. */
export function pictureLines(picture: GreyPicture): LineSet {
  return { vertical: axisFromPeaks(peaks(profile(picture, true))), horizontal: axisFromPeaks(peaks(profile(picture, false))) };
}

/** The copy id the pictures' grids carry, or null. */
export function findBuyerMarkInPictures(pictures: readonly GreyPicture[]): GridDecoding | null {
  return decodeGrid(pictures.map(pictureLines));
}

/**
 * A picture file to grey values in the web view: refused from its header
 * past the intake's caps, else decoded and scaled to at most 4200 pixels on
 * the long side. Null when it cannot be read.
 */
export async function decodeGreyPicture(bytes: Uint8Array): Promise<GreyPicture | null> {
  const intake = checkPictureIntake(bytes);
  if (!intake.ok || typeof createImageBitmap !== 'function') return null;
  let bitmap: ImageBitmap;
  try {
    bitmap = await createImageBitmap(new Blob([bytes as Uint8Array<ArrayBuffer>]));
  } catch {
    return null;
  }
  try {
    const scale = pictureScale(bitmap.width, bitmap.height);
    const width = Math.max(1, Math.round(bitmap.width * scale));
    const height = Math.max(1, Math.round(bitmap.height * scale));
    const canvas = typeof OffscreenCanvas === 'function' ? new OffscreenCanvas(width, height) : Object.assign(document.createElement('canvas'), { width, height });
    const context = canvas.getContext('2d') as CanvasRenderingContext2D | OffscreenCanvasRenderingContext2D | null;
    if (!context) return null;
    context.drawImage(bitmap, 0, 0, width, height);
    return greyFromRgba(context.getImageData(0, 0, width, height).data, width, height);
  } catch {
    return null;
  } finally {
    bitmap.close();
  }
}
