/**
 * The lounge pants' numbers: finished measurements, the leg frame, the crotch
 * curves, the solved split between front and back, and each leg's rows.
 */
import type { GarmentInput, Run } from '../model';
import { bisect, cubicBezier, polylineLength, roundHalfEven, roundTo, type Point } from '../numeric';
import { PANTS_ADULT_BODY, PANTS_ADULT_CHECKS, PANTS_KIDS_BODY, rowOf } from '../sizes';

export const PANTS_IDS: readonly string[] = ['lounge-pants-adult', 'lounge-pants-kids'];
export const PANTS_BODY_FIELDS = ['waist', 'hip', 'rise', 'inseam', 'thigh', 'knee', 'ankle'] as const;
export const PANTS_ADULT_EXTRA_FIELDS = ['crotchFront', 'crotchBack', 'heel'] as const;

const half = roundHalfEven;
const GAUGE = { stitchesPer4in: 14, rowsPer4in: 16 };
const RIB_ROW_RATIO = 1.25;

/** Adult and children's constants: waistband J, cuff K, back lean, back leg wider by, finished-minus-body ease. */
export const PANTS_CONSTANTS = {
  adult: { J: 1.75, K: 2.75, backLean: 0.5, backWider: 1, ease: { hip: 6, thigh: 4, knee: 4 }, crotchEase: 1.5 },
  kids: { J: 1.25, K: 2, backLean: 0.25, backWider: 0.5, ease: { hip: 5, thigh: 3, knee: 3 }, crotchEase: 0 },
} as const;

const ADULT_SHARES = [0.75, 0.7, 0.65, 0.6, 0.55, 0.5];
const KIDS_SHARES = [0.75];
const BISECT_STEPS = 60;
const EDGE_SAMPLES = 241;
const MEAN_EDGE_SAMPLES = 301;
const BEZIER_STEPS = 160;
const MAX_SOLVES = 3;
const MEMO_SIZE = 16;

/** Up to the next half inch, exact halves kept. */
export const upToHalf = (x: number): number => Math.ceil(2 * x - 1e-9) / 2;

export interface PantsFinished {
  A: number; B: number; C: number; D: number; E: number; F: number; G: number; H: number; I: number; J: number; K: number;
  bodyCrotchFront: number; bodyCrotchBack: number; rise: number;
}

export function pantsMeasurements(kids: boolean, input: GarmentInput): Record<string, number> {
  const size = input.size;
  const out: Record<string, number> = { ...rowOf(kids ? PANTS_KIDS_BODY : PANTS_ADULT_BODY, size) };
  if (!kids) {
    const c = rowOf(PANTS_ADULT_CHECKS, size);
    Object.assign(out, { crotchFront: c.crotchFront, crotchBack: c.crotchBack, heel: c.heel });
  }
  const typed = input.measurements ?? {};
  for (const f of [...PANTS_BODY_FIELDS, ...(kids ? [] : PANTS_ADULT_EXTRA_FIELDS), 'height']) if (Object.hasOwn(typed, f)) out[f] = typed[f]!;
  return out;
}

/** The finished measurements from the size's body row and the typed overrides. */
export function pantsFinished(kids: boolean, input: GarmentInput): PantsFinished {
  const k = kids ? PANTS_CONSTANTS.kids : PANTS_CONSTANTS.adult;
  const m = pantsMeasurements(kids, input);
  const size = rowOf(kids ? PANTS_KIDS_BODY : PANTS_ADULT_BODY, input.size);
  const A = upToHalf(0.9 * m.waist!);
  const B = roundTo(1.25 * upToHalf(Math.max(Math.max(m.hip!, m.waist!) / 1.25, 0.9 * m.waist!)), 2);
  const H = kids ? upToHalf(m.ankle! + 2.5) : upToHalf(Math.max(m.ankle! + 3, m.heel! / 1.25 + 0.25));
  let D = 0;
  let E = 0;
  if (!kids) {
    const checks = rowOf(PANTS_ADULT_CHECKS, input.size);
    D = checks.crotchFront + k.crotchEase + m.crotchFront! - checks.crotchFront;
    E = checks.crotchBack + k.crotchEase + m.crotchBack! - checks.crotchBack;
  }
  return {
    A, B, C: m.hip! + k.ease.hip, D, E, F: m.thigh! + k.ease.thigh, G: m.knee! + k.ease.knee, H, I: size.inseam + m.inseam! - size.inseam, J: k.J, K: k.K,
    bodyCrotchFront: kids ? 0 : m.crotchFront!, bodyCrotchBack: kids ? 0 : m.crotchBack!, rise: m.rise!,
  };
}

