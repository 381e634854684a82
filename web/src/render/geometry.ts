/**
 * Viewport arithmetic of the chart renderer: the half-square lattice of plain
 * and staggered grids, hit testing, visible ranges, zoom limits, fitting,
 * panning bounds and the physical size of a square.
 */
import type { GridOffset, RenderSource, Viewport, Gauge } from './types';

export const ZOOM_STEP = 1.25;
export const MAX_CANVAS_PIXELS = 16_777_216;
export const PAN_KEEP_PX = 48;

/** Parity that stays 0/1 for negative numbers. */
export const parity = (n: number) => ((n % 2) + 2) % 2;

export function offsetOf(source: RenderSource | null | undefined): GridOffset | null {
  const o = source?.grid.offset;
  return o === 'rows' || o === 'columns' ? o : null;
}

/** Per-frame device geometry. */
export interface DeviceGeometry {
  cw: number; ch: number; ox: number; oy: number;
  deviceWidth: number; deviceHeight: number;
  /** Unrotated device size (swapped for odd rotations). */
  uw: number; uh: number;
  rotation: number;
  offset: GridOffset | null;
  cols: number; rows: number;
  dpr: number;
}

export function effectiveDpr(dpr: number): number { return dpr > 0 && Number.isFinite(dpr) ? dpr : 1; }

export function deviceGeometry(vp: Viewport, source: RenderSource, deviceWidth: number, deviceHeight: number, dpr = effectiveDpr(vp.dpr)): DeviceGeometry {
  const rotation = ((Math.round(vp.rotation) % 4) + 4) % 4;
  const aspect = source.grid.cellAspect > 0 ? source.grid.cellAspect : 1;
  return {
    cw: vp.zoom * aspect * dpr, ch: vp.zoom * dpr,
    ox: Math.round(vp.originX * dpr), oy: Math.round(vp.originY * dpr),
    deviceWidth, deviceHeight,
    uw: rotation % 2 ? deviceHeight : deviceWidth, uh: rotation % 2 ? deviceWidth : deviceHeight,
    rotation, offset: offsetOf(source), cols: source.grid.cols, rows: source.grid.rows, dpr,
  };
}

/** x of half-square lattice step k (device px). */
export const latticeX = (g: Pick<DeviceGeometry, 'ox' | 'cw'>, k: number) => g.ox + Math.round((k * g.cw) / 2);
export const latticeY = (g: Pick<DeviceGeometry, 'oy' | 'ch'>, k: number) => g.oy + Math.round((k * g.ch) / 2);

/** Left lattice step of a square. */
export function colStep(g: Pick<DeviceGeometry, 'offset'>, col: number, row: number): number {
  return 2 * col + (g.offset === 'rows' && parity(row) === 1 ? 1 : 0);
}
export function rowStep(g: Pick<DeviceGeometry, 'offset'>, col: number, row: number): number {
  return 2 * row + (g.offset === 'columns' && parity(col) === 1 ? 1 : 0);
}

/** Device rectangle of a square: [x0, y0, x1, y1]. */
export function cellRect(g: DeviceGeometry, col: number, row: number): [number, number, number, number] {
  const kx = colStep(g, col, row), ky = rowStep(g, col, row);
  return [latticeX(g, kx), latticeY(g, ky), latticeX(g, kx + 2), latticeY(g, ky + 2)];
}

/** The step k with lattice(k) ≤ v < lattice(k + 1). */
function inverseLattice(v: number, origin: number, size: number): number {
  const half = size / 2;
  if (!(half > 0)) return 0;
  let k = Math.floor((v - origin) / half);
  const at = (n: number) => origin + Math.round(n * half);
  for (let i = 0; i < 4 && at(k) > v; i++) k--;
  for (let i = 0; i < 4 && at(k + 1) <= v; i++) k++;
  return k;
}

export interface Hit { col: number; row: number; fx: number; fy: number }

const clampFrac = (v: number) => Math.min(0.999999, Math.max(0, v));

