/** The measuring figure's marks: where each numbered body measurement sits on the plain picture, in inches. */
import type { Point } from '../numeric';
import type { GarmentLayers } from './layers';
import { UNITS_PER_INCH, type SvgElement } from './colour-picture';

export interface MeasuringMark {
  pts: Point[];
  /** A girth: a hook arrow at the end. */
  wrap?: boolean;
  noTicks?: boolean;
  dot?: boolean;
  /** Where the number badge sits. */
  chip: Point;
}

/** Heights and half widths of a top, the figure's anchors. */
export interface TopAnchors {
  yHps: number;
  ySp: number;
  yUa: number;
  c2: number;
  d2: number;
  hemMidY: number;
  waistY: number;
}

const boundsOfLayers = (g: GarmentLayers, test: (section: string, id: string) => boolean) => {
  let minX = Infinity, maxX = -Infinity, minY = Infinity, maxY = -Infinity;
  for (const l of g.layers) {
    if (!test(l.section, l.id)) continue;
    for (const [x, y] of l.polygon) {
      minX = Math.min(minX, x); maxX = Math.max(maxX, x); minY = Math.min(minY, y); maxY = Math.max(maxY, y);
    }
  }
  return Number.isFinite(minX) ? { minX, maxX, minY, maxY } : null;
};

/** A top's anchors from its picture and finished sizes (C across the shoulders, D across the chest, I the armhole depth). */
export function topAnchors(g: GarmentLayers): TopAnchors | null {
  const body = boundsOfLayers(g, (s) => s === 'body');
  const band = boundsOfLayers(g, (s) => s === 'waistband' || s === 'hem');
  const f = g.finished;
  if (!body || f.C === undefined || f.D === undefined || f.I === undefined) return null;
  const yHps = body.maxY;
  const ySp = yHps - Math.min(3, f.I * 0.2);
  const yUa = ySp - f.I;
  const hemMidY = band ? (band.minY + band.maxY) / 2 : body.minY + 1;
  return { yHps, ySp, yUa, c2: f.C / 2, d2: f.D / 2, hemMidY, waistY: (hemMidY + yUa) / 2 };
}

/** The default marks of a top's fields. */
export function topMarks(g: GarmentLayers, a: TopAnchors): Record<string, MeasuringMark> {
  const cuff = boundsOfLayers(g, (s, id) => s === 'cuffs' && !id.includes('left') && !id.includes('-1'));
  const cuffMid: Point | null = cuff ? [(cuff.minX + cuff.maxX) / 2, (cuff.minY + cuff.maxY) / 2] : null;
  const across = (y: number, half: number, wrap = true): MeasuringMark => ({ pts: [[-half, y], [half, y]], wrap, chip: [0, y] });
  const marks: Record<string, MeasuringMark> = {
    chest: across(a.yUa - 1, a.d2),
    bust: across(a.yUa - 1, a.d2),
    waist: across(a.waistY, a.d2),
    hips: across(a.hemMidY, a.d2),
    crossBack: { ...across(a.ySp - 0.5, a.c2, false), chip: [0, a.ySp - 0.5] },
    armholeDepth: { pts: [[a.c2, a.ySp], [a.c2, a.yUa]], chip: [a.c2, (a.ySp + a.yUa) / 2] },
    backWaistLength: { pts: [[0, a.yHps], [0, a.waistY]], dot: true, chip: [0, (a.yHps + a.waistY) / 2] },
  };
  if (cuffMid) {
    marks.neckToWrist = { pts: [[0, a.yHps], [a.c2, a.ySp], cuffMid], dot: true, noTicks: true, chip: [a.c2, a.ySp] };
    marks.sleeveToUnderarm = { pts: [[a.d2, a.yUa], cuffMid], chip: [(a.d2 + cuffMid[0]) / 2, (a.yUa + cuffMid[1]) / 2] };
  }
  return marks;
}

/** A hat's head mark: around the crown just above the brim. */
export function hatMarks(g: GarmentLayers): Record<string, MeasuringMark> {
  const body = boundsOfLayers(g, (s) => s === 'body');
  if (!body) return {};
  const y = body.minY + 0.75;
  return { head: { pts: [[body.minX, y], [body.maxX, y]], wrap: true, chip: [0, y] } };
}

const X = (p: Point) => p[0] * UNITS_PER_INCH;
const Y = (p: Point) => -p[1] * UNITS_PER_INCH;

/**
 * The marks drawn over the plain picture: dashed lines (accent and thicker when
 * selected), end ticks of 0.35 in, hook arrows for girths, start dots and number
 * badges, shrunk with small pictures (between 0.25 and 1 of the width over 700).
 */
export function markElements(marks: readonly { n: number; mark: MeasuringMark }[], selected: number | null, pictureWidthPx: number): SvgElement[] {
  const k = Math.max(0.25, Math.min(1, pictureWidthPx / 700));
  const out: SvgElement[] = [];
  for (const { n, mark } of marks) {
    const on = n === selected;
    const stroke = on ? 'var(--color-accent)' : '#2b2722';
    const points = mark.pts.map((p) => `${X(p)},${Y(p)}`).join(' ');
    out.push({ tag: 'polyline', attrs: { points, fill: 'none', stroke, 'stroke-width': (on ? 3 : 1.5) / k, 'stroke-dasharray': `${7 / k} ${5 / k}`, 'data-mark': n } });
    const ends = [[mark.pts[0]!, mark.pts[1]!], [mark.pts.at(-1)!, mark.pts.at(-2)!]] as const;
    if (!mark.noTicks) {
      for (const [p, q] of ends) {
        const len = Math.hypot(q[0] - p[0], q[1] - p[1]) || 1;
        const nx = (-(q[1] - p[1]) / len) * 0.175;
        const ny = ((q[0] - p[0]) / len) * 0.175;
        out.push({ tag: 'polyline', attrs: { points: `${X([p[0] - nx, p[1] - ny])},${Y([p[0] - nx, p[1] - ny])} ${X([p[0] + nx, p[1] + ny])},${Y([p[0] + nx, p[1] + ny])}`, stroke, 'stroke-width': 1.5 / k } });
      }
    }
    if (mark.wrap) {
      const [p] = ends[1];
      out.push({ tag: 'path', attrs: { d: `M${X(p)} ${Y(p)} q ${10 / k} ${-8 / k} ${4 / k} ${-16 / k}`, fill: 'none', stroke, 'stroke-width': 1.5 / k } });
    }
    if (mark.dot) out.push({ tag: 'circle', attrs: { cx: X(mark.pts[0]!), cy: Y(mark.pts[0]!), r: 3 / k, fill: stroke } });
    out.push({ tag: 'circle', attrs: { cx: X(mark.chip), cy: Y(mark.chip), r: 9 / k, fill: on ? 'var(--color-accent)' : '#ffffff', stroke, 'stroke-width': 1.2 / k } });
    out.push({ tag: 'text', attrs: { x: X(mark.chip), y: Y(mark.chip), 'text-anchor': 'middle', 'dominant-baseline': 'central', 'font-size': 11 / k, fill: on ? '#ffffff' : '#2b2722' }, text: String(n) });
  }
  return out;
}
