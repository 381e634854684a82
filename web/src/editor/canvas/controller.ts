/**
 * The editor controller: the only place the editor changes the chart. Tools,
 * commands, panels and menus call its operations; it turns them into document
 * edits inside transactions, keeps the renderer in step with the document and
 * the UI store, reports status to the host and shows toasts.
 */
import {
  allowsNoStitchMarks, isCoreError, isWorkedInRows, layerStackOf, orderedPalette, paletteEntry, relabelEdit,
  rowColumnNumbering, selectionContains, setCells, shownColumnNumber, shownRowNumber, unionSelection, subtractSelection, selectRect,
  isEmptySelection, type ChangeNotice, type ChartDocument, type Edit, type Pattern, type SettleMode,
} from '../../core';
import { fractionalCellToPoint, pinchZoom, toRotated, type Viewport } from '../../render';
import { memoryClipboard, type ClipboardHolder } from './clipboard-holder';
import { buildContextMenu } from './context-menu';
import { DEFAULT_EDITOR_SETTINGS, type EditorHostInputs, type EditorStatus, type HostToastAction, type MessageVars } from '../host';
import { backgroundKeyOf } from '../paint-colors';
import { HintThrottle, hintForRefusal, routePaintLayer, type PaintHint } from './paint-layer';
import { CountCache, layerCount, sourceOf, type EditorRenderer } from './renderer-link';
import type { Contact, PointerSession, SquareHit } from './session';
import { ToolRegistry } from '../tools/registry';
import type { FloatHandle, ToolHooks, ToolHost } from '../tools/tool-host';
import { turnHandleAt, type Point, type TurnHandleSpot } from './surroundings';
import {
  createUiStore, defaultUiState, PANEL_KEYS, SIDE_PANEL_KEYS, type EditorUiState, type MirrorMode, type ToolId, type UiStore,
} from '../ui-store';

export const BRUSH_SIZES = [1, 2, 3, 5, 10] as const;
export const ZOOM_FACTOR = 1.25;
/** 100 % is 16 screen pixels for the smaller side of a square. */
export const HUNDRED_PERCENT_PX = 16;
export const READABLE_PX = 6;
const TOAST_MS = 5000;
const TOAST_WITH_ACTION_MS = 8000;
const CURSOR_MARGIN_PX = 24;
const ADVANCED_ONLY: readonly ToolId[] = ['shapes', 'gradient', 'fractional', 'backstitch', 'border'];
const PAINT_TOOLS: readonly ToolId[] = ['draw', 'fill', 'erase', 'shapes'];
/** Tools whose sessions take a pen's eraser end themselves. */
const ERASER_AWARE: readonly ToolId[] = ['noStitch', 'fractional', 'backstitch'];
const LAYER_REASONS = ['top', 'bottom', 'noBelow', 'belowIsText', 'ownLayer', 'photo', 'hidden', 'belowLocked', 'onlyOne', 'lastLayer', 'limit'];
const DISPLAY_KEYS: readonly (keyof EditorUiState)[] = ['displayMode', 'showGrid', 'finishedGrid', 'rulers', 'finishedRulers', 'majorEvery', 'rulerUnits', 'showNoStitch'];

export { memoryClipboard, type ClipboardHolder } from './clipboard-holder';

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

export type { FloatHandle, ToolHooks } from '../tools/tool-host';

/** The first colour in display order that is not the background, else the first, else 0. */
export function defaultCurrentKey(pattern: Pattern, background: number): number {
  const ordered = orderedPalette(pattern);
  return (ordered.find((e) => e.key !== background) ?? ordered[0])?.key ?? 0;
}

/** -1, 0 or 1; anything that is not a number counts as 0. */
const direction = (step: number): number => (step > 0 ? 1 : step < 0 ? -1 : 0);
const isFinishedMode = (mode: string) => mode === 'virtual' || mode === 'virtualSymbols';
const defaultRequestFrame = (run: () => void) => {
  if (typeof requestAnimationFrame === 'function') requestAnimationFrame(() => run());
  else setTimeout(run, 0);
};

export class EditorController implements ToolHost {
  readonly store: UiStore;
  readonly hooks: ToolHooks = { undo: [], redo: [], escape: [], contact: [], arrow: [], notices: [], hover: [] };
  private readonly tools: ToolRegistry;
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
  private fitPadding = 48;
  private bottomInset = 0;
  viewTouched = false;
  panMode = false;
  panDragging = false;

