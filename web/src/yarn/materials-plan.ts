/**
 * The materials plan of a chart: per colour the squares, the yarn length from
 * a swatch or a typical figure, whole skeins, what the user owns (with dye
 * lots), what to buy, bead grams, the remembered price and the cost. Pure; the
 * square counting, the expensive part, is kept per chart revision by a
 * `PlanCache` the caller holds.
 */
import {
  colorCounts, filetYarnEntry, isBeads, isDrillsOrBeads, orderedPalette,
  type CraftId, type Gauge, type PaletteEntry, type Pattern,
} from '../core';
import {
  BEAD_GRAMS, beadGrams, crossStitchFloss, estimateYardage, flossYardsPerCell, ownedSkeins, skeinsToBuy, specialStitchCounts,
  typicalYardsPerCell, TYPICAL_YARN_USE, type StashSettings, type TypicalTable, type YardageEstimate,
} from './amounts';
import { projectCost, type CostLine, type Price, type ProjectCost } from './cost';
import { dyeLotAdvice, type DyeLotAdvice } from './dye-lots';
import type { YarnLibrary } from './library';
import { defaultItemKind, stashEntryFor, unlabelledSkeins, type StashEntry } from './stash-entries';

export type PlanSource =
  | { kind: 'typical'; yardsPerCell: number; weight: number }
  | { kind: 'typicalFloss'; yardsPerCell: number; fabricCount: number; strands: number }
  | { kind: 'swatch'; yardsPerCell: number }
  | null;

/** What the user picked on the "Typical" / "My swatch" switch; null for no choice yet. */
export type SourceChoice = 'typical' | 'swatch' | null;

export interface PlanRow {
  key: number;
  /** The palette entry; null for a key the palette does not hold ("Unknown color"). */
  entry: PaletteEntry | null;
  squares: number;
  yards: number | null;
  skeins: number | null;
  /** The skeins are the colour's own override. */
  setByYou: boolean;
  /** Skeins the owned yarn is worth, null when the user owns none. */
  owned: number | null;
  ownedBitLeft: boolean;
  toBuy: number | null;
  /** The lot texts held, most skeins first. */
  lots: string[];
  lotAdvice: DyeLotAdvice | null;
  /** `short` and `splitLots` advice is a warning. */
  lotWarning: boolean;
  grams: number | null;
  price: Price | null;
  cost: CostLine | null;
}

export interface MaterialsPlan {
  kind: 'countsOnly' | 'yarn';
  craft: CraftId;
  source: PlanSource;
  /** A typical figure exists for the chart (the switch is offered). */
  typicalAvailable: boolean;
  /** The chart stores a swatch figure. */
  swatchStored: boolean;
  weight: number | null;
  wastePercent: number;
  rows: PlanRow[];
  totals: {
    /** Null when a thread's strand count is invalid or no length is known. */
    yards: number | null;
    skeins: number;
    squares: number;
    /** Rows with a length but no skein size. */
    lengthOnly: number;
    lotWarnings: number;
    /** Every row has skeins. */
    allSkeins: boolean;
  };
  cost: ProjectCost | null;
  bitLeftUsed: boolean;
}

export interface PlanOptions {
  choice?: SourceChoice;
  typicalTable?: TypicalTable;
  /** The craft's standard gauge for a yarn weight, to find the chart's weight from its gauge. */
  standardGauge?: (craft: CraftId, weight: number) => Gauge | undefined;
  stash?: { entries: readonly StashEntry[]; settings: StashSettings; library: YarnLibrary | null };
  priceOf?: (entry: PaletteEntry) => Price | null;
  currency?: string | null;
  labour?: { hours: number; rate: Price } | null;
}

const above0 = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v) && v > 0;

export function planKind(craft: CraftId): MaterialsPlan['kind'] {
  return isDrillsOrBeads(craft) ? 'countsOnly' : 'yarn';
}

