// Bringing in another program's chart file: recognising what it really is,
// reading and mapping it, and making the new chart's content the first edit.
import {
  GRID_BOUND_KEYS,
  assignSymbols,
  colorCounts,
  createPattern,
  importChartCommand,
  type Edit,
  type PaletteEntry,
  type Pattern,
  type Units,
} from '../core';
import { pickSymbols } from '../render/symbols';
import type { SkippedSection } from './bytes';
import { mapPcStitch, mapUrsa, type MappedChart } from './chart-mapping';
import type { ChartWarning } from './chart-record';
import { ChartFileError, MAX_CHART_FILE_BYTES } from './chart-file-error';
import { PatReadError, readPcStitch, recognisePcStitch } from './pcstitch';
import { ChartReadError, readUrsa, recogniseUrsa } from './ursa';

export { ChartFileError, MAX_CHART_FILE_BYTES, type ChartFileProblem } from './chart-file-error';
export const MAX_NOTES_CHARS = 262_144;
const MAX_REASON_CHARS = 300;

export type ChartFileKind = 'pcstitch' | 'ursa' | 'ursaLocked' | 'photoshopPattern' | 'unknown';

export function recogniseChartFile(bytes: Uint8Array): ChartFileKind {
  if (recognisePcStitch(bytes)) return 'pcstitch';
  const ursa = recogniseUrsa(bytes);
  if (ursa === 'plain') return 'ursa';
  if (ursa === 'scrambled') return 'ursaLocked';
  if (bytes[0] === 0x38 && bytes[1] === 0x42 && bytes[2] === 0x50 && bytes[3] === 0x54) return 'photoshopPattern';
  return 'unknown';
}

export type CautionKey =
  | 'skippedElements' | 'outlinePlacement' | 'incomplete' | 'missingColors' | 'colorsDisagree' | 'nonSquareFabric'
  | 'unfamiliar' | 'creditsBlank' | 'sizeDisagrees' | 'partStitchesFilled' | 'halfStitchSide' | 'partStitchDropped' | 'notesTrimmed';

const PCSTITCH_CAUTIONS: Readonly<Record<string, CautionKey>> = {
  skippedSection: 'skippedElements',
  unverifiedBackstitchSubCell: 'outlinePlacement',
  truncated: 'incomplete',
  capped: 'incomplete',
  paletteIndexOutOfRange: 'missingColors',
  threadCopiesDisagree: 'colorsDisagree',
  nonSquareFabric: 'nonSquareFabric',
  unexpectedPadding: 'unfamiliar',
  unverifiedVersion: 'unfamiliar',
  creditsUnreadable: 'creditsBlank',
  transposedGrid: 'sizeDisagrees',
  dimensionsDisagree: 'sizeDisagrees',
  partStitchesMerged: 'partStitchesFilled',
  halfStitchSide: 'halfStitchSide',
  partStitchDropped: 'partStitchDropped',
};

const URSA_CAUTIONS: Readonly<Record<string, CautionKey>> = {
  skippedSection: 'skippedElements',
  threadCopiesDisagree: 'colorsDisagree',
  unverifiedVersion: 'unfamiliar',
  paletteCountMismatch: 'unfamiliar',
  unexpectedSeparator: 'unfamiliar',
  unexpectedRowHeader: 'unfamiliar',
};

export interface Caution {
  key: CautionKey;
  detail: string;
}

export interface BringInReport {
  skippedSections: SkippedSection[];
  fileName: string;
  cols: number;
  rows: number;
  colors: PaletteEntry[];
  unusedColorsDropped: number;
  outlineLines: number;
  partStitchSquares: number;
  notes: boolean;
  designer: string;
  carriesCredits: boolean;
  fabricCount: number | null;
  cautions: Caution[];
}

export interface BringInResult {
  pattern: Pattern;
  command: Edit;
  baseName: string;
  report: BringInReport;
}

export interface BringInTexts {
  /** The first edit's label. */
  label: string;
  /** The name when the file's own is empty. */
  untitled: string;
}

/** Each caution once, with the detail of its first warning. */
export function cautionsOf(warnings: readonly ChartWarning[], table: Readonly<Record<string, CautionKey>>): Caution[] {
  const out: Caution[] = [];
  for (const w of warnings) {
    const key = Object.hasOwn(table, w.kind) ? table[w.kind] : undefined;
    if (key && !out.some((c) => c.key === key)) out.push({ key, detail: w.detail });
  }
  return out;
}

export function baseNameOf(fileName: string, untitled: string): string {
  const dot = fileName.lastIndexOf('.');
  const base = (dot > 0 ? fileName.slice(0, dot) : fileName).trim();
  return base === '' ? untitled : base;
}

