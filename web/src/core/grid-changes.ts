/**
 * Changes of the grid's shape: rows and columns inserted or deleted, the
 * canvas resized, the whole chart flipped or turned. The grid-bound extension
 * records travel with the squares, and undo puts them back exactly.
 */
import {
  ExtensionChange,
  SelectionChange,
  combineChanges,
  type ChangeNotice,
  type ChangeRecord,
  type Edit,
  type EditState,
} from './changes';
import { checkInteger } from './positions';
import { CoreError } from './errors';
import {
  isQuarterTurn,
  inverseOperation,
  makeRemap,
  removedValues,
  remapValues,
  restoreValues,
  turnValues,
  turnedSize,
  type GridOperation,
  type GridRemap,
} from './grid-geometry';
import { KEPT_DETAILS_KEY, keptSquaresOf, keptSquaresValue, remapKeptSquares, turnKeptSquares, type KeptSquares } from './kept-squares';
import { liveView } from './live-record';
import {
  LETTERING_MARKS_KEY,
  LETTERING_RECORDS_KEY,
  LetteringMarks,
  letteringMarksOf,
  letteringMarksValue,
  letteringRecordsOf,
  letteringRecordsValue,
  remapMarks,
  remapRecords,
  type LetteringRecord,
  turnMarks,
  turnRecords,
} from './lettering';
import {
  LAYERS_KEY,
  LayerStack,
  isLent,
  layerStackOf,
  textLayerCells,
  textToStitch,
  type Layer,
  type StitchLayer,
  type TextLayer,
} from './layers';
import type { Grid, Pattern } from './model';
import { NO_STITCH_KEY, noStitchOf, remapNoStitch, turnNoStitch, type NoStitchMask } from './no-stitch';
import {
  BACKSTITCH_KEY,
  FRACTIONAL_KEY,
  backstitchOf,
  fractionalOf,
  putBackstitch,
  putFractional,
  remapBackstitch,
  remapFractional,
  turnBackstitch,
  turnFractional,
  type BackstitchLines,
  type FractionalStitches,
} from './object-stitches';
import { validateGridSize } from './pattern';

/** The extension records bound to squares of the grid. */
export const GRID_BOUND_KEYS = [
  FRACTIONAL_KEY,
  BACKSTITCH_KEY,
  LETTERING_MARKS_KEY,
  LAYERS_KEY,
  LETTERING_RECORDS_KEY,
  NO_STITCH_KEY,
  KEPT_DETAILS_KEY,
] as const;

/** Reads every grid-bound record into its live form (a chart opened by the document already has). */
function liveRecords(pattern: Pattern): Records {
  return {
    layers: layerStackOf(pattern),
    noStitch: noStitchOf(pattern),
    fractional: fractionalOf(pattern),
    backstitch: backstitchOf(pattern),
    marks: letteringMarksOf(pattern),
    records: letteringRecordsOf(pattern),
    kept: keptSquaresOf(pattern),
  };
}

interface Records {
  layers: LayerStack | null;
  noStitch: NoStitchMask | null;
  fractional: FractionalStitches;
  backstitch: BackstitchLines;
  marks: LetteringMarks | null;
  records: readonly LetteringRecord[];
  kept: KeptSquares;
}

/** The grid-bound records written whole by a grid change; the layer stack is reshaped in place instead. */
type WrittenRecords = Omit<Records, 'layers'>;

/** Writes the transformed records for a grid of the new size; answers one extension swap per key that changes. */
function writeRecords(pattern: Pattern, next: WrittenRecords, newCols: number, newRows: number): ExtensionChange[] {
  const scratch: Pattern = { ...pattern, grid: { ...pattern.grid, cols: newCols, rows: newRows }, extensions: {} };
  putFractional(scratch, next.fractional);
  putBackstitch(scratch, next.backstitch);
  const values: Record<string, unknown> = {
    [FRACTIONAL_KEY]: scratch.extensions[FRACTIONAL_KEY],
    [BACKSTITCH_KEY]: scratch.extensions[BACKSTITCH_KEY],
    [LETTERING_MARKS_KEY]: letteringMarksValue(next.marks, newCols, newRows),
    [LETTERING_RECORDS_KEY]: letteringRecordsValue(next.records, newCols, newRows),
    [NO_STITCH_KEY]: next.noStitch && next.noStitch.count() > 0 ? liveView(next.noStitch) : undefined,
    [KEPT_DETAILS_KEY]: keptSquaresValue(next.kept),
  };
  const changes: ExtensionChange[] = [];
  for (const key of GRID_BOUND_KEYS) {
    if (key === LAYERS_KEY) continue;
    const before = Object.hasOwn(pattern.extensions, key) ? pattern.extensions[key] : undefined;
    const after = values[key];
    if (before === undefined && after === undefined) continue;
    const change = new ExtensionChange(key, before, after, pattern.extensions);
    change.reapply({ pattern, selection: null });
    changes.push(change);
  }
  return changes;
}

