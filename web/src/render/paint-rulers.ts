/** Rulers along the top and left of the chart view. */
import { contrastRatio, cssRgba, cssHex, parseCssColor, BLACK, WHITE } from './color';
import { lineSpan, minorLineWidth } from './paint-grid';
import type { Ctx2D, NumberingCols, NumberingRows, Rgb } from './types';

const LABEL_STEPS = [1, 2, 5, 10, 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000];

export function rulerBands(size: number, rows: number): { top: number; left: number } {
  const digits = String(Math.max(0, Math.floor(rows))).length;
  return { top: size, left: Math.max(size, Math.ceil(digits * 6.4 + 8)) };
}

export interface Tick { at: number; kind: 'major' | 'mid' | 'minor'; label?: string }

/**
 * Ticks in stitches along one axis: `cellPx` is the square size in CSS px,
 * positions are in squares from the near edge.
 */
export function stitchTicks(n: number, cellPx: number, majorEvery: number, fromFar: boolean): Tick[] {
  const every = Math.max(1, Math.round(majorEvery));
  const mult = LABEL_STEPS.find((m) => every * m * cellPx >= 32) ?? LABEL_STEPS[LABEL_STEPS.length - 1];
  const labelEvery = every * mult;
  const majorsClose = every * cellPx < 4;
  const ticks: Tick[] = [];
  for (let b = 0; b <= n; b++) {
    const count = fromFar ? n - b : b;
    const labelled = count > 0 && count % labelEvery === 0;
    const major = count % every === 0 && (!majorsClose || count % labelEvery === 0);
    if (major) ticks.push({ at: b, kind: 'major', label: labelled ? String(count) : undefined });
    else if (cellPx >= 4) ticks.push({ at: b, kind: 'minor' });
  }
  return ticks;
}

/** Ticks in inches or centimetres; `unitPx` is one unit in CSS px, positions in units. */
export function physicalTicks(lengthUnits: number, unitPx: number, units: 'in' | 'cm', fromFar: boolean): Tick[] {
  const parts = (units === 'in' ? [8, 4, 2, 1] : [10, 2, 1]).find((p) => unitPx / p >= 4) ?? 1;
  const labelStep = [1, 2, 5, 10, 20, 50, 100].find((s) => s * unitPx >= 32) ?? 100;
  const ticks: Tick[] = [];
  const total = Math.floor(lengthUnits * parts + 1e-9);
  for (let i = 0; i <= total; i++) {
    const v = i / parts;
    const at = fromFar ? lengthUnits - v : v;
    if (i % parts === 0) {
      ticks.push({ at, kind: 'major', label: v > 0 && (v % labelStep === 0) ? String(v) : undefined });
    } else if (parts % 2 === 0 && i % (parts / 2) === 0) ticks.push({ at, kind: 'mid' });
    else ticks.push({ at, kind: 'minor' });
  }
  return ticks;
}

export interface RulerJob {
  ctx: Ctx2D;
  dpr: number;
  /** Device size of the view. */
  width: number; height: number;
  size: number;
  cols: number; rows: number;
  /** Device position of boundary k (squares) on each axis. */
  xOf: (col: number) => number; yOf: (row: number) => number;
  cellCssW: number; cellCssH: number;
  majorEvery: number;
  numbering: { rows: NumberingRows; cols: NumberingCols };
  units: 'stitches' | 'in' | 'cm';
  /** Physical square size in inches, or null. */
  physical: { width: number; height: number } | null;
  backdrop: Rgb;
  theme: { rulerBackground?: string; rulerInk?: string; rulerTick?: string; gridLineMajor: string; accent: string };
  fontFamily: string;
  hover: { col: number; row: number } | null;
  center: 'none' | 'markers' | 'lines';
  cornerLabel?: string;
}

