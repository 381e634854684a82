/**
 * The select tool's "A thing": smart selection. The picture is prepared once
 * per tool use (and again after an edit), hovering previews the mask under
 * the pointer, and a click asks for the mask at the clicked square, combined
 * with the selection by mode. Each click is one step undo takes back.
 */
import type { ChangeNotice, Selection } from '../../core';
import {
  decodeSourcePhoto, readSourcePhoto, SmartSelectHelper, type LooksAt, type SmartSelectChart, type SmartSelectTools,
} from '../../smart-select';
import type { PictureData, SelectPoint } from '../../services';
import type { ToolHost } from './tool-host';
import type { SelectMode } from './select-mode';
import { combineSelection } from './select-mode';

interface ThingStep {
  before: Selection | null;
  after: Selection | null;
  head: number | null;
}

interface ThingMemory {
  helper: SmartSelectHelper;
  /** The selection the last click made, while points may still be added to it. */
  made: Selection | null;
  undo: ThingStep[];
  redo: ThingStep[];
  /** Bumped by every edit of the squares, grid or palette: an answer asked for before one is dropped. */
  generation: number;
  photo: { dataUrl: string; picture: PictureData | null } | null;
  previewAt: { col: number; row: number } | null;
}

const MEMORY_KEY = 'select.thing';

function toolsOf(value: unknown): SmartSelectTools | null {
  if (typeof value !== 'object' || value === null) return null;
  const v = value as Partial<Record<keyof SmartSelectTools, unknown>>;
  return typeof v.selectPrepare === 'function' && typeof v.selectMask === 'function' && typeof v.cancel === 'function' && typeof v.release === 'function'
    ? (value as SmartSelectTools)
    : null;
}

function memoryOf(host: ToolHost): ThingMemory | null {
  const kept = host.toolMemory.get(MEMORY_KEY) as ThingMemory | undefined;
  if (kept) return kept;
  const tools = toolsOf(host.props.smartSelect);
  if (!tools) return null;
  const memory: ThingMemory = {
    helper: new SmartSelectHelper(tools, (status) => host.store.set({ thingStatus: status })),
    made: null, undo: [], redo: [], generation: 0, photo: null, previewAt: null,
  };
  host.toolMemory.set(MEMORY_KEY, memory);
  return memory;
}

/** The editor's smart-selection helper, or null when the host hands no smart-selection tools. */
export function smartSelectOf(host: ToolHost): SmartSelectHelper | null {
  return memoryOf(host)?.helper ?? null;
}

/** Whether the chart keeps a usable source photo ("The photo" is offered). */
export function chartHasPhoto(host: ToolHost): boolean {
  return readSourcePhoto(host.doc.pattern) !== null;
}

async function chartFor(host: ToolHost, memory: ThingMemory, looksAt: LooksAt): Promise<SmartSelectChart> {
  const pattern = host.doc.pattern;
  const chart: SmartSelectChart = { cols: pattern.grid.cols, rows: pattern.grid.rows, cells: pattern.cells, palette: pattern.palette };
  if (looksAt !== 'photo') return chart;
  const record = readSourcePhoto(pattern);
  if (!record) return chart;
  if (memory.photo?.dataUrl !== record.dataUrl) memory.photo = { dataUrl: record.dataUrl, picture: await decodeSourcePhoto(record) };
  return { ...chart, photo: memory.photo.picture };
}

/** Gets the smart-selection picture ready for the chart as it is now; answers whether it is ready. */
export async function prepareThing(host: ToolHost): Promise<boolean> {
  const memory = memoryOf(host);
  if (!memory) return false;
  const looksAt: LooksAt = host.store.get().thingLooksAt === 'photo' ? 'photo' : 'chart';
  const generation = memory.generation;
  const chart = await chartFor(host, memory, looksAt);
  if (generation !== memory.generation) return prepareThing(host);
  return memory.helper.ensure(chart, looksAt);
}

/** Leaving "A thing": the picture and the model go. */
export function releaseThing(host: ToolHost): void {
  const memory = host.toolMemory.get(MEMORY_KEY) as ThingMemory | undefined;
  if (!memory) return;
  clearPreview(host, memory);
  memory.made = null;
  memory.helper.release();
}

function isModelError(e: unknown, kind: string): boolean {
  return typeof e === 'object' && e !== null && (e as { kind?: unknown }).kind === kind;
}

/** The mask for the points, preparing the picture once more when the one asked about is gone. */
async function askMask(host: ToolHost, memory: ThingMemory, square: { col: number; row: number }, earlier: SelectPoint[]) {
  const { cols, rows } = host.doc.pattern.grid;
  const helper = memory.helper;
  for (let attempt = 0; attempt < 2; attempt++) {
    if (!(await prepareThing(host))) return null;
    const point = helper.point(square.col, square.row, cols, rows, true);
    if (!point) return null;
    const points = [...earlier, point];
    try {
      return { points, selection: await helper.select(points, cols, rows, host.store.get().thingGrow) };
    } catch (e) {
      if (attempt === 0 && isModelError(e, 'invalid')) {
        helper.invalidate();
        continue;
      }
      helper.markUnavailable();
      return null;
    }
  }
  helper.markUnavailable();
  return null;
}

