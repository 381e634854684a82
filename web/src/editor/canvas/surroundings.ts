/**
 * Geometry and rules of the pieces around and over the chart canvas: the row
 * gutter, the column tag, the zoom control's slider and typed percentage, the
 * turn handle's angle, the piece bar's placement and the too-small notice.
 * Pure functions of the view; the components only draw what these answer.
 */
import { shownColumnNumber, shownRowNumber, type RowColumnNumbering } from '../../core';

/** The part of the renderer's viewport the overlays follow (CSS pixels). */
export interface ViewBox {
  zoom: number;
  originX: number;
  originY: number;
  width: number;
  height: number;
  rotation: number;
}

export interface ChartBox {
  cols: number;
  rows: number;
  /** Square width ÷ height. */
  aspect: number;
  numbering: RowColumnNumbering;
}

// ---------------------------------------------------------------------------
// Row gutter

const GUTTER_STEPS = [5, 10, 25, 50, 100, 250, 500, 1000] as const;
const BAND_PX = 36;
const EDGE_MARGIN_PX = 7;
const SIDE_GAP_PX = 15;

/** The first step whose labels stand far enough apart at z pixels per square. */
export function gutterStep(z: number): number {
  return GUTTER_STEPS.find((g) => g * z >= 14 && 2 * g * z >= 32) ?? 1000;
}

export interface GutterLabel {
  /** The displayed row number. */
  n: number;
  /** Vertical centre on screen. */
  y: number;
  side: 'left' | 'right';
  current: boolean;
  /** Left labels end here; right labels start here. */
  x: number;
}

export interface RowGutter {
  left: number;
  right: number;
  viewWidth: number;
  band: number;
  leftPinned: boolean;
  rightPinned: boolean;
  labels: GutterLabel[];
}

export interface GutterInput {
  view: ViewBox;
  chart: ChartBox;
  /** Columns previewed beyond each side (the add-rows-and-columns preview). */
  margins?: { left: number; right: number };
  /** The chart row index (0 = top) of the current row, when progress can be tracked. */
  currentRow?: number | null;
  /** The page's root font size in pixels. */
  rootFontPx?: number;
}

/** The gutter's labels and bands; null without a usable, unrotated view. */
export function rowGutter(input: GutterInput): RowGutter | null {
  const { view, chart } = input;
  const z = view.zoom;
  if (!(z > 0) || !Number.isFinite(z) || view.rotation % 4 !== 0 || chart.rows < 1) return null;
  const scale = (input.rootFontPx && input.rootFontPx > 0 ? input.rootFontPx : 16) / 16;
  const band = BAND_PX * scale;
  const edge = EDGE_MARGIN_PX * scale;
  const squareW = z * (chart.aspect > 0 ? chart.aspect : 1);
  const left = view.originX - (input.margins?.left ?? 0) * squareW;
  const right = view.originX + (chart.cols + (input.margins?.right ?? 0)) * squareW;
  const leftPinned = left - SIDE_GAP_PX < band;
  const rightPinned = right + SIDE_GAP_PX > view.width - band;
  const leftX = leftPinned ? band - 7.5 : left - SIDE_GAP_PX;
  const rightX = rightPinned ? view.width - band + 17 : right + SIDE_GAP_PX;

  const g = gutterStep(z);
  const rowIndexOf = (n: number) => (chart.numbering.rows === 'bottomUp' ? chart.rows - n : n - 1);
  const yOf = (n: number) => view.originY + (rowIndexOf(n) + 0.5) * z;
  const row = input.currentRow;
  const current = row !== null && row !== undefined && row >= 0 && row < chart.rows ? shownRowNumber(chart.numbering, chart.rows, row) : null;
  const near = Math.max(1, Math.ceil(16 / z));

  const labels: GutterLabel[] = [];
  const add = (n: number, side: 'left' | 'right', isCurrent: boolean) => {
    const y = yOf(n);
    if (y < edge || y > view.height - edge) return;
    labels.push({ n, y, side, current: isCurrent, x: side === 'left' ? leftX : rightX });
  };
  for (let n = g; n <= chart.rows; n += g) {
    const side = (n / g) % 2 === 0 ? 'left' : 'right';
    if (side === 'left' && current !== null && Math.abs(n - current) <= near) continue;
    add(n, side, false);
  }
  if (chart.rows > 1 && (g - 1) * z >= 28) add(1, 'right', false);
  if (current !== null) add(current, 'left', true);
  return { left, right, viewWidth: view.width, band, leftPinned, rightPinned, labels };
}

