/**
 * Counting a grid's columns and rows on its flattened frame and tracing every
 * line into a mesh of crossings. The count comes from several witnesses (a
 * regular comb, heavy-line lattices, the repeat period, cell texture); fixed
 * counts skip the choice.
 */
import type { BandProfile, Axis } from './line-profiles';
import { bandAverage, bandProfiles, edgeProfile, gradientBandProfile } from './line-profiles';
import {
  type AxisLattice, type CountRecord, type HeavyCandidate, type Period,
  bandCombScore, borderLines, bowedCombScore, cellSpread, combinedProfile, combScore, combScoreAt,
  heavyCandidate, heavyLattice, heavyLines, periodOf, pitchCorrelation, subLineEvidence,
} from './grid-counts';
import { type StripLines, anchoredBandLines, bandLines, linePositionAt } from './line-positions';
import type { GreyImage } from './types';

export interface GridLinesAnswer {
  cols: number;
  rows: number;
  /** (rows + 1) × (cols + 1) nodes, x then y, in frame pixels. */
  mesh: Float64Array;
  /** 0, 1/3, 2/3 or 1: how many of three witnesses agree with the counts; 1 for fixed counts. */
  sizeConfidence: number;
  colScore: number;
  rowScore: number;
}

export interface FixedCounts { cols: number; rows: number }

interface AxisWork {
  axis: Axis;
  both: BandProfile;
  dark: BandProfile;
  average: Float64Array;
  edge: Float64Array;
  combined: Float64Array;
  first: number;
  last: number;
  comb: CountRecord;
  combWitness: number;
  period: Period | null;
  heavyCount: number | null;
  settled: boolean;
  tried: number[];
  /** What the heavy-line step saw, for diagnostics. */
  heavy?: { positions: number[]; lattice: unknown; candidates?: unknown };
}

const NO_GRID: GridLinesAnswer = { cols: 0, rows: 0, mesh: new Float64Array(0), sizeConfidence: 0, colScore: 0, rowScore: 0 };

const span = (a: AxisWork) => a.last - a.first;
const lattice = (a: AxisWork, n = a.comb.n): AxisLattice => ({ first: a.first, span: span(a), n });

function setCount(a: AxisWork, n: number): void {
  if (n === a.comb.n) return;
  a.tried.push(n);
  a.comb = { n, score: combScoreAt(a.average, a.first, a.last, n), rival: a.comb.score, first: a.first, last: a.last };
}

export function findGridLines(
  frame: GreyImage, margin: number, S: number, C: number,
  fixed?: FixedCounts | null, diagnostics?: Record<string, unknown>,
): GridLinesAnswer {
  if (!(frame.width >= 3 && frame.height >= 3 && frame.v.length >= frame.width * frame.height)) return { ...NO_GRID };
  if (![margin, S, C].every(Number.isFinite) || !(S > 0 && C > 0)) return { ...NO_GRID };
  const offsets = Math.min(S, C) / 60 > 14 ? [2, 3, 5] : [2, 3];
  const axisWork = (axis: Axis): AxisWork => {
    const bands = Math.max(1, Math.min(16, Math.round((axis === 'x' ? C : S) / 120)));
    const { both, dark } = bandProfiles(frame, axis, offsets, bands, margin, axis === 'x' ? C : S);
    const average = bandAverage(both), edge = edgeProfile(frame, axis);
    const combined = combinedProfile(average, edge);
    const { first, last } = borderLines(combined, margin, axis === 'x' ? S : C);
    const fixedCount = fixed ? (axis === 'x' ? fixed.cols : fixed.rows) : undefined;
    const comb = combScore(average, first, last, fixedCount);
    return {
      axis, both, dark, average, edge, combined, first, last, comb, combWitness: comb.n,
      period: periodOf(edge, first, last), heavyCount: null, settled: false, tried: [comb.n],
    };
  };
  const x = axisWork('x'), y = axisWork('y');
  if (!fixed) chooseCounts(frame, x, y);

  const xLines = traceLines(frame, x), yLines = traceLines(frame, y);
  const mesh = interpolateBands(x, y, xLines, yLines);
  const witnessShare = (a: AxisWork) => {
    const n = a.comb.n;
    let agree = Number(a.combWitness === n) + Number(a.heavyCount === n);
    if (a.period && a.period.strength >= 0.25 && Math.round(span(a) / a.period.lag) === n) agree++;
    return agree / 3;
  };
  const sizeConfidence = fixed ? 1 : Math.min(witnessShare(x), witnessShare(y));
  if (diagnostics) {
    const summary = (a: AxisWork) => ({
      first: a.first, last: a.last, count: a.comb.n, score: a.comb.score, rival: a.comb.rival,
      combCount: a.combWitness, heavyCount: a.heavyCount, heavy: a.heavy, period: a.period, countsTried: a.tried,
    });
    diagnostics.gridLines = { x: summary(x), y: summary(y) };
  }
  return { cols: x.comb.n, rows: y.comb.n, mesh, sizeConfidence, colScore: x.comb.score, rowScore: y.comb.score };
}

