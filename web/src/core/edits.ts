/**
 * The edits on squares, palette and chart settings. Each maker takes the
 * payload and returns an `Edit`; the document applies it. Every refusal is a
 * CoreError raised before the chart changes.
 */
import {
  applyExtensionValue,
  applyFieldUpdates,
  CellsRecorder,
  combineChanges,
  PaletteEntryChange,
  PaletteListChange,
  PaletteSpliceChange,
  sameJson,
  type ChangeRecord,
  type Edit,
  type EditContext,
  type EditState,
  type FieldUpdate,
  writeRuns,
} from './changes';
import { chartCellAspect, craftStagger, defaultGauge, defaultRowOrder } from './crafts';
import { CoreError } from './errors';
import type { Fabric, Gauge, Grid, InstructionSettings, PaletteEntry, Pattern, Units } from './model';
import {
  chartLimits,
  defaultFabric,
  orderedPalette,
  validateCraft,
  validateFabric,
  validateGauge,
  validatePaletteEntry,
  validateUnits,
} from './pattern';
import { checkInteger, isSquareIndex } from './positions';
import type { Rect } from './rect';
import { checkSelection, selectionContains, type Selection } from './selection';

// ---------------------------------------------------------------------------
// Helpers

function hasPaletteKey(pattern: Pattern, key: number): boolean {
  for (const e of pattern.palette) if (e.key === key) return true;
  return false;
}

/** An edit may write only 0 or a key of the palette into squares. */
export function checkCellKey(pattern: Pattern, key: number): void {
  if (key === 0 || hasPaletteKey(pattern, key)) return;
  throw new CoreError('UNKNOWN_PALETTE_KEY', `Palette key ${String(key)} is not in this pattern's palette.`, { key });
}

function paletteIndex(pattern: Pattern, key: number): number {
  const at = pattern.palette.findIndex((e) => e.key === key);
  if (at < 0) throw new CoreError('UNKNOWN_PALETTE_KEY', `Palette key ${String(key)} is not in the palette.`, { key });
  return at;
}


/** Makes an edit from its type, label, payload and apply function. */
function makeEdit<P extends object>(
  type: string,
  label: string,
  payload: P,
  apply: (state: EditState, context: EditContext) => ChangeRecord | null,
): Edit & Readonly<P> {
  return Object.freeze({ ...payload, type, label, apply }) as Edit & Readonly<P>;
}

/** A copy of an edit with another label (the editor passes translated labels). */
export function relabelEdit<E extends Edit>(edit: E, label: string): E {
  return Object.freeze(Object.assign(Object.create(Object.getPrototypeOf(edit) as object) as E, edit, { label }));
}

// ---------------------------------------------------------------------------
// Squares

export type SetCellsEdit = Edit & { readonly indices: ArrayLike<number>; readonly key: number };

/** Paints `key` into the listed squares; indices that are not squares of the chart are ignored. */
export function setCells(indices: ArrayLike<number>, key: number): SetCellsEdit {
  return makeEdit('setCells', key === 0 ? 'Erase' : 'Draw', { indices, key }, ({ pattern }) => {
    checkCellKey(pattern, key);
    const squares = pattern.cells.length;
    const recorder = new CellsRecorder(pattern, indices.length);
    for (let i = 0; i < indices.length; i++) {
      const index = indices[i]!;
      if (isSquareIndex(index, squares)) recorder.set(index, key);
    }
    return recorder.finish();
  });
}

export type SetCellRunsEdit = Edit & { readonly runs: Uint32Array; readonly key: number };

/**
 * Paints `key` into runs of squares ([start, end) index pairs, as the region
 * walk gives them); squares outside the chart are ignored. The bucket fill
 * uses it under the type "floodFill", which paints what is seen.
 */
