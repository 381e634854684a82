/**
 * Reading the copy id back from a chart's grid: the minor lines of a marked
 * copy sit a little off their even places, right or down for a 1 bit, left
 * or up for a 0. Each of the eight ways a page can lie (axes swapped, each
 * axis mirrored) is tried; an orientation counts only when its bits pass the
 * parity and the CRC, and its shifts look like a mark rather than noise.
 */
import { copyIdFromBits, GRID_BITS } from './mark';

/** One axis's lines, sorted by position, each minor or strong. */
export interface AxisLines { positions: number[]; strong: boolean[] }
/** The lines of one page: vertical lines (positions across) and horizontal lines (positions down or up). */
export interface LineSet { vertical: AxisLines; horizontal: AxisLines }

export interface GridOrientation { swapped: boolean; mirrorColumns: boolean; mirrorRows: boolean }
export interface GridDecoding {
  copyId: string;
  orientation: GridOrientation;
  residuals: number;
  agreement: number;
  meanResidual: number;
  spread: number;
}

export const GRID_LIMITS = {
  chainTolerance: 0.15, chainMaxGap: 12, residualMax: 0.3, residualClamp: 0.1,
  minResiduals: 24, maxMissingBits: 4, minMeanResidual: 0.006, minAgreement: 0.8, maxSpread: 0.55, tieMargin: 0.02,
  /** A bit whose lines moved less than this share of the mean shift carries no vote. */
  silentBit: 0.25,
} as const;

interface Residual { index: number; residual: number }

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted.length === 0 ? NaN : sorted[Math.floor((sorted.length - 1) / 2)] / 2 + sorted[Math.floor(sorted.length / 2)] / 2;
}

/** The minor lines' cell indices and offsets from their even places, counted from the best chain of strong lines. */
export function axisResiduals(axis: AxisLines, mirrored: boolean): Residual[] {
  const count = axis.positions.length;
  if (count < 3) return [];
  const order = Array.from({ length: count }, (_, i) => (mirrored ? count - 1 - i : i));
  const pos = order.map((i) => (mirrored ? -axis.positions[i] : axis.positions[i]));
  const strong = order.map((i) => axis.strong[i]);
  const gaps = pos.slice(1).map((p, i) => p - pos[i]);
  const rough = median(gaps);
  if (!(rough > 0)) return [];
  // The median refined over the whole run: a picture's lines sit on whole
  // pixels, and a median of whole-pixel gaps is off by up to half a pixel,
  // which ten cells along would push the tenth lines off their multiples.
  let span = 0, steps = 0;
  for (const gap of gaps) {
    const whole = Math.round(gap / rough);
    if (whole >= 1 && Math.abs(gap / rough - whole) <= 0.3) { span += gap; steps += whole; }
  }
  const pitch = steps > 0 ? span / steps : rough;
  // Chains: consecutive strong lines at whole multiples of the pitch, at most 12 apart.
  const strongAt = pos.map((_, i) => i).filter((i) => strong[i]);
  let best: { lines: number[]; cells: number[]; minors: number } | null = null;
  let chain: number[] = [];
  let cells: number[] = [];
  const close = () => {
    if (chain.length >= 2) {
      const first = pos[chain[0]], last = pos[chain[chain.length - 1]];
      let minors = 0;
      for (let i = 0; i < count; i++) if (!strong[i] && pos[i] > first && pos[i] < last) minors++;
      if (!best || minors > best.minors) best = { lines: chain, cells, minors };
    }
  };
  for (const i of strongAt) {
    const last = chain[chain.length - 1];
    if (last !== undefined) {
      const gap = (pos[i] - pos[last]) / pitch;
      const whole = Math.round(gap);
      if (whole >= 1 && whole <= GRID_LIMITS.chainMaxGap && Math.abs(gap - whole) <= GRID_LIMITS.chainTolerance) {
        chain.push(i);
        cells.push(cells[cells.length - 1] + whole);
        continue;
      }
      close();
    }
    chain = [i];
    cells = [0];
  }
  close();
  const found = best as { lines: number[]; cells: number[]; minors: number } | null;
  if (!found) return [];
  // Every line of the chain gets its cell index; the even places are then a
  // straight fit through all of them, so a single line a pixel off (a
  // picture rounds lines to whole pixels) does not tilt its neighbours.
  const ends = found.lines.map((i) => pos[i]);
  const indexed: { at: number; index: number; minor: boolean }[] = found.lines.map((i, k) => ({ at: pos[i], index: found.cells[k], minor: false }));
  let segment = 0;
  for (let i = 0; i < count; i++) {
    if (strong[i] || pos[i] <= ends[0] || pos[i] >= ends[ends.length - 1]) continue;
    while (segment + 1 < ends.length - 1 && pos[i] >= ends[segment + 1]) segment++;
    const cellsInSegment = found.cells[segment + 1] - found.cells[segment];
    const t = ((pos[i] - ends[segment]) / (ends[segment + 1] - ends[segment])) * cellsInSegment;
    const cell = Math.round(t);
    if (cell <= 0 || cell >= cellsInSegment || Math.abs(t - cell) > GRID_LIMITS.residualMax) continue;
    indexed.push({ at: pos[i], index: found.cells[segment] + cell, minor: true });
  }
  let si = 0, sx = 0, sii = 0, six = 0;
  for (const { at, index } of indexed) { si += index; sx += at; sii += index * index; six += index * at; }
  const n = indexed.length;
  const slope = (n * six - si * sx) / (n * sii - si * si);
  const origin = (sx - slope * si) / n;
  if (!(slope > 0)) return [];
  const out: Residual[] = [];
  for (const { at, index, minor } of indexed) {
    if (!minor) continue;
    const residual = (at - origin - slope * index) / slope;
    if (Math.abs(residual) <= GRID_LIMITS.residualMax) out.push({ index, residual });
  }
  out.sort((a, b) => a.index - b.index);
  return out;
}

