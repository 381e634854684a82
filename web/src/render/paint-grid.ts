/** Grid lines, the chart border and the centre markers. */
import { parity } from './geometry';
import type { Ctx2D, GridOffset, NumberingCols, NumberingRows } from './types';

export function minorLineWidth(dpr: number): number { return Math.max(1, Math.floor(dpr)); }
export function majorLineWidth(dpr: number): number { return Math.max(minorLineWidth(dpr) + 1, Math.round(1.6 * dpr)); }

/** Device span covered by a line of width w at x. */
export function lineSpan(x: number, w: number): [number, number] {
  const a = Math.round(x) - Math.floor(w / 2);
  return [a, a + w];
}

/** Whether boundary b (1 … n − 1, from the top or left) is a major line. */
export function isMajorBoundary(b: number, n: number, every: number, fromFar: boolean): boolean {
  if (!(every >= 1)) return false;
  const count = fromFar ? n - b : b;
  return count % Math.round(every) === 0;
}

export interface GridJob {
  ctx: Ctx2D;
  cols: number; rows: number;
  offset: GridOffset | null;
  xAt: (k: number) => number; yAt: (k: number) => number;
  /** Visible squares, end-exclusive. */
  col0: number; row0: number; col1: number; row1: number;
  dpr: number;
  cellCssW: number; cellCssH: number;
  majorEvery: number;
  numbering: { rows: NumberingRows; cols: NumberingCols };
  minMinorGridPx: number; minMajorGridPx: number;
  gridLine: string; gridLineMajor: string;
  /** Exports draw minor lines at full strength. */
  fadeMinor: boolean;
  /** Device clip of the painted area (lines are cut to it). */
  clip: { x0: number; y0: number; x1: number; y1: number };
}

export function paintGridLines(job: GridJob): void {
  const { ctx, cols, rows, offset, col0, row0, col1, row1 } = job;
  if (cols <= 0 || rows <= 0 || col1 <= col0 || row1 <= row0) return;
  const minor = minorLineWidth(job.dpr), major = majorLineWidth(job.dpr);
  const side = Math.min(job.cellCssW, job.cellCssH);
  const showMinor = side >= job.minMinorGridPx;
  const minorAlpha = job.fadeMinor && side < 10 ? 0.5 : 1;
  const showMajorX = job.cellCssW * job.majorEvery >= job.minMajorGridPx;
  const showMajorY = job.cellCssH * job.majorEvery >= job.minMajorGridPx;
  const fromRight = job.numbering.cols === 'rightToLeft', fromBottom = job.numbering.rows === 'bottomUp';
  const visible = (col1 - col0) * (row1 - row0);
  const minorStaggered = showMinor && visible <= 24000;
  const { clip } = job;

  type Line = { vertical: boolean; at: number; from: number; to: number };
  const minorLines: Line[] = [], majorLines: Line[] = [];
  const add = (major: boolean, l: Line) => {
    if (major) majorLines.push(l); else if (showMinor) minorLines.push(l);
  };
  // Vertical boundaries (between columns).
  for (let b = Math.max(1, col0); b <= Math.min(cols - 1, col1); b++) {
    const isMajor = showMajorX && isMajorBoundary(b, cols, job.majorEvery, fromRight);
    if (offset === 'rows') {
      if (!isMajor && !minorStaggered) continue;
      for (let r = row0; r < row1; r++) {
        const x = job.xAt(2 * b + (parity(r) === 1 ? 1 : 0));
        add(isMajor, { vertical: true, at: x, from: job.yAt(2 * r), to: job.yAt(2 * r + 2) });
      }
    } else {
      add(isMajor, { vertical: true, at: job.xAt(2 * b), from: job.yAt(0), to: job.yAt(2 * rows + (offset === 'columns' ? 1 : 0)) });
    }
  }
  for (let b = Math.max(1, row0); b <= Math.min(rows - 1, row1); b++) {
    const isMajor = showMajorY && isMajorBoundary(b, rows, job.majorEvery, fromBottom);
    if (offset === 'columns') {
      if (!isMajor && !minorStaggered) continue;
      for (let c = col0; c < col1; c++) {
        const y = job.yAt(2 * b + (parity(c) === 1 ? 1 : 0));
        add(isMajor, { vertical: false, at: y, from: job.xAt(2 * c), to: job.xAt(2 * c + 2) });
      }
    } else {
      add(isMajor, { vertical: false, at: job.yAt(2 * b), from: job.xAt(0), to: job.xAt(2 * cols + (offset === 'rows' ? 1 : 0)) });
    }
  }
  const draw = (lines: Line[], w: number, color: string, alpha: number) => {
    if (!lines.length) return;
    ctx.globalAlpha = alpha;
    ctx.fillStyle = color;
    for (const l of lines) {
      const [a, b] = lineSpan(l.at, w);
      if (l.vertical) {
        const y0 = Math.max(clip.y0, l.from), y1 = Math.min(clip.y1, l.to);
        if (b > clip.x0 && a < clip.x1 && y1 > y0) ctx.fillRect(a, y0, w, y1 - y0);
      } else {
        const x0 = Math.max(clip.x0, l.from), x1 = Math.min(clip.x1, l.to);
        if (b > clip.y0 && a < clip.y1 && x1 > x0) ctx.fillRect(x0, a, x1 - x0, w);
      }
    }
    ctx.globalAlpha = 1;
  };
  draw(minorLines, minor, job.gridLine, minorAlpha);
  draw(majorLines, major, job.gridLineMajor, 1);
}