export function setCellRuns(runs: Uint32Array, key: number, type = 'setCells', label = key === 0 ? 'Erase' : 'Draw'): SetCellRunsEdit {
  return makeEdit(type, label, { runs, key }, ({ pattern }) => {
    checkCellKey(pattern, key);
    return writeRuns(pattern.cells, pattern.grid.cols, runs, key);
  });
}

/** Whether an edit paints runs of squares with one key. */
export function isCellRunsEdit(edit: Edit): edit is SetCellRunsEdit {
  const e = edit as Partial<SetCellRunsEdit>;
  return e.runs instanceof Uint32Array && typeof e.key === 'number';
}

export type ReplaceColorEdit = Edit & { readonly from: number; readonly to: number; readonly selection?: Selection | null };

export function replaceColor(from: number, to: number, selection?: Selection | null): ReplaceColorEdit {
  return makeEdit('replaceColor', 'Replace color', { from, to, selection }, ({ pattern }) => {
    if (selection) checkSelection(selection);
    checkCellKey(pattern, to);
    if (from === to) return null;
    const { cols, rows } = pattern.grid;
    const cells = pattern.cells;
    const recorder = new CellsRecorder(pattern);
    if (selection) {
      const c0 = Math.max(0, selection.col);
      const r0 = Math.max(0, selection.row);
      const c1 = Math.min(cols, selection.col + selection.cols);
      const r1 = Math.min(rows, selection.row + selection.rows);
      for (let r = r0; r < r1; r++) {
        for (let c = c0; c < c1; c++) {
          const index = r * cols + c;
          if (cells[index] === from && selectionContains(selection, c, r)) recorder.set(index, to);
        }
      }
    } else {
      for (let i = 0; i < cells.length; i++) if (cells[i] === from) recorder.set(i, to);
    }
    return recorder.finish();
  });
}

/** A stamp: a small grid of values, row-major; 0 leaves the chart as it is. */
export interface Stamp {
  cols: number;
  rows: number;
  cells: ArrayLike<number>;
}

export type StampCellsEdit = Edit & { readonly stamp: Stamp; readonly col: number; readonly row: number };

export function stampCells(stamp: Stamp, col: number, row: number, label = 'Place'): StampCellsEdit {
  return makeEdit('stampCells', label, { stamp, col, row }, ({ pattern }) => {
    checkInteger('col', col);
    checkInteger('row', row);
    checkInteger('stamp.cols', stamp.cols, 0);
    checkInteger('stamp.rows', stamp.rows, 0);
    const n = Math.min(stamp.cells.length, stamp.cols * stamp.rows);
    const checked = new Set<number>();
    for (let i = 0; i < n; i++) {
      const v = stamp.cells[i]!;
      if (v !== 0 && !checked.has(v)) {
        checkCellKey(pattern, v);
        checked.add(v);
      }
    }
    const { cols, rows } = pattern.grid;
    const recorder = new CellsRecorder(pattern, n);
    for (let r = 0; r < stamp.rows; r++) {
      const y = row + r;
      if (y < 0 || y >= rows) continue;
      for (let c = 0; c < stamp.cols; c++) {
        const x = col + c;
        if (x < 0 || x >= cols) continue;
        const v = stamp.cells[r * stamp.cols + c]!;
        if (v !== 0) recorder.set(y * cols + x, v);
      }
    }
    return recorder.finish();
  });
}

/** Trims a stamp to its non-zero bounding box; an all-empty stamp trims to 0 × 0 at 0, 0. */
export function trimStamp(stamp: Stamp): { stamp: Stamp; col: number; row: number } {
  let minC = Infinity, maxC = -1, minR = Infinity, maxR = -1;
  for (let r = 0; r < stamp.rows; r++) {
    for (let c = 0; c < stamp.cols; c++) {
      if (stamp.cells[r * stamp.cols + c] !== 0) {
        if (c < minC) minC = c;
        if (c > maxC) maxC = c;
        if (r < minR) minR = r;
        if (r > maxR) maxR = r;
      }
    }
  }
  if (maxC < 0) return { stamp: { cols: 0, rows: 0, cells: new Uint16Array(0) }, col: 0, row: 0 };
  const cols = maxC - minC + 1;
  const rows = maxR - minR + 1;
  const cells = new Uint16Array(cols * rows);
  for (let r = 0; r < rows; r++) {
    for (let c = 0; c < cols; c++) cells[r * cols + c] = stamp.cells[(r + minR) * stamp.cols + c + minC]!;
  }
  return { stamp: { cols, rows, cells }, col: minC, row: minR };
}

