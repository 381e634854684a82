/**
 * The editor's transient state: tool and options, colours, display choices,
 * open panels, drafts, and the toast, menu and announcement of the moment.
 * One store per editor; nothing in it is saved.
 */
import type { GradientColorStop, GradientRecord } from '../core';
import { defaultGradientDraft } from '../motifs';
import type { DisplayMode } from '../render';

export type ToolId =
  | 'draw' | 'fill' | 'erase' | 'noStitch' | 'select' | 'pick' | 'shapes'
  | 'gradient' | 'fractional' | 'backstitch' | 'text' | 'border';
export const TOOL_IDS: readonly ToolId[] = [
  'draw', 'fill', 'erase', 'noStitch', 'select', 'pick', 'shapes', 'gradient', 'fractional', 'backstitch', 'text', 'border',
];

export type MirrorMode = 'off' | 'leftRight' | 'topBottom' | 'both';
export type PickTarget =
  | { kind: 'current' }
  | { kind: 'add' }
  | { kind: 'replace'; key: number }
  | { kind: 'merge'; key: number }
  | { kind: 'recolor'; key: number };

export type GradientStop = GradientColorStop;
export type GradientDraft = GradientRecord;

export interface EditorToast { id: number; message: string; action?: { label: string; run: () => void } }
export interface EditorMenuItem {
  id: string;
  label: string;
  disabled?: boolean;
  reason?: string;
  run: () => void;
}
export interface EditorContextMenu { x: number; y: number; label: string; items: EditorMenuItem[]; returnFocus: HTMLElement | null }

export interface EditorUiState {
  // Tools and colours
  tool: ToolId;
  toolBeforePick: ToolId;
  toolBeforeErase: ToolId;
  lastPaintTool: ToolId;
  currentKey: number;
  lastKey: number | null;
  mirror: MirrorMode;
  lastMirror: Exclude<MirrorMode, 'off'>;
  straightLines: boolean;
  brushSize: number;
  fillEverywhere: boolean;
  fillDiagonals: boolean;
  eraseOnlyCurrent: boolean;
  eraseTo: 'auto' | 'background' | 'noStitch';
  selectMode: 'new' | 'add' | 'remove';
  selectShape: 'box' | 'lasso' | 'wandTouching' | 'wandEverywhere' | 'thing';
  thingLooksAt: string;
  thingGrow: number;
  thingStatus: string;
  pickReturn: boolean;
  pickTarget: PickTarget;
  shapeKind: string;
  shapeFilled: boolean;
  shapeKeepEven: boolean;
  shapeFromCenter: boolean;
  shapeEffects?: unknown;
  gradientDraft: GradientDraft;
  gradientEditorOpen: boolean;
  gradientEditorFocusStop: number | null;
  gradientEditorTargetLayer: string | null;
  gradientDetachedLayer: string | null;
  gradientLineDraft: unknown;
  gradientLineSelectedStop: number | null;
  textGradientLineDraft: unknown;
  noStitchMode: string;
  noStitchSize: number;
  showNoStitch: boolean;
  pieceRenaming: unknown;
  fractionalKind: 'quarter' | 'half' | 'threeQuarter';
  fractionalMerge: boolean;
  backstitchChain: boolean;
  backstitchAnchor: { x: number; y: number } | null;
  textSpec: Record<string, unknown>;
  borderSpec: Record<string, unknown>;
  fontPickerOpen: boolean;
  browseFontsOpen: boolean;
  browseFontsFamily: string | null;
  textTab: string;
  fontQuery: string;
  fontLoading: string | null;
  textTyping: boolean;
  /** Where a press on the words put the caret (or the word a double press selected), for the words field to take. */
  textCaret: { start: number; end: number } | null;
  draftPos: string;
  draftOpen: boolean;
  confirmDeleteText: boolean;
  placeholderSpec: unknown;
  makeItYours: { words: Record<string, unknown>; dates: Record<string, unknown>; open: unknown };
  fontLab: unknown;
  fontLabReturnsToText: boolean;
  /** The font maker's start panel is showing (before a font is chosen). */
  fontStartOpen: boolean;
  libraryKind: string;
  libraryQuery: string;
  librarySelected: string | null;
  // View
  displayMode: DisplayMode;
  modeBeforeFinished: DisplayMode | null;
  showGrid: boolean;
  finishedGrid: boolean;
  rulers: boolean;
  finishedRulers: boolean;
  rulerUnits: 'stitches' | 'in' | 'cm';
  majorEvery: number;
  showC2C: boolean;
  highlightKey: number | null;
  spotlightOn: boolean;
  spotlightPickerOpen: boolean;
  tinyBlocksDismissed: boolean;
  cursor: { col: number; row: number } | null;
  marginPreview: unknown;
  insertionPreview: { kind: string; at: number } | null;
  floating: 'move' | 'paste' | null;
  toolOverSelection: boolean;
  // Panels
  instructionsOpen: boolean;
  progressOpen: boolean;
  testerNotesOpen: boolean;
  notesOpen: boolean;
  historyOpen: boolean;
  libraryOpen: boolean;
  materialsOpen: boolean;
  /** The materials view's "Typical" / "My swatch" choice; null until the user picks. */
  materialsSource: 'typical' | 'swatch' | null;
  /** A yarn field the colour panel opens on with the focus in it. */
  colorFocusField: 'yardsPerSkein' | null;
  layersOpen: boolean;
  colorOpenKey: number | null;
  replaceFor: number | null;
  mergeFor: number | null;
  shadePickFor: number | null;
  shadePickTarget: unknown;
  /** A skein photo's colour the shade picker finds the closest shades to, instead of the colour's own. */
  shadePickSkein: { r: number; g: number; b: number } | null;
  chartFocus: unknown;
  inspectorOpen: boolean;
  inspectorPinned: boolean;
  inspectorHidden: boolean;
  sheetDetent: string;
  instructionsRow: number | null;
  paletteExpanded: boolean;
  layersCollapsed: boolean;
  layerRenaming: string | null;
  fadeOthers: boolean;
  focusedSwatch: number | null;
  addColorOpen: boolean;
  addColorSeed: unknown;
  clipArtOpen: boolean;
  /** The clip-art source the dialog opens at ("packs" from the store's "Use in Clip art"). */
  clipArtSource: 'free' | 'packs';
  pastePicture: unknown;
  addRowsColumnsOpen: boolean;
  insertLineOpen: boolean;
  myYarnOpen: boolean;
  /** "Match to my skein" open: for this palette key, or for a new colour (key null). */
  skeinFor: { key: number | null } | null;
  /** "Measure my swatch" open. */
  gaugeOpen: boolean;
  // Chart tools and feedback
  enhance: unknown;
  enhanceBusy: boolean;
  enhanceStrength: string;
  enhanceKeepDetails: boolean;
  regionShading: unknown;
  closeLines: unknown;
  outline: unknown;
  toast: EditorToast | null;
  contextMenu: EditorContextMenu | null;
  announce: string;
}

