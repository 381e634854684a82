/**
 * The editor controller: the only place the editor changes the chart. Tools,
 * commands, panels and menus call its operations; it turns them into document
 * edits inside transactions, keeps the renderer in step with the document and
 * the UI store, reports status to the host and shows toasts.
 */
import {
  allowsNoStitchMarks, layerStackOf, orderedPalette, rowColumnNumbering, selectionContains, shownColumnNumber, shownRowNumber, unionSelection,
  subtractSelection, selectRect, isEmptySelection, type ChartDocument,
} from '../../core';
import { fractionalCellToPoint, pinchZoom, toRotated } from '../../render';
import { buildContextMenu } from './context-menu';
import type { EditorHostInputs } from '../host';
import type { Contact, PointerSession, SquareHit } from './session';
import { ControllerBase, HUNDRED_PERCENT_PX, type ControllerOptions } from './controller-base';
import { ToolRegistry } from '../tools/registry';
import type { ToolHost } from '../tools/tool-host';
import { turnHandleAt, type Point, type TurnHandleSpot } from './surroundings';
import { SIDE_PANEL_KEYS, type EditorUiState, type MirrorMode, type ToolId } from '../ui-store';

export const BRUSH_SIZES = [1, 2, 3, 5, 10] as const;
export const ZOOM_FACTOR = 1.25;
export const READABLE_PX = 6;
const CURSOR_MARGIN_PX = 24;
const ADVANCED_ONLY: readonly ToolId[] = ['shapes', 'gradient', 'fractional', 'backstitch', 'border'];
const PAINT_TOOLS: readonly ToolId[] = ['draw', 'fill', 'erase', 'shapes'];
/** Tools whose sessions take a pen's eraser end themselves. */
const ERASER_AWARE: readonly ToolId[] = ['noStitch', 'fractional', 'backstitch'];

export { HUNDRED_PERCENT_PX, defaultCurrentKey, type ControllerOptions } from './controller-base';
export { memoryClipboard, type ClipboardHolder } from './clipboard-holder';
export type { FloatHandle, ToolHooks } from '../tools/tool-host';

/** -1, 0 or 1; anything that is not a number counts as 0. */
const direction = (step: number): number => (step > 0 ? 1 : step < 0 ? -1 : 0);

export class EditorController extends ControllerBase implements ToolHost {
  private readonly tools: ToolRegistry;

  constructor(doc: ChartDocument, props: EditorHostInputs, options: ControllerOptions = {}) {
    super(doc, props, options);
    this.tools = new ToolRegistry(this);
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
    // Pointer squares are found from the canvas's place on the page, kept between reads: a canvas that changed
    // size has moved or stretched under it (a bar above it came or went), and a stroke would paint beside the pointer.
    r.refreshClientRect?.();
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
  protected guardSession(step: () => void): void {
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

  protected endSession(): void {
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
