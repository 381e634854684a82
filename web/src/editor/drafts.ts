/**
 * The floating draft of a border or a motif: made by the rasterizer from a
 * spec and the chart around it, shown as a ghost, moved, and placed as one
 * stamp edit. One draft at most per editor; it lives in the editor's tool
 * memory with the rasterizer that makes it.
 */
import { isEmptySelection, stampCells, type Stamp } from '../core';
import { findBorder, type MotifRecord } from '../motifs';
import {
  clampBorderSpec, createRasterizer, defaultBorderSpec, readChartFonts, stitchFonts, FONTS_KEY,
  type BorderSpec, type RasterContext, type Rasterizer, type StampResult, type StampSpec, type StitchFont,
} from '../lettering';
import { builtInBorders } from '../motifs';
import type { OutlineFace } from '../fonts';
import type { ToolHost } from './tools/tool-host';
import type { PointerSession, SquareHit } from './canvas/session';

interface DraftState {
  rasterizer: Rasterizer;
  draft: StampResult | null;
  /** Motif items a motif draft may name, looked up when it starts or refreshes. */
  motifs: (id: string) => MotifRecord | null;
  /** The user's own stitch fonts by id (the library sets this when it loads). */
  userFonts: (id: string) => StitchFont | null;
  /** The loaded face of an outline font, or nothing while it loads or when it is not one (the text tool's fonts set this). */
  outlineFaces: (id: string, italic: boolean) => OutlineLookup;
  listeners: Set<() => void>;
  revision: number;
  /** While words are being turned: the chart point they turn about (the middle of their stamp when the turn began). */
  pivot: { col: number; row: number } | null;
  /** Where words waiting for their font's face go once it has loaded. */
  waitingAt: { col: number; row: number } | null;
}

const MEMORY_KEY = 'lettering.drafts';

/** An outline font's face, and whether it is still loading (a draft in it then waits). */
export interface OutlineLookup { face: OutlineFace | null; loading: boolean }
const NO_FACE: OutlineLookup = { face: null, loading: false };

function stateOf(host: ToolHost): DraftState {
  let state = host.toolMemory.get(MEMORY_KEY) as DraftState | undefined;
  if (!state) {
    state = { rasterizer: createRasterizer(), draft: null, motifs: () => null, userFonts: () => null, outlineFaces: () => NO_FACE, listeners: new Set(), revision: 0, pivot: null, waitingAt: null };
    host.toolMemory.set(MEMORY_KEY, state);
  }
  return state;
}

function changed(host: ToolHost): void {
  const state = stateOf(host);
  state.revision++;
  for (const listener of [...state.listeners]) listener();
}

/** Told whenever the draft changes; answers the way to stop listening. */
export function subscribeDraft(host: ToolHost, listener: () => void): () => void {
  const state = stateOf(host);
  state.listeners.add(listener);
  return () => state.listeners.delete(listener);
}

export const draftRevision = (host: ToolHost): number => stateOf(host).revision;
export const currentDraft = (host: ToolHost): StampResult | null => stateOf(host).draft;

/** Where motif drafts find their library items (the library sets this when it loads). */
export function setMotifLookup(host: ToolHost, lookup: (id: string) => MotifRecord | null): void {
  stateOf(host).motifs = lookup;
}

/** Where text drafts find the user's own stitch fonts. */
export function setUserFontLookup(host: ToolHost, lookup: (id: string) => StitchFont | null): void {
  stateOf(host).userFonts = lookup;
}

/** Where text drafts find the faces of outline fonts. */
export function setOutlineLookup(host: ToolHost, lookup: (id: string, italic: boolean) => OutlineLookup): void {
  stateOf(host).outlineFaces = lookup;
}

/** A stitch font by id: the user's, a built-in one, then one the chart carries. */
export function stitchFontById(host: ToolHost, id: string): StitchFont | null {
  return stateOf(host).userFonts(id) ?? stitchFonts.byId(id) ?? readChartFonts(host.doc.pattern.extensions[FONTS_KEY]).find((f) => f.id === id) ?? null;
}