/** The side-panel views that close when a tool's panel opens. */
export const SIDE_PANEL_KEYS = [
  'instructionsOpen', 'progressOpen', 'testerNotesOpen', 'notesOpen', 'historyOpen', 'libraryOpen', 'materialsOpen', 'layersOpen',
] as const satisfies readonly (keyof EditorUiState)[];

/** Keys whose change means "the user moved on": the open merge group of edits ends. */
export const PANEL_KEYS = [
  ...SIDE_PANEL_KEYS, 'colorOpenKey', 'replaceFor', 'mergeFor', 'shadePickFor', 'inspectorOpen', 'inspectorHidden', 'addColorOpen',
  'clipArtOpen', 'addRowsColumnsOpen', 'insertLineOpen',
] as const satisfies readonly (keyof EditorUiState)[];

/** The gradient tool's starting draft: the first built-in preset. */
export const DEFAULT_GRADIENT: GradientDraft = Object.freeze(defaultGradientDraft());

/** A fresh record of defaults (the controller sets the current colour and display mode from the chart). */
export function defaultUiState(options: { gradient?: GradientDraft; textSpec?: Record<string, unknown>; borderId?: string } = {}): EditorUiState {
  return {
    tool: 'draw', toolBeforePick: 'draw', toolBeforeErase: 'draw', lastPaintTool: 'draw',
    currentKey: 0, lastKey: null,
    mirror: 'off', lastMirror: 'leftRight',
    straightLines: false, brushSize: 1,
    fillEverywhere: false, fillDiagonals: false,
    eraseOnlyCurrent: false, eraseTo: 'auto',
    selectMode: 'new', selectShape: 'box',
    thingLooksAt: 'photo', thingGrow: 0, thingStatus: 'off',
    pickReturn: true, pickTarget: { kind: 'current' },
    shapeKind: 'line', shapeFilled: false, shapeKeepEven: false, shapeFromCenter: false,
    gradientDraft: structuredClone(options.gradient ?? DEFAULT_GRADIENT),
    gradientEditorOpen: false, gradientEditorFocusStop: null, gradientEditorTargetLayer: null, gradientDetachedLayer: null,
    gradientLineDraft: null, gradientLineSelectedStop: null, textGradientLineDraft: null,
    noStitchMode: 'highlight', noStitchSize: 2, showNoStitch: true, pieceRenaming: null,
    fractionalKind: 'threeQuarter', fractionalMerge: true,
    backstitchChain: true, backstitchAnchor: null,
    textSpec: { ...(options.textSpec ?? {}), key: 0 },
    borderSpec: { kind: 'border', borderId: options.borderId ?? null, key: 0, accentKey: null, margin: 1, fit: 'pad', target: 'chart' },
    fontPickerOpen: false, browseFontsOpen: false, browseFontsFamily: null, textTab: 'words', fontQuery: '', fontLoading: null,
    textTyping: false, textCaret: null, draftPos: '', draftOpen: false, confirmDeleteText: false, placeholderSpec: null,
    makeItYours: { words: {}, dates: {}, open: null }, fontLab: null, fontLabReturnsToText: false, fontStartOpen: false,
    libraryKind: 'all', libraryQuery: '', librarySelected: null,
    displayMode: 'blocks', modeBeforeFinished: null,
    showGrid: true, finishedGrid: false,
    rulers: false, finishedRulers: false, rulerUnits: 'stitches',
    majorEvery: 10, showC2C: false, highlightKey: null,
    spotlightOn: false, spotlightPickerOpen: false, tinyBlocksDismissed: false,
    cursor: null, marginPreview: null, insertionPreview: null, floating: null, toolOverSelection: false,
    instructionsOpen: false, progressOpen: false, testerNotesOpen: false, notesOpen: false, historyOpen: false,
    libraryOpen: false, materialsOpen: false, layersOpen: false, materialsSource: null, colorFocusField: null,
    colorOpenKey: null, replaceFor: null, mergeFor: null, shadePickFor: null, shadePickTarget: null, shadePickSkein: null, chartFocus: null,
    inspectorOpen: false, inspectorPinned: true, inspectorHidden: false, sheetDetent: 'medium',
    instructionsRow: null,
    paletteExpanded: false, layersCollapsed: false, layerRenaming: null, fadeOthers: false, focusedSwatch: null,
    addColorOpen: false, addColorSeed: null, clipArtOpen: false, clipArtSource: 'free', pastePicture: null,
    addRowsColumnsOpen: false, insertLineOpen: false, myYarnOpen: false, skeinFor: null, gaugeOpen: false,
    enhance: null, enhanceBusy: false, enhanceStrength: 'gentle', enhanceKeepDetails: true,
    regionShading: null, closeLines: null, outline: null,
    toast: null, contextMenu: null, announce: '',
  };
}

export type UiPatch = Partial<EditorUiState>;
export type UiListener = (next: EditorUiState, previous: EditorUiState) => void;

export interface UiStore {
  get(): EditorUiState;
  set(patch: UiPatch | ((state: EditorUiState) => UiPatch)): void;
  subscribe(listener: UiListener): () => void;
}

/** A store that replaces its record only when a given key differs by identity. */
export function createUiStore(initial: EditorUiState): UiStore {
  let state = initial;
  const listeners = new Set<UiListener>();
  return {
    get: () => state,
    set(patch) {
      const partial = typeof patch === 'function' ? patch(state) : patch;
      let differs = false;
      for (const key of Object.keys(partial) as (keyof EditorUiState)[]) {
        if (!Object.is(partial[key], state[key])) {
          differs = true;
          break;
        }
      }
      if (!differs) return;
      const previous = state;
      state = { ...state, ...partial };
      // A copy: a listener that unsubscribes during the round must not stop the others.
      for (const l of [...listeners]) l(state, previous);
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => {
        listeners.delete(listener);
      };
    },
  };
}
