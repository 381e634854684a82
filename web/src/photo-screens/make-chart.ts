// "Make my chart": the new chart's record and its first edit from the last
// preview — craft, size, gauge and title, the palette of the result's
// colours, the background colour's key, and the import settings record with
// the No stitch marks of the emptied squares and the kept-details mask.
import {
  allowsNoStitchMarks,
  assignSymbols,
  importPhotoCommand,
  letterLabel,
  type Edit,
  type PaletteEntry,
  type Pattern,
  type TermsSystem,
  type Units,
} from '../core';
import type { PhotoChartResult, PhotoRunSettings } from '../photo';
import { KEPT_DETAILS_KEY, keptDetailsRecord } from '../chart-tools';
import type { StashCandidate } from '../yarn/stash-entries';
import { stashPaletteFacts } from './stash-choice';
import { pickSymbols } from '../render/symbols';
import { blankChart } from '../start/blank-chart';
import type { Lookup } from '../strings';
import { BACKGROUND_KEY } from '../editor/paint-colors';
import { projectGauge } from './chart-size';
import type { PhotoScreenState } from './screen-state';
import type { KeepStroke, ScreenFace } from './keep-details';

export const IMPORT_SETTINGS_VERSION = 1;

const round4 = (n: number) => Math.round(n * 10_000) / 10_000;

/** The chart's title: the picture's file name without its extension, or the fallback. */
export function chartTitle(fileName: string, fallback: string): string {
  const base = fileName.replace(/\.[^./\\]*$/, '').trim();
  return base || fallback;
}

/** The import settings record kept in the chart. */
/** Kept details as "Make my chart" records them: the faces, the keep-brush discs and the picture's shape. */
export interface KeptDetailsRecord {
  faces: readonly ScreenFace[];
  strokes: readonly KeepStroke[];
  /** The picture's width over height, as turned. */
  aspect: number;
}

/** The last strokes a chart keeps. */
export const MAX_KEPT_STROKES = 4000;

export function importSettings(state: PhotoScreenState, settings: PhotoRunSettings, picked = false, kept?: KeptDetailsRecord): Record<string, unknown> {
  const record: Record<string, unknown> = {
    version: IMPORT_SETTINGS_VERSION,
    brightness: state.brightness,
    contrast: state.contrast,
    rotation: state.rotation,
    crop: settings.crop,
    cols: settings.cols,
    rows: settings.rows,
    maxColors: settings.maxColors,
    mode: settings.mode,
    dither: !!settings.dither,
    ditherStrength: settings.ditherStrength,
    removeBackground: !!settings.removeBackground,
    backgroundTolerance: settings.backgroundTolerance,
    cleanup: settings.cleanup ?? 0,
  };
  if (state.portrait) record.portrait = { detail: state.portraitDetail, background: state.portraitBackground };
  if (settings.place) {
    record.place = settings.place;
    record.fit = 'keep';
  }
  if (settings.catalog) {
    record.catalogId = settings.catalog.id;
    record.yarnLineIds = [...state.yarnLineIds];
  }
  if (settings.backgroundMethod === 'subject') record.backgroundMethod = 'subject';
  if (picked && settings.backgroundMethod === 'subject') record.picked = true;
  if (settings.mode === 'lines') {
    const l = state.lines;
    record.lines = { thickness: l.thickness, detail: l.detail, cleanTiny: l.cleanTiny, closeGaps: l.closeGaps, subjectEdge: !!settings.lines?.subjectEdge, color: l.color };
  }
  if (settings.backgroundFill) record.backgroundFill = settings.backgroundFill;
  if (settings.lasso) record.lasso = settings.lasso.map(([x, y]) => [round4(x), round4(y)]);
  if (kept && settings.keepDetailsId !== undefined) {
    record.keepDetails = {
      simplify: settings.keepSimplify ?? 0,
      aspect: round4(kept.aspect),
      faces: kept.faces.map((f) => ({ box: f.box.map(round4), eyes: f.eyes.map(([x, y]) => [round4(x), round4(y)]) })),
      strokes: kept.strokes.slice(-MAX_KEPT_STROKES).map((s) => ({ x: round4(s.x), y: round4(s.y), r: round4(s.r), mode: s.mode })),
    };
  }
  return record;
}

