/**
 * What the materials view and the "Yarn needed" row say: the plan for the
 * open chart with the user's stash and prices, opening the view, and the
 * texts of lengths, per-colour facts, lot warnings and the row's value.
 */
import type { Gauge, Pattern } from '../../core';
import {
  METERS_PER_YARD, PlanCache, projectHours, PriceBookStore, materialsPlan, priceKey, yardsPerCellFromSwatch,
  type MaterialsPlan, type PlanRow, type PriceBookSnapshot, type SourceChoice, type StashSnapshot,
} from '../../yarn';
import { gaugeFor } from '../../start/new-chart';
import type { EditorController } from '../canvas/controller';
import { closePanelPatch, type PanelForm } from '../layout';
import type { UiPatch } from '../ui-store';
import { libraryOf, stashSettingsOf } from '../yarn-ops';

type T = (key: string, vars?: Record<string, string | number>) => string;

/** Opening the view closes the others and shows the panel. */
export function openMaterialsPatch(form: PanelForm): UiPatch {
  return { ...closePanelPatch(), materialsOpen: true, ...(form === 'docked' ? { inspectorHidden: false } : { inspectorOpen: true }) };
}

// Per controller: the square counts of its chart and, without a host book, this session's prices.
const caches = new WeakMap<object, PlanCache>();
const sessionBooks = new WeakMap<object, PriceBookStore>();

export function priceBookOf(ctl: EditorController): PriceBookStore {
  const given = ctl.props.materials;
  if (given instanceof PriceBookStore) return given;
  let book = sessionBooks.get(ctl);
  if (!book) {
    book = new PriceBookStore(null);
    sessionBooks.set(ctl, book);
  }
  return book;
}

/** The plan of the open chart with what the user owns and pays. */
export function planFor(ctl: EditorController, choice: SourceChoice, stash: StashSnapshot, book: PriceBookSnapshot, currency: string | null): MaterialsPlan {
  let cache = caches.get(ctl);
  if (!cache) {
    cache = new PlanCache();
    caches.set(ctl, cache);
  }
  const pattern = ctl.doc.pattern;
  const hours = projectHours(pattern);
  return materialsPlan(pattern, ctl.doc.revision, cache, {
    choice,
    standardGauge: (craft, weight) => gaugeFor(craft, weight, pattern.instructions.rowStitch),
    stash: { entries: stash.entries, settings: stashSettingsOf(ctl), library: libraryOf(ctl) },
    priceOf: (entry) => {
      const key = priceKey(entry);
      return key === null ? null : book.prices.get(key) ?? null;
    },
    currency,
    labour: hours !== null && book.rate ? { hours, rate: book.rate } : null,
  });
}

// ---------------------------------------------------------------------------
// Texts

const metricOf = (pattern: Pick<Pattern, 'units'>) => pattern.units === 'metric';

/** A length in the chart's units: whole units, "less than 1" for short cross-stitch threads. */
export function lengthText(t: T, yards: number, pattern: Pick<Pattern, 'units' | 'craft'>): string {
  const metric = metricOf(pattern);
  const value = metric ? yards * METERS_PER_YARD : yards;
  if (value < 1 && pattern.craft === 'crossStitch') return t(metric ? 'materials.lessThanM' : 'materials.lessThanYd');
  return t(metric ? 'materials.len.m' : 'materials.len.yd', { n: Math.max(1, Math.round(value)) });
}

/** Yarn per square, to three significant digits. */
export function perCellText(t: T, yardsPerCell: number, pattern: Pick<Pattern, 'units'>): string {
  const metric = metricOf(pattern);
  const value = metric ? yardsPerCell * METERS_PER_YARD : yardsPerCell;
  return t(metric ? 'materials.perCell.m' : 'materials.perCell.yd', { n: String(Number(value.toPrecision(3))) });
}

/** A row's name: the colour's, "Unknown color" for a key without one, the filet row's own. */
export function rowName(t: T, row: PlanRow, craft: Pattern['craft']): string {
  if (craft === 'filet') return t('materials.filetRow');
  return row.entry ? row.entry.name : t('materials.unknownColor');
}

/** The facts of a row, joined by " · ": skeins or length, what is owned and to buy, the lots. */
export function rowFacts(t: T, row: PlanRow, pattern: Pick<Pattern, 'units' | 'craft'>): string {
  const parts: string[] = [];
  if (row.skeins !== null) parts.push(t(row.setByYou ? 'materials.skeinsSetByYou' : 'materials.skeins', { count: row.skeins }));
  else if (row.yards !== null) parts.push(t('materials.about', { len: lengthText(t, row.yards, pattern) }));
  if (row.skeins !== null) {
    if (row.owned === null) parts.push(t('materials.toBuy'));
    else {
      parts.push(row.ownedBitLeft ? t('materials.haveBit') : t('materials.have', { n: row.owned }));
      if (row.toBuy) parts.push(t('materials.buy', { n: row.toBuy }));
    }
  }
  if (row.lots.length === 1) parts.push(t('materials.lot', { lot: row.lots[0]! }));
  else if (row.lots.length > 1) parts.push(t('materials.lots', { lots: row.lots.join(', ') }));
  return parts.join(' · ');
}

