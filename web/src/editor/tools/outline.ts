/**
 * The add-outline flow: a draft in the UI store, planned against the layers
 * up to the active one, previewed on the chart, and applied as an "Outline"
 * layer (or as the new squares of the outline layer being changed).
 */
import {
  addOutlineLayer, bandSize, designShape, guessBackground, layerStackOf, outlineLimits, paletteEntry, planAroundAllShapes,
  planAroundShape, selectionAsMask, touchingSquares, updateOutlineLayer, type OutlineCorners, type OutlinePlan,
  type OutlineScope, type OutlineSide, type Pattern,
} from '../../core';
import type { ToolHost, ToolUnit } from './tool-host';
import { BACKGROUND_KEY, hasBackgroundColor } from '../paint-colors';
import { SIDE_PANEL_KEYS, type EditorUiState } from '../ui-store';
import { offerToReopen } from './reopen-offer';

export interface OutlineDraft {
  scope: OutlineScope;
  key: number;
  width: number;
  craftReal: boolean;
  side: OutlineSide;
  corners: OutlineCorners;
  background: number | null;
  guessed: boolean;
  selection: Uint8Array | null;
  layerId: string | null;
  editingLayerId: string | null;
}

export const draftOf = (ctl: ToolHost): OutlineDraft | null => (ctl.store.get().outline as OutlineDraft | null) ?? null;

function limits(ctl: ToolHost) {
  return outlineLimits(ctl.props.outline);
}

/** The squares the outline is planned on: the layers up to and including a layer (the whole chart without layers). */
export function planningSquares(pattern: Pattern, layerId: string | null): Uint16Array {
  const stack = layerStackOf(pattern);
  if (!stack || !layerId) return pattern.cells.slice();
  const at = stack.indexOf(layerId);
  const above = at >= 0 ? stack.layers[at + 1] : undefined;
  return stack.composite(above ? above.id : null);
}

const offsetOf = (pattern: Pattern) => pattern.grid.offset ?? 'none';

export function planOutline(ctl: ToolHost, draft: OutlineDraft, layerId = draft.layerId): OutlinePlan {
  const pattern = ctl.doc.pattern;
  const { cols, rows } = pattern.grid;
  const grid = { cols, rows, cells: planningSquares(pattern, layerId) };
  if (draft.scope === 'shapes') {
    return planAroundAllShapes({ grid, key: draft.key, width: draft.width, corners: draft.corners, offset: offsetOf(pattern), minArea: limits(ctl).minShapeArea });
  }
  const shape = designShape(grid, { selection: draft.scope === 'selection' ? draft.selection : null, backgroundKey: draft.background, scope: draft.scope, offset: offsetOf(pattern) });
  const band = bandSize(draft.width, pattern.grid.cellAspect, draft.craftReal);
  return planAroundShape({
    grid, shape, key: draft.key, width: band.cols, widthRows: band.rows, side: draft.side, corners: draft.corners,
    offset: offsetOf(pattern), backgroundKey: draft.background,
  });
}

/** The darkest palette colour that is neither the background nor on the shape's edge; null when none is left. */
export function proposedOutlineColor(pattern: Pattern, cells: ArrayLike<number>, shape: Uint8Array, background: number | null): number | null {
  const { cols, rows } = pattern.grid;
  const onEdge = new Set<number>();
  for (let i = 0; i < shape.length; i++) {
    if (!shape[i]) continue;
    const around = touchingSquares(i % cols, Math.floor(i / cols), cols, rows, 'none', true);
    const border = around.length < 8 || around.some((p) => !shape[p.row * cols + p.col]);
    if (border) onEdge.add(cells[i]!);
  }
  let best: { key: number; lum: number } | null = null;
  for (const e of pattern.palette) {
    if (e.key === background || onEdge.has(e.key)) continue;
    const lum = 0.2126 * e.rgb.r + 0.7152 * e.rgb.g + 0.0722 * e.rgb.b;
    if (!best || lum < best.lum) best = { key: e.key, lum };
  }
  return best?.key ?? null;
}

