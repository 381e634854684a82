/**
 * The gradient tool: a drag paints a new gradient on a layer of its own, a
 * click (or a double click with any tool) opens the gradient layer under it
 * for editing. The preview shows each step as its nearest palette colour and
 * never touches the palette; the commit matches each step to a very close
 * palette colour or adds one, all in one undoable step.
 */
import {
  addGradientLayer, addPaletteEntry, gradientSquares, gradientStepColors, layerStackOf, matchStepColors, nearestKeys, relabelEdit,
  sameGradient, selectionAsMask, updateGradientLayer, type GradientRecord, type GradientSquare, type Pattern, type StitchLayer,
} from '../../core';
import { defaultGradientDraft } from '../../motifs';
import type { Contact, PointerSession, SquareHit } from '../canvas/session';
import { automaticName, nextLetter, symbolForNewColor } from '../palette-naming';
import { snapLineEnd } from './stroke';
import type { ToolHost, ToolUnit } from './tool-host';

/** A stop dragged this far (CSS px) off the line or bar is removed. */
export const STOP_OFF_PX = 48;
/** The most gradients the user keeps. */
export const MAX_SAVED_GRADIENTS = 100;

/** A press that moves no further than this (CSS px) is a click. */
export const CLICK_SLOP_PX = 5;
/** A second press within this time and distance of the first is a double click. */
export const DOUBLE_CLICK_MS = 500;
export const DOUBLE_CLICK_PX = 12;

export const gradientsAllowed = (ctl: ToolHost): boolean => ctl.advanced && !!ctl.props.gradientsEnabled;

/** The draft the tool paints with (a preset or the user's changes), without ends. */
export function draftOf(ctl: ToolHost): GradientRecord {
  const d = ctl.store.get().gradientDraft as GradientRecord | undefined;
  return d && Array.isArray(d.stops) && d.stops.length >= 2 ? d : defaultGradientDraft();
}

/** The end square, turned to the nearest 45° from the start. */
export const snapped = (start: GradientSquare, end: GradientSquare): GradientSquare => snapLineEnd(start.col, start.row, end.col, end.row);

const paletteOf = (pattern: Pattern) => pattern.palette.map((e) => ({ key: e.key, rgb: e.rgb }));

/** The squares a gradient may paint: the selection when there is one, else everything. */
function maskOf(ctl: ToolHost): Uint8Array | null {
  const { cols, rows } = ctl.doc.pattern.grid;
  const sel = ctl.doc.selection;
  return sel ? selectionAsMask(sel, cols, rows) : null;
}

function squaresFor(ctl: ToolHost, record: GradientRecord & { start: GradientSquare; end: GradientSquare }, keys: readonly number[], mask: ArrayLike<number> | null): Uint16Array {
  const { cols, rows, cellAspect } = ctl.doc.pattern.grid;
  return gradientSquares(record, { cols, rows, keys, aspect: cellAspect, mask });
}

/** Shows a gradient over the chart in palette colours; squares `hidden` says are covered stay as they are. */
export function previewGradient(ctl: ToolHost, record: GradientRecord & { start: GradientSquare; end: GradientSquare }, mask: ArrayLike<number> | null,
  hidden?: (index: number) => boolean): void {
  const keys = nearestKeys(gradientStepColors(record), paletteOf(ctl.doc.pattern));
  const cells = squaresFor(ctl, record, keys, mask);
  ctl.renderer?.setGhost({ key: 0, groups: keyGroups(cells, hidden) });
}