/** Steps that settle each axis's count in turn: heavy lines, finer counts, the repeat check, refinement. */
function chooseCounts(frame: GreyImage, x: AxisWork, y: AxisWork): void {
  for (const a of [x, y]) settleByHeavyLines(a);

  for (let pass = 0; pass < 2; pass++) {
    let changed = false;
    for (const a of [x, y]) {
      if (a.settled) continue;
      const n = a.comb.n, base = bandCombScore(a.both, a.first, a.last, n);
      for (const f of [10, 5]) {
        if (span(a) / (f * n) < 4) continue;
        if (bandCombScore(a.both, a.first, a.last, f * n) >= Math.max(0.55, 0.7 * base)) { setCount(a, f * n); changed = true; break; }
      }
    }
    if (!changed) break;
  }

  for (const a of [x, y]) {
    if (a.settled || !(a.comb.score < 0.4) || !a.period || a.period.strength < 0.25) continue;
    const n = Math.round(span(a) / a.period.lag);
    if (n >= 2 && n !== a.comb.n && combScoreAt(a.average, a.first, a.last, n) >= 0.7 * a.comb.score) setCount(a, n);
  }

  const spread = () => cellSpread(frame, lattice(x), lattice(y));
  for (let pass = 0; pass < 3; pass++) {
    let changed = false;
    for (const a of [x, y]) {
      if (a.settled) continue;
      const k = refinementFactor(frame, a, a === x ? y : x, spread());
      if (k) { setCount(a, k * a.comb.n); changed = true; }
    }
    if (!changed && !x.settled && !y.settled) changed = refinePair(frame, x, y, spread());
    if (!changed) break;
  }
}

function settleByHeavyLines(a: AxisWork): void {
  const heavy = heavyLines(a.dark, a.first, a.last);
  const lat = heavyLattice(heavy, bandAverage(a.dark), a.first, a.last);
  a.heavy = { positions: heavy, lattice: lat };
  if (!lat) return;
  const ten = heavyCandidate(lat, a.first, a.last, 10), five = heavyCandidate(lat, a.first, a.last, 5);
  a.heavy.candidates = { ten, five };
  let choice: HeavyCandidate | null = ten ?? five;
  if (ten && five) {
    const bowed = bowedCombScore(a.both, a.first, a.last, five.count) - bowedCombScore(a.both, a.first, a.last, ten.count);
    const pitch = pitchCorrelation(a.edge, a.first, a.last, five.pitch) - pitchCorrelation(a.edge, a.first, a.last, ten.pitch);
    if (bowed > 0.2 && pitch > 0.2) choice = five;
  }
  if (!choice) return;
  const n = a.comb.n, near = (m: number) => Math.abs(m - choice.count) <= Math.max(1, 0.03 * choice.count);
  a.settled = true;
  if (a.comb.score >= 0.75 && n !== choice.count && !near(5 * n) && !near(10 * n)) return;
  setCount(a, choice.count);
  a.heavyCount = choice.count;
}