function problemOf(err: unknown): ChartFileError {
  if (err instanceof PatReadError || err instanceof ChartReadError) {
    switch (err.kind) {
      case 'tooBig':
        return new ChartFileError('tooBig');
      case 'notAChartFile':
        return new ChartFileError('notAChartFile');
      case 'obfuscated':
        return new ChartFileError('lockedChartFile');
      case 'badGrid':
        return new ChartFileError('badGrid');
      default:
        return new ChartFileError('damaged', { reason: err.message.slice(0, MAX_REASON_CHARS) });
    }
  }
  return new ChartFileError('damaged');
}

/** Symbols for the palette by how often each colour is used. */
function withSymbols(palette: PaletteEntry[], pattern: Pattern): PaletteEntry[] {
  const counts = colorCounts(pattern);
  const symbols = pickSymbols(palette.length).map((s) => ({ id: s.id, density: s.density }));
  const chosen = assignSymbols(
    palette.map((e) => ({ key: e.key, rgb: e.rgb, order: e.order, count: counts.get(e.key) ?? 0 })),
    symbols,
  );
  return palette.map((e) => {
    const choice = chosen.get(e.key);
    return choice?.kind === 'symbol' ? { ...e, symbolId: choice.symbolId } : e;
  });
}

/** Reads and maps a chart file into a new chart and its first edit; fails with `ChartFileError`. */
export function bringInChartFile(bytes: Uint8Array, fileName: string, texts: BringInTexts, units: Units, now?: Date): BringInResult {
  const kind = recogniseChartFile(bytes);
  if (kind === 'ursaLocked') throw new ChartFileError('lockedChartFile');
  if (kind !== 'pcstitch' && kind !== 'ursa') {
    if (bytes.length > MAX_CHART_FILE_BYTES) throw new ChartFileError('tooBig');
    throw new ChartFileError(kind === 'photoshopPattern' ? 'photoshopPattern' : 'notAChartFile');
  }
  let mapped: MappedChart;
  let designer = '';
  let copyright = '';
  let partStitchSquares = 0;
  try {
    if (kind === 'pcstitch') {
      const chart = readPcStitch(bytes);
      mapped = mapPcStitch(chart, now ? { now } : {});
      designer = chart.designer;
      copyright = chart.copyright;
      partStitchSquares = mapped.fractionalCells;
    } else {
      mapped = mapUrsa(readUrsa(bytes), now ? { now } : {});
    }
  } catch (err) {
    throw problemOf(err);
  }
  const read = mapped.pattern;
  const baseName = baseNameOf(fileName, texts.untitled);
  const cautions = cautionsOf(mapped.warnings, kind === 'pcstitch' ? PCSTITCH_CAUTIONS : URSA_CAUTIONS);
  const palette = withSymbols(read.palette, read);

  const pattern = createPattern({
    craft: read.craft,
    cols: read.grid.cols,
    rows: read.grid.rows,
    palette: [],
    ...(read.fabric ? { fabric: read.fabric } : {}),
    title: read.meta.title || baseName,
    units,
    ...(now ? { now } : {}),
  });
  if (!read.fabric) delete pattern.fabric;
  const notes = read.meta.notes;
  pattern.meta.notes = notes.slice(0, MAX_NOTES_CHARS);
  if (notes.length > MAX_NOTES_CHARS) cautions.push({ key: 'notesTrimmed', detail: `${notes.length} characters; kept ${MAX_NOTES_CHARS}` });
  pattern.meta.designer = designer;
  pattern.meta.copyright = copyright;

  const records: Record<string, unknown> = {};
  for (const key of GRID_BOUND_KEYS) if (Object.hasOwn(read.extensions, key)) records[key] = read.extensions[key];
  const command = importChartCommand(
    { cols: read.grid.cols, rows: read.grid.rows, cells: read.cells, palette, ...(read.fabric ? { fabric: read.fabric } : {}), records },
    texts.label,
  );
  return {
    pattern,
    command,
    baseName,
    report: {
      skippedSections: mapped.skippedSections,
      fileName,
      cols: read.grid.cols,
      rows: read.grid.rows,
      colors: palette,
      unusedColorsDropped: mapped.unusedColorsDropped,
      outlineLines: mapped.backstitchLines,
      partStitchSquares,
      notes: pattern.meta.notes.trim() !== '',
      designer,
      carriesCredits: kind === 'pcstitch',
      fabricCount: read.fabric?.count ?? null,
      cautions,
    },
  };
}
