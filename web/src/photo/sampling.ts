/**
 * Sampling a picture onto a grid of squares: the crop as a pixel rectangle,
 * each square's span of pixels, the alpha-weighted mean in linear light (photo
 * mode) or the centre pixel (pixel-art mode).
 */
import { channelToLinear, linearToChannel } from '../core';
import type { RgbaPicture } from './picture-checks';
import { progress, type Work } from './work';

export interface Crop {
  x: number;
  y: number;
  width: number;
  height: number;
}

export interface SampledGrid {
  cols: number;
  rows: number;
  /** 3 bytes a square, sRGB. */
  rgb: Uint8Array;
  /** 1 byte a square. */
  alpha: Uint8Array;
}

export interface PixelRect {
  left: number;
  top: number;
  width: number;
  height: number;
}

/** Linear light of each 8-bit value, looked up rather than worked out per pixel. */
const LINEAR = Float64Array.from({ length: 256 }, (_, v) => channelToLinear(v));

const clamp = (v: number, lo: number, hi: number) => (v < lo ? lo : v > hi ? hi : v);
const finiteOr0 = (v: unknown) => (typeof v === 'number' && Number.isFinite(v) ? v : 0);

/** The crop kept inside the picture: sides 0.001..1 (not finite counts as 0), the corner where the sides fit. */
export function clampedCrop(crop: Crop): Crop {
  const width = clamp(finiteOr0(crop.width), 0.001, 1), height = clamp(finiteOr0(crop.height), 0.001, 1);
  return { x: clamp(finiteOr0(crop.x), 0, 1 - width), y: clamp(finiteOr0(crop.y), 0, 1 - height), width, height };
}

/** The crop as whole pixels of a W × H picture, never empty. */
export function cropRect(crop: Crop, W: number, H: number): PixelRect {
  const { x, y, width: w, height: h } = clampedCrop(crop);
  const left = clamp(Math.round(x * W), 0, W - 1), top = clamp(Math.round(y * H), 0, H - 1);
  const right = Math.max(left + 1, Math.min(W, Math.round((x + w) * W)));
  const bottom = Math.max(top + 1, Math.min(H, Math.round((y + h) * H)));
  return { left, top, width: right - left, height: bottom - top };
}

/** Start and end (exclusive) of square c of n over a span of `length` pixels starting at `start`. */
export function squareSpan(start: number, length: number, c: number, n: number): [number, number] {
  const from = Math.floor((c * length) / n);
  const to = Math.max(Math.floor(((c + 1) * length) / n), from + 1);
  return [start + from, Math.min(start + length, start + to)];
}

/** Calls `visit` with each square's index and pixel span (ends exclusive) over the crop of a W × H picture or mask. */
export function eachSquareSpan(crop: Crop, W: number, H: number, cols: number, rows: number, visit: (i: number, x0: number, x1: number, y0: number, y1: number) => void): void {
  const rect = cropRect(crop, W, H);
  const xs = Array.from({ length: cols }, (_, c) => squareSpan(rect.left, rect.width, c, cols));
  for (let r = 0; r < rows; r++) {
    const [y0, y1] = squareSpan(rect.top, rect.height, r, rows);
    for (let c = 0; c < cols; c++) visit(r * cols + c, xs[c]![0], xs[c]![1], y0, y1);
  }
}

/** Photo sampling: each square's alpha-weighted linear-light mean and its mean alpha. */
export function* samplePhoto(p: RgbaPicture, crop: Crop, cols: number, rows: number): Work<SampledGrid> {
  const rect = cropRect(crop, p.width, p.height);
  const rgb = new Uint8Array(cols * rows * 3), alpha = new Uint8Array(cols * rows);
  const d = Math.max(1, Math.floor(262_144 / Math.max(1, rect.width * Math.ceil(rect.height / rows))));
  const xs = Array.from({ length: cols }, (_, c) => squareSpan(rect.left, rect.width, c, cols));
  const data = p.data;
  for (let r = 0; r < rows; r++) {
    const [y0, y1] = squareSpan(rect.top, rect.height, r, rows);
    for (let c = 0; c < cols; c++) {
      const [x0, x1] = xs[c]!;
      let sr = 0, sg = 0, sb = 0, sa = 0;
      for (let y = y0; y < y1; y++) {
        let at = (y * p.width + x0) * 4;
        for (let x = x0; x < x1; x++, at += 4) {
          const a = data[at + 3]!;
          if (a === 0) continue;
          sr += LINEAR[data[at]!]! * a;
          sg += LINEAR[data[at + 1]!]! * a;
          sb += LINEAR[data[at + 2]!]! * a;
          sa += a;
        }
      }
      const i = r * cols + c;
      const pixels = (y1 - y0) * (x1 - x0);
      alpha[i] = Math.round(sa / pixels);
      if (sa > 0) {
        rgb[i * 3] = linearToChannel(sr / sa);
        rgb[i * 3 + 1] = linearToChannel(sg / sa);
        rgb[i * 3 + 2] = linearToChannel(sb / sa);
      }
    }
    if ((r + 1) % d === 0) yield progress('sample', 0.1);
  }
  return { cols, rows, rgb, alpha };
}

/** Pixel-art sampling: the one pixel at each square's centre, with its own alpha. */
export function samplePixelArt(p: RgbaPicture, crop: Crop, cols: number, rows: number): SampledGrid {
  const rect = cropRect(crop, p.width, p.height);
  const rgb = new Uint8Array(cols * rows * 3), alpha = new Uint8Array(cols * rows);
  for (let r = 0; r < rows; r++) {
    const y = rect.top + Math.min(rect.height - 1, Math.floor(((r + 0.5) * rect.height) / rows));
    for (let c = 0; c < cols; c++) {
      const x = rect.left + Math.min(rect.width - 1, Math.floor(((c + 0.5) * rect.width) / cols));
      const at = (y * p.width + x) * 4, i = r * cols + c;
      rgb[i * 3] = p.data[at]!;
      rgb[i * 3 + 1] = p.data[at + 1]!;
      rgb[i * 3 + 2] = p.data[at + 2]!;
      alpha[i] = p.data[at + 3]!;
    }
  }
  return { cols, rows, rgb, alpha };
}
