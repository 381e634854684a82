/**
 * One stitch as geometry: the yarn tubes, beads and drills a look builds in a
 * square of w × h pixels, with the jitter of a seeded random source.
 */
import type { LookName, RowStitch } from './looks';

export interface Material {
  amb: number; diff: number; wrap: number; spec: number; shin: number;
  plies: number; pitch: number; twist: number; strands: number; fuzz: number; fibre: number; shadow: number;
  rim?: number;
}

export const MATERIALS = {
  yarn: { amb: 0.34, diff: 0.78, wrap: 0.35, spec: 0.05, shin: 7, plies: 4, pitch: 0.95, twist: 0.9, strands: 1, fuzz: 0.35, fibre: 0.1, shadow: 0.55 },
  floss: { amb: 0.36, diff: 0.74, wrap: 0.25, spec: 0.2, shin: 16, plies: 6, pitch: 0.55, twist: 0.7, strands: 2, fuzz: 0.08, fibre: 0.06, shadow: 0.5 },
  glass: { amb: 0.3, diff: 0.72, wrap: 0.1, spec: 1.15, shin: 70, plies: 0, pitch: 1, twist: 0, strands: 1, fuzz: 0, fibre: 0, shadow: 0.45 },
  resin: { amb: 0.34, diff: 0.7, wrap: 0, spec: 1.1, shin: 90, plies: 0, pitch: 1, twist: 0, strands: 1, fuzz: 0, fibre: 0, shadow: 0.6 },
} satisfies Record<string, Material>;

const yarn = MATERIALS.yarn;
export const ROW_YARN: Material = { ...yarn, rim: 0.5, shadow: 0.62 };
export const TOP_LOOP_YARN: Material = { ...ROW_YARN, shadow: 0.78 };
export const CARRIED_YARN: Material = { ...ROW_YARN, shadow: 0.4, fuzz: 0.25 };
export const FRINGE_YARN: Material = { ...yarn, fuzz: 0.5, fibre: 0.12, shadow: 0.42 };

export type Point = readonly [number, number];
export type Taper = (t: number) => number;

export interface Tube { kind: 'tube'; points: Point[]; radius: number; material: Material; seed: number; tone: number; ply: 1 | -1; taper?: Taper }
export interface Bead { kind: 'bead'; cx: number; cy: number; hx: number; hy: number; axis: 'h' | 'v'; exponent: number; material: Material; tone: number }
export interface Drill { kind: 'drill'; cx: number; cy: number; half: number; angle: number; bevel: number; glint: number; material: Material; tone: number }
export type Primitive = Tube | Bead | Drill;

export type Random = () => number;
const jit = (rnd: Random, a: number) => (rnd() - 0.5) * 2 * a;
const between = (rnd: Random, lo: number, hi: number) => lo + rnd() * (hi - lo);
export const sineTaper = (e: number): Taper => (t) => e + (1 - e) * Math.sin(Math.PI * t);

export function quadratic(a: Point, b: Point, c: Point, steps: number): Point[] {
  const out: Point[] = [];
  for (let i = 0; i <= steps; i++) {
    const t = i / steps, u = 1 - t;
    out.push([u * u * a[0] + 2 * u * t * b[0] + t * t * c[0], u * u * a[1] + 2 * u * t * b[1] + t * t * c[1]]);
  }
  return out;
}

export function cubic(a: Point, b: Point, c: Point, d: Point, steps = 12): Point[] {
  const out: Point[] = [];
  for (let i = 0; i <= steps; i++) {
    const t = i / steps, u = 1 - t;
    const k0 = u * u * u, k1 = 3 * u * u * t, k2 = 3 * u * t * t, k3 = t * t * t;
    out.push([k0 * a[0] + k1 * b[0] + k2 * c[0] + k3 * d[0], k0 * a[1] + k1 * b[1] + k2 * c[1] + k3 * d[1]]);
  }
  return out;
}

const quadSteps = (rnd: Random) => 8 + Math.floor(rnd() * 5);
const seedOf = (rnd: Random) => Math.floor(rnd() * 0x7fffffff);

function tube(rnd: Random, points: Point[], radius: number, material: Material, tone: number, ply: 1 | -1, taper?: Taper): Tube {
  return { kind: 'tube', points, radius, material, seed: seedOf(rnd), tone, ply, taper };
}

export interface BuildOptions { stitch?: RowStitch; turned?: 'left' | 'right' | null }

