/**
 * How a point of a yarn tube, bead or drill is lit: coverage, light,
 * specular and the soft shadow it casts, from the upper left.
 */
import { hash32 } from '../pixels';
import type { Bead, Drill, Primitive, Tube } from './stitch-models';

export interface Shade { a: number; l: number; s: number; sh: number }

const norm = (x: number, y: number, z: number): [number, number, number] => {
  const n = Math.hypot(x, y, z);
  return [x / n, y / n, z / n];
};
export const LIGHT = norm(-0.46, -0.6, 0.66);
export const HALF = norm(LIGHT[0], LIGHT[1], LIGHT[2] + 1);
const GLASS_HALF = (() => { const l = norm(0.55, 0.62, 1.6); return norm(l[0], l[1], l[2] + 1); })();

export const smoothstep = (e0: number, e1: number, x: number) => {
  const t = Math.min(1, Math.max(0, (x - e0) / (e1 - e0)));
  return t * t * (3 - 2 * t);
};
const clamp01 = (x: number) => (x < 0 ? 0 : x > 1 ? 1 : x);

/** Smooth value noise in [0, 1) on an integer lattice. */
export function valueNoise(seed: number, x: number, y: number): number {
  const x0 = Math.floor(x), y0 = Math.floor(y), fx = x - x0, fy = y - y0;
  const sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
  const v = (i: number, j: number) => hash32(seed, x0 + i, y0 + j) / 4294967296;
  const a = v(0, 0) + (v(1, 0) - v(0, 0)) * sx;
  const b = v(0, 1) + (v(1, 1) - v(0, 1)) * sx;
  return a + (b - a) * sy;
}

interface Nearest { d: number; side: number; t: number; along: number; dx: number; dy: number }

/** Segment lengths of a tube, computed once. */
export interface TubeCache { tube: Tube; cum: Float64Array; total: number }

export function tubeCache(tube: Tube): TubeCache {
  const cum = new Float64Array(tube.points.length);
  for (let i = 1; i < tube.points.length; i++) {
    const [x0, y0] = tube.points[i - 1], [x1, y1] = tube.points[i];
    cum[i] = cum[i - 1] + Math.hypot(x1 - x0, y1 - y0);
  }
  return { tube, cum, total: cum[cum.length - 1] || 1 };
}

function nearest(c: TubeCache, px: number, py: number, out: Nearest): Nearest {
  const pts = c.tube.points;
  out.d = Infinity;
  if (pts.length === 1) {
    out.d = Math.hypot(px - pts[0][0], py - pts[0][1]); out.side = 0; out.t = 0; out.along = 0; out.dx = 1; out.dy = 0;
    return out;
  }
  for (let i = 1; i < pts.length; i++) {
    const x0 = pts[i - 1][0], y0 = pts[i - 1][1];
    const vx = pts[i][0] - x0, vy = pts[i][1] - y0;
    const len2 = vx * vx + vy * vy || 1e-9;
    let u = ((px - x0) * vx + (py - y0) * vy) / len2;
    u = u < 0 ? 0 : u > 1 ? 1 : u;
    const qx = x0 + vx * u - px, qy = y0 + vy * u - py;
    const d = Math.sqrt(qx * qx + qy * qy);
    if (d < out.d) {
      const len = Math.sqrt(len2);
      out.d = d;
      out.dx = vx / len; out.dy = vy / len;
      out.side = (px - x0) * -out.dy + (py - y0) * out.dx >= 0 ? 1 : -1;
      out.along = c.cum[i - 1] + len * u;
      out.t = out.along / c.total;
    }
  }
  return out;
}

const near: Nearest = { d: 0, side: 0, t: 0, along: 0, dx: 1, dy: 0 };
const nearShadow: Nearest = { d: 0, side: 0, t: 0, along: 0, dx: 1, dy: 0 };

