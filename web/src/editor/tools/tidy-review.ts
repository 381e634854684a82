/**
 * Tidy rows and colors in the editor: plans the active layer with the chosen
 * strength (inline, or in the chart tools' worker for big charts), keeps the
 * review with its places in the UI store, and writes every change as one
 * "Tidied rows and colors" edit.
 */
import { isEmptySelection, layerStackOf, letteringMarksOf, planEdit, selectionAsMask } from '../../core';
import {
  keptDetailsMask, remoteTidyOverrides, tidySettingsFor, TIDY_STRENGTHS, type TidyPlace, type TidyRequest, type TidyResult, type TidyStrength,
} from '../../chart-tools';
import type { ToolHost, ToolUnit } from './tool-host';
import { keyGroups } from './gradient';
import { offerToReopen } from './reopen-offer';
import { hiddenUnderHigherLayer, plannerFor, sameCells } from './chart-tool-host';
import { BACKGROUND_KEY } from '../paint-colors';

export interface TidyReview {
  plan: TidyResult;
  place: number;
  putBack: TidyPlace[];
  scoped: boolean;
  show: 'before' | 'after';
  layerId: string | null;
  revision: number;
  source: Uint16Array;
  /** Squares of lettering inside what was tidied: locked, and said so in the panel. */
  lettering: number;
  /** Kept-detail squares (faces and details kept from the photo) inside what was tidied and left alone. */
  kept: number;
  /** Whether the chart has kept details at all: the panel offers its switch only then. */
  hasKept: boolean;
}

export const INLINE_LIMIT = 20_000;

export const tidyReviewOf = (ctl: ToolHost): TidyReview | null => (ctl.store.get().enhance as TidyReview | null) ?? null;

const plannerOf = (ctl: ToolHost) => plannerFor(ctl, 'tidy', false);

/** What the next plan starts from while the review waits: the places put back and the layer. */
interface Pending {
  putBack: TidyPlace[];
  layerId: string | null;
}

export function startEnhance(ctl: ToolHost): boolean {
  if (ctl.blockedEdit()) return false;
  ctl.placeFloat();
  ctl.renderer?.setStroke(null);
  ctl.store.set({ closeLines: null, outline: null, regionShading: null });
  planEnhance(ctl, []);
  return true;
}

/**
 * What tidy must leave: outside the selection, lettering, the kept details of a
 * photo while "Leave kept details alone" is on, and the boxes of places put
 * back; with the lettering and kept squares in scope counted.
 */
function lockMask(ctl: ToolHost, putBack: readonly TidyPlace[]): { locked: Uint8Array | null; lettering: number; kept: number; hasKept: boolean } {
  const { cols, rows } = ctl.doc.pattern.grid;
  const sel = ctl.doc.selection;
  const letters = letteringMarksOf(ctl.doc.pattern)?.indices().filter((i) => i < cols * rows) ?? [];
  const inChart = keptDetailsMask(ctl.doc.pattern);
  const hasKept = inChart !== null;
  const details = ctl.store.get().enhanceKeepDetails ? inChart : null;
  if (isEmptySelection(sel) && putBack.length === 0 && letters.length === 0 && !details) return { locked: null, lettering: 0, kept: 0, hasKept };
  const locked = new Uint8Array(cols * rows);
  if (!isEmptySelection(sel)) {
    const inside = selectionAsMask(sel, cols, rows);
    for (let i = 0; i < locked.length; i++) if (!inside[i]) locked[i] = 1;
  }
  let lettering = 0;
  for (const i of letters) {
    if (!locked[i]) lettering++;
    locked[i] = 1;
  }
  // Lettering over a kept square is counted once, as lettering.
  let kept = 0;
  if (details) {
    for (let i = 0; i < details.length; i++) {
      if (!details[i]) continue;
      if (!locked[i]) kept++;
      locked[i] = 1;
    }
  }
  for (const p of putBack) {
    for (let r = p.row; r < p.row + p.rows; r++) for (let c = p.col; c < p.col + p.cols; c++) locked[r * cols + c] = 1;
  }
  return { locked, lettering, kept, hasKept };
}

/** The colours other layers show in the chart: the colour passes must keep them. */
function colorsOfOtherLayers(ctl: ToolHost): number[] {
  const stack = layerStackOf(ctl.doc.pattern);
  const at = stack && ctl.doc.activeLayerId ? stack.indexOf(ctl.doc.activeLayerId) : -1;
  if (!stack || at < 0) return [];
  const shown = stack.composite(null);
  const keys = new Set<number>();
  for (let i = 0; i < shown.length; i++) if (shown[i] && stack.sourceIndexAt(i) !== at) keys.add(shown[i]!);
  return [...keys];
}

