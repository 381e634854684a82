/**
 * Enhance in the editor: shades the selection's patches with a live preview
 * in the panel while the controls move (40 ms of quiet, one plan at a time),
 * and applies the plan, new colours included, as one "Enhance" edit.
 */
import { addPaletteEntry, enhanceEdit, isEmptySelection, noStitchOf, selectionAsMask, type PaletteEntry } from '../../core';
import { START_SHADE_OPTIONS, type ChartToolPlanner, type ShadeOptions, type ShadingPlan } from '../../chart-tools';
import { plannerFor, sameCells } from './chart-tool-host';
import type { ToolHost, ToolUnit } from './tool-host';
import { BACKGROUND_KEY } from '../paint-colors';
import { closeColorCheck } from '../color-check-state';

export interface ShadingReview {
  selection: { col: number; row: number; cols: number; rows: number; mask: Uint8Array };
  layerId: string | null;
  revision: number;
  options: ShadeOptions;
  plan: ShadingPlan | null;
  /** Display names of the plan's new colours, by their temporary keys. */
  names: Record<number, string>;
  busy: boolean;
  show: 'before' | 'after';
  error: string | null;
}

export const shadingOf = (ctl: ToolHost): ShadingReview | null => (ctl.store.get().regionShading as ShadingReview | null) ?? null;

interface Runner {
  planner: ChartToolPlanner;
  seq: number;
  inFlight: boolean;
  again: boolean;
  timer: ReturnType<typeof setTimeout> | null;
}

function runnerOf(ctl: ToolHost): Runner {
  let r = ctl.toolMemory.get('shading.runner') as Runner | undefined;
  if (!r) {
    r = { planner: plannerFor(ctl, 'shading', false), seq: 0, inFlight: false, again: false, timer: null };
    ctl.toolMemory.set('shading.runner', r);
  }
  return r;
}

/** The active layer's squares with the no-stitch squares as empty. */
function sourceCells(ctl: ToolHost): Uint16Array {
  const pattern = ctl.doc.pattern;
  const cells = pattern.cells.slice();
  const marks = noStitchOf(pattern);
  if (marks) for (const i of marks.marked()) if (i < cells.length) cells[i] = 0;
  return cells;
}

export function startRegionShading(ctl: ToolHost): boolean {
  if (ctl.blockedEdit()) return false;
  ctl.placeFloat();
  const pattern = ctl.doc.pattern;
  const { cols, rows } = pattern.grid;
  const sel = ctl.doc.selection;
  if (isEmptySelection(sel)) {
    ctl.toast(ctl.t('shading.selectFirst'));
    return false;
  }
  const full = selectionAsMask(sel, cols, rows);
  let c0 = cols, r0 = rows, c1 = -1, r1 = -1;
  const background = pattern.extensions[BACKGROUND_KEY];
  for (let i = 0; i < full.length; i++) {
    if (!full[i] || (typeof background === 'number' && pattern.cells[i] === background)) continue;
    const c = i % cols;
    const r = Math.floor(i / cols);
    c0 = Math.min(c0, c); r0 = Math.min(r0, r); c1 = Math.max(c1, c); r1 = Math.max(r1, r);
  }
  if (c1 < 0) {
    ctl.toast(ctl.t('shading.selectFirst'));
    return false;
  }
  const w = c1 - c0 + 1;
  const h = r1 - r0 + 1;
  const mask = new Uint8Array(w * h);
  for (let y = 0; y < h; y++) {
    for (let x = 0; x < w; x++) {
      const i = (r0 + y) * cols + c0 + x;
      if (full[i] && !(typeof background === 'number' && pattern.cells[i] === background)) mask[y * w + x] = 1;
    }
  }
  ctl.renderer?.setStroke(null);
  const review: ShadingReview = {
    selection: { col: c0, row: r0, cols: w, rows: h, mask }, layerId: ctl.doc.activeLayerId, revision: ctl.doc.revision,
    options: { ...START_SHADE_OPTIONS }, plan: null, names: {}, busy: true, show: 'after', error: null,
  };
  closeColorCheck(ctl);
  ctl.store.set({ regionShading: review, enhance: null, enhanceBusy: false, closeLines: null, outline: null });
  ctl.renderer?.zoomToSelection?.();
  planRegionShading(ctl);
  return true;
}

/** Merges option changes and plans again after 40 ms of quiet. */
export function updateRegionShading(ctl: ToolHost, changes: Partial<ShadeOptions>): void {
  const review = shadingOf(ctl);
  if (!review) return;
  ctl.store.set({ regionShading: { ...review, options: { ...review.options, ...changes }, busy: true } });
  const runner = runnerOf(ctl);
  if (runner.timer) clearTimeout(runner.timer);
  runner.timer = setTimeout(() => {
    runner.timer = null;
    planRegionShading(ctl);
  }, 40);
}

/** Names "{color} light" or "{color} dark", made unique against the palette's names. */
export function toneNames(ctl: ToolHost, plan: ShadingPlan): Record<number, string> {
  const taken = new Set(ctl.doc.pattern.palette.map((e) => e.name.trim().toLowerCase()));
  const names: Record<number, string> = {};
  for (const entry of plan.newPaletteEntries) {
    const base = plan.source.palette.find((e) => entry.name.startsWith(`${e.name} `)) ?? plan.source.palette[0]!;
    const lighter = (entry.rgb.r + entry.rgb.g + entry.rgb.b) > (base.rgb.r + base.rgb.g + base.rgb.b);
    const first = ctl.t(lighter ? 'shading.nameLight' : 'shading.nameDark', { color: base.name });
    let name = first;
    for (let n = 2; taken.has(name.trim().toLowerCase()); n++) name = ctl.t('shading.nameNumbered', { name: first, count: n });
    taken.add(name.trim().toLowerCase());
    names[entry.key] = name;
  }
  return names;
}