/** The primitives of one stitch of a look. */
export function buildStitch(look: LookName, w: number, h: number, variant: number, orientation: number, rnd: Random, opts: BuildOptions = {}): Primitive[] {
  void variant; // the variant picks the random stream; the shapes come from the jitter
  const m = Math.min(w, h);
  switch (look) {
    case 'cross': return cross(w, h, m, rnd);
    case 'crochet': return tunisian(w, h, rnd);
    case 'rowModel':
      // A turned stitch is built in the swapped square and turned to its side.
      if (opts.turned) return turnTubes(rowModelStitch(opts.stitch ?? 'sc', h, w, orientation === 1, rnd), opts.turned, h, w);
      return rowModelStitch(opts.stitch ?? 'sc', w, h, orientation === 1, rnd);
    case 'c2c': return c2c(w, h, orientation, rnd);
    case 'filet': return filet(w, h, orientation === 1, rnd);
    case 'granny': return granny(w, h, rnd);
    case 'knit': return knit(w, h, rnd);
    case 'bead': case 'beadUpright': return [bead(w, h, m, look === 'bead' ? 'h' : 'v', rnd)];
    case 'drill': return [drill(w, h, m, variant, rnd)];
    case 'weave': return weave(w, h, orientation === 0, rnd);
  }
}

function cross(w: number, h: number, m: number, rnd: Random): Primitive[] {
  const t = 1 + jit(rnd, 0.035);
  const leg = (x0: number, y0: number, x1: number, y1: number, tone: number, ply: 1 | -1) => {
    const a: Point = [x0 * w + jit(rnd, 0.025 * m), y0 * h + jit(rnd, 0.025 * m)];
    const c: Point = [x1 * w + jit(rnd, 0.025 * m), y1 * h + jit(rnd, 0.025 * m)];
    const b: Point = [(a[0] + c[0]) / 2 + jit(rnd, 0.035 * m), (a[1] + c[1]) / 2 + jit(rnd, 0.035 * m)];
    return tube(rnd, quadratic(a, b, c, quadSteps(rnd)), 0.225 * m, MATERIALS.floss, tone, ply, sineTaper(0.72));
  };
  return [leg(0.085, 0.915, 0.915, 0.085, 0.9 * t, 1), leg(0.085, 0.085, 0.915, 0.915, t, -1)];
}

function tunisian(w: number, h: number, rnd: Random): Primitive[] {
  const legR = Math.min(0.235 * w, 0.27 * h), barR = 0.17 * h;
  const s = w * (0.06 + jit(rnd, 0.02)), u = h * (0.2 + jit(rnd, 0.02)), x = w * (0.5 + jit(rnd, 0.02));
  const left = quadratic([0.22 * w + s, u + 0.1 * h], [0.22 * w + 0.4 * s, 0.7 * h], [x - 0.05 * w, 1.08 * h], quadSteps(rnd));
  const right = quadratic([0.78 * w + s, u + 0.1 * h], [0.78 * w + 0.4 * s, 0.7 * h], [x + 0.05 * w, 1.08 * h], quadSteps(rnd));
  const bar = quadratic([0.03 * w, u + 0.04 * h], [0.5 * w, u - h * (0.05 + jit(rnd, 0.02))], [0.97 * w, u + 0.04 * h], quadSteps(rnd));
  return [
    tube(rnd, left, legR, MATERIALS.yarn, 0.97, 1, sineTaper(0.62)),
    tube(rnd, right, legR, MATERIALS.yarn, 1, 1, sineTaper(0.62)),
    tube(rnd, bar, barR, MATERIALS.yarn, 1.04, -1, sineTaper(0.45)),
  ];
}

type RowTube = { pts: (o: boolean, j: number) => Point[]; d: number; tone: (o: boolean) => number; taper: Taper; topLoop?: boolean; oddOnly?: boolean };

const loopTaper = (t: number) => 0.82 + 0.18 * Math.sin(Math.PI * t);
const P = (x: number, y: number): Point => [x, y];

