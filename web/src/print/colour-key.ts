/**
 * The colour key of a printed pattern: one row per colour used, with its
 * symbol or letter, material, code, stitch counts, part and back stitches,
 * skeins, amounts and dye lot, and the facts the materials page needs to
 * explain them. Amounts come from the yarn estimates; this only picks,
 * formats and totals them.
 */
import { colorCounts, type CraftId, type PaletteEntry, type Pattern } from '../core';
import { buildColorKey, EN_WORDING } from '../instructions';
import { CHART_SYMBOLS } from '../render/symbols';
import { chartYardage, crossStitchFloss, METERS_PER_YARD, skeinsNeeded, specialStitchCounts, type YardageEstimate } from '../yarn';
import type { Rgb } from './page-surface';
import type { PrintWording } from './print-wording';

export interface KeyYarnLookup {
  isDiscontinued?(entry: PaletteEntry): boolean;
  isItemCode?(entry: PaletteEntry): boolean;
  /** The dye lot of a colour; given only when lots are to print. */
  lotOf?(entry: PaletteEntry): string | undefined;
}

/** Totals worked out elsewhere (garment and size packages) that take the place of the chart's own. */
export interface PrecomputedTotals {
  counts: ReadonlyMap<number, number>;
  yards?: ReadonlyMap<number, number>;
  noStitch?: number;
  /** Colours that get a row even without stitches. */
  keyOnly?: ReadonlySet<number>;
}

export interface ColourKeyOptions {
  objects?: { fractional?: boolean; backstitch?: boolean };
  yarn?: KeyYarnLookup;
  /** One value per cell, non-zero where the cell is marked no stitch. */
  noStitch?: ArrayLike<number> | null;
  /** The making essentials: letters, strands, written labels and a total. */
  essentials?: boolean;
  writtenColorLabels?: ReadonlyMap<number, readonly string[]>;
  totals?: PrecomputedTotals;
}

export interface ColourKeyRow {
  key: number;
  entry?: PaletteEntry;
  symbolIndex: number;
  label: string;
  letter: string;
  writtenLabels?: readonly string[];
  name: string;
  rgb: Rgb;
  material: string;
  code: string;
  count: number;
  fractionalQuarters: number;
  backstitchLength: number;
  skeins: string;
  skeinCount?: number;
  yardage: string;
  estimate: string;
  strands?: number;
  noLongerMade: boolean;
  itemCode: boolean;
  lot: string;
  /** Yards of this colour, when known (for the total). */
  yards?: number;
}

export interface ColourKey {
  rows: ColourKeyRow[];
  emptyCells: number;
  noStitchCells: number;
  hasMaterial: boolean;
  hasCode: boolean;
  hasEstimate: boolean;
  hasNoLongerMade: boolean;
  hasSkeins: boolean;
  hasFractional: boolean;
  hasBackstitch: boolean;
  fractionalStitches: number;
  backstitchTotal: number;
  wastePercent: number;
  wasteAllowances: number[];
  yardsPerCell: string;
  yardsPerSkein: string;
  hasSkeinOverride: boolean;
  hasInvalidStrands: boolean;
  totalAmount?: string;
}

const THREAD_CRAFTS: ReadonlySet<CraftId> = new Set(['crossStitch', 'diamondPainting', 'beadLoom', 'beadPeyote', 'beadBrick']);
const VALID_STRANDS = new Set([1, 2, 3, 4, 5, 6]);
const DEFAULT_STRANDS = 2;
const UNKNOWN_GREY: Rgb = { r: 158, g: 158, b: 158 };
const SYMBOL_INDEX = new Map(CHART_SYMBOLS.map((s, i) => [s.id, i]));

const text = (v: unknown) => (typeof v === 'string' ? v.trim() : '');
const positive = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v) && v > 0;

/** The yarn lookup the key may use: lots only when they are to print, never on a buyer's copy. */
export function keyYarnLookup(lookup: KeyYarnLookup, use: { dyeLots: boolean; buyerCopy: boolean }): KeyYarnLookup {
  if (use.dyeLots && !use.buyerCopy) return lookup;
  const { lotOf: _lots, ...rest } = lookup;
  return rest;
}

function estimateOf(pattern: Pattern): YardageEstimate | null {
  try {
    return pattern.craft === 'crossStitch' ? crossStitchFloss(pattern) : chartYardage(pattern);
  } catch {
    return null;
  }
}

