/**
 * Changing the chart's grid from the editor: a new size by anchor, trimming
 * empty edges, cropping to the selection, adding rows and columns around the
 * chart with a preview, inserting and deleting lines; and the small writes of
 * the chart's settings. Each is one undo step.
 */
import {
  chartLimits, craftInfo, deleteCols, deleteRows, insertCols, insertRows, isEmptySelection, relabelEdit, resizeCanvas, rowColumnNumbering,
  setCells, setCraft as setCraftEdit, setFabric as setFabricEdit, setInstructionSettings, setMeta, setUnits as setUnitsEdit,
  shownColumnNumber, shownRowNumber, type CanvasMargins, type RowNumbering, type Fabric, type Pattern, type Units,
} from '../../core';
import type { Viewport } from '../../render';
import type { ToolHost } from './tool-host';
import { backgroundKeyOf, clearColorOf } from '../paint-colors';
import { placeKeepingSelection } from './floats';

export interface Anchor {
  x: -1 | 0 | 1;
  y: -1 | 0 | 1;
}

export interface Margins {
  top: number;
  bottom: number;
  left: number;
  right: number;
}

export type LineKind = 'row' | 'col';
export type LineEdge = 'above' | 'below' | 'left' | 'right';

/** How a change of d lines is split between the two sides for an anchor (−1 start, 0 centre, 1 end). */
export function splitChange(d: number, anchor: -1 | 0 | 1): [number, number] {
  if (anchor === -1) return [0, d];
  if (anchor === 1) return [d, 0];
  const first = Math.trunc(d / 2);
  return [first, d - first];
}

/** Squares of the new grid that lie outside where the old grid landed. */
function newSquares(cols: number, rows: number, old: { col: number; row: number; cols: number; rows: number }): number[] {
  const out: number[] = [];
  for (let r = 0; r < rows; r++) {
    const inRows = r >= old.row && r < old.row + old.rows;
    for (let c = 0; c < cols; c++) if (!inRows || c < old.col || c >= old.col + old.cols) out.push(r * cols + c);
  }
  return out;
}

/** Grows (or crops) the canvas and gives the new squares the clear colour when it is not empty. */
function growCanvas(ctl: ToolHost, margins: CanvasMargins, label: string): void {
  const { cols, rows } = ctl.doc.pattern.grid;
  const { top = 0, left = 0 } = margins;
  ctl.doc.execute(relabelEdit(resizeCanvas(margins), label));
  const clear = clearColorOf(ctl.doc.pattern, ctl.doc.activeLayerId);
  if (clear === 0) return;
  const grid = ctl.doc.pattern.grid;
  const fresh = newSquares(grid.cols, grid.rows, { col: left, row: top, cols, rows });
  if (fresh.length) ctl.doc.execute(relabelEdit(setCells(fresh, clear), label));
}

const withinLimits = (cols: number, rows: number) =>
  Number.isInteger(cols) && Number.isInteger(rows) && cols >= 1 && rows >= 1 && cols <= chartLimits.maxCols && rows <= chartLimits.maxRows;

export function resizeChart(ctl: ToolHost, cols: number, rows: number, anchor: Anchor): boolean {
  if (!withinLimits(cols, rows)) return false;
  const grid = ctl.doc.pattern.grid;
  const dc = cols - grid.cols, dr = rows - grid.rows;
  if (dc === 0 && dr === 0) return false;
  const [left, right] = splitChange(dc, anchor.x);
  const [top, bottom] = splitChange(dr, anchor.y);
  const label = ctl.t('tools.history.changedSize', { cols, rows });
  return ctl.run(label, 'resizeCanvas', () => growCanvas(ctl, { top, bottom, left, right }, label));
}

/** The box of squares that are neither empty nor the clear colour; null when there are none. */
function designBox(pattern: Pattern, clear: number): { col: number; row: number; cols: number; rows: number } | null {
  const { cols, rows } = pattern.grid;
  let c0 = cols, c1 = -1, r0 = rows, r1 = -1;
  for (let r = 0; r < rows; r++) {
    for (let c = 0; c < cols; c++) {
      const v = pattern.cells[r * cols + c]!;
      if (v === 0 || v === clear) continue;
      if (c < c0) c0 = c;
      if (c > c1) c1 = c;
      if (r < r0) r0 = r;
      if (r > r1) r1 = r;
    }
  }
  return c1 < 0 ? null : { col: c0, row: r0, cols: c1 - c0 + 1, rows: r1 - r0 + 1 };
}

function cropTo(ctl: ToolHost, box: { col: number; row: number; cols: number; rows: number }, label: string): boolean {
  const { cols, rows } = ctl.doc.pattern.grid;
  const margins = { left: -box.col, top: -box.row, right: -(cols - box.col - box.cols), bottom: -(rows - box.row - box.rows) };
  return ctl.run(label, 'resizeCanvas', () => void ctl.doc.execute(relabelEdit(resizeCanvas(margins), label)));
}