// ---------------------------------------------------------------------------
// Zoom control

/** Where the slider's thumb sits (0–1) for a zoom percentage on a logarithmic scale. */
export function zoomSliderFraction(percent: number, min: number, max: number): number {
  if (!(min > 0) || !(max > min) || !(percent > 0)) return 0;
  const f = Math.log(percent / min) / Math.log(max / min);
  return Math.min(1, Math.max(0, f));
}

/** The zoom percentage at a slider fraction. */
export function zoomAtFraction(fraction: number, min: number, max: number): number {
  const f = Math.min(1, Math.max(0, Number.isFinite(fraction) ? fraction : 0));
  return min * Math.pow(max / min, f);
}

/**
 * A typed percentage: trimmed, a trailing % dropped, a finite number whose
 * rounded value lies between the rounded limits. Null means "show the range message".
 */
export function parseZoomText(text: string, min: number, max: number): number | null {
  const body = text.trim().replace(/%$/, '').trim();
  if (body === '' || !/^[+-]?(\d+\.?\d*|\.\d+)(e[+-]?\d+)?$/i.test(body)) return null;
  const value = Number(body);
  if (!Number.isFinite(value)) return null;
  const r = Math.round(value);
  if (r < Math.round(min) || r > Math.round(max)) return null;
  return Math.min(max, Math.max(min, value));
}

// ---------------------------------------------------------------------------
// Turn handle

/** A pointer angle change wrapped into −180 to 180 degrees. */
export function wrapDegrees(delta: number): number {
  let d = delta % 360;
  if (d > 180) d -= 360;
  if (d <= -180) d += 360;
  return d;
}

/** Into the range −180 (exclusive) to 180. */
export function normaliseDegrees(angle: number): number {
  const a = ((angle % 360) + 360) % 360;
  return a > 180 ? a - 360 : a;
}

/** The angle shown and applied: start plus the summed turn, whole degrees or (Shift) multiples of 15. */
export function turnAngle(start: number, summed: number, snap: boolean): number {
  const raw = start + summed;
  const stepped = snap ? Math.round(raw / 15) * 15 : Math.round(raw);
  return normaliseDegrees(stepped) + 0; // never -0
}

/** Degrees of the point (x, y) seen from the centre, clockwise from straight up. */
export function pointerDegrees(cx: number, cy: number, x: number, y: number): number {
  return (Math.atan2(x - cx, cy - y) * 180) / Math.PI;
}

const TURN_START_PX = 4;

/**
 * One drag of the turn handle: pointer angles round the centre are wrapped and
 * summed, so turning past the half turn keeps counting; the turn starts once
 * the pointer has moved 4 pixels.
 */
export class TurnDrag {
  private last: number;
  private summed = 0;
  started = false;

  constructor(readonly start: number, private readonly centre: { x: number; y: number }, private readonly from: { x: number; y: number }) {
    this.last = pointerDegrees(centre.x, centre.y, from.x, from.y);
  }

  /** Whether the pointer has gone far enough to start turning. */
  farEnough(x: number, y: number): boolean {
    return Math.hypot(x - this.from.x, y - this.from.y) >= TURN_START_PX;
  }

  /** Follows the pointer; answers the angle to show. */
  move(x: number, y: number, snap: boolean): number {
    const now = pointerDegrees(this.centre.x, this.centre.y, x, y);
    this.summed += wrapDegrees(now - this.last);
    this.last = now;
    return turnAngle(this.start, this.summed, snap);
  }
}

export interface Point { x: number; y: number }

/** The turn handle over a pasted piece or a text draft, in the canvas's CSS pixels. */
export interface TurnHandleSpot {
  kind: 'piece' | 'text';
  /** Where the handle stands: the middle of the outline's top edge. */
  x: number;
  y: number;
  /** Degrees the handle leans: the angle of its spot seen from the centre. */
  lean: number;
  /** The current angle, −180 (exclusive) to 180. */
  angle: number;
  centre: Point;
}

/** The handle for four screen corners, the first two making the top edge. */
export function turnHandleAt(kind: 'piece' | 'text', corners: readonly Point[], angle: number): TurnHandleSpot | null {
  if (corners.length !== 4 || corners.some((p) => !Number.isFinite(p.x) || !Number.isFinite(p.y))) return null;
  const centre = { x: corners.reduce((a, p) => a + p.x, 0) / 4, y: corners.reduce((a, p) => a + p.y, 0) / 4 };
  const x = (corners[0]!.x + corners[1]!.x) / 2, y = (corners[0]!.y + corners[1]!.y) / 2;
  return { kind, x, y, lean: pointerDegrees(centre.x, centre.y, x, y), angle: normaliseDegrees(angle) + 0, centre };
}

