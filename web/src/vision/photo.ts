// What the vision tools share: the photo they get, its linear-light working
// copy, medians and outlines of block regions.
import { channelToLinear } from '../core';

export interface RgbaPhoto {
  width: number;
  height: number;
  data: Uint8ClampedArray | Uint8Array;
}

/** A linear-light copy: three floats per pixel. */
export interface LinearImage {
  width: number;
  height: number;
  rgb: Float32Array;
  /** Source pixels per working pixel along each side. */
  scale: number;
}

/** Area average in linear light so the longer side is at most `longest` pixels. */
export function linearWorkingCopy(photo: RgbaPhoto, longest: number): LinearImage {
  const scale = Math.max(1, Math.max(photo.width, photo.height) / longest);
  const width = Math.max(1, Math.round(photo.width / scale));
  const height = Math.max(1, Math.round(photo.height / scale));
  const rgb = new Float32Array(width * height * 3);
  for (let y = 0; y < height; y++) {
    const y0 = Math.floor((y * photo.height) / height), y1 = Math.max(y0 + 1, Math.floor(((y + 1) * photo.height) / height));
    for (let x = 0; x < width; x++) {
      const x0 = Math.floor((x * photo.width) / width), x1 = Math.max(x0 + 1, Math.floor(((x + 1) * photo.width) / width));
      let r = 0, g = 0, b = 0, n = 0;
      for (let sy = y0; sy < y1; sy++) {
        for (let sx = x0; sx < x1; sx++) {
          const o = (sy * photo.width + sx) * 4;
          r += channelToLinear(photo.data[o]!);
          g += channelToLinear(photo.data[o + 1]!);
          b += channelToLinear(photo.data[o + 2]!);
          n++;
        }
      }
      const o = (y * width + x) * 3;
      rgb[o] = r / n;
      rgb[o + 1] = g / n;
      rgb[o + 2] = b / n;
    }
  }
  return { width, height, rgb, scale };
}

/** Luminance for gauge work: area-averaged to fit `longest` pixels, 0.299 R + 0.587 G + 0.114 B of the bytes. */
export interface GrayImage {
  width: number;
  height: number;
  v: Float32Array;
  /** Photo pixels per image pixel. */
  scale: number;
}

export function luminanceImage(photo: RgbaPhoto, longest: number): GrayImage {
  const scale = Math.max(1, Math.max(photo.width, photo.height) / longest);
  const width = Math.max(1, Math.round(photo.width / scale));
  const height = Math.max(1, Math.round(photo.height / scale));
  const v = new Float32Array(width * height);
  for (let y = 0; y < height; y++) {
    const y0 = Math.floor((y * photo.height) / height), y1 = Math.max(y0 + 1, Math.floor(((y + 1) * photo.height) / height));
    for (let x = 0; x < width; x++) {
      const x0 = Math.floor((x * photo.width) / width), x1 = Math.max(x0 + 1, Math.floor(((x + 1) * photo.width) / width));
      let sum = 0, n = 0;
      for (let sy = y0; sy < y1; sy++) {
        for (let sx = x0; sx < x1; sx++) {
          const o = (sy * photo.width + sx) * 4;
          sum += 0.299 * photo.data[o]! + 0.587 * photo.data[o + 1]! + 0.114 * photo.data[o + 2]!;
          n++;
        }
      }
      v[y * width + x] = sum / n;
    }
  }
  return { width, height, v, scale };
}

export function median(values: number[]): number {
  if (values.length === 0) return 0;
  const s = [...values].sort((a, b) => a - b);
  const m = s.length >> 1;
  return s.length % 2 ? s[m]! : (s[m - 1]! + s[m]!) / 2;
}

/** Per-channel median of linear colours. */
export function channelMedian(colours: readonly (readonly [number, number, number])[]): [number, number, number] {
  return [0, 1, 2].map((c) => median(colours.map((p) => p[c]!))) as [number, number, number];
}

/** Segments [x0, y0, x1, y1] (fractions of the photo) along the outer edges of a region of blocks. */
export function regionOutline(inRegion: (bx: number, by: number) => boolean, blocksX: number, blocksY: number, blockW: number, blockH: number): number[][] {
  const out: number[][] = [];
  const fx = (bx: number) => Math.min(1, bx * blockW);
  const fy = (by: number) => Math.min(1, by * blockH);
  for (let by = 0; by < blocksY; by++) {
    for (let bx = 0; bx < blocksX; bx++) {
      if (!inRegion(bx, by)) continue;
      if (by === 0 || !inRegion(bx, by - 1)) out.push([fx(bx), fy(by), fx(bx + 1), fy(by)]);
      if (by === blocksY - 1 || !inRegion(bx, by + 1)) out.push([fx(bx), fy(by + 1), fx(bx + 1), fy(by + 1)]);
      if (bx === 0 || !inRegion(bx - 1, by)) out.push([fx(bx), fy(by), fx(bx), fy(by + 1)]);
      if (bx === blocksX - 1 || !inRegion(bx + 1, by)) out.push([fx(bx + 1), fy(by), fx(bx + 1), fy(by + 1)]);
    }
  }
  return out;
}
