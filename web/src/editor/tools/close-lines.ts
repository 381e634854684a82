/**
 * Close lines in the editor: a review in the UI store, planned against the
 * active layer (inline or in the chart tools' worker), previewed on the
 * chart, and applied as one "Close lines" edit: squares, or backstitch lines
 * on cross stitch.
 */
import { addBackstitch, backstitchOf, noStitchOf, planEdit, selectionAsMask, isEmptySelection } from '../../core';
import type { CloseLinesAnswer, TracedLine } from '../../chart-tools';
import { toRotated } from '../../render';
import { hiddenUnderHigherLayer, plannerFor, sameCells } from './chart-tool-host';
import type { ToolHost, ToolUnit } from './tool-host';
import type { EditorUiState } from '../ui-store';

export interface CloseLinesReview {
  mergeDarks: boolean;
  mode: 'cells' | 'backstitch';
  scope: 'chart' | 'selection';
  revision: number;
  outlineKey: number;
  chosen: boolean;
  layerId: string | null;
  source: Uint16Array;
  plan: CloseLinesAnswer | null;
  busy: boolean;
}

/** Charts this small are planned at once, without the worker. */
export const INLINE_LIMIT = 20_000;

export const reviewOf = (ctl: ToolHost): CloseLinesReview | null => (ctl.store.get().closeLines as CloseLinesReview | null) ?? null;

const plannerOf = (ctl: ToolHost) => plannerFor(ctl, 'closeLines', true);

/** Squares the tool must leave: no-stitch marks and squares hidden under a higher layer. */
function frozenSquares(ctl: ToolHost): Uint8Array {
  const pattern = ctl.doc.pattern;
  const n = pattern.cells.length;
  const frozen = new Uint8Array(n);
  const marks = noStitchOf(pattern);
  if (marks) for (const i of marks.marked()) if (i < n) frozen[i] = 1;
  const hidden = hiddenUnderHigherLayer(ctl);
  for (let i = 0; i < n; i++) if (hidden(i)) frozen[i] = 1;
  return frozen;
}

const changed = (ctl: ToolHost) => ctl.t('tools.closeLines.changed');

export function startCloseLines(ctl: ToolHost): boolean {
  if (ctl.blockedEdit()) return false;
  ctl.placeFloat();
  const pattern = ctl.doc.pattern;
  const closed: Partial<EditorUiState> = { outline: null, enhance: null, enhanceBusy: false, regionShading: null };
  const review: CloseLinesReview = {
    mergeDarks: false,
    mode: pattern.craft === 'crossStitch' ? 'backstitch' : 'cells',
    scope: isEmptySelection(ctl.doc.selection) ? 'chart' : 'selection',
    revision: ctl.doc.revision,
    outlineKey: 0,
    chosen: false,
    layerId: ctl.doc.activeLayerId,
    source: pattern.cells.slice(),
    plan: null,
    busy: true,
  };
  ctl.renderer?.setStroke(null);
  ctl.store.set({ ...closed, closeLines: review });
  plan(ctl);
  return true;
}

export function updateCloseLines(ctl: ToolHost, changes: Partial<Pick<CloseLinesReview, 'mergeDarks' | 'mode' | 'scope' | 'outlineKey'>>): void {
  const review = reviewOf(ctl);
  if (!review) return;
  const next: CloseLinesReview = { ...review, ...changes, busy: true, plan: null, ...(changes.outlineKey !== undefined ? { chosen: true } : {}) };
  ctl.store.set({ closeLines: next });
  plan(ctl);
}

function plan(ctl: ToolHost): void {
  const review = reviewOf(ctl);
  if (!review) return;
  const pattern = ctl.doc.pattern;
  const { cols, rows } = pattern.grid;
  const selection = ctl.doc.selection;
  if (review.scope === 'selection' && isEmptySelection(selection)) {
    closeWith(ctl, changed(ctl));
    return;
  }
  const planner = plannerOf(ctl);
  const id = planner.takeId();
  const request = {
    id, cols, rows, cells: pattern.cells.slice(), palette: pattern.palette.map((e) => ({ key: e.key, rgb: e.rgb })), craft: pattern.craft,
    outlineKey: review.chosen ? review.outlineKey : 0, mode: review.mode, mergeDarks: review.mergeDarks,
    existingLines: backstitchOf(pattern).lines() as TracedLine[], frozen: frozenSquares(ctl),
    mask: review.scope === 'selection' ? selectionAsMask(selection, cols, rows) : null,
  };
  planner.request({ kind: 'closeLines', request }, cols * rows < INLINE_LIMIT, (answer) => {
    const now = reviewOf(ctl);
    if (!now || answer.kind !== 'closeLines' || ctl.doc.activeLayerId !== now.layerId) return;
    if (ctl.doc.revision !== now.revision || !sameCells(ctl.doc.pattern.cells, now.source)) {
      closeWith(ctl, changed(ctl));
      return;
    }
    ctl.store.set({ closeLines: { ...now, plan: answer.answer, outlineKey: answer.answer.outlineKey, busy: false } });
    showPreview(ctl);
  });
}

