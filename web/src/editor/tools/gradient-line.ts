/**
 * The gradient line shown on the chart while a gradient layer is edited: its
 * end handles, a dot per colour stop and a diamond per gap. Positions along
 * the line run from the start handle (0) to the end handle (1); a reversed
 * gradient shows its stops mirrored. Live changes only preview; the release
 * writes the layer once.
 */
import { addStopAt, moveStop, removeStop, setMidpoint, sortedStops, type GradientRecord, type GradientSquare, type Rgb } from '../../core';
import { changeDraft, draftOf, editingRecord, previewLayerGradient, commitLayerGradient, STOP_OFF_PX } from './gradient';
import type { ToolHost } from './tool-host';

export interface LinePoint { x: number; y: number }
export interface LineGeometry {
  start: LinePoint;
  end: LinePoint;
  /** One per stop, in location order. */
  stops: (LinePoint & { index: number; color: Rgb })[];
  /** One per gap between neighbouring stops. */
  midpoints: (LinePoint & { gap: number })[];
}

/** Where a position of the record sits on the line (a reversed record runs from the end). */
const along = (g: Pick<GradientRecord, 'reverse'>, location: number): number => (g.reverse ? 1 - location : location);

/** The line's parts in client pixels (square centres for the handles); null when no layer is being edited. */
export function lineGeometry(ctl: ToolHost): LineGeometry | null {
  const editing = editingRecord(ctl);
  const renderer = ctl.renderer;
  if (!editing || !renderer) return null;
  const centre = (sq: GradientSquare): LinePoint => {
    const r = renderer.clientRectForCell(sq.col, sq.row);
    return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
  };
  const start = centre(editing.record.start);
  const end = centre(editing.record.end);
  const pointAt = (p: number): LinePoint => ({ x: start.x + (end.x - start.x) * p, y: start.y + (end.y - start.y) * p });
  const g = sortedStops(editing.record);
  const stops = g.stops.map((s, index) => ({ ...pointAt(along(g, s.location)), index, color: s.color }));
  const midpoints = g.stops.slice(1).map((s, gap) => {
    const lo = g.stops[gap]!.location;
    const m = g.midpoints?.[gap]?.location ?? 0.5;
    return { ...pointAt(along(g, lo + (s.location - lo) * m)), gap };
  });
  return { start, end, stops, midpoints };
}

/** A client point projected on the line: its position (0–1) and its distance from the line in pixels. */
export function projectOnLine(geo: Pick<LineGeometry, 'start' | 'end'>, x: number, y: number): { p: number; off: number } {
  const dx = geo.end.x - geo.start.x, dy = geo.end.y - geo.start.y;
  const len2 = dx * dx + dy * dy;
  if (len2 === 0) return { p: 0, off: Math.hypot(x - geo.start.x, y - geo.start.y) };
  const p = Math.min(1, Math.max(0, ((x - geo.start.x) * dx + (y - geo.start.y) * dy) / len2));
  return { p, off: Math.hypot(x - (geo.start.x + dx * p), y - (geo.start.y + dy * p)) };
}

/** Selects a stop (by its place in location order) on the line and in the editor; null clears. */
export function selectLineStop(ctl: ToolHost, index: number | null): void {
  ctl.store.set({ gradientLineSelectedStop: index, gradientEditorFocusStop: index });
}

/** The selected stop when it still exists. */
export function selectedStop(ctl: ToolHost): number | null {
  const i = ctl.store.get().gradientLineSelectedStop;
  return i !== null && i >= 0 && i < draftOf(ctl).stops.length ? i : null;
}

/**
 * Moves one end of the line to a square: previewed while live, written on
 * release, kept on the chart. An end dropped on the other end's square is
 * not taken.
 */
export function moveLineEnd(ctl: ToolHost, which: 'start' | 'end', square: GradientSquare, live: boolean): boolean {
  const editing = editingRecord(ctl);
  if (!editing) return false;
  const { cols, rows } = ctl.doc.pattern.grid;
  const to = { col: Math.min(cols - 1, Math.max(0, Math.trunc(square.col))), row: Math.min(rows - 1, Math.max(0, Math.trunc(square.row))) };
  const record = { ...editing.record, [which]: to };
  if (record.start.col === record.end.col && record.start.row === record.end.row) {
    if (!live) commitLayerGradient(ctl, editing.layerId, editing.record);
    return false;
  }
  ctl.store.set({ gradientLineDraft: { start: record.start, end: record.end } });
  if (live) previewLayerGradient(ctl, editing.layerId, record);
  else commitLayerGradient(ctl, editing.layerId, record);
  return true;
}

/**
 * A stop dragged from `base` (the record when the drag began) to position p
 * on the line, `off` pixels away from it: far enough off, it is removed
 * (never below two stops); otherwise it moves, kept inside its neighbours.
 * Answers whether the stop is (to be) removed.
 */
export function dragLineStop(ctl: ToolHost, base: GradientRecord, index: number, p: number, off: number, live: boolean): boolean {
  const removed = off > STOP_OFF_PX ? removeStop(base, index) : null;
  const next = removed ?? moveStop(base, index, along(base, p));
  changeDraft(ctl, next, { live, replace: true });
  if (!live) selectLineStop(ctl, removed ? null : index);
  return !!removed;
}

/** Removes a stop (the midpoints reset, so the result replaces the draft whole); refused (false) at two stops. */
export function removeStopAt(ctl: ToolHost, index: number): boolean {
  const next = removeStop(draftOf(ctl), index);
  if (!next) return false;
  changeDraft(ctl, next, { replace: true });
  selectLineStop(ctl, null);
  return true;
}

/** Delete or Backspace on the line's selected stop. */
export function removeSelectedStop(ctl: ToolHost): boolean {
  const index = selectedStop(ctl);
  return index !== null && !!editingRecord(ctl) && removeStopAt(ctl, index);
}

/** A click on the line: a stop there in the gradient's colour at that point, selected; the midpoints reset. */
export function addLineStop(ctl: ToolHost, p: number): number | null {
  if (!editingRecord(ctl)) return null;
  const g = draftOf(ctl);
  const { record, index } = addStopAt(g, along(g, p));
  changeDraft(ctl, record, { replace: true });
  selectLineStop(ctl, index);
  return index;
}

/** A diamond dragged from `base` to position p on the line, kept inside its gap. */
export function dragLineMidpoint(ctl: ToolHost, base: GradientRecord, gap: number, p: number, live: boolean): void {
  const g = sortedStops(base);
  const lo = g.stops[gap]?.location, hi = g.stops[gap + 1]?.location;
  if (lo === undefined || hi === undefined || hi <= lo) return;
  changeDraft(ctl, setMidpoint(g, gap, (along(g, p) - lo) / (hi - lo)), { live, replace: true });
}

/** A palette colour chosen while a stop is selected recolours that stop; answers whether one was. */
export function recolorSelectedStop(ctl: ToolHost, color: Rgb): boolean {
  const s = ctl.store.get();
  if (s.tool !== 'gradient') return false;
  const index = selectedStop(ctl);
  if (index === null) return false;
  const sorted = sortedStops(draftOf(ctl));
  const stops = sorted.stops.map((stop, i) => (i === index ? { ...stop, color: { r: color.r, g: color.g, b: color.b } } : stop));
  changeDraft(ctl, { ...sorted, stops }, { replace: true });
  return true;
}

/** Double-click on a stop: the gradient editor opens on it. */
export function openEditorOnStop(ctl: ToolHost, index: number): void {
  ctl.store.set({ gradientEditorOpen: true, gradientEditorFocusStop: index, gradientLineSelectedStop: index });
}
