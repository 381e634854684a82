/**
 * The editor controller's document side: the edits it runs in transactions,
 * undo and redo, toasts and announcements, the status it reports, the frame
 * that keeps the renderer in step with the document and the UI store, and
 * what follows a change of either. EditorController adds the view, the
 * keyboard cursor, the menus and pointer input on top.
 */
import { finishedDisplay } from '../finished-look';
import { screenLensOf } from '../color-check-state';
import {
  isCoreError, isWorkedInRows, layerStackOf, orderedPalette, paletteEntry, relabelEdit, rowColumnNumbering, setCells, shownColumnNumber,
  shownRowNumber, isEmptySelection, type ChangeNotice, type ChartDocument, type Edit, type Pattern, type SettleMode,
} from '../../core';
import type { Viewport } from '../../render';
import { memoryClipboard, type ClipboardHolder } from './clipboard-holder';
import { DEFAULT_EDITOR_SETTINGS, type EditorHostInputs, type EditorStatus, type HostToastAction, type MessageVars } from '../host';
import { backgroundKeyOf } from '../paint-colors';
import { HintThrottle, hintForRefusal, routePaintLayer, type PaintHint } from './paint-layer';
import { sourceOf, type EditorRenderer } from './renderer-link';
import type { Contact, PointerSession } from './session';
import type { FloatHandle, ToolHooks } from '../tools/tool-host';
import { createUiStore, defaultUiState, PANEL_KEYS, SIDE_PANEL_KEYS, type EditorUiState, type UiStore } from '../ui-store';

/** 100 % is 16 screen pixels for the smaller side of a square. */
export const HUNDRED_PERCENT_PX = 16;
const TOAST_MS = 5000;
const TOAST_WITH_ACTION_MS = 8000;
const LAYER_REASONS = ['top', 'bottom', 'noBelow', 'belowIsText', 'ownLayer', 'photo', 'hidden', 'belowLocked', 'onlyOne', 'lastLayer', 'limit'];
const DISPLAY_KEYS: readonly (keyof EditorUiState)[] = ['displayMode', 'showGrid', 'finishedGrid', 'rulers', 'finishedRulers', 'majorEvery', 'rulerUnits', 'showNoStitch'];

export interface ControllerOptions {
  clipboard?: ClipboardHolder;
  requestFrame?: (run: () => void) => void;
  now?: () => number;
  setTimer?: (run: () => void, ms: number) => unknown;
  clearTimer?: (handle: unknown) => void;
  copyText?: (text: string) => Promise<void>;
  prefersReducedMotion?: () => boolean;
  /** Shared by the editors of one program run: whether a pen has been seen. */
  penMemory?: { seen: boolean };
}

/** The first colour in display order that is not the background, else the first, else 0. */
export function defaultCurrentKey(pattern: Pattern, background: number): number {
  const ordered = orderedPalette(pattern);
  return (ordered.find((e) => e.key !== background) ?? ordered[0])?.key ?? 0;
}

const isFinishedMode = (mode: string) => mode === 'virtual' || mode === 'virtualSymbols';
const defaultRequestFrame = (run: () => void) => {
  if (typeof requestAnimationFrame === 'function') requestAnimationFrame(() => run());
  else setTimeout(run, 0);
};

export abstract class ControllerBase {
  readonly store: UiStore;
  readonly hooks: ToolHooks = { undo: [], redo: [], escape: [], contact: [], arrow: [], notices: [], hover: [] };
  readonly clipboard: ClipboardHolder;
  props: EditorHostInputs;
  renderer: EditorRenderer | null = null;
  float: FloatHandle | null = null;
  /** A removed piece the next undo may bring back (the tools keep its record). */
  removedPiece: unknown = null;
  /** What a tool keeps between calls for this editor (a dialog's remembered view, a pending insert). */
  readonly toolMemory = new Map<string, unknown>();
  lastPainted: { col: number; row: number } | null = null;
  lastPaintLayer: string | null = null;
  hovered: { col: number; row: number } | null = null;
  lastTapped: { col: number; row: number } | null = null;
  protected fitPadding = 48;
  protected bottomInset = 0;
  viewTouched = false;
  panMode = false;
  panDragging = false;