/** Copies a rectangle of the chart, clipped to the grid, as a stamp. */
export function copyStamp(pattern: Pattern, rect: Rect): { stamp: Stamp; col: number; row: number } {
  const { cols: gc, rows: gr } = pattern.grid;
  const c0 = Math.max(0, rect.col);
  const r0 = Math.max(0, rect.row);
  const c1 = Math.min(gc, rect.col + rect.cols);
  const r1 = Math.min(gr, rect.row + rect.rows);
  const cols = Math.max(0, c1 - c0);
  const rows = Math.max(0, r1 - r0);
  const cells = new Uint16Array(cols * rows);
  for (let r = 0; r < rows; r++) cells.set(pattern.cells.subarray((r + r0) * gc + c0, (r + r0) * gc + c0 + cols), r * cols);
  return { stamp: { cols, rows, cells }, col: cols && rows ? c0 : 0, row: cols && rows ? r0 : 0 };
}

// ---------------------------------------------------------------------------
// Plans: square changes worked out elsewhere and applied later

export interface PlannedChange {
  index: number;
  from: number;
  to: number;
}

export const DEFAULT_STALE_PLAN_MESSAGE = 'The chart changed since this plan was made';

export type PlanEdit = Edit & { readonly changes: readonly PlannedChange[]; readonly staleMessage: string };

export function planEdit(type: string, label: string, changes: readonly PlannedChange[], staleMessage = DEFAULT_STALE_PLAN_MESSAGE): PlanEdit {
  changes.forEach((ch, n) => {
    if (typeof ch.index !== 'number' || !Number.isInteger(ch.index) || ch.index < 0) {
      throw new CoreError('INVALID_ARGUMENT', `Change ${n} has a non-index ${String(ch.index)}.`);
    }
  });
  const sorted = changes.map((ch) => ({ index: ch.index, from: ch.from, to: ch.to })).sort((a, b) => a.index - b.index);
  for (let i = 1; i < sorted.length; i++) {
    if (sorted[i]!.index === sorted[i - 1]!.index) {
      throw new CoreError('INVALID_ARGUMENT', `Two changes for cell ${sorted[i]!.index}.`);
    }
  }
  return makeEdit(type, label, { changes: sorted, staleMessage }, ({ pattern }) => {
    if (sorted.length === 0) return null;
    const cells = pattern.cells;
    for (const ch of sorted) {
      if (ch.index >= cells.length) {
        throw new CoreError('INVALID_ARGUMENT', `Change targets cell ${ch.index}, outside a ${cells.length}-cell chart.`);
      }
      if (cells[ch.index] !== ch.from) throw new CoreError('INVALID_ARGUMENT', `${staleMessage} (cell ${ch.index}).`);
    }
    const checked = new Set<number>();
    for (const ch of sorted) {
      if (!checked.has(ch.to)) {
        checkCellKey(pattern, ch.to);
        checked.add(ch.to);
      }
    }
    const recorder = new CellsRecorder(pattern, sorted.length);
    for (const ch of sorted) recorder.set(ch.index, ch.to);
    return recorder.finish();
  });
}

export function enhanceEdit(changes: readonly PlannedChange[], label = 'Enhance'): PlanEdit {
  return planEdit('enhance', label, changes, 'The chart changed since Enhance looked at it');
}

// ---------------------------------------------------------------------------
// Compound and extension edits