export function planEnhance(ctl: ToolHost, putBack: TidyPlace[]): void {
  const pattern = ctl.doc.pattern;
  const { cols, rows } = pattern.grid;
  const strength = ctl.store.get().enhanceStrength as TidyStrength;
  const overrides = remoteTidyOverrides(ctl.props.enhance, ctl.props.enhanceStrengths);
  const background = pattern.extensions[BACKGROUND_KEY];
  const planner = plannerOf(ctl);
  const lock = lockMask(ctl, putBack);
  const request: TidyRequest = {
    id: planner.takeId(), cols, rows, cells: pattern.cells.slice(),
    palette: pattern.palette.map((e) => ({
      key: e.key, rgb: e.rgb, order: e.order,
      ...(typeof e.yarn?.yardsPerSkein === 'number' && e.yarn.yardsPerSkein > 0 ? { yardsPerSkein: e.yarn.yardsPerSkein } : {}),
    })),
    settings: tidySettingsFor(TIDY_STRENGTHS.includes(strength) ? strength : 'gentle', overrides),
    ...(typeof pattern.gauge?.yardsPerCell === 'number' ? { yardsPerCell: pattern.gauge.yardsPerCell } : {}),
    ...(typeof pattern.gauge?.wastePercent === 'number' ? { wastePercent: pattern.gauge.wastePercent } : {}),
    locked: lock.locked,
    scoped: !isEmptySelection(ctl.doc.selection),
    craft: pattern.craft,
    offset: pattern.grid.offset ?? null,
    backgroundKey: typeof background === 'number' && background > 0 ? background : null,
    keepColorKeys: colorsOfOtherLayers(ctl),
  };
  const pending: Pending = { putBack, layerId: ctl.doc.activeLayerId };
  const revision = ctl.doc.revision;
  const source = request.cells.slice();
  ctl.store.set({ enhanceBusy: true });
  planner.request({ kind: 'tidy', request }, cols * rows < INLINE_LIMIT, (answer) => {
    if (!ctl.store.get().enhanceBusy) return;
    if (ctl.doc.activeLayerId !== pending.layerId) {
      ctl.store.set({ enhanceBusy: false });
      return;
    }
    if (answer.kind !== 'tidy') {
      closeReview(ctl);
      ctl.toast(ctl.t('tidy.failed'));
      return;
    }
    const plan = answer.answer;
    const earlier = tidyReviewOf(ctl);
    const review: TidyReview = {
      plan, place: plan.places.length ? 0 : -1, putBack: pending.putBack, scoped: request.scoped === true,
      show: earlier?.show ?? 'after', layerId: pending.layerId, revision, source, lettering: lock.lettering, kept: lock.kept, hasKept: lock.hasKept,
    };
    ctl.store.set({ enhance: review, enhanceBusy: false });
    showReview(ctl);
    if (review.place >= 0) goToPlace(ctl, 0);
  });
}

function showReview(ctl: ToolHost): void {
  const review = tidyReviewOf(ctl);
  if (!review || review.show === 'before') {
    ctl.renderer?.setGhost(null);
    return;
  }
  const { plan } = review;
  const after = new Uint16Array(ctl.doc.pattern.cells.length);
  plan.indices.forEach((i, k) => { after[i] = plan.after[k]!; });
  const place = plan.places[review.place];
  ctl.renderer?.setGhost({ key: 0, groups: keyGroups(after, hiddenUnderHigherLayer(ctl)), ...(place ? { rects: [{ col: place.col, row: place.row, cols: place.cols, rows: place.rows }] } : {}) });
}

export function setEnhanceShow(ctl: ToolHost, show: 'before' | 'after'): void {
  const review = tidyReviewOf(ctl);
  if (!review) return;
  ctl.store.set({ enhance: { ...review, show } });
  showReview(ctl);
}

/** "Leave kept details alone": plans again with the same places put back. */
export function setEnhanceKeepDetails(ctl: ToolHost, on: boolean): void {
  ctl.store.set({ enhanceKeepDetails: on });
  const review = tidyReviewOf(ctl);
  if (review || ctl.store.get().enhanceBusy) planEnhance(ctl, review?.putBack ?? []);
}

export function setEnhanceStrength(ctl: ToolHost, strength: TidyStrength): void {
  ctl.store.set({ enhanceStrength: strength });
  const review = tidyReviewOf(ctl);
  if (review || ctl.store.get().enhanceBusy) planEnhance(ctl, review?.putBack ?? []);
}

/** The box the view shows around a place: at least 24 × 24 squares, or the place and 6 squares around it, inside the chart. */
export function placeBox(place: TidyPlace, cols: number, rows: number): { col: number; row: number; cols: number; rows: number } {
  const fit = (start: number, size: number, total: number) => {
    const want = Math.min(total, Math.max(24, size + 12));
    const from = Math.max(0, Math.min(total - want, Math.round(start + size / 2 - want / 2)));
    return [from, want] as const;
  };
  const [col, w] = fit(place.col, place.cols, cols);
  const [row, h] = fit(place.row, place.rows, rows);
  return { col, row, cols: w, rows: h };
}