/** Major-width frame around the whole chart, staggered extension included. */
export function paintBorder(ctx: Ctx2D, x0: number, y0: number, x1: number, y1: number, dpr: number, color: string): void {
  const w = majorLineWidth(dpr);
  const [l] = lineSpan(x0, w), [r] = lineSpan(x1, w), [t] = lineSpan(y0, w), [b] = lineSpan(y1, w);
  ctx.fillStyle = color;
  ctx.fillRect(l, t, r + w - l, w);
  ctx.fillRect(l, b, r + w - l, w);
  ctx.fillRect(l, t, w, b + w - t);
  ctx.fillRect(r, t, w, b + w - t);
}

/** Lattice step (half squares) of the centre of n squares. */
export function centreStep(n: number): number { return n; }

/**
 * Triangles outside each side pointing at the centre ("markers"), plus centre
 * lines across the chart ("lines").
 */
export function paintCentreMarkers(ctx: Ctx2D, kind: 'none' | 'markers' | 'lines', cx: number, cy: number,
  x0: number, y0: number, x1: number, y1: number, dpr: number, color: string): void {
  if (kind === 'none') return;
  const half = Math.max(4, Math.round(6 * dpr)), gap = Math.max(2, Math.round(3 * dpr));
  ctx.fillStyle = color;
  const tri = (ax: number, ay: number, bx: number, by: number, tx: number, ty: number) => {
    ctx.beginPath(); ctx.moveTo(ax, ay); ctx.lineTo(bx, by); ctx.lineTo(tx, ty); ctx.closePath(); ctx.fill();
  };
  tri(cx - half, y0 - gap - half, cx + half, y0 - gap - half, cx, y0 - gap);
  tri(cx - half, y1 + gap + half, cx + half, y1 + gap + half, cx, y1 + gap);
  tri(x0 - gap - half, cy - half, x0 - gap - half, cy + half, x0 - gap, cy);
  tri(x1 + gap + half, cy - half, x1 + gap + half, cy + half, x1 + gap, cy);
  if (kind === 'lines') {
    const w = majorLineWidth(dpr);
    const [vx] = lineSpan(cx, w), [hy] = lineSpan(cy, w);
    ctx.fillRect(vx, y0, w, y1 - y0);
    ctx.fillRect(x0, hy, x1 - x0, w);
  }
}

/** Device marker half-width and gap, for callers that must leave room. */
export function centreMarkerReach(dpr: number): number {
  return Math.max(4, Math.round(6 * dpr)) + Math.max(2, Math.round(3 * dpr));
}