// ---------------------------------------------------------------------------
// The leg frame

interface Frame {
  yk: number;
  yc: number;
  /** Circumference at a height above the cuff. */
  circ(y: number): number;
}

function frameAt(f: PantsFinished, yk: number, yc: number): Frame {
  const O = 1.3 * f.H;
  const yth = yc - 1;
  const slope = (f.F - f.G) / (yth - yk);
  return { yk, yc, circ: (y) => (y <= yk ? O + ((f.G - O) * y) / yk : f.G + slope * (y - yk)) };
}

/** The inseam edge's length between two heights: each edge takes a quarter of the circumference change. */
function inseamEdgeLength(frame: Frame, from: number, to: number, samples = EDGE_SAMPLES): number {
  const fc = frame.circ(frame.yc);
  const pts: Point[] = [];
  for (let i = 0; i < samples; i++) {
    const y = from + ((to - from) * i) / (samples - 1);
    pts.push([-(fc - frame.circ(y)) / 4, y]);
  }
  return polylineLength(pts);
}

const bisect60 = (lo: number, hi: number, tooSmall: (x: number) => boolean): number => bisect(lo, hi, tooSmall, BISECT_STEPS);

/** The knee height at which the inseam edge from knee to crotch is half the inseam. */
function kneeFor(f: PantsFinished, yc: number): number {
  // A higher knee leaves a shorter edge above it.
  return bisect60(1, yc - 1.5, (k) => inseamEdgeLength(frameAt(f, k, yc), k, yc) > f.I / 2);
}

function legFrame(f: PantsFinished, rpi: number, delta: number): Frame {
  const target = f.I - f.K + delta;
  const raw = bisect60(target - 1, target + 3, (yc) => {
    const k = kneeFor(f, yc);
    return inseamEdgeLength(frameAt(f, k, yc), 0, yc) < target;
  });
  const yc = half(raw * rpi) / rpi;
  const yk = half(kneeFor(f, yc) * rpi) / rpi;
  return frameAt(f, yk, yc);
}

// ---------------------------------------------------------------------------
// Crotch curves

interface Widths { X: number; ef: number; eb: number; hf: number; hb: number; Wf: number; Wb: number; Fc: number }

function widthsOf(f: PantsFinished, frame: Frame, share: number): Widths {
  const Fc = frame.circ(frame.yc);
  const X = Fc - f.C / 2;
  const eb = share * X;
  const ef = X - eb;
  const hf = f.C / 4;
  return { X, ef, eb, hf, hb: hf, Wf: hf + ef, Wb: hf + eb, Fc };
}

/** Side lean for a hip line height: the knee offset and the crotch offset. */
function leanOf(frame: Frame, Fc: number, G: number, t: number): { xk: number; xc: number } {
  const n = (t - frame.yc) / (t - frame.yk);
  const xk = (Fc - G) / (4 * (1 - n));
  return { xk, xc: n * xk };
}

const hipLineOf = (yc: number, depth: number, rpi: number): number => yc + depth - half(0.8 * depth * rpi) / rpi;