export type CompoundEdit = Edit & { readonly edits: readonly Edit[] };

/** Applies the edits in order; when one fails, those already applied are reverted. */
export function compoundEdit(type: string, label: string, edits: readonly Edit[]): CompoundEdit {
  return makeEdit(type, label, { edits }, (state, context) => {
    const done: ChangeRecord[] = [];
    try {
      for (const e of edits) {
        const r = e.apply(state, context);
        if (r) done.push(r);
      }
    } catch (err) {
      for (let i = done.length - 1; i >= 0; i--) done[i]!.revert(state);
      throw err;
    }
    return combineChanges(done);
  });
}

export const FILET_YARN_KEY = 'quillora.filetYarnKey';

export type ExtensionEdit = Edit & { readonly compute: (pattern: Pattern) => Record<string, unknown> };

/**
 * Sets extension records worked out from the chart (key → value; undefined
 * removes the key). Values equal as JSON count as unchanged, except the
 * filet-yarn key, which must be exactly equal.
 */
export function extensionEdit(type: string, label: string, compute: (pattern: Pattern) => Record<string, unknown>): ExtensionEdit {
  return makeEdit(type, label, { compute }, ({ pattern }) => {
    const values = compute(pattern);
    const records: ChangeRecord[] = [];
    for (const [key, value] of Object.entries(values)) {
      const present = Object.hasOwn(pattern.extensions, key);
      const current = present ? pattern.extensions[key] : undefined;
      const same = key === FILET_YARN_KEY ? current === value && present === (value !== undefined) : sameJson(current, value);
      if (same) continue;
      records.push(applyExtensionValue(pattern, key, value));
    }
    return combineChanges(records);
  });
}

// ---------------------------------------------------------------------------
// Palette

/** The entry of the filet yarn: the pinned key when valid, else the first entry in display order (order, then key). */
export function filetYarnEntry(pattern: Pattern): PaletteEntry | undefined {
  const pinned = pattern.extensions[FILET_YARN_KEY];
  if (typeof pinned === 'number' && Number.isInteger(pinned) && pinned >= 1 && pinned <= chartLimits.maxKey) {
    const entry = pattern.palette.find((e) => e.key === pinned);
    if (entry) return entry;
  }
  let best: PaletteEntry | undefined;
  for (const e of pattern.palette) if (!best || e.order < best.order || (e.order === best.order && e.key < best.key)) best = e;
  return best;
}

function pinFiletYarn(pattern: Pattern): ChangeRecord | null {
  const entry = filetYarnEntry(pattern);
  if (!entry || pattern.extensions[FILET_YARN_KEY] === entry.key) return null;
  return applyExtensionValue(pattern, FILET_YARN_KEY, entry.key);
}

/** Drops the fields given as undefined. */
function withoutAbsent<T extends object>(record: T): T {
  const out: Record<string, unknown> = {};
  for (const [k, v] of Object.entries(record)) if (v !== undefined) out[k] = v;
  return out as T;
}

export type NewPaletteEntry = Omit<PaletteEntry, 'key' | 'order'> & { key?: number; order?: number };
export type AddPaletteEntryEdit = Edit & { readonly entry: NewPaletteEntry };

export function addPaletteEntry(entry: NewPaletteEntry): AddPaletteEntryEdit {
  return makeEdit('addPaletteEntry', 'Add color', { entry }, ({ pattern }, context) => {
    const palette = pattern.palette;
    if (palette.length >= chartLimits.maxPaletteEntries) {
      throw new CoreError('LIMIT_EXCEEDED', 'Palette is limited to 65534 entries.', { limit: 'palette', max: chartLimits.maxPaletteEntries });
    }
    if (entry.key !== undefined && hasPaletteKey(pattern, entry.key)) {
      throw new CoreError('DUPLICATE_PALETTE_KEY', `Palette key ${entry.key} is already in use.`, { key: entry.key });
    }
    let order = entry.order;
    if (order === undefined) {
      let highest = -1;
      for (const e of palette) if (e.order > highest) highest = e.order;
      order = palette.length === 0 ? 0 : highest + 1;
    }
    const candidate = withoutAbsent({ ...structuredClone(entry), key: entry.key ?? 1, order }) as PaletteEntry;
    validatePaletteEntry(candidate);
    if (entry.key !== undefined) context.notePaletteKey(entry.key);
    else candidate.key = context.allocatePaletteKey();
    const change = new PaletteSpliceChange(palette.length, candidate, true);
    change.reapply({ pattern, selection: null });
    return change;
  });
}

