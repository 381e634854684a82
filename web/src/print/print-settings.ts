/**
 * A chart's print settings, kept in its `quillora.print` extension record.
 * Every field is read on its own: a missing or unusable value takes its
 * default and leaves the others as stored.
 */
import type { CraftId, Pattern } from '../core';
import { PATTERN_MAKER_KEY } from '../instructions';

export const PRINT_SETTINGS_KEY = 'quillora.print';

export type PaperSize = 'letter' | 'a4';
export type Orientation = 'portrait' | 'landscape';
export type MarginSize = 'narrow' | 'normal' | 'wide';
export type ChartMode = 'blocks' | 'symbols' | 'blocksSymbols';
export type ChartSizing = 'cell' | 'fitPage' | 'perPage';
export type NoStitchStyle = 'shaded' | 'blank';
export type PrintSection = 'cover' | 'notes' | 'materials' | 'chart' | 'instructions' | 'terms';
export const PRINT_SECTIONS: readonly PrintSection[] = ['cover', 'notes', 'materials', 'chart', 'instructions', 'terms'];

export interface PrintSettings {
  version: 1;
  paper: PaperSize;
  orientation: Orientation;
  margin: MarginSize;
  mode: ChartMode;
  sizing: ChartSizing;
  cellMm: number;
  colsPerPage: number;
  overlap: number;
  sections: Record<PrintSection, boolean>;
  pageMap: boolean;
  /** Absent on a record kept from the first print layout: lays out like false. */
  fillChartPages?: boolean;
  includeMakingEssentials?: boolean;
  keyOnChartPages: boolean;
  bwSheet: boolean;
  noStitch: NoStitchStyle;
  pieceNames: boolean;
  dyeLots: boolean;
  colorwayId: string;
}

/** Regions whose everyday paper is US Letter. */
const LETTER_REGIONS: ReadonlySet<string> = new Set(['US', 'CA', 'MX', 'PH', 'CL', 'CO', 'VE', 'CR', 'GT', 'SV', 'NI', 'PA', 'DO', 'PR']);
const SMALL_CELL_CRAFTS: ReadonlySet<CraftId> = new Set(['crossStitch', 'diamondPainting', 'beadLoom', 'beadPeyote', 'beadBrick']);
export const CELL_MM = { min: 1.5, max: 25.4 } as const;
export const COLS_PER_PAGE = { min: 5, max: 300 } as const;
export const OVERLAP = { min: 0, max: 10 } as const;
const COLORWAY_ID_MAX = 80;

/** The paper of the interface locale's region (likely subtags filled in); "en-US" when there is no locale. */
export function defaultPaper(locale: string | undefined | null): PaperSize {
  const tag = locale && locale.trim() ? locale.trim() : 'en-US';
  try {
    const region = new Intl.Locale(tag).maximize().region;
    return region && LETTER_REGIONS.has(region) ? 'letter' : 'a4';
  } catch {
    return 'a4';
  }
}

export function defaultPrintSettings(craft: CraftId, locale: string | undefined | null): PrintSettings {
  return {
    version: 1,
    paper: defaultPaper(locale),
    orientation: 'portrait',
    margin: 'normal',
    mode: craft === 'crossStitch' ? 'blocksSymbols' : 'blocks',
    sizing: 'cell',
    cellMm: SMALL_CELL_CRAFTS.has(craft) ? 2.5 : 3.6,
    colsPerPage: 50,
    overlap: 2,
    sections: { cover: true, notes: true, materials: true, chart: true, instructions: true, terms: true },
    pageMap: true,
    fillChartPages: true,
    keyOnChartPages: false,
    bwSheet: false,
    noStitch: 'shaded',
    pieceNames: true,
    dyeLots: true,
    colorwayId: 'active',
  };
}

const isRecord = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null && !Array.isArray(v);
const own = (record: Record<string, unknown>, key: string): unknown => (Object.hasOwn(record, key) ? record[key] : undefined);
const finite = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v);
const oneOf = <T extends string>(v: unknown, values: readonly T[], fallback: T): T => (values.includes(v as T) ? (v as T) : fallback);
const flag = (v: unknown, fallback: boolean) => (typeof v === 'boolean' ? v : fallback);
const clamp = (v: number, min: number, max: number) => Math.min(max, Math.max(min, v));
const wholeWithin = (v: unknown, range: { min: number; max: number }, fallback: number) => (finite(v) ? clamp(Math.round(v), range.min, range.max) : fallback);