/** The painted squares grouped by key, as the preview draws them (counted first, then filled: no growing lists). */
export function keyGroups(cells: Uint16Array, hidden?: (index: number) => boolean): { key: number; cells: number[] }[] {
  const counts = new Map<number, number>();
  for (let i = 0; i < cells.length; i++) {
    const k = cells[i]!;
    if (k && !(hidden && hidden(i))) counts.set(k, (counts.get(k) ?? 0) + 1);
  }
  const lists = new Map<number, { at: number; list: Uint32Array }>();
  for (const [k, n] of counts) lists.set(k, { at: 0, list: new Uint32Array(n) });
  for (let i = 0; i < cells.length; i++) {
    const k = cells[i]!;
    if (!k || (hidden && hidden(i))) continue;
    const g = lists.get(k)!;
    g.list[g.at++] = i;
  }
  // The overlay only iterates the lists, so typed arrays stand in for plain ones.
  return [...lists].map(([key, g]) => ({ key, cells: g.list as unknown as number[] }));
}

export const clearPreview = (ctl: ToolHost): void => ctl.renderer?.setGhost(null);

/** Inside the caller's step: the palette keys of the steps, adding a colour for each step with none very close. */
function stepKeys(ctl: ToolHost, record: GradientRecord): number[] {
  const matches = matchStepColors(gradientStepColors(record), paletteOf(ctl.doc.pattern));
  return matches.map((m) => {
    if ('key' in m) return m.key;
    const pattern = ctl.doc.pattern;
    const before = new Set(pattern.palette.map((e) => e.key));
    ctl.doc.execute(addPaletteEntry({
      name: automaticName(pattern, m.add, (id) => ctl.t(`colorName.${id}`)), nameAuto: true, abbrev: nextLetter(pattern), rgb: m.add,
      symbolId: symbolForNewColor(pattern, m.add),
    }));
    return ctl.doc.pattern.palette.find((e) => !before.has(e.key))!.key;
  });
}

/** Step indices (1-based) of every square the gradient paints; all zero when it paints nothing. */
function stepIndices(ctl: ToolHost, record: GradientRecord & { start: GradientSquare; end: GradientSquare }, mask: ArrayLike<number> | null): Uint16Array {
  const n = gradientStepColors(record).length;
  return squaresFor(ctl, record, Array.from({ length: n }, (_, i) => i + 1), mask);
}

const keyed = (indices: Uint16Array, keys: readonly number[]): Uint16Array => indices.map((v) => (v ? keys[v - 1]! : 0));

/** A new gradient layer from start to end above the active layer; answers whether one was added. */
export function commitGradient(ctl: ToolHost, start: GradientSquare, end: GradientSquare): boolean {
  if (!gradientsAllowed(ctl) || ctl.blockedEdit()) return false;
  if (start.col === end.col && start.row === end.row) return false;
  const record: GradientRecord & { start: GradientSquare; end: GradientSquare } = { ...structuredClone(draftOf(ctl)), start: { ...start }, end: { ...end } };
  const indices = stepIndices(ctl, record, maskOf(ctl));
  if (!indices.some((v) => v !== 0)) return false;
  const label = ctl.t('gradient.history.added');
  const aboveId = ctl.doc.activeLayerId;
  let done = false;
  try {
    done = ctl.run(label, 'layer.addGradient', () => {
      const keys = stepKeys(ctl, record);
      ctl.doc.execute(relabelEdit(addGradientLayer(keyed(indices, keys), record as unknown as Record<string, unknown>, aboveId ? { aboveId } : {}), label));
    });
  } catch (err) {
    if (ctl.explainRefusal(err)) return false;
    throw err;
  }
  if (done) ctl.undoToast(ctl.t('gradient.toast.added'));
  return done;
}

/** A stitch layer carrying a gradient, by id. */
export function gradientLayer(pattern: Pattern, id: string | null | undefined): (StitchLayer & { gradient: Record<string, unknown> }) | null {
  const layer = id ? layerStackOf(pattern)?.get(id) : undefined;
  return layer && layer.kind === 'stitch' && layer.gradient ? (layer as StitchLayer & { gradient: Record<string, unknown> }) : null;
}