// ---------------------------------------------------------------------------
// Remapping rows and columns

/** Patches for the non-zero squares of text layers that become stitch layers. */
function patchesForStitched(marks: LetteringMarks | null, stitched: { id: string; cells: Uint16Array }[]): LetteringMarks | null {
  if (stitched.length === 0) return marks;
  const out = marks ?? new LetteringMarks();
  for (const s of stitched) for (let i = 0; i < s.cells.length; i++) if (s.cells[i] !== 0) out.addPatch(i, s.id, s.cells[i]!);
  return out;
}

/** New position of the first covered line when all covered lines survive consecutively, else null. */
function consecutiveShift(from: number, count: number, inverse: Int32Array): number | null {
  let shift: number | null = null;
  for (let i = Math.max(0, from); i < Math.min(inverse.length, from + count); i++) {
    const n = inverse[i]!;
    if (n < 0) return null;
    if (shift === null) shift = n - i;
    else if (n - i !== shift) return null;
  }
  return shift ?? 0;
}

function firstSurvivorShift(inverse: Int32Array): number {
  for (let i = 0; i < inverse.length; i++) if (inverse[i]! >= 0) return inverse[i]! - i;
  return 0;
}

/** True when shifting the words would bring a square that hung off the old grid onto the new one. */
function revealsHiddenSquares(l: TextLayer, dc: number, dr: number, remap: GridRemap): boolean {
  const t = l.text, s = t.render.stamp;
  const x0 = t.col + t.render.dx, y0 = t.row + t.render.dy;
  for (let r = 0; r < s.rows; r++) {
    for (let c = 0; c < s.cols; c++) {
      if (s.cells[r * s.cols + c] === 0) continue;
      const x = x0 + c, y = y0 + r;
      const wasShown = x >= 0 && y >= 0 && x < remap.oldCols && y < remap.oldRows;
      const shows = x + dc >= 0 && y + dr >= 0 && x + dc < remap.newCols && y + dr < remap.newRows;
      if (shows && !wasShown) return true;
    }
  }
  return false;
}

/** A non-stitch layer after a remap (a text layer whose words no longer fit in one piece becomes stitches). */
function remapOtherLayer(l: Exclude<Layer, StitchLayer>, remap: GridRemap, into: Uint16Array | undefined, stitched: Stitched): Layer {
  if (l.kind === 'text') {
    const t = l.text, s = t.render.stamp;
    const dc = consecutiveShift(t.col + t.render.dx, s.cols, remap.colInverse);
    const dr = consecutiveShift(t.row + t.render.dy, s.rows, remap.rowInverse);
    if (dc !== null && dr !== null && !revealsHiddenSquares(l, dc, dr, remap)) return { ...l, text: { ...t, col: t.col + dc, row: t.row + dr } };
    const cells = remapValues(textLayerCells(t, remap.oldCols, remap.oldRows), remap, into);
    stitched.push({ id: l.id, cells });
    return { ...textToStitch(l, remap.oldCols, remap.oldRows), cells };
  }
  if (l.kind === 'reference') {
    const p = l.reference.placement;
    const placement = { ...p, x: p.x + firstSurvivorShift(remap.colInverse), y: p.y + firstSurvivorShift(remap.rowInverse) };
    return { ...l, reference: { ...l.reference, placement } };
  }
  return { ...l };
}

// ---------------------------------------------------------------------------
// The layer stack through a grid change

type Stitched = { id: string; cells: Uint16Array }[];

/** How the grid changes shape: rows and columns remapped, or the whole grid flipped or turned. */
type GridShapeChange = { readonly remap: GridRemap } | { readonly op: GridOperation };

/**
 * What undo needs of one layer: for a stitch layer only the values of the
 * squares a remap removes (nothing for a flip or turn, which loses nothing);
 * other kinds are small and kept whole.
 */
