/**
 * What the chart section shows and how its controls map onto the editor: the
 * finished size, one square's size, the gauge line, the craft list, the simple
 * display style against the six display modes, the size form's checks and the
 * 3 × 3 anchor grid moved by arrow keys.
 */
import { chartLimits, finishedSize, isKnitting, type CraftId, type Pattern } from '../../core';
import { DISPLAY_MODES as RENDER_MODES, type DisplayMode } from '../../render';
import type { Anchor } from '../tools/chart-size';
import type { EditorUiState, UiPatch } from '../ui-store';

const CM_PER_INCH = 2.54;

/** The crafts offered, in their fixed order. */
export const CRAFT_CHOICES: readonly CraftId[] = [
  'c2c', 'graphghan', 'tapestry', 'mosaicOverlay', 'mosaicInset', 'filet', 'tunisian', 'grannyPixel', 'knitStranded', 'knitIntarsia',
  'crossStitch', 'diamondPainting', 'beadLoom', 'beadPeyote', 'beadBrick', 'weaving',
];

/** The craft list for a chart: the fixed order, plus the chart's own craft when it is not among them. */
export function craftChoices(craft: CraftId): CraftId[] {
  return CRAFT_CHOICES.includes(craft) ? [...CRAFT_CHOICES] : [...CRAFT_CHOICES, craft];
}

/** Garment pieces made by the pattern maker keep their craft. */
export function craftIsFixed(pattern: Pick<Pattern, 'extensions'>): boolean {
  const pm = pattern.extensions['quillora.patternMaker'];
  return pm !== null && typeof pm === 'object';
}

export interface SizeText {
  width: number;
  height: number;
  unit: 'in' | 'cm';
}

/** The finished size in the chart's own units, when the gauge (or fabric count) gives one. */
export function chartFinishedSize(pattern: Pick<Pattern, 'craft' | 'grid' | 'gauge' | 'fabric' | 'units'>): SizeText | null {
  return finishedSize(pattern, pattern.units);
}

const twoDecimals = (n: number) => Math.round(n * 100) / 100;
const oneDecimal = (n: number) => Math.round(n * 10) / 10;

/** One square's finished width and height (two decimals), from the gauge or the fabric count. */
export function squareSize(pattern: Pick<Pattern, 'craft' | 'gauge' | 'fabric' | 'units'>): SizeText | null {
  const factor = pattern.units === 'metric' ? CM_PER_INCH : 1;
  const unit = pattern.units === 'metric' ? 'cm' : 'in';
  let w: number, h: number;
  if (pattern.craft === 'crossStitch') {
    const count = pattern.fabric?.count;
    if (!count || !(count > 0)) return null;
    w = h = 1 / count;
  } else {
    const g = pattern.gauge;
    if (!g || !(g.stitchesPer4in > 0) || !(g.rowsPer4in > 0)) return null;
    w = (g.cellStitches * 4) / g.stitchesPer4in;
    h = (g.cellRows * 4) / g.rowsPer4in;
  }
  const width = twoDecimals(w * factor), height = twoDecimals(h * factor);
  return Number.isFinite(width) && Number.isFinite(height) ? { width, height, unit } : null;
}

/** The gauge line's numbers: per 4 in, or per 10 cm (× 10 ÷ 10.16) for metric charts. */
export function gaugeLine(pattern: Pick<Pattern, 'gauge' | 'units'>): { sts: number; rows: number; per: 'in' | 'cm' } | null {
  const g = pattern.gauge;
  if (!g || !(g.stitchesPer4in > 0) || !(g.rowsPer4in > 0)) return null;
  if (pattern.units !== 'metric') return { sts: oneDecimal(g.stitchesPer4in), rows: oneDecimal(g.rowsPer4in), per: 'in' };
  return { sts: oneDecimal((g.stitchesPer4in * 10) / 10.16), rows: oneDecimal((g.rowsPer4in * 10) / 10.16), per: 'cm' };
}

/** The name of the craft's hook, needle, pen or shuttle field. */
export function toolFieldKey(craft: CraftId, tool: 'needle' | 'hook' | 'pen' | 'shuttle'): string {
  if (tool === 'needle') return isKnitting(craft) ? 'chartSection.tool.needles' : 'chartSection.tool.needle';
  return `chartSection.tool.${tool}`;
}

// ---------------------------------------------------------------------------
// Display style

export type DisplayStyle = 'color' | 'symbols' | 'colorSymbols';
export const DISPLAY_STYLES: readonly DisplayStyle[] = ['color', 'symbols', 'colorSymbols'];
/** The six display modes in the order the advanced list shows them. */
export const DISPLAY_MODES: readonly DisplayMode[] = RENDER_MODES;

export const isFinishedLook = (mode: DisplayMode) => mode === 'virtual' || mode === 'virtualSymbols';