/** A palette yarn weight as a whole number 0–7 (files may hold it as text). */
export function yarnWeightOf(entry: PaletteEntry | null | undefined): number | null {
  const raw = entry?.yarn?.weight as unknown;
  const n = typeof raw === 'number' ? raw : typeof raw === 'string' && /^\s*[0-7]\s*$/.test(raw) ? Number(raw) : NaN;
  return Number.isInteger(n) && n >= 0 && n <= 7 ? n : null;
}

const sameGauge = (a: Gauge, b: Gauge) =>
  Math.abs(a.stitchesPer4in - b.stitchesPer4in) < 1e-6 && Math.abs(a.rowsPer4in - b.rowsPer4in) < 1e-6
  && a.cellStitches === b.cellStitches && a.cellRows === b.cellRows;

/** The chart's yarn weight: the one covering most squares, else the weight whose standard gauge is the chart's. */
export function projectWeight(pattern: Pattern, counts: ReadonlyMap<number, number>, standardGauge?: PlanOptions['standardGauge']): number | null {
  const squares = new Map<number, number>();
  for (const e of pattern.palette) {
    const w = yarnWeightOf(e);
    if (w !== null) squares.set(w, (squares.get(w) ?? 0) + (counts.get(e.key) ?? 0));
  }
  if (squares.size > 0) {
    let best: number | null = null;
    for (const [w, n] of [...squares].sort((a, b) => a[0] - b[0])) if (best === null || n > squares.get(best)!) best = w;
    return best;
  }
  const g = pattern.gauge;
  if (!g || !standardGauge || pattern.craft === 'crossStitch' || isDrillsOrBeads(pattern.craft)) return null;
  for (let w = 0; w <= 7; w++) {
    const std = standardGauge(pattern.craft, w);
    if (std && sameGauge(std, g)) return w;
  }
  return null;
}

const wasteOf = (pattern: Pattern) => {
  const w = pattern.gauge?.wastePercent;
  return typeof w === 'number' && Number.isFinite(w) && w >= 0 ? w : 10;
};

const fabricCountOf = (pattern: Pattern) => (above0(pattern.fabric?.count) ? pattern.fabric.count : 14);

/** The chart's square counts, counted once per chart revision. */
export class PlanCache {
  private revision = -1;
  private pattern: Pattern | null = null;
  private counts: Map<number, number> = new Map();
  private special: ReturnType<typeof specialStitchCounts> | null = null;

  countsOf(pattern: Pattern, revision: number): Map<number, number> {
    this.refresh(pattern, revision);
    return this.counts;
  }

  specialOf(pattern: Pattern, revision: number): ReturnType<typeof specialStitchCounts> {
    this.refresh(pattern, revision);
    this.special ??= specialStitchCounts(pattern);
    return this.special;
  }

  private refresh(pattern: Pattern, revision: number): void {
    if (revision === this.revision && pattern === this.pattern) return;
    this.revision = revision;
    this.pattern = pattern;
    this.counts = colorCounts(pattern);
    this.special = null;
  }
}

/** Which figure the chart's lengths come from. */
function chooseSource(pattern: Pattern, weight: number | null, options: PlanOptions): { source: PlanSource; typicalAvailable: boolean; swatchStored: boolean } {
  const swatch = above0(pattern.gauge?.yardsPerCell) ? pattern.gauge.yardsPerCell : null;
  const choice = options.choice ?? null;
  if (pattern.craft === 'filet' || isDrillsOrBeads(pattern.craft)) return { source: null, typicalAvailable: false, swatchStored: swatch !== null };
  if (pattern.craft === 'crossStitch') {
    const fabricCount = fabricCountOf(pattern);
    const typical = { kind: 'typicalFloss' as const, yardsPerCell: flossYardsPerCell(fabricCount, 2), fabricCount, strands: 2 };
    if (swatch !== null && choice !== 'typical') return { source: { kind: 'swatch', yardsPerCell: swatch }, typicalAvailable: true, swatchStored: true };
    return { source: typical, typicalAvailable: true, swatchStored: swatch !== null };
  }
  const settings = pattern.instructions as { rowStitch?: string; c2cTile?: string } | undefined;
  const typicalFigure = weight === null ? null
    : typicalYardsPerCell(options.typicalTable ?? TYPICAL_YARN_USE, pattern.craft, weight, { rowStitch: settings?.rowStitch, c2cTile: settings?.c2cTile });
  const typicalAvailable = typicalFigure !== null;
  const typical = typicalFigure !== null && weight !== null ? { kind: 'typical' as const, yardsPerCell: typicalFigure, weight } : null;
  if (swatch !== null && !(choice === 'typical' && typical)) return { source: { kind: 'swatch', yardsPerCell: swatch }, typicalAvailable, swatchStored: true };
  return { source: typical, typicalAvailable, swatchStored: swatch !== null };
}

