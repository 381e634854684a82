/**
 * Yarn amounts: from square counts to yards, metres, whole skeins and grams,
 * floss for cross stitch, and the typical yarn use per square when a chart has
 * no swatch. Pure and synchronous; bad numbers are refused with a RangeError
 * (NaN and infinities included), never turned into a figure.
 */
import {
  backstitchOf, colorCounts, fractionalOf, isKnitting, lineLength,
  type CraftId, type Pattern, type PaletteEntry,
} from '../core';

export const METERS_PER_YARD = 0.9144;
export const CM_PER_INCH = 2.54;
const EPSILON = 0.000000001;

export interface ColorYardage {
  key: number;
  cells: number;
  yards: number;
  meters: number;
  skeins?: number;
  grams?: number;
}

export interface YardageEstimate {
  perColor: ColorYardage[];
  totalYards: number;
  totalMeters: number;
  yardsPerCell: number;
  wastePercent: number;
  invalidStrandKeys?: number[];
}

const finite = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v);
const above0 = (v: unknown): v is number => finite(v) && v > 0;

export function skeinsNeeded(yards: number, yardsPerSkein: number): number {
  if (!above0(yardsPerSkein)) throw new RangeError('skeinsNeeded: yardsPerSkein must be > 0.');
  if (Number.isNaN(yards) || yards === Infinity) throw new RangeError('skeinsNeeded: yards must be a finite number.');
  if (yards <= 0) return 0;
  return Math.ceil(yards / yardsPerSkein - EPSILON);
}

/** Whole skeins still to buy once the owned ones are counted. */
export function skeinsToBuy(skeins: number, owned: number): number {
  return Math.max(0, Math.ceil(skeins - owned - EPSILON));
}

type PerKey = ReadonlyMap<number, number> | Readonly<Record<number, number>> | ((key: number) => number | undefined);

function perKey(source: PerKey | undefined, key: number): number | undefined {
  if (!source) return undefined;
  if (typeof source === 'function') return source(key);
  if (source instanceof Map) return source.get(key);
  return Object.hasOwn(source, key) ? (source as Record<number, number>)[key] : undefined;
}

export interface YardageOptions {
  yardsPerCell: number;
  wastePercent?: number;
  yardsPerSkein?: PerKey;
  gramsPerSkein?: PerKey;
}

function countEntries(counts: ReadonlyMap<number, number> | Readonly<Record<number, number>>): [number, number][] {
  const pairs = counts instanceof Map ? [...counts] : Object.entries(counts).map(([k, v]) => [Number(k), v] as [number, number]);
  return pairs.filter(([k]) => Number.isInteger(k)).sort((a, b) => a[0] - b[0]);
}

export function estimateYardage(
  counts: ReadonlyMap<number, number> | Readonly<Record<number, number>>,
  options: YardageOptions,
): YardageEstimate {
  const { yardsPerCell } = options;
  const wastePercent = options.wastePercent ?? 10;
  if (!above0(yardsPerCell)) throw new RangeError('estimateYardage: yardsPerCell must be > 0.');
  if (!finite(wastePercent) || wastePercent < 0) throw new RangeError('estimateYardage: wastePercent must be ≥ 0.');
  const perColor: ColorYardage[] = [];
  for (const [key, cells] of countEntries(counts)) {
    if (key === 0 || !(cells > 0) || !Number.isFinite(cells)) continue;
    const yards = cells * yardsPerCell * (1 + wastePercent / 100);
    const line: ColorYardage = { key, cells, yards, meters: yards * METERS_PER_YARD };
    const perSkein = perKey(options.yardsPerSkein, key);
    if (above0(perSkein)) {
      line.skeins = skeinsNeeded(yards, perSkein);
      const grams = perKey(options.gramsPerSkein, key);
      if (above0(grams)) line.grams = (yards / perSkein) * grams;
    }
    perColor.push(line);
  }
  const totalYards = perColor.reduce((n, l) => n + l.yards, 0);
  return { perColor, totalYards, totalMeters: totalYards * METERS_PER_YARD, yardsPerCell, wastePercent };
}

const paletteByKey = (palette: readonly PaletteEntry[]) => new Map(palette.map((e) => [e.key, e]));

