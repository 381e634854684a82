/**
 * The colour check's own state for one editor: whether its panel is open,
 * the latest answer, the pair being shown and the expansions. The dismissals
 * live in the chart (`quillora.colorCheck`).
 */
import { compoundEdit, extensionEdit, updatePaletteEntry, type Pattern } from '../core';
import { PRINT_SETTINGS_KEY, readPrintSettings, withSymbolsRecord } from '../print/print-settings';
import {
  activeDismissals, ChartToolPlanner, pairSymbols, colorCheckSettings, COLOR_CHECK_RECORD, lensColor, pairCode, readDismissals, touchingCells, withDismissal, withoutDismissal,
  type CheckPair, type CheckResult, type Lens, type OffsetLayout, type VisionKind,
} from '../chart-tools';
import type { ToolHost } from './tools/tool-host';
import { layerStackOf } from '../core';

export interface ColorCheckView {
  open: boolean;
  result: CheckResult | null;
  busy: boolean;
  showing: CheckPair | null;
  more: boolean;
  dismissedOpen: boolean;
  requestKey: string | null;
  /** How the chart is shown on screen; it stays when the panel closes. */
  lens: Lens;
  /** The colour being changed from a pair ("Change {name}…") and the colour it must stay clear of. */
  change: { key: number; partner: number } | null;
}

const CLOSED: ColorCheckView = { open: false, result: null, busy: false, showing: null, more: false, dismissedOpen: false, requestKey: null, lens: 'normal', change: null };

export class ColorCheckState {
  private view: ColorCheckView = CLOSED;
  private readonly listeners = new Set<() => void>();
  readonly planner = new ChartToolPlanner({ inlineAfterFailure: true });

  get = (): ColorCheckView => this.view;
  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };
  set(patch: Partial<ColorCheckView>): void {
    this.view = { ...this.view, ...patch };
    for (const l of this.listeners) l();
  }
  close(): void {
    this.planner.cancel();
    this.view = { ...CLOSED, lens: this.view.lens };
    for (const l of this.listeners) l();
  }
}

export function colorCheckOf(ctl: Pick<ToolHost, 'toolMemory'>): ColorCheckState {
  let s = ctl.toolMemory.get('colorCheck') as ColorCheckState | undefined;
  if (!s) {
    s = new ColorCheckState();
    ctl.toolMemory.set('colorCheck', s);
  }
  return s;
}

/** The chart as shown: every layer together. */
export function shownCells(pattern: Pattern): Uint16Array {
  const stack = layerStackOf(pattern);
  return stack ? stack.composite(null) : pattern.cells.slice();
}

export function dismissalsOf(pattern: Pattern) {
  return activeDismissals(readDismissals(pattern.extensions[COLOR_CHECK_RECORD]), pattern.palette);
}

/** Asks for a check unless the same chart revision and settings were already asked for. */
export function refreshColorCheck(ctl: ToolHost): void {
  const state = colorCheckOf(ctl);
  if (!state.get().open) return;
  const settings = colorCheckSettings(ctl.props.colorCheck);
  const key = `${ctl.doc.revision}:${settings.minDeltaE}:${settings.minSharedEdges}`;
  if (state.get().requestKey === key) return;
  const pattern = ctl.doc.pattern;
  const { cols, rows } = pattern.grid;
  const id = state.planner.takeId();
  const request = {
    id, cols, rows, cells: shownCells(pattern), palette: pattern.palette.map((e) => ({ key: e.key, rgb: e.rgb, symbolId: e.symbolId })),
    settings, offset: (pattern.grid.offset ?? null) as OffsetLayout | null, dismissed: dismissalsOf(pattern).map((d) => pairCode(d.a, d.b)),
  };
  state.set({ busy: true, requestKey: key });
  const inline = pattern.palette.length < 100 && cols * rows < 250_000;
  state.planner.request({ kind: 'colorCheck', request }, inline, (answer) => {
    if (!state.get().open || state.get().requestKey !== key) return;
    state.set({ busy: false, result: answer.kind === 'colorCheck' ? answer.answer.result : null });
  });
}

export function openColorCheck(ctl: ToolHost): void {
  const state = colorCheckOf(ctl);
  ctl.store.set({
    enhance: null, enhanceBusy: false, colorOpenKey: null, chartFocus: null, historyOpen: false, libraryOpen: false, materialsOpen: false,
    layersOpen: false, notesOpen: false, instructionsOpen: false, progressOpen: false, testerNotesOpen: false, inspectorOpen: true, inspectorHidden: false,
  });
  state.set({ open: true, requestKey: null });
  refreshColorCheck(ctl);
}

export function closeColorCheck(ctl: ToolHost): void {
  ctl.renderer?.setGhost(null);
  colorCheckOf(ctl).close();
}

/** The screen's colour lookup for the lens chosen in this editor, or null for real colours. */
export const screenLensOf = (ctl: Pick<ToolHost, 'toolMemory'>) => lensColor(colorCheckOf(ctl).get().lens);

/** Shows the chart on screen through a colour-vision lens ('normal' turns it off). */
export function setColorLens(ctl: ToolHost, lens: Lens): void {
  colorCheckOf(ctl).set({ lens });
  ctl.renderer?.setColorLens?.(lensColor(lens));
  ctl.applyDisplay?.();
}