/** The crotch curve from the top of the centre line down to the crotch point. */
function crotchCurve(frame: Frame, w: Widths, G: number, rpi: number, depth: number, back: boolean, extra: number, lean: number): Point[] {
  const yh = hipLineOf(frame.yc, depth, rpi);
  const top = frame.yc + depth + (back ? extra : 0);
  const l = back ? w.hb : w.hf;
  const { xc } = leanOf(frame, w.Fc, G, yh);
  const u = (back ? w.Wb : w.Wf) + xc;
  const start: Point = [l - lean, top];
  const hip: Point = [l, yh];
  const dx = hip[0] - start[0];
  const dy = hip[1] - start[1];
  const len = Math.sqrt(dx * dx + dy * dy);
  const reach = 0.55 * (yh - frame.yc);
  const p1: Point = [l + (reach * dx) / len, yh + (reach * dy) / len];
  const p2: Point = [u - 0.55 * (u - l), frame.yc];
  const end: Point = [u, frame.yc];
  const pts: Point[] = [start, ...cubicBezier(hip, p1, p2, end, BEZIER_STEPS)];
  return pts;
}

// ---------------------------------------------------------------------------
// Solving

export class PantsGeometryError extends Error {
  override readonly name = 'PantsGeometryError';
}

interface Solved {
  frame: Frame;
  share: number;
  w: Widths;
  deltaRows: number;
  depth: number;
  front: Point[];
  back: Point[];
}

function solveOnce(f: PantsFinished, kids: boolean, rpi: number, delta: number): Solved {
  const frame = legFrame(f, rpi, delta);
  const lean = kids ? PANTS_CONSTANTS.kids.backLean : PANTS_CONSTANTS.adult.backLean;
  const deltaRowsFrom = half(rpi);
  const deltaRowsTo = kids ? half(rpi) : half(1.5 * rpi);
  const upToRow = (d: number) => Math.ceil(d * rpi - 1e-9) / rpi;
  for (const share of kids ? KIDS_SHARES : ADULT_SHARES) {
    const w = widthsOf(f, frame, share);
    let best: (Solved & { score: number }) | null = null;
    for (let rows = deltaRowsFrom; rows <= deltaRowsTo; rows++) {
      const extra = rows / rpi;
      const curves = (d: number) => [crotchCurve(frame, w, f.G, rpi, d, false, extra, 0), crotchCurve(frame, w, f.G, rpi, d, true, extra, lean)] as const;
      let depth: number;
      if (kids) depth = f.rise + 1.5;
      else {
        const target = f.D + f.E - 2 * f.J;
        depth = bisect60(3, 40, (d) => {
          const [a, b] = curves(d);
          return polylineLength(a) + polylineLength(b) < target;
        });
      }
      depth = upToRow(depth);
      const [front, back] = curves(depth);
      const fl = polylineLength(front);
      const bl = polylineLength(back);
      if (!kids && !(fl + f.J >= f.bodyCrotchFront + 1 && bl + f.J >= f.bodyCrotchBack + 1)) continue;
      const score = kids ? 0 : Math.abs(fl + f.J - f.D);
      if (!best || score < best.score - 1e-9) best = { frame, share, w, deltaRows: rows, depth, front, back, score };
    }
    if (best) return best;
  }
  throw new PantsGeometryError('No feasible front/back crotch split');
}

// ---------------------------------------------------------------------------
// Edges and rows

export interface PantsLeg {
  rows: Run[][];
  side(y: number): number;
  inseam(y: number): number;
  curve: Point[];
  top: number;
  waistY: number;
  hipY: number;
}

export interface PantsGeometry {
  garmentId: string;
  kids: boolean;
  gauge: { stitchesPer4in: number; rowsPer4in: number; ribRowsPer4in: number; spi: number; rpi: number; ribRpi: number };
  m: Record<string, number>;
  f: PantsFinished;
  share: number;
  deltaRows: number;
  depth: number;
  yk: number;
  yc: number;
  yth: number;
  xk: number;
  topF: number;
  topB: number;
  front: PantsLeg;
  back: PantsLeg;
  circ(y: number): number;
  frontCurve: number;
  backCurve: number;
  inseamError: number;
}