/** The whole-project skeins of filet, or a colour's own override: a whole number set by the user. */
export function skeinsSetByYou(entry: PaletteEntry | null): number | null {
  const y = entry?.yarn;
  return y?.skeinsNeededOverride === true && Number.isSafeInteger(y.skeinsNeeded) && y.skeinsNeeded! >= 0 ? y.skeinsNeeded! : null;
}

function lengths(pattern: Pattern, revision: number, cache: PlanCache, source: PlanSource, waste: number): YardageEstimate | null {
  if (!source) return null;
  if (pattern.craft === 'crossStitch') {
    return crossStitchFloss(pattern, { wastePercent: waste }, source.kind === 'swatch' ? source.yardsPerCell : undefined);
  }
  const byKey = new Map(pattern.palette.map((e) => [e.key, e]));
  return estimateYardage(cache.countsOf(pattern, revision), {
    yardsPerCell: source.yardsPerCell,
    wastePercent: waste,
    yardsPerSkein: (k) => byKey.get(k)?.yarn?.yardsPerSkein,
    gramsPerSkein: (k) => byKey.get(k)?.yarn?.gramsPerSkein,
  });
}

/** The keys listed, in display order then by key: colours with squares (and, for cross stitch, other stitches), then unknown keys. */
function listedKeys(pattern: Pattern, revision: number, cache: PlanCache): { key: number; squares: number }[] {
  const counts = cache.countsOf(pattern, revision);
  const present = new Map<number, number>();
  if (pattern.craft === 'crossStitch') {
    const special = cache.specialOf(pattern, revision);
    for (const k of special.keys) present.set(k, counts.get(k) ?? 0);
  } else {
    for (const [k, n] of counts) if (k !== 0 && n > 0) present.set(k, n);
  }
  const out: { key: number; squares: number }[] = [];
  for (const e of orderedPalette(pattern)) {
    if (!present.has(e.key)) continue;
    out.push({ key: e.key, squares: present.get(e.key)! });
    present.delete(e.key);
  }
  for (const k of [...present.keys()].sort((a, b) => a - b)) out.push({ key: k, squares: present.get(k)! });
  return out;
}

function ownedFacts(entry: PaletteEntry | null, skeins: number | null, options: PlanOptions, craft: CraftId) {
  const none = { owned: null, ownedBitLeft: false, lots: [] as string[], lotAdvice: null, lotWarning: false };
  const stash = options.stash;
  if (!stash || !entry) return none;
  const held = stashEntryFor(stash.entries, entry, stash.library, defaultItemKind(craft));
  if (!held) return none;
  const owned = ownedSkeins(held.count, stash.settings);
  const lotsHeld = [...(held.lots ?? []), ...(unlabelledSkeins(held) > 0 ? [{ lot: '', skeins: unlabelledSkeins(held) }] : [])];
  const lotAdvice = skeins !== null && held.count !== 'bitLeft'
    ? dyeLotAdvice({ colorName: entry.name, skeinsNeeded: skeins, owned: lotsHeld })
    : null;
  return {
    owned, ownedBitLeft: held.count === 'bitLeft', lots: lotAdvice ? lotAdvice.lots.map((l) => l.lot) : (held.lots ?? []).map((l) => l.lot),
    lotAdvice, lotWarning: lotAdvice !== null && (lotAdvice.status === 'short' || lotAdvice.status === 'splitLots'),
  };
}