export function planRegionShading(ctl: ToolHost): void {
  const review = shadingOf(ctl);
  if (!review) return;
  const runner = runnerOf(ctl);
  if (runner.inFlight) {
    runner.again = true;
    return;
  }
  const pattern = ctl.doc.pattern;
  const seq = ++runner.seq;
  runner.inFlight = true;
  runner.again = false;
  const request = {
    id: runner.planner.takeId(), cells: sourceCells(ctl),
    grid: { grid: { cols: pattern.grid.cols, rows: pattern.grid.rows, cellAspect: pattern.grid.cellAspect }, palette: pattern.palette.map((e) => ({ key: e.key, name: e.name, abbrev: e.abbrev, rgb: e.rgb, symbolId: e.symbolId, order: e.order })) },
    selection: review.selection, options: review.options,
  };
  const inline = review.selection.cols * review.selection.rows < 20_000;
  runner.planner.request({ kind: 'shade', request }, inline, (answer) => {
    runner.inFlight = false;
    const now = shadingOf(ctl);
    if (!now || seq !== runner.seq) return;
    if (ctl.doc.revision !== now.revision || ctl.doc.activeLayerId !== now.layerId) {
      cancelRegionShading(ctl);
      return;
    }
    if (answer.kind !== 'shade') {
      ctl.store.set({ regionShading: { ...now, busy: false, error: ctl.t('shading.previewFailed') } });
    } else {
      ctl.store.set({ regionShading: { ...now, plan: answer.answer, names: toneNames(ctl, answer.answer), busy: runner.again, error: null } });
    }
    if (runner.again) planRegionShading(ctl);
  });
}

export function showRegionShading(ctl: ToolHost, show: 'before' | 'after'): void {
  const review = shadingOf(ctl);
  if (review) ctl.store.set({ regionShading: { ...review, show } });
}

export function cancelRegionShading(ctl: ToolHost): void {
  const runner = runnerOf(ctl);
  if (runner.timer) clearTimeout(runner.timer);
  runner.timer = null;
  runner.planner.cancel();
  runner.inFlight = false;
  runner.seq++;
  ctl.store.set({ regionShading: null });
}

export function applyRegionShading(ctl: ToolHost): boolean {
  const review = shadingOf(ctl);
  const plan = review?.plan;
  if (!review || !plan || review.busy || review.error || plan.changes.length === 0) return false;
  if (ctl.doc.revision !== review.revision || ctl.doc.activeLayerId !== review.layerId) {
    cancelRegionShading(ctl);
    ctl.toast(ctl.t('shading.changedWhile'));
    return false;
  }
  cancelRegionShading(ctl);
  const label = ctl.t('shading.history');
  let done = false;
  try {
    done = ctl.run(label, 'enhance', () => {
      const pattern = ctl.doc.pattern;
      const { grid } = plan.source;
      const samePalette = pattern.palette.length === plan.source.palette.length
        && plan.source.palette.every((e) => pattern.palette.some((p) => p.key === e.key && p.rgb.r === e.rgb.r && p.rgb.g === e.rgb.g && p.rgb.b === e.rgb.b));
      if (pattern.grid.cols !== grid.cols || pattern.grid.rows !== grid.rows || !samePalette || !sameCells(sourceCells(ctl), plan.source.cells)) {
        throw new Error('The chart changed since Enhance looked at it');
      }
      const fresh = new Map<number, number>();
      for (const entry of plan.newPaletteEntries) {
        const { key: _temporary, order: _order, nameAuto: _auto, ...rest } = entry;
        ctl.doc.execute(addPaletteEntry({ ...rest, name: review.names[entry.key] ?? entry.name } as Omit<PaletteEntry, 'key' | 'order'>));
        fresh.set(entry.key, ctl.doc.pattern.palette[ctl.doc.pattern.palette.length - 1]!.key);
      }
      ctl.doc.execute(enhanceEdit(plan.changes.map((c) => ({ ...c, to: fresh.get(c.to) ?? c.to })), label));
    });
  } catch {
    done = false;
  }
  if (!done) {
    ctl.toast(ctl.t('shading.changedWhile'));
    return false;
  }
  const head = ctl.historyHead();
  ctl.toast(ctl.t('shading.done'), { label: ctl.t('editor.action.undo'), run: () => void ctl.undoIfHead(head) }, { durationMs: 2000 });
  return true;
}

/** Escape cancels it first of all; a change of the chart's squares, layers or selection cancels it. */
export const regionShadingTool: ToolUnit = {
  ids: [],
  install: (host) => {
    host.hooks.escape.unshift(() => {
      if (!shadingOf(host)) return false;
      cancelRegionShading(host);
      return true;
    });
    // Told apart by the document's count of selections set: a moving float's selection is not cut to be compared.
    let selection = host.doc.selectionRevision;
    host.hooks.notices.push(() => {
      const moved = host.doc.selectionRevision !== selection;
      selection = host.doc.selectionRevision;
      const review = shadingOf(host);
      if (!review || host.doc.inTransaction) return;
      if (moved || host.doc.revision !== review.revision || host.doc.activeLayerId !== review.layerId) cancelRegionShading(host);
    });
    return {};
  },
};