  protected session: PointerSession | null = null;
  protected sessionIsPaint = false;
  protected contactType: Contact['type'] = 'mouse';
  protected readonly requestFrame: (run: () => void) => void;
  protected readonly clock: () => number;
  protected readonly setTimer: (run: () => void, ms: number) => unknown;
  protected readonly clearTimer: (handle: unknown) => void;
  protected readonly copyTextFn: ((text: string) => Promise<void>) | null;
  protected readonly reducedMotion: () => boolean;
  protected readonly penMemory: { seen: boolean };
  protected readonly hints: HintThrottle;
  protected readonly viewListeners = new Set<() => void>();
  protected unsubscribers: (() => void)[] = [];
  protected connected = false;
  protected frameQueued = false;
  protected flushedThisFrame = false;
  protected statusDirty = false;
  protected viewChanged = false;
  protected statusText: string | null = null;
  protected toastTimer: unknown = null;
  protected toastSeq = 0;
  protected trackingToastShown = false;
  protected pinchFrom: Viewport | null = null;
  protected flashUntil = -Infinity;

  /** The pointer side (EditorController) ends, cancels and guards the press in progress. */
  protected abstract endSession(): void;
  abstract cancelSession(): void;
  protected abstract guardSession(step: () => void): void;

  constructor(readonly doc: ChartDocument, props: EditorHostInputs, options: ControllerOptions = {}) {
    this.props = props;
    this.clipboard = options.clipboard ?? memoryClipboard();
    this.requestFrame = options.requestFrame ?? defaultRequestFrame;
    this.clock = options.now ?? (() => performance.now());
    this.setTimer = options.setTimer ?? ((run, ms) => setTimeout(run, ms));
    this.clearTimer = options.clearTimer ?? ((h) => clearTimeout(h as ReturnType<typeof setTimeout>));
    this.copyTextFn = options.copyText ?? (typeof navigator !== 'undefined' && navigator.clipboard ? (text) => navigator.clipboard.writeText(text) : null);
    this.reducedMotion =
      options.prefersReducedMotion ??
      (() => typeof matchMedia === 'function' && matchMedia('(prefers-reduced-motion: reduce)').matches);
    this.penMemory = options.penMemory ?? { seen: false };
    this.hints = new HintThrottle();
    const pattern = doc.pattern;
    const initial = defaultUiState();
    initial.currentKey = defaultCurrentKey(pattern, this.background());
    initial.displayMode = pattern.craft === 'crossStitch' ? 'blocksSymbols' : 'blocks';
    this.store = createUiStore(initial);
  }

  // ---------------------------------------------------------------------------
  // Life

  connect(): void {
    if (this.connected) return;
    this.connected = true;
    this.unsubscribers = [
      this.doc.subscribe((notices) => this.onNotices(notices)),
      this.doc.beforeTransactionSettlement((mode) => this.settleLiveEdits(mode)),
      this.store.subscribe((next, prev) => this.onStoreChange(next, prev)),
    ];
  }

  disconnect(): void {
    this.cancelSession();
    this.placeFloat();
    for (const stop of this.unsubscribers) stop();
    this.unsubscribers = [];
    this.connected = false;
    if (this.toastTimer !== null) this.clearTimer(this.toastTimer);
    this.toastTimer = null;
  }

  dispose(): void {
    this.disconnect();
    this.renderer = null;
    this.viewListeners.clear();
  }

  /** Called before the document settles open transactions (a save): pointer work and floats end first. */
  settleLiveEdits(mode: SettleMode | string = 'commit'): void {
    if (this.session) {
      if (mode === 'cancel') this.cancelSession();
      else this.endSession();
    }
    if (this.float) {
      if (mode === 'cancel') this.cancelFloat();
      else this.placeFloat();
    }
    this.renderer?.setStroke(null);
  }

