/**
 * How much yarn a drafted garment takes, per colour: the drafted stitches of
 * each colour turned into a low and a high length with a per-stitch allowance
 * that scales with the maker's gauge, and the skeins to buy. Children's
 * garments count fabric area, ponchos count by stitch type, scarves by area.
 */
import type { GarmentColours, GarmentDraft, GarmentGauge, GarmentPiece } from './model';
import { DraftError } from './model';
import { roundHalfUp, roundToHalfUp } from './numeric';
import { HAT_IDS } from './hat/geometry';

export interface YarnOverrides {
  inchesPerStitchLow?: number;
  inchesPerStitchHigh?: number;
  wastePercent?: number;
  skein?: { yards: number; grams: number };
}

export interface YarnColourEstimate {
  color: number;
  stitches: number;
  yardsLow: number;
  yardsHigh: number;
  metersLow: number;
  metersHigh: number;
  gramsLow: number;
  gramsHigh: number;
  skeinsAtLeast: number;
  skeinsToBuy: number;
}

export interface GarmentYarnEstimate {
  perColor: YarnColourEstimate[];
  totalStitches: number;
  totalYardsLow: number;
  totalYardsHigh: number;
  totalKgLow: number;
  totalKgHigh: number;
  skeinsAtLeast: number;
  skeinsToBuy: number;
  shoppingYards?: number;
  assumptions: {
    inchesPerStitchLow: number;
    inchesPerStitchHigh: number;
    wastePercent: number;
    skein: { yards: number; grams: number };
    gaugeAreaFactor: number;
    wastePercentLow?: number;
    wastePercentHigh?: number;
    method?: 'ponchoMixedStitches';
    bodyYardsPerSquareInch?: { low: number; high: number };
  };
}

type Family = 'adult' | 'pulloverMens' | 'kids' | 'hat' | 'poncho' | 'scarf' | 'pants' | 'cardigan';

interface YarnData {
  low: number;
  high: number;
  waste: number;
  reference: GarmentGauge;
  skein: { yards: number; grams: number };
}

const ADULT: YarnData = { low: 1.9, high: 2.4, waste: 15, reference: { stitchesPer4in: 14, rowsPer4in: 16 }, skein: { yards: 364, grams: 198 } };
const YARN_DATA: Readonly<Record<Family, YarnData>> = {
  adult: ADULT, cardigan: ADULT, pants: ADULT, scarf: ADULT,
  pulloverMens: { ...ADULT, high: 2.5 },
  kids: { low: 1.7, high: 2.5, waste: 15, reference: { stitchesPer4in: 16, rowsPer4in: 18 }, skein: { yards: 100, grams: 50 } },
  hat: { ...ADULT, low: 1.876, high: 2.1024 },
  // Ponchos: yards per square inch of double crochet.
  poncho: { low: 0.65, high: 0.8, waste: 15, reference: { stitchesPer4in: 13, rowsPer4in: 7 }, skein: { yards: 200, grams: 100 } },
};

/** The published minimum a hat of each size takes, in yards. */
export const HAT_MINIMUM_YARDS: Readonly<Record<string, number>> = {
  NB: 60, '3M': 80, '6M': 80, '12M': 80, '2Y': 90, '3Y': 90, '5Y': 100, XS: 130, S: 130, M: 150, L: 150, XL: 150,
};

/** A spare skein is bought once the high estimate passes this part of one. */
const SPARE_SKEIN_ABOVE = 0.6;
const YARD_METRES = 0.9144;
/** The wrap's allowances are set at this density whatever its gauge. */
const WRAP_DENSITY = 14;
/** Back-loop fabric takes this much more yarn than plain, for children's area counting. */
const BACK_LOOP_AREA = 22 / 18;
const KIDS_STITCHES_PER_SQUARE_INCH = 18;

const KIDS_IDS = new Set(['varsity-jacket-kids', 'pullover-sweater-kids', 'pullover-sweater-kids-newborn']);
const SCARF_IDS = new Set(['scarf', 'infinity', 'wrap']);