/** The dye-lot warning of a row, with the holdings as a spoken list; null when the lots are fine. */
export function lotWarning(t: T, row: PlanRow, locale: string): string | null {
  const advice = row.lotAdvice;
  if (!advice || !row.lotWarning) return null;
  const holdings = [
    ...advice.lots.map((l) => t('materials.holding.lot', { n: l.skeins, lot: l.lot })),
    ...(advice.unknownLotSkeins > 0 ? [t('materials.holding.noLot', { n: advice.unknownLotSkeins })] : []),
  ];
  let have: string;
  try {
    have = new Intl.ListFormat(locale, { type: 'conjunction' }).format(holdings);
  } catch {
    have = holdings.join(', ');
  }
  const lot = advice.bestLot ?? '';
  if (advice.status === 'splitLots') return t('materials.lotWarn.split', { need: advice.skeinsNeeded, have, buy: advice.buyMore, lot });
  return t('materials.lotWarn.short', { need: advice.skeinsNeeded, have, buy: advice.buyMore, same: advice.lots.length === 1 ? 'yes' : 'no', lot });
}

const isEstimate = (plan: MaterialsPlan) => plan.source?.kind === 'typical' || plan.source?.kind === 'typicalFloss';

/** The "Yarn needed" row's value: skeins, else a length, else what to do. */
export function yarnNeededValue(t: T, plan: MaterialsPlan, pattern: Pick<Pattern, 'units' | 'craft'>): string {
  const estimate = (value: string) => (isEstimate(plan) ? t('yarnNeeded.estimate', { value }) : value);
  if (plan.totals.allSkeins) return estimate(t('yarnNeeded.skeins', { count: plan.totals.skeins }));
  if (plan.totals.yards !== null) return estimate(t('yarnNeeded.length', { len: lengthText(t, plan.totals.yards, pattern) }));
  return pattern.craft === 'filet' ? t('materials.filetSkeins') : t('yarnNeeded.addSwatch');
}

// ---------------------------------------------------------------------------
// Edits of the chart's gauge

/** The chart's gauge with a change; a cross-stitch chart without one gets its fabric's. */
export function gaugeWith(pattern: Pattern, patch: Partial<Gauge>): Gauge {
  const fabric = pattern.fabric?.count;
  const count = typeof fabric === 'number' && fabric > 0 ? fabric : 14;
  const base: Gauge = pattern.gauge ?? { stitchesPer4in: count * 4, rowsPer4in: count * 4, cellStitches: 1, cellRows: 1 };
  const next: Record<string, unknown> = { ...base, ...patch };
  for (const [k, v] of Object.entries(patch)) if (v === undefined) delete next[k];
  return next as unknown as Gauge;
}

/** A typed positive number with a point or comma; null for anything else. */
export function readPositive(text: string): number | null {
  const trimmed = text.trim();
  if (!/^(?:\d+(?:[.,]\d*)?|[.,]\d+)$/.test(trimmed) || trimmed.length > 16) return null;
  const n = Number(trimmed.replace(',', '.'));
  return Number.isFinite(n) && n > 0 ? n : null;
}

/** Yards per square from the swatch form, or null while a field is not a positive number. */
export function swatchYardsPerCell(amount: string, unit: 'yd' | 'm', count: string): number | null {
  const yarnUsed = readPositive(amount);
  const cells = readPositive(count);
  if (yarnUsed === null || cells === null) return null;
  return yardsPerCellFromSwatch({ yarnUsed, unit: unit === 'm' ? 'meters' : 'yards', cells });
}

/** The extra for tails typed: a number 0–100. */
export function readWaste(text: string): number | null {
  const trimmed = text.trim().replace(/%$/, '').trim();
  if (!/^\d{1,3}(?:[.,]\d+)?$/.test(trimmed)) return null;
  const n = Number(trimmed.replace(',', '.'));
  return n >= 0 && n <= 100 ? n : null;
}

/** Hours typed: 0–100,000 in quarter hours. */
export function readHours(text: string): number | null {
  const trimmed = text.trim();
  if (trimmed === '' || !/^\d{1,6}(?:[.,]\d+)?$/.test(trimmed)) return null;
  const n = Number(trimmed.replace(',', '.'));
  return n >= 0 && n <= 100_000 && Number.isInteger(n * 4) ? n : null;
}