export function goToPlace(ctl: ToolHost, n: number): void {
  const review = tidyReviewOf(ctl);
  if (!review || review.plan.places.length === 0) return;
  const total = review.plan.places.length;
  const at = ((n % total) + total) % total;
  ctl.store.set({ enhance: { ...review, place: at } });
  showReview(ctl);
  const place = review.plan.places[at]!;
  const { cols, rows } = ctl.doc.pattern.grid;
  const box = placeBox(place, cols, rows);
  const r = ctl.renderer;
  if (r) {
    const vp = r.getViewport();
    const limits = r.getZoomLimits();
    const zoom = Math.max(limits.min, Math.min(limits.max, Math.min(vp.width / box.cols, vp.height / box.rows)));
    r.setViewport({ zoom });
    const cell = r.cellScreenSize();
    r.setViewport({ originX: vp.width / 2 - (box.col + box.cols / 2) * cell.width, originY: vp.height / 2 - (box.row + box.rows / 2) * cell.height });
  }
  ctl.announce(ctl.t('tidy.placeSpoken', { n: at + 1, total, row: place.row + 1, col: place.col + 1 }));
}

export const stepEnhancePlace = (ctl: ToolHost, step: 1 | -1): void => {
  const review = tidyReviewOf(ctl);
  if (review) goToPlace(ctl, review.place + step);
};

export function putBackEnhancePlace(ctl: ToolHost): void {
  const review = tidyReviewOf(ctl);
  const place = review?.plan.places[review.place];
  if (!review || !place) return;
  planEnhance(ctl, [...review.putBack, place]);
}

function closeReview(ctl: ToolHost): void {
  plannerOf(ctl).cancel();
  ctl.renderer?.setGhost(null);
  ctl.store.set({ enhance: null, enhanceBusy: false });
}

export function cancelEnhance(ctl: ToolHost): void {
  closeReview(ctl);
}

export function applyEnhanceReview(ctl: ToolHost): boolean {
  const review = tidyReviewOf(ctl);
  if (!review || ctl.store.get().enhanceBusy) return false;
  const stale = ctl.doc.activeLayerId !== review.layerId || !sameCells(ctl.doc.pattern.cells, review.source);
  closeReview(ctl);
  if (stale) {
    ctl.toast(ctl.t('tidy.changedWhile'));
    return false;
  }
  const { plan } = review;
  if (plan.indices.length === 0) return false;
  const changes = Array.from(plan.indices, (index, k) => ({ index, from: plan.before[k]!, to: plan.after[k]! }));
  const label = ctl.t('tidy.history');
  let done = false;
  try {
    done = ctl.perform(planEdit('enhance', label, changes, 'The chart changed since Enhance looked at it'), label);
  } catch {
    done = false;
  }
  if (!done) {
    ctl.toast(ctl.t('tidy.changedWhile'));
    return false;
  }
  const { metricsBefore: b, metricsAfter: a } = plan;
  const fewerJoins = b.joins - a.joins;
  if (fewerJoins > 0 && a.counts?.colorChanges) ctl.undoToast(ctl.t('tidy.doneJoins', { count: fewerJoins }));
  else ctl.undoToast(ctl.t('tidy.doneCells', { cells: ctl.cellsText(plan.indices.length), lines: Math.max(0, b.runs - a.runs) }));
  return true;
}

/** Another tool closes the review and offers it again for 30 s while the layer and the squares stay as they were. */
function closeForTool(ctl: ToolHost): void {
  const review = tidyReviewOf(ctl);
  if (!review) return;
  closeReview(ctl);
  offerToReopen(ctl, ctl.t('tidy.closed'), () => ctl.doc.activeLayerId === review.layerId && sameCells(ctl.doc.pattern.cells, review.source), () => {
    ctl.store.set({ enhance: review, closeLines: null, outline: null, regionShading: null });
    showReview(ctl);
  });
}

export const tidyTool: ToolUnit = {
  ids: [],
  install: (host) => {
    host.store.subscribe((next, prev) => {
      if (next.tool !== prev.tool) closeForTool(host);
      // Close lines, shading or the outline opening closes the review.
      const other = (next.closeLines && !prev.closeLines) || (next.outline && !prev.outline) || (next.regionShading && !prev.regionShading);
      if (other && (next.enhance || next.enhanceBusy || prev.enhance || prev.enhanceBusy)) closeReview(host);
      else if ((prev.enhance || prev.enhanceBusy) && !next.enhance && !next.enhanceBusy) {
        // Closed from outside (the colour check, a closed panel): its plan and preview go too.
        plannerOf(host).cancel();
        host.renderer?.setGhost(null);
      }
    });
    host.hooks.escape.unshift(() => {
      if (!tidyReviewOf(host) && !host.store.get().enhanceBusy) return false;
      closeReview(host);
      return true;
    });
    let layer = host.doc.activeLayerId;
    host.hooks.notices.push(() => {
      const now = host.doc.activeLayerId;
      const moved = now !== layer;
      layer = now;
      if (moved && (tidyReviewOf(host) || host.store.get().enhanceBusy)) closeReview(host);
    });
    return {};
  },
};