export function yarnFamily(garmentId: string): Family {
  if (KIDS_IDS.has(garmentId)) return 'kids';
  if (HAT_IDS.includes(garmentId)) return 'hat';
  if (garmentId.startsWith('poncho-')) return 'poncho';
  if (SCARF_IDS.has(garmentId)) return 'scarf';
  if (garmentId.startsWith('lounge-pants')) return 'pants';
  if (garmentId.startsWith('cardigan')) return 'cardigan';
  if (garmentId === 'pullover-sweater-mens') return 'pulloverMens';
  return 'adult';
}

const positive = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v) && v > 0;
const isRecord = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null && !Array.isArray(v);

/** The overrides as typed, or a refusal: each must be a positive finite number (waste may be 0). */
export function readYarnOverrides(value: unknown): YarnOverrides {
  if (value === undefined || value === null) return {};
  const refuse = () => new DraftError('inputOutOfRange', 'The yarn settings must be positive numbers.', ['yarn']);
  if (!isRecord(value)) throw refuse();
  const out: YarnOverrides = {};
  for (const k of ['inchesPerStitchLow', 'inchesPerStitchHigh'] as const) {
    if (Object.hasOwn(value, k)) {
      if (!positive(value[k])) throw refuse();
      out[k] = value[k];
    }
  }
  if (Object.hasOwn(value, 'wastePercent')) {
    const w = value.wastePercent;
    if (typeof w !== 'number' || !Number.isFinite(w) || w < 0) throw refuse();
    out.wastePercent = w;
  }
  if (Object.hasOwn(value, 'skein')) {
    const s = value.skein;
    if (!isRecord(s) || !positive(s.yards) || !positive(s.grams)) throw refuse();
    out.skein = { yards: s.yards, grams: s.grams };
  }
  return out;
}

/** The section of one drafted cell: its own, else its column's, else the piece's. */
const cellSection = (piece: GarmentPiece, row: number, col: number): string => piece.sectionByCell?.[row]?.[col] ?? piece.sectionByColumn[col] ?? piece.section;

/** Squares of each section, times the piece quantity; bust passes add their extra stitches. */
function squaresBySection(piece: GarmentPiece): Map<string, number> {
  const out = new Map<string, number>();
  const add = (s: string, n: number) => out.set(s, (out.get(s) ?? 0) + n);
  if (piece.id === 'drawstring') {
    add(piece.section, piece.qty * piece.baseStitches);
    return out;
  }
  piece.profile.forEach((runs, r) => {
    for (const [a, b] of runs) for (let c = a; c < b; c++) add(cellSection(piece, r, c), piece.qty);
  });
  const bust = piece.bustShaping as { extraStitches?: number } | undefined;
  if (bust && typeof bust.extraStitches === 'number') add(piece.section, piece.qty * bust.extraStitches);
  return out;
}

/** The area of a closed outline by the shoelace formula. */
export function outlineArea(points: readonly (readonly [number, number])[]): number {
  let sum = 0;
  for (let i = 0; i < points.length; i++) {
    const [x1, y1] = points[i]!;
    const [x2, y2] = points[(i + 1) % points.length]!;
    sum += x1 * y2 - x2 * y1;
  }
  return Math.abs(sum) / 2;
}

/** A child's piece's fabric area in square inches, before its quantity. */
function childPieceArea(piece: GarmentPiece): number {
  if (piece.outline.length >= 3) return outlineArea(piece.outline);
  const f = piece.finished;
  const spi = piece.gauge.stitchesPer4in / 4;
  const rpi = piece.gauge.rowsPer4in / 4;
  const width = f.width ?? piece.cols / spi;
  const height = f.height ?? piece.rows / rpi;
  if (piece.worked === 'sideways') return (f.height ?? f.width ?? width) * (f.length ?? f.circumference ?? height);
  if (piece.worked === 'folded') return (f.length ?? height) * (f.width ?? width) * 2;
  return width * height;
}

