/** Where a finished piece sits: its margins for shadow and edges, padding and the chart area. */
import type { Rgb } from '../pixels';
import type { RenderSource } from '../types';
import { lookForCraft, type LookName, type RowStitch, type Turned } from './looks';

export type FinishedEdge =
  | { kind: 'plain' }
  | { kind: 'border'; rounds: number; colour: Rgb }
  | { kind: 'fringe'; length: 'short' | 'long'; colour?: Rgb | null }
  | { kind: 'hoop' };

export interface FinishedOptions {
  look?: LookName;
  stitch?: RowStitch | string;
  turned?: Turned;
  seed?: number;
  backdrop?: Rgb;
  padCells?: number;
  tileCacheBytes?: number;
  minStitchPx?: number;
  edge?: FinishedEdge | { kind: string };
  drape?: boolean;
}

export interface Margins { left: number; top: number; right: number; bottom: number }

export const DEFAULT_SEED = 5_707_716;
export const DEFAULT_BACKDROP: Rgb = Object.freeze({ r: 236, g: 233, b: 227 });
export const DEFAULT_FABRIC: Rgb = Object.freeze({ r: 244, g: 241, b: 233 });
const PLAIN: FinishedEdge = { kind: 'plain' };

/** An edge as the look can draw it: a hoop only around cross stitch, unknown kinds plain. */
export function edgeFor(look: LookName, edge: FinishedOptions['edge']): FinishedEdge {
  if (!edge) return PLAIN;
  switch (edge.kind) {
    case 'border': {
      const e = edge as Partial<Extract<FinishedEdge, { kind: 'border' }>>;
      const rounds = Math.max(1, Math.min(8, Math.round(Number(e.rounds) || 1)));
      return { kind: 'border', rounds, colour: e.colour ?? { r: 60, g: 60, b: 60 } };
    }
    case 'fringe': {
      const e = edge as Partial<Extract<FinishedEdge, { kind: 'fringe' }>>;
      return { kind: 'fringe', length: e.length === 'long' ? 'long' : 'short', colour: e.colour ?? null };
    }
    case 'hoop': return look === 'cross' ? { kind: 'hoop' } : PLAIN;
    default: return PLAIN;
  }
}

export interface ResolvedOptions {
  look: LookName;
  stitch: RowStitch;
  turned: Turned;
  seed: number;
  backdrop: Rgb;
  padCells: number;
  tileCacheBytes: number;
  minStitchPx: number;
  edge: FinishedEdge;
  drape: boolean;
}

export function resolveOptions(source: RenderSource, o: FinishedOptions = {}): ResolvedOptions {
  const look = o.look ?? lookForCraft(source.craft);
  const stitchText = o.stitch ?? source.instructions?.rowStitch;
  return {
    look,
    stitch: stitchText === 'hdc' ? 'hdc' : 'sc',
    turned: look === 'rowModel' && (o.turned === 'left' || o.turned === 'right') ? o.turned : null,
    seed: Number.isFinite(o.seed) ? (o.seed as number) | 0 : DEFAULT_SEED,
    backdrop: o.backdrop ?? DEFAULT_BACKDROP,
    padCells: Number.isFinite(o.padCells) && (o.padCells as number) >= 0 ? (o.padCells as number) : look === 'cross' ? 2 : 0.4,
    tileCacheBytes: Number.isFinite(o.tileCacheBytes) && (o.tileCacheBytes as number) > 0 ? (o.tileCacheBytes as number) : 67_108_864,
    minStitchPx: Math.max(1, Number.isFinite(o.minStitchPx) ? (o.minStitchPx as number) : 3),
    edge: edgeFor(look, o.edge),
    drape: o.drape === true,
  };
}

export const isPresented = (o: Pick<ResolvedOptions, 'edge' | 'drape'>): boolean => o.drape || o.edge.kind !== 'plain';

const aspectOf = (source: RenderSource) => (source.grid.cellAspect > 0 && Number.isFinite(source.grid.cellAspect) ? source.grid.cellAspect : 1);
const staggerOf = (source: RenderSource) => {
  const off = source.grid.offset;
  return { x: off === 'rows' ? 1 : 0, y: off === 'columns' ? 1 : 0 };
};

/** The fringe hangs from the left and right ends of a wide piece, else from the top and bottom. */
export const fringeOnSides = (source: RenderSource): boolean => source.grid.cols * aspectOf(source) > 2 * source.grid.rows;