  setProps(next: EditorHostInputs): void {
    const prev = this.props;
    this.props = next;
    if (next.readOnly && !prev.readOnly) {
      this.cancelSession();
      this.cancelFloat();
    }
    if (next.uiMode === 'simple' && prev.uiMode !== 'simple') this.leaveAdvanced();
    if (next.active && !prev.active) {
      this.statusText = null;
      this.markStatus();
    }
    if (next.spotlightColor?.value !== prev.spotlightColor?.value) this.applySpotlight();
  }

  protected leaveAdvanced(): void {
    const s = this.store.get();
    const patch: Partial<EditorUiState> = { historyOpen: false, thingGrow: 0 };
    if (s.tool === 'shapes') patch.tool = 'draw';
    if (s.lastPaintTool === 'shapes') patch.lastPaintTool = 'draw';
    if (s.selectShape !== 'box' && s.selectShape !== 'thing') patch.selectShape = 'box';
    patch.placeholderSpec = null;
    this.store.set(patch);
  }

  get settings() {
    return this.props.settings ?? DEFAULT_EDITOR_SETTINGS;
  }
  get advanced(): boolean {
    return this.props.uiMode === 'advanced';
  }
  now(): number {
    return this.clock();
  }
  t(key: string, vars?: MessageVars): string {
    return this.props.t(key, vars);
  }

  // ---------------------------------------------------------------------------
  // Words used in labels

  cellsText(count: number): string {
    return this.t(`noun.cells.${this.doc.pattern.craft}`, { count });
  }
  colorName(key: number): string {
    return paletteEntry(this.doc.pattern, key)?.name ?? this.t('editor.color.none');
  }
  /** Squares of a colour in the chart, from the document's census (only changed rows are recounted). */
  colorCount(key: number): number {
    return this.doc.colorCount(key);
  }
  background(): number {
    return backgroundKeyOf(this.doc.pattern);
  }

  // ---------------------------------------------------------------------------
  // Editing gates

  /** Progress tracking holds the chart while its panel is open on a craft worked in rows. */
  trackingHolds(): boolean {
    return this.props.trackProgressCharts !== false && this.store.get().progressOpen && isWorkedInRows(this.doc.pattern.craft);
  }
  protected readOnlyNow(): boolean {
    return this.props.readOnly || this.doc.readOnly;
  }
  canEdit(): boolean {
    return !this.readOnlyNow() && !this.trackingHolds() && !this.doc.mutationsFrozen;
  }
  editBlockedReasonKey(): string {
    return !this.readOnlyNow() && this.trackingHolds() ? 'cp.disabled.tracking' : 'cp.disabled.readOnly';
  }

  /** True (after saying why) when editing is not allowed now. */
  blockedEdit(options: { allowWhileTracking?: boolean } = {}): boolean {
    // A document frozen for closing takes no more edits; there is nothing to explain.
    if (this.doc.mutationsFrozen) return true;
    if (this.readOnlyNow()) {
      this.toast(this.props.readOnlyMessage || this.t('editor.toast.readOnly'));
      return true;
    }
    if (!options.allowWhileTracking && this.trackingHolds()) {
      this.toast(this.t('toast.trackingLocked'));
      return true;
    }
    return false;
  }

  // ---------------------------------------------------------------------------
  // Applying edits

  /** Runs work in one transaction; a throw cancels it. Answers whether the chart changed. */
  run(label: string, type: string, work: () => void, options: { settleFloatAfter?: boolean } = {}): boolean {
    if (this.blockedEdit()) return false;
    if (!options.settleFloatAfter) this.placeFloat();
    this.doc.beginTransaction(label, type);
    try {
      work();
    } catch (err) {
      this.doc.cancel();
      if (this.explainRefusal(err)) return false;
      throw err;
    }
    const changed = this.doc.commit();
    if (options.settleFloatAfter) this.placeFloat();
    return changed;
  }