/** The settings stored in a chart, read field by field over the defaults. */
export function readPrintSettings(pattern: Pick<Pattern, 'craft' | 'extensions'>, locale: string | undefined | null): PrintSettings {
  const defaults = defaultPrintSettings(pattern.craft, locale);
  const stored = own(pattern.extensions, PRINT_SETTINGS_KEY);
  const garmentPiece = isRecord(own(pattern.extensions, PATTERN_MAKER_KEY));
  if (!isRecord(stored)) {
    return garmentPiece ? { ...defaults, mode: 'blocksSymbols', fillChartPages: undefined } : defaults;
  }
  const get = (key: string) => own(stored, key);
  const storedSections = isRecord(get('sections')) ? (get('sections') as Record<string, unknown>) : {};
  const sections = Object.fromEntries(PRINT_SECTIONS.map((name) => {
    const value = own(storedSections, name);
    const legacy = name === 'materials' && typeof value !== 'boolean' ? own(storedSections, 'key') : value;
    return [name, flag(legacy, true)];
  })) as Record<PrintSection, boolean>;
  const fill = get('fillChartPages');
  const hasFill = typeof fill === 'boolean';
  let mode = oneOf(get('mode'), ['blocks', 'symbols', 'blocksSymbols'] as const, defaults.mode);
  if (mode === 'blocksSymbols' && !hasFill) mode = defaults.mode;
  if (garmentPiece && !hasFill) mode = 'blocksSymbols';
  const colorway = get('colorwayId');
  const settings: PrintSettings = {
    version: 1,
    paper: oneOf(get('paper'), ['letter', 'a4'] as const, defaults.paper),
    orientation: oneOf(get('orientation'), ['portrait', 'landscape'] as const, defaults.orientation),
    margin: oneOf(get('margin'), ['narrow', 'normal', 'wide'] as const, defaults.margin),
    mode,
    sizing: oneOf(get('sizing'), ['cell', 'fitPage', 'perPage'] as const, defaults.sizing),
    cellMm: finite(get('cellMm')) ? clamp(get('cellMm') as number, CELL_MM.min, CELL_MM.max) : defaults.cellMm,
    colsPerPage: wholeWithin(get('colsPerPage'), COLS_PER_PAGE, defaults.colsPerPage),
    overlap: wholeWithin(get('overlap'), OVERLAP, defaults.overlap),
    sections,
    pageMap: flag(get('pageMap'), defaults.pageMap),
    fillChartPages: hasFill ? (fill as boolean) : undefined,
    keyOnChartPages: flag(get('keyOnChartPages'), defaults.keyOnChartPages),
    bwSheet: flag(get('bwSheet'), defaults.bwSheet),
    noStitch: oneOf(get('noStitch'), ['shaded', 'blank'] as const, defaults.noStitch),
    pieceNames: flag(get('pieceNames'), defaults.pieceNames),
    dyeLots: flag(get('dyeLots'), defaults.dyeLots),
    colorwayId: typeof colorway === 'string' && colorway.length >= 1 && colorway.length <= COLORWAY_ID_MAX ? colorway : defaults.colorwayId,
  };
  const essentials = get('includeMakingEssentials');
  if (typeof essentials === 'boolean') settings.includeMakingEssentials = essentials;
  return settings;
}

/**
 * The chart's print record with its chart drawn as blocks with symbols, the
 * rest as it was. A record without the page-fill choice is an early one that
 * the reader takes back to the craft's style; the choice is written as the
 * pages were laid out (filled when no record existed, not filled when an early
 * one did), so only the symbols change.
 */
export function withSymbolsRecord(pattern: Pick<Pattern, 'extensions'>): Record<string, unknown> {
  const stored = own(pattern.extensions, PRINT_SETTINGS_KEY);
  const record: Record<string, unknown> = isRecord(stored) ? { ...stored } : { version: 1 };
  if (typeof own(record, 'fillChartPages') !== 'boolean') record.fillChartPages = !isRecord(stored);
  record.mode = 'blocksSymbols';
  return record;
}