/** The chart's yarn from its own swatch; none for filet, floss for cross stitch, none without a swatch. */
export function chartYardage(pattern: Pattern): YardageEstimate | null {
  if (pattern.craft === 'filet') return null;
  if (pattern.craft === 'crossStitch') return crossStitchFloss(pattern);
  const g = pattern.gauge;
  if (!g || !above0(g.yardsPerCell)) return null;
  const byKey = paletteByKey(pattern.palette);
  return estimateYardage(colorCounts(pattern), {
    yardsPerCell: g.yardsPerCell,
    wastePercent: finite(g.wastePercent) && g.wastePercent >= 0 ? g.wastePercent : 10,
    yardsPerSkein: (k) => byKey.get(k)?.yarn?.yardsPerSkein,
    gramsPerSkein: (k) => byKey.get(k)?.yarn?.gramsPerSkein,
  });
}

export interface SpecialStitchCounts {
  /** Full stitches per key. */
  counts: Map<number, number>;
  /** Quarter stitches per key, in quarters (a half counts 2). */
  quarters: Map<number, number>;
  /** Backstitch length per key, in squares. */
  backstitch: Map<number, number>;
  /** Every key with any of the three, ascending. */
  keys: number[];
}

const bump = (m: Map<number, number>, k: number, n: number) => {
  if (k !== 0) m.set(k, (m.get(k) ?? 0) + n);
};

export function specialStitchCounts(pattern: Pattern, options: { fractional?: boolean; backstitch?: boolean } = {}): SpecialStitchCounts {
  const counts = colorCounts(pattern);
  const quarters = new Map<number, number>();
  const backstitch = new Map<number, number>();
  if (options.fractional !== false) {
    for (const [, e] of fractionalOf(pattern).entries()) {
      for (const k of e.quarters) bump(quarters, k, 1);
      for (const k of e.halves) bump(quarters, k, 2);
    }
  }
  if (options.backstitch !== false) for (const l of backstitchOf(pattern).lines()) bump(backstitch, l.key, lineLength(l));
  const keys = [...new Set([...counts.keys(), ...quarters.keys(), ...backstitch.keys()])].sort((a, b) => a - b);
  return { counts, quarters, backstitch, keys };
}

/** Floss constants: skeins of 8.7 yd cover 800 full stitches on 14-count in 2 strands. */
export const FLOSS = Object.freeze({ referenceCount: 14, referenceStrands: 2, yardsPerSkein: 8.7, stitchesPerSkein: 800 });

export function flossYardsPerCell(fabricCount: number, strands: number): number {
  if (!above0(fabricCount)) throw new RangeError(`flossYardsPerCell: fabricCount must be > 0 (got ${fabricCount}).`);
  if (!above0(strands)) throw new RangeError(`flossYardsPerCell: strands must be > 0 (got ${strands}).`);
  return (FLOSS.yardsPerSkein / FLOSS.stitchesPerSkein) * (FLOSS.referenceCount / fabricCount) * (strands / FLOSS.referenceStrands);
}

export interface FlossOverrides {
  fabricCount?: number;
  wastePercent?: number;
}

export function crossStitchFloss(pattern: Pattern, overrides: FlossOverrides = {}, yardsPerCell: number | undefined = pattern.gauge?.yardsPerCell): YardageEstimate {
  const count = overrides.fabricCount ?? (above0(pattern.fabric?.count) ? pattern.fabric.count : 14);
  const wastePercent = overrides.wastePercent ?? (finite(pattern.gauge?.wastePercent) && pattern.gauge.wastePercent >= 0 ? pattern.gauge.wastePercent : 10);
  if (!finite(wastePercent) || wastePercent < 0) throw new RangeError('estimateYardage: wastePercent must be ≥ 0.');
  const twoStrand = flossYardsPerCell(count, 2);
  const swatch = above0(yardsPerCell) ? yardsPerCell : null;
  const byKey = paletteByKey(pattern.palette);
  const special = specialStitchCounts(pattern);
  const perColor: ColorYardage[] = [];
  const invalidStrandKeys: number[] = [];
  for (const key of special.keys) {
    const given = byKey.get(key)?.yarn?.strands;
    if (given !== undefined && !(Number.isInteger(given) && given > 0)) {
      invalidStrandKeys.push(key);
      continue;
    }
    const strands = given ?? 2;
    const perStitch = swatch !== null ? (swatch * strands) / 2 : flossYardsPerCell(count, strands);
    const full = special.counts.get(key) ?? 0;
    const quarters = special.quarters.get(key) ?? 0;
    const length = special.backstitch.get(key) ?? 0;
    const backYards = (((length / count) * 3) / 36) * (strands / 6);
    const yards = ((full + quarters / 4) * perStitch + backYards) * (1 + wastePercent / 100);
    if (!(yards > 0)) continue;
    const perSkein = byKey.get(key)?.yarn?.yardsPerSkein ?? FLOSS.yardsPerSkein;
    const line: ColorYardage = { key, cells: full, yards, meters: yards * METERS_PER_YARD };
    if (above0(perSkein)) line.skeins = skeinsNeeded(yards, perSkein);
    perColor.push(line);
  }
  const totalYards = perColor.reduce((n, l) => n + l.yards, 0);
  return { perColor, totalYards, totalMeters: totalYards * METERS_PER_YARD, yardsPerCell: twoStrand, wastePercent, invalidStrandKeys };
}