export function disposeDrafts(host: ToolHost): void {
  const state = host.toolMemory.get(MEMORY_KEY) as DraftState | undefined;
  state?.rasterizer.dispose();
  host.toolMemory.delete(MEMORY_KEY);
}

/** The border spec of the UI store, with the first built-in border when it names none. */
export function borderSpecOf(host: ToolHost): BorderSpec {
  const raw = host.store.get().borderSpec as Partial<BorderSpec>;
  const base = defaultBorderSpec(builtInBorders[0]!.id);
  const spec = { ...base, ...raw, kind: 'border' as const };
  if (typeof spec.borderId !== 'string' || spec.borderId === '') spec.borderId = base.borderId;
  return clampBorderSpec(spec);
}

/** The selection's bounding box, or null. */
function selectionBox(host: ToolHost): RasterContext['selection'] {
  const sel = host.doc.selection;
  if (!sel || isEmptySelection(sel)) return null;
  return { col: sel.col, row: sel.row, cols: sel.cols, rows: sel.rows };
}

/** The loaded face of an outline font the drafts letter with, or null while it loads or when it is not one. */
export const draftOutlineFace = (host: ToolHost, id: string, italic: boolean): OutlineFace | null => stateOf(host).outlineFaces(id, italic).face;

/** A text spec letters with its stitch font, else with its outline font's loaded face. */
function textFont(host: ToolHost, spec: StampSpec): Pick<RasterContext, 'alphabet' | 'outline'> {
  if (spec.kind !== 'text') return { alphabet: null, outline: null };
  const alphabet = stitchFontById(host, spec.alphabetId);
  if (alphabet) return { alphabet, outline: null };
  return { alphabet: null, outline: stateOf(host).outlineFaces(spec.alphabetId, spec.italic === true).face };
}

export function rasterContext(host: ToolHost, spec: StampSpec, anchor?: { col: number; row: number }): RasterContext {
  const { pattern } = host.doc;
  const { cols, rows, cellAspect, offset } = pattern.grid;
  const at = anchor ?? host.lastTapped ?? host.store.get().cursor ?? host.viewCentre();
  return {
    cols, rows, anchor: { col: at.col, row: at.row }, selection: selectionBox(host),
    palette: pattern.palette.map((e) => ({ key: e.key, rgb: { ...e.rgb }, name: e.name })),
    ...textFont(host, spec), cellAspect: cellAspect || 1, offset: offset ?? 'none',
    motif: spec.kind === 'motif' ? stateOf(host).motifs(spec.itemId) : null,
  };
}

/** Words turned about a pivot: the new stamp is moved so that its middle stays on the pivot. */
export function setTurnPivot(host: ToolHost, pivot: { col: number; row: number } | null): void {
  stateOf(host).pivot = pivot;
}
export const turnPivot = (host: ToolHost) => stateOf(host).pivot;
export const waitingAnchor = (host: ToolHost) => stateOf(host).waitingAt;

function aboutPivot(host: ToolHost, result: StampResult): StampResult {
  const pivot = stateOf(host).pivot;
  if (!pivot || result.spec.kind !== 'text' || draftIsEmpty(result)) return result;
  const dc = Math.round(pivot.col - (result.col + result.stamp.cols / 2));
  const dr = Math.round(pivot.row - (result.row + result.stamp.rows / 2));
  if (dc === 0 && dr === 0) return result;
  const moved: StampResult = { ...result, col: result.col + dc, row: result.row + dr };
  if (result.anchor) moved.anchor = { col: result.anchor.col + dc, row: result.anchor.row + dr };
  return moved;
}