  /** Executes one edit under a label; answers whether the chart changed. */
  perform(edit: Edit, label: string, options: { mergeKey?: string; allowWhileTracking?: boolean } = {}): boolean {
    if (this.blockedEdit(options)) return false;
    this.placeFloat();
    try {
      return this.doc.execute(relabelEdit(edit, label), options.mergeKey !== undefined ? { mergeKey: options.mergeKey } : {});
    } catch (err) {
      if (this.explainRefusal(err)) return false;
      throw err;
    }
  }

  /** Inside a paint session's transaction: work joins it and names it; otherwise a step of its own. */
  applyInStep(label: string, type: string, work: () => void): boolean {
    if (this.sessionIsPaint && this.doc.inTransaction) {
      const before = this.doc.revision;
      work();
      this.doc.retitleTransaction(label);
      return this.doc.revision !== before;
    }
    return this.run(label, type, work);
  }

  /** Layer refusals become explanatory toasts; answers whether the error was one. */
  explainRefusal(err: unknown): boolean {
    if (isCoreError(err, 'LAYER_OPERATION')) {
      const reason = String(err.details?.reason ?? '');
      const details = err.details ?? {};
      const vars = { name: String(details.name ?? ''), max: Number(details.max) || 0 };
      this.toast(this.t(LAYER_REASONS.includes(reason) ? `layers.why.${reason}` : 'layers.why.cant', vars));
      return true;
    }
    if (isCoreError(err, 'LIMIT_EXCEEDED') && err.details?.limit === 'palette') {
      this.toast(this.t('palette.full', { max: Number(err.details.max) || 0 }));
      return true;
    }
    if (isCoreError(err, 'LAYER_NOT_PAINTABLE')) {
      const hint = hintForRefusal(this.doc, err.details);
      if (hint) this.showPaintHint(hint);
      return true;
    }
    return false;
  }

  /** Makes a stitch layer active for painting; false (after a hint) when painting is blocked. */
  routeForPainting(): boolean {
    const hint = routePaintLayer(this.doc, this);
    if (!hint) return true;
    this.showPaintHint(hint);
    return false;
  }

  showPaintHint(hint: PaintHint): void {
    if (!this.hints.allow(hint, this.now())) return;
    const name = hint.layerName;
    const act = (label: string, run: () => void): HostToastAction => ({ label, run });
    switch (hint.reason) {
      case 'locked':
        this.toast(this.t('editor.hint.locked', { name }), act(this.t('editor.hint.unlock'), () => this.props.commands?.execute('layers.toggleLocked', { layerId: hint.layerId })));
        break;
      case 'hidden':
        this.toast(this.t('editor.hint.hidden', { name }), act(this.t('editor.hint.showIt'), () => this.props.commands?.execute('layers.toggleVisible', { layerId: hint.layerId })));
        break;
      case 'text':
        this.toast(this.t('editor.hint.text', { name }), act(this.t('editor.hint.changeWords'), () => this.props.commands?.execute('text.editWords', { layerId: hint.layerId })));
        break;
      default: {
        const other = hint.suggestion;
        this.toast(this.t('editor.hint.photo'), other ? act(this.t('editor.hint.drawOn', { name: other.name }), () => this.doc.setActiveLayer(other.id)) : undefined);
      }
    }
  }

  // ---------------------------------------------------------------------------
  // Floats (the selection tools supply them)

  placeFloat(): void {
    const f = this.float;
    if (!f) return;
    this.float = null;
    f.place();
  }
  cancelFloat(): void {
    const f = this.float;
    if (!f) return;
    this.float = null;
    f.cancel();
  }

  // ---------------------------------------------------------------------------
  // Undo and redo

  canUndo(): boolean {
    if (this.trackingHolds()) return this.props.progress?.canUndo?.() ?? false;
    return this.canEdit() && (this.session !== null || this.float !== null || this.removedPiece !== null || this.doc.canUndo);
  }
  canRedo(): boolean {
    if (this.trackingHolds()) return this.props.progress?.canRedo?.() ?? false;
    return this.canEdit() && this.session === null && this.float === null && this.doc.canRedo;
  }