/** Chart area in squares (width in square heights), before padding. */
function chartAreaSquares(source: RenderSource): { w: number; h: number } {
  const s = staggerOf(source), a = aspectOf(source);
  return { w: ((2 * source.grid.cols + s.x) * a) / 2, h: (2 * source.grid.rows + s.y) / 2 };
}

export interface Hoop { cx: number; cy: number; rx: number; ry: number; thickness: number }

/** The hoop round a chart area of W × H pixels at square height c, centred at (cx, cy). */
export function hoopGeometry(W: number, H: number, c: number, cx = W / 2, cy = H / 2): Hoop {
  let rx = W / Math.SQRT2 + 1.2 * c, ry = H / Math.SQRT2 + 1.2 * c;
  const ratio = rx / ry;
  if (ratio >= 0.69 && ratio <= 1.45) rx = ry = Math.hypot(W, H) / 2 + 1.2 * c;
  const thickness = Math.min(4 * c, Math.max(1.3 * c, 0.035 * Math.max(rx, ry)));
  return { cx, cy, rx, ry, thickness };
}

/** Extra margins in square heights on each side, for the shadow and the edge. */
export function extraMargins(source: RenderSource, o: ResolvedOptions): Margins {
  if (!isPresented(o)) return { left: 0, top: 0, right: 0, bottom: 0 };
  const shadow: Margins = { left: 1.3, top: 1.05, right: 1.8, bottom: 2.05 };
  const k = Math.min(1, aspectOf(source) / 1.125);
  const e = o.edge;
  if (e.kind === 'border') {
    const g = (e.rounds + 0.5) * k;
    return { left: shadow.left + g, top: shadow.top + g, right: shadow.right + g, bottom: shadow.bottom + g };
  }
  if (e.kind === 'fringe') {
    const f = (e.length === 'long' ? 9 : 5) * k * 1.1 + 0.8 * k;
    if (fringeOnSides(source)) {
      return { left: Math.max(shadow.left, f), right: Math.max(shadow.right, f + 0.4), top: shadow.top + 0.5, bottom: shadow.bottom + 0.5 };
    }
    return { top: Math.max(shadow.top, f), bottom: Math.max(shadow.bottom, f + 0.4), left: shadow.left + 0.5, right: shadow.right + 0.5 };
  }
  if (e.kind === 'hoop') {
    const area = chartAreaSquares(source);
    const hoop = hoopGeometry(area.w, area.h, 1);
    const outX = hoop.rx + hoop.thickness + 0.6 - area.w / 2, outY = hoop.ry + hoop.thickness + 0.6 - area.h / 2;
    // The clasp stands above the ring.
    return { left: outX, right: outX + 0.3, top: outY + 1.2, bottom: outY + 0.5 };
  }
  return shadow;
}

export interface PieceLayout {
  cellH: number;
  cellW: number;
  pad: number;
  /** Margins in pixels. */
  margin: Margins;
  chartX: number;
  chartY: number;
  chartW: number;
  chartH: number;
  width: number;
  height: number;
}

export function pieceLayout(source: RenderSource, o: ResolvedOptions, cellPx: number): PieceLayout {
  const c = cellPx, cw = c * aspectOf(source), s = staggerOf(source);
  const pad = Math.round(o.padCells * c);
  const m = extraMargins(source, o);
  const margin = { left: Math.ceil(m.left * c), top: Math.ceil(m.top * c), right: Math.ceil(m.right * c), bottom: Math.ceil(m.bottom * c) };
  const chartW = Math.round(((2 * source.grid.cols + s.x) * cw) / 2), chartH = Math.round(((2 * source.grid.rows + s.y) * c) / 2);
  return {
    cellH: c, cellW: cw, pad, margin,
    chartX: margin.left + pad, chartY: margin.top + pad, chartW, chartH,
    width: margin.left + 2 * pad + chartW + margin.right,
    height: margin.top + 2 * pad + chartH + margin.bottom,
  };
}

/** The piece's margins round the chart in squares (left and right in square widths), padding included. */
export function pieceMarginCells(source: RenderSource, options: FinishedOptions = {}): Margins {
  const o = resolveOptions(source, options);
  const m = extraMargins(source, o), a = aspectOf(source);
  return { left: (m.left + o.padCells) / a, right: (m.right + o.padCells) / a, top: m.top + o.padCells, bottom: m.bottom + o.padCells };
}
