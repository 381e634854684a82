// Painting on a mask with a round brush, with a bounded undo history: the
// subject touch-up (keep and remove strokes) and the object-removal mask
// both use it. Pure data; the views turn pointer moves into points.
import type { Mask } from '../photo/background';

export type BrushSize = 'small' | 'medium' | 'large';
export const BRUSH_SIZES: readonly BrushSize[] = ['small', 'medium', 'large'];

/** Brush radii as fractions of the mask's longer side. */
export const TOUCH_UP_RADII: Readonly<Record<BrushSize, number>> = Object.freeze({ small: 0.012, medium: 0.028, large: 0.06 });
export const REMOVAL_RADII: Readonly<Record<BrushSize, number>> = Object.freeze({ small: 0.008, medium: 0.016, large: 0.03 });

/** Touch-up layer values, one a mask pixel. */
export const NONE = 0, KEEP = 1, REMOVE = 2;

export function brushRadius(size: BrushSize, radii: Readonly<Record<BrushSize, number>>, width: number, height: number): number {
  return radii[size] * Math.max(width, height);
}

/** Sets every pixel whose centre lies within `r` (at least half a pixel) of (cx, cy). */
export function stampDisc(layer: Uint8Array, width: number, height: number, cx: number, cy: number, r: number, value: number): void {
  const radius = Math.max(0.5, r);
  const x0 = Math.max(0, Math.floor(cx - radius)), x1 = Math.min(width - 1, Math.ceil(cx + radius));
  const y0 = Math.max(0, Math.floor(cy - radius)), y1 = Math.min(height - 1, Math.ceil(cy + radius));
  const r2 = radius * radius;
  for (let y = y0; y <= y1; y++) {
    const dy = y + 0.5 - cy;
    for (let x = x0; x <= x1; x++) {
      const dx = x + 0.5 - cx;
      if (dx * dx + dy * dy <= r2) layer[y * width + x] = value;
    }
  }
}

/**
 * One stroke through `points` (mask pixels): a disc at the first point and
 * discs along each segment every max(0.5, r / 2) pixels, so fast moves leave
 * no gaps.
 */
export function stampStroke(layer: Uint8Array, width: number, height: number, points: readonly (readonly [number, number])[], r: number, value: number): void {
  const first = points[0];
  if (!first || !points.every(([x, y]) => Number.isFinite(x) && Number.isFinite(y))) return;
  stampDisc(layer, width, height, first[0], first[1], r, value);
  const spacing = Math.max(0.5, r / 2);
  for (let i = 1; i < points.length; i++) {
    const [ax, ay] = points[i - 1]!;
    const [bx, by] = points[i]!;
    const length = Math.hypot(bx - ax, by - ay);
    const steps = Math.max(1, Math.ceil(length / spacing));
    for (let s = 1; s <= steps; s++) stampDisc(layer, width, height, ax + ((bx - ax) * s) / steps, ay + ((by - ay) * s) / steps, r, value);
  }
}

/**
 * A paint layer with undo (and redo) of whole strokes. Each step keeps the
 * layer as it was before, so at most `limit` copies of a mask of at most
 * 1,024 pixels a side are held.
 */
export class PaintLayer {
  readonly data: Uint8Array;
  private readonly undos: Uint8Array[] = [];
  private readonly redos: Uint8Array[] = [];

  constructor(
    readonly width: number,
    readonly height: number,
    private readonly limit: number,
  ) {
    this.data = new Uint8Array(width * height);
  }

  get canUndo(): boolean {
    return this.undos.length > 0;
  }

  get canRedo(): boolean {
    return this.redos.length > 0;
  }

  get empty(): boolean {
    return !this.data.some((v) => v !== NONE);
  }

  private remember(): void {
    this.undos.push(this.data.slice());
    if (this.undos.length > this.limit) this.undos.shift();
    this.redos.length = 0;
  }

  /** Paints one stroke as one undo step. */
  stroke(points: readonly (readonly [number, number])[], r: number, value: number): void {
    if (points.length === 0) return;
    this.remember();
    stampStroke(this.data, this.width, this.height, points, r, value);
  }

  /** Clears every edit; undoable like a stroke. */
  clear(): void {
    if (this.empty) return;
    this.remember();
    this.data.fill(NONE);
  }

  undo(): boolean {
    const before = this.undos.pop();
    if (!before) return false;
    this.redos.push(this.data.slice());
    this.data.set(before);
    return true;
  }

  redo(): boolean {
    const after = this.redos.pop();
    if (!after) return false;
    this.undos.push(this.data.slice());
    this.data.set(after);
    return true;
  }
}

/** The found mask with keep pixels set to 255 and remove pixels to 0 (a new mask). */
export function touchedUpMask(found: Mask, edits: Uint8Array): Mask {
  const data = new Uint8Array(found.data);
  for (let i = 0; i < data.length; i++) {
    const e = edits[i];
    if (e === KEEP) data[i] = 255;
    else if (e === REMOVE) data[i] = 0;
  }
  return { width: found.width, height: found.height, data };
}

/** The size of a mask of at most `maxSide` pixels on its longer side for a picture. */
export function paintSize(width: number, height: number, maxSide: number): { width: number; height: number } {
  const f = Math.min(1, maxSide / Math.max(width, height));
  return { width: Math.max(1, Math.round(width * f)), height: Math.max(1, Math.round(height * f)) };
}