/** The gradient layer a square shows, else the topmost gradient layer painted there. */
export function gradientLayerAt(pattern: Pattern, col: number, row: number): string | null {
  const stack = layerStackOf(pattern);
  if (!stack || col < 0 || row < 0 || col >= stack.cols || row >= stack.rows) return null;
  const index = row * stack.cols + col;
  const shown = stack.layers[stack.sourceIndexAt(index)];
  if (shown && gradientLayer(pattern, shown.id)) return shown.id;
  for (let i = stack.layers.length - 1; i >= 0; i--) {
    const l = stack.layers[i]!;
    if (l.kind === 'stitch' && l.gradient && l.visible && l.cells[index]) return l.id;
  }
  return null;
}

function recordOfLayer(layer: { gradient: Record<string, unknown> }): GradientRecord & { start: GradientSquare; end: GradientSquare } {
  const g = structuredClone(layer.gradient) as unknown as GradientRecord;
  const square = (v: unknown): GradientSquare => {
    const s = v as Partial<GradientSquare> | undefined;
    return { col: Number.isInteger(s?.col) ? s!.col! : 0, row: Number.isInteger(s?.row) ? s!.row! : 0 };
  };
  const base = Array.isArray(g.stops) && g.stops.length >= 2 ? g : { ...defaultGradientDraft(), ...g, stops: defaultGradientDraft().stops };
  return { ...base, start: square(g.start), end: square(g.end) };
}

/** Opens a gradient layer for editing: active, its record as the draft, its line on the chart. */
export function editGradientLayer(ctl: ToolHost, layerId: string): boolean {
  const layer = gradientLayer(ctl.doc.pattern, layerId);
  if (!layer || !gradientsAllowed(ctl)) return false;
  const record = recordOfLayer(layer);
  if (ctl.doc.activeLayerId !== layerId) ctl.doc.setActiveLayer(layerId);
  const { start, end, ...draft } = record;
  ctl.store.set({
    gradientDraft: draft, gradientEditorTargetLayer: layerId, gradientDetachedLayer: null,
    gradientLineDraft: { start, end }, gradientLineSelectedStop: null,
  });
  return true;
}

/** Whether a layer carries a gradient the editor may open now. */
export const canEditGradient = (ctl: ToolHost, layerId: string): boolean => gradientsAllowed(ctl) && !!gradientLayer(ctl.doc.pattern, layerId);

/** Opens a gradient layer from the layers list: the gradient tool with the layer's line. */
export function openGradientLayer(ctl: ToolHost, layerId: string): boolean {
  if (!canEditGradient(ctl, layerId)) return false;
  if (ctl.store.get().tool !== 'gradient') ctl.setTool('gradient', { keepPanel: true });
  return editGradientLayer(ctl, layerId);
}

/** Detaches the panel from the layer: the next drag makes another gradient. */
export function newGradient(ctl: ToolHost): void {
  const target = ctl.store.get().gradientEditorTargetLayer;
  clearPreview(ctl);
  ctl.store.set({ gradientEditorTargetLayer: null, gradientDetachedLayer: target, gradientLineDraft: null, gradientLineSelectedStop: null });
}

/** The record being edited on a layer, with its ends. */
export function editingRecord(ctl: ToolHost): { layerId: string; record: GradientRecord & { start: GradientSquare; end: GradientSquare } } | null {
  const s = ctl.store.get();
  const layerId = s.gradientEditorTargetLayer;
  const line = s.gradientLineDraft as { start?: GradientSquare; end?: GradientSquare } | null;
  if (!layerId || !gradientLayer(ctl.doc.pattern, layerId) || !line?.start || !line.end) return null;
  return { layerId, record: { ...structuredClone(draftOf(ctl)), start: line.start, end: line.end } };
}

/** The squares a layer's gradient keeps to: those it paints now. */
const layerMask = (layer: StitchLayer): Uint8Array => Uint8Array.from(layer.cells, (v) => (v ? 1 : 0));