export function trimEdges(ctl: ToolHost): boolean {
  const pattern = ctl.doc.pattern;
  const box = designBox(pattern, backgroundKeyOf(pattern));
  const { cols, rows } = pattern.grid;
  if (!box || (box.cols === cols && box.rows === rows)) {
    ctl.toast(ctl.t('tools.toast.noEdgesToTrim'));
    return false;
  }
  if (!cropTo(ctl, box, ctl.t('tools.history.trimmed'))) return false;
  ctl.undoToast(ctl.t('tools.toast.trimmed', { cols: box.cols, rows: box.rows, cellsPlural: ctl.t(`noun.cellsPlural.${pattern.craft}`) }));
  return true;
}

export function cropToSelection(ctl: ToolHost): boolean {
  const sel = placeKeepingSelection(ctl);
  if (!sel || isEmptySelection(sel)) {
    ctl.toast(ctl.t('editor.selectFirst'));
    return false;
  }
  return cropTo(ctl, sel, ctl.t('tools.history.cropped'));
}

// ---------------------------------------------------------------------------
// Adding rows and columns around the chart

/** The view before the add-rows dialog opened, to come back to when it is cancelled. */
interface MarginSession {
  view: Viewport | null;
}
const MARGIN_SESSION = 'chartSize.margins';
const PENDING_INSERT = 'chartSize.insert';

export function requestAddRowsColumns(ctl: ToolHost): void {
  if (ctl.blockedEdit()) return;
  ctl.toolMemory.set(MARGIN_SESSION, { view: ctl.renderer?.getViewport() ?? null } satisfies MarginSession);
  ctl.store.set({ addRowsColumnsOpen: true, marginPreview: null });
}

/** Whether margins are whole numbers ≥ 0, not all 0, and keep the chart within its limits. */
export function marginsProblem(pattern: Pattern, m: Partial<Margins>): 'invalid' | 'zero' | 'tooBig' | null {
  const values = [m.top, m.bottom, m.left, m.right];
  if (!values.every((v) => typeof v === 'number' && Number.isInteger(v) && v >= 0)) return 'invalid';
  const [top, bottom, left, right] = values as number[];
  if (top + bottom + left + right === 0) return 'zero';
  if (pattern.grid.cols + left + right > chartLimits.maxCols || pattern.grid.rows + top + bottom > chartLimits.maxRows) return 'tooBig';
  return null;
}

export function previewMargins(ctl: ToolHost, margins: Margins | null): void {
  const shown = margins && marginsProblem(ctl.doc.pattern, margins) !== 'invalid' ? margins : null;
  ctl.store.set({ marginPreview: shown });
  ctl.renderer?.setMarginPreview?.(shown);
  ctl.renderer?.zoomToMarginPreview?.(shown);
}

export function cancelAddRowsColumns(ctl: ToolHost): void {
  const session = ctl.toolMemory.get(MARGIN_SESSION) as MarginSession | undefined;
  ctl.toolMemory.delete(MARGIN_SESSION);
  ctl.renderer?.setMarginPreview?.(null);
  if (session?.view) ctl.renderer?.setViewport(session.view);
  ctl.store.set({ addRowsColumnsOpen: false, marginPreview: null });
}

export function confirmAddRowsColumns(ctl: ToolHost, margins: Margins): boolean {
  if (marginsProblem(ctl.doc.pattern, margins) !== null) return false;
  ctl.toolMemory.delete(MARGIN_SESSION);
  ctl.renderer?.setMarginPreview?.(null);
  ctl.store.set({ addRowsColumnsOpen: false, marginPreview: null });
  const label = ctl.t('tools.history.addedRowsColumns');
  const done = ctl.run(label, 'resizeCanvas', () => growCanvas(ctl, margins, label), { settleFloatAfter: true });
  if (done) ctl.zoomFit();
  return done;
}

// ---------------------------------------------------------------------------
// Inserting and deleting lines

export interface InsertRequest {
  kind: LineKind;
  at: number;
  title: string;
  max: number;
}

/** The room left for lines of a kind under the chart limit (at least 1). */
export function insertRoom(pattern: Pattern, kind: LineKind): number {
  const { cols, rows } = pattern.grid;
  return Math.max(1, kind === 'row' ? chartLimits.maxRows - rows : chartLimits.maxCols - cols);
}

/** Inserts lines before index `at`, giving their squares the clear colour. Count is rounded and clamped to the room left. */
export function insertLine(ctl: ToolHost, kind: LineKind, at: number, count = 1): boolean {
  const { cols, rows } = ctl.doc.pattern.grid;
  const size = kind === 'row' ? rows : cols;
  if (!Number.isInteger(at) || at < 0 || at > size || !Number.isFinite(count)) return false;
  const n = Math.min(insertRoom(ctl.doc.pattern, kind), Math.max(1, Math.round(count)));
  if ((kind === 'row' ? rows : cols) + n > (kind === 'row' ? chartLimits.maxRows : chartLimits.maxCols)) return false;
  const label = ctl.t(kind === 'row' ? 'tools.history.insertedRows' : 'tools.history.insertedCols', { count: n });
  return ctl.run(label, kind === 'row' ? 'insertRows' : 'insertCols', () => {
    ctl.doc.execute(relabelEdit(kind === 'row' ? insertRows(at, n) : insertCols(at, n), label));
    const clear = clearColorOf(ctl.doc.pattern, ctl.doc.activeLayerId);
    if (clear === 0) return;
    const grid = ctl.doc.pattern.grid;
    const fresh: number[] = [];
    for (let k = 0; k < n; k++) {
      if (kind === 'row') for (let c = 0; c < grid.cols; c++) fresh.push((at + k) * grid.cols + c);
      else for (let r = 0; r < grid.rows; r++) fresh.push(r * grid.cols + at + k);
    }
    ctl.doc.execute(relabelEdit(setCells(fresh, clear), label));
  });
}