function childAreaBySection(piece: GarmentPiece): Map<string, number> {
  let area = childPieceArea(piece) * piece.qty;
  if (piece.backLoopOnly && piece.id !== 'pocket_welt') area *= BACK_LOOP_AREA;
  const out = new Map<string, number>();
  const cols = piece.sectionByColumn.length > 0 ? piece.sectionByColumn : [piece.section];
  for (const s of cols) out.set(s, (out.get(s) ?? 0) + area / cols.length);
  return out;
}

/** Yards per square of a poncho piece, low and high, by its stitch. */
function ponchoYardsPerSquare(piece: GarmentPiece, data: YarnData): [number, number] {
  const cellsPerSquareInch = (piece.gauge.stitchesPer4in * piece.gauge.rowsPer4in) / 16;
  if (piece.stitch === 'dc') return [data.low / cellsPerSquareInch, data.high / cellsPerSquareInch];
  const perStitch = 224 / (piece.gauge.stitchesPer4in * piece.gauge.rowsPer4in);
  return [(ADULT.low / 36) * perStitch, (ADULT.high / 36) * perStitch];
}

const ceilTolerant = (x: number): number => Math.ceil(x - 1e-9);
const upTo = (x: number, step: number): number => Math.ceil(x / step - 1e-9) * step;

