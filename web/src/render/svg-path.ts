/**
 * Reading SVG path text into absolute move/line/cubic/close commands, and
 * flattening those into polygons. Used by the pixel-buffer painter and by
 * the symbol checks; canvases take the path text directly.
 */

export type PathCommand =
  | { op: 'M'; x: number; y: number }
  | { op: 'L'; x: number; y: number }
  | { op: 'Q'; x1: number; y1: number; x: number; y: number }
  | { op: 'C'; x1: number; y1: number; x2: number; y2: number; x: number; y: number }
  | { op: 'Z' };

export type Polygon = number[]; // x0, y0, x1, y1, …

/** Affine matrix [a, b, c, d, e, f]: x' = a·x + c·y + e, y' = b·x + d·y + f. */
export type Matrix = readonly [number, number, number, number, number, number];
export const IDENTITY: Matrix = [1, 0, 0, 1, 0, 0];

const ARG_COUNT: Record<string, number> = { M: 2, L: 2, H: 1, V: 1, C: 6, S: 4, Q: 4, T: 2, A: 7, Z: 0 };

function tokenize(d: string): (string | number)[] {
  const out: (string | number)[] = [];
  const re = /([MLHVCSQTAZmlhvcsqtaz])|([-+]?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?)/g;
  let m: RegExpExecArray | null;
  while ((m = re.exec(d)) !== null) out.push(m[1] !== undefined ? m[1] : Number(m[2]));
  return out;
}

/** Parses path text; throws on text that is not a path. Arcs become cubics. */
export function parseSvgPath(d: string): PathCommand[] {
  const tokens = tokenize(d);
  const out: PathCommand[] = [];
  let i = 0;
  let cmd = '';
  let cx = 0, cy = 0, sx = 0, sy = 0;
  let lastC: [number, number] | null = null;
  let lastQ: [number, number] | null = null;
  while (i < tokens.length) {
    const t = tokens[i];
    if (typeof t === 'string') { cmd = t; i++; }
    else if (cmd === '' || cmd === 'Z' || cmd === 'z') throw new Error(`bad path: number without command at ${i}`);
    const up = cmd.toUpperCase();
    const rel = cmd !== up;
    const n = ARG_COUNT[up];
    if (n === undefined) throw new Error(`bad path: unknown command ${cmd}`);
    if (n === 0) {
      out.push({ op: 'Z' });
      cx = sx; cy = sy; lastC = lastQ = null;
      continue;
    }
    const a: number[] = [];
    for (let k = 0; k < n; k++) {
      const v = tokens[i + k];
      if (typeof v !== 'number') throw new Error(`bad path: ${cmd} needs ${n} numbers`);
      a.push(v);
    }
    i += n;
    const ox = rel ? cx : 0, oy = rel ? cy : 0;
    let nextC: [number, number] | null = null;
    let nextQ: [number, number] | null = null;
    switch (up) {
      case 'M':
        cx = a[0] + ox; cy = a[1] + oy; sx = cx; sy = cy;
        out.push({ op: 'M', x: cx, y: cy });
        cmd = rel ? 'l' : 'L';
        break;
      case 'L': cx = a[0] + ox; cy = a[1] + oy; out.push({ op: 'L', x: cx, y: cy }); break;
      case 'H': cx = a[0] + (rel ? cx : 0); out.push({ op: 'L', x: cx, y: cy }); break;
      case 'V': cy = a[0] + (rel ? cy : 0); out.push({ op: 'L', x: cx, y: cy }); break;
      case 'C': {
        const c = { op: 'C' as const, x1: a[0] + ox, y1: a[1] + oy, x2: a[2] + ox, y2: a[3] + oy, x: a[4] + ox, y: a[5] + oy };
        out.push(c); nextC = [c.x2, c.y2]; cx = c.x; cy = c.y; break;
      }
      case 'S': {
        const x1: number = lastC ? 2 * cx - lastC[0] : cx, y1: number = lastC ? 2 * cy - lastC[1] : cy;
        const c: PathCommand & { op: 'C' } = { op: 'C', x1, y1, x2: a[0] + ox, y2: a[1] + oy, x: a[2] + ox, y: a[3] + oy };
        out.push(c); nextC = [c.x2, c.y2]; cx = c.x; cy = c.y; break;
      }
      case 'Q': {
        const q = { op: 'Q' as const, x1: a[0] + ox, y1: a[1] + oy, x: a[2] + ox, y: a[3] + oy };
        out.push(q); nextQ = [q.x1, q.y1]; cx = q.x; cy = q.y; break;
      }
      case 'T': {
        const x1: number = lastQ ? 2 * cx - lastQ[0] : cx, y1: number = lastQ ? 2 * cy - lastQ[1] : cy;
        const q: PathCommand & { op: 'Q' } = { op: 'Q', x1, y1, x: a[0] + ox, y: a[1] + oy };
        out.push(q); nextQ = [x1, y1]; cx = q.x; cy = q.y; break;
      }
      case 'A': {
        const x = a[5] + ox, y = a[6] + oy;
        arcToCubics(out, cx, cy, a[0], a[1], a[2], a[3] !== 0, a[4] !== 0, x, y);
        cx = x; cy = y; break;
      }
    }
    lastC = nextC; lastQ = nextQ;
  }
  return out;
}