export type UpdatePaletteEntryEdit = Edit & { readonly key: number; readonly patch: Partial<PaletteEntry> };

/** Sets (a deep copy of) every patch field but `key`; a field given as undefined is removed. */
export function updatePaletteEntry(key: number, patch: Partial<PaletteEntry>): UpdatePaletteEntryEdit {
  return makeEdit('updatePaletteEntry', 'Edit color', { key, patch }, ({ pattern }) => {
    const position = paletteIndex(pattern, key);
    const before = pattern.palette[position]!;
    const next = { ...before } as Record<string, unknown>;
    for (const [field, value] of Object.entries(patch)) {
      if (field === 'key') continue;
      if (value === undefined) delete next[field];
      else next[field] = structuredClone(value);
    }
    validatePaletteEntry(next);
    if (Object.keys(next).length === Object.keys(before).length && sameJson(next, before)) return null;
    const change = new PaletteEntryChange(position, before, next as unknown as PaletteEntry);
    change.reapply({ pattern, selection: null });
    return change;
  });
}

export type RemovePaletteEntryEdit = Edit & { readonly key: number; readonly clearCells: boolean };

export function removePaletteEntry(key: number, clearCells = false): RemovePaletteEntryEdit {
  return makeEdit('removePaletteEntry', 'Remove color', { key, clearCells }, ({ pattern }) => {
    const position = paletteIndex(pattern, key);
    const cells = pattern.cells;
    let count = 0;
    for (let i = 0; i < cells.length; i++) if (cells[i] === key) count++;
    if (count > 0 && !clearCells) {
      throw new CoreError('PALETTE_ENTRY_IN_USE', `Palette key ${key} is used by ${count} cells.`, { key, count });
    }
    let cleared: ChangeRecord | null = null;
    if (count > 0) {
      const recorder = new CellsRecorder(pattern, count);
      for (let i = 0; i < cells.length; i++) if (cells[i] === key) recorder.set(i, 0);
      cleared = recorder.finish();
    }
    const removal = new PaletteSpliceChange(position, pattern.palette[position]!, false);
    removal.reapply({ pattern, selection: null });
    return combineChanges([cleared, removal]);
  });
}

export type RemoveUnusedPaletteEntriesEdit = Edit & { readonly keys: readonly number[] };

/** One byte per 16-bit key: 1 for the keys listed. */
export function keyMarks(keys: Iterable<number>): Uint8Array {
  const marks = new Uint8Array(chartLimits.maxKey + 1);
  for (const key of keys) if (Number.isInteger(key) && key >= 0 && key <= chartLimits.maxKey) marks[key] = 1;
  return marks;
}

/**
 * Takes entries no square uses out of the palette at once: one pass over the
 * squares and one new list, where removing them one at a time would scan the
 * chart and copy the list once a colour (a palette of thousands cleared of its
 * unused colours would take minutes). Refuses, changing nothing, when a square
 * holds one of them.
 */