/** Square under an unrotated device point, or null outside (unless clamped). */
export function hitDevice(g: DeviceGeometry, x: number, y: number, clamp = false): Hit | null {
  const { cols, rows } = g;
  if (cols <= 0 || rows <= 0 || !(g.cw > 0) || !(g.ch > 0)) return null;
  const clampI = (v: number, n: number) => Math.min(n - 1, Math.max(0, v));
  let col: number, row: number;
  if (g.offset === 'columns') {
    col = Math.floor(inverseLattice(x, g.ox, g.cw) / 2);
    if (col < 0 || col >= cols) { if (!clamp) return null; col = clampI(col, cols); }
    const shift = parity(col);
    row = Math.floor((inverseLattice(y, g.oy, g.ch) - shift) / 2);
  } else if (g.offset === 'rows') {
    row = Math.floor(inverseLattice(y, g.oy, g.ch) / 2);
    if (row < 0 || row >= rows) { if (!clamp) return null; row = clampI(row, rows); }
    const shift = parity(row);
    col = Math.floor((inverseLattice(x, g.ox, g.cw) - shift) / 2);
  } else {
    col = Math.floor(inverseLattice(x, g.ox, g.cw) / 2);
    row = Math.floor(inverseLattice(y, g.oy, g.ch) / 2);
  }
  if (col < 0 || col >= cols || row < 0 || row >= rows) {
    if (!clamp) return null;
    col = clampI(col, cols); row = clampI(row, rows);
  }
  const [x0, y0, x1, y1] = cellRect(g, col, row);
  return { col, row, fx: clampFrac((x - x0) / Math.max(1e-9, x1 - x0)), fy: clampFrac((y - y0) / Math.max(1e-9, y1 - y0)) };
}

export interface CellRange { col0: number; row0: number; col1: number; row1: number } // inclusive-exclusive

export const EMPTY_RANGE: CellRange = Object.freeze({ col0: 0, row0: 0, col1: 0, row1: 0 });

/** Squares whose lattice steps fall inside the unrotated device canvas. */
export function visibleRange(g: DeviceGeometry): CellRange {
  if (g.cols <= 0 || g.rows <= 0 || !(g.cw > 0) || !(g.ch > 0) || g.uw <= 0 || g.uh <= 0) return EMPTY_RANGE;
  let col0 = Math.floor(inverseLattice(0, g.ox, g.cw) / 2), col1 = Math.floor(inverseLattice(g.uw - 1, g.ox, g.cw) / 2) + 1;
  let row0 = Math.floor(inverseLattice(0, g.oy, g.ch) / 2), row1 = Math.floor(inverseLattice(g.uh - 1, g.oy, g.ch) / 2) + 1;
  if (g.offset === 'rows') { col0--; } else if (g.offset === 'columns') { row0--; }
  col0 = Math.max(0, col0); row0 = Math.max(0, row0);
  col1 = Math.min(g.cols, col1); row1 = Math.min(g.rows, row1);
  if (col1 <= col0 || row1 <= row0) return EMPTY_RANGE;
  return { col0, row0, col1, row1 };
}

/** Chart extent in squares, including the half square of staggered grids. */
export function chartExtent(source: RenderSource): { w: number; h: number } {
  const o = offsetOf(source);
  return { w: source.grid.cols + (o === 'rows' ? 0.5 : 0), h: source.grid.rows + (o === 'columns' ? 0.5 : 0) };
}

/** Maps a point of the rotated view to the unrotated view (and back with `toRotated`). */
export function toUnrotated(x: number, y: number, rotation: number, width: number, height: number): [number, number] {
  switch (((rotation % 4) + 4) % 4) {
    case 1: return [y, width - x];
    case 2: return [width - x, height - y];
    case 3: return [height - y, x];
    default: return [x, y];
  }
}
export function toRotated(x: number, y: number, rotation: number, width: number, height: number): [number, number] {
  switch (((rotation % 4) + 4) % 4) {
    case 1: return [width - y, x];
    case 2: return [width - x, height - y];
    case 3: return [y, height - x];
    default: return [x, y];
  }
}

/** Canvas transform for a rotation, exact 0/±1 entries. */
export function rotationTransform(rotation: number, width: number, height: number): [number, number, number, number, number, number] {
  switch (((rotation % 4) + 4) % 4) {
    case 1: return [0, 1, -1, 0, width, 0];
    case 2: return [-1, 0, 0, -1, width, height];
    case 3: return [0, -1, 1, 0, 0, height];
    default: return [1, 0, 0, 1, 0, 0];
  }
}

/** Zoom range: very large charts may zoom out to half their unpadded fit. */
export function zoomLimits(limits: { min: number; max: number }, fitZoom: number): { min: number; max: number } {
  const min = Math.min(limits.min, fitZoom > 0 && Number.isFinite(fitZoom) ? fitZoom / 2 : limits.min);
  return { min, max: Math.max(limits.max, limits.min) };
}

export function clampZoom(z: number, lim: { min: number; max: number }): number {
  if (!Number.isFinite(z)) return lim.min;
  return Math.min(lim.max, Math.max(lim.min, z));
}

/** Keeps at least 48 px of the chart (or all of it when smaller) in view. */
export function clampOrigin(origin: number, chartPx: number, viewPx: number): number {
  const s = Math.min(PAN_KEEP_PX, chartPx, viewPx);
  const lo = s - chartPx, hi = viewPx - s;
  return lo > hi ? origin : Math.min(hi, Math.max(lo, origin));
}

