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

/**
 * The photo area-averaged so its longer side is at most `longest` pixels,
 * `channels` values per pixel, each source pixel read by `read` into `sum`.
 */
function areaAverage(photo: RgbaPhoto, longest: number, channels: number, read: (data: RgbaPhoto['data'], o: number, sum: Float64Array) => void) {
  const scale = Math.max(1, Math.max(photo.width, photo.height) / longest);
  const width = Math.max(1, Math.round(photo.width / scale));
  const height = Math.max(1, Math.round(photo.height / scale));
  const out = new Float32Array(width * height * channels);
  const sum = new Float64Array(channels);
  for (let y = 0; y < height; y++) {
    const y0 = Math.floor((y * photo.height) / height), y1 = Math.max(y0 + 1, Math.floor(((y + 1) * photo.height) / height));
    for (let x = 0; x < width; x++) {
      const x0 = Math.floor((x * photo.width) / width), x1 = Math.max(x0 + 1, Math.floor(((x + 1) * photo.width) / width));
      sum.fill(0);
      for (let sy = y0; sy < y1; sy++) for (let sx = x0; sx < x1; sx++) read(photo.data, (sy * photo.width + sx) * 4, sum);
      const n = (y1 - y0) * (x1 - x0);
      for (let c = 0; c < channels; c++) out[(y * width + x) * channels + c] = sum[c]! / n;
    }
  }
  return { width, height, values: out, scale };
}

/** Area average in linear light so the longer side is at most `longest` pixels. */
export function linearWorkingCopy(photo: RgbaPhoto, longest: number): LinearImage {
  const { width, height, values, scale } = areaAverage(photo, longest, 3, (data, o, sum) => {
    sum[0]! += channelToLinear(data[o]!);
    sum[1]! += channelToLinear(data[o + 1]!);
    sum[2]! += channelToLinear(data[o + 2]!);
  });
  return { width, height, rgb: values, scale };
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
  const { width, height, values, scale } = areaAverage(photo, longest, 1, (data, o, sum) => {
    sum[0]! += 0.299 * data[o]! + 0.587 * data[o + 1]! + 0.114 * data[o + 2]!;
  });
  return { width, height, v: values, scale };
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
