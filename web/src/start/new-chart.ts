// What the new-chart form offers and works out: the kinds of chart per
// project, the size presets, yarn weights and their gauges, the chart size
// from a finished size and back, and the checks of a custom size. Pure data
// and functions; the form view and the chart creation build on them.
import type { CraftId, Gauge } from '../core';
import { defaultGauge, isCraft, isDrillsOrBeads, isKnitting } from '../core/crafts';
import { chartLimits } from '../core/pattern';
import type { TileMemory } from '../settings';

export type ProjectId = 'crochet' | 'knit' | 'crossStitch' | 'blank';
export const PROJECTS: readonly ProjectId[] = ['crochet', 'knit', 'crossStitch', 'blank'];

export function isProject(value: unknown): value is ProjectId {
  return typeof value === 'string' && (PROJECTS as readonly string[]).includes(value);
}

export type KindGroup = 'crochet' | 'knit' | 'stitchBead';

export interface ChartKind {
  id: string;
  craft: CraftId;
  /** Cross-stitch fabrics: the fabric count. */
  count?: number;
  /** The string key of the kind's title. */
  titleKey: string;
  /** The string key of its description, or null (fabrics have none). */
  descKey: string | null;
  /** The blank project shows its kinds in three groups. */
  group: KindGroup;
}

const kind = (id: string, craft: CraftId, group: KindGroup): ChartKind => ({
  id,
  craft,
  titleKey: `newPattern.kind.${id}`,
  descKey: `newPattern.kind.${id}.desc`,
  group,
});
const fabric = (id: string, count: number): ChartKind => ({
  id,
  craft: 'crossStitch',
  count,
  titleKey: `newPattern.fabric.${id}`,
  descKey: null,
  group: 'stitchBead',
});

const CROCHET_KINDS: readonly ChartKind[] = [
  kind('c2c', 'c2c', 'crochet'),
  kind('graphghan', 'graphghan', 'crochet'),
  kind('tapestry', 'tapestry', 'crochet'),
  kind('mosaic', 'mosaicOverlay', 'crochet'),
  kind('mosaicInset', 'mosaicInset', 'crochet'),
  kind('filet', 'filet', 'crochet'),
  kind('tunisian', 'tunisian', 'crochet'),
];
const KNIT_KINDS: readonly ChartKind[] = [kind('stranded', 'knitStranded', 'knit'), kind('intarsia', 'knitIntarsia', 'knit')];

export const KINDS: Readonly<Record<ProjectId, readonly ChartKind[]>> = Object.freeze({
  crochet: CROCHET_KINDS,
  knit: KNIT_KINDS,
  crossStitch: [fabric('aida14', 14), fabric('aida16', 16), fabric('aida18', 18), fabric('aida11', 11), fabric('evenweave28', 14)],
  blank: [
    ...CROCHET_KINDS,
    kind('grannyPixel', 'grannyPixel', 'crochet'),
    ...KNIT_KINDS,
    { ...kind('crossStitch', 'crossStitch', 'stitchBead'), count: 14 },
    kind('diamondPainting', 'diamondPainting', 'stitchBead'),
    kind('beadLoom', 'beadLoom', 'stitchBead'),
    kind('beadPeyote', 'beadPeyote', 'stitchBead'),
    kind('beadBrick', 'beadBrick', 'stitchBead'),
    kind('weaving', 'weaving', 'stitchBead'),
  ],
});

export const KIND_GROUPS: readonly KindGroup[] = ['crochet', 'knit', 'stitchBead'];

export interface SizePreset {
  id: string;
  /** Inches. */
  width: number;
  height: number;
}

const preset = (id: string, width: number, height: number): SizePreset => ({ id, width, height });

export const PRESETS: Readonly<Record<ProjectId, readonly SizePreset[]>> = Object.freeze({
  crochet: [preset('baby', 30, 36), preset('throw', 50, 60), preset('twin', 66, 90), preset('queen', 90, 90)],
  knit: [preset('baby', 30, 36), preset('throw', 50, 60), preset('scarf', 8, 60)],
  crossStitch: [preset('card', 5, 7), preset('hoop', 6, 6), preset('frame', 8, 10), preset('bigFrame', 11, 14)],
  blank: [],
});

/** The size shortcuts of the crafts with fixed gauges, labelled by "size.shortcut." keys. */
export const SIZE_SHORTCUTS: Readonly<Record<'diamondPainting' | 'beads' | 'weaving', { sizes: readonly SizePreset[]; default: string }>> =
  Object.freeze({
    diamondPainting: {
      sizes: [preset('coaster', 4, 4), preset('card', 5, 7), preset('small', 8, 10), preset('medium', 12, 16), preset('large', 16, 20)],
      default: 'small',
    },
    beads: { sizes: [preset('band', 0.75, 7), preset('cuff', 1.5, 7), preset('strap', 1, 36), preset('panel', 3, 4)], default: 'band' },
    weaving: {
      sizes: [preset('coaster', 4, 4), preset('mug', 5, 7), preset('placemat', 12, 18), preset('runner', 14, 36), preset('wall', 20, 30)],
      default: 'placemat',
    },
  });