/** Shows a made stamp as the draft (opening the draft bar when there was none). */
export function showDraft(host: ToolHost, result: StampResult): void {
  const state = stateOf(host);
  const opening = state.draft === null;
  state.draft = result;
  // The draft bar lives in the side panel: a new draft shows it.
  host.store.set({ draftOpen: true, draftPos: `${result.col},${result.row}`, ...(opening ? { inspectorOpen: true, inspectorHidden: false } : {}) });
  showDraftGhost(host);
  changed(host);
}

/** Words in an outline font still loading wait for it; the loader starts the draft when it settles. */
const waitsForFont = (host: ToolHost, spec: StampSpec) =>
  spec.kind === 'text' && !stitchFontById(host, spec.alphabetId) && stateOf(host).outlineFaces(spec.alphabetId, spec.italic === true).loading;

export function startDraft(host: ToolHost, spec: StampSpec, anchor?: { col: number; row: number }): void {
  if (!host.canEdit()) return;
  if (waitsForFont(host, spec)) {
    if (anchor) stateOf(host).waitingAt = { ...anchor };
    return;
  }
  stateOf(host).waitingAt = null;
  const ctx = rasterContext(host, spec, anchor);
  stateOf(host).rasterizer.request(spec, ctx, (result) => showDraft(host, aboutPivot(host, result)));
}

/** Recomputes the open draft from its kind's current spec; a motif keeps where it is. */
export function refreshDraft(host: ToolHost): void {
  const draft = currentDraft(host);
  if (!draft) return;
  const spec = draft.spec.kind === 'border' ? borderSpecOf(host) : draft.spec;
  if (waitsForFont(host, spec)) return;
  const anchor = draft.anchor ?? { col: draft.col, row: draft.row };
  const ctx = rasterContext(host, spec, anchor);
  stateOf(host).rasterizer.request(spec, ctx, (result) => {
    if (!currentDraft(host)) return;
    showDraft(host, spec.kind === 'motif' ? { ...result, col: draft.col, row: draft.row } : aboutPivot(host, result));
  });
}

/** Moves the draft, keeping at least one column and one row of its box over the chart. */
export function moveDraft(host: ToolHost, col: number, row: number): void {
  const draft = currentDraft(host);
  if (!draft) return;
  stateOf(host).pivot = null;
  const { cols, rows } = host.doc.pattern.grid;
  const c = Math.min(cols - 1, Math.max(1 - Math.max(1, draft.stamp.cols), Math.round(col)));
  const r = Math.min(rows - 1, Math.max(1 - Math.max(1, draft.stamp.rows), Math.round(row)));
  if (c === draft.col && r === draft.row) return;
  const next: StampResult = { ...draft, col: c, row: r };
  if (draft.anchor) next.anchor = { col: draft.anchor.col + c - draft.col, row: draft.anchor.row + r - draft.row };
  showDraft(host, next);
}

export function nudgeDraft(host: ToolHost, dc: number, dr: number): void {
  const draft = currentDraft(host);
  if (draft) moveDraft(host, draft.col + dc, draft.row + dr);
}

export function centerDraft(host: ToolHost, both: boolean): void {
  const draft = currentDraft(host);
  if (!draft) return;
  const { cols, rows } = host.doc.pattern.grid;
  moveDraft(host, Math.floor((cols - draft.stamp.cols) / 2), both ? Math.floor((rows - draft.stamp.rows) / 2) : draft.row);
}

/** Whether any stitch of the stamp at (col, row) lands on the chart. */
function touchesChart(stamp: Stamp, col: number, row: number, cols: number, rows: number): boolean {
  for (let r = Math.max(0, -row); r < stamp.rows && row + r < rows; r++) {
    for (let c = Math.max(0, -col); c < stamp.cols && col + c < cols; c++) if (stamp.cells[r * stamp.cols + c]) return true;
  }
  return false;
}

export const draftIsEmpty = (draft: StampResult | null): boolean => !draft || draft.stamp.cols === 0 || draft.stamp.rows === 0;