export function paintRulers(job: RulerJob): void {
  const { ctx, dpr } = job;
  const bands = rulerBands(job.size, job.rows);
  const top = Math.round(bands.top * dpr), left = Math.round(bands.left * dpr);
  const bg = parseCssColor(job.theme.rulerBackground) ?? { ...job.backdrop, a: 1 };
  const bgCss = job.theme.rulerBackground ?? cssHex(bg);
  const ink = job.theme.rulerInk ?? cssHex(contrastRatio(bg, BLACK) >= contrastRatio(bg, WHITE) ? BLACK : WHITE);
  const tick = job.theme.rulerTick ?? job.theme.gridLineMajor;
  ctx.fillStyle = bgCss;
  ctx.fillRect(0, 0, job.width, top);
  ctx.fillRect(0, 0, left, job.height);
  if (job.hover) {
    ctx.fillStyle = cssRgba(parseCssColor(job.theme.accent) ?? BLACK, 0.35);
    const hx0 = job.xOf(job.hover.col), hx1 = job.xOf(job.hover.col + 1);
    const hy0 = job.yOf(job.hover.row), hy1 = job.yOf(job.hover.row + 1);
    ctx.fillRect(Math.max(left, hx0), 0, hx1 - Math.max(left, hx0), top);
    ctx.fillRect(0, Math.max(top, hy0), left, hy1 - Math.max(top, hy0));
  }
  const physical = job.units !== 'stitches' && job.physical ? job.physical : null;
  const unitIn = job.units === 'cm' ? 1 / 2.54 : 1;
  const fromRight = job.numbering.cols === 'rightToLeft', fromBottom = job.numbering.rows === 'bottomUp';
  const xTicks = physical
    ? physicalTicks(job.cols * physical.width / unitIn, (job.cellCssW / physical.width) * unitIn, job.units as 'in' | 'cm', fromRight)
      .map((t) => ({ ...t, at: (t.at * unitIn) / physical.width }))
    : stitchTicks(job.cols, job.cellCssW, job.majorEvery, fromRight);
  const yTicks = physical
    ? physicalTicks(job.rows * physical.height / unitIn, (job.cellCssH / physical.height) * unitIn, job.units as 'in' | 'cm', fromBottom)
      .map((t) => ({ ...t, at: (t.at * unitIn) / physical.height }))
    : stitchTicks(job.rows, job.cellCssH, job.majorEvery, fromBottom);
  const len = (kind: Tick['kind']) => (kind === 'major' ? 0.5 : kind === 'mid' ? 0.34 : 0.2);
  const w = minorLineWidth(dpr);
  ctx.fillStyle = tick;
  ctx.save();
  ctx.beginPath(); ctx.rect(left, 0, job.width - left, top); ctx.clip();
  for (const t of xTicks) {
    const x = xOfFrac(job.xOf, t.at), l = Math.round(len(t.kind) * top);
    if (x < left - 1 || x > job.width + 1) continue;
    const [a] = lineSpan(x, w);
    ctx.fillRect(a, top - l, w, l);
  }
  ctx.fillStyle = ink;
  ctx.font = `500 ${10 * dpr}px ${job.fontFamily}`;
  ctx.textBaseline = 'top';
  ctx.textAlign = fromRight ? 'right' : 'left';
  for (const t of xTicks) {
    if (!t.label) continue;
    const x = xOfFrac(job.xOf, t.at);
    ctx.fillText(t.label, x + (fromRight ? -3 : 3) * dpr, 2 * dpr);
  }
  ctx.restore();
  ctx.save();
  ctx.beginPath(); ctx.rect(0, top, left, job.height - top); ctx.clip();
  ctx.fillStyle = tick;
  for (const t of yTicks) {
    const y = xOfFrac(job.yOf, t.at), l = Math.round(len(t.kind) * left);
    if (y < top - 1 || y > job.height + 1) continue;
    const [a] = lineSpan(y, w);
    ctx.fillRect(left - l, a, l, w);
  }
  ctx.fillStyle = ink;
  ctx.textAlign = 'left';
  ctx.textBaseline = fromBottom ? 'bottom' : 'top';
  for (const t of yTicks) {
    if (!t.label) continue;
    const y = xOfFrac(job.yOf, t.at);
    ctx.fillText(t.label, 2 * dpr, y + (fromBottom ? -1 : 1) * dpr);
  }
  ctx.restore();
  // Band edges, centre triangles, corner.
  ctx.fillStyle = tick;
  ctx.fillRect(0, top - w, job.width, w);
  ctx.fillRect(left - w, 0, w, job.height);
  if (job.center !== 'none') {
    const s = Math.max(3, Math.round(4 * dpr));
    const cx = xOfFrac(job.xOf, job.cols / 2), cy = xOfFrac(job.yOf, job.rows / 2);
    ctx.beginPath(); ctx.moveTo(cx - s, top - s); ctx.lineTo(cx + s, top - s); ctx.lineTo(cx, top); ctx.closePath();
    if (cx > left) ctx.fill();
    ctx.beginPath(); ctx.moveTo(left - s, cy - s); ctx.lineTo(left - s, cy + s); ctx.lineTo(left, cy); ctx.closePath();
    if (cy > top) ctx.fill();
  }
  ctx.fillStyle = bgCss;
  ctx.fillRect(0, 0, left, top);
  if (job.cornerLabel) {
    ctx.fillStyle = ink;
    ctx.textAlign = 'center';
    ctx.textBaseline = 'middle';
    ctx.fillText(job.cornerLabel, left / 2, top / 2);
  }
}

/** Position of a fractional boundary, interpolated between whole ones. */
function xOfFrac(f: (k: number) => number, at: number): number {
  const k = Math.floor(at), t = at - k;
  return t === 0 ? f(k) : f(k) + (f(k + 1) - f(k)) * t;
}