const ORIENTATIONS: GridOrientation[] = [false, true].flatMap((swapped) =>
  [false, true].flatMap((mirrorColumns) => [false, true].map((mirrorRows) => ({ swapped, mirrorColumns, mirrorRows }))));

interface Tried { decoding: GridDecoding }

/** Each axis read both ways once; the eight orientations pick from these. */
type Readings = Map<AxisLines, [Residual[], Residual[]]>;

function readingsOf(sets: readonly LineSet[]): Readings {
  const readings: Readings = new Map();
  for (const set of sets) {
    for (const axis of [set.vertical, set.horizontal]) {
      if (!readings.has(axis)) readings.set(axis, [axisResiduals(axis, false), axisResiduals(axis, true)]);
    }
  }
  return readings;
}

function tryOrientation(sets: readonly LineSet[], orientation: GridOrientation, readings: Readings): Tried | null {
  const sums = new Array<number>(GRID_BITS).fill(0);
  const seen = new Array<boolean>(GRID_BITS).fill(false);
  const entries: { bit: number; residual: number }[] = [];
  for (const set of sets) {
    const columns = orientation.swapped ? set.horizontal : set.vertical;
    const rows = orientation.swapped ? set.vertical : set.horizontal;
    for (const { index, residual } of readings.get(columns)![orientation.mirrorColumns ? 1 : 0]) entries.push({ bit: index % GRID_BITS, residual });
    for (const { index, residual } of readings.get(rows)![orientation.mirrorRows ? 1 : 0]) entries.push({ bit: (index + 20) % GRID_BITS, residual });
  }
  if (entries.length < GRID_LIMITS.minResiduals) return null;
  const counts = new Array<number>(GRID_BITS).fill(0);
  let meanShift = 0;
  for (const { bit, residual } of entries) {
    sums[bit] += Math.max(-GRID_LIMITS.residualClamp, Math.min(GRID_LIMITS.residualClamp, residual));
    counts[bit]++;
    meanShift += Math.min(GRID_LIMITS.residualClamp, Math.abs(residual)) / entries.length;
  }
  // A bit counts as missing when no line carries it, or when its lines
  // together barely moved: a picture rounds a line to the nearest pixel, and
  // a line whose even place sits next to a pixel edge stays put either way.
  for (let bit = 0; bit < GRID_BITS; bit++) seen[bit] = counts[bit] > 0 && Math.abs(sums[bit] / counts[bit]) >= GRID_LIMITS.silentBit * meanShift;
  const missing = seen.map((s, i) => (s ? -1 : i)).filter((i) => i >= 0);
  if (missing.length > GRID_LIMITS.maxMissingBits) return null;
  const bits: number[] = sums.map((sum) => (sum > 0 ? 1 : 0));
  const passing = new Map<string, number[]>();
  for (let combo = 0; combo < 1 << missing.length; combo++) {
    missing.forEach((bit, k) => { bits[bit] = (combo >> k) & 1; });
    const id = copyIdFromBits(bits);
    if (id) passing.set(id, [...bits]);
  }
  if (passing.size !== 1) return null;
  const [[copyId, decided]] = [...passing];
  bits.splice(0, bits.length, ...decided);
  let agree = 0, total = 0;
  const perBit = new Array<number>(GRID_BITS).fill(0);
  const perBitCount = new Array<number>(GRID_BITS).fill(0);
  for (const { bit, residual } of entries) {
    if ((residual > 0 ? 1 : 0) === bits[bit] && residual !== 0) agree++;
    total += Math.abs(residual);
    perBit[bit] += residual;
    perBitCount[bit]++;
  }
  const mean = total / entries.length;
  // The spread is taken over each bit's mean shift: a picture's lines sit on
  // whole pixels, so single lines scatter by up to half a pixel while a
  // bit's lines together keep the even shift a mark gives every line.
  const shifts = perBit.flatMap((sum, bit) => (perBitCount[bit] > 0 ? [Math.abs(sum / perBitCount[bit])] : []));
  const shiftMean = shifts.reduce((a, b) => a + b, 0) / shifts.length;
  const shiftSd = Math.sqrt(shifts.reduce((a, b) => a + (b - shiftMean) ** 2, 0) / shifts.length);
  const spread = shiftMean > 0 ? shiftSd / shiftMean : Infinity;
  const agreement = agree / entries.length;
  if (mean < GRID_LIMITS.minMeanResidual || agreement < GRID_LIMITS.minAgreement || spread > GRID_LIMITS.maxSpread) return null;
  return { decoding: { copyId, orientation, residuals: entries.length, agreement, meanResidual: mean, spread } };
}

/** The copy id the grid carries, or null when no orientation passes or two disagree too closely. */
export function decodeGrid(sets: readonly LineSet[]): GridDecoding | null {
  const readings = readingsOf(sets);
  const passing = ORIENTATIONS.map((o) => tryOrientation(sets, o, readings)).filter((t): t is Tried => t !== null).map((t) => t.decoding);
  return pickOrientation(passing);
}

/** The best passing orientation, or null when one with another copy id comes within the tie margin. */
export function pickOrientation(passing: readonly GridDecoding[]): GridDecoding | null {
  if (passing.length === 0) return null;
  const best = passing.reduce((a, b) => (b.agreement > a.agreement ? b : a));
  const rival = passing.some((d) => d.copyId !== best.copyId && d.agreement >= best.agreement - GRID_LIMITS.tieMargin);
  return rival ? null : best;
}