const SC: RowTube[] = [
  { pts: () => [P(0.29, 0.32), P(0.08, 0.68), P(0.37, 1.02), P(0.71, 0.83)], d: 0.35, tone: (o) => (o ? 0.78 : 0.9), taper: sineTaper(0.72) },
  { pts: () => [P(0.73, 0.35), P(0.91, 0.81), P(0.38, 0.96), P(0.34, 0.56)], d: 0.36, tone: (o) => (o ? 0.86 : 0.98), taper: sineTaper(0.76) },
  {
    pts: (o, j) => (o ? [P(0.17, 0.72), P(0.36, 0.5 + j), P(0.67, 0.53 - j), P(0.82, 0.76)] : [P(0.19, 0.64), P(0.43, 0.42 + j), P(0.57, 0.83 - j), P(0.82, 0.65)]),
    d: 0.34, tone: () => 1, taper: sineTaper(0.72),
  },
  { pts: (_o, j) => [P(-0.06, 0.22 + j), P(0.25, 0.1), P(0.74, 0.15), P(1.06, 0.22 - j)], d: 0.34, tone: () => 1, taper: loopTaper, topLoop: true },
];

const HDC: RowTube[] = [
  { pts: () => [P(0.29, 0.28), P(0.07, 0.75), P(0.42, 1.06), P(0.76, 0.88)], d: 0.33, tone: (o) => (o ? 0.78 : 0.91), taper: (t) => (t <= 0.7 ? 1 : 1 - (t - 0.7) * 1.1) },
  { pts: () => [P(0.72, 0.28), P(0.91, 0.68), P(0.4, 0.93), P(0.34, 0.53)], d: 0.34, tone: (o) => (o ? 0.86 : 0.98), taper: sineTaper(0.75) },
  { pts: (_o, j) => [P(0.13, 0.62), P(0.36, 0.45 + j), P(0.66, 0.7 - j), P(0.87, 0.58)], d: 0.32, tone: () => 1, taper: sineTaper(0.72) },
  { pts: (_o, j) => [P(0.07, 0.43), P(0.33, 0.32 + j), P(0.65, 0.37 - j), P(0.94, 0.44)], d: 0.24, tone: () => 0.95, taper: loopTaper, oddOnly: true },
  { pts: (_o, j) => [P(-0.06, 0.18 + j), P(0.25, 0.07), P(0.74, 0.12), P(1.06, 0.18 - j)], d: 0.3, tone: () => 1, taper: loopTaper, topLoop: true },
];

/** A row-model stitch (sc or hdc) leaning one way on even rows and the other on odd ones. */
export function rowModelStitch(stitch: RowStitch, w: number, h: number, odd: boolean, rnd: Random, material: Material = ROW_YARN): Tube[] {
  const j = jit(rnd, 0.025);
  const out: Tube[] = [];
  let ply: 1 | -1 = 1;
  for (const spec of stitch === 'hdc' ? HDC : SC) {
    if (spec.oddOnly && !odd) continue;
    const pts = spec.pts(odd, j).map(([x, y]) => {
      let px = x + jit(rnd, 0.0225), py = y + jit(rnd, 0.0225);
      if (!spec.topLoop) px += (odd ? -1 : 1) * (0.07 + 0.1 * (py - 0.6));
      return P(px * w, py * h);
    }) as [Point, Point, Point, Point];
    const radius = (spec.d / 2) * Math.min(h, 1.25 * w) * between(rnd, 0.95, 1.05);
    const tone = spec.tone(odd) * (1 + jit(rnd, 0.02)) * between(rnd, 0.98, 1.02);
    out.push(tube(rnd, cubic(...pts), radius, spec.topLoop ? (material === ROW_YARN ? TOP_LOOP_YARN : material) : material, tone, ply, spec.taper));
    ply = ply === 1 ? -1 : 1;
  }
  return out;
}

export type Side = 'top' | 'bottom' | 'left' | 'right';

/** Turns geometry built in an A × B box (as on the top side) to face another side. */
export function turnPoint(side: Side, x: number, y: number, a: number, b: number): Point {
  switch (side) {
    case 'top': return [x, y];
    case 'bottom': return [a - x, b - y];
    case 'left': return [y, a - x];
    case 'right': return [b - y, x];
  }
}

export function turnTubes(tubes: Tube[], side: Side, a: number, b: number): Tube[] {
  return tubes.map((t) => ({ ...t, points: t.points.map(([x, y]) => turnPoint(side, x, y, a, b)) }));
}

