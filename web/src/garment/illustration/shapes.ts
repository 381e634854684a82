/** The shapes every garment picture is made of, in inches from finished sizes. */
import { cosDeg, roundTo, sinDeg, taylorCos, taylorSin, PI, type Point } from '../numeric';
import type { Bounds, IllustrationRegion } from './model';

export const at3 = (p: Point): Point => [roundTo(p[0], 3), roundTo(p[1], 3)];
export const raise = (pts: readonly Point[], dy: number, dx = 0): Point[] => pts.map(([x, y]): Point => [x + dx, y + dy]);
export const mirrorX = (pts: readonly Point[]): Point[] => pts.map(([x, y]): Point => [-x, y]);
export const rect = (x0: number, y0: number, x1: number, y1: number): Point[] => [[x0, y0], [x1, y0], [x1, y1], [x0, y1]];

/** The smallest box holding every point of every region (holes lie inside their outlines). */
export function boundsOf(outlines: readonly (readonly Point[])[]): Bounds {
  let minX = Infinity;
  let minY = Infinity;
  let maxX = -Infinity;
  let maxY = -Infinity;
  for (const outline of outlines) {
    for (const [x, y] of outline) {
      if (x < minX) minX = x;
      if (x > maxX) maxX = x;
      if (y < minY) minY = y;
      if (y > maxY) maxY = y;
    }
  }
  return Number.isFinite(minX) ? { minX, minY, maxX, maxY } : { minX: 0, minY: 0, maxX: 0, maxY: 0 };
}

/** A region with its points rounded to thousandths. */
export function region(id: string, section: string, outline: readonly Point[], extra: Partial<IllustrationRegion> = {}): IllustrationRegion {
  const out: IllustrationRegion = { id, section, outline: outline.map(at3), ...extra };
  if (extra.holes) out.holes = extra.holes.map((h) => h.map(at3));
  return out;
}

/**
 * A band drawn as the quadrilateral from `bottom` (two points) to `top` (two
 * points), cut into one strip per rib column when the columns differ: strip c
 * runs from c/n to (c + 1)/n of the way up, in its column's section. Every strip
 * keeps the band's id.
 */
export function bandStrips(id: string, section: string, quad: readonly [Point, Point, Point, Point], columns: readonly string[] | undefined, extra: Partial<IllustrationRegion> = {}): IllustrationRegion[] {
  const [bl, br, tr, tl] = quad;
  const lerp = (a: Point, b: Point, t: number): Point => [a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t];
  if (!columns || columns.length === 0 || columns.every((s) => s === columns[0])) return [region(id, columns?.[0] ?? section, quad, extra)];
  const n = columns.length;
  return columns.map((s, c) => region(id, s, [lerp(bl, tl, c / n), lerp(br, tr, c / n), lerp(br, tr, (c + 1) / n), lerp(bl, tl, (c + 1) / n)], extra));
}

/** A band along an arc `height` deep in `direction`, cut into one strip per rib column like `bandStrips`. */
export function arcStrips(id: string, section: string, arc: readonly Point[], height: number, direction: Point, columns: readonly string[] | undefined, extra: Partial<IllustrationRegion> = {}): IllustrationRegion[] {
  const cols = columns && columns.length > 0 && !columns.every((s) => s === columns[0]) ? columns : [columns?.[0] ?? section];
  const n = cols.length;
  const moved = (t: number) => arc.map(([x, y]): Point => [x + direction[0] * height * t, y + direction[1] * height * t]);
  return cols.map((s, c) => region(id, s, [...moved(c / n), ...moved((c + 1) / n).reverse()], extra));
}

/** A whole neckline from a quarter arc (centre to side): mirrored, left to right. */
export const fullArc = (quarter: readonly Point[]): Point[] => [...mirrorX(quarter).reverse(), ...quarter.slice(1)];

/** The hem or waistband: a trapezoid from ± bottom half width at y = 0 to ± top half width at its height. */
export const hemBand = (bottomHalf: number, topHalf: number, height: number): [Point, Point, Point, Point] => [[-bottomHalf, 0], [bottomHalf, 0], [topHalf, height], [-topHalf, height]];

export interface HangingSleeve {
  /** The shoulder point the sleeve's upper edge starts from (right side). */
  shoulder: Point;
  /** Degrees below the horizontal. */
  angle: number;
  halfTop: number;
  halfBottom: number;
  length: number;
  cuffHeight: number;
  cuffHalfWidth: number;
}

/** The right sleeve and its cuff (side 1), or the left (side −1, mirrored), hanging from the shoulder point. */
export function hangingSleeve(s: HangingSleeve, side: 1 | -1): { sleeve: Point[]; cuff: [Point, Point, Point, Point]; seam: Point[] } {
  const dir: Point = [cosDeg(s.angle), -sinDeg(s.angle)];
  const up: Point = [-dir[1], dir[0]];
  const centre: Point = [s.shoulder[0] - up[0] * s.halfTop, s.shoulder[1] - up[1] * s.halfTop];
  const p = (u: number, v: number): Point => [(centre[0] + dir[0] * u + up[0] * v) * side, centre[1] + dir[1] * u + up[1] * v];
  const L = s.length;
  const sleeve = [p(0, -s.halfTop), p(L, -s.halfBottom), p(L, s.halfBottom), p(0, s.halfTop)];
  const cuff: [Point, Point, Point, Point] = [p(L, s.cuffHalfWidth), p(L, -s.cuffHalfWidth), p(L + s.cuffHeight, -s.cuffHalfWidth), p(L + s.cuffHeight, s.cuffHalfWidth)];
  return { sleeve, cuff, seam: [p(0, s.halfTop), p(0, -s.halfTop)] };
}

export const RING_POINTS = 81;
export const MIN_RING_HOLE = 0.1;

/** An ellipse of 81 points about (0, cy): half width a, the upper half `up` tall and the lower half `down` deep. */
export function splitEllipse(cy: number, a: number, up: number, down: number): Point[] {
  const n = RING_POINTS - 1;
  return Array.from({ length: RING_POINTS }, (_, i): Point => {
    const t = (2 * PI * i) / n;
    const s = taylorSin(t);
    return [a * taylorCos(t), cy + (s >= 0 ? up : down) * s];
  });
}

/** A crew neckband: the ring whose hole is inset by the band height, never below 0.1 in. */
export function neckRing(cy: number, a: number, backDrop: number, frontDrop: number, band: number): { outline: Point[]; hole: Point[] } {
  const inner = (v: number) => Math.max(MIN_RING_HOLE, v - band);
  return { outline: splitEllipse(cy, a, backDrop, frontDrop), hole: splitEllipse(cy, inner(a), inner(backDrop), inner(frontDrop)) };
}

/** A band along an arc: the arc's points and the same points moved by `offset`, as one polygon. */
export function arcBand(arc: readonly Point[], offset: Point): Point[] {
  return [...arc, ...arc.slice().reverse().map(([x, y]): Point => [x + offset[0], y + offset[1]])];
}