/** The style the simple control shows for a display mode. */
export function styleOfMode(mode: DisplayMode): DisplayStyle {
  if (mode === 'symbols' || mode === 'coloredSymbols') return 'symbols';
  if (mode === 'blocksSymbols' || mode === 'virtualSymbols') return 'colorSymbols';
  return 'color';
}

/**
 * Choosing a style: nothing when it is the one shown. In the finished look
 * Color and Color + symbols stay finished (the remembered mode kept) while
 * Symbols leaves it and forgets the remembered mode.
 */
export function chooseStyle(s: Pick<EditorUiState, 'displayMode' | 'modeBeforeFinished'>, style: DisplayStyle): UiPatch | null {
  if (styleOfMode(s.displayMode) === style) return null;
  if (isFinishedLook(s.displayMode)) {
    if (style === 'color') return { displayMode: 'virtual' };
    if (style === 'colorSymbols') return { displayMode: 'virtualSymbols' };
    return { displayMode: 'symbols', modeBeforeFinished: null };
  }
  return { displayMode: style === 'color' ? 'blocks' : style === 'symbols' ? 'symbols' : 'blocksSymbols' };
}

// ---------------------------------------------------------------------------
// The size form

export type SizeProblem = 'tooBig' | null;

/** A typed width or height: a whole number from 1 to the limit, else the limit message. */
export function readSize(text: string, max: number): { value: number | null; problem: SizeProblem } {
  const trimmed = text.trim();
  if (!/^\d{1,6}$/.test(trimmed)) return { value: null, problem: 'tooBig' };
  const value = Number(trimmed);
  return value >= 1 && value <= max ? { value, problem: null } : { value: null, problem: 'tooBig' };
}

export const SIZE_LIMIT = Math.min(chartLimits.maxCols, chartLimits.maxRows);

/** The anchors in reading order, with their names. */
export const ANCHORS: readonly { anchor: Anchor; key: string }[] = [
  { anchor: { x: -1, y: -1 }, key: 'topLeft' }, { anchor: { x: 0, y: -1 }, key: 'top' }, { anchor: { x: 1, y: -1 }, key: 'topRight' },
  { anchor: { x: -1, y: 0 }, key: 'left' }, { anchor: { x: 0, y: 0 }, key: 'centre' }, { anchor: { x: 1, y: 0 }, key: 'right' },
  { anchor: { x: -1, y: 1 }, key: 'bottomLeft' }, { anchor: { x: 0, y: 1 }, key: 'bottom' }, { anchor: { x: 1, y: 1 }, key: 'bottomRight' },
];

export const DEFAULT_ANCHOR: Anchor = { x: 0, y: 1 };

const clampStep = (v: number): -1 | 0 | 1 => (v < -1 ? -1 : v > 1 ? 1 : v) as -1 | 0 | 1;

/** Where an arrow key, Home or End moves the anchor in the 3 × 3 grid (edges hold); null for other keys. */
export function anchorKey(anchor: Anchor, key: string): Anchor | null {
  switch (key) {
    case 'ArrowLeft': return { x: clampStep(anchor.x - 1), y: anchor.y };
    case 'ArrowRight': return { x: clampStep(anchor.x + 1), y: anchor.y };
    case 'ArrowUp': return { x: anchor.x, y: clampStep(anchor.y - 1) };
    case 'ArrowDown': return { x: anchor.x, y: clampStep(anchor.y + 1) };
    case 'Home': return { x: -1, y: -1 };
    case 'End': return { x: 1, y: 1 };
    default: return null;
  }
}

// ---------------------------------------------------------------------------
// Opening the section

export type ChartTab = 'basics' | 'display' | 'about';

/** What the section opens on: a tab, and the size form already open. */
export interface ChartFocus {
  tab: ChartTab;
  sizeForm?: boolean;
}

/** Opens the chart section (showing the panel, closing the other views). */
export function openChartSectionPatch(focus: ChartFocus, form: 'docked' | 'overlay' | 'sheet'): UiPatch {
  return {
    notesOpen: false, instructionsOpen: false, progressOpen: false, testerNotesOpen: false, historyOpen: false,
    libraryOpen: false, materialsOpen: false, layersOpen: false,
    colorOpenKey: null, replaceFor: null, mergeFor: null, shadePickFor: null, shadePickTarget: null,
    chartFocus: focus,
    ...(form === 'docked' ? { inspectorHidden: false } : { inspectorOpen: true }),
  };
}

/** The chart focus in the store, read defensively (it is typed loosely there). */
export function chartFocusOf(s: Pick<EditorUiState, 'chartFocus'>): ChartFocus | null {
  const f = s.chartFocus as Partial<ChartFocus> | null | undefined;
  if (!f || typeof f !== 'object') return null;
  const tab: ChartTab = f.tab === 'display' || f.tab === 'about' ? f.tab : 'basics';
  return { tab, ...(f.sizeForm === true ? { sizeForm: true } : {}) };
}