/** Zoom factor of a wheel event. */
export function wheelZoomFactor(deltaY: number, deltaMode: number, ctrlKey: boolean): number {
  const delta = deltaMode === 1 ? deltaY * 16 : deltaMode === 2 ? deltaY * 400 : deltaY;
  const pinch = ctrlKey && deltaMode === 0 && Math.abs(deltaY) < 30;
  const k = pinch ? 0.01 : 0.0015;
  return Math.min(2, Math.max(0.5, Math.exp(-delta * k)));
}

export interface PinchInput {
  startDistance: number; distance: number;
  startCenter: { x: number; y: number }; center: { x: number; y: number };
  startZoom: number; startOriginX: number; startOriginY: number;
  limits: { min: number; max: number };
}

/** Two-finger zoom: the chart point under the start centre moves to the current centre. */
export function pinchZoom(p: PinchInput): { zoom: number; originX: number; originY: number } {
  const factor = p.startDistance > 0 ? p.distance / p.startDistance : 1;
  const zoom = clampZoom(p.startZoom * factor, p.limits);
  const k = zoom / p.startZoom;
  return {
    zoom,
    originX: p.center.x - (p.startCenter.x - p.startOriginX) * k,
    originY: p.center.y - (p.startCenter.y - p.startOriginY) * k,
  };
}

/** Physical size of one square in inches, or null when unknown. */
export function physicalCellSize(source: Pick<RenderSource, 'craft' | 'gauge' | 'fabric'>): { width: number; height: number } | null {
  const fromGauge = (g: Gauge | undefined) => {
    if (!g || !((g.stitchesPer4in ?? 0) > 0) || !((g.rowsPer4in ?? 0) > 0)) return null;
    return { width: (4 * (g.cellStitches ?? 1)) / g.stitchesPer4in!, height: (4 * (g.cellRows ?? 1)) / g.rowsPer4in! };
  };
  const fromFabric = () => (source.fabric && source.fabric.count > 0 ? { width: 1 / source.fabric.count, height: 1 / source.fabric.count } : null);
  return source.craft === 'crossStitch' ? fromFabric() ?? fromGauge(source.gauge) : fromGauge(source.gauge) ?? fromFabric();
}

/** Zoom (CSS px per square height) at actual size. */
export function actualSizeZoom(source: Pick<RenderSource, 'craft' | 'gauge' | 'fabric'>): number {
  const p = physicalCellSize(source);
  return p ? p.height * 96 : 20;
}

/** A point in squares (fractional) to unrotated view CSS px, and back. */
export function pointToFractionalCell(x: number, y: number, vp: Pick<Viewport, 'zoom' | 'originX' | 'originY'>, aspect: number): { col: number; row: number } {
  return { col: (x - vp.originX) / (vp.zoom * aspect), row: (y - vp.originY) / vp.zoom };
}
export function fractionalCellToPoint(col: number, row: number, vp: Pick<Viewport, 'zoom' | 'originX' | 'originY'>, aspect: number): { x: number; y: number } {
  return { x: vp.originX + col * vp.zoom * aspect, y: vp.originY + row * vp.zoom };
}

/** Canvas device size, capped at 16,777,216 pixels with a reduced dpr. */
export function canvasDeviceSize(cssWidth: number, cssHeight: number, dpr: number, deviceWidth?: number, deviceHeight?: number): { width: number; height: number; dpr: number } {
  const d = effectiveDpr(dpr);
  let w = Math.max(0, Math.round(cssWidth * d)), h = Math.max(0, Math.round(cssHeight * d));
  if (deviceWidth !== undefined && Math.abs(deviceWidth - w) <= 2) w = Math.max(0, Math.round(deviceWidth));
  if (deviceHeight !== undefined && Math.abs(deviceHeight - h) <= 2) h = Math.max(0, Math.round(deviceHeight));
  if (w * h > MAX_CANVAS_PIXELS) {
    const k = Math.sqrt(MAX_CANVAS_PIXELS / (w * h));
    w = Math.floor(w * k); h = Math.floor(h * k);
    return { width: w, height: h, dpr: cssWidth > 0 ? w / cssWidth : d };
  }
  return { width: w, height: h, dpr: d };
}

/** Zoom that fits an extent (in squares) into the available box. */
export function fitZoom(extW: number, extH: number, aspect: number, availW: number, availH: number): number {
  if (!(extW > 0) || !(extH > 0)) return NaN;
  return Math.min(availW / (extW * aspect), availH / extH);
}