/** SVG elliptical arc (endpoint form) as cubic Béziers of at most 90° each. */
function arcToCubics(out: PathCommand[], x0: number, y0: number, rx: number, ry: number, phiDeg: number,
  large: boolean, sweep: boolean, x: number, y: number): void {
  rx = Math.abs(rx); ry = Math.abs(ry);
  if ((x0 === x && y0 === y)) return;
  if (rx === 0 || ry === 0) { out.push({ op: 'L', x, y }); return; }
  const phi = (phiDeg * Math.PI) / 180, cos = Math.cos(phi), sin = Math.sin(phi);
  const dx = (x0 - x) / 2, dy = (y0 - y) / 2;
  const x1p = cos * dx + sin * dy, y1p = -sin * dx + cos * dy;
  const lambda = (x1p * x1p) / (rx * rx) + (y1p * y1p) / (ry * ry);
  if (lambda > 1) { const s = Math.sqrt(lambda); rx *= s; ry *= s; }
  const num = rx * rx * ry * ry - rx * rx * y1p * y1p - ry * ry * x1p * x1p;
  const den = rx * rx * y1p * y1p + ry * ry * x1p * x1p;
  let coef = Math.sqrt(Math.max(0, num / den));
  if (large === sweep) coef = -coef;
  const cxp = (coef * rx * y1p) / ry, cyp = (-coef * ry * x1p) / rx;
  const ccx = cos * cxp - sin * cyp + (x0 + x) / 2, ccy = sin * cxp + cos * cyp + (y0 + y) / 2;
  const ang = (ux: number, uy: number, vx: number, vy: number) => {
    const a = Math.atan2(ux * vy - uy * vx, ux * vx + uy * vy);
    return a;
  };
  const t1 = ang(1, 0, (x1p - cxp) / rx, (y1p - cyp) / ry);
  let dt = ang((x1p - cxp) / rx, (y1p - cyp) / ry, (-x1p - cxp) / rx, (-y1p - cyp) / ry);
  if (!sweep && dt > 0) dt -= 2 * Math.PI;
  if (sweep && dt < 0) dt += 2 * Math.PI;
  const segs = Math.max(1, Math.ceil(Math.abs(dt) / (Math.PI / 2) - 1e-9));
  const step = dt / segs;
  const k = (4 / 3) * Math.tan(step / 4);
  const pt = (t: number): [number, number] => {
    const ex = rx * Math.cos(t), ey = ry * Math.sin(t);
    return [cos * ex - sin * ey + ccx, sin * ex + cos * ey + ccy];
  };
  const dpt = (t: number): [number, number] => {
    const ex = -rx * Math.sin(t), ey = ry * Math.cos(t);
    return [cos * ex - sin * ey, sin * ex + cos * ey];
  };
  let t = t1;
  for (let s = 0; s < segs; s++) {
    const p0 = pt(t), d0 = dpt(t), t2 = t + step, p3 = s === segs - 1 ? [x, y] : pt(t2), d3 = dpt(t2);
    out.push({ op: 'C', x1: p0[0] + k * d0[0], y1: p0[1] + k * d0[1], x2: p3[0] - k * d3[0], y2: p3[1] - k * d3[1], x: p3[0], y: p3[1] });
    t = t2;
  }
}

function segmentsFor(length: number): number {
  return Math.min(32, Math.max(2, Math.ceil(Math.sqrt(length) * 1.4)));
}

/**
 * Flattens commands through a matrix into closed polygons; each curve is cut
 * into a number of straight pieces that grows with its length. Polygons of
 * fewer than three points are dropped.
 */
export function flattenPath(cmds: readonly PathCommand[], m: Matrix = IDENTITY): Polygon[] {
  const polys: Polygon[] = [];
  let cur: Polygon = [];
  let px = 0, py = 0, startX = 0, startY = 0;
  const tx = (x: number, y: number) => m[0] * x + m[2] * y + m[4];
  const ty = (x: number, y: number) => m[1] * x + m[3] * y + m[5];
  const push = (x: number, y: number) => { cur.push(tx(x, y), ty(x, y)); };
  const close = () => { if (cur.length >= 6) polys.push(cur); cur = []; };
  for (const c of cmds) {
    switch (c.op) {
      case 'M': close(); push(c.x, c.y); px = startX = c.x; py = startY = c.y; break;
      case 'L': if (cur.length === 0) push(px, py); push(c.x, c.y); px = c.x; py = c.y; break;
      case 'Q': {
        if (cur.length === 0) push(px, py);
        const len = Math.hypot(c.x1 - px, c.y1 - py) + Math.hypot(c.x - c.x1, c.y - c.y1);
        const n = segmentsFor(len * Math.hypot(m[0], m[1]));
        for (let i = 1; i <= n; i++) {
          const t = i / n, u = 1 - t;
          push(u * u * px + 2 * u * t * c.x1 + t * t * c.x, u * u * py + 2 * u * t * c.y1 + t * t * c.y);
        }
        px = c.x; py = c.y; break;
      }
      case 'C': {
        if (cur.length === 0) push(px, py);
        const len = Math.hypot(c.x1 - px, c.y1 - py) + Math.hypot(c.x2 - c.x1, c.y2 - c.y1) + Math.hypot(c.x - c.x2, c.y - c.y2);
        const n = segmentsFor(len * Math.hypot(m[0], m[1]));
        for (let i = 1; i <= n; i++) {
          const t = i / n, u = 1 - t;
          const a = u * u * u, b = 3 * u * u * t, cc = 3 * u * t * t, d = t * t * t;
          push(a * px + b * c.x1 + cc * c.x2 + d * c.x, a * py + b * c.y1 + cc * c.y2 + d * c.y);
        }
        px = c.x; py = c.y; break;
      }
      case 'Z': close(); px = startX; py = startY; break;
    }
  }
  close();
  return polys;
}

