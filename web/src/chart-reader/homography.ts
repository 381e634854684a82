/** Projective maps between rectangles and quads: building, composing, inverting and applying them. */
import type { Homography, Point, Quad } from './types';

const PIVOT_FLOOR = 1e-12;
const SINGULAR_FLOOR = 1e-12;

/**
 * The map taking (0,0), (w,0), (w,h), (0,h) to the quad's corners in order,
 * or null when the corners are degenerate or not finite.
 */
export function homographyFromRect(w: number, h: number, quad: Quad): Homography | null {
  const src: Point[] = [[0, 0], [w, 0], [w, h], [0, h]];
  const a: number[][] = [];
  for (let i = 0; i < 4; i++) {
    const [x, y] = src[i];
    const [u, v] = quad[i] ?? [NaN, NaN];
    a.push([x, y, 1, 0, 0, 0, -x * u, -y * u, u]);
    a.push([0, 0, 0, x, y, 1, -x * v, -y * v, v]);
  }
  for (const row of a) for (const c of row) if (!Number.isFinite(c)) return null;
  const sol = solveLinear(a, 8);
  if (!sol) return null;
  const H = new Float64Array(9);
  H.set(sol);
  H[8] = 1;
  // The equations can be solvable while the map itself is singular (three
  // corners on one line flatten the plane onto it): that is no map either.
  const scale = Math.max(...Array.from(H, Math.abs));
  return Math.abs(determinant(H)) > SINGULAR_FLOOR * scale ** 3 ? H : null;
}

function determinant(m: Homography): number {
  return m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) + m[2] * (m[3] * m[7] - m[4] * m[6]);
}

/** Gaussian elimination with partial pivoting on an n × (n + 1) augmented matrix (changed in place). */
function solveLinear(a: number[][], n: number): number[] | null {
  for (let col = 0; col < n; col++) {
    let best = col;
    for (let r = col + 1; r < n; r++) if (Math.abs(a[r][col]) > Math.abs(a[best][col])) best = r;
    if (!(Math.abs(a[best][col]) >= PIVOT_FLOOR)) return null;
    [a[col], a[best]] = [a[best], a[col]];
    const p = a[col][col];
    for (let r = col + 1; r < n; r++) {
      const f = a[r][col] / p;
      if (f === 0) continue;
      for (let c = col; c <= n; c++) a[r][c] -= f * a[col][c];
    }
  }
  const x = new Array<number>(n).fill(0);
  for (let r = n - 1; r >= 0; r--) {
    let s = a[r][n];
    for (let c = r + 1; c < n; c++) s -= a[r][c] * x[c];
    x[r] = s / a[r][r];
  }
  return x.every(Number.isFinite) ? x : null;
}

function normalised(m: Float64Array): Homography | null {
  const last = m[8];
  if (!Number.isFinite(last) || last === 0) return null;
  for (let i = 0; i < 9; i++) m[i] /= last;
  return m.every(Number.isFinite) ? m : null;
}

/** A·B: B applied first, then A. */
export function multiplyHomographies(A: Homography, B: Homography): Homography | null {
  const m = new Float64Array(9);
  for (let r = 0; r < 3; r++) {
    for (let c = 0; c < 3; c++) m[r * 3 + c] = A[r * 3] * B[c] + A[r * 3 + 1] * B[3 + c] + A[r * 3 + 2] * B[6 + c];
  }
  return normalised(m);
}

/** The inverse by adjugate over determinant, or null for a singular map. */
export function invertHomography(H: Homography): Homography | null {
  const [a, b, c, d, e, f, g, h, i] = H;
  const A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
  const det = a * A + b * B + c * C;
  if (!Number.isFinite(det) || det === 0) return null;
  const m = new Float64Array([
    A / det, -(b * i - c * h) / det, (b * f - c * e) / det,
    B / det, (a * i - c * g) / det, -(a * f - c * d) / det,
    C / det, -(a * h - b * g) / det, (a * e - b * d) / det,
  ]);
  return normalised(m);
}

/** A translation as a homography. */
export function shiftHomography(dx: number, dy: number): Homography {
  return new Float64Array([1, 0, dx, 0, 1, dy, 0, 0, 1]);
}

export function applyHomography(H: Homography, x: number, y: number): Point {
  const w = H[6] * x + H[7] * y + H[8];
  return [(H[0] * x + H[1] * y + H[2]) / w, (H[3] * x + H[4] * y + H[5]) / w];
}

export function mapQuad(H: Homography, q: Quad): Quad {
  return [applyHomography(H, ...q[0]), applyHomography(H, ...q[1]), applyHomography(H, ...q[2]), applyHomography(H, ...q[3])];
}