type KeptLayer = { readonly removed: Uint16Array | null } | { readonly layer: Layer };

/**
 * Cell lists of one side of the change, held weakly. Other history records
 * may still hold a layer's list (a layer operation's stack before or after
 * shares the lists it did not change), and edits write into a layer's list in
 * place; so undo and redo refill the very list that was there while anything
 * can still reach it. Once nothing does, a new one is as good, and the
 * history never keeps a whole layer alive for this.
 */
type FormerCells = (WeakRef<Uint16Array> | null)[];

const formerCellsOf = (layers: readonly Layer[]): FormerCells => layers.map((l) => (l.kind === 'stitch' ? new WeakRef(l.cells) : null));

/** The former list of a layer when it is still reachable, of the size wanted and its own (a lent list is never written: see `lendList`). */
function formerList(former: FormerCells | null, index: number, size: number): Uint16Array | undefined {
  const list = former?.[index]?.deref();
  return list && list.length === size && !isLent(list) ? list : undefined;
}

/** Reshapes the stack in place for the new grid; answers what undo needs of each layer. */
function reshapeLayers(stack: LayerStack, shape: GridShapeChange, reuse: FormerCells | null, stitched: Stitched): KeptLayer[] {
  const { cols, rows } = stack;
  const kept: KeptLayer[] = [];
  const size = 'remap' in shape ? { cols: shape.remap.newCols, rows: shape.remap.newRows } : turnedSize(shape.op, cols, rows);
  const layers = stack.layers.map((l, i): Layer => {
    const into = formerList(reuse, i, size.cols * size.rows);
    if ('remap' in shape) {
      if (l.kind !== 'stitch') {
        kept.push({ layer: l });
        return remapOtherLayer(l, shape.remap, into, stitched);
      }
      kept.push({ removed: removedValues(l.cells, shape.remap) });
      return { ...l, cells: remapValues(l.cells, shape.remap, into) };
    }
    if (l.kind !== 'stitch') {
      kept.push({ layer: l });
      return turnOtherLayer(l, shape.op, cols, rows, into, stitched);
    }
    kept.push({ removed: null });
    return { ...l, cells: turnValues(l.cells, shape.op, cols, rows, into) };
  });
  stack.reshape(size.cols, size.rows, layers);
  return kept;
}

/**
 * The layer stack's part of a grid change. The stack is resized in place, so
 * that the history holds only the removed squares of each stitch layer (and
 * the small non-stitch layers), never a second copy of every layer.
 */
class LayerStackReshape implements ChangeRecord {
  readonly kind = 'layerStackReshape';
  readonly structural = true;
  private before: FormerCells;
  private after: FormerCells = [];

  constructor(
    private readonly stack: LayerStack,
    private readonly shape: GridShapeChange,
    private readonly oldCols: number,
    private readonly oldRows: number,
    private kept: KeptLayer[],
    before: readonly Layer[],
  ) {
    this.before = formerCellsOf(before);
  }

  revert(): void {
    const { stack, shape, kept } = this;
    this.after = formerCellsOf(stack.layers);
    const layers = stack.layers.map((l, i): Layer => {
      const k = kept[i]!;
      if ('layer' in k) return k.layer;
      const cells = (l as StitchLayer).cells;
      const into = formerList(this.before, i, this.oldCols * this.oldRows);
      if ('remap' in shape) return { ...l, cells: restoreValues(cells, shape.remap, k.removed, into) } as StitchLayer;
      return { ...l, cells: turnValues(cells, inverseOperation(shape.op), stack.cols, stack.rows, into) } as StitchLayer;
    });
    stack.reshape(this.oldCols, this.oldRows, layers);
  }

  reapply(): void {
    // The stack is exactly as it was before the change, so doing it again gives the same result.
    this.before = formerCellsOf(this.stack.layers);
    this.kept = reshapeLayers(this.stack, this.shape, this.after, []);
  }

  describe(notices: ChangeNotice[]): void {
    notices.push({ kind: 'layers' });
  }
}

function reshapeStack(stack: LayerStack | null, shape: GridShapeChange, stitched: Stitched): LayerStackReshape | null {
  if (!stack) return null;
  const { cols, rows, layers } = stack;
  return new LayerStackReshape(stack, shape, cols, rows, reshapeLayers(stack, shape, null, stitched), layers);
}