export function yardsPerCellFromSwatch(swatch: { yarnUsed: number; unit: 'yards' | 'meters'; cells: number }): number {
  if (!above0(swatch.yarnUsed) || !above0(swatch.cells)) throw new RangeError('yardsPerCellFromSwatch: yarn used and cell count must both be > 0.');
  const yards = swatch.unit === 'meters' ? swatch.yarnUsed / METERS_PER_YARD : swatch.yarnUsed;
  return yards / swatch.cells;
}

// ---------------------------------------------------------------------------
// Typical yarn use per square, for charts without a swatch

/** Stitch key → yarn weight (as decimal text) → yards per chart square. */
export type TypicalTable = Readonly<Record<string, Readonly<Record<string, number>>>>;

/**
 * How the figures below were worked out, so they can be checked and redone:
 * crochet yarn per sc = 6.566 × the stitch width, the width being 4 in over
 * the midpoint of the single-crochet gauge range for the weight; hdc = sc ×
 * 28/19, dc = sc × 38/19, a C2C dc tile = 3 × dc (a lower bound: its chain-3
 * and slip stitch are left out), tss = sc × 7/6; knit = loop length 3.381 in
 * over wales per inch, the midpoint of the stockinette gauge range over 4.
 * Gauge ranges are stitches per 4 in by weight.
 */
export const TYPICAL_METHOD = Object.freeze({
  checked: '2026-09-26',
  sources: [
    'Craft Yarn Council standard yarn weight system: gauge ranges by weight',
    'Measured yarn per stitch: unravelled swatches of sc, hdc, dc and stockinette',
  ],
  crochetYarnPerStitchWidth: 6.566,
  crochetGaugeRange: { 1: [21, 32], 2: [16, 20], 3: [12, 17], 4: [11, 14], 5: [8, 11], 6: [7, 9] } as Readonly<Record<number, readonly [number, number]>>,
  knitLoopLength: 3.381,
  knitGaugeRange: { 0: [33, 40], 1: [27, 32], 2: [23, 26], 3: [21, 24], 4: [16, 20], 5: [12, 15], 6: [7, 11] } as Readonly<Record<number, readonly [number, number]>>,
  ratios: { hdc: 28 / 19, dc: 38 / 19, c2cDc: (3 * 38) / 19, tss: 7 / 6 },
});

const row = (values: readonly (number | null)[]): Readonly<Record<string, number>> =>
  Object.freeze(Object.fromEntries(values.flatMap((v, w) => (v === null ? [] : [[String(w), v]]))));

export const TYPICAL_YARN_USE: TypicalTable = Object.freeze({
  sc: row([null, 0.0275, 0.0405, 0.0503, 0.0584, 0.0768, 0.0912]),
  hdc: row([null, 0.0406, 0.0597, 0.0742, 0.086, 0.1132, 0.1344]),
  dc: row([null, 0.0551, 0.0811, 0.1006, 0.1167, 0.1536, 0.1824]),
  c2cDc: row([null, 0.1652, 0.2432, 0.3019, 0.3502, 0.4608, 0.5472]),
  tss: row([null, 0.0321, 0.0473, 0.0587, 0.0681, 0.0896, 0.1064]),
  knit: row([0.0103, 0.0127, 0.0153, 0.0167, 0.0209, 0.0278, 0.0417]),
});