  undo(): void {
    if (this.trackingHolds()) {
      this.props.progress?.undo?.();
      return;
    }
    if (!this.canEdit()) return;
    if (this.session) {
      this.cancelSession();
      return;
    }
    for (const step of this.hooks.undo) if (step()) return;
    this.doc.undo();
  }

  redo(): void {
    if (this.trackingHolds()) {
      this.props.progress?.redo?.();
      return;
    }
    if (!this.canEdit() || this.session) return;
    for (const step of this.hooks.redo) if (step()) return;
    if (this.float) return;
    this.doc.redo();
  }

  goToHistory(position: number): void {
    if (this.trackingHolds() || !this.canEdit()) return;
    this.cancelFloat();
    this.doc.goTo(position);
  }

  /** The id of the history entry an undo would take back, or null. */
  historyHead(): number | null {
    const view = this.doc.history;
    return view.position > 0 ? view.entries[view.position - 1]!.id : null;
  }

  /** Undoes only when the last step is exactly the given entry (a double press taking back its first press). */
  undoIfHead(entryId: number | null): boolean {
    if (entryId === null || this.historyHead() !== entryId || !this.canEdit()) return false;
    return this.doc.undo();
  }

  // ---------------------------------------------------------------------------
  // Toasts and announcements

  toast(message: string, action?: HostToastAction, options: { durationMs?: number } = {}): void {
    if (this.props.showToast) {
      this.props.showToast({ message, ...(action ? { action } : {}), ...(options.durationMs !== undefined ? { durationMs: options.durationMs } : {}) });
      return;
    }
    if (this.toastTimer !== null) this.clearTimer(this.toastTimer);
    const id = ++this.toastSeq;
    this.store.set({ toast: { id, message, ...(action ? { action } : {}) } });
    const ms = options.durationMs ?? (action ? TOAST_WITH_ACTION_MS : TOAST_MS);
    this.toastTimer = this.setTimer(() => {
      this.toastTimer = null;
      if (this.store.get().toast?.id === id) this.store.set({ toast: null });
    }, ms);
  }

  undoToast(message: string): void {
    this.toast(message, { label: this.t('editor.action.undo'), run: () => this.undo() });
  }

  announce(text: string): void {
    this.store.set({ announce: text });
  }

  async copyText(text: string): Promise<boolean> {
    const ok = await this.writeSystemText(text);
    this.toast(this.t(ok ? 'editor.copy.done' : 'editor.copy.failed'));
    return ok;
  }

  /** Writes text to the system clipboard without a word to the user; answers whether it worked. */
  async writeSystemText(text: string): Promise<boolean> {
    try {
      if (!this.copyTextFn) return false;
      await this.copyTextFn(text);
      return true;
    } catch {
      return false;
    }
  }

  // ---------------------------------------------------------------------------
  // Status and frames

  markStatus(): void {
    this.statusDirty = true;
    this.queueFrame();
  }

  queueFrame(): void {
    if (this.frameQueued) return;
    this.frameQueued = true;
    this.requestFrame(() => this.frame());
  }

  protected frame(): void {
    this.frameQueued = false;
    this.flushedThisFrame = false;
    if (this.paletteBehind) this.paletteChanged();
    if (this.session) this.guardSession(() => this.session?.flush());
    if (this.statusDirty) {
      this.statusDirty = false;
      this.emitStatus();
    }
    if (this.viewChanged) {
      this.viewChanged = false;
      for (const l of [...this.viewListeners]) l();
    }
  }

  /**
   * A floating piece moved, turned or changed: it is drawn over the chart, not
   * written in, so the chart tells nobody; whatever follows the piece (its bar,
   * the side panel) hears of it with the view's listeners on the next frame.
   */
  floatChanged(): void {
    this.viewChanged = true;
    this.queueFrame();
  }

  /** Listeners of view changes (panels that follow the view, the canvas cursor). */
  onView(listener: () => void): () => void {
    this.viewListeners.add(listener);
    return () => this.viewListeners.delete(listener);
  }