/** Previews an edit of the layer's gradient; squares under upper layers are left alone. */
export function previewLayerGradient(ctl: ToolHost, layerId: string, record: GradientRecord & { start: GradientSquare; end: GradientSquare }): void {
  const layer = gradientLayer(ctl.doc.pattern, layerId);
  const stack = layerStackOf(ctl.doc.pattern);
  if (!layer || !stack) return;
  const at = stack.indexOf(layerId);
  previewGradient(ctl, record, layerMask(layer), (i) => stack.sourceIndexAt(i) > at);
}

/** Writes an edited gradient to its layer as one step, only when the record changed. */
export function commitLayerGradient(ctl: ToolHost, layerId: string, record: GradientRecord & { start: GradientSquare; end: GradientSquare }): boolean {
  clearPreview(ctl);
  const layer = gradientLayer(ctl.doc.pattern, layerId);
  if (!layer || !gradientsAllowed(ctl) || ctl.blockedEdit()) return false;
  if (sameGradient(layer.gradient, record)) return false;
  if (record.start.col === record.end.col && record.start.row === record.end.row) return false;
  const label = ctl.t('gradient.history.changed');
  const indices = stepIndices(ctl, record, layerMask(layer));
  try {
    return ctl.run(label, 'layer.updateGradient', () => {
      const keys = stepKeys(ctl, record);
      ctl.doc.execute(relabelEdit(updateGradientLayer(layerId, keyed(indices, keys), record as unknown as Record<string, unknown>), label));
    });
  } catch (err) {
    if (ctl.explainRefusal(err)) return false;
    throw err;
  }
}

/**
 * Changes the draft (or replaces it, for a preset); while a layer is being
 * edited the change is written to it, and a live change only previews.
 */
export function changeDraft(ctl: ToolHost, patch: Partial<GradientRecord>, options: { live?: boolean; replace?: boolean } = {}): void {
  const next = (options.replace ? structuredClone(patch) : { ...structuredClone(draftOf(ctl)), ...structuredClone(patch) }) as GradientRecord & Partial<Record<'start' | 'end', unknown>>;
  delete next.start;
  delete next.end;
  for (const k of Object.keys(next) as (keyof GradientRecord)[]) if (next[k] === undefined) delete next[k];
  ctl.store.set({ gradientDraft: next });
  const editing = editingRecord(ctl);
  if (!editing) return;
  if (options.live) previewLayerGradient(ctl, editing.layerId, editing.record);
  else commitLayerGradient(ctl, editing.layerId, editing.record);
}

/** The drag: a click opens the gradient under it; beyond the slop the gradient is previewed, and the release commits it. */
export function startGradient(ctl: ToolHost, contact: Contact, press: SquareHit): PointerSession | null {
  if (!gradientsAllowed(ctl)) return null;
  const start = { col: press.col, row: press.row };
  const px = press.col + press.fx, py = press.row + press.fy;
  const cell = ctl.renderer?.clientRectForCell(0, 0);
  const cw = cell && cell.width > 0 ? cell.width : 1, ch = cell && cell.height > 0 ? cell.height : 1;
  let farthest = 0;
  let end = start;
  let shift = contact.shift;
  let dirty = false;
  let closed = false;
  const mask = maskOf(ctl);
  const target = globalThis as { addEventListener?: typeof addEventListener; removeEventListener?: typeof removeEventListener };
  const onKey = (ev: Event) => {
    const k = ev as KeyboardEvent;
    if (k.key !== 'Shift' || k.shiftKey === shift) return;
    shift = k.type === 'keydown';
    dirty = true;
  };
  target.addEventListener?.('keydown', onKey, true);
  target.addEventListener?.('keyup', onKey, true);
  const finish = () => {
    closed = true;
    target.removeEventListener?.('keydown', onKey, true);
    target.removeEventListener?.('keyup', onKey, true);
    clearPreview(ctl);
  };
  const current = () => (shift ? snapped(start, end) : end);
  return {
    sample(col, row, fx, fy, _inside, predicted) {
      if (predicted || closed) return;
      farthest = Math.max(farthest, Math.hypot((col + fx - px) * cw, (row + fy - py) * ch));
      if (col !== end.col || row !== end.row) {
        end = { col, row };
        dirty = true;
      }
    },
    flush() {
      if (closed || !dirty || farthest <= CLICK_SLOP_PX) return;
      dirty = false;
      const to = current();
      if (to.col === start.col && to.row === start.row) clearPreview(ctl);
      else previewGradient(ctl, { ...draftOf(ctl), start, end: to }, mask);
    },
    end() {
      if (closed) return;
      finish();
      if (farthest <= CLICK_SLOP_PX) {
        const id = gradientLayerAt(ctl.doc.pattern, start.col, start.row);
        if (id) editGradientLayer(ctl, id);
        return;
      }
      commitGradient(ctl, start, current());
    },
    cancel() {
      if (!closed) finish();
    },
  };
}