export function removeUnusedPaletteEntries(keys: readonly number[]): RemoveUnusedPaletteEntriesEdit {
  return makeEdit('removeUnusedPaletteEntries', 'Remove colors', { keys }, ({ pattern }) => {
    const present = keyMarks(pattern.palette.map((e) => e.key));
    for (const key of keys) {
      if (!Number.isInteger(key) || key < 1 || key > chartLimits.maxKey || !present[key]) {
        throw new CoreError('UNKNOWN_PALETTE_KEY', `Palette key ${String(key)} is not in the palette.`, { key });
      }
    }
    const leaving = keyMarks(keys);
    const cells = pattern.cells;
    for (let i = 0; i < cells.length; i++) {
      const key = cells[i]!;
      if (leaving[key]) throw new CoreError('PALETTE_ENTRY_IN_USE', `Palette key ${key} is used by squares.`, { key });
    }
    const before = pattern.palette;
    const after = before.filter((e) => !leaving[e.key]);
    if (after.length === before.length) return null;
    const change = new PaletteListChange(before, after);
    change.reapply({ pattern, selection: null });
    return change;
  });
}

export type ReorderPaletteEdit = Edit & { readonly keys: readonly number[] };

/** Puts the listed entries first, in the given order; every entry's order becomes its new position. */
export function reorderPalette(keys: readonly number[]): ReorderPaletteEdit {
  return makeEdit('reorderPalette', 'Reorder colors', { keys }, ({ pattern }) => {
    const listed = new Set<number>();
    const front: PaletteEntry[] = [];
    // Looked up by key once, not searched for once a key: a reorder of a long palette lists every key.
    const byKey = new Map(pattern.palette.map((e) => [e.key, e] as const));
    for (const key of keys) {
      const entry = byKey.get(key);
      if (!entry) throw new CoreError('UNKNOWN_PALETTE_KEY', `Palette key ${String(key)} is not in the palette.`, { key });
      if (listed.has(key)) throw new CoreError('INVALID_ARGUMENT', `Palette key ${key} is listed twice.`, { key });
      listed.add(key);
      front.push(entry);
    }
    const rest = orderedPalette(pattern).filter((e) => !listed.has(e.key));
    const after = [...front, ...rest].map((e, position) => (e.order === position ? e : { ...e, order: position }));
    const before = pattern.palette;
    if (after.length === before.length && after.every((e, i) => e === before[i])) return null;
    const pin = pattern.craft === 'filet' ? pinFiletYarn(pattern) : null;
    const change = new PaletteListChange(before, after);
    change.reapply({ pattern, selection: null });
    return combineChanges([pin, change]);
  });
}

export type SetFiletYarnAmountEdit = Edit & { readonly skeins: number };

export function setFiletYarnAmount(skeins: number): SetFiletYarnAmountEdit {
  return makeEdit('setFiletYarnAmount', 'Set filet yarn amount', { skeins }, ({ pattern }) => {
    if (!Number.isSafeInteger(skeins) || skeins < 0) throw new CoreError('INVALID_ARGUMENT', 'Invalid skein amount.');
    if (pattern.craft !== 'filet') return null;
    const entry = filetYarnEntry(pattern);
    if (!entry) return null;
    const position = pattern.palette.indexOf(entry);
    const next: PaletteEntry = { ...entry, yarn: { ...entry.yarn, skeinsNeeded: skeins, skeinsNeededOverride: true } };
    let entryChange: ChangeRecord | null = null;
    if (!sameJson(next, entry)) {
      entryChange = new PaletteEntryChange(position, entry, next);
      entryChange.reapply({ pattern, selection: null });
    }
    const pin =
      pattern.extensions[FILET_YARN_KEY] === entry.key ? null : applyExtensionValue(pattern, FILET_YARN_KEY, entry.key);
    return combineChanges([entryChange, pin]);
  });
}

// ---------------------------------------------------------------------------
// Chart settings

export type SetMetaEdit = Edit & { readonly fields: Readonly<Record<string, string | undefined>> };