/** Places the draft as one step; answers whether anything was written. */
export function commitDraft(host: ToolHost): boolean {
  const draft = currentDraft(host);
  if (!draft || draft.spec.kind === 'text' || host.blockedEdit()) return false;
  const { cols, rows } = host.doc.pattern.grid;
  if (!touchesChart(draft.stamp, draft.col, draft.row, cols, rows)) {
    host.toast(host.t('objects.nothingToPlace'));
    return false;
  }
  const label = host.t(draft.spec.kind === 'border' ? 'objects.history.border' : 'objects.history.motif');
  let done = false;
  try {
    done = host.perform(stampCells(draft.stamp, draft.col, draft.row, label), label);
  } catch (error) {
    if (!host.explainRefusal(error)) throw error;
    return false;
  }
  if (done) cancelDraft(host);
  return done;
}

export function cancelDraft(host: ToolHost): void {
  const state = stateOf(host);
  if (!state.draft) return;
  state.draft = null;
  state.pivot = null;
  // The worker is let go with the draft; the next large stamp starts another.
  state.rasterizer.dispose();
  host.store.set({ draftOpen: false, draftPos: '' });
  host.renderer?.setGhost(null);
  changed(host);
}

/** The draft's cells on the chart, one group per key, in the renderer's contact mode. */
export function showDraftGhost(host: ToolHost): void {
  const draft = currentDraft(host);
  if (!draft) {
    host.renderer?.setGhost(null);
    return;
  }
  const { cols, rows } = host.doc.pattern.grid;
  const groups = new Map<number, number[]>();
  const { stamp } = draft;
  for (let r = 0; r < stamp.rows; r++) {
    const y = draft.row + r;
    if (y < 0 || y >= rows) continue;
    for (let c = 0; c < stamp.cols; c++) {
      const x = draft.col + c;
      const v = stamp.cells[r * stamp.cols + c]!;
      if (v === 0 || x < 0 || x >= cols) continue;
      let list = groups.get(v);
      if (!list) groups.set(v, (list = []));
      list.push(y * cols + x);
    }
  }
  const first = groups.keys().next();
  const key = first.done ? host.store.get().currentKey : first.value;
  host.renderer?.setGhost({ key, mode: 'contact', groups: [...groups].map(([k, cells]) => ({ key: k, cells })) });
}

/** Merges a change into the border spec and refreshes the border draft, or starts one while the border tool is chosen. */
export function updateBorderSpec(host: ToolHost, patch: Partial<BorderSpec>): void {
  const next = clampBorderSpec({ ...borderSpecOf(host), ...patch });
  host.store.set({ borderSpec: next as unknown as Record<string, unknown> });
  const draft = currentDraft(host);
  if (draft?.spec.kind === 'border') refreshDraft(host);
  else if (host.store.get().tool === 'border') startDraft(host, next);
}

/** Whether the square lies inside the draft's box. */
export function draftCovers(host: ToolHost, col: number, row: number): boolean {
  const d = currentDraft(host);
  return !!d && col >= d.col && row >= d.row && col < d.col + Math.max(1, d.stamp.cols) && row < d.row + Math.max(1, d.stamp.rows);
}

export const knownBorder = (id: string): boolean => findBorder(id) !== undefined;

/** A press on the draft: it follows the pointer square by square; a cancelled drag puts it back. */
export function draftDragSession(host: ToolHost, press: SquareHit): PointerSession {
  const draft = currentDraft(host)!;
  const from = { col: draft.col, row: draft.row };
  let to = { col: press.col, row: press.row };
  let dirty = false;
  return {
    sample(col, row, _fx, _fy, _inside, predicted) {
      // A predicted sample runs ahead of the pointer; the draft lands where the pointer really is.
      if (predicted) return;
      if (col !== to.col || row !== to.row) {
        to = { col, row };
        dirty = true;
      }
    },
    flush() {
      if (!dirty) return;
      dirty = false;
      moveDraft(host, from.col + to.col - press.col, from.row + to.row - press.row);
    },
    end() {
      this.flush();
    },
    cancel() {
      moveDraft(host, from.col, from.row);
    },
  };
}