export const gradientTool: ToolUnit = {
  ids: ['gradient'],
  install: (host) => {
    // The keyboard's first corner, forgotten when the tool changes.
    const marked = { start: null as GradientSquare | null };
    // The last press, for a double click on a gradient layer with any tool.
    let lastPress: { x: number; y: number; at: number; headBefore: number | null } | null = null;
    host.store.subscribe((next, prev) => {
      if (next.tool !== prev.tool) {
        marked.start = null;
        if (next.tool !== 'gradient' && next.gradientEditorTargetLayer) newGradient(host);
      }
    });
    host.hooks.escape.push(() => {
      if (host.store.get().gradientLineSelectedStop === null) return false;
      host.store.set({ gradientLineSelectedStop: null, gradientEditorFocusStop: null });
      return true;
    });
    host.hooks.contact.push((contact, hit) => {
      const now = host.now();
      const before = lastPress;
      lastPress = { x: contact.clientX, y: contact.clientY, at: now, headBefore: host.historyHead() };
      if (!before || !gradientsAllowed(host) || contact.type !== 'mouse') return undefined;
      if (now - before.at > DOUBLE_CLICK_MS || Math.hypot(contact.clientX - before.x, contact.clientY - before.y) > DOUBLE_CLICK_PX) return undefined;
      const id = gradientLayerAt(host.doc.pattern, hit.col, hit.row);
      if (!id) return undefined;
      // The first press of the double click may have painted: take that back.
      const head = host.historyHead();
      if (head !== before.headBefore) host.undoIfHead(head);
      lastPress = null;
      openGradientLayer(host, id);
      return null;
    });
    return {
      start: (_tool, contact, hit) => startGradient(host, contact, hit),
      at: (_tool, col, row) => {
        if (!marked.start) {
          marked.start = { col, row };
          return;
        }
        const start = marked.start;
        marked.start = null;
        if (start.col === col && start.row === row) {
          const id = gradientLayerAt(host.doc.pattern, col, row);
          return id ? editGradientLayer(host, id) : false;
        }
        return commitGradient(host, start, { col, row });
      },
    };
  },
};

/** The user's saved gradients as the host hands them, with the way to keep a new one. */
export function savedGradientsOf(ctl: ToolHost): { list: GradientRecord[]; save: (list: GradientRecord[]) => void } | null {
  const given = ctl.props.savedGradients as { value?: unknown; onChange?: unknown } | undefined;
  if (!given || !Array.isArray(given.value) || typeof given.onChange !== 'function') return null;
  return { list: given.value as GradientRecord[], save: given.onChange as (list: GradientRecord[]) => void };
}

/** Keeps a copy of the gradient under a name (without its preset id or ends); the oldest goes past the limit. */
export function saveGradient(ctl: ToolHost, g: GradientRecord, name: string): boolean {
  const saved = savedGradientsOf(ctl);
  if (!saved) return false;
  const copy = structuredClone(g) as GradientRecord & { family?: unknown };
  delete copy.presetId;
  delete copy.family;
  delete copy.start;
  delete copy.end;
  copy.name = name.trim().slice(0, 60);
  saved.save([...saved.list, copy].slice(-MAX_SAVED_GRADIENTS));
  return true;
}