  protected touchView(): void {
    this.viewTouched = true;
    this.viewChanged = true;
    this.markStatus();
  }

  statusRecord(): EditorStatus {
    const s = this.store.get();
    const pattern = this.doc.pattern;
    const { cols, rows } = pattern.grid;
    const square = this.hovered ?? s.cursor ?? this.lastTapped;
    const numbering = rowColumnNumbering(pattern);
    let colorUnderPointer: EditorStatus['colorUnderPointer'] = null;
    const key = square ? pattern.cells[square.row * cols + square.col] ?? 0 : s.currentKey;
    if (square || key) colorUnderPointer = { key, count: key ? this.doc.colorCount(key) : 0 };
    const size = this.renderer?.cellScreenSize();
    const side = size ? Math.min(size.width, size.height) : 0;
    const sel = this.doc.selectionBounds;
    const status: EditorStatus = {
      toolId: s.tool,
      cursor: square ? { row: shownRowNumber(numbering, rows, square.row), col: shownColumnNumber(numbering, cols, square.col) } : null,
      colorUnderPointer,
      zoomPercent: Math.round((side / HUNDRED_PERCENT_PX) * 100),
      selection: sel ? { cols: sel.cols, rows: sel.rows } : null,
      blockPx: Math.round(side * 10) / 10,
    };
    if (s.mirror !== 'off') status.mirror = s.mirror;
    const stack = layerStackOf(pattern);
    if (stack && stack.layers.length > 1) {
      const active = this.doc.activeLayerId ? stack.get(this.doc.activeLayerId) : undefined;
      if (active) status.layerName = active.name;
      status.hiddenLayers = stack.layers.filter((l) => !l.visible && l.kind !== 'reference').length;
    }
    if (isFinishedMode(s.displayMode)) status.finishedLook = true;
    if (s.spotlightOn) status.spotlight = { colorName: this.colorName(s.currentKey), joins: this.renderer?.getSpotlightJoinCount() ?? 0 };
    return status;
  }

  /** Reports status to the host, only while active and only when it changed. */
  emitStatus(): void {
    if (!this.props.active || !this.props.onStatus) return;
    const status = this.statusRecord();
    const text = JSON.stringify(status);
    if (text === this.statusText) return;
    this.statusText = text;
    this.props.onStatus(status);
  }

  // ---------------------------------------------------------------------------
  // The renderer

  attachRenderer(renderer: EditorRenderer | null): void {
    this.renderer = renderer;
    if (!renderer) return;
    renderer.setSource(sourceOf(this.doc.pattern));
    this.applyDisplay();
    this.applySelection();
    const s = this.store.get();
    renderer.setHighlight(s.highlightKey);
    renderer.setCellCursor(s.cursor);
    this.applySpotlight();
    this.applyLineOverlays();
    this.float?.show?.();
    this.markStatus();
  }

  applyDisplay(): void {
    const r = this.renderer;
    if (!r) return;
    const s = this.store.get();
    const pattern = this.doc.pattern;
    const finished = isFinishedMode(s.displayMode);
    const units = s.rulerUnits;
    const lens = screenLensOf(this);
    r.setColorLens?.(lens);
    r.setMode(s.displayMode);
    r.setDisplay({
      showGrid: finished ? s.finishedGrid : s.showGrid,
      rulers: { show: finished ? s.finishedRulers : s.rulers, units, cornerLabel: units === 'stitches' ? '#' : units },
      majorEvery: s.majorEvery,
      numbering: rowColumnNumbering(pattern),
      center: pattern.craft === 'crossStitch' ? 'markers' : 'none',
      showNoStitch: s.showNoStitch,
      finishedLook: true,
      finishedMinCellPx: this.props.finishedMinCellPx ?? 8,
      ...finishedDisplay(pattern, this.props.finishedRedesign === true, lens ?? undefined),
      fitInsetTop: finished && this.props.finishedRedesign ? 60 : 0,
      fitInsetBottom: this.bottomInset,
      fitPadding: this.fitPadding,
      reducedMotion: this.reducedMotion() || this.now() >= this.flashUntil,
    });
  }