export function startOutline(ctl: ToolHost): boolean {
  if (ctl.blockedEdit()) return false;
  ctl.placeFloat();
  const pattern = ctl.doc.pattern;
  const layerId = ctl.doc.activeLayerId;
  const cells = planningSquares(pattern, layerId);
  const stored = pattern.extensions[BACKGROUND_KEY];
  let background: number | null = null;
  let guessed = false;
  if (hasBackgroundColor(pattern) && typeof stored === 'number' && paletteEntry(pattern, stored)) background = stored;
  else {
    background = guessBackground(cells, pattern.grid.cols, pattern.grid.rows, { offset: offsetOf(pattern) });
    guessed = true;
  }
  const sel = ctl.doc.selection;
  const selection = sel ? selectionAsMask(sel, pattern.grid.cols, pattern.grid.rows) : null;
  const scope: OutlineScope = selection ? 'selection' : 'design';
  const grid = { cols: pattern.grid.cols, rows: pattern.grid.rows, cells };
  const shape = designShape(grid, { selection, backgroundKey: background, scope, offset: offsetOf(pattern) });
  const proposed = proposedOutlineColor(pattern, cells, shape, background);
  const draft: OutlineDraft = {
    scope, key: proposed ?? ctl.store.get().currentKey, width: 1, craftReal: true, side: 'outside', corners: 'square',
    background, guessed, selection, layerId, editingLayerId: null,
  };
  const closed: Partial<EditorUiState> = { colorOpenKey: null, chartFocus: null, closeLines: null, enhance: null };
  for (const k of SIDE_PANEL_KEYS) closed[k] = false;
  ctl.store.set({ ...closed, outline: draft, ...(proposed === null ? { addColorOpen: true, addColorSeed: { r: 0, g: 0, b: 0 } } : {}) });
  showPreview(ctl);
  return true;
}

/** Whether a layer holds an outline that can be edited or updated. */
export function isOutlineLayer(ctl: ToolHost, layerId: string | null | undefined): boolean {
  const layer = layerId ? layerStackOf(ctl.doc.pattern)?.get(layerId) : undefined;
  return !!layer && layer.kind === 'stitch' && !!layer.outline;
}

export function editOutlineLayer(ctl: ToolHost, layerId: string): boolean {
  const stack = layerStackOf(ctl.doc.pattern);
  const layer = stack?.get(layerId);
  if (!stack || !layer || layer.kind !== 'stitch' || !layer.outline || ctl.blockedEdit()) return false;
  ctl.placeFloat();
  const below = stack.layers[stack.indexOf(layerId) - 1];
  ctl.store.set({ outline: { ...settingsDraft(layer.outline), layerId: below?.id ?? null, editingLayerId: layerId } });
  showPreview(ctl);
  return true;
}

function settingsDraft(o: Record<string, unknown>): OutlineDraft {
  const pick = <T extends string>(v: unknown, values: readonly T[], d: T): T => ((values as readonly unknown[]).includes(v) ? (v as T) : d);
  return {
    scope: pick(o.scope, ['design', 'shapes', 'selection'] as const, 'design'),
    key: typeof o.key === 'number' ? o.key : 0,
    width: typeof o.width === 'number' && o.width >= 1 ? Math.round(o.width) : 1,
    craftReal: o.craftReal !== false,
    side: pick(o.side, ['outside', 'inside'] as const, 'outside'),
    corners: pick(o.corners, ['square', 'rounded'] as const, 'square'),
    background: typeof o.background === 'number' ? o.background : null,
    guessed: false,
    selection: o.selection instanceof Uint8Array ? o.selection : null,
    layerId: null,
    editingLayerId: null,
  };
}

export function updateOutline(ctl: ToolHost, partial: Partial<OutlineDraft>): void {
  const draft = draftOf(ctl);
  if (!draft) return;
  const next = { ...draft, ...partial };
  const max = limits(ctl).maxWidth;
  next.width = Math.min(max, Math.max(1, Math.round(Number.isFinite(next.width) ? next.width : 1)));
  if (partial.background !== undefined) next.guessed = false;
  ctl.store.set({ outline: next });
  showPreview(ctl);
}

/** Squares covered by layers above the planning layer are not previewed. */
export function showPreview(ctl: ToolHost): void {
  const draft = draftOf(ctl);
  if (!draft) return;
  let plan: OutlinePlan;
  try {
    plan = planOutline(ctl, draft);
  } catch {
    ctl.renderer?.setStroke(null);
    return;
  }
  const stack = layerStackOf(ctl.doc.pattern);
  const at = stack && draft.layerId ? stack.indexOf(draft.layerId) : -1;
  const covered = (i: number) => !!stack && at >= 0 && stack.sourceIndexAt(i) > at + (draft.editingLayerId ? 1 : 0);
  const cells = plan.changes.map((c) => c.index).filter((i) => !covered(i));
  ctl.renderer?.setStroke(cells.length ? { key: draft.key, cells } : null);
}

function layerCells(ctl: ToolHost, plan: OutlinePlan): Uint16Array {
  const out = new Uint16Array(ctl.doc.pattern.cells.length);
  for (const c of plan.changes) out[c.index] = c.to;
  return out;
}

