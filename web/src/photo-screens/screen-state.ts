// What the photo and portrait screens hold: the step, the project, the size
// choice, the crop and the colour, background and tidy controls, with their
// start values. Pure data; the views and the run record build on it.
import { chartLimits, isKnitting, type CraftId, type Rgb, type RowStitch } from '../core';
import { DEFAULT_SIZE, DEFAULT_WEIGHT, PRESETS, SIZE_SHORTCUTS, type SizePreset } from '../start/new-chart';

export type PhotoStep = 'crop' | 'prepare' | 'size' | 'colors' | 'preview';
export const PHOTO_STEPS: readonly PhotoStep[] = ['crop', 'size', 'colors'];
export const PORTRAIT_STEPS: readonly PhotoStep[] = ['crop', 'prepare', 'size', 'colors', 'preview'];

export interface Crop {
  x: number;
  y: number;
  width: number;
  height: number;
}
export const WHOLE: Crop = Object.freeze({ x: 0, y: 0, width: 1, height: 1 });

export interface PhotoProject {
  craft: CraftId;
  fabricCount?: number;
  weight: number;
  rowStitch?: RowStitch;
}

export type PhotoSize =
  | { kind: 'preset'; id: string }
  | { kind: 'custom'; cols: number; rows: number; free: boolean; lead: 'cols' | 'rows' };

export type BackgroundColour = 'cream' | 'white' | 'oatmeal' | 'grey' | 'charcoal' | 'photo';

export const BACKGROUND_COLOURS: Readonly<Record<Exclude<BackgroundColour, 'photo'>, Rgb>> = Object.freeze({
  cream: { r: 241, g: 233, b: 214 },
  white: { r: 249, g: 249, b: 246 },
  oatmeal: { r: 214, g: 200, b: 176 },
  grey: { r: 196, g: 197, b: 194 },
  charcoal: { r: 66, g: 64, b: 62 },
});

export type LineColour = 'ink' | 'navy' | 'rust' | 'forest' | 'plum' | 'teal' | 'brick' | 'mustard' | 'slate' | 'rose';

export const LINE_COLOURS: Readonly<Record<LineColour, Rgb>> = Object.freeze({
  ink: { r: 33, g: 29, b: 26 },
  navy: { r: 31, g: 45, b: 82 },
  rust: { r: 166, g: 66, b: 40 },
  forest: { r: 44, g: 90, b: 64 },
  plum: { r: 92, g: 46, b: 86 },
  teal: { r: 30, g: 102, b: 110 },
  brick: { r: 138, g: 52, b: 42 },
  mustard: { r: 190, g: 146, b: 42 },
  slate: { r: 82, g: 92, b: 106 },
  rose: { r: 192, g: 110, b: 120 },
});
/** The line colours shown first; the rest are behind a further choice. */
export const FIRST_LINE_COLOURS: readonly LineColour[] = ['ink', 'navy', 'rust', 'forest'];

/** The backgrounds a line drawing offers: all but charcoal. */
export type LineBackground = Exclude<BackgroundColour, 'charcoal' | 'photo'>;
export const LINE_BACKGROUNDS: readonly LineBackground[] = ['cream', 'white', 'oatmeal', 'grey'];

export interface LineSettings {
  thickness: 1 | 2 | 3;
  color: LineColour;
  /** What is behind the lines: a colour, or nothing (empty squares). */
  behind: 'color' | 'nothing';
  behindColour: LineBackground;
  /** 1..10. */
  detail: number;
  subjectEdge: boolean;
  cleanTiny: boolean;
  closeGaps: boolean;
}

export type PortraitBackground = 'keep' | 'soften' | 'plain';

export interface PhotoScreenState {
  step: PhotoStep;
  portrait: boolean;
  project: PhotoProject;
  size: PhotoSize;
  rotation: number;
  crop: Crop;
  shapeLock: boolean;
  lasso: readonly [number, number][] | null;
  pixelArt: boolean;
  /** "Keep proportions" (true) or "Stretch to fit". */
  keepProportions: boolean;
  colors: number;
  /** The user moved the colour slider: a recommendation no longer sets it. */
  colorsChosen: boolean;
  recommended: number | null;
  tidy: boolean;
  tidyLevel: 1 | 2 | 3;
  dither: boolean;
  ditherStrength: number;
  brightness: number;
  contrast: number;
  removeBackground: boolean;
  backgroundMethod: 'subject' | 'color';
  tolerance: number;
  /** null: the removed background stays empty ("Nothing"). */
  backgroundFill: BackgroundColour | null;
  mode: 'full' | 'lines';
  lines: LineSettings;
  portraitDetail: number;
  portraitBackground: PortraitBackground;
  /** The yarn lines the colours are matched to; none for free colours. */
  yarnLineIds: readonly string[];
  /** "My stash": with no line chosen, the colours are matched to the owned yarn. */
  useStash: boolean;
  /** Settings of the edge and kept-detail passes, sent as they are. */
  passSettings: { cleanEdges?: false | Record<string, unknown>; keepSettings?: Record<string, unknown> };
}