  protected applySelection(): void {
    // The renderer cuts a selection to the chart as it draws: one set uncut (a placed move) is not cut here.
    const sel = this.float?.shownSelection?.() ?? this.doc.selectionAsSet;
    this.renderer?.setSelection(sel && !isEmptySelection(sel) ? { bounds: { col: sel.col, row: sel.row, cols: sel.cols, rows: sel.rows }, mask: sel.mask } : null);
  }

  /** Corner-to-corner guides, or the row (column, for side-to-side work) the instructions are on. */
  protected applyLineOverlays(): void {
    const r = this.renderer;
    if (!r) return;
    const s = this.store.get();
    const pattern = this.doc.pattern;
    const row = s.instructionsOpen ? s.instructionsRow : null;
    if (pattern.craft === 'c2c') {
      r.setLineHighlight(null);
      r.setC2C(s.showC2C || row !== null ? { showDiagonals: s.showC2C, startCorner: pattern.instructions.startCorner, current: row, highlightHover: false } : null);
      return;
    }
    r.setC2C(null);
    if (row === null) r.setLineHighlight(null);
    else r.setLineHighlight(pattern.instructions.workDirection === 'sideToSide' ? { col: row } : { row });
  }

  protected applySpotlight(): void {
    const s = this.store.get();
    const entry = paletteEntry(this.doc.pattern, s.currentKey);
    this.renderer?.setSpotlight(s.spotlightOn && entry ? { key: entry.key, rgb: this.props.spotlightColor?.value ?? entry.rgb } : null);
  }

  protected onNotices(notices: ChangeNotice[]): void {
    const r = this.renderer;
    for (const n of notices) {
      switch (n.kind) {
        case 'cells':
          r?.invalidate(n.dirty);
          break;
        case 'grid':
          r?.setSource(sourceOf(this.doc.pattern));
          this.clampSquares();
          break;
        case 'palette':
          // Inside an open step the palette may change once a colour (a whole palette matched to a yarn line);
          // the colours are taken up once, when the step ends or at the next frame, whichever comes first.
          if (this.doc.inTransaction) {
            this.paletteBehind = true;
            this.queueFrame();
          } else this.paletteChanged();
          break;
        case 'settings':
          r?.setSource(sourceOf(this.doc.pattern));
          this.applyDisplay();
          this.applyLineOverlays();
          break;
        case 'selection':
          this.applySelection();
          break;
        case 'layers':
          r?.setSource(sourceOf(this.doc.pattern));
          break;
        default:
          break;
      }
    }
    if (this.paletteBehind && !this.doc.inTransaction) this.paletteChanged();
    for (const hook of this.hooks.notices) hook(notices);
    this.markStatus();
  }

  /** Set while palette changes of an open step wait to be taken up. */
  protected paletteBehind = false;

  /** The renderer's colours, the keys of the store and the display follow a changed palette. */
  protected paletteChanged(): void {
    this.paletteBehind = false;
    this.renderer?.invalidatePalette();
    this.fixColorKeys();
    this.applyDisplay();
    if (this.pendingAddFill) queueMicrotask(() => this.takeAddedColor());
  }

  protected clampSquares(): void {
    const { cols, rows } = this.doc.pattern.grid;
    const clamp = (sq: { col: number; row: number } | null) =>
      sq ? { col: Math.min(cols - 1, Math.max(0, sq.col)), row: Math.min(rows - 1, Math.max(0, sq.row)) } : null;
    this.hovered = clamp(this.hovered);
    this.lastTapped = clamp(this.lastTapped);
    this.lastPainted = null;
    const cursor = this.store.get().cursor;
    if (cursor) this.store.set({ cursor: clamp(cursor) });
  }

  /** Keys of the store naming a colour that left the palette are put right. */
  /** Squares waiting for the colour the add-colour dialog is about to add (from a menu's "Add a color…"). */
  protected pendingAddFill: { squares: number[]; known: Set<number> } | null = null;