/** The x of a polyline running downwards at height y (the first segment that spans it). */
function xOnCurve(curve: readonly Point[], y: number): number {
  for (let i = 1; i < curve.length; i++) {
    const [x0, y0] = curve[i - 1]!;
    const [x1, y1] = curve[i]!;
    const lo = Math.min(y0, y1);
    const hi = Math.max(y0, y1);
    if (y >= lo && y <= hi) return y1 === y0 ? x0 : x0 + ((x1 - x0) * (y - y0)) / (y1 - y0);
  }
  return y > curve[0]![1] ? curve[0]![0] : curve[curve.length - 1]![0];
}

const lerp = (a: number, b: number, t: number): number => a + (b - a) * t;

type Constants = (typeof PANTS_CONSTANTS)['adult' | 'kids'];

function legOf(s: Solved, f: PantsFinished, k: Constants, spi: number, rpi: number, back: boolean): PantsLeg & { topWidth: number } {
  const { frame, w } = s;
  const B = f.B;
  const lean = back ? k.backLean : 0;
  const hipY = hipLineOf(frame.yc, s.depth, rpi);
  const { xk } = leanOf(frame, w.Fc, f.G, hipY);
  const waistY = frame.yc + s.depth;
  const extra = s.deltaRows / rpi;
  const top = waistY + (back ? extra : 0);
  const topF = B / 4;
  const topB = B / 2 - topF;
  const projB = Math.sqrt(Math.max(topB * topB - extra * extra, 0.01));
  const waistCorner = back ? w.hb - lean - projB : w.hf - topF;
  const cb = w.hb - lean;
  const side = (y: number): number => {
    if (y <= frame.yk) return xk + (f.G - frame.circ(y)) / 4;
    if (y <= hipY) return lerp(xk, 0, (y - frame.yk) / (hipY - frame.yk));
    if (y <= waistY) return lerp(0, waistCorner, (y - hipY) / (waistY - hipY));
    return lerp(waistCorner, cb, (y - waistY) / (top - waistY));
  };
  const wider = k.backWider;
  const backExtra = (y: number): number => (y <= frame.yk ? wider : lerp(wider, w.Wb - w.Wf, (y - frame.yk) / (frame.yc - frame.yk)));
  const curve = back ? s.back : s.front;
  const inseam = (y: number): number => {
    if (y > frame.yc) return xOnCurve(curve, y);
    const c = frame.circ(y);
    return side(y) + (back ? (c + backExtra(y)) / 2 : (c - backExtra(y)) / 2);
  };
  const frontRows = half(waistY * rpi);
  const count = back ? frontRows + s.deltaRows : frontRows;
  const t = side(0.5 / rpi);
  const rows: Run[][] = [];
  for (let r = 0; r < count; r++) {
    const y = (r + 0.5) / rpi;
    const sx = side(back && y > waistY ? r / rpi : y);
    rows.push([[half((sx - t) * spi), half((inseam(Math.min(y, top)) - t) * spi)]]);
  }
  return { rows, side, inseam, curve, top, waistY, hipY, topWidth: back ? topB : topF };
}

function meanInseamError(s: Solved, f: PantsFinished, k: Constants, spi: number, rpi: number): number {
  const legs = [legOf(s, f, k, spi, rpi, false), legOf(s, f, k, spi, rpi, true)];
  const lengths = legs.map((leg) => edgeLength(leg.inseam, s.frame.yc, MEAN_EDGE_SAMPLES));
  return (lengths[0]! + lengths[1]!) / 2 - (f.I - f.K);
}

const memo = new Map<string, PantsGeometry>();

/** How many solved geometries are kept (for checking the memo's bound). */
export const pantsMemoSize = (): number => memo.size;

