/**
 * How the editor lays itself out for the room it has, which view its side
 * panel shows, and how the panel opens, closes and (as a bottom sheet) drags.
 */
import { isWorkedInRows, type CraftId } from '../core';
import type { EditorUiState, UiPatch } from './ui-store';

export type LayoutSize = 'regular' | 'medium' | 'compact';
export type PanelForm = 'docked' | 'overlay' | 'sheet';

export interface EditorLayout {
  size: LayoutSize;
  short: boolean;
  form: PanelForm;
}

/** The size the editor assumes until it has measured itself. */
export const UNMEASURED = { width: 1280, height: 800 } as const;
/** A grabber drag shorter than this is not a drag. */
export const SHEET_DRAG_PX = 24;

/** The layout for a size in pixels and the interface scale (sizes are divided by the scale). */
export function editorLayout(width: number, height: number, scale: number | undefined, pinned: boolean): EditorLayout {
  const k = typeof scale === 'number' && Number.isFinite(scale) && scale > 0 ? scale : 1;
  const w = (Number.isFinite(width) && width >= 0 ? width : UNMEASURED.width) / k;
  const h = (Number.isFinite(height) && height >= 0 ? height : UNMEASURED.height) / k;
  const size: LayoutSize = w >= 1024 ? 'regular' : w >= 600 ? 'medium' : 'compact';
  const form: PanelForm = w < 600 ? 'sheet' : w < 900 ? 'overlay' : pinned ? 'docked' : 'overlay';
  return { size, short: h < 500, form };
}

/** A docked panel shows unless hidden; the other forms while open. */
export function sidePanelShown(form: PanelForm, s: Pick<EditorUiState, 'inspectorOpen' | 'inspectorHidden'>): boolean {
  return form === 'docked' ? !s.inspectorHidden : s.inspectorOpen;
}

/** `view.inspector`: toggles the flag that applies to the form. */
export function toggleSidePanel(form: PanelForm, s: Pick<EditorUiState, 'inspectorOpen' | 'inspectorHidden'>): UiPatch {
  return form === 'docked' ? { inspectorHidden: !s.inspectorHidden } : { inspectorOpen: !s.inspectorOpen };
}

export type SidePanelView =
  | 'shading' | 'closeLines' | 'enhance' | 'outline' | 'notes' | 'instructions' | 'progress' | 'testerNotes' | 'color'
  | 'history' | 'library' | 'materials' | 'layers' | 'chart' | 'colorcheck' | 'selection' | 'default';

const MOSAIC: readonly string[] = ['mosaicOverlay', 'mosaicInset'];

/** Crafts whose charts have written instructions. */
export function hasInstructions(craft: CraftId): boolean {
  return isWorkedInRows(craft) || MOSAIC.includes(craft);
}

export interface ViewFacts {
  craft: CraftId;
  /** Sharing for testing is on and a test exists. */
  testing?: boolean;
  colorCheckOpen?: boolean;
  /** A floating piece, or a selection the current tool does not work over. */
  selectionView?: boolean;
}

/** The view the side panel shows: the first that applies. */
export function sidePanelView(s: EditorUiState, facts: ViewFacts): SidePanelView {
  if (s.regionShading) return 'shading';
  if (s.closeLines) return 'closeLines';
  if (s.enhance || s.enhanceBusy) return 'enhance';
  if (s.outline) return 'outline';
  if (s.notesOpen) return 'notes';
  if (s.instructionsOpen && hasInstructions(facts.craft)) return 'instructions';
  if (s.progressOpen && isWorkedInRows(facts.craft)) return 'progress';
  if (s.testerNotesOpen && facts.testing) return 'testerNotes';
  if (s.colorOpenKey !== null) return 'color';
  if (s.historyOpen) return 'history';
  if (s.libraryOpen) return 'library';
  if (s.materialsOpen) return 'materials';
  if (s.layersOpen) return 'layers';
  if (s.chartFocus) return 'chart';
  if (facts.colorCheckOpen) return 'colorcheck';
  if (facts.selectionView) return 'selection';
  return 'default';
}

const BACK_VIEWS: readonly SidePanelView[] = ['color', 'history', 'library', 'materials', 'layers', 'chart', 'colorcheck', 'testerNotes'];
const VIEW_FLAG: Partial<Record<SidePanelView, keyof EditorUiState>> = {
  notes: 'notesOpen', history: 'historyOpen', library: 'libraryOpen', materials: 'materialsOpen', layers: 'layersOpen', testerNotes: 'testerNotesOpen',
};

export function hasBackButton(view: SidePanelView): boolean {
  return BACK_VIEWS.includes(view);
}

/** "Back": the shade picker first, then the colour (with replace and merge), else the view's own flag. */
export function backFrom(view: SidePanelView, s: EditorUiState): UiPatch {
  if (view === 'color') {
    return s.shadePickFor !== null ? { shadePickFor: null, shadePickTarget: null, shadePickSkein: null } : { colorOpenKey: null, replaceFor: null, mergeFor: null };
  }
  if (view === 'chart') return { chartFocus: null };
  const flag = VIEW_FLAG[view];
  return flag ? { [flag]: false } : {};
}

/** "Close panel": every view closed and the panel hidden. */
export function closePanelPatch(): UiPatch {
  return {
    regionShading: null, closeLines: null,
    notesOpen: false, instructionsOpen: false, progressOpen: false, testerNotesOpen: false, historyOpen: false,
    libraryOpen: false, materialsOpen: false, layersOpen: false, chartFocus: null,
    colorOpenKey: null, replaceFor: null, mergeFor: null, shadePickFor: null, shadePickTarget: null,
    inspectorOpen: false,
  };
}

/** What a grabber drag does: up past 24 px → large; down past 24 px → medium from large, closed from medium. */
export function sheetDrag(detent: string, dy: number): 'large' | 'medium' | 'close' | null {
  if (!Number.isFinite(dy) || Math.abs(dy) <= SHEET_DRAG_PX) return null;
  if (dy < 0) return 'large';
  return detent === 'large' ? 'medium' : 'close';
}

/** The store change a grabber drag (or a tap, dy 0) makes. */
export function sheetGesture(s: EditorUiState, dy: number, tap: boolean): UiPatch {
  if (tap) return { sheetDetent: s.sheetDetent === 'large' ? 'medium' : 'large' };
  const next = sheetDrag(s.sheetDetent, dy);
  if (next === 'close') return { ...closePanelPatch(), sheetDetent: 'medium' };
  return next ? { sheetDetent: next } : {};
}

export type BigAction = 'instructions' | 'progress' | 'print';

/** The commands behind a big action, the shell's own first. */
export const BIG_ACTION_COMMANDS: Readonly<Record<BigAction, readonly string[]>> = {
  instructions: ['panel.instructions', 'instructions.toggle'],
  progress: ['mode.trackProgress', 'progress.toggle'],
  print: ['file.export'],
};

/** The big actions above a view (none above shading), Instructions only for crafts with written instructions. */
export function bigActions(view: SidePanelView, craft: CraftId): BigAction[] {
  if (view === 'shading') return [];
  return hasInstructions(craft) ? ['instructions', 'progress', 'print'] : ['progress', 'print'];
}

/** The Notes button shows everywhere except the notes and shading views. */
export function showsNotesButton(view: SidePanelView): boolean {
  return view !== 'notes' && view !== 'shading';
}

/** Opening notes closes every other view and shows the panel. */
export function openNotesPatch(form: PanelForm): UiPatch {
  return { ...closePanelPatch(), notesOpen: true, ...(form === 'docked' ? { inspectorHidden: false } : { inspectorOpen: true }) };
}