export function setMeta(fields: Readonly<Record<string, string | undefined>>): SetMetaEdit {
  return makeEdit('setMeta', 'Edit pattern info', { fields }, ({ pattern }) => {
    for (const [field, value] of Object.entries(fields)) {
      if (value !== undefined && typeof value !== 'string') {
        throw new CoreError('INVALID_ARGUMENT', `meta.${field} must be a string.`, { field });
      }
    }
    const meta = { ...pattern.meta };
    for (const [field, value] of Object.entries(fields)) if (value !== undefined) meta[field] = value;
    return applyFieldUpdates(pattern, [{ field: 'meta', value: meta }]);
  });
}

/** The grid with the aspect and stagger a craft and gauge call for; the same object when nothing differs. */
function gridAfter(pattern: Pattern, craft: Pattern['craft'], gauge: Gauge | undefined): Grid {
  const aspect = chartCellAspect(craft, gauge, pattern.extensions);
  const stagger = craftStagger(craft);
  const offset = stagger === 'none' ? undefined : stagger;
  const grid = pattern.grid;
  if (grid.cellAspect === aspect && grid.offset === offset) return grid;
  const next: Grid = { cols: grid.cols, rows: grid.rows, cellAspect: aspect };
  if (offset) next.offset = offset;
  for (const [k, v] of Object.entries(grid)) if (!(k in next) && k !== 'offset') (next as unknown as Record<string, unknown>)[k] = v;
  return next;
}

export type SetGaugeEdit = Edit & { readonly gauge: Gauge | undefined };

export function setGauge(gauge: Gauge | undefined): SetGaugeEdit {
  return makeEdit('setGauge', 'Set gauge', { gauge }, ({ pattern }) => {
    if (gauge !== undefined) validateGauge(gauge);
    const next = gauge === undefined ? undefined : { ...gauge };
    const grid = gridAfter(pattern, pattern.craft, next);
    const updates: FieldUpdate[] = [{ field: 'gauge', value: next }];
    if (grid.cellAspect !== pattern.grid.cellAspect) {
      updates.push({ field: 'grid', value: { ...pattern.grid, cellAspect: grid.cellAspect } });
    }
    return applyFieldUpdates(pattern, updates);
  });
}

const sameGauge = (a: Gauge, b: Gauge): boolean => {
  const keys = new Set([...Object.keys(a), ...Object.keys(b)]);
  for (const k of keys) if ((a as unknown as Record<string, unknown>)[k] !== (b as unknown as Record<string, unknown>)[k]) return false;
  return true;
};

export type SetCraftEdit = Edit & { readonly craft: Pattern['craft']; readonly gauge?: Gauge };

export function setCraft(craft: Pattern['craft'], gauge?: Gauge): SetCraftEdit {
  return makeEdit('setCraft', 'Change craft', { craft, gauge }, ({ pattern }) => {
    validateCraft(craft);
    if (gauge !== undefined) validateGauge(gauge);
    const oldCraft = pattern.craft;
    const updates: FieldUpdate[] = [{ field: 'craft', value: craft }];

    let nextGauge = pattern.gauge;
    if (craft === 'crossStitch') {
      if (!pattern.fabric) updates.push({ field: 'fabric', value: defaultFabric() });
    } else {
      const oldDefault = defaultGauge(oldCraft);
      const untouched = !pattern.gauge || (oldDefault !== undefined && sameGauge(pattern.gauge, oldDefault));
      if (gauge !== undefined) nextGauge = { ...gauge };
      else if (untouched) nextGauge = defaultGauge(craft);
      updates.push({ field: 'gauge', value: nextGauge });
    }

    const grid = gridAfter(pattern, craft, nextGauge);
    if (grid !== pattern.grid) updates.push({ field: 'grid', value: grid });

    const oldOrder = defaultRowOrder(oldCraft);
    const newOrder = defaultRowOrder(craft);
    if (oldOrder !== newOrder && pattern.instructions.rowOrder === oldOrder) {
      updates.push({ field: 'instructions', value: { ...pattern.instructions, rowOrder: newOrder } });
    }
    return applyFieldUpdates(pattern, updates);
  });
}