/** A click (or Enter) on a square with "A thing". */
export async function thingClick(host: ToolHost, square: { col: number; row: number }, mode: SelectMode): Promise<void> {
  const memory = memoryOf(host);
  if (!memory || memory.helper.status === 'unavailable') return;
  const generation = memory.generation;
  const building = mode === 'new' && memory.made !== null && host.doc.selection === memory.made;
  const answer = await askMask(host, memory, square, building ? memory.helper.points : []);
  if (!answer || !answer.selection || generation !== memory.generation) return;
  const before = host.doc.selection;
  const next = combineSelection(building ? null : before, answer.selection, mode);
  host.doc.setSelection(next);
  const after = host.doc.selection;
  memory.helper.points = answer.points;
  memory.made = mode === 'new' ? after : null;
  memory.undo.push({ before, after, head: host.historyHead() });
  memory.redo = [];
}

function sameSelection(a: Selection | null, b: Selection | null): boolean {
  if (!a || !b) return a === b;
  if (a.col !== b.col || a.row !== b.row || a.cols !== b.cols || a.rows !== b.rows) return false;
  for (let i = 0; i < a.mask.length; i++) if (a.mask[i] !== b.mask[i]) return false;
  return true;
}

function clearPreview(host: ToolHost, memory: ThingMemory): void {
  if (!memory.previewAt) return;
  memory.previewAt = null;
  previewRenderer(host)?.setSelectionPreview(null);
}

type PreviewRenderer = { setSelectionPreview(s: { bounds: { col: number; row: number; cols: number; rows: number }; mask?: Uint8Array } | null): void };

function previewRenderer(host: ToolHost): PreviewRenderer | null {
  const r = host.renderer as Partial<PreviewRenderer> | null;
  return r && typeof r.setSelectionPreview === 'function' ? (r as PreviewRenderer) : null;
}

function thingActive(host: ToolHost): boolean {
  const s = host.store.get();
  return s.tool === 'select' && s.selectShape === 'thing';
}

/** Preparing when "A thing" is chosen and releasing when it is left; hover previews, forgetting the picture on edits, and the per-click undo steps. */
export function installThing(host: ToolHost): void {
  host.store.subscribe((next, prev) => {
    const was = prev.tool === 'select' && prev.selectShape === 'thing';
    const is = next.tool === 'select' && next.selectShape === 'thing';
    if (was && !is) releaseThing(host);
    else if (is && (!was || next.thingLooksAt !== prev.thingLooksAt)) void prepareThing(host);
  });
  host.hooks.hover.push((hit) => {
    const memory = host.toolMemory.get(MEMORY_KEY) as ThingMemory | undefined;
    if (!memory) return;
    if (!hit || !thingActive(host) || memory.helper.status !== 'ready') {
      clearPreview(host, memory);
      return;
    }
    if (memory.previewAt?.col === hit.col && memory.previewAt.row === hit.row) return;
    const at = { col: hit.col, row: hit.row };
    memory.previewAt = at;
    const { cols, rows } = host.doc.pattern.grid;
    memory.helper.hover(at.col, at.row, cols, rows, host.store.get().thingGrow, (sel) => {
      if (memory.previewAt !== at) return;
      previewRenderer(host)?.setSelectionPreview(sel ? { bounds: { col: sel.col, row: sel.row, cols: sel.cols, rows: sel.rows }, mask: sel.mask } : null);
    });
  });
  host.hooks.notices.push((notices: ChangeNotice[]) => {
    const memory = host.toolMemory.get(MEMORY_KEY) as ThingMemory | undefined;
    if (!memory || !notices.some((n) => n.kind === 'cells' || n.kind === 'grid' || n.kind === 'palette')) return;
    memory.generation++;
    clearPreview(host, memory);
    memory.made = null;
    const wasOn = memory.helper.status === 'ready' || memory.helper.status === 'preparing';
    memory.helper.invalidate();
    if (wasOn && thingActive(host)) void prepareThing(host);
  });
  host.hooks.escape.push(() => {
    const memory = host.toolMemory.get(MEMORY_KEY) as ThingMemory | undefined;
    if (memory) {
      clearPreview(host, memory);
      memory.made = null;
    }
    return false;
  });
  host.hooks.undo.push(() => {
    const memory = host.toolMemory.get(MEMORY_KEY) as ThingMemory | undefined;
    const step = memory?.undo.at(-1);
    if (!memory || !step || !sameSelection(host.doc.selection, step.after) || host.historyHead() !== step.head) return false;
    memory.undo.pop();
    host.doc.setSelection(step.before);
    memory.redo.push(step);
    memory.made = null;
    return true;
  });
  host.hooks.redo.push(() => {
    const memory = host.toolMemory.get(MEMORY_KEY) as ThingMemory | undefined;
    const step = memory?.redo.at(-1);
    if (!memory || !step || !sameSelection(host.doc.selection, step.before) || host.historyHead() !== step.head) return false;
    memory.redo.pop();
    host.doc.setSelection(step.after);
    memory.undo.push(step);
    return true;
  });
}
