/** What a chart read is asked, what it answers, and how it fails. */
import type { Point, Quad } from './types';

export type ReadStage = 'page' | 'grid' | 'cells' | 'key' | 'match';
export const READ_STAGES: readonly ReadStage[] = ['page', 'grid', 'cells', 'key', 'match'];

export interface ChartReadOptions {
  /** "flat": the picture already is the page (a rendered PDF page). */
  source?: string;
  pageQuad?: Quad;
  gridQuad?: Quad;
  grid?: { cols: number; rows: number };
  mode?: 'auto' | 'symbol' | 'color' | string;
  maxColors?: number;
  brightness?: number;
  contrast?: number;
  /** Filled with intermediate values for inspection; never part of an answer. */
  diagnostics?: Record<string, unknown>;
  shouldCancel?: () => boolean;
  onProgress?: (stage: ReadStage, fraction: number) => void;
}

export interface ChartKeyEntry {
  /** 24 × 24 grey bytes, 0 black, 255 white; or null. */
  symbolBitmap: Uint8Array | null;
  color: { r: number; g: number; b: number } | null;
  fromKey: boolean;
  count: number;
  /** Present and true only for a blank entry in symbol reading. */
  empty?: true;
  keyQuad?: Quad;
  labelQuad?: Quad;
}

export interface ChartReadResult {
  mode: 'color' | 'symbol';
  grid: {
    cols: number;
    rows: number;
    corners: [Point, Point, Point, Point];
    /** (rows + 1) × (cols + 1) nodes, x then y, in picture pixels. */
    mesh: Float32Array;
    sizeConfidence: number;
  };
  key: ChartKeyEntry[];
  cells: Int16Array;
  confidence: Float32Array;
  pageQuad: Quad;
  pageFound: boolean;
  keyFound: boolean;
  timings: Record<ReadStage, number>;
}

export type ChartImportErrorKind = 'invalid' | 'noGrid' | 'cancelled';

export class ChartImportError extends Error {
  override readonly name = 'ChartImportError';
  constructor(readonly kind: ChartImportErrorKind, message: string) {
    super(message);
  }
}

export const MESSAGES = {
  badImage: 'bad image',
  tooLarge: 'picture too large',
  gridRange: 'grid size out of range',
  pageDegenerate: 'page corners are degenerate',
  noGrid: 'no grid found',
  gridDegenerate: 'grid corners are degenerate',
  cancelled: 'cancelled',
} as const;