/** The kind a pair is hardest for: the smallest simulated difference, gray only when nothing else is hard. */
export function worstKind(pair: CheckPair): VisionKind {
  const coloured = pair.kinds.filter((k) => k !== 'gray');
  if (coloured.length === 0) return 'gray';
  return coloured.reduce((worst, k) => ((pair.simulated[k] ?? Infinity) < (pair.simulated[worst] ?? Infinity) ? k : worst));
}

/** "Show me": marks where the pair touches, with its bounding box; again hides it. */
export function toggleShowPair(ctl: ToolHost, pair: CheckPair): void {
  const state = colorCheckOf(ctl);
  const current = state.get().showing;
  if (current && current.a === pair.a && current.b === pair.b) {
    ctl.renderer?.setGhost(null);
    state.set({ showing: null });
    return;
  }
  const pattern = ctl.doc.pattern;
  const { cols, rows } = pattern.grid;
  const cells = touchingCells(shownCells(pattern), cols, rows, pair.a, pair.b, (pattern.grid.offset ?? null) as OffsetLayout | null);
  let c0 = cols, r0 = rows, c1 = -1, r1 = -1;
  for (const i of cells) {
    const c = i % cols;
    const r = Math.floor(i / cols);
    c0 = Math.min(c0, c); r0 = Math.min(r0, r); c1 = Math.max(c1, c); r1 = Math.max(r1, r);
  }
  ctl.renderer?.setGhost(cells.length ? { key: 0, cells, rects: [{ col: c0, row: r0, cols: c1 - c0 + 1, rows: r1 - r0 + 1 }] } : null);
  setColorLens(ctl, worstKind(pair));
  state.set({ showing: pair });
}

/** "Change {name}…": opens the colour's editor with suggestions and a verdict against the partner. */
export function startChange(ctl: ToolHost, pair: CheckPair): void {
  const partner = pair.change === pair.a ? pair.b : pair.a;
  colorCheckOf(ctl).set({ change: { key: pair.change, partner } });
  ctl.store.set({ colorOpenKey: pair.change, replaceFor: null, mergeFor: null, shadePickFor: null });
}

/** The change in hand while its colour's editor is the one open. */
export function changeFor(ctl: Pick<ToolHost, 'toolMemory'>, openKey: number | null): { key: number; partner: number } | null {
  const change = colorCheckOf(ctl).get().change;
  return change && change.key === openKey ? change : null;
}

/** Another colour opened (or none) ends the change: its suggestions do not come back with the colour. */
export function endChangeUnless(ctl: Pick<ToolHost, 'toolMemory'>, openKey: number | null): void {
  const state = colorCheckOf(ctl);
  if (state.get().change && state.get().change!.key !== openKey) state.set({ change: null });
}

export function dismissPair(ctl: ToolHost, a: number, b: number): boolean {
  const label = ctl.t('colorCheck.history.fine');
  const done = ctl.perform(extensionEdit('dismissColorPair', label, (pattern) => {
    const record = withDismissal(dismissalsOf(pattern), pattern.palette, a, b);
    return { [COLOR_CHECK_RECORD]: record };
  }), label);
  if (done) ctl.undoToast(ctl.t('colorCheck.dismissed', { a: ctl.colorName(a), b: ctl.colorName(b) }));
  refreshColorCheck(ctl);
  return done;
}

export function restorePair(ctl: ToolHost, a: number, b: number): boolean {
  const label = ctl.t('colorCheck.history.again');
  const done = ctl.perform(extensionEdit('restoreColorPair', label, (pattern) => {
    const record = withoutDismissal(readDismissals(pattern.extensions[COLOR_CHECK_RECORD]), a, b);
    return { [COLOR_CHECK_RECORD]: record ?? undefined };
  }), label);
  refreshColorCheck(ctl);
  return done;
}

/** The chart's printed pages carry symbols (the print record's chart style is not colour blocks alone). */
export function printsWithSymbols(pattern: Pattern): boolean {
  // The style does not depend on the paper, so no locale is needed to read it.
  return readPrintSettings(pattern, null).mode !== 'blocks';
}

/** "Print with symbols": the print record's style becomes blocks with symbols, as one edit. */
export function printWithSymbols(ctl: ToolHost): boolean {
  if (printsWithSymbols(ctl.doc.pattern)) return false;
  const label = ctl.t('colorCheck.history.printSymbols');
  const done = ctl.perform(extensionEdit('setPrintMode', label, (pattern) => ({ [PRINT_SETTINGS_KEY]: withSymbolsRecord(pattern) })), label);
  if (done) ctl.toast(ctl.t('colorCheck.willPrintSymbols'));
  return done;
}

/** "Make their symbols more different": both colours get new symbols in one edit, or a toast says none are left. */
export function makeSymbolsDiffer(ctl: ToolHost, a: number, b: number): boolean {
  const palette = ctl.doc.pattern.palette;
  const chosen = pairSymbols(palette, a, b);
  if (!chosen) {
    ctl.toast(ctl.t('colorCheck.noSymbols'));
    return false;
  }
  const label = ctl.t('colorCheck.history.symbols');
  const changes = [...chosen].filter(([key, id]) => palette.find((e) => e.key === key)?.symbolId !== id);
  if (changes.length === 0) return false;
  const done = ctl.perform(compoundEdit('changeSymbols', label, changes.map(([key, symbolId]) => updatePaletteEntry(key, { symbolId }))), label);
  refreshColorCheck(ctl);
  return done;
}