/** Palette entries of the result's colours, numbered as the cells use them. */
export function resultPalette(
  result: PhotoChartResult,
  craft: Pattern['craft'],
  nameOf: (rgb: PhotoChartResult['colors'][number]['rgb']) => string,
  stash: readonly StashCandidate[] = [],
): PaletteEntry[] {
  const taken = new Set<string>();
  const unique = (base: string) => {
    let name = base;
    for (let n = 2; taken.has(name.toLowerCase()); n++) name = `${base} ${n}`;
    taken.add(name.toLowerCase());
    return name;
  };
  const entries: PaletteEntry[] = result.colors.map((c, i) => {
    // "My stash": the owned shade, named and linked as the stash knows it.
    const owned = c.catalog ? stashPaletteFacts(c.catalog, stash, craft) : null;
    if (owned) {
      taken.add(owned.name.toLowerCase());
      return { key: i + 1, ...owned, nameAuto: false, abbrev: letterLabel(i), rgb: { ...c.rgb }, symbolId: '', order: i };
    }
    const entry: PaletteEntry = {
      key: i + 1,
      name: c.catalog ? c.catalog.name : unique(nameOf(c.rgb)),
      nameAuto: !c.catalog,
      abbrev: letterLabel(i),
      rgb: { ...c.rgb },
      symbolId: '',
      order: i,
    };
    if (c.catalog && craft === 'crossStitch') entry.thread = { brand: c.catalog.brand, code: c.catalog.code, name: c.catalog.name };
    else if (c.catalog) entry.yarn = { brand: c.catalog.brand, ...(c.catalog.line ? { line: c.catalog.line } : {}), colorName: c.catalog.name, colorCode: c.catalog.code };
    return entry;
  });
  const symbols = pickSymbols(entries.length).map((s) => ({ id: s.id, density: s.density }));
  const chosen = assignSymbols(entries.map((e) => ({ key: e.key, rgb: e.rgb, order: e.order })), symbols);
  for (const e of entries) {
    const choice = chosen.get(e.key);
    if (choice?.kind === 'symbol') e.symbolId = choice.symbolId;
  }
  return entries;
}

/** The empty squares to mark No stitch, or null when none or all are empty. */
export function noStitchMarks(result: PhotoChartResult, craft: Pattern['craft'], settings: PhotoRunSettings): Uint8Array | null {
  if (!allowsNoStitchMarks(craft) || settings.mode === 'lines' || settings.backgroundFill) return null;
  if (!settings.removeBackground && !settings.lasso) return null;
  const marks = new Uint8Array(result.cells.length);
  let count = 0;
  for (let i = 0; i < result.cells.length; i++) {
    if (result.cells[i] === 0) {
      marks[i] = 1;
      count++;
    }
  }
  return count === 0 || count === marks.length ? null : marks;
}

/** The kept-details record for the chart when the run kept details, so the chart tools leave those squares alone; else none. */
export function keptDetailsOf(result: PhotoChartResult, settings: PhotoRunSettings): Record<string, unknown> {
  if (settings.keepDetailsId === undefined || !result.keptCells) return {};
  const record = keptDetailsRecord(result.keptCells, result.cols, result.rows);
  return record ? { [KEPT_DETAILS_KEY]: record } : {};
}

/** Whether the result has a colour that is not the background. */
export const hasStitches = (result: PhotoChartResult): boolean => result.colors.some((c) => !c.background);

export interface PhotoChartInput {
  state: PhotoScreenState;
  settings: PhotoRunSettings;
  result: PhotoChartResult;
  fileName: string;
  units: Units;
  terms: TermsSystem;
  t: Lookup;
  nameOf: (rgb: PhotoChartResult['colors'][number]['rgb']) => string;
  /** The subject was picked by clicks. */
  picked?: boolean;
  /** An embroidery design's notes: they become the chart's notes. */
  notes?: string;
  kept?: KeptDetailsRecord;
  /** The owned shades "My stash" matched to. */
  stash?: readonly StashCandidate[];
}

export interface PhotoChart {
  pattern: Pattern;
  title: string;
  command: Edit;
}

/** The new chart and its first edit. Raises the core's errors. */
export function photoChart(input: PhotoChartInput): PhotoChart {
  const { state, settings, result, t } = input;
  const { craft } = state.project;
  const title = chartTitle(input.fileName, t('newPattern.photo'));
  const pattern = blankChart(
    {
      craft,
      cols: result.cols,
      rows: result.rows,
      gauge: projectGauge(state.project),
      title,
      units: input.units,
      terms: input.terms,
      ...(state.project.fabricCount !== undefined ? { fabricCount: state.project.fabricCount } : {}),
      ...(state.project.rowStitch ? { rowStitch: state.project.rowStitch } : {}),
      knitWorking: 'flat',
    },
    t,
  );
  if (input.notes) pattern.meta.notes = input.notes;
  const palette = resultPalette(result, craft, input.nameOf, input.stash);
  const background = result.colors.findIndex((c) => c.background);
  if (background >= 0 && craft !== 'crossStitch') pattern.extensions[BACKGROUND_KEY] = background + 1;
  const command = importPhotoCommand(
    {
      cols: result.cols,
      rows: result.rows,
      cells: result.cells,
      palette,
      settings: importSettings(state, settings, !!input.picked, input.kept),
      noStitch: noStitchMarks(result, craft, settings),
      extensions: keptDetailsOf(result, settings),
    },
    t('photo.screen.editLabel'),
  );
  return { pattern, title, command };
}