function c2c(w: number, h: number, orientation: number, rnd: Random): Tube[] {
  const down = orientation === 0;
  const across = down ? w : h, length = down ? h : w;
  const mat: Material = { ...MATERIALS.yarn, strands: 2, pitch: 1.25, twist: 1.1 };
  const r = 0.165 * across;
  const map = (a: number, l: number): Point => (down ? [a, l] : [l, a]);
  const out: Tube[] = [];
  [0.19, 0.5, 0.81].forEach((f, i) => {
    const a = (f + jit(rnd, 0.012)) * across;
    const l0 = (0.06 + jit(rnd, 0.02)) * length, l1 = (0.94 + jit(rnd, 0.02)) * length;
    const bow = jit(rnd, 0.03) * across;
    const pts = quadratic(map(a, l0), map(a + bow, (l0 + l1) / 2), map(a, l1), quadSteps(rnd));
    out.push(tube(rnd, pts, r, mat, [0.98, 1, 1.02][i], i === 1 ? -1 : 1, sineTaper(0.7)));
    const mid = (l0 + l1) / 2;
    out.push(tube(rnd, [map(a - r * 1.1, mid), map(a + r * 1.1, mid)], r / 2, mat, 1.04, 1, sineTaper(0.5)));
  });
  return out;
}

function filet(w: number, h: number, open: boolean, rnd: Random): Tube[] {
  const mat: Material = { ...MATERIALS.yarn, strands: 2, pitch: 1.3, twist: 1.1 };
  const postR = Math.min(0.14 * w, 0.22 * h);
  const out: Tube[] = [];
  for (const f of open ? [0.88] : [0.12, 0.37, 0.63, 0.88]) {
    const x = (f + jit(rnd, 0.015)) * w;
    out.push(tube(rnd, quadratic([x, 0.16 * h], [x + jit(rnd, 0.02) * w, 0.55 * h], [x, 1.02 * h], quadSteps(rnd)), postR, mat, 1, 1, sineTaper(0.75)));
  }
  const bar = quadratic([-0.02 * w, 0.12 * h], [0.5 * w, h * (0.08 + jit(rnd, 0.02))], [1.02 * w, 0.12 * h], quadSteps(rnd));
  out.push(tube(rnd, bar, (open ? 0.1 : 0.15) * h, mat, 1.02, -1, sineTaper(0.85)));
  return out;
}

function granny(w: number, h: number, rnd: Random): Tube[] {
  const s = Math.min(w, h), cx = w / 2, cy = h / 2;
  const mat: Material = { ...MATERIALS.yarn, strands: 2, pitch: 1.3, twist: 1.1, fuzz: 0.25 };
  const out: Tube[] = [];
  const cluster = (a: number, r0: number, r1: number, radius: number, spread: number) => {
    const sx = cx + Math.cos(a) * r0 * s, sy = cy + Math.sin(a) * r0 * s;
    [-spread, 0, spread].forEach((d, i) => {
      const ang = a + d + jit(rnd, 0.04), len = (r1 - r0) * s;
      out.push(tube(rnd, [[sx, sy], [sx + Math.cos(ang) * len, sy + Math.sin(ang) * len]], radius * s, mat, [0.94, 0.97, 1][i], 1, sineTaper(0.55)));
    });
  };
  for (let k = 0; k < 4; k++) cluster(Math.PI / 4 + (k * Math.PI) / 2, 0.05, 0.24, 0.065, 0.42);
  for (let k = 0; k < 4; k++) {
    const diag = Math.PI / 4 + (k * Math.PI) / 2;
    cluster(diag - 0.33, 0.25, 0.52, 0.06, 0.18);
    cluster(diag + 0.33, 0.25, 0.52, 0.06, 0.18);
    cluster((k * Math.PI) / 2, 0.24, 0.4, 0.06, 0.28);
  }
  const e = 0.46 * s;
  out.push(tube(rnd, [[cx - e, cy - e], [cx + e, cy - e], [cx + e, cy + e], [cx - e, cy + e], [cx - e, cy - e]], 0.05 * s, mat, 1.03, -1));
  return out;
}

function knit(w: number, h: number, rnd: Random): Tube[] {
  const r = Math.min(0.215 * w, 0.3 * h);
  const top = -h * (0.2 + jit(rnd, 0.025)), bottom = h * (0.94 + jit(rnd, 0.02)), x = w * (0.5 + jit(rnd, 0.015));
  const taper: Taper = (t) => 0.5 + 0.5 * Math.sin(Math.PI * Math.min(1, 1.05 * t));
  return [
    tube(rnd, quadratic([w * (0.1 + jit(rnd, 0.02)), top], [0.16 * w, 0.55 * h], [x - 0.05 * w, bottom], quadSteps(rnd)), r, MATERIALS.yarn, 1.02, 1, taper),
    tube(rnd, quadratic([w * (0.9 + jit(rnd, 0.02)), top], [0.84 * w, 0.55 * h], [x + 0.05 * w, bottom], quadSteps(rnd)), r, MATERIALS.yarn, 0.97, -1, taper),
  ];
}