export const MIN_COLORS = 2;
export const MAX_COLORS = 40;
export const PORTRAIT_COLORS = { graphghan: 18, c2c: 14 } as const;

/** The size presets a craft offers, with the one it starts on. */
export function presetsFor(craft: CraftId): { sizes: readonly SizePreset[]; default: string } {
  if (craft === 'crossStitch') return { sizes: PRESETS.crossStitch, default: DEFAULT_SIZE.crossStitch };
  if (craft === 'diamondPainting') return SIZE_SHORTCUTS.diamondPainting;
  if (craft === 'beadLoom' || craft === 'beadPeyote' || craft === 'beadBrick') return SIZE_SHORTCUTS.beads;
  if (craft === 'weaving') return SIZE_SHORTCUTS.weaving;
  if (isKnitting(craft)) return { sizes: PRESETS.knit, default: DEFAULT_SIZE.knit };
  return { sizes: PRESETS.crochet, default: DEFAULT_SIZE.crochet };
}

export interface StartValues {
  portrait: boolean;
  project?: Partial<PhotoProject>;
  size?: PhotoSize;
  lastCraft?: CraftId;
  /** The portrait colour counts (remote configuration). */
  portraitColors?: { graphghan: number; c2c: number };
}

/** The screens' first state. */
export function initialScreenState(start: StartValues): PhotoScreenState {
  const craft = start.project?.craft ?? start.lastCraft ?? (start.portrait ? 'graphghan' : 'crossStitch');
  const project: PhotoProject = {
    craft,
    weight: start.project?.weight ?? DEFAULT_WEIGHT,
    ...(craft === 'crossStitch' ? { fabricCount: start.project?.fabricCount ?? 14 } : {}),
    ...(start.project?.rowStitch ? { rowStitch: start.project.rowStitch } : {}),
  };
  const counts = start.portraitColors ?? PORTRAIT_COLORS;
  return {
    step: 'crop',
    portrait: start.portrait,
    project,
    size: start.size ?? { kind: 'preset', id: presetsFor(craft).default },
    rotation: 0,
    crop: WHOLE,
    shapeLock: false,
    lasso: null,
    pixelArt: false,
    keepProportions: true,
    colors: start.portrait ? (craft === 'c2c' ? counts.c2c : counts.graphghan) : 12,
    colorsChosen: false,
    recommended: null,
    tidy: true,
    tidyLevel: 1,
    dither: false,
    ditherStrength: 100,
    brightness: 0,
    contrast: 0,
    removeBackground: false,
    backgroundMethod: 'color',
    tolerance: 10,
    backgroundFill: null,
    mode: 'full',
    lines: { thickness: 1, color: 'navy', behind: 'color', behindColour: 'cream', detail: 6, subjectEdge: true, cleanTiny: true, closeGaps: true },
    portraitDetail: 55,
    portraitBackground: 'keep',
    yarnLineIds: [],
    useStash: false,
    passSettings: {},
  };
}

/** The custom size a screen starts with: 100 wide, led by the width. */
export const START_CUSTOM: PhotoSize = Object.freeze({ kind: 'custom', cols: 100, rows: 100, free: false, lead: 'cols' });

export const clampColors = (n: number, most = MAX_COLORS): number => Math.max(MIN_COLORS, Math.min(Math.max(MIN_COLORS, most), Math.round(n)));

/** A recommendation sets the count only while the user has not chosen one. */
export function takeRecommendation(state: PhotoScreenState, n: number): PhotoScreenState {
  return { ...state, recommended: n, colors: state.colorsChosen ? state.colors : clampColors(Math.max(2, n)) };
}

/** "Yes, match exactly": pixel-art mode, no dithering and no tidying. */
export function usePixelArt(state: PhotoScreenState): PhotoScreenState {
  return { ...state, pixelArt: true, dither: false, tidy: false, removeBackground: false };
}

export const CHART_MAX = { cols: chartLimits.maxCols, rows: chartLimits.maxRows };