/**
 * A change of rows and columns. Undo rebuilds the old cells from the current
 * ones and from the removed squares' values, and restores every grid-bound
 * record exactly as it was.
 */
export class GridRemapChange implements ChangeRecord {
  readonly kind = 'gridRemap';
  readonly structural = true;

  constructor(
    readonly oldGrid: Grid,
    readonly newGrid: Grid,
    readonly remap: GridRemap,
    /** Values of removed squares in row-major order; null when all were 0. */
    readonly removedValues: Uint16Array | null,
    /** The grid-bound records' changes: extension swaps and the layer stack's reshape. */
    readonly records: readonly ChangeRecord[],
  ) {}

  revert(state: EditState): void {
    const { pattern } = state;
    pattern.cells = restoreValues(pattern.cells, this.remap, this.removedValues);
    pattern.grid = this.oldGrid;
    for (let i = this.records.length - 1; i >= 0; i--) this.records[i]!.revert(state);
  }

  reapply(state: EditState): void {
    const { pattern } = state;
    pattern.cells = remapValues(pattern.cells, this.remap);
    pattern.grid = this.newGrid;
    for (const r of this.records) r.reapply(state);
  }

  describe(notices: ChangeNotice[]): void {
    notices.push({ kind: 'grid' });
  }

  /** Maps row and column indices across the change, for progress that follows it. */
  progressRemap(direction: 'do' | 'redo' | 'undo'): { row(i: number): number | null; col(i: number): number | null; rows: number; cols: number } {
    const { remap } = this;
    const across = (map: Int32Array) => (i: number) => (i >= 0 && i < map.length && map[i]! >= 0 ? map[i]! : null);
    if (direction === 'undo') return { row: across(remap.rowMap), col: across(remap.colMap), rows: remap.oldRows, cols: remap.oldCols };
    return { row: across(remap.rowInverse), col: across(remap.colInverse), rows: remap.newRows, cols: remap.newCols };
  }
}

/** Applies a remap to the chart: cells, grid and every grid-bound record. */
export function applyRemap(pattern: Pattern, rowMap: Int32Array, colMap: Int32Array): GridRemapChange {
  const { cols, rows } = pattern.grid;
  const remap = makeRemap(cols, rows, rowMap, colMap);
  const current = liveRecords(pattern);
  const stitched: { id: string; cells: Uint16Array }[] = [];
  const layers = reshapeStack(current.layers, { remap }, stitched);
  let marks = current.marks ? remapMarks(current.marks, remap) : null;
  marks = patchesForStitched(marks, stitched);
  const next: WrittenRecords = {
    noStitch: current.noStitch ? remapNoStitch(current.noStitch, remap) : null,
    fractional: remapFractional(current.fractional, remap),
    backstitch: remapBackstitch(current.backstitch, remap),
    marks,
    records: remapRecords(current.records, remap),
    kept: remapKeptSquares(current.kept, remap),
  };
  const removed = removedValues(pattern.cells, remap);
  const oldGrid = pattern.grid;
  const newGrid: Grid = { ...oldGrid, cols: remap.newCols, rows: remap.newRows };
  pattern.cells = remapValues(pattern.cells, remap);
  pattern.grid = newGrid;
  const records: ChangeRecord[] = writeRecords(pattern, next, remap.newCols, remap.newRows);
  if (layers) records.push(layers);
  return new GridRemapChange(oldGrid, newGrid, remap, removed, records);
}

function lineMap(size: number, at: number, count: number, kind: 'insert' | 'delete'): Int32Array {
  if (kind === 'insert') {
    const out = new Int32Array(size + count);
    for (let i = 0; i < out.length; i++) out[i] = i < at ? i : i < at + count ? -1 : i - count;
    return out;
  }
  const out = new Int32Array(size - count);
  for (let i = 0; i < out.length; i++) out[i] = i < at ? i : i + count;
  return out;
}

const identity = (n: number): Int32Array => Int32Array.from({ length: n }, (_, i) => i);

function clearSelectionChange(state: EditState): SelectionChange | null {
  if (!state.selection) return null;
  const change = new SelectionChange(state.selection, null);
  change.reapply(state);
  return change;
}

function gridEdit<P extends object>(type: string, label: string, payload: P, apply: Edit['apply']): Edit & Readonly<P> {
  return Object.freeze({ ...payload, type, label, apply }) as Edit & Readonly<P>;
}