/** The tube's shading at (px, py); `pixel` is the size of one sample in pixels (for anti-aliasing). */
export function shadeTube(c: TubeCache, px: number, py: number, pixel: number, out: Shade): Shade {
  const tb = c.tube, m = tb.material;
  const n = nearest(c, px, py, near);
  const r = Math.max(0.05, tb.radius * (tb.taper ? Math.max(0, tb.taper(n.t)) : 1));
  const sd = nearest(c, px - 0.34 * tb.radius, py - 0.46 * tb.radius, nearShadow).d;
  out.sh = m.shadow * (1 - smoothstep(0.55 * r, 1.7 * r, sd));
  out.a = 0; out.l = 0; out.s = 0;
  const d = n.d;
  if (d > r * 1.9 + pixel) return out;
  const rough = m.fuzz > 0 ? (valueNoise(tb.seed, n.along / (0.35 * r + 0.01), n.side * 3.1) - 0.5) * 2 * m.fuzz * 0.16 * r : 0;
  const edge = r + rough;
  const a = clamp01((edge - d) / pixel + 0.5);
  const halo = m.fuzz > 0 ? m.fuzz * 0.42 * (1 - smoothstep(edge, edge + 0.6 * r, d)) * valueNoise(tb.seed + 7, px * 0.9, py * 0.9) : 0;
  if (halo > a) {
    out.a = halo; out.l = 0.92 * tb.tone; out.s = 0;
    return out;
  }
  out.a = a;
  const u = Math.max(-1, Math.min(1, (n.side * d) / edge));
  // Across the tube, on the side the point lies: the perpendicular of the local direction.
  const perpX = -n.dy, perpY = n.dx;
  let cu = u, strandF = 1;
  if (m.strands >= 2) {
    cu = u < 0 ? (u + 0.5) * 2 : (u - 0.5) * 2;
    cu = Math.max(-1, Math.min(1, cu));
    strandF = 0.58 + 0.42 * Math.sqrt(1 - cu * cu);
  }
  const cross = Math.sqrt(Math.max(0, 1 - cu * cu));
  let nx = perpX * cu, ny = perpY * cu, nz = cross;
  let plyF = 1;
  if (m.plies > 0) {
    const phase = n.along / (m.pitch * r) + m.twist * u * tb.ply + (valueNoise(tb.seed + 3, n.along * 0.5, 0) - 0.5) * 0.3;
    const band = 0.5 + 0.5 * Math.cos(2 * Math.PI * phase);
    const tilt = 0.36 * Math.sin(2 * Math.PI * phase);
    nx += n.dx * tilt; ny += n.dy * tilt;
    const k = Math.hypot(nx, ny, nz) || 1;
    nx /= k; ny /= k; nz /= k;
    plyF = 0.74 + 0.26 * band;
  }
  const ndl = nx * LIGHT[0] + ny * LIGHT[1] + nz * LIGHT[2];
  const lambert = Math.max(0, (ndl + m.wrap) / (1 + m.wrap));
  const flat = m.amb + m.diff * Math.max(0, (LIGHT[2] + m.wrap) / (1 + m.wrap));
  const rim = m.rim !== undefined ? 1 - m.rim + m.rim * cross : 0.78 + 0.22 * cross;
  const fibre = m.fibre > 0 ? 1 + (valueNoise(tb.seed + 11, n.along * 1.7, u * 4) - 0.5) * 2 * m.fibre : 1;
  out.l = ((m.amb + m.diff * lambert) / flat) * strandF * plyF * rim * fibre * tb.tone;
  const ndh = Math.max(0, nx * HALF[0] + ny * HALF[1] + nz * HALF[2]);
  out.s = m.spec * Math.pow(ndh, m.shin) * (0.55 + 0.45 * plyF) * strandF;
  return out;
}

export function shadeBead(b: Bead, px: number, py: number, pixel: number, out: Shade): Shade {
  const m = b.material, e = b.exponent;
  const dx = px - b.cx, dy = py - b.cy;
  const qx = Math.abs(dx) / b.hx, qy = Math.abs(dy) / b.hy;
  const rad = Math.pow(Math.pow(qx, e) + Math.pow(qy, e), 1 / e);
  const sx = Math.abs(dx - 0.12 * b.hx) / b.hx, sy = Math.abs(dy - 0.16 * b.hy) / b.hy;
  const srad = Math.pow(Math.pow(sx, e) + Math.pow(sy, e), 1 / e);
  out.sh = m.shadow * (1 - smoothstep(0.85, 1.25, srad));
  const minHalf = Math.min(b.hx, b.hy);
  out.a = clamp01(((1 - rad) * minHalf) / pixel + 0.5);
  out.l = 0; out.s = 0;
  if (out.a <= 0) return out;
  // A rounded normal, flatter across the bead than along its axis.
  const along = b.axis === 'h' ? 0.97 : 0.55, across = b.axis === 'h' ? 0.55 : 0.97;
  let nx = (dx / b.hx) * along, ny = (dy / b.hy) * across;
  const r2 = Math.min(0.98, nx * nx + ny * ny);
  let nz = Math.sqrt(1 - r2);
  const k = Math.hypot(nx, ny, nz); nx /= k; ny /= k; nz /= k;
  const ndl = nx * LIGHT[0] + ny * LIGHT[1] + nz * LIGHT[2];
  const flat = m.amb + m.diff * Math.max(0, (LIGHT[2] + m.wrap) / (1 + m.wrap));
  const rimDark = 1 - 0.35 * smoothstep(0.72, 1, rad);
  out.l = ((m.amb + m.diff * Math.max(0, (ndl + m.wrap) / (1 + m.wrap))) / flat) * rimDark * b.tone;
  const h1 = Math.max(0, nx * HALF[0] + ny * HALF[1] + nz * HALF[2]);
  const h2 = Math.max(0, nx * GLASS_HALF[0] + ny * GLASS_HALF[1] + nz * GLASS_HALF[2]);
  out.s = m.spec * Math.pow(h1, m.shin) + 0.6 * Math.pow(h2, 90);
  return out;
}

