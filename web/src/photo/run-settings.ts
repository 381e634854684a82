/**
 * The settings of a photo run and their checks. Each failed check is a
 * RangeError whose text the session answers as the run's error.
 */
import type { Rgb } from '../core';
import type { LassoPoint, Mask } from './background';
import type { Crop } from './sampling';
import type { ColourCatalog } from './yarn-matching';

export type PhotoMode = 'photo' | 'pixelArt' | 'lines';

export interface Placement {
  col: number;
  row: number;
  cols: number;
  rows: number;
}

export interface PhotoRunSettings {
  craft?: string;
  crop?: Crop;
  rotation?: number;
  cols: number;
  rows: number;
  maxColors: number;
  mode?: PhotoMode;
  dither?: boolean;
  ditherStrength?: number;
  brightness?: number;
  contrast?: number;
  removeBackground?: boolean;
  backgroundMethod?: 'color' | 'subject';
  backgroundTolerance?: number;
  subjectMaskId?: number;
  subjectThreshold?: number;
  /** Attached by the session from `subjectMaskId`. */
  subjectMask?: Mask | null;
  lasso?: readonly LassoPoint[];
  place?: Placement;
  backgroundFill?: Rgb;
  preEnlarge?: boolean;
  cleanup?: number;
  cleanEdges?: false | Record<string, unknown>;
  closeLines?: boolean;
  catalog?: ColourCatalog | null;
  lines?: { thickness?: number; color?: Rgb; edges?: Mask | null; [key: string]: unknown };
  edgeMaskId?: number;
  keepDetailsId?: number;
  keepSimplify?: number;
  keepSettings?: Record<string, unknown>;
  /** Attached by the session from `keepDetailsId`. */
  keepDetails?: { mask: Mask; eyes: unknown; simplify: number; settings: Record<string, unknown>; tidyMayChange?: boolean } | null;
  portrait?: Record<string, unknown>;
  /** Attached by the session for a portrait that softens its background. */
  portraitSubject?: Mask | null;
}

/** The settings after their checks, with their defaults filled in. */
export interface CheckedSettings extends PhotoRunSettings {
  crop: Crop;
  mode: PhotoMode;
  ditherStrength: number;
  backgroundTolerance: number;
  backgroundMethod: 'color' | 'subject';
  cleanup: number;
}

/** Points of a freehand outline; a hand drawing one makes a few thousand. */
export const MAX_LASSO_POINTS = 100_000;

const WHOLE: Crop = { x: 0, y: 0, width: 1, height: 1 };

function integerIn(name: string, value: unknown, min: number, max: number): number {
  if (typeof value !== 'number' || !Number.isInteger(value) || value < min || value > max) {
    throw new RangeError(`${name} must be an integer ${min}..${max} (got ${String(value)}).`);
  }
  return value;
}

const isByte = (v: unknown) => typeof v === 'number' && Number.isInteger(v) && v >= 0 && v <= 255;
export const isRgb = (c: unknown): c is Rgb =>
  !!c && typeof c === 'object' && isByte((c as Rgb).r) && isByte((c as Rgb).g) && isByte((c as Rgb).b);

/** Checks a run's settings in the order a user meets the fields; answers them completed. */
export function checkRunSettings(raw: PhotoRunSettings): CheckedSettings {
  if (!raw || typeof raw !== 'object') throw new RangeError('cols must be an integer 1..2000 (got undefined).');
  const cols = integerIn('cols', raw.cols, 1, 2000);
  const rows = integerIn('rows', raw.rows, 1, 2000);
  const maxColors = integerIn('maxColors', raw.maxColors, 1, 256);
  const cleanup = raw.cleanup === undefined ? 0 : integerIn('cleanup', raw.cleanup, 0, 16);
  const mode = raw.mode ?? 'photo';
  if (mode !== 'photo' && mode !== 'pixelArt' && mode !== 'lines') throw new RangeError(`Unknown import mode ${JSON.stringify(String(mode))}.`);
  if (mode === 'lines') {
    const lines = raw.lines;
    if (!lines || typeof lines !== 'object') throw new RangeError('mode "lines" needs `lines`.');
    if (lines.thickness !== undefined && lines.thickness !== 1 && lines.thickness !== 2 && lines.thickness !== 3) {
      throw new RangeError('lines.thickness must be 1, 2 or 3.');
    }
    if (lines.color !== undefined && !isRgb(lines.color)) throw new RangeError('lines.color must be 8-bit RGB.');
  }
  const crop = raw.crop ?? WHOLE;
  for (const key of ['x', 'y', 'width', 'height'] as const) {
    if (typeof crop[key] !== 'number' || !Number.isFinite(crop[key])) throw new RangeError(`crop.${key} must be a finite number.`);
  }
  if (!(crop.width > 0 && crop.height > 0)) throw new RangeError('crop width and height must be > 0.');
  const ditherStrength = raw.ditherStrength ?? 1;
  const backgroundTolerance = raw.backgroundTolerance ?? 10;
  if (typeof ditherStrength !== 'number' || !Number.isFinite(ditherStrength) || typeof backgroundTolerance !== 'number' || !Number.isFinite(backgroundTolerance)) {
    throw new RangeError('ditherStrength and backgroundTolerance must be finite.');
  }
  const backgroundMethod = raw.backgroundMethod ?? 'color';
  if (backgroundMethod !== 'color' && backgroundMethod !== 'subject') {
    throw new RangeError(`Unknown background method ${JSON.stringify(String(backgroundMethod))}.`);
  }
  if (raw.subjectThreshold !== undefined) {
    const t = raw.subjectThreshold;
    if (typeof t !== 'number' || !(t >= 0 && t <= 1)) throw new RangeError('subjectThreshold must be 0..1.');
  }
  if (raw.lasso !== undefined && raw.lasso !== null) {
    // Every row of squares crosses every edge three times: a hostile outline of millions of points would run for hours.
    if (Array.isArray(raw.lasso) && raw.lasso.length > MAX_LASSO_POINTS) throw new RangeError(`lasso has more than ${MAX_LASSO_POINTS} points.`);
    const ok = Array.isArray(raw.lasso) && raw.lasso.every((p) => Array.isArray(p) && p.length === 2 && Number.isFinite(p[0]) && Number.isFinite(p[1]));
    if (!ok) throw new RangeError('lasso points must be [x, y] finite numbers.');
  }
  if (raw.place !== undefined && raw.place !== null) {
    const place = raw.place;
    for (const key of ['col', 'row', 'cols', 'rows'] as const) {
      if (typeof place[key] !== 'number' || !Number.isInteger(place[key])) throw new RangeError(`place.${key} must be an integer (got ${String(place[key])}).`);
    }
    if (place.col < 0 || place.row < 0 || place.cols < 1 || place.rows < 1 || place.col + place.cols > cols || place.row + place.rows > rows) {
      throw new RangeError(`place ${place.col},${place.row} ${place.cols}×${place.rows} is not inside the ${cols}×${rows} chart.`);
    }
  }
  if (raw.backgroundFill !== undefined && raw.backgroundFill !== null && !isRgb(raw.backgroundFill)) {
    throw new RangeError('backgroundFill must be 8-bit RGB.');
  }
  return { ...raw, cols, rows, maxColors, cleanup, mode, crop, ditherStrength, backgroundTolerance, backgroundMethod };
}
