/** Plane helpers of the garment scene: hulls, half-plane cuts, principal axes and frames. */
import type { Point } from '../numeric';
import type { PieceFrame } from './model';

export const centroidOf = (pts: readonly Point[]): Point => {
  let x = 0;
  let y = 0;
  for (const p of pts) {
    x += p[0];
    y += p[1];
  }
  return pts.length === 0 ? [0, 0] : [x / pts.length, y / pts.length];
};

/** The convex hull, counter-clockwise (monotone chain). */
export function convexHull(points: readonly Point[]): Point[] {
  const pts = [...points].sort((a, b) => a[0] - b[0] || a[1] - b[1]);
  if (pts.length < 3) return pts;
  const cross = (o: Point, a: Point, b: Point) => (a[0] - o[0]) * (b[1] - o[1]) - (a[1] - o[1]) * (b[0] - o[0]);
  const lower: Point[] = [];
  for (const p of pts) {
    while (lower.length >= 2 && cross(lower[lower.length - 2]!, lower[lower.length - 1]!, p) <= 0) lower.pop();
    lower.push(p);
  }
  const upper: Point[] = [];
  for (let i = pts.length - 1; i >= 0; i--) {
    const p = pts[i]!;
    while (upper.length >= 2 && cross(upper[upper.length - 2]!, upper[upper.length - 1]!, p) <= 0) upper.pop();
    upper.push(p);
  }
  return [...lower.slice(0, -1), ...upper.slice(0, -1)];
}

/** The part of a ring on one side of the line x = 0 (side −1: x ≤ 0, side 1: x ≥ 0). */
export function clipToSide(ring: readonly Point[], side: 1 | -1): Point[] {
  const out: Point[] = [];
  const inside = (p: Point) => p[0] * side >= 0;
  for (let i = 0; i < ring.length; i++) {
    const a = ring[i]!;
    const b = ring[(i + 1) % ring.length]!;
    if (inside(a)) out.push(a);
    if (inside(a) !== inside(b) && a[0] !== b[0]) {
      const t = a[0] / (a[0] - b[0]);
      out.push([0, a[1] + (b[1] - a[1]) * t]);
    }
  }
  return out;
}

/** The direction of greatest spread of the points, in radians. */
export function principalAxis(pts: readonly Point[]): number {
  const [cx, cy] = centroidOf(pts);
  let sxx = 0;
  let syy = 0;
  let sxy = 0;
  for (const [x, y] of pts) {
    sxx += (x - cx) ** 2;
    syy += (y - cy) ** 2;
    sxy += (x - cx) * (y - cy);
  }
  return 0.5 * Math.atan2(2 * sxy, sxx - syy);
}

const rotate = ([x, y]: Point, rad: number): Point => [x * Math.cos(rad) - y * Math.sin(rad), x * Math.sin(rad) + y * Math.cos(rad)];

/** The smallest box around the points whose up direction is turned by `angle` degrees. */
export function frameAround(pts: readonly Point[], angle: number, mirrored: boolean): PieceFrame {
  const rad = (angle * Math.PI) / 180;
  let minX = Infinity;
  let minY = Infinity;
  let maxX = -Infinity;
  let maxY = -Infinity;
  for (const p of pts) {
    const [x, y] = rotate(p, -rad);
    minX = Math.min(minX, x);
    maxX = Math.max(maxX, x);
    minY = Math.min(minY, y);
    maxY = Math.max(maxY, y);
  }
  if (!Number.isFinite(minX)) return { position: [0, 0], angle, width: 0, height: 0, mirrored };
  return { position: rotate([(minX + maxX) / 2, (minY + maxY) / 2], rad), angle, width: maxX - minX, height: maxY - minY, mirrored };
}

/** A point of the frame (x across, y up from its centre) in scene units. */
export function frameToScene(frame: PieceFrame, local: Point): Point {
  const [x, y] = rotate(local, (frame.angle * Math.PI) / 180);
  return [frame.position[0] + x, frame.position[1] + y];
}

/** A scene point in the frame's own units (x across, y up from its centre). */
export function sceneToFrame(frame: PieceFrame, p: Point): Point {
  return rotate([p[0] - frame.position[0], p[1] - frame.position[1]], (-frame.angle * Math.PI) / 180);
}

/** Even-odd inside test over a ring and its holes. */
export function insideRings(p: Point, rings: readonly (readonly Point[])[]): boolean {
  let inside = false;
  for (const ring of rings) {
    for (let i = 0, j = ring.length - 1; i < ring.length; j = i++) {
      const a = ring[i]!;
      const b = ring[j]!;
      if (a[1] > p[1] !== b[1] > p[1] && p[0] < ((b[0] - a[0]) * (p[1] - a[1])) / (b[1] - a[1]) + a[0]) inside = !inside;
    }
  }
  return inside;
}