function showPreview(ctl: ToolHost): void {
  const review = reviewOf(ctl);
  const answer = review?.plan;
  if (!review || !answer || review.mode !== 'cells') {
    ctl.renderer?.setStroke(null);
    return;
  }
  const frozen = frozenSquares(ctl);
  const cells = answer.changes.map((c) => c.index).filter((i) => !frozen[i]);
  ctl.renderer?.setStroke(cells.length ? { key: answer.outlineKey, cells } : null);
}

/**
 * The backstitch proposal as the canvas draws it over the chart: an SVG path
 * in canvas pixels (the view's zoom, scroll and turn applied) and its line
 * width; null while there is nothing to show.
 */
export function closeLinesPreviewScreen(ctl: ToolHost): { path: string; width: number } | null {
  const review = reviewOf(ctl);
  const vp = ctl.renderer?.getViewport();
  if (!vp || !review?.plan || review.mode !== 'backstitch' || review.plan.lines.length === 0) return null;
  const aspect = ctl.doc.pattern.grid.cellAspect > 0 ? ctl.doc.pattern.grid.cellAspect : 1;
  // Line ends are on the half-square lattice.
  const point = (x: number, y: number) => {
    const [px, py] = toRotated(vp.originX + (x * vp.zoom * aspect) / 2, vp.originY + (y * vp.zoom) / 2, vp.rotation, vp.width, vp.height);
    return `${round(px)} ${round(py)}`;
  };
  const path = review.plan.lines.map((l) => `M${point(l.x0, l.y0)}L${point(l.x1, l.y1)}`).join('');
  return { path, width: Math.max(2, Math.min(8, vp.zoom / 6)) };
}

const round = (v: number) => Math.round(v * 100) / 100;

function closeWith(ctl: ToolHost, message: string | null): void {
  plannerOf(ctl).cancel();
  ctl.renderer?.setStroke(null);
  ctl.store.set({ closeLines: null });
  if (message) ctl.toast(message);
}

export function cancelCloseLines(ctl: ToolHost): void {
  if (reviewOf(ctl)) closeWith(ctl, null);
}

export function applyCloseLines(ctl: ToolHost): boolean {
  const review = reviewOf(ctl);
  if (!review?.plan || review.busy || !ctl.canEdit()) return false;
  if (ctl.doc.revision !== review.revision || ctl.doc.activeLayerId !== review.layerId || !sameCells(ctl.doc.pattern.cells, review.source)) {
    closeWith(ctl, changed(ctl));
    return false;
  }
  const answer = review.plan;
  if (review.mode === 'backstitch') {
    if (!answer.backstitchContrast) {
      ctl.toast(ctl.t('tools.closeLines.needsContrast'));
      return false;
    }
    closeWith(ctl, null);
    if (!answer.lines.length) return false;
    const label = ctl.t('tools.history.closeLines');
    const done = ctl.perform(addBackstitch(answer.lines), label);
    if (done) ctl.undoToast(ctl.t('tools.closeLines.doneLines', { count: answer.lines.length }));
    return done;
  }
  closeWith(ctl, null);
  if (!answer.changes.length) return false;
  const label = ctl.t('tools.history.closeLines');
  const done = ctl.perform(planEdit('closeLines', label, answer.changes), label);
  if (done) ctl.undoToast(ctl.t('tools.closeLines.doneCells', { cells: ctl.cellsText(answer.changes.length) }));
  return done;
}

/** The review: Escape cancels it; a change of layer or of a limiting selection closes it. */
export const closeLinesTool: ToolUnit = {
  ids: [],
  install: (host) => {
    host.hooks.escape.unshift(() => {
      if (!reviewOf(host)) return false;
      cancelCloseLines(host);
      return true;
    });
    // Told apart by the document's count of selections set: a moving float's selection is not cut to be compared.
    let selection = host.doc.selectionRevision;
    let layer = host.doc.activeLayerId;
    host.hooks.notices.push((notices) => {
      const review = reviewOf(host);
      const selectionNow = host.doc.selectionRevision;
      const layerNow = host.doc.activeLayerId;
      const selectionMoved = selectionNow !== selection;
      const layerMoved = layerNow !== layer;
      selection = selectionNow;
      layer = layerNow;
      if (!review) return;
      if (layerMoved) cancelCloseLines(host);
      else if (review.scope === 'selection' && selectionMoved) cancelCloseLines(host);
      else if (!host.doc.inTransaction && notices.some((n) => n.kind === 'cells' || n.kind === 'grid')) closeWith(host, host.t('tools.closeLines.changed'));
    });
    return {};
  },
};