function settingsOf(draft: OutlineDraft): Record<string, unknown> {
  const s: Record<string, unknown> = {
    scope: draft.scope, side: draft.side, corners: draft.corners, width: draft.width, key: draft.key, craftReal: draft.craftReal, background: draft.background,
  };
  if (draft.selection) s.selection = draft.selection;
  return s;
}

export function applyOutline(ctl: ToolHost): boolean {
  const draft = draftOf(ctl);
  if (!draft) return false;
  const stillOn = draft.editingLayerId ? !!layerStackOf(ctl.doc.pattern)?.get(draft.editingLayerId) : ctl.doc.activeLayerId === draft.layerId;
  closeDraft(ctl);
  if (!stillOn || !paletteEntry(ctl.doc.pattern, draft.key)) return false;
  const plan = planOutline(ctl, draft);
  if (plan.changes.length === 0) return false;
  const cells = layerCells(ctl, plan);
  const done = draft.editingLayerId
    ? ctl.perform(updateOutlineLayer(draft.editingLayerId, cells, settingsOf(draft)), ctl.t('tools.history.changedOutline'))
    : ctl.perform(addOutlineLayer(cells, settingsOf(draft), { name: ctl.t('tools.outline.layerName'), ...(draft.layerId ? { aboveId: draft.layerId } : {}) }), ctl.t('tools.history.addedOutline'));
  if (done) ctl.undoToast(ctl.t('tools.toast.addedOutline', { cells: ctl.cellsText(plan.changes.length) }));
  return done;
}

function closeDraft(ctl: ToolHost): void {
  ctl.renderer?.setStroke(null);
  ctl.store.set({ outline: null });
}

export function cancelOutline(ctl: ToolHost): void {
  closeDraft(ctl);
}

/** Switching tools closes an open draft, offering it again for a while. */
export function closeOutlineForTool(ctl: ToolHost): void {
  const draft = draftOf(ctl);
  if (!draft) return;
  const { cols, rows } = ctl.doc.pattern.grid;
  closeDraft(ctl);
  offerToReopen(ctl, ctl.t('tools.toast.outlineClosed'), () => draftStillFits(ctl, draft, { cols, rows }), () => {
    ctl.store.set({ outline: draft });
    showPreview(ctl);
  }, ctl.t('opt.outline.noLongerFits'));
}

/** A closed draft fits while the chart keeps its size and the draft's layer is still the one it was planned on. */
export function draftStillFits(ctl: ToolHost, draft: OutlineDraft, size: { cols: number; rows: number }): boolean {
  const { cols, rows } = ctl.doc.pattern.grid;
  if (cols !== size.cols || rows !== size.rows) return false;
  if (draft.editingLayerId) return !!layerStackOf(ctl.doc.pattern)?.get(draft.editingLayerId);
  return ctl.doc.activeLayerId === draft.layerId;
}

/** Recomputes an outline layer from its stored settings against the layers below it. */
export function updateOutlineLayerNow(ctl: ToolHost, layerId: string): boolean {
  const stack = layerStackOf(ctl.doc.pattern);
  const layer = stack?.get(layerId);
  if (!stack || !layer || layer.kind !== 'stitch' || !layer.outline) return false;
  const below = stack.layers[stack.indexOf(layerId) - 1];
  const draft = settingsDraft(layer.outline);
  const plan = planOutline(ctl, draft, below?.id ?? null);
  return ctl.perform(updateOutlineLayer(layerId, layerCells(ctl, plan), layer.outline), ctl.t('tools.history.changedOutline'));
}

/** Whether the band is thicker one way than the other in squares (cells that are not square). */
export function unevenBand(pattern: Pattern, draft: OutlineDraft): { stitches: number; rows: number } | null {
  const aspect = pattern.grid.cellAspect;
  if (!(aspect > 0) || Math.abs(aspect - 1) <= 0.05) return null;
  const band = bandSize(draft.width, aspect, draft.craftReal);
  return band.cols !== band.rows ? { stitches: band.cols, rows: band.rows } : null;
}

/** The outline draft: a change of tool closes it, a change of grid drops it, a change of squares redraws its preview. */
export const outlineTool: ToolUnit = {
  ids: [],
  install: (host) => {
    host.store.subscribe((next, prev) => {
      if (next.tool !== prev.tool) closeOutlineForTool(host);
    });
    host.hooks.notices.push((notices) => {
      if (!draftOf(host)) return;
      if (notices.some((n) => n.kind === 'grid')) cancelOutline(host);
      else if (notices.some((n) => n.kind === 'cells') && !host.doc.inTransaction) showPreview(host);
    });
    return {};
  },
};