const FACET_NORMALS: readonly (readonly [number, number, number])[] = [
  // Bevels: left, top, right, bottom.
  norm(-0.62, 0, 0.78), norm(0, -0.62, 0.78), norm(0.62, 0, 0.78), norm(0, 0.62, 0.78),
  // The four sides of the top.
  norm(-0.12, 0, 0.99), norm(0, -0.12, 0.99), norm(0.12, 0, 0.99), norm(0, 0.12, 0.99),
];

export function shadeDrill(dr: Drill, px: number, py: number, pixel: number, out: Shade): Shade {
  const m = dr.material, cos = Math.cos(-dr.angle), sin = Math.sin(-dr.angle);
  const rx = (px - dr.cx) * cos - (py - dr.cy) * sin, ry = (px - dr.cx) * sin + (py - dr.cy) * cos;
  const sq = (x: number, y: number) => Math.pow(Math.pow(Math.abs(x) / dr.half, 12) + Math.pow(Math.abs(y) / dr.half, 12), 1 / 12);
  const rad = sq(rx, ry);
  out.sh = m.shadow * (1 - smoothstep(0.85, 1.2, sq(rx - 0.14 * dr.half, ry - 0.2 * dr.half)));
  out.a = clamp01(((1 - rad) * dr.half) / pixel + 0.5);
  out.l = 0; out.s = 0;
  if (out.a <= 0) return out;
  const inner = dr.half * (1 - dr.bevel);
  const ax = Math.abs(rx), ay = Math.abs(ry);
  const onBevel = ax > inner || ay > inner;
  const dir = ax >= ay ? (rx < 0 ? 0 : 2) : (ry < 0 ? 1 : 3);
  const facet = onBevel ? dir : 4 + dir;
  const nrm = FACET_NORMALS[facet];
  // Turn the facet normal with the drill.
  const c = Math.cos(dr.angle), s = Math.sin(dr.angle);
  const nx = nrm[0] * c - nrm[1] * s, ny = nrm[0] * s + nrm[1] * c, nz = nrm[2];
  const ndl = nx * LIGHT[0] + ny * LIGHT[1] + nz * LIGHT[2];
  const flat = m.amb + m.diff * Math.max(0, LIGHT[2]);
  const glint = facet === dr.glint;
  out.l = ((m.amb + m.diff * Math.max(0, ndl)) / flat) * dr.tone * (glint ? 1.1 : 1);
  const ndh = Math.max(0, nx * HALF[0] + ny * HALF[1] + nz * HALF[2]);
  out.s = m.spec * Math.pow(ndh, m.shin) + (glint ? 0.35 : 0);
  return out;
}

export type Shader = (px: number, py: number, pixel: number, out: Shade) => Shade;

export function shaderOf(p: Primitive): Shader {
  if (p.kind === 'tube') { const c = tubeCache(p); return (x, y, px, o) => shadeTube(c, x, y, px, o); }
  if (p.kind === 'bead') return (x, y, px, o) => shadeBead(p, x, y, px, o);
  return (x, y, px, o) => shadeDrill(p, x, y, px, o);
}

/** The box a primitive can touch, grown for its shadow. */
export function primitiveBounds(p: Primitive): [number, number, number, number] {
  if (p.kind === 'tube') {
    let x0 = Infinity, y0 = Infinity, x1 = -Infinity, y1 = -Infinity;
    for (const [x, y] of p.points) { x0 = Math.min(x0, x); y0 = Math.min(y0, y); x1 = Math.max(x1, x); y1 = Math.max(y1, y); }
    const g = p.radius * 1.9;
    return [x0 - g, y0 - g, x1 + g, y1 + g];
  }
  if (p.kind === 'bead') return [p.cx - p.hx * 1.3, p.cy - p.hy * 1.3, p.cx + p.hx * 1.45, p.cy + p.hy * 1.5];
  const g = p.half * 1.6;
  return [p.cx - g, p.cy - g, p.cx + g, p.cy + g];
}