function insertOrDelete(type: 'insertRows' | 'deleteRows' | 'insertCols' | 'deleteCols', label: string, at: number, count: number): Edit {
  return gridEdit(type, label, { at, count }, (state) => {
    checkInteger('at', at, 0);
    checkInteger('count', count, 1);
    const { pattern } = state;
    const byRows = type.endsWith('Rows');
    const size = byRows ? pattern.grid.rows : pattern.grid.cols;
    const inserting = type.startsWith('insert');
    if (inserting ? at > size : at + count > size) {
      throw new CoreError('INVALID_ARGUMENT', `${type}: range ${at}..${at + count} is outside 0..${size}.`);
    }
    const map = lineMap(size, at, count, inserting ? 'insert' : 'delete');
    const newCols = byRows ? pattern.grid.cols : map.length;
    const newRows = byRows ? map.length : pattern.grid.rows;
    validateGridSize(newCols, newRows);
    const rowMap = byRows ? map : identity(pattern.grid.rows);
    const colMap = byRows ? identity(pattern.grid.cols) : map;
    const selection = clearSelectionChange(state);
    return combineChanges([selection, applyRemap(pattern, rowMap, colMap)]);
  });
}

export const insertRows = (at: number, count = 1): Edit => insertOrDelete('insertRows', 'Insert rows', at, count);
export const deleteRows = (at: number, count = 1): Edit => insertOrDelete('deleteRows', 'Delete rows', at, count);
export const insertCols = (at: number, count = 1): Edit => insertOrDelete('insertCols', 'Insert columns', at, count);
export const deleteCols = (at: number, count = 1): Edit => insertOrDelete('deleteCols', 'Delete columns', at, count);

export interface CanvasMargins {
  top?: number;
  bottom?: number;
  left?: number;
  right?: number;
}

/** Grows or crops the canvas on each side; negative values crop. */
export function resizeCanvas(margins: CanvasMargins): Edit {
  return gridEdit('resizeCanvas', 'Resize canvas', { margins }, (state) => {
    const { top = 0, bottom = 0, left = 0, right = 0 } = margins;
    checkInteger('top', top);
    checkInteger('bottom', bottom);
    checkInteger('left', left);
    checkInteger('right', right);
    if (top === 0 && bottom === 0 && left === 0 && right === 0) return null;
    const { pattern } = state;
    const { cols, rows } = pattern.grid;
    const newCols = cols + left + right, newRows = rows + top + bottom;
    validateGridSize(newCols, newRows);
    const shifted = (n: number, offset: number, old: number) =>
      Int32Array.from({ length: n }, (_, i) => (i - offset >= 0 && i - offset < old ? i - offset : -1));
    const selection = clearSelectionChange(state);
    return combineChanges([selection, applyRemap(pattern, shifted(newRows, top, rows), shifted(newCols, left, cols))]);
  });
}

// ---------------------------------------------------------------------------
// Flipping and turning the whole chart

/** A non-stitch layer after a flip or turn of the whole grid (text becomes stitches on a flip). */
function turnOtherLayer(l: Exclude<Layer, StitchLayer>, op: GridOperation, cols: number, rows: number, into: Uint16Array | undefined, stitched: Stitched): Layer {
  if (l.kind === 'text') {
    if (!isQuarterTurn(op)) {
      const cells = turnValues(textLayerCells(l.text, cols, rows), op, cols, rows, into);
      stitched.push({ id: l.id, cells });
      return { ...textToStitch(l, cols, rows), cells };
    }
    return turnTextLayer(l, op, cols, rows);
  }
  if (l.kind === 'reference') {
    const ref = l.reference;
    const p = ref.placement;
    const t = ref.transform ?? { quarterTurns: 0, flipX: false };
    let placement = p;
    let transform = t;
    if (op === 'flipH') {
      placement = { ...p, x: cols - p.x - p.w };
      transform = { quarterTurns: t.quarterTurns, flipX: !t.flipX };
    } else if (op === 'flipV') {
      placement = { ...p, y: rows - p.y - p.h };
      transform = { quarterTurns: (t.quarterTurns + 2) % 4, flipX: !t.flipX };
    } else if (op === 'rotateCW') {
      placement = { x: rows - p.y - p.h, y: p.x, w: p.h, h: p.w };
      transform = { quarterTurns: (t.quarterTurns + 1) % 4, flipX: t.flipX };
    } else if (op === 'rotateCCW') {
      placement = { x: p.y, y: cols - p.x - p.w, w: p.h, h: p.w };
      transform = { quarterTurns: (t.quarterTurns + 3) % 4, flipX: t.flipX };
    }
    return { ...l, reference: { ...ref, placement, transform } };
  }
  return { ...l };
}