export const INSTRUCTION_SETTING_VALUES: Readonly<Record<Exclude<keyof InstructionSettings, 'format'>, readonly unknown[]>> = {
  startCorner: ['bottomRight', 'bottomLeft', 'topRight', 'topLeft'],
  leftHanded: [true, false],
  rowOrder: ['alternating', 'leftToRight', 'rightToLeft'],
  rowNumbering: ['bottomUp', 'topDown'],
  colorNaming: ['letters', 'names', 'full'],
  terms: ['US', 'UK'],
  c2cTile: ['dc', 'hdc', 'sc'],
  rowStitch: ['sc', 'hdc', 'dc', 'tr'],
  knitConstruction: ['flat', 'inTheRound'],
  workDirection: ['rows', 'sideToSide'],
  stitchesTurned: [true, false],
};

export const INSTRUCTION_FORMAT_PRESETS = ['quillora', 'braced', 'letters', 'full-yarn', 'custom'] as const;

export type SetInstructionSettingsEdit = Edit & { readonly settings: Readonly<Record<string, unknown>> };

/**
 * Changes instruction settings. A format other than null or a bare known
 * preset is handed to `normalizeFormat` (the written instructions' format
 * rules); without one it is stored as a copy.
 */
export function setInstructionSettings(
  settings: Readonly<Record<string, unknown>>,
  options: { normalizeFormat?: (format: unknown) => Record<string, unknown> | null } = {},
): SetInstructionSettingsEdit {
  return makeEdit('setInstructionSettings', 'Instruction settings', { settings }, ({ pattern }) => {
    const next = { ...pattern.instructions } as Record<string, unknown>;
    for (const [key, value] of Object.entries(settings)) {
      if (value === undefined) continue;
      if (key === 'format') {
        let format: Record<string, unknown> | null;
        if (value === null) format = null;
        else if (isBarePreset(value)) format = { preset: (value as { preset: string }).preset };
        else format = options.normalizeFormat ? options.normalizeFormat(value) : (structuredClone(value) as Record<string, unknown>);
        if (format === null) delete next.format;
        else next.format = format;
        continue;
      }
      const allowed = INSTRUCTION_SETTING_VALUES[key as keyof typeof INSTRUCTION_SETTING_VALUES];
      if (!Object.hasOwn(INSTRUCTION_SETTING_VALUES, key) || !allowed.includes(value)) {
        throw new CoreError('INVALID_ARGUMENT', `Invalid instruction setting ${key}=${String(value)}.`, { key });
      }
      next[key] = value;
    }
    return applyFieldUpdates(pattern, [{ field: 'instructions', value: next }]);
  });
}

function isBarePreset(value: unknown): boolean {
  if (typeof value !== 'object' || value === null || Array.isArray(value)) return false;
  const keys = Object.keys(value);
  const preset = (value as { preset?: unknown }).preset;
  return keys.length === 1 && keys[0] === 'preset' && (INSTRUCTION_FORMAT_PRESETS as readonly unknown[]).includes(preset);
}

export type SetUnitsEdit = Edit & { readonly units: Units };

export function setUnits(units: Units): SetUnitsEdit {
  return makeEdit('setUnits', 'Change units', { units }, ({ pattern }) => {
    validateUnits(units);
    return applyFieldUpdates(pattern, [{ field: 'units', value: units }]);
  });
}

export type SetFabricEdit = Edit & { readonly fabric: Fabric | undefined };

export function setFabric(fabric: Fabric | undefined): SetFabricEdit {
  return makeEdit('setFabric', 'Set fabric', { fabric }, ({ pattern }) => {
    if (fabric !== undefined) validateFabric(fabric);
    const value = fabric === undefined ? undefined : { count: fabric.count, color: { r: fabric.color.r, g: fabric.color.g, b: fabric.color.b } };
    return applyFieldUpdates(pattern, [{ field: 'fabric', value }]);
  });
}