function solvePants(garmentId: string, kids: boolean, f: PantsFinished, m: Record<string, number>, gauge: { stitchesPer4in: number; rowsPer4in: number }): PantsGeometry {
  const spi = gauge.stitchesPer4in / 4;
  const rpi = gauge.rowsPer4in / 4;
  const k = kids ? PANTS_CONSTANTS.kids : PANTS_CONSTANTS.adult;
  let delta = 0;
  let best: { s: Solved; error: number } | null = null;
  for (let i = 0; i < MAX_SOLVES; i++) {
    const s = solveOnce(f, kids, rpi, delta);
    const error = meanInseamError(s, f, k, spi, rpi);
    if (!best || Math.abs(error) < Math.abs(best.error)) best = { s, error };
    if (Math.abs(error) <= 0.5 / rpi) break;
    delta -= error;
  }
  // Each solve is kept whole, so the best correction needs no second solve.
  const s = best!.s;
  const front = legOf(s, f, k, spi, rpi, false);
  const back = legOf(s, f, k, spi, rpi, true);
  const { xk } = leanOf(s.frame, s.w.Fc, f.G, front.hipY);
  return {
    garmentId, kids, m, f, share: s.share, deltaRows: s.deltaRows, depth: s.depth, yk: s.frame.yk, yc: s.frame.yc, yth: s.frame.yc - 1, xk,
    topF: front.topWidth, topB: back.topWidth, front, back, circ: s.frame.circ,
    gauge: { stitchesPer4in: gauge.stitchesPer4in, rowsPer4in: gauge.rowsPer4in, ribRowsPer4in: gauge.rowsPer4in * RIB_ROW_RATIO, spi, rpi, ribRpi: rpi * RIB_ROW_RATIO },
    frontCurve: polylineLength(s.front), backCurve: polylineLength(s.back), inseamError: best!.error,
  };
}

/** The solved pants for a request, memoised by range, finished measurements and gauge; throws `PantsGeometryError`. */
export function pantsGeometry(garmentId: string, input: GarmentInput): PantsGeometry {
  const kids = garmentId === 'lounge-pants-kids';
  const f = pantsFinished(kids, input);
  const gauge = input.gauge ?? GAUGE;
  const key = JSON.stringify([kids, f, gauge.stitchesPer4in, gauge.rowsPer4in]);
  const hit = memo.get(key);
  const m = pantsMeasurements(kids, input);
  if (hit) return { ...hit, m };
  const geo = solvePants(garmentId, kids, f, m, gauge);
  if (memo.size >= MEMO_SIZE) memo.delete(memo.keys().next().value!);
  memo.set(key, geo);
  return geo;
}

/** Length of an edge x(y) from the ankle up to a height. */
export function edgeLength(x: (y: number) => number, to: number, samples = 301): number {
  const pts: Point[] = [];
  for (let i = 0; i < samples; i++) {
    const y = (to * i) / (samples - 1);
    pts.push([x(y), y]);
  }
  return polylineLength(pts);
}

/** The finished record: the letters, the solved rises and the outseam they make. */
export function pantsFinishedRecord(geo: PantsGeometry): Record<string, number> {
  const f = geo.f;
  const three = (x: number) => roundTo(x, 3);
  return {
    A: f.A, B: f.B, C: f.C, D: three(geo.frontCurve + f.J), E: three(geo.backCurve + f.J), F: f.F, G: f.G, H: f.H, I_cuffed: f.I, J: f.J, K: f.K,
    outseam: three(edgeLength(geo.front.side, geo.front.waistY) + f.J + f.K), elasticCut: f.A + 1, elasticWidth: f.J - 0.25,
  };
}

/** The row index at a height, clamped to the piece. */
export const rowIndexAt = (y: number, rpi: number, rows: number): number => Math.min(rows - 1, Math.max(0, Math.floor(y * rpi + 1e-9)));