export type SizeChoice = string; // a preset id, "custom" or "templates"

export const DEFAULT_SIZE: Readonly<Record<ProjectId, SizeChoice>> = Object.freeze({
  crochet: 'throw',
  knit: 'throw',
  crossStitch: 'frame',
  blank: 'custom',
});

export interface YarnWeight {
  weight: number;
  hookMm: number;
  needlesMm: number;
  crochetFactor: number;
  knitFactor: number;
}

const w = (weight: number, hookMm: number, needlesMm: number, crochetFactor: number, knitFactor: number): YarnWeight => ({
  weight,
  hookMm,
  needlesMm,
  crochetFactor,
  knitFactor,
});

export const YARN_WEIGHTS: readonly YarnWeight[] = Object.freeze([
  w(0, 2, 2, 2.96, 36.5 / 18),
  w(1, 2.75, 2.75, 2.12, 29.5 / 18),
  w(2, 3.5, 3.5, 1.44, 24.5 / 18),
  w(3, 4.5, 4, 1.16, 22.5 / 18),
  w(4, 5, 5, 1, 1),
  w(5, 6.5, 6.5, 0.76, 13.5 / 18),
  w(6, 9, 9, 0.64, 9 / 18),
  w(7, 15, 12.75, 0.48, 6 / 18),
]);
export const DEFAULT_WEIGHT = 4;

export function isYarnWeight(value: unknown): value is number {
  return typeof value === 'number' && Number.isInteger(value) && value >= 0 && value <= 7;
}

/** Crafts whose gauge does not depend on yarn: drills and beads. */
export const isFixedCraft = (craft: CraftId): boolean => isDrillsOrBeads(craft);

/** The gauge for a craft in a yarn weight; none for cross stitch, whose fabric count sets the size. */
export function gaugeFor(craft: CraftId, weight: number, rowStitch?: string): Gauge | undefined {
  const base = defaultGauge(craft, rowStitch);
  if (!base || craft === 'crossStitch') return undefined;
  if (isFixedCraft(craft)) return base;
  const row = YARN_WEIGHTS[isYarnWeight(weight) ? weight : DEFAULT_WEIGHT]!;
  const factor = isKnitting(craft) ? row.knitFactor : row.crochetFactor;
  return { ...base, stitchesPer4in: base.stitchesPer4in * factor, rowsPer4in: base.rowsPer4in * factor };
}

const clampCount = (n: number, max: number): number => Math.min(max, Math.max(1, Math.round(n)));

/** Squares for a finished size in inches. */
export function chartSizeFor(
  width: number,
  height: number,
  craft: CraftId,
  weight: number,
  fabricCount = 14,
): { cols: number; rows: number } {
  if (craft === 'crossStitch') {
    return { cols: clampCount(width * fabricCount, chartLimits.maxCols), rows: clampCount(height * fabricCount, chartLimits.maxRows) };
  }
  const g = gaugeFor(craft, weight)!;
  const perInchAcross = g.stitchesPer4in / 4 / g.cellStitches;
  const perInchDown = g.rowsPer4in / 4 / g.cellRows;
  return { cols: clampCount(width * perInchAcross, chartLimits.maxCols), rows: clampCount(height * perInchDown, chartLimits.maxRows) };
}

/** Inches for a chart size: the inverse, for the "about" note. */
export function finishedSizeFor(
  cols: number,
  rows: number,
  craft: CraftId,
  weight: number,
  fabricCount = 14,
  rowStitch?: string,
): { width: number; height: number } {
  if (craft === 'crossStitch') return { width: cols / fabricCount, height: rows / fabricCount };
  const g = gaugeFor(craft, weight, rowStitch)!;
  return { width: (cols * g.cellStitches * 4) / g.stitchesPer4in, height: (rows * g.cellRows * 4) / g.rowsPer4in };
}

// ---------------------------------------------------------------------------
// Custom sizes

export type CustomMode = 'count' | 'finished';
export type SizeProblem = 'notNumber' | 'min' | 'max';

const CM_PER_INCH = 2.54;

/** One typed field: the number it stands for, or what is wrong with it. */
export function readSizeField(text: string, mode: CustomMode): { value: number } | { problem: SizeProblem } {
  const s = text.trim();
  if (mode === 'count') {
    if (!/^\d+$/.test(s)) return { problem: 'notNumber' };
    const n = Number(s);
    if (n < 1) return { problem: 'min' };
    if (n > chartLimits.maxCols) return { problem: 'max' };
    return { value: n };
  }
  if (!/^\d+(?:[.,]\d)?$/.test(s) && !/^[.,]\d$/.test(s)) return { problem: 'notNumber' };
  const n = Number(s.replace(',', '.'));
  if (!(n > 0)) return { problem: 'min' };
  return { value: n };
}

