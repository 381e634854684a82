// Removing an object from the picture: the painted mask is enlarged to the
// picture and grown, a padded block around it is cut out and filled (by the
// object-removal model or by inpainting), and only the masked pixels of the
// block take the new colours. Each fill is a step that can be undone.
import type { Mask } from '../photo/background';
import type { Picture } from '../photo/picture-ops';

export type Growth = 'none' | 'little' | 'more';
export const GROWTH: Readonly<Record<Growth, number>> = Object.freeze({ none: 0, little: 0.006, more: 0.015 });

/** The side of the picture the removal works on, and of the mask painted over it. */
export const REMOVAL_PICTURE_SIDE = 3000;
export const REMOVAL_MASK_SIDE = 1024;
/** The longest side of the display copy a patch answers with. */
export const PATCH_DISPLAY_SIDE = 1600;
const MIN_PAD = 96;

export interface Box {
  x: number;
  y: number;
  width: number;
  height: number;
}

/** The mask enlarged (nearest pixel) to width × height. */
export function enlargeMask(mask: Mask, width: number, height: number): Uint8Array {
  const out = new Uint8Array(width * height);
  for (let y = 0; y < height; y++) {
    const sy = Math.min(mask.height - 1, Math.floor(((y + 0.5) * mask.height) / height));
    for (let x = 0; x < width; x++) {
      const sx = Math.min(mask.width - 1, Math.floor(((x + 0.5) * mask.width) / width));
      out[y * width + x] = mask.data[sy * mask.width + sx]!;
    }
  }
  return out;
}

/** Square dilation by `radius` pixels (a maximum over rows, then over columns). */
export function dilate(data: Uint8Array, width: number, height: number, radius: number): Uint8Array {
  if (radius <= 0) return data.slice();
  const rows = new Uint8Array(data.length);
  const out = new Uint8Array(data.length);
  for (let y = 0; y < height; y++) slidingMax(data, rows, y * width, 1, width, radius);
  for (let x = 0; x < width; x++) slidingMax(rows, out, x, width, height, radius);
  return out;
}

/** The maximum over a window of ±radius along one line: a monotonic queue keeps it linear whatever the radius. */
function slidingMax(src: Uint8Array, dst: Uint8Array, start: number, stride: number, n: number, radius: number): void {
  const queue = new Int32Array(n);
  let head = 0, tail = 0;
  for (let i = 0, j = 0; i < n; i++) {
    const hi = Math.min(n - 1, i + radius);
    for (; j <= hi; j++) {
      const v = src[start + j * stride]!;
      while (tail > head && src[start + queue[tail - 1]! * stride]! <= v) tail--;
      queue[tail++] = j;
    }
    while (queue[head]! < i - radius) head++;
    dst[start + i * stride] = src[start + queue[head]! * stride]!;
  }
}

/** The bounding box of pixels ≥ 128, or null. */
export function maskBox(data: ArrayLike<number>, width: number, height: number): Box | null {
  let x0 = width, y0 = height, x1 = -1, y1 = -1;
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      if (data[y * width + x]! < 128) continue;
      if (x < x0) x0 = x;
      if (x > x1) x1 = x;
      if (y < y0) y0 = y;
      if (y > y1) y1 = y;
    }
  }
  return x1 < 0 ? null : { x: x0, y: y0, width: x1 - x0 + 1, height: y1 - y0 + 1 };
}

export interface RemovalRegion {
  /** The block of the picture to fill, in the turned picture's pixels. */
  box: Box;
  /** The grown mask over the block, one byte a pixel. */
  mask: Uint8Array;
}

/**
 * Where to fill: the painted mask enlarged to the picture, grown by
 * round(g × longer side) + max(1, round(1 / display scale)) pixels, and the
 * box of its pixels widened by max(96, the box's longer side), clipped.
 * Null when nothing was painted.
 */
export function removalRegion(painted: Mask, width: number, height: number, growth: Growth, displayScale: number): RemovalRegion | null {
  const full = enlargeMask(painted, width, height);
  const grow = Math.round(GROWTH[growth] * Math.max(width, height)) + Math.max(1, Math.round(1 / Math.max(1e-6, displayScale)));
  const grown = dilate(full, width, height, grow);
  const inner = maskBox(grown, width, height);
  if (!inner) return null;
  const pad = Math.max(MIN_PAD, inner.width, inner.height);
  const x0 = Math.max(0, inner.x - pad), y0 = Math.max(0, inner.y - pad);
  const x1 = Math.min(width, inner.x + inner.width + pad), y1 = Math.min(height, inner.y + inner.height + pad);
  const box = { x: x0, y: y0, width: x1 - x0, height: y1 - y0 };
  const mask = new Uint8Array(box.width * box.height);
  for (let y = 0; y < box.height; y++) mask.set(grown.subarray((y0 + y) * width + x0, (y0 + y) * width + x1), y * box.width);
  return { box, mask };
}

/** A copy of the block `box` of a picture. */
export function cutBlock(picture: Picture, box: Box): Picture {
  const data = new Uint8ClampedArray(box.width * box.height * 4);
  for (let y = 0; y < box.height; y++) {
    const from = ((box.y + y) * picture.width + box.x) * 4;
    data.set(picture.data.subarray(from, from + box.width * 4), y * box.width * 4);
  }
  return { width: box.width, height: box.height, data };
}

/** Writes a block back into a picture at (x, y). */
export function pasteBlock(picture: Picture, x: number, y: number, block: Picture): void {
  for (let row = 0; row < block.height; row++) {
    picture.data.set(block.data.subarray(row * block.width * 4, (row + 1) * block.width * 4), ((y + row) * picture.width + x) * 4);
  }
}

/** The block with only its masked pixels (≥ 128) taken from the filled answer; an answer of another size fails. */
export function mergeFilled(before: Picture, filled: { width: number; height: number; data: ArrayLike<number> }, mask: Uint8Array): Picture {
  if (filled.width !== before.width || filled.height !== before.height || filled.data.length !== before.data.length) throw new Error('size changed');
  const data = new Uint8ClampedArray(before.data);
  for (let i = 0; i < mask.length; i++) {
    if (mask[i]! < 128) continue;
    for (let k = 0; k < 4; k++) data[i * 4 + k] = filled.data[i * 4 + k]!;
  }
  return { width: before.width, height: before.height, data };
}

export interface RemovalStep {
  rotation: number;
  x: number;
  y: number;
  before: Picture;
  after: Picture;
}

/** The fills made so far, for undo and redo. */
export class RemovalSteps {
  private done: RemovalStep[] = [];
  private undone: RemovalStep[] = [];

  get canUndo(): boolean {
    return this.done.length > 0;
  }

  get canRedo(): boolean {
    return this.undone.length > 0;
  }

  add(step: RemovalStep): void {
    this.done.push(step);
    this.undone = [];
  }

  /** The step to take back: its `before` block goes back into the picture. */
  undo(): RemovalStep | null {
    const step = this.done.pop() ?? null;
    if (step) this.undone.push(step);
    return step;
  }

  redo(): RemovalStep | null {
    const step = this.undone.pop() ?? null;
    if (step) this.done.push(step);
    return step;
  }

  clear(): void {
    this.done = [];
    this.undone = [];
  }
}
