/**
 * Small geometry kit for drawing chart symbols in a 100 × 100 box as SVG path
 * text. Shapes are lists of closed contours; filled even-odd, a contour inside
 * another cuts a hole, so composed shapes must never overlap.
 */

export type Pt = readonly [number, number];
interface Arc { r: number; large: 0 | 1; sweep: 0 | 1 }
interface Seg { to: Pt; arc?: Arc }
export interface Contour { start: Pt; segs: Seg[] }
export type Shape = Contour[];

const C = 50;
const rad = (deg: number) => (deg * Math.PI) / 180;

export function poly(pts: readonly Pt[]): Contour {
  return { start: pts[0], segs: pts.slice(1).map((to) => ({ to })) };
}

export function circle(cx: number, cy: number, r: number): Contour {
  const arc: Arc = { r, large: 1, sweep: 1 };
  return { start: [cx, cy - r], segs: [{ to: [cx, cy + r], arc }, { to: [cx, cy - r], arc }] };
}

/** Half disc whose straight side is horizontal through (cx, cy), dome up. */
export function halfDiscUp(cx: number, cy: number, r: number): Contour {
  return { start: [cx - r, cy], segs: [{ to: [cx + r, cy], arc: { r, large: 0, sweep: 1 } }] };
}

/** Pie slice of a quarter turn from angle a0 (degrees, clockwise from +x). */
export function quarterPie(cx: number, cy: number, r: number, a0: number): Contour {
  const p = (a: number): Pt => [cx + r * Math.cos(rad(a)), cy + r * Math.sin(rad(a))];
  return { start: [cx, cy], segs: [{ to: p(a0) }, { to: p(a0 + 90), arc: { r, large: 0, sweep: 1 } }] };
}

/** Disc with one quarter cut away (the quarter from a0 to a0 + 90 missing). */
export function threeQuarterDisc(cx: number, cy: number, r: number, a0: number): Contour {
  const p = (a: number): Pt => [cx + r * Math.cos(rad(a)), cy + r * Math.sin(rad(a))];
  return { start: [cx, cy], segs: [{ to: p(a0 + 90) }, { to: p(a0 + 360), arc: { r, large: 1, sweep: 1 } }] };
}

/**
 * The part of a disc (centre c, radius r) in one quadrant, kept h away from
 * both axes through the centre: the pane of a cross inside a ring.
 * sx, sy pick the quadrant (±1).
 */
export function quadrantPane(r: number, h: number, sx: 1 | -1, sy: 1 | -1): Contour {
  const e = Math.sqrt(r * r - h * h);
  const a: Pt = [C + sx * h, C + sy * h], b: Pt = [C + sx * h, C + sy * e], d: Pt = [C + sx * e, C + sy * h];
  const sweep: 0 | 1 = sx * sy > 0 ? 0 : 1;
  return { start: a, segs: [{ to: b }, { to: d, arc: { r, large: 0, sweep } }] };
}

export function rect(x: number, y: number, w: number, h: number): Contour {
  return poly([[x, y], [x + w, y], [x + w, y + h], [x, y + h]]);
}

export function square(half: number): Contour { return rect(C - half, C - half, 2 * half, 2 * half); }

export function regular(n: number, r: number, rotDeg = -90, cx = C, cy = C): Pt[] {
  const pts: Pt[] = [];
  for (let i = 0; i < n; i++) {
    const a = rad(rotDeg + (360 * i) / n);
    pts.push([cx + r * Math.cos(a), cy + r * Math.sin(a)]);
  }
  return pts;
}

export function diamond(a: number, cx = C, cy = C): Pt[] {
  return [[cx, cy - a], [cx + a, cy], [cx, cy + a], [cx - a, cy]];
}

/** Star with `n` points alternating between radii r and ri. */
export function star(n: number, r: number, ri: number, rotDeg = -90): Pt[] {
  const pts: Pt[] = [];
  for (let i = 0; i < 2 * n; i++) {
    const a = rad(rotDeg + (180 * i) / n), rr = i % 2 === 0 ? r : ri;
    pts.push([C + rr * Math.cos(a), C + rr * Math.sin(a)]);
  }
  return pts;
}

/**
 * Outline of n straight arms of half-width h radiating from the centre to
 * length r, as one polygon (a plus for n = 4, an asterisk for n = 6).
 */
export function arms(n: number, r: number, h: number, rotDeg = -90): Pt[] {
  const pts: Pt[] = [];
  const inner = h / Math.sin(Math.PI / n);
  for (let i = 0; i < n; i++) {
    const a = rad(rotDeg + (360 * i) / n), ux = Math.cos(a), uy = Math.sin(a);
    const b = a - Math.PI / n;
    pts.push([C + inner * Math.cos(b), C + inner * Math.sin(b)]);
    pts.push([C + r * ux + h * uy, C + r * uy - h * ux]);
    pts.push([C + r * ux - h * uy, C + r * uy + h * ux]);
  }
  return pts;
}