export function estimateYarn(draft: GarmentDraft, colours: GarmentColours, overridesIn: unknown = {}): GarmentYarnEstimate {
  const overrides = readYarnOverrides(overridesIn);
  const family = yarnFamily(draft.garmentId);
  const data = YARN_DATA[family];
  const wrap = draft.garmentId === 'wrap';
  const g = draft.gauge;
  const density = (g.stitchesPer4in * g.rowsPer4in) / 16;
  const allowanceDensity = wrap ? WRAP_DENSITY : density;
  let v: number;
  if (family === 'hat') v = data.reference.stitchesPer4in / g.stitchesPer4in;
  else if (family === 'scarf') v = wrap ? (4 / g.stitchesPer4in + 4 / g.rowsPer4in) / (4 / 14 + 4 / 16) : 1;
  else v = (data.reference.stitchesPer4in * data.reference.rowsPer4in) / (g.stitchesPer4in * g.rowsPer4in);

  const p = overrides.inchesPerStitchLow ?? (family === 'scarf' ? 26.64 / allowanceDensity : data.low);
  const m = overrides.inchesPerStitchHigh ?? (family === 'scarf' ? 34.92 / allowanceDensity : data.high);
  const h = overrides.wastePercent ?? data.waste;
  const skeinOf = (key: number) => {
    const yarn = colours.colors[key - 1]?.yarn;
    if (yarn && positive(yarn.yardsPerSkein) && positive(yarn.gramsPerSkein)) return { yards: yarn.yardsPerSkein, grams: yarn.gramsPerSkein };
    return overrides.skein ?? data.skein;
  };
  const keyOf = (section: string) => colours.keyOfSection[section];

  // Stitches (or, for children, stitch equivalents of area) and poncho yards per colour key.
  const stitches = new Map<number, number>();
  const ponchoYards = new Map<number, [number, number]>();
  const addTo = (key: number | undefined, n: number) => {
    if (key !== undefined) stitches.set(key, (stitches.get(key) ?? 0) + n);
  };
  for (const piece of draft.pieces) {
    if (family === 'kids') {
      for (const [s, area] of childAreaBySection(piece)) addTo(keyOf(s), (area * KIDS_STITCHES_PER_SQUARE_INCH) / v);
      continue;
    }
    const squares = squaresBySection(piece);
    for (const [s, n] of squares) addTo(keyOf(s), n);
    if (family === 'poncho') {
      const [lo, hi] = ponchoYardsPerSquare(piece, data);
      for (const [s, n] of squares) {
        const key = keyOf(s);
        if (key === undefined) continue;
        const was = ponchoYards.get(key) ?? [0, 0];
        ponchoYards.set(key, [was[0] + n * lo * (1 + h / 100), was[1] + n * hi * (1 + h / 100)]);
      }
    }
  }

  const yardsAt = (s: number, a: number) => (s * a * v * (1 + h / 100)) / 36;
  const body = draft.pieces[0];
  const scarfArea = body ? roundToHalfUp((body.cols * body.rows * 16) / (g.stitchesPer4in * g.rowsPer4in), 1) : 0;
  const scarfYards = (a: number, waste: number) => {
    const o = wrap ? (g.stitchesPer4in * g.rowsPer4in) / 224 : 1;
    return roundHalfUp(((scarfArea * a * allowanceDensity) / 36) * o * v * (1 + waste / 100));
  };
  const bodyKey = keyOf('body');

  const perColor: YarnColourEstimate[] = colours.colors.map((c) => {
    const key = c.key;
    const s = stitches.get(key) ?? 0;
    let low: number;
    let high: number;
    if (family === 'poncho') [low, high] = ponchoYards.get(key) ?? [0, 0];
    else if (family === 'scarf') {
      low = s === 0 ? 0 : scarfYards(p, overrides.wastePercent ?? 10);
      high = s === 0 ? 0 : scarfYards(m, overrides.wastePercent ?? 15);
      if (key === bodyKey) {
        low += draft.measurements.fringeYards ?? 0;
        high += draft.measurements.fringeYards ?? 0;
      }
    } else {
      low = family === 'hat' ? (s * p * v) / 36 : yardsAt(s, p);
      high = yardsAt(s, m);
    }
    if (family === 'kids') [low, high] = [upTo(low, 10), upTo(high, 10)];
    if (family === 'hat') [low, high] = [upTo(low, 5), upTo(high, 5)];
    const skein = skeinOf(key);
    const atLeast = ceilTolerant(low / skein.yards);
    const whole = ceilTolerant(high / skein.yards);
    let toBuy: number;
    if (family === 'kids') toBuy = s > 0 ? whole + 1 : 0;
    else if (family === 'pants') toBuy = whole + 1;
    else if (family === 'adult') toBuy = high <= SPARE_SKEIN_ABOVE * skein.yards ? atLeast : atLeast + 1;
    else toBuy = whole;
    return {
      color: key, stitches: s, yardsLow: low, yardsHigh: high, metersLow: low * YARD_METRES, metersHigh: high * YARD_METRES,
      gramsLow: (low * skein.grams) / skein.yards, gramsHigh: (high * skein.grams) / skein.yards, skeinsAtLeast: atLeast, skeinsToBuy: toBuy,
    };
  });

  const sum = (f: (c: YarnColourEstimate) => number) => perColor.reduce((t, c) => t + f(c), 0);
  const estimate: GarmentYarnEstimate = {
    perColor,
    totalStitches: sum((c) => c.stitches),
    totalYardsLow: sum((c) => c.yardsLow),
    totalYardsHigh: sum((c) => c.yardsHigh),
    totalKgLow: sum((c) => c.gramsLow) / 1000,
    totalKgHigh: sum((c) => c.gramsHigh) / 1000,
    skeinsAtLeast: sum((c) => c.skeinsAtLeast),
    skeinsToBuy: sum((c) => c.skeinsToBuy),
    assumptions: { inchesPerStitchLow: p, inchesPerStitchHigh: m, wastePercent: h, skein: { ...(overrides.skein ?? data.skein) }, gaugeAreaFactor: v },
  };
  if (family === 'scarf') {
    estimate.assumptions.wastePercentLow = overrides.wastePercent ?? 10;
    estimate.assumptions.wastePercentHigh = overrides.wastePercent ?? 15;
  }
  if (family === 'poncho') {
    estimate.assumptions.method = 'ponchoMixedStitches';
    estimate.assumptions.bodyYardsPerSquareInch = { low: data.low, high: data.high };
  }
  if (family === 'hat') {
    const shopping = Math.max(estimate.totalYardsHigh, HAT_MINIMUM_YARDS[draft.size] ?? 0);
    estimate.shoppingYards = shopping;
    if (perColor.length === 1) {
      const only = perColor[0]!;
      only.skeinsToBuy = Math.max(only.skeinsToBuy, ceilTolerant(shopping / skeinOf(only.color).yards));
      estimate.skeinsToBuy = only.skeinsToBuy;
    }
  }
  return estimate;
}