export function materialsPlan(pattern: Pattern, revision: number, cache: PlanCache, options: PlanOptions = {}): MaterialsPlan {
  const kind = planKind(pattern.craft);
  const counts = cache.countsOf(pattern, revision);
  const weight = kind === 'yarn' ? projectWeight(pattern, counts, options.standardGauge) : null;
  const wastePercent = wasteOf(pattern);
  const { source, typicalAvailable, swatchStored } = kind === 'yarn' ? chooseSource(pattern, weight, options) : { source: null, typicalAvailable: false, swatchStored: false };
  const byKey = new Map(pattern.palette.map((e) => [e.key, e]));
  const estimate = kind === 'yarn' ? lengths(pattern, revision, cache, source, wastePercent) : null;
  const perKey = new Map((estimate?.perColor ?? []).map((l) => [l.key, l]));
  const invalid = new Set(estimate?.invalidStrandKeys ?? []);

  let listed: { key: number; squares: number }[];
  if (pattern.craft === 'filet') {
    const entry = filetYarnEntry(pattern);
    listed = entry ? [{ key: entry.key, squares: pattern.grid.cols * pattern.grid.rows }] : [];
  } else listed = listedKeys(pattern, revision, cache);

  const rows: PlanRow[] = listed.map(({ key, squares }) => {
    const entry = byKey.get(key) ?? null;
    const line = perKey.get(key);
    const own = skeinsSetByYou(entry);
    const yards = line && !invalid.has(key) ? line.yards : null;
    const skeins = own ?? (pattern.craft === 'filet' ? null : line?.skeins ?? null);
    const facts = ownedFacts(entry, skeins, options, pattern.craft);
    const beadSize = entry?.yarn?.beadSize;
    return {
      key, entry, squares, yards, skeins, setByYou: own !== null,
      ...facts,
      toBuy: skeins !== null ? (facts.owned !== null ? skeinsToBuy(skeins, facts.owned) : skeins) : null,
      grams: isBeads(pattern.craft) && typeof beadSize === 'string' ? beadGrams(BEAD_GRAMS, beadSize, squares) : null,
      price: entry && options.priceOf ? options.priceOf(entry) : null,
      cost: null,
    };
  });

  let cost: ProjectCost | null = null;
  if (kind === 'yarn' && options.currency) {
    cost = projectCost({
      currency: options.currency,
      colors: rows.map((r) => ({
        key: r.key,
        ...(r.skeins !== null ? { skeins: r.skeins } : {}),
        ...(r.owned !== null ? { owned: r.owned } : {}),
        price: r.price,
      })),
      ...(options.labour ? { labour: options.labour } : {}),
    });
    cost.lines.forEach((line, i) => {
      rows[i]!.cost = line;
    });
  }

  const yardsKnown = rows.some((r) => r.yards !== null);
  return {
    kind, craft: pattern.craft, source, typicalAvailable, swatchStored, weight, wastePercent, rows,
    totals: {
      yards: invalid.size > 0 || !yardsKnown ? null : rows.reduce((n, r) => n + (r.yards ?? 0), 0),
      skeins: rows.reduce((n, r) => n + (r.skeins ?? 0), 0),
      squares: rows.reduce((n, r) => n + r.squares, 0),
      lengthOnly: rows.filter((r) => r.yards !== null && r.skeins === null).length,
      lotWarnings: rows.filter((r) => r.lotWarning).length,
      allSkeins: rows.length > 0 && rows.every((r) => r.skeins !== null),
    },
    cost,
    bitLeftUsed: rows.some((r) => r.ownedBitLeft),
  };
}