  /** Fills the squares with the next colour added to the palette, if one is added while the dialog is open. */
  fillWithAddedColor(squares: number[]): void {
    this.pendingAddFill = { squares, known: new Set(this.doc.pattern.palette.map((e) => e.key)) };
    this.store.set({ addColorOpen: true, addColorSeed: null });
  }

  protected takeAddedColor(): void {
    const pending = this.pendingAddFill;
    if (!pending) return;
    const added = this.doc.pattern.palette.find((e) => !pending.known.has(e.key));
    if (!added || this.doc.inTransaction) return;
    this.pendingAddFill = null;
    const label = this.t('editor.history.filled', { cells: this.cellsText(pending.squares.length), color: added.name });
    this.run(label, 'setCells', () => {
      if (this.routeForPainting()) this.doc.execute(relabelEdit(setCells(pending.squares, added.key), label));
    });
  }

  protected fixColorKeys(): void {
    const pattern = this.doc.pattern;
    const has = (k: number | null) => k !== null && pattern.palette.some((e) => e.key === k);
    const s = this.store.get();
    const patch: Partial<EditorUiState> = {};
    if ((s.currentKey !== 0 && !has(s.currentKey)) || (s.currentKey === 0 && pattern.palette.length > 0)) {
      patch.currentKey = defaultCurrentKey(pattern, this.background());
    }
    if (s.lastKey !== null && !has(s.lastKey)) patch.lastKey = null;
    if (s.colorOpenKey !== null && !has(s.colorOpenKey)) patch.colorOpenKey = null;
    if (s.highlightKey !== null && !has(s.highlightKey)) patch.highlightKey = null;
    this.store.set(patch);
  }

  // ---------------------------------------------------------------------------
  // Store reactions

  protected onStoreChange(next: EditorUiState, prev: EditorUiState): void {
    const changed = (k: keyof EditorUiState) => !Object.is(next[k], prev[k]);
    const ends = ['tool', 'currentKey', 'inspectorHidden', 'draftOpen', 'toolOverSelection', ...PANEL_KEYS] as (keyof EditorUiState)[];
    if (ends.some(changed)) this.doc.endMergeGroup();
    if (DISPLAY_KEYS.some(changed)) {
      this.applyDisplay();
      if (changed('displayMode') && isFinishedMode(next.displayMode) && !isFinishedMode(prev.displayMode) && this.props.finishedRedesign) {
        this.renderer?.zoomToFit();
      }
    }
    if (changed('showC2C') || changed('instructionsRow') || changed('instructionsOpen')) this.applyLineOverlays();
    if (changed('progressOpen')) {
      this.trackingToastShown = false;
      this.props.onTrackingLockChange?.(this.trackingHolds());
    }
    if (changed('highlightKey')) this.renderer?.setHighlight(next.highlightKey);
    if (changed('spotlightOn') || (next.spotlightOn && changed('currentKey'))) this.applySpotlight();
    const opened = SIDE_PANEL_KEYS.filter((k) => next[k] && !prev[k]);
    if (opened.length > 0) {
      const patch: Partial<EditorUiState> = {};
      if (next.notesOpen && !opened.includes('notesOpen')) patch.notesOpen = false;
      if (next.inspectorHidden) patch.inspectorHidden = false;
      this.store.set(patch);
    }
    if (changed('addColorOpen') && !next.addColorOpen && this.pendingAddFill) {
      // The dialog may add its colour just after it closes; give it that moment.
      queueMicrotask(() => {
        this.takeAddedColor();
        this.pendingAddFill = null;
      });
    }
    if (changed('cursor')) this.renderer?.setCellCursor(next.cursor);
    if (changed('tool') && prev.tool === 'pick' && next.pickTarget.kind !== 'current') this.store.set({ pickTarget: { kind: 'current' } });
    if (['tool', 'currentKey', 'mirror', 'brushSize'].some((k) => changed(k as keyof EditorUiState))) this.renderer?.setGhost(null);
    this.markStatus();
  }

}