  private session: PointerSession | null = null;
  private sessionIsPaint = false;
  private contactType: Contact['type'] = 'mouse';
  private readonly requestFrame: (run: () => void) => void;
  private readonly clock: () => number;
  private readonly setTimer: (run: () => void, ms: number) => unknown;
  private readonly clearTimer: (handle: unknown) => void;
  private readonly copyTextFn: ((text: string) => Promise<void>) | null;
  private readonly reducedMotion: () => boolean;
  private readonly penMemory: { seen: boolean };
  private readonly counts: CountCache;
  private readonly hints: HintThrottle;
  private readonly viewListeners = new Set<() => void>();
  private unsubscribers: (() => void)[] = [];
  private connected = false;
  private frameQueued = false;
  private flushedThisFrame = false;
  private statusDirty = false;
  private viewChanged = false;
  private statusText: string | null = null;
  private toastTimer: unknown = null;
  private toastSeq = 0;
  private trackingToastShown = false;
  private pinchFrom: Viewport | null = null;
  private flashUntil = -Infinity;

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
    this.counts = new CountCache(this.clock);
    this.hints = new HintThrottle();
    const pattern = doc.pattern;
    const initial = defaultUiState();
    initial.currentKey = defaultCurrentKey(pattern, this.background());
    initial.displayMode = pattern.craft === 'crossStitch' ? 'blocksSymbols' : 'blocks';
    this.store = createUiStore(initial);
    this.tools = new ToolRegistry(this);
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