/** A straight bar of width w from p to q with square ends. */
export function bar(p: Pt, q: Pt, w: number): Pt[] {
  const dx = q[0] - p[0], dy = q[1] - p[1], len = Math.hypot(dx, dy);
  const nx = (-dy / len) * (w / 2), ny = (dx / len) * (w / 2);
  return [[p[0] + nx, p[1] + ny], [q[0] + nx, q[1] + ny], [q[0] - nx, q[1] - ny], [p[0] - nx, p[1] - ny]];
}

function signedArea(pts: readonly Pt[]): number {
  let a = 0;
  for (let i = 0; i < pts.length; i++) {
    const [x0, y0] = pts[i], [x1, y1] = pts[(i + 1) % pts.length];
    a += x0 * y1 - x1 * y0;
  }
  return a / 2;
}

export function area(pts: readonly Pt[]): number { return Math.abs(signedArea(pts)); }

/** The polygon with every edge moved inward by t (a stroke of width t inside). */
export function inset(pts: readonly Pt[], t: number): Pt[] {
  const s = signedArea(pts) > 0 ? 1 : -1;
  const n = pts.length;
  const lines = pts.map((p, i) => {
    const q = pts[(i + 1) % n];
    const dx = q[0] - p[0], dy = q[1] - p[1], len = Math.hypot(dx, dy);
    // Inward normal: for a clockwise-on-screen (positive area) polygon it is (-dy, dx).
    const nx = (-dy / len) * s, ny = (dx / len) * s;
    return { px: p[0] + nx * t, py: p[1] + ny * t, dx, dy };
  });
  return lines.map((l1, i) => {
    const l0 = lines[(i + n - 1) % n];
    const den = l0.dx * l1.dy - l0.dy * l1.dx;
    if (Math.abs(den) < 1e-12) return [l1.px, l1.py] as Pt;
    const u = ((l1.px - l0.px) * l1.dy - (l1.py - l0.py) * l1.dx) / den;
    return [l0.px + u * l0.dx, l0.py + u * l0.dy] as Pt;
  });
}

/** Keeps the part of a convex polygon where a·x + b·y + c ≥ 0. */
export function clip(pts: readonly Pt[], a: number, b: number, c: number): Pt[] {
  const out: Pt[] = [];
  const f = (p: Pt) => a * p[0] + b * p[1] + c;
  for (let i = 0; i < pts.length; i++) {
    const p = pts[i], q = pts[(i + 1) % pts.length], fp = f(p), fq = f(q);
    if (fp >= 0) out.push(p);
    if ((fp >= 0) !== (fq >= 0)) {
      const t = fp / (fp - fq);
      out.push([p[0] + t * (q[0] - p[0]), p[1] + t * (q[1] - p[1])]);
    }
  }
  return out;
}

/** Scales about a point. */
export function scalePts(pts: readonly Pt[], k: number, cx = C, cy = C): Pt[] {
  return pts.map(([x, y]) => [cx + (x - cx) * k, cy + (y - cy) * k] as Pt);
}

export function translatePts(pts: readonly Pt[], dx: number, dy: number): Pt[] {
  return pts.map(([x, y]) => [x + dx, y + dy] as Pt);
}

/** Finds x in [lo, hi] with f(x) = target for a monotone f (bisection). */
export function solve(f: (x: number) => number, target: number, lo: number, hi: number): number {
  const up = f(hi) > f(lo);
  for (let i = 0; i < 60; i++) {
    const mid = (lo + hi) / 2;
    if ((f(mid) < target) === up) lo = mid; else hi = mid;
  }
  return (lo + hi) / 2;
}

function mapContour(c: Contour, f: (p: Pt) => Pt, mirror: boolean): Contour {
  return {
    start: f(c.start),
    segs: c.segs.map((s) => ({ to: f(s.to), arc: s.arc && { ...s.arc, sweep: (mirror ? 1 - s.arc.sweep : s.arc.sweep) as 0 | 1 } })),
  };
}

/** Turns a shape clockwise about the box centre by a multiple of 45°. */
export function rotate(shape: Shape, deg: number): Shape {
  const a = rad(deg), cos = Math.cos(a), sin = Math.sin(a);
  const f = ([x, y]: Pt): Pt => [C + (x - C) * cos - (y - C) * sin, C + (x - C) * sin + (y - C) * cos];
  return shape.map((c) => mapContour(c, f, false));
}

export function mirrorX(shape: Shape): Shape {
  return shape.map((c) => mapContour(c, ([x, y]) => [100 - x, y], true));
}

const num = (v: number): string => {
  const r = Math.round(v * 100) / 100;
  return Object.is(r, -0) ? '0' : String(r);
};

export function toPath(shape: Shape): string {
  let d = '';
  for (const c of shape) {
    d += `M${num(c.start[0])} ${num(c.start[1])}`;
    for (const s of c.segs) {
      if (s.arc) d += `A${num(s.arc.r)} ${num(s.arc.r)} 0 ${s.arc.large} ${s.arc.sweep} ${num(s.to[0])} ${num(s.to[1])}`;
      else d += `L${num(s.to[0])} ${num(s.to[1])}`;
    }
    d += 'Z';
  }
  return d;
}