/** The smallest upright box round some points. */
export function boundsOf(points: readonly Point[]): Box {
  const xs = points.map((p) => p.x), ys = points.map((p) => p.y);
  const left = Math.min(...xs), top = Math.min(...ys);
  return { left, top, width: Math.max(...xs) - left, height: Math.max(...ys) - top };
}

/** A whole number with a true minus sign when negative. */
export function signedNumberText(n: number): string {
  return `${n < 0 ? '\u2212' : ''}${Math.abs(n)}`;
}

/** "{deg}°" with a true minus sign. */
export function degreesText(deg: number): string {
  return `${signedNumberText(deg)}°`;
}

/** The handle's arrow keys: Right and Up clockwise, 15° with Shift. */
export function turnKeyStep(key: string, shift: boolean): number {
  const step = shift ? 15 : 1;
  if (key === 'ArrowRight' || key === 'ArrowUp') return step;
  if (key === 'ArrowLeft' || key === 'ArrowDown') return -step;
  return 0;
}

// ---------------------------------------------------------------------------
// Piece bar

export interface Box { left: number; top: number; width: number; height: number }

const BAR_EDGE = 8;
const BAR_GAP = 10;
const TURN_ROOM = 44;

/** Where the bar beside a pasted piece goes: below it, else above it (room for the turn handle), else inside the view. */
export function pieceBarPlacement(piece: Box, bar: { width: number; height: number }, view: { width: number; height: number }): { x: number; y: number } {
  const centred = piece.left + piece.width / 2 - bar.width / 2;
  const x = Math.max(BAR_EDGE, Math.min(view.width - BAR_EDGE - bar.width, centred));
  const below = piece.top + piece.height + BAR_GAP;
  if (below + bar.height <= view.height - BAR_EDGE) return { x, y: below };
  const above = piece.top - TURN_ROOM - BAR_GAP - bar.height;
  if (above >= BAR_EDGE) return { x, y: above };
  return { x, y: Math.max(BAR_EDGE, Math.min(view.height - BAR_EDGE - bar.height, below)) };
}

// ---------------------------------------------------------------------------
// Squares too small

export type TinyNotice = { key: string; px: string } | null;

/** The notice while the smaller side of a square is under 2 px (16 without a renderer). */
export function tinySquaresNotice(squarePx: number, options: { renderer: boolean; layout: 'regular' | 'medium' | 'compact'; dismissed: boolean }): TinyNotice {
  if (options.dismissed || !Number.isFinite(squarePx)) return null;
  if (squarePx >= (options.renderer ? 2 : 16)) return null;
  const px = (Math.round(squarePx * 10) / 10).toFixed(1);
  if (options.layout !== 'regular') return { key: 'editor.tiny.compact', px };
  return { key: squarePx < 1 ? 'editor.tiny.underPixel' : 'editor.tiny.small', px };
}

// ---------------------------------------------------------------------------
// Column tag

/** The tag's bottom edge sits this far above the chart, and never closer to the view's top than the floor. */
const TAG_GAP_PX = 4;
const TAG_TOP_FLOOR_PX = 22;

export interface ColumnTag {
  /** The displayed column number. */
  n: number;
  /** The column's middle on screen. */
  x: number;
  /** The tag's bottom edge on screen. */
  y: number;
}

/** "Col {n}" over a chart column; null when rotated, outside the chart or off screen. */
export function columnTag(view: ViewBox, chart: ChartBox, col: number | null | undefined): ColumnTag | null {
  if (col === null || col === undefined || !Number.isInteger(col) || col < 0 || col >= chart.cols) return null;
  const z = view.zoom;
  if (!(z > 0) || !Number.isFinite(z) || view.rotation % 4 !== 0) return null;
  const squareW = z * (chart.aspect > 0 ? chart.aspect : 1);
  const x = view.originX + (col + 0.5) * squareW;
  if (x < 0 || x > view.width) return null;
  const y = Math.max(view.originY - TAG_GAP_PX, TAG_TOP_FLOOR_PX);
  return { n: shownColumnNumber(chart.numbering, chart.cols, col), x, y };
}

