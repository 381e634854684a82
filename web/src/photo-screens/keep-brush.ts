// The keep brush of kept details: protect and erase strokes as discs over the
// picture (fractions of it), 40 undo steps with redo, and the hints the
// screen gives from the protect mask, the faces and the chart's size.
import type { KeepStroke, ProtectMask, ScreenFace } from './keep-details';
import type { BrushSize } from './mask-brush';

export const KEEP_RADII: Readonly<Record<BrushSize, number>> = Object.freeze({ small: 0.015, medium: 0.035, large: 0.07 });
export const KEEP_UNDO_STEPS = 40;

export type KeepMode = 'protect' | 'erase';

/**
 * One stroke's discs: the points (fractions of a width × height picture)
 * with discs added along each segment every half radius, so a fast stroke
 * leaves no gaps, and consecutive duplicates dropped.
 */
export function strokeDiscs(points: readonly (readonly [number, number])[], r: number, mode: KeepMode, width: number, height: number): KeepStroke[] {
  const long = Math.max(width, height);
  const sx = width / long, sy = height / long;
  const out: KeepStroke[] = [];
  const push = (x: number, y: number) => {
    const last = out[out.length - 1];
    if (last && last.x === x && last.y === y) return;
    out.push({ x, y, r, mode });
  };
  const spacing = Math.max(1e-4, r / 2);
  points.forEach(([x, y], i) => {
    if (!Number.isFinite(x) || !Number.isFinite(y)) return;
    const prev = i > 0 ? points[i - 1] : undefined;
    if (prev && Number.isFinite(prev[0]) && Number.isFinite(prev[1])) {
      const steps = Math.ceil(Math.hypot((x - prev[0]) * sx, (y - prev[1]) * sy) / spacing);
      for (let s = 1; s < steps; s++) push(prev[0] + ((x - prev[0]) * s) / steps, prev[1] + ((y - prev[1]) * s) / steps);
    }
    push(x, y);
  });
  return out;
}

/** The strokes painted so far, with undo (at most 40 earlier states) and redo. */
export class KeepBrush {
  strokes: readonly KeepStroke[] = [];
  private undos: (readonly KeepStroke[])[] = [];
  private redos: (readonly KeepStroke[])[] = [];

  get canUndo(): boolean {
    return this.undos.length > 0;
  }

  get canRedo(): boolean {
    return this.redos.length > 0;
  }

  add(discs: readonly KeepStroke[]): boolean {
    if (discs.length === 0) return false;
    this.undos.push(this.strokes);
    if (this.undos.length > KEEP_UNDO_STEPS) this.undos.shift();
    this.redos = [];
    this.strokes = [...this.strokes, ...discs];
    return true;
  }

  undo(): boolean {
    const before = this.undos.pop();
    if (!before) return false;
    this.redos.push(this.strokes);
    this.strokes = before;
    return true;
  }

  redo(): boolean {
    const after = this.redos.pop();
    if (!after) return false;
    this.undos.push(this.strokes);
    this.strokes = after;
    return true;
  }

  /** Strokes and their history go (a new rotation or picture). */
  clear(): void {
    this.strokes = [];
    this.undos = [];
    this.redos = [];
  }
}

/** The share of the protect mask that is protected (pixels ≥ 128). */
export function protectedShare(mask: ProtectMask): number {
  let n = 0;
  for (const v of mask.data) if (v >= 128) n++;
  return mask.data.length ? n / mask.data.length : 0;
}

/**
 * The eyes' size in squares: the smallest over the faces of 0.45 × the
 * horizontal distance between the eyes × chart columns / crop width (both as
 * fractions of the picture width); null without faces.
 */
export function eyeSquares(faces: readonly ScreenFace[], cols: number, cropWidth: number): number | null {
  if (faces.length === 0 || !(cropWidth > 0)) return null;
  return Math.min(...faces.map((f) => (0.45 * Math.abs(f.eyes[1][0] - f.eyes[0][0]) * cols) / cropWidth));
}

export type EyeWarning = { kind: 'tooSmall' } | { kind: 'small'; n: number } | null;

/** Below one square the eyes may go; rounding to fewer than three, each is about n squares. */
export function eyeWarning(size: number | null): EyeWarning {
  if (size === null) return null;
  if (size < 1) return { kind: 'tooSmall' };
  const n = Math.round(size);
  return n < 3 ? { kind: 'small', n } : null;
}