const STITCH_KEY = /^[A-Za-z0-9]{1,32}$/;
const WEIGHT_KEY = /^[0-7]$/;

/** The remote override as far as it is usable: bad keys, weights and values are dropped. */
export function readTypicalOverride(value: unknown): Record<string, Record<string, number>> {
  const out: Record<string, Record<string, number>> = Object.create(null);
  if (!value || typeof value !== 'object' || Array.isArray(value)) return out;
  for (const [key, weights] of Object.entries(value)) {
    if (!STITCH_KEY.test(key) || !weights || typeof weights !== 'object' || Array.isArray(weights)) continue;
    const kept: Record<string, number> = Object.create(null);
    for (const [w, yards] of Object.entries(weights as Record<string, unknown>)) {
      if (WEIGHT_KEY.test(w) && finite(yards) && yards > 0 && yards <= 100) kept[w] = yards;
    }
    if (Object.keys(kept).length > 0) out[key] = kept;
  }
  return out;
}

/** Each key's weights over the built-in row of the same key; new keys are added. */
export function mergeTypicalTable(builtIn: TypicalTable, override: TypicalTable): TypicalTable {
  const out: Record<string, Readonly<Record<string, number>>> = Object.create(null);
  for (const [k, v] of Object.entries(builtIn)) out[k] = v;
  for (const [k, v] of Object.entries(readTypicalOverride(override))) out[k] = { ...(out[k] ?? {}), ...v };
  return out;
}

export interface TypicalSettings {
  rowStitch?: string;
  c2cTile?: string;
}

const C2C_KEYS: Readonly<Record<string, string>> = { dc: 'c2cDc', hdc: 'c2cHdc', sc: 'c2cSc' };

/** The stitch key whose typical figure a craft uses, or null when it has none. */
export function typicalStitchKey(craft: CraftId, settings: TypicalSettings = {}): string | null {
  if (craft === 'graphghan' || craft === 'tapestry') return settings.rowStitch ?? 'sc';
  if (craft === 'c2c') return C2C_KEYS[settings.c2cTile ?? 'dc'] ?? 'c2cDc';
  if (craft === 'tunisian') return 'tss';
  if (isKnitting(craft)) return 'knit';
  return null;
}

export function typicalYardsPerCell(table: TypicalTable, craft: CraftId, weight: number, settings: TypicalSettings = {}): number | null {
  const key = Object.hasOwn(table, craft) ? craft : typicalStitchKey(craft, settings);
  if (key === null || !Object.hasOwn(table, key)) return null;
  const cells = table[key]!;
  const w = String(weight);
  const yards = Object.hasOwn(cells, w) ? cells[w] : undefined;
  return above0(yards) ? yards : null;
}

// ---------------------------------------------------------------------------
// Owned yarn

export interface StashSettings {
  bitLeftPercent: number;
}

export function readStashSettings(value: unknown): StashSettings {
  const p = value && typeof value === 'object' ? (value as Record<string, unknown>).bitLeftPercent : undefined;
  return { bitLeftPercent: finite(p) && p > 0 && p < 100 ? p : 33 };
}

/** Skeins an owned amount is worth: a count as it is, "a bit left" as a share of one skein. */
export function ownedSkeins(count: number | 'bitLeft', settings: StashSettings): number {
  if (count === 'bitLeft') return settings.bitLeftPercent / 100;
  if (!finite(count) || count < 0) throw new RangeError(`owned skeins must be ≥ 0 (got ${count}).`);
  return count;
}

// ---------------------------------------------------------------------------
// Beads

export const BEAD_GRAMS: Readonly<Record<string, number>> = Object.freeze({
  '15/0': 0.0036, '11/0': 0.0077, '10/0': 0.0067, '8/0': 0.0222, '6/0': 0.05,
});

export function beadGrams(table: Readonly<Record<string, number>>, size: string, count: number): number | null {
  if (!finite(count) || count < 0) throw new RangeError(`beadGrams: count must be ≥ 0 (got ${count}).`);
  const key = String(size).trim().toLowerCase().replace(/[°\s]/g, '');
  const each = Object.hasOwn(table, key) ? table[key] : undefined;
  return above0(each) ? each * count : null;
}
