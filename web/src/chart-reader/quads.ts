/** Quads: growing, padding, point tests, sizes, convex hulls, the best quad of a hull and side refinement. */
import type { Point, Quad } from './types';

const HULL_POINT_LIMIT = 40;
const SIDE_FIT_MIN_POINTS = 8;
const PARALLEL_LIMIT = 1e-9;

function centroid(q: readonly Point[]): Point {
  let x = 0, y = 0;
  for (const p of q) { x += p[0]; y += p[1]; }
  return [x / q.length, y / q.length];
}

/** Each corner moved away from the centroid by the factor 1 + f. */
export function growQuad(q: Quad, f: number): Quad {
  const [cx, cy] = centroid(q);
  return q.map(([x, y]) => [cx + (x - cx) * (1 + f), cy + (y - cy) * (1 + f)]) as Quad;
}

/** The quad pushed outward by about d pixels on every side. */
export function padQuad(q: Quad, d: number): Quad {
  const [cx, cy] = centroid(q);
  const hw = Math.max(1, (Math.abs(q[1][0] - q[0][0]) + Math.abs(q[2][0] - q[3][0])) / 4);
  const hh = Math.max(1, (Math.abs(q[3][1] - q[0][1]) + Math.abs(q[2][1] - q[1][1])) / 4);
  const sx = 1 + d / hw, sy = 1 + d / hh;
  return q.map(([x, y]) => [cx + (x - cx) * sx, cy + (y - cy) * sy]) as Quad;
}

/** Inside the convex quad or on an edge: the non-zero edge cross products share one sign. */
export function insideQuad(q: Quad, x: number, y: number): boolean {
  let sign = 0;
  for (let i = 0; i < 4; i++) {
    const [ax, ay] = q[i], [bx, by] = q[(i + 1) % 4];
    const cr = (bx - ax) * (y - ay) - (by - ay) * (x - ax);
    if (cr === 0) continue;
    const s = cr > 0 ? 1 : -1;
    if (sign === 0) sign = s; else if (s !== sign) return false;
  }
  return true;
}

const dist = (a: Point, b: Point) => Math.hypot(b[0] - a[0], b[1] - a[1]);

/** Width: the longer of top and bottom; height: the longer of left and right. */
export function quadSize(q: Quad): { width: number; height: number } {
  return { width: Math.max(dist(q[0], q[1]), dist(q[3], q[2])), height: Math.max(dist(q[0], q[3]), dist(q[1], q[2])) };
}

const cross = (o: Point, a: Point, b: Point) => (a[0] - o[0]) * (b[1] - o[1]) - (a[1] - o[1]) * (b[0] - o[0]);

function signedArea(pts: readonly Point[]): number {
  let s = 0;
  for (let i = 0; i < pts.length; i++) {
    const a = pts[i], b = pts[(i + 1) % pts.length];
    s += a[0] * b[1] - b[0] * a[1];
  }
  return s / 2;
}

/** Monotone-chain hull, strictly convex turns only, positive shoelace area. */
export function convexHull(points: readonly Point[]): Point[] {
  const pts = points.filter((p) => Number.isFinite(p[0]) && Number.isFinite(p[1]))
    .sort((a, b) => a[0] - b[0] || a[1] - b[1]);
  if (pts.length < 3) return pts;
  const chain = (list: readonly Point[]): Point[] => {
    const out: Point[] = [];
    for (const p of list) {
      while (out.length >= 2 && cross(out[out.length - 2], out[out.length - 1], p) <= 0) out.pop();
      out.push(p);
    }
    out.pop();
    return out;
  };
  const hull = [...chain(pts), ...chain([...pts].reverse())];
  if (signedArea(hull) < 0) hull.reverse();
  return hull;
}