function turnTextLayer(l: TextLayer, op: GridOperation, cols: number, rows: number): TextLayer {
  const t = l.text, s = t.render.stamp;
  const sx = t.col + t.render.dx, sy = t.row + t.render.dy;
  const col = op === 'rotateCW' ? rows - sy - s.rows : sy;
  const row = op === 'rotateCW' ? sx : cols - sx - s.cols;
  const turns = typeof t.settings.quarterTurns === 'number' ? t.settings.quarterTurns : 0;
  const stamp = { cols: s.rows, rows: s.cols, cells: turnValues(s.cells, op, s.cols, s.rows) };
  return {
    ...l,
    text: {
      ...t,
      col,
      row,
      settings: { ...t.settings, quarterTurns: (turns + (op === 'rotateCW' ? 1 : 3)) % 4 },
      render: { dx: 0, dy: 0, stamp },
    },
  };
}

/**
 * A flip or quarter turn of the whole chart. Undo turns the cells back and
 * puts back every grid-bound record exactly as it was.
 */
export class GridTurnChange implements ChangeRecord {
  readonly kind = 'gridTurn';
  readonly structural = true;

  constructor(
    readonly operation: GridOperation,
    readonly oldGrid: Grid,
    readonly newGrid: Grid,
    /** The grid-bound records' changes: extension swaps and the layer stack's reshape. */
    readonly records: readonly ChangeRecord[],
  ) {}

  revert(state: EditState): void {
    const { pattern } = state;
    pattern.cells = turnValues(pattern.cells, inverseOperation(this.operation), this.newGrid.cols, this.newGrid.rows);
    pattern.grid = this.oldGrid;
    for (let i = this.records.length - 1; i >= 0; i--) this.records[i]!.revert(state);
  }

  reapply(state: EditState): void {
    const { pattern } = state;
    pattern.cells = turnValues(pattern.cells, this.operation, this.oldGrid.cols, this.oldGrid.rows);
    pattern.grid = this.newGrid;
    for (const r of this.records) r.reapply(state);
  }

  describe(notices: ChangeNotice[]): void {
    notices.push({ kind: 'grid' });
  }
}

export function applyTurn(pattern: Pattern, op: GridOperation): GridTurnChange {
  const { cols, rows } = pattern.grid;
  const size = turnedSize(op, cols, rows);
  const current = liveRecords(pattern);
  const stitched: { id: string; cells: Uint16Array }[] = [];
  const layers = reshapeStack(current.layers, { op }, stitched);
  const marks = patchesForStitched(current.marks ? turnMarks(current.marks, op, cols, rows) : null, stitched);
  const next: WrittenRecords = {
    noStitch: current.noStitch ? turnNoStitch(current.noStitch, op, size.cols, size.rows) : null,
    fractional: turnFractional(current.fractional, op, cols, rows),
    backstitch: turnBackstitch(current.backstitch, op, cols, rows),
    marks,
    records: turnRecords(current.records, op, cols, rows),
    kept: turnKeptSquares(current.kept, op, size.cols, size.rows),
  };
  const oldGrid = pattern.grid;
  const newGrid: Grid = { ...oldGrid, cols: size.cols, rows: size.rows };
  pattern.cells = turnValues(pattern.cells, op, cols, rows);
  pattern.grid = newGrid;
  const records: ChangeRecord[] = writeRecords(pattern, next, size.cols, size.rows);
  if (layers) records.push(layers);
  return new GridTurnChange(op, oldGrid, newGrid, records);
}

/** Flips or turns the whole chart; a current selection is cleared in the same edit. */
export function turnWholeChart(state: EditState, op: GridOperation): ChangeRecord | null {
  const { cols, rows } = state.pattern.grid;
  const size = turnedSize(op, cols, rows);
  validateGridSize(size.cols, size.rows);
  const selection = clearSelectionChange(state);
  return combineChanges([selection, applyTurn(state.pattern, op)]);
}