function bead(w: number, h: number, m: number, axis: 'h' | 'v', rnd: Random): Bead {
  const margin = 0.03 * m;
  return {
    kind: 'bead', cx: w / 2 + jit(rnd, 0.015 * w), cy: h / 2 + jit(rnd, 0.015 * h),
    hx: w / 2 - margin + jit(rnd, 0.01 * w), hy: h / 2 - margin + jit(rnd, 0.01 * h),
    axis, exponent: 2.6 + jit(rnd, 0.2), material: MATERIALS.glass, tone: 1 + jit(rnd, 0.05),
  };
}

function drill(w: number, h: number, m: number, variant: number, rnd: Random): Drill {
  const glint = variant % 3 === 0 ? -1 : Math.floor(rnd() * 8);
  return {
    kind: 'drill', cx: w / 2 + jit(rnd, 0.03 * m), cy: h / 2 + jit(rnd, 0.03 * m), half: m * (0.462 + jit(rnd, 0.008)),
    angle: jit(rnd, 0.05), bevel: 0.26, glint, material: MATERIALS.resin, tone: 1 + jit(rnd, 0.04),
  };
}

function weave(w: number, h: number, over: boolean, rnd: Random): Tube[] {
  const mat: Material = { ...MATERIALS.yarn, plies: 2, pitch: 1.5, twist: 1.2 };
  const y = h * (0.5 + jit(rnd, 0.03)), b = over ? -0.05 * h : 0.03 * h;
  const tone = (over ? 1.03 : 0.95) + jit(rnd, 0.03);
  return [tube(rnd, quadratic([-0.06 * w, y], [0.5 * w, y + b], [1.06 * w, y], quadSteps(rnd)), 0.43 * h, mat, tone, 1, sineTaper(0.82))];
}

// ---------------------------------------------------------------------------
// Edge stitches

/** A border stitch: the single crochet built on the top side in a stitch-length × yarn-size box, turned outward. */
export function borderStitch(side: Side, length: number, yarnSize: number, rnd: Random): Tube[] {
  return turnTubes(rowModelStitch('sc', length, yarnSize, false, rnd), side, length, yarnSize);
}

/** A fringe tassel hanging from (0, 0): four fuzzy strands and a knot, turned to its side. */
export function fringeTassel(side: Side, yarnSize: number, squareWidth: number, length: number, rnd: Random): Tube[] {
  const a = Math.max(1.4, 0.24 * yarnSize);
  const sway = jit(rnd, 0.45 * squareWidth);
  const strands: Tube[] = [];
  for (let k = 0; k < 4; k++) {
    const o = (k - 1.5) * 0.72 * a;
    const d = sway + (k - 1.5) * 0.35 * a + jit(rnd, 0.15 * squareWidth);
    const L = length * between(rnd, 0.88, 1.04);
    const pts = cubic([o, -0.3 * yarnSize], [o + 0.15 * d, 0.35 * L], [o + 0.75 * d, 0.7 * L], [o + d, L]);
    strands.push(tube(rnd, pts, a / 2, FRINGE_YARN, between(rnd, 0.95, 1.03), k % 2 ? -1 : 1, (t) => (t < 0.9 ? 1 : 1 - (t - 0.9) * 6)));
  }
  strands.push(tube(rnd, [[-1.1 * a, 0.5 * a], [1.1 * a, 0.62 * a]], 0.8 * a, FRINGE_YARN, 0.9, 1));
  const map = (x: number, y: number): Point => (side === 'bottom' ? [x, y] : side === 'top' ? [x, -y] : side === 'left' ? [-y, x] : [y, x]);
  return strands.map((t) => ({ ...t, points: t.points.map(([x, y]) => map(x, y)) }));
}

/** The carried strand of tapestry crochet, inside a w × h stitch. */
export function carriedStrand(w: number, h: number, rnd: Random): Tube {
  const y = h * (0.56 + jit(rnd, 0.02));
  const pts = cubic([-0.08 * w, y], [0.3 * w, y + jit(rnd, 0.03 * h)], [0.7 * w, y + jit(rnd, 0.03 * h)], [1.08 * w, y]);
  return tube(rnd, pts, 0.085 * Math.min(h, 1.25 * w), CARRIED_YARN, 0.82, 1);
}