/** The insert dialog for a line next to square line `at`: its title in displayed numbers and where lines go. */
export function requestInsertLine(ctl: ToolHost, kind: LineKind, at: number, edge: LineEdge): InsertRequest | null {
  const pattern = ctl.doc.pattern;
  const { cols, rows } = pattern.grid;
  if (!Number.isInteger(at) || at < 0 || at >= (kind === 'row' ? rows : cols)) return null;
  const numbering = rowColumnNumbering(pattern);
  const n = kind === 'row' ? shownRowNumber(numbering, rows, at) : shownColumnNumber(numbering, cols, at);
  const after = edge === 'below' || edge === 'right';
  const request = { kind, at: after ? at + 1 : at, title: ctl.t(`tools.insert.${edge}`, { n }), max: insertRoom(pattern, kind) };
  ctl.store.set({ insertLineOpen: true, insertionPreview: { kind, at: request.at } });
  ctl.renderer?.setInsertionPreview({ kind, at: request.at });
  ctl.toolMemory.set(PENDING_INSERT, request);
  return request;
}

/** The insert dialog waiting for its count, if one is open. */
export function pendingInsert(ctl: ToolHost): InsertRequest | null {
  return (ctl.toolMemory.get(PENDING_INSERT) as InsertRequest | undefined) ?? null;
}

export function confirmInsertLine(ctl: ToolHost, count: number): boolean {
  const request = ctl.toolMemory.get(PENDING_INSERT) as InsertRequest | undefined;
  cancelInsertLine(ctl);
  return request ? insertLine(ctl, request.kind, request.at, count) : false;
}

export function cancelInsertLine(ctl: ToolHost): void {
  ctl.toolMemory.delete(PENDING_INSERT);
  ctl.renderer?.setInsertionPreview(null);
  ctl.store.set({ insertLineOpen: false, insertionPreview: null });
}

export function deleteLine(ctl: ToolHost, kind: LineKind, at: number): boolean {
  const { cols, rows } = ctl.doc.pattern.grid;
  const size = kind === 'row' ? rows : cols;
  if (size <= 1 || !Number.isInteger(at) || at < 0 || at >= size) return false;
  const label = ctl.t(kind === 'row' ? 'tools.history.deletedRow' : 'tools.history.deletedCol');
  return ctl.perform(kind === 'row' ? deleteRows(at, 1) : deleteCols(at, 1), label);
}

// ---------------------------------------------------------------------------
// Chart settings

export function setTitle(ctl: ToolHost, title: string): boolean {
  const name = String(title ?? '').trim();
  if (name === (ctl.doc.pattern.meta.title ?? '')) return false;
  return ctl.perform(setMeta({ title: name }), ctl.t('tools.history.renamedChart', { name }));
}

export function setMetaFields(ctl: ToolHost, fields: Record<string, string | undefined>, mergeKey?: string): boolean {
  return ctl.perform(setMeta(fields), ctl.t('tools.history.changedDetails'), mergeKey !== undefined ? { mergeKey } : {});
}

export function setCraft(ctl: ToolHost, craft: Pattern['craft']): boolean {
  return ctl.perform(setCraftEdit(craft), ctl.t('tools.history.changedCraft', { craft: craftInfo(craft).name }));
}

export function setInstructionSetting(ctl: ToolHost, settings: Record<string, unknown>): boolean {
  return ctl.perform(setInstructionSettings(settings), ctl.t('tools.history.changedInstructions'), { allowWhileTracking: true });
}

export function setRowNumbering(ctl: ToolHost, rowNumbering: RowNumbering): boolean {
  if (rowNumbering !== 'bottomUp' && rowNumbering !== 'topDown') return false;
  if (ctl.doc.pattern.instructions.rowNumbering === rowNumbering) return false;
  return ctl.perform(setInstructionSettings({ rowNumbering }), ctl.t('tools.history.changedRowNumbering'));
}

export function setUnits(ctl: ToolHost, units: Units): boolean {
  return ctl.perform(setUnitsEdit(units), ctl.t('tools.history.changedUnits'));
}

export function setFabric(ctl: ToolHost, fabric: Fabric | undefined): boolean {
  return ctl.perform(setFabricEdit(fabric), ctl.t('tools.history.changedFabric'));
}