export interface CustomCheck {
  width: { value: number } | { problem: SizeProblem };
  height: { value: number } | { problem: SizeProblem };
  /** The first problem, width before height, or null. */
  problem: SizeProblem | null;
  /** The field it is in. */
  field: 'width' | 'height' | null;
}

export function checkCustomSize(widthText: string, heightText: string, mode: CustomMode): CustomCheck {
  const width = readSizeField(widthText, mode);
  const height = readSizeField(heightText, mode);
  if ('problem' in width) return { width, height, problem: width.problem, field: 'width' };
  if ('problem' in height) return { width, height, problem: height.problem, field: 'height' };
  return { width, height, problem: null, field: null };
}

// ---------------------------------------------------------------------------
// Form state

export type KnitWorking = 'flat' | 'inTheRound';

export interface NewChartState {
  project: ProjectId;
  kindId: string;
  size: SizeChoice;
  weight: number;
  customMode: CustomMode;
  customWidth: string;
  customHeight: string;
  knitWorking: KnitWorking;
}

export const tileIdFor = (project: ProjectId): string => `new.${project}`;

export function kindOf(state: Pick<NewChartState, 'project' | 'kindId'>): ChartKind {
  const kinds = KINDS[state.project];
  return kinds.find((k) => k.id === state.kindId) ?? kinds[0]!;
}

function formatTyped(n: number): string {
  return Number.isFinite(n) && n > 0 ? String(Math.round(n * 10) / 10) : '50';
}

/** The form's first values, from the tile memory and the last craft. */
export function initialState(
  project: ProjectId,
  memory: TileMemory | undefined,
  lastCraft: CraftId,
  templatesOffered = false,
): NewChartState {
  const kinds = KINDS[project];
  const remembered = kinds.find((k) => k.id === memory?.stitch);
  const byCraft = project === 'blank' ? kinds.find((k) => k.craft === lastCraft) : undefined;
  const chosen = remembered ?? byCraft ?? kinds[0]!;
  const sizeId = memory?.sizeId;
  const size =
    sizeId === 'custom' || (sizeId === 'templates' && templatesOffered) || PRESETS[project].some((p) => p.id === sizeId)
      ? sizeId!
      : DEFAULT_SIZE[project];
  const custom = memory?.custom;
  return {
    project,
    kindId: chosen.id,
    size,
    weight: isYarnWeight(memory?.yarnWeight) ? memory!.yarnWeight! : DEFAULT_WEIGHT,
    customMode: project === 'blank' ? 'count' : custom?.by === 'finished' ? 'finished' : 'count',
    customWidth: custom ? formatTyped(custom.width) : '50',
    customHeight: custom ? formatTyped(custom.height) : '50',
    knitWorking: 'flat',
  };
}

/** What the chosen size comes to: squares, or the problem of the custom fields. */
export type ResultSize =
  | { ok: true; cols: number; rows: number }
  | { ok: false; problem: SizeProblem | null; field: 'width' | 'height' | null };

export interface TemplateSize {
  cols: number;
  rows: number;
}

export function resultSize(state: NewChartState, units: 'imperial' | 'metric', templateSize?: TemplateSize | null): ResultSize {
  const k = kindOf(state);
  if (state.size === 'templates') {
    return templateSize ? { ok: true, cols: templateSize.cols, rows: templateSize.rows } : { ok: false, problem: null, field: null };
  }
  const p = PRESETS[state.project].find((x) => x.id === state.size);
  if (p) return { ok: true, ...chartSizeFor(p.width, p.height, k.craft, state.weight, k.count) };
  const check = checkCustomSize(state.customWidth, state.customHeight, state.customMode);
  if (check.problem || 'problem' in check.width || 'problem' in check.height) {
    return { ok: false, problem: check.problem, field: check.field };
  }
  const width = check.width.value;
  const height = check.height.value;
  if (state.customMode === 'count') return { ok: true, cols: width, rows: height };
  const toInches = units === 'metric' ? 1 / CM_PER_INCH : 1;
  return { ok: true, ...chartSizeFor(width * toInches, height * toInches, k.craft, state.weight, k.count) };
}

/** A length for the notes: whole centimetres, or inches to a tenth; at most one decimal. */
export function formatLength(inches: number, units: 'imperial' | 'metric'): string {
  const value = units === 'metric' ? Math.round(inches * CM_PER_INCH) : Math.round(inches * 10) / 10;
  return String(value);
}