/** Of a hull, the four points enclosing the largest area, in corner order; null for fewer than four. */
export function quadFromHull(hull: readonly Point[]): Quad | null {
  if (hull.length < 4) return null;
  const pts = [...hull];
  const triangle = (i: number) => {
    const n = pts.length;
    return Math.abs(cross(pts[(i + n - 1) % n], pts[i], pts[(i + 1) % n]));
  };
  while (pts.length > HULL_POINT_LIMIT) {
    let worst = 0, worstArea = Infinity;
    for (let i = 0; i < pts.length; i++) {
      const a = triangle(i);
      if (a < worstArea) { worstArea = a; worst = i; }
    }
    pts.splice(worst, 1);
  }
  const n = pts.length;
  let best: Point[] | null = null, bestArea = -1;
  for (let a = 0; a < n; a++) for (let b = a + 1; b < n; b++) for (let c = b + 1; c < n; c++) for (let d = c + 1; d < n; d++) {
    const q = [pts[a], pts[b], pts[c], pts[d]];
    const area = Math.abs(signedArea(q));
    if (area > bestArea) { bestArea = area; best = q; }
  }
  return best ? orderCorners(best) : null;
}

/** Top-left, top-right, bottom-right, bottom-left (y pointing down). */
export function orderCorners(points: readonly Point[]): Quad {
  const [cx, cy] = centroid(points);
  const sorted = points.map((p) => [p[0], p[1]] as Point)
    .sort((a, b) => Math.atan2(a[1] - cy, a[0] - cx) - Math.atan2(b[1] - cy, b[0] - cx));
  let start = 0;
  for (let i = 1; i < sorted.length; i++) {
    if (sorted[i][0] - cx + sorted[i][1] - cy < sorted[start][0] - cx + sorted[start][1] - cy) start = i;
  }
  return [0, 1, 2, 3].map((k) => sorted[(start + k) % 4]) as Quad;
}

/** A line through a point along a unit direction. */
export interface Line { x: number; y: number; dx: number; dy: number }

/** The least-squares line of at least two points. */
export function fitLine(points: readonly Point[]): Line | null {
  if (points.length < 2) return null;
  const [x, y] = centroid(points);
  let sxx = 0, syy = 0, sxy = 0;
  for (const [px, py] of points) { sxx += (px - x) ** 2; syy += (py - y) ** 2; sxy += (px - x) * (py - y); }
  const angle = 0.5 * Math.atan2(2 * sxy, sxx - syy);
  return { x, y, dx: Math.cos(angle), dy: Math.sin(angle) };
}

export function intersectLines(a: Line, b: Line): Point | null {
  const den = a.dx * b.dy - a.dy * b.dx;
  if (!(Math.abs(den) >= PARALLEL_LIMIT)) return null;
  const t = ((b.x - a.x) * b.dy - (b.y - a.y) * b.dx) / den;
  return [a.x + t * a.dx, a.y + t * a.dy];
}

/**
 * Each side refitted to the points lying along its middle (0.1 to 0.9 of its
 * length, within the tolerance); the input comes back unchanged when a side
 * is shorter than a pixel, two lines do not meet, or a corner would move more
 * than four tolerances.
 */
export function refineQuadSides(q: Quad, points: readonly Point[], tolerance: number): Quad {
  const lines: Line[] = [];
  for (let i = 0; i < 4; i++) {
    const a = q[i], b = q[(i + 1) % 4];
    const L = dist(a, b);
    if (!(L >= 1)) return q;
    const dx = (b[0] - a[0]) / L, dy = (b[1] - a[1]) / L;
    const near: Point[] = [];
    for (const p of points) {
      const along = (p[0] - a[0]) * dx + (p[1] - a[1]) * dy;
      const across = Math.abs((p[0] - a[0]) * dy - (p[1] - a[1]) * dx);
      if (along >= 0.1 * L && along <= 0.9 * L && across <= tolerance) near.push(p);
    }
    lines.push((near.length >= SIDE_FIT_MIN_POINTS ? fitLine(near) : null) ?? { x: a[0], y: a[1], dx, dy });
  }
  const out: Point[] = [];
  for (let i = 0; i < 4; i++) {
    const p = intersectLines(lines[(i + 3) % 4], lines[i]);
    if (!p || !(dist(p, q[i]) <= 4 * tolerance)) return q;
    out.push(p);
  }
  return out as Quad;
}