  private leaveAdvanced(): void {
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
  /** Squares of a colour in the chart (throttled during a stroke). */
  colorCount(key: number): number {
    return this.counts.countOf(this.doc, key);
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
  private readOnlyNow(): boolean {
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

  private frame(): void {
    this.frameQueued = false;
    this.flushedThisFrame = false;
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

  /** Listeners of view changes (panels that follow the view, the canvas cursor). */
  onView(listener: () => void): () => void {
    this.viewListeners.add(listener);
    return () => this.viewListeners.delete(listener);
  }

  private touchView(): void {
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
    if (square || key) colorUnderPointer = { key, count: key ? this.counts.countOf(this.doc, key) : 0 };
    const size = this.renderer?.cellScreenSize();
    const side = size ? Math.min(size.width, size.height) : 0;
    const sel = this.doc.selection;
    const status: EditorStatus = {
      toolId: s.tool,
      cursor: square ? { row: shownRowNumber(numbering, rows, square.row), col: shownColumnNumber(numbering, cols, square.col) } : null,
      colorUnderPointer,
      zoomPercent: Math.round((side / HUNDRED_PERCENT_PX) * 100),
      selection: sel && !isEmptySelection(sel) ? { cols: sel.cols, rows: sel.rows } : null,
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
    this.markStatus();
  }

  applyDisplay(): void {
    const r = this.renderer;
    if (!r) return;
    const s = this.store.get();
    const pattern = this.doc.pattern;
    const finished = isFinishedMode(s.displayMode);
    const units = s.rulerUnits;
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
      fitInsetTop: finished && this.props.finishedRedesign ? 60 : 0,
      fitInsetBottom: this.bottomInset,
      fitPadding: this.fitPadding,
      reducedMotion: this.reducedMotion() || this.now() >= this.flashUntil,
    });
  }

  private applySelection(): void {
    const sel = this.doc.selection;
    this.renderer?.setSelection(sel && !isEmptySelection(sel) ? { bounds: { col: sel.col, row: sel.row, cols: sel.cols, rows: sel.rows }, mask: sel.mask } : null);
  }

  /** Corner-to-corner guides, or the row (column, for side-to-side work) the instructions are on. */
  private applyLineOverlays(): void {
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

  private applySpotlight(): void {
    const s = this.store.get();
    const entry = paletteEntry(this.doc.pattern, s.currentKey);
    this.renderer?.setSpotlight(s.spotlightOn && entry ? { key: entry.key, rgb: this.props.spotlightColor?.value ?? entry.rgb } : null);
  }

  private onNotices(notices: ChangeNotice[]): void {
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
          r?.invalidatePalette();
          this.fixColorKeys();
          this.applyDisplay();
          if (this.pendingAddFill) queueMicrotask(() => this.takeAddedColor());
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
    for (const hook of this.hooks.notices) hook(notices);
    this.markStatus();
  }

  private clampSquares(): void {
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
  private pendingAddFill: { squares: number[]; known: Set<number> } | null = null;

  /** Fills the squares with the next colour added to the palette, if one is added while the dialog is open. */
  fillWithAddedColor(squares: number[]): void {
    this.pendingAddFill = { squares, known: new Set(this.doc.pattern.palette.map((e) => e.key)) };
    this.store.set({ addColorOpen: true, addColorSeed: null });
  }

  private takeAddedColor(): void {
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

  private fixColorKeys(): void {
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

  private onStoreChange(next: EditorUiState, prev: EditorUiState): void {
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

  // ---------------------------------------------------------------------------
  // View operations

  private centre(): { x: number; y: number } {
    const vp = this.renderer?.getViewport();
    return { x: (vp?.width ?? 0) / 2, y: (vp?.height ?? 0) / 2 };
  }
  private aspectFactor(): number {
    return Math.min(1, this.doc.pattern.grid.cellAspect || 1);
  }

  /** A chart point (in squares, fractions allowed) in the canvas's CSS pixels, following the view's quarter turns. */
  viewPointOf(col: number, row: number): Point | null {
    const vp = this.renderer?.getViewport();
    if (!vp) return null;
    const p = fractionalCellToPoint(col, row, vp, this.doc.pattern.grid.cellAspect || 1);
    const [x, y] = toRotated(p.x, p.y, vp.rotation, vp.width, vp.height);
    return { x, y };
  }

  /** The corners of the pasted piece on screen, the first two its top edge; null without one. */
  pieceOutlineOnScreen(): Point[] | null {
    const piece = this.tools.piece();
    if (!piece) return null;
    const corners = piece.outline().map(([c, r]) => this.viewPointOf(c, r));
    return corners.every((p): p is Point => p !== null) ? corners : null;
  }

  /** The turn handle, computed on demand: a pasted piece on an editable chart has one. */
  turnHandle(): TurnHandleSpot | null {
    const piece = this.tools.piece();
    const corners = this.pieceOutlineOnScreen();
    if (!piece || !corners || !this.canEdit()) return null;
    return turnHandleAt('piece', corners, piece.angle);
  }

  zoomPercent(): number {
    const size = this.renderer?.cellScreenSize();
    return size ? (Math.min(size.width, size.height) / HUNDRED_PERCENT_PX) * 100 : 100;
  }
  zoomPercentLimits(): { min: number; max: number } {
    const lim = this.renderer?.getZoomLimits() ?? { min: 0.5, max: 400 };
    const k = (this.aspectFactor() * 100) / HUNDRED_PERCENT_PX;
    return { min: lim.min * k, max: lim.max * k };
  }
  zoomIn(): void {
    this.zoomBy(ZOOM_FACTOR);
  }
  zoomOut(): void {
    this.zoomBy(1 / ZOOM_FACTOR);
  }
  private zoomBy(factor: number): void {
    const r = this.renderer;
    if (!r) return;
    const c = this.centre();
    r.zoomAt(factor, c.x, c.y);
    this.touchView();
  }
  zoomFit(): void {
    this.renderer?.zoomToFit();
    this.viewTouched = false;
    this.viewChanged = true;
    this.markStatus();
  }
  zoom100(): void {
    this.renderer?.setZoom(HUNDRED_PERCENT_PX / this.aspectFactor());
    this.touchView();
  }
  actualSize(): void {
    this.renderer?.zoom100();
    this.touchView();
  }
  setZoomPercent(percent: number): void {
    if (!Number.isFinite(percent) || percent <= 0) return;
    this.renderer?.setZoom(((percent / 100) * HUNDRED_PERCENT_PX) / this.aspectFactor());
    this.touchView();
  }
  zoomSelection(): void {
    const sel = this.doc.selection;
    if (!sel || isEmptySelection(sel)) {
      this.toast(this.t('editor.selectFirst'));
      return;
    }
    this.renderer?.zoomToSelection({ col: sel.col, row: sel.row, cols: sel.cols, rows: sel.rows });
    this.touchView();
  }
  zoomToReadable(): void {
    this.renderer?.setZoom(READABLE_PX);
    this.store.set({ tinyBlocksDismissed: false });
    this.touchView();
  }
  zoomToSymbols(minSymbolCellPx = 10): void {
    this.setZoomPercent(((minSymbolCellPx + 0.5) / HUNDRED_PERCENT_PX) * 100);
  }
  panBy(dx: number, dy: number): void {
    if (!Number.isFinite(dx) || !Number.isFinite(dy)) return;
    this.renderer?.panBy(dx, dy);
    this.touchView();
  }
  panQuarter(dx: number, dy: number): void {
    const vp = this.renderer?.getViewport();
    if (!vp) return;
    this.panBy((dx * vp.width) / 4, (dy * vp.height) / 4);
  }
  zoomAt(factor: number, x: number, y: number): void {
    if (!(factor > 0) || !Number.isFinite(factor) || !Number.isFinite(x) || !Number.isFinite(y)) return;
    this.renderer?.zoomAt(factor, x, y);
    this.touchView();
  }
  pinchStart(): void {
    this.pinchFrom = this.renderer?.getViewport() ?? null;
  }
  pinch(start: { center: { x: number; y: number }; distance: number }, current: { center: { x: number; y: number }; distance: number }): void {
    const r = this.renderer, from = this.pinchFrom;
    if (!r || !from) return;
    const next = pinchZoom({
      startDistance: start.distance, distance: current.distance, startCenter: start.center, center: current.center,
      startZoom: from.zoom, startOriginX: from.originX, startOriginY: from.originY, limits: r.getZoomLimits(),
    });
    r.setViewport(next);
    this.touchView();
  }
  pinchEnd(): void {
    this.pinchFrom = null;
  }

  /** The room around a fitted chart: 48 px in the regular layout, 24 in the smaller ones. */
  setFitPadding(px: number): void {
    if (!Number.isFinite(px) || px < 0 || px === this.fitPadding) return;
    this.fitPadding = px;
    this.applyDisplay();
  }

  /** How far the zoom control overlaps the canvas bottom; a change refits unless the user moved the view. */
  setBottomInset(px: number): void {
    const inset = Number.isFinite(px) && px > 0 ? px : 0;
    if (inset === this.bottomInset) return;
    this.bottomInset = inset;
    this.applyDisplay();
    if (!this.viewTouched) this.renderer?.zoomToFit();
    this.viewChanged = true;
    this.markStatus();
  }

  /** The canvas changed size: the chart is fitted again until the user moves the view. */
  canvasResized(width: number, height: number, dpr: number, device?: { width: number; height: number }): void {
    const r = this.renderer;
    if (!r) return;
    r.resize(width, height, dpr, device?.width, device?.height);
    if (!this.viewTouched) r.zoomToFit();
    this.viewChanged = true;
    this.markStatus();
  }

  setHighlight(key: number | null): void {
    this.store.set({ highlightKey: key });
    if (key !== null && !this.reducedMotion()) {
      this.flashUntil = this.now() + 1500;
      this.applyDisplay();
      this.renderer?.flashColor(key, { times: 2 });
      this.setTimer(() => this.applyDisplay(), 1500);
    }
  }
  toggleHighlight(key?: number): void {
    const k = key ?? this.store.get().currentKey;
    this.setHighlight(this.store.get().highlightKey === k ? null : k);
  }
  toggleSpotlight(): void {
    this.store.set((s) => ({ spotlightOn: !s.spotlightOn }));
  }

  // ---------------------------------------------------------------------------
  // Tools and colours

  setTool(tool: ToolId, options: { keepPanel?: boolean } = {}): void {
    const s = this.store.get();
    const craft = this.doc.pattern.craft;
    if (!this.advanced && ADVANCED_ONLY.includes(tool)) return;
    if (tool === 'gradient' && !this.props.gradientsEnabled) return;
    if (tool === 'noStitch' && !allowsNoStitchMarks(craft)) return;
    if ((tool === 'fractional' || tool === 'backstitch') && craft !== 'crossStitch') return;
    if (tool === s.tool) {
      if (tool === 'erase') this.toggleEraser();
      return;
    }
    this.doc.endMergeGroup();
    this.cancelSession();
    if (tool !== 'select') this.placeFloat();
    const patch: Partial<EditorUiState> = { tool };
    if (!options.keepPanel) for (const k of SIDE_PANEL_KEYS) if (s[k]) patch[k] = false;
    if (tool === 'pick') patch.toolBeforePick = s.tool;
    if (tool === 'erase') patch.toolBeforeErase = s.tool;
    if (tool === 'draw' || tool === 'fill' || tool === 'shapes') patch.lastPaintTool = tool;
    if (tool === 'text' && !s.textSpec.key) patch.textSpec = { ...s.textSpec, key: s.currentKey };
    if (tool === 'border' && !s.borderSpec.key) patch.borderSpec = { ...s.borderSpec, key: s.currentKey };
    patch.announce = this.t('editor.tool.announce', { tool: this.t(`editor.tool.${tool}`) });
    this.store.set(patch);
  }

  toggleEraser(): void {
    const s = this.store.get();
    if (s.tool === 'erase') {
      const back = s.toolBeforeErase === 'erase' ? s.lastPaintTool : s.toolBeforeErase;
      this.setTool(back, { keepPanel: true });
      return;
    }
    this.placeFloat();
    this.setTool('erase', { keepPanel: true });
  }

  stepBrushSize(step: number): void {
    const at = Math.max(0, BRUSH_SIZES.indexOf(this.store.get().brushSize as (typeof BRUSH_SIZES)[number]));
    const n = BRUSH_SIZES[Math.min(BRUSH_SIZES.length - 1, Math.max(0, at + direction(step)))]!;
    this.store.set({ brushSize: n, announce: this.t('editor.brush.size', { n }) });
  }

  toggleMirror(): void {
    const s = this.store.get();
    this.setMirror(s.mirror === 'off' ? s.lastMirror : 'off');
  }
  setMirror(mirror: MirrorMode): void {
    this.store.set(mirror === 'off' ? { mirror } : { mirror, lastMirror: mirror });
  }

  selectColor(key: number): void {
    const pattern = this.doc.pattern;
    if (!pattern.palette.some((e) => e.key === key)) return;
    const s = this.store.get();
    if (key !== s.currentKey) this.store.set({ currentKey: key, lastKey: s.currentKey !== 0 ? s.currentKey : s.lastKey });
    const tool = this.store.get().tool;
    const sel = this.doc.selection;
    if (tool === 'erase' || tool === 'pick' || tool === 'noStitch' || (tool === 'select' && (!sel || isEmptySelection(sel)))) {
      this.placeFloat();
      this.setTool(this.store.get().lastPaintTool, { keepPanel: true });
    }
  }
  swapColors(): void {
    const s = this.store.get();
    if (s.lastKey === null || !this.doc.pattern.palette.some((e) => e.key === s.lastKey)) return;
    this.store.set({ currentKey: s.lastKey, lastKey: s.currentKey !== 0 ? s.currentKey : null });
  }
  stepColor(step: number): void {
    const ordered = orderedPalette(this.doc.pattern);
    if (ordered.length === 0) return;
    const at = ordered.findIndex((e) => e.key === this.store.get().currentKey);
    const next = ordered[(((at < 0 ? 0 : at + direction(step)) % ordered.length) + ordered.length) % ordered.length]!;
    this.selectColor(next.key);
  }
  selectColorAt(n: number): void {
    const entry = orderedPalette(this.doc.pattern)[n - 1];
    if (entry) this.selectColor(entry.key);
  }

  fillAt(col: number, row: number, everywhere: boolean): boolean {
    return this.tools.at('fill', col, row, { explicit: true, everywhere });
  }
  pickAt(col: number, row: number, explicit: boolean): void {
    this.tools.at('pick', col, row, { explicit, everywhere: false });
  }

  // ---------------------------------------------------------------------------
  // Escape

  escape(): boolean {
    const s = this.store.get();
    if (s.contextMenu) {
      this.closeContextMenu();
      return true;
    }
    if (this.session) {
      this.cancelSession();
      return true;
    }
    for (const step of this.hooks.escape) if (step()) return true;
    if (this.float) {
      this.cancelFloat();
      return true;
    }
    if (s.highlightKey !== null) {
      this.store.set({ highlightKey: null });
      return true;
    }
    if (s.tool === 'pick') {
      this.setTool(s.toolBeforePick === 'pick' ? s.lastPaintTool : s.toolBeforePick, { keepPanel: true });
      return true;
    }
    if (this.doc.selection) {
      this.doc.setSelection(null);
      return true;
    }
    if (s.colorOpenKey !== null) {
      this.store.set({ colorOpenKey: null });
      return true;
    }
    return false;
  }

  // ---------------------------------------------------------------------------
  // Keyboard cursor

  /** The square at the middle of the view (of the chart without a view). */
  viewCentre(): { col: number; row: number } {
    return this.viewCentreSquare();
  }

  private viewCentreSquare(): { col: number; row: number } {
    const { cols, rows } = this.doc.pattern.grid;
    const range = this.renderer?.visibleRange();
    if (range && range.col1 > range.col0 && range.row1 > range.row0) {
      return { col: Math.floor((range.col0 + range.col1 - 1) / 2), row: Math.floor((range.row0 + range.row1 - 1) / 2) };
    }
    return { col: Math.floor((cols - 1) / 2), row: Math.floor((rows - 1) / 2) };
  }

  cursorStart(): { col: number; row: number } {
    return this.store.get().cursor ?? this.hovered ?? this.lastTapped ?? this.viewCentreSquare();
  }

  private selectionAnchor: { col: number; row: number } | null = null;

  arrowKey(dx: number, dy: number, shift: boolean): void {
    const step = shift ? 10 : 1;
    for (const hook of this.hooks.arrow) if (hook(dx * step, dy * step, shift, this.selectionAnchor !== null)) return;
    if (shift && this.store.get().tool === 'select') {
      const from = this.cursorStart();
      this.placeFloat();
      this.selectionAnchor ??= from;
      const to = this.moveCursor(dx, dy, 1);
      const { cols, rows } = this.doc.pattern.grid;
      const a = this.selectionAnchor;
      this.doc.setSelection(selectRect(Math.min(a.col, to.col), Math.min(a.row, to.row), Math.max(a.col, to.col), Math.max(a.row, to.row), cols, rows));
      return;
    }
    this.moveCursor(dx, dy, step);
  }

  moveCursor(dx: number, dy: number, step = 1): { col: number; row: number } {
    const from = this.cursorStart();
    const to = { col: from.col + dx * step, row: from.row + dy * step };
    return this.setCursor(to.col, to.row);
  }

  cursorTo(where: 'rowStart' | 'rowEnd' | 'topLeft' | 'bottomRight'): void {
    const { cols, rows } = this.doc.pattern.grid;
    const at = this.cursorStart();
    if (where === 'rowStart') this.setCursor(0, at.row);
    else if (where === 'rowEnd') this.setCursor(cols - 1, at.row);
    else if (where === 'topLeft') this.setCursor(0, 0);
    else this.setCursor(cols - 1, rows - 1);
  }

  pageCursor(towards: number): void {
    const range = this.renderer?.visibleRange();
    const page = range ? Math.max(1, range.row1 - range.row0 - 1) : 10;
    this.moveCursor(0, direction(towards), page);
  }

  setCursor(col: number, row: number): { col: number; row: number } {
    const pattern = this.doc.pattern;
    const { cols, rows } = pattern.grid;
    const whole = (v: number) => (Number.isFinite(v) ? Math.trunc(v) : 0);
    const at = { col: Math.min(cols - 1, Math.max(0, whole(col))), row: Math.min(rows - 1, Math.max(0, whole(row))) };
    this.lastTapped = at;
    this.scrollIntoView(at);
    const key = pattern.cells[at.row * cols + at.col]!;
    const numbering = rowColumnNumbering(pattern);
    this.store.set({
      cursor: at,
      announce: this.t('editor.cursor.announce', {
        row: shownRowNumber(numbering, rows, at.row),
        col: shownColumnNumber(numbering, cols, at.col),
        color: key ? this.colorName(key) : this.t('editor.cursor.noStitch'),
      }),
    });
    return at;
  }

  private scrollIntoView(at: { col: number; row: number }): void {
    const r = this.renderer;
    if (!r) return;
    const vp = r.getViewport();
    const box = r.clientRectForCell(at.col, at.row);
    const origin = r.clientRectForCell(0, 0);
    const vpLeft = origin.left - vp.originX, vpTop = origin.top - vp.originY;
    const x0 = box.left - vpLeft, y0 = box.top - vpTop;
    let dx = 0, dy = 0;
    if (x0 < CURSOR_MARGIN_PX) dx = CURSOR_MARGIN_PX - x0;
    else if (x0 + box.width > vp.width - CURSOR_MARGIN_PX) dx = vp.width - CURSOR_MARGIN_PX - (x0 + box.width);
    if (y0 < CURSOR_MARGIN_PX) dy = CURSOR_MARGIN_PX - y0;
    else if (y0 + box.height > vp.height - CURSOR_MARGIN_PX) dy = vp.height - CURSOR_MARGIN_PX - (y0 + box.height);
    if (dx || dy) {
      r.panBy(dx, dy);
      this.viewChanged = true;
    }
  }

  /** Enter: the tool acts at the keyboard cursor. */
  applyAtCursor(): void {
    const at = this.store.get().cursor ?? this.setCursor(this.cursorStart().col, this.cursorStart().row);
    if (this.trackingHolds()) {
      this.props.progress?.tap?.(at);
      return;
    }
    if (this.float) {
      this.placeFloat();
      return;
    }
    const tool = this.store.get().tool;
    if (this.tools.actsAt(tool)) {
      this.tools.at(tool, at.col, at.row, { explicit: true, everywhere: this.store.get().fillEverywhere });
      return;
    }
    switch (tool) {
      case 'select': {
        const { cols, rows } = this.doc.pattern.grid;
        const square = selectRect(at.col, at.row, at.col, at.row, cols, rows);
        const sel = this.doc.selection;
        if (sel && selectionContains(sel, at.col, at.row)) this.doc.setSelection(subtractSelection(sel, square));
        else this.doc.setSelection(sel ? unionSelection(sel, square) : square);
        this.selectionAnchor = at;
        return;
      }
      default:
        return;
    }
  }

  // ---------------------------------------------------------------------------
  // Context menus

  openContextMenu(square: { col: number; row: number } | null, x: number, y: number, returnFocus: HTMLElement | null = null): void {
    const menu = buildContextMenu(this, square, x, y, returnFocus);
    if (!menu) return;
    if (this.props.showContextMenu) {
      this.props.showContextMenu(menu.host);
      return;
    }
    this.store.set({ contextMenu: menu.own });
  }

  openContextMenuAtCursor(returnFocus: HTMLElement | null = null): void {
    const r = this.renderer;
    const cursor = this.store.get().cursor;
    const sel = this.doc.selection;
    const square = cursor ?? (sel && !isEmptySelection(sel) ? { col: sel.col, row: sel.row } : null) ?? this.viewCentreSquare();
    const box = r?.clientRectForCell(square.col, square.row);
    this.openContextMenu(square, box ? box.left + box.width / 2 : 0, box ? box.top + box.height / 2 : 0, returnFocus);
  }

  closeContextMenu(): void {
    this.store.set({ contextMenu: null });
    this.renderer?.setInsertionPreview(null);
  }

  // ---------------------------------------------------------------------------
  // Pointer input (from the canvas gestures)

  fingerMode(): 'draw' | 'navigate' {
    const mode = this.settings.fingerInput;
    if (mode === 'auto') return this.penMemory.seen ? 'navigate' : 'draw';
    return mode;
  }
  wheelMode(): 'zoom' | 'scroll' {
    return this.settings.wheel === 'zoom' ? 'zoom' : 'scroll';
  }
  penSeen(): void {
    this.penMemory.seen = true;
  }
  get hasSession(): boolean {
    return this.session !== null;
  }

  /** The square under a client point; outside the chart the unclamped square with inside false. */
  hitAt(clientX: number, clientY: number): (SquareHit & { inside: boolean }) | null {
    const r = this.renderer;
    if (!r) return null;
    const hit = r.cellAtClientPoint(clientX, clientY);
    if (hit) return { ...hit, inside: true };
    const origin = r.clientRectForCell(0, 0);
    if (!(origin.width > 0) || !(origin.height > 0)) return null;
    return {
      col: Math.floor((clientX - origin.left) / origin.width),
      row: Math.floor((clientY - origin.top) / origin.height),
      fx: 0.5,
      fy: 0.5,
      inside: false,
    };
  }

  contactStart(contact: Contact): boolean {
    this.contactType = contact.type;
    this.selectionAnchor = null;
    this.store.set({ contextMenu: null, cursor: null });
    const hit = this.hitAt(contact.clientX, contact.clientY);
    const s = this.store.get();
    if (!hit || !hit.inside) {
      if (s.tool === 'select' && !contact.shift && !contact.alt) {
        this.placeFloat();
        this.doc.setSelection(null);
      }
      return false;
    }
    this.lastTapped = { col: hit.col, row: hit.row };
    if (this.trackingHolds()) {
      this.props.progress?.tap?.({ col: hit.col, row: hit.row });
      if (s.tool !== 'pick' && s.tool !== 'select' && !this.trackingToastShown) {
        this.trackingToastShown = true;
        this.toast(this.t('toast.trackingLocked'));
      }
      return false;
    }
    for (const step of this.hooks.contact) {
      const answer = step(contact, hit);
      if (answer !== undefined) return this.beginSession(answer, false);
    }
    const penEraser = contact.type === 'pen' && contact.eraser;
    if (contact.alt && PAINT_TOOLS.includes(s.tool)) return this.beginSession(this.tools.start('pick', contact, hit), false);
    if (s.tool === 'pick' || s.tool === 'select') return this.beginSession(this.tools.start(s.tool, contact, hit), false);
    if (this.blockedEdit()) return false;
    this.placeFloat();
    if (!PAINT_TOOLS.includes(s.tool) && (!penEraser || ERASER_AWARE.includes(s.tool))) return this.beginSession(this.tools.start(s.tool, contact, hit), false);
    if (this.textAboveActive(hit)) return false;
    let inner: PointerSession | null = null;
    try {
      this.doc.beginTransaction(this.t('editor.history.addedLayer'), 'setCells');
      if (this.routeForPainting()) {
        inner = this.tools.start(penEraser ? 'erase' : s.tool, contact, hit);
      }
    } catch (err) {
      this.unwindTransactions();
      if (this.explainRefusal(err)) return false;
      throw err;
    }
    if (!inner) {
      this.doc.cancel();
      return false;
    }
    this.renderer?.setGhost(null);
    return this.beginSession(inner, true);
  }

  /** A press on words of a text layer above the active layer asks to change the words instead. */
  private textAboveActive(hit: SquareHit): boolean {
    const stack = layerStackOf(this.doc.pattern);
    if (!stack) return false;
    const index = hit.row * stack.cols + hit.col;
    const top = stack.sourceIndexAt(index);
    const active = this.doc.activeLayerId ? stack.indexOf(this.doc.activeLayerId) : -1;
    const layer = top >= 0 ? stack.layers[top] : undefined;
    if (!layer || layer.kind !== 'text' || top <= active) return false;
    this.showPaintHint({ reason: 'text', layerId: layer.id, layerName: layer.name });
    return true;
  }

  private beginSession(session: PointerSession | null, paint: boolean): boolean {
    if (!session) return false;
    this.session = session;
    this.sessionIsPaint = paint;
    this.markStatus();
    return true;
  }

  /** Runs a session step; a refusal or failure ends the session with its transactions cancelled. */
  private guardSession(step: () => void): void {
    try {
      step();
    } catch (err) {
      this.session = null;
      this.sessionIsPaint = false;
      this.unwindTransactions();
      this.renderer?.setStroke(null);
      if (!this.explainRefusal(err)) throw err;
    }
  }

  private unwindTransactions(): void {
    while (this.doc.inTransaction) this.doc.cancel();
  }

  contactSample(clientX: number, clientY: number, predicted: boolean): void {
    const session = this.session;
    if (!session) return;
    const hit = this.hitAt(clientX, clientY);
    if (!hit) return;
    this.guardSession(() => session.sample(hit.col, hit.row, hit.fx, hit.fy, hit.inside, predicted));
    if (!predicted && hit.inside) {
      this.hovered = { col: hit.col, row: hit.row };
      this.lastTapped = this.hovered;
    }
  }

  /**
   * The adapter has handed over this event's samples. The first batch of a
   * frame is applied at once, so the renderer paints it in the coming frame
   * rather than the one after; later batches wait for the controller frame,
   * keeping to one edit per frame.
   */
  contactFrame(): void {
    if (!this.flushedThisFrame && this.session) {
      this.flushedThisFrame = true;
      this.guardSession(() => this.session?.flush());
    }
    this.queueFrame();
  }

  private endSession(): void {
    const session = this.session;
    if (!session) return;
    const paint = this.sessionIsPaint;
    this.guardSession(() => {
      session.flush();
      session.end();
      this.session = null;
      this.sessionIsPaint = false;
      if (paint) this.doc.commit();
    });
  }

  cancelSession(): void {
    const session = this.session;
    if (!session) return;
    const paint = this.sessionIsPaint;
    this.guardSession(() => {
      session.cancel();
      this.session = null;
      this.sessionIsPaint = false;
      if (paint) this.doc.cancel();
    });
    this.renderer?.setStroke(null);
  }

  contactEnd(): void {
    this.endSession();
    this.afterContact();
  }

  contactCancel(): void {
    this.cancelSession();
    this.afterContact();
  }

  private afterContact(): void {
    if (this.contactType === 'touch') {
      this.hovered = null;
      this.renderer?.setHover(null);
    }
    this.renderer?.setStroke(null);
    this.viewChanged = true;
    this.markStatus();
  }

  hover(clientX: number, clientY: number): void {
    const hit = this.hitAt(clientX, clientY);
    const square = hit && hit.inside ? { col: hit.col, row: hit.row } : null;
    for (const hook of this.hooks.hover) hook(hit && hit.inside ? hit : null);
    if (square?.col === this.hovered?.col && square?.row === this.hovered?.row) return;
    this.hovered = square;
    this.renderer?.setHover(square);
    this.viewChanged = true;
    this.markStatus();
  }

  hoverEnd(): void {
    for (const hook of this.hooks.hover) hook(null);
    if (!this.hovered) return;
    this.hovered = null;
    this.renderer?.setHover(null);
    this.markStatus();
  }

  multiTap(count: number): void {
    if (count === 2) this.undo();
    else if (count === 3) this.redo();
  }

  /** The element focus returns to when a menu closes (the canvas). */
  menuReturnFocus: HTMLElement | null = null;

  contextMenu(clientX: number, clientY: number): void {
    const hit = this.hitAt(clientX, clientY);
    if (this.session) this.cancelSession();
    this.openContextMenu(hit && hit.inside ? { col: hit.col, row: hit.row } : null, clientX, clientY, this.menuReturnFocus);
  }

  keyboardContextMenu(): void {
    this.openContextMenuAtCursor(this.menuReturnFocus);
  }

  panModeChanged(held: boolean): void {
    this.panMode = held;
    this.viewChanged = true;
    this.queueFrame();
  }

  panDragChanged(dragging: boolean): void {
    this.panDragging = dragging;
    this.viewChanged = true;
    this.queueFrame();
  }
}