function materialOf(entry: PaletteEntry, craft: CraftId, filetWord: string | null): { material: string; code: string } {
  if (THREAD_CRAFTS.has(craft) && entry.thread) {
    const name = text(entry.thread.name);
    const material = [text(entry.thread.brand), name === text(entry.name) ? '' : name].filter(Boolean).join(' · ');
    return { material, code: text(entry.thread.code).replace(/^#+/, '') };
  }
  const y = entry.yarn ?? {};
  const colourName = text(y.colorName);
  const parts = [text(y.brand), text(y.line), colourName === text(entry.name) ? '' : colourName];
  if (filetWord) parts.unshift(filetWord);
  return { material: parts.filter(Boolean).join(' · '), code: text(y.colorCode).replace(/^#+/, '') };
}

/** The most common yarn weight of the palette, ties to the lower weight. */
function commonWeight(palette: readonly PaletteEntry[]): { weight: string; distinct: number } {
  const counts = new Map<string, number>();
  for (const e of palette) {
    const w = text(e.yarn?.weight);
    if (w) counts.set(w, (counts.get(w) ?? 0) + 1);
  }
  const lower = (a: string, b: string) => (Number.isFinite(Number(a)) && Number.isFinite(Number(b)) ? Number(a) - Number(b) : a.localeCompare(b));
  const sorted = [...counts].sort((a, b) => b[1] - a[1] || lower(a[0], b[0]));
  return { weight: sorted[0]?.[0] ?? '', distinct: counts.size };
}

export function buildColourKey(pattern: Pattern, wording: PrintWording, options: ColourKeyOptions = {}): ColourKey {
  const { craft } = pattern;
  const essentials = options.essentials === true;
  const metric = pattern.units === 'metric';
  const yarn = options.yarn ?? {};
  const special = specialStitchCounts(pattern, options.objects ?? {});
  const totals = options.totals;

  // Counts, empty cells and no-stitch cells.
  const counts = new Map(totals ? totals.counts : colorCounts(pattern, true));
  let emptyCells = counts.get(0) ?? 0;
  let noStitchCells = 0;
  if (!totals && options.noStitch) {
    emptyCells = 0;
    for (let i = 0; i < pattern.cells.length; i++) {
      if (options.noStitch[i]) noStitchCells++;
      else if (pattern.cells[i] === 0) emptyCells++;
    }
  }
  if (positive(totals?.noStitch)) noStitchCells = totals.noStitch;

  const estimate = totals?.yards ? null : estimateOf(pattern);
  const estimateByKey = new Map((estimate?.perColor ?? []).map((line) => [line.key, line]));
  const byKey = new Map<number, PaletteEntry>();
  for (const e of pattern.palette) if (!byKey.has(e.key)) byKey.set(e.key, e);
  const ordered = pattern.palette
    .map((entry, position) => ({ entry, position }))
    .filter(({ entry }) => byKey.get(entry.key) === entry)
    .sort((a, b) => a.entry.order - b.entry.order || a.position - b.position)
    .map(({ entry }) => entry);
  const filetKey = craft === 'filet' ? ordered[0]?.key : undefined;

  const letterCounts = new Map([...counts].filter(([k]) => k !== 0));
  const letters = essentials && craft !== 'filet'
    ? buildColorKey(pattern.palette, letterCounts, 'letters', EN_WORDING).labelOf
    : null;
  const { weight: mostCommon, distinct: weights } = commonWeight(pattern.palette);

  const amountText = (yards: number) => {
    const shown = metric ? yards * METERS_PER_YARD : yards;
    if (craft === 'crossStitch' && shown > 0 && shown < 1) return wording.flossSmallAmount({ unit: metric ? 'm' : 'yd' });
    return metric ? wording.meters(shown) : wording.yards(yards);
  };

  let hasSkeinOverride = false;
  const rows: ColourKeyRow[] = [];
  for (const entry of ordered) {
    const key = entry.key;
    const count = counts.get(key) ?? 0;
    const quarters = special.quarters.get(key) ?? 0;
    const backstitch = special.backstitch.get(key) ?? 0;
    const keep = count > 0 || quarters > 0 || backstitch > 0 || key === filetKey || totals?.keyOnly?.has(key) === true;
    if (!keep) continue;
    const { material: ownMaterial, code } = materialOf(entry, craft, key === filetKey ? wording.filetYarn() : null);
    let material = ownMaterial;
    if (!material && !code && craft !== 'filet' && !THREAD_CRAFTS.has(craft)) {
      const weight = essentials ? text(entry.yarn?.weight) || (weights === 1 ? mostCommon : '') : mostCommon;
      material = text(entry.yarn?.note) || (weight ? wording.anyYarn({ weight }) : '');
    }

    const yards = totals?.yards ? totals.yards.get(key) : estimateByKey.get(key)?.yards;
    let skeinCount: number | undefined;
    if (craft !== 'filet' || key === filetKey) {
      if (entry.yarn?.skeinsNeededOverride === true && positive(entry.yarn.skeinsNeeded)) {
        skeinCount = entry.yarn.skeinsNeeded;
        hasSkeinOverride = true;
      } else if (totals?.yards) {
        const perSkein = entry.yarn?.yardsPerSkein;
        if (positive(perSkein) && yards !== undefined) skeinCount = skeinsNeeded(yards, perSkein);
      } else {
        skeinCount = estimateByKey.get(key)?.skeins;
      }
    }
    const skeins = skeinCount !== undefined ? wording.skeins({ count: skeinCount }) : '';
    const yardage = yards !== undefined && yards > 0 ? amountText(yards) : '';
    const hasLine = text(entry.yarn?.line) !== '' && code !== '';
    const symbolIndex = SYMBOL_INDEX.get(entry.symbolId) ?? -1;
    rows.push({
      key,
      entry,
      symbolIndex,
      label: (text(entry.abbrev) || text(entry.symbolId)).slice(0, 3) || '?',
      letter: letters?.get(key) ?? text(entry.abbrev),
      ...(essentials && options.writtenColorLabels?.has(key) ? { writtenLabels: options.writtenColorLabels.get(key) } : {}),
      name: entry.name,
      rgb: entry.rgb,
      material,
      code,
      count,
      fractionalQuarters: quarters,
      backstitchLength: backstitch,
      skeins,
      ...(skeinCount !== undefined ? { skeinCount } : {}),
      yardage,
      estimate: [skeins, yardage].filter(Boolean).join(' · '),
      ...(essentials && craft === 'crossStitch' ? { strands: entry.yarn?.strands ?? DEFAULT_STRANDS } : {}),
      noLongerMade: hasLine && yarn.isDiscontinued?.(entry) === true,
      itemCode: hasLine && yarn.isItemCode?.(entry) === true,
      lot: text(yarn.lotOf?.(entry)),
      ...(yards !== undefined ? { yards } : {}),
    });
  }

  for (const [key, count] of [...counts].sort((a, b) => a[0] - b[0])) {
    if (key === 0 || count <= 0 || byKey.has(key)) continue;
    rows.push({
      key, symbolIndex: -1, label: '?', letter: '?', name: wording.unknownColor(), rgb: UNKNOWN_GREY, material: '', code: '',
      count, fractionalQuarters: 0, backstitchLength: 0, skeins: '', yardage: '', estimate: '', noLongerMade: false, itemCode: false, lot: '',
    });
  }

  const withSkeins = rows.filter((r) => r.skeinCount !== undefined && r.entry);
  const skeinLengths = new Set(withSkeins.map((r) => r.entry!.yarn?.yardsPerSkein));
  const sharedSkein = skeinLengths.size === 1 ? [...skeinLengths][0] : undefined;
  const gaugeYards = pattern.gauge?.yardsPerCell;
  const key: ColourKey = {
    rows,
    emptyCells,
    noStitchCells,
    hasMaterial: rows.some((r) => r.material !== ''),
    hasCode: rows.some((r) => r.code !== ''),
    hasEstimate: rows.some((r) => r.estimate !== ''),
    hasNoLongerMade: rows.some((r) => r.noLongerMade),
    hasSkeins: rows.some((r) => r.skeins !== ''),
    hasFractional: rows.some((r) => r.fractionalQuarters > 0),
    hasBackstitch: rows.some((r) => r.backstitchLength > 0),
    fractionalStitches: rows.reduce((n, r) => n + r.fractionalQuarters, 0) / 4,
    backstitchTotal: rows.reduce((n, r) => n + r.backstitchLength, 0),
    wastePercent: estimate?.wastePercent ?? 0,
    wasteAllowances: [],
    yardsPerCell: craft !== 'crossStitch' && positive(gaugeYards)
      ? (metric ? wording.metersFine(gaugeYards * METERS_PER_YARD) : wording.yardsFine(gaugeYards))
      : '',
    yardsPerSkein: positive(sharedSkein) ? (metric ? wording.meters(sharedSkein * METERS_PER_YARD) : wording.yards(sharedSkein)) : '',
    hasSkeinOverride,
    hasInvalidStrands: (estimate?.invalidStrandKeys?.length ?? 0) > 0
      || (essentials && craft === 'crossStitch' && rows.some((r) => r.strands !== undefined && !VALID_STRANDS.has(r.strands))),
  };
  if (essentials) key.totalAmount = totalAmount(craft === 'filet' ? rows.filter((r) => r.key === filetKey) : rows, wording, metric);
  return key;
}

/** Every row's amount summed, and every row's skeins summed, when every row has one. */
function totalAmount(rows: readonly ColourKeyRow[], wording: PrintWording, metric: boolean): string {
  if (rows.length === 0) return '';
  const parts: string[] = [];
  if (rows.every((r) => r.yards !== undefined && r.yardage !== '')) {
    let yards = rows.reduce((n, r) => n + r.yards!, 0);
    let shown = metric ? yards * METERS_PER_YARD : yards;
    const nearest = Math.round(shown);
    // Sums of estimates land a hair off whole numbers; a whole number stays whole.
    if (Math.abs(shown - nearest) <= 4 * rows.length * 2 ** -52 * Math.max(1, Math.abs(shown))) shown = nearest;
    yards = shown;
    parts.push(metric ? wording.meters(shown) : wording.yards(yards));
  }
  if (rows.every((r) => r.skeinCount !== undefined)) parts.push(wording.skeins({ count: rows.reduce((n, r) => n + r.skeinCount!, 0) }));
  return parts.join(' · ');
}