/** The factor by which an axis's count should grow, or 0. */
function refinementFactor(frame: GreyImage, a: AxisWork, other: AxisWork, spread0: number): number {
  const n = a.comb.n, sp = span(a);
  const ks: number[] = [], spreads: number[] = [], evidence: number[] = [];
  for (let k = 2; k <= 12 && sp / (k * n) >= 3.5; k++) {
    const mine = lattice(a, k * n), theirs = lattice(other);
    spreads.push(a.axis === 'x' ? cellSpread(frame, mine, theirs) : cellSpread(frame, theirs, mine));
    evidence.push(subLineEvidence(a.combined, lattice(a), k));
    ks.push(k);
  }
  if (!ks.length) return 0;
  let best = 0;
  for (let i = 1; i < ks.length; i++) if (evidence[i] > evidence[best]) best = i;
  let second = 0;
  for (let i = 0; i < ks.length; i++) if (i !== best) second = Math.max(second, evidence[i]);
  if (evidence[best] >= 0.6 && evidence[best] >= 3 * second) return ks[best];
  const byPeriod = (p: Period | null, strength: number) => {
    if (!p || p.strength < strength) return 0;
    for (const f of [5, 10]) {
      if (ks.includes(f) && Math.abs(sp / p.lag - f * n) <= 0.03 * f * n) return f;
    }
    return 0;
  };
  const long = byPeriod(a.period, 0.3);
  if (long) return long;
  if (sp / n >= 12) {
    const short = byPeriod(periodOf(a.edge, a.first, a.last, Math.floor((0.6 * sp) / n)), 0.1);
    if (short) return short;
  }
  if (spread0 >= 6) {
    for (let i = 0; i < ks.length; i++) if (evidence[i] >= 0.5 && spreads[i] <= Math.max(4.5, 0.4 * spread0)) return ks[i];
  }
  return 0;
}

/** Both axes at once by factors of 5 and 10, when the cells still look busy; true when applied. */
function refinePair(frame: GreyImage, x: AxisWork, y: AxisWork, spread0: number): boolean {
  if (spread0 < 8) return false;
  let best: { kx: number; ky: number; spread: number } | null = null;
  for (const kx of [1, 5, 10]) {
    for (const ky of [1, 5, 10]) {
      if (kx === 1 && ky === 1) continue;
      if (span(x) / (kx * x.comb.n) < 6 || span(y) / (ky * y.comb.n) < 6) continue;
      const s = cellSpread(frame, lattice(x, kx * x.comb.n), lattice(y, ky * y.comb.n));
      if (!best || s < 0.9 * best.spread || (s <= 1.1 * best.spread && kx * ky < best.kx * best.ky)) best = { kx, ky, spread: s };
    }
  }
  if (!best || best.spread > Math.min(10, Math.max(6, 0.45 * spread0))) return false;
  setCount(x, best.kx * x.comb.n);
  setCount(y, best.ky * y.comb.n);
  return true;
}

function traceLines(frame: GreyImage, a: AxisWork): StripLines {
  const count = a.comb.n, lat = { first: a.first, span: span(a), count };
  const pitch = lat.span / count;
  const anchors: number[] = [];
  for (const p of heavyLines(a.dark, a.first, a.last)) {
    const k = Math.round((p - a.first) / pitch);
    if (k > 0 && k < count && Math.abs(p - (a.first + k * pitch)) <= 0.3 * pitch && !anchors.includes(k)) anchors.push(k);
  }
  if (anchors.length) return anchoredBandLines(a.both, a.dark, lat, anchors);
  return bandLines(a.both, gradientBandProfile(frame, a.axis, a.both.edges), lat);
}

/** Crossings of the traced lines, each node moved twice onto both of its lines; stored as pixel-centre coordinates. */
function interpolateBands(x: AxisWork, y: AxisWork, xLines: StripLines, yLines: StripLines): Float64Array {
  const cols = x.comb.n, rows = y.comb.n;
  const mesh = new Float64Array((rows + 1) * (cols + 1) * 2);
  for (let i = 0; i <= rows; i++) {
    for (let j = 0; j <= cols; j++) {
      let px = x.first + (j * span(x)) / cols, py = y.first + (i * span(y)) / rows;
      for (let round = 0; round < 2; round++) {
        px = linePositionAt(xLines, x.both.edges, j, py);
        py = linePositionAt(yLines, y.both.edges, i, px);
      }
      const k = 2 * (i * (cols + 1) + j);
      mesh[k] = px + 0.5;
      mesh[k + 1] = py + 0.5;
    }
  }
  return mesh;
}
