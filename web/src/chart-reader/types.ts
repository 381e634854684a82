/** The picture and image records every step of the chart reader passes around. */

/** RGBA bytes, row-major, top row first. */
export interface Picture {
  readonly width: number;
  readonly height: number;
  readonly data: Uint8Array | Uint8ClampedArray;
}

/** One 32-bit float per pixel, 0 to 255, row-major. */
export interface GreyImage {
  readonly width: number;
  readonly height: number;
  readonly v: Float32Array;
}

/** One byte per pixel, 0 or 1. */
export interface Mask {
  readonly width: number;
  readonly height: number;
  readonly m: Uint8Array;
}

/** [x, y] in continuous pixel coordinates: pixel (i, j) covers [i, i + 1) × [j, j + 1). */
export type Point = [number, number];

/** Top-left, top-right, bottom-right, bottom-left. */
export type Quad = [Point, Point, Point, Point];

/** Row-major 3 × 3, normalised so that the last entry is 1. */
export type Homography = Float64Array;

export function greyImage(width: number, height: number): GreyImage {
  return { width, height, v: new Float32Array(width * height) };
}

export function emptyMask(width: number, height: number): Mask {
  return { width, height, m: new Uint8Array(width * height) };
}

/** True when a picture's size is usable and its bytes cover it. */
export function pictureIsWhole(p: Picture): boolean {
  return Number.isInteger(p.width) && Number.isInteger(p.height) && p.width > 0 && p.height > 0 &&
    p.data.length >= p.width * p.height * 4;
}
