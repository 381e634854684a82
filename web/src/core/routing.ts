/**
 * The path every edit takes inside the document, from outside in: the
 * no-stitch guard, the lettering-mark clean-up, the layer dispatcher, then the
 * edit's own apply. Edits are written as if the chart were flat; this is where
 * they land on the right layer and keep marked squares empty.
 */
import {
  CellsChange,
  CellsRecorder,
  CompoundChange,
  FieldsChange,
  LentValuesChange,
  PaletteEntryChange,
  PaletteListChange,
  PaletteSpliceChange,
  RunsChange,
  RunValuesChange,
  SelectionChange,
  combineChanges,
  emptiedRuns,
  readRunValues,
  writeRunValues,
  writeRuns,
  type CellValues,
  type ChangeNotice,
  type ChangeRecord,
  type Edit,
  type EditContext,
  type EditState,
} from './changes';
import { checkCellKey, isCellRunsEdit, keyMarks, type RemoveUnusedPaletteEntriesEdit, type SetCellRunsEdit } from './edits';
import { pasteIntoEmptyList, type ChartBlock, type LiftedSquares, type PasteOptions } from './blocks';
import { CoreError } from './errors';
import {
  BACKGROUND_NAME,
  LayerStack,
  commitStack,
  composites,
  giveBackLent,
  isLent,
  layerStackOf,
  lendList,
  noteLentLayers,
  ownCells,
  resolveActiveLayer,
  type LentListHolder,
  type Layer,
  type StitchLayer,
  type TextLayer,
} from './layers';
import { DEFAULT_LAYER_ID, dropHandPaintedMarks, letteringMarksOf } from './lettering';
import type { Pattern } from './model';
import { noStitchOf, type NoStitchMask } from './no-stitch';
import type { GridWork } from './grid-work';
import { EMPTY_RECT, rectOfIndices, unionRect, type Rect } from './rect';
import { SquareRuns } from './region';

export type Route = 'none' | 'structural' | 'active' | 'visible' | 'all' | 'replace';

const ROUTES: Readonly<Record<string, Route>> = {
  setCells: 'active',
  clearSelection: 'active',
  pasteBlock: 'active',
  moveSelection: 'active',
  stampCells: 'active',
  stampText: 'active',
  placeLettering: 'active',
  enhance: 'active',
  autoOutline: 'active',
  replaceLettering: 'none',
  removeLettering: 'none',
  fillPlaceholders: 'none',
  setLetteringPlaceholder: 'none',
  selectNone: 'none',
  revert: 'none',
  loadOther: 'none',
  floodFill: 'visible',
  replaceColor: 'all',
  clearColor: 'all',
  removePaletteEntry: 'all',
  removeUnusedPaletteEntries: 'all',
  resizeCanvas: 'structural',
  cropToContent: 'structural',
  insertRows: 'structural',
  deleteRows: 'structural',
  insertCols: 'structural',
  deleteCols: 'structural',
  photo: 'replace',
  chartImport: 'replace',
};

/** The layer route of an edit, from its type (flips and turns: active with a selection, structural without). */
export function routeOf(edit: Edit): Route {
  const { type } = edit;
  if (type === 'flipH' || type === 'flipV' || type === 'rotate90') {
    return (edit as { selection?: unknown }).selection ? 'active' : 'structural';
  }
  if (type.startsWith('layer.') || type.startsWith('noStitch.')) return 'none';
  return ROUTES[type] ?? 'visible';
}

// ---------------------------------------------------------------------------
// Change records made here

/** The leaves of a record tree, in order. */
export function leafRecords(record: ChangeRecord | null, out: ChangeRecord[] = []): ChangeRecord[] {
  if (!record) return out;
  if (record instanceof CompoundChange) for (const r of record.records) leafRecords(r, out);
  else out.push(record);
  return out;
}

/**
 * Where a record may write cells when it is done, undone or redone: a
 * rectangle of the flattened chart and one of each layer it names; null
 * stands for the whole chart, or for any layer at all, where a record's
 * writes are not known here (anything that may put other cell lists in place).
 */
export interface CellsWritten {
  flat: Rect | null;
  layers: Map<string, Rect> | null;
  /** Lists written whole, in a layer or out of one (a list handed to a layer and back: see `HandedListChange`). */
  lists: Uint16Array[];
}

export function cellsWrittenBy(record: ChangeRecord | null): CellsWritten {
  const out: CellsWritten = { flat: { ...EMPTY_RECT }, layers: new Map(), lists: [] };
  const onFlat = (rect: Rect | null) => {
    out.flat = out.flat === null || rect === null ? null : unionRect(out.flat, rect);
  };
  const visit = (r: ChangeRecord | null): void => {
    if (!r) return;
    if (r instanceof CompoundChange) r.records.forEach(visit);
    else if (r instanceof NoStitchGuardChange) {
      // The guard empties marked squares anywhere on the chart.
      onFlat(null);
      visit(r.inner);
    } else if (r instanceof LayerCellsChange) {
      if (r instanceof HandedListChange) out.lists.push(r.handed, r.emptyList);
      // The layer's squares and the chart's over them, all inside the change's rectangle.
      onFlat(r.dirty);
      const had = out.layers?.get(r.layerId);
      out.layers?.set(r.layerId, had ? unionRect(had, r.dirty) : r.dirty);
    } else if (r instanceof CellsChange || r instanceof RunValuesChange) {
      // Written on the flattened chart itself: a layer's squares are only ever written inside a layer's record.
      onFlat(r.dirty);
    } else if (!(r instanceof SelectionChange || r instanceof FieldsChange || r instanceof PaletteEntryChange || r instanceof PaletteListChange || r instanceof PaletteSpliceChange)) {
      // Palette records, like the selection and the fields, write no square of any list.
      onFlat(null);
      out.layers = null;
    }
  };
  visit(record);
  return out;
}

function cellsRect(record: ChangeRecord): Rect {
  const notices: ChangeNotice[] = [];
  record.describe(notices);
  let rect: Rect = { ...EMPTY_RECT };
  for (const n of notices) if (n.kind === 'cells') rect = unionRect(rect, n.dirty);
  return rect;
}

/** A state whose chart reads and writes a layer's cells in place of its own. */
function onCells(state: EditState, cells: Uint16Array): EditState {
  const pattern = new Proxy(state.pattern, {
    get: (target, key, receiver) => (key === 'cells' ? cells : Reflect.get(target, key, receiver)),
    set: (target, key, value, receiver) => (key === 'cells' ? true : Reflect.set(target, key, value, receiver)),
  });
  return {
    pattern,
    get selection() {
      return state.selection;
    },
    set selection(value) {
      state.selection = value;
    },
  };
}

/** A layer's list to write into (its own: see `ownCells`). */
function layerCells(pattern: Pattern, layerId: string): { stack: LayerStack; cells: Uint16Array } {
  const stack = layerStackOf(pattern);
  const layer = stack?.get(layerId);
  if (!stack || !layer || layer.kind !== 'stitch') throw new Error(`Layer ${layerId} is gone`);
  return { stack, cells: ownCells(stack, layer) };
}

/** A change made on one layer's cells; undo and redo repaint the flattened chart over its rectangle. */
export class LayerCellsChange implements ChangeRecord {
  readonly kind = 'layerCells';
  readonly structural = false;
  readonly dirty: Rect;
  /**
   * What the flattened chart showed on the squares a layer gained where it
   * held nothing (see `gainedSquares`), taken when they were written, so that
   * taking them back writes it again instead of reading every layer there.
   */
  shownBefore: CellValues | null = null;

  constructor(
    readonly layerId: string,
    readonly inner: ChangeRecord,
  ) {
    this.dirty = cellsRect(inner);
  }

  /** Runs a step on the layer's cells and repaints the chart (see `repaint`). */
  private run(state: EditState, step: (s: EditState) => void, undoing: boolean): void {
    const { stack, cells } = layerCells(state.pattern, this.layerId);
    step(onCells(state, cells));
    stack.touch();
    const shown = repaint(state, stack, this.layerId, this.inner, this.dirty, undoing ? this.shownBefore : null, undoing);
    if (!undoing) this.shownBefore = shown;
  }

  revert(state: EditState): void {
    this.run(state, (s) => this.inner.revert(s), true);
  }
  revertUnpainted(state: EditState): void {
    const { stack, cells } = layerCells(state.pattern, this.layerId);
    this.inner.revert(onCells(state, cells));
    stack.touch();
  }
  /**
   * An erase of this layer taken back paints the flattened chart again over
   * every square of its runs (from the layer's squares put back and what
   * covers them, or composited); a record of the same layer that wrote runs
   * inside those is painted over by it.
   */
  repaintsOver(other: ChangeRecord): boolean {
    const inner = this.inner;
    if (!(other instanceof LayerCellsChange) || other.layerId !== this.layerId || !(other.inner instanceof RunValuesChange)) return false;
    if (!(inner instanceof RunsChange) || inner.newValue !== 0 || inner.shownBefore !== null) return false;
    return runsWithin(other.inner.runs, inner.runs);
  }
  reapply(state: EditState): void {
    this.run(state, (s) => this.inner.reapply(s), false);
  }
  describe(notices: ChangeNotice[]): void {
    this.inner.describe(notices);
    notices.push({ kind: 'layers' });
  }
}

/** The layer's record, or an error when the layer is gone. */
function stitchLayerOf(pattern: Pattern, layerId: string): { stack: LayerStack; layer: StitchLayer } {
  const stack = layerStackOf(pattern);
  const layer = stack?.get(layerId);
  if (!stack || !layer || layer.kind !== 'stitch') throw new Error(`Layer ${layerId} is gone`);
  return { stack, layer };
}

/**
 * A layer emptied whole by handing it a new, empty list (see `emptyLayer`).
 * Undo hands the old list back and redo the empty one again, so neither
 * writes a square; the lists are then exactly as they were (later records
 * are taken back first, and whoever else holds the old list only reads it or
 * puts it back as it was: see `HandedListChange`). Where another record left
 * the layer a list of its own, the squares are written as an erase's are.
 */
class EmptiedLayerChange extends LayerCellsChange {
  constructor(
    layerId: string,
    inner: RunsChange,
    private readonly old: Uint16Array,
    private readonly fresh: Uint16Array,
  ) {
    super(layerId, inner);
  }

  /** Hands the layer `to` if it holds `from`; false when it holds another list. */
  private swap(state: EditState, from: Uint16Array, to: Uint16Array): boolean {
    const { stack, layer } = stitchLayerOf(state.pattern, this.layerId);
    if (layer.cells !== from) return false;
    layer.cells = to;
    stack.touch();
    return true;
  }

  override revert(state: EditState): void {
    if (this.swap(state, this.fresh, this.old)) this.repaintAfter(state, true);
    else super.revert(state);
  }
  override revertUnpainted(state: EditState): void {
    if (!this.swap(state, this.fresh, this.old)) super.revertUnpainted(state);
  }
  override reapply(state: EditState): void {
    if (this.swap(state, this.old, this.fresh)) this.repaintAfter(state, false);
    else super.reapply(state);
  }

  private repaintAfter(state: EditState, undoing: boolean): void {
    const { stack } = stitchLayerOf(state.pattern, this.layerId);
    repaint(state, stack, this.layerId, this.inner, this.dirty, null, undoing);
  }
}

/**
 * A whole layer's lifted squares set down moved by (dx, dy) on the layer
 * they were lifted from, which the lift emptied by handing it a new list (see
 * `handList`): the layer takes its old list back with the squares shifted in
 * place, and the empty list is kept to take the placing back. Nothing writes
 * the 4 million squares of a big chart into memory never touched before. Undo
 * shifts the squares back (putting back those that fell off the edges) and
 * hands the empty list back; redo shifts and hands again. Later records are
 * taken back first, and the history refills the very list a record holds
 * (see the grid changes), so the layer then holds this record's list exactly
 * as it left it; should it hold a list of its own, its squares are copied
 * back instead. `inner` tells the squares gained (for the repaint and the
 * history's notices), read from the handed list as it is while placed.
 */
export class HandedListChange extends LayerCellsChange {
  constructor(
    layerId: string,
    inner: LentValuesChange,
    /** The layer's list while placed: the lifted squares, shifted. */
    readonly handed: Uint16Array,
    /** The empty list the layer holds when the placing is taken back. */
    public emptyList: Uint16Array,
    private readonly dx: number,
    private readonly dy: number,
    /** The squares of the lifted list that fall off the grid, as runs, and their values. */
    private readonly lost: Uint32Array,
    private readonly lostValues: CellValues,
  ) {
    super(layerId, inner);
  }

  override revert(state: EditState): void {
    const stack = this.takeBack(state);
    repaint(state, stack, this.layerId, this.inner, this.dirty, this.shownBefore, true);
  }
  override revertUnpainted(state: EditState): void {
    this.takeBack(state);
  }
  override reapply(state: EditState): void {
    const { stack, layer } = stitchLayerOf(state.pattern, this.layerId);
    // The layer holds nothing here: the list it has (the empty one kept, unless one was made anew) goes back at undo.
    if (layer.cells !== this.handed) this.emptyList = layer.cells;
    shiftList(this.handed, stack.cols, stack.rows, this.dx, this.dy);
    layer.cells = this.handed;
    stack.touch();
    this.shownBefore = repaint(state, stack, this.layerId, this.inner, this.dirty, null, false);
  }

  /** The lifted list as it was lifted, and the layer given its empty list. */
  private takeBack(state: EditState): LayerStack {
    const { stack, layer } = stitchLayerOf(state.pattern, this.layerId);
    const { cols, rows } = stack;
    const held = layer.cells;
    // Another list in the layer holds the placed squares: they are copied back into the lifted list.
    if (held !== this.handed) this.handed.set(held);
    shiftList(this.handed, cols, rows, -this.dx, -this.dy);
    writeRunValues(this.handed, this.lost, this.lostValues);
    if (held === this.emptyList) this.emptyList.fill(0);
    layer.cells = this.emptyList;
    stack.touch();
    return stack;
  }
}

/**
 * Shifts a list of a grid's squares by (dx, dy) in place: each square moves
 * to (col + dx, row + dy); squares moved past an edge are lost and squares
 * nothing moved onto are emptied.
 */
function shiftList(cells: Uint16Array, cols: number, rows: number, dx: number, dy: number): void {
  const d = dy * cols + dx;
  if (d > 0) cells.copyWithin(d, 0, cells.length - d);
  else if (d < 0) cells.copyWithin(0, -d);
  writeRunValues(cells, outsideRuns(cols, rows, dx, dy), 0);
}

/** Runs of squares ([start, end) pairs, ascending) moved by (dx, dy) and cut to the grid, row by row. */
function shiftedRuns(runs: Uint32Array, cols: number, rows: number, dx: number, dy: number): SquareRuns {
  const out = new SquareRuns(cols, rows);
  for (let k = 0; k < runs.length; k += 2) {
    // A run may reach over the end of a row into the next ones (a whole layer's squares are one run).
    for (let a = runs[k]!, end = runs[k + 1]!; a < end; ) {
      const r = Math.floor(a / cols), b = Math.min(end, (r + 1) * cols);
      const y = r + dy;
      const from = Math.max(0, a - r * cols + dx), to = Math.min(cols, b - r * cols + dx);
      if (y >= 0 && y < rows && from < to) out.add(y * cols + from, y * cols + to);
      a = b;
    }
  }
  return out;
}

/**
 * The squares of a grid outside the rectangle moved by (dx, dy), as [start,
 * end) runs: where nothing lands after the move (or, with the move taken back,
 * what falls off the grid).
 */
function outsideRuns(cols: number, rows: number, dx: number, dy: number): Uint32Array {
  const c0 = Math.max(0, dx), c1 = Math.min(cols, cols + dx), r0 = Math.max(0, dy), r1 = Math.min(rows, rows + dy);
  const runs: number[] = [];
  const add = (from: number, to: number) => {
    if (to <= from) return;
    if (runs.length > 0 && runs[runs.length - 1] === from) runs[runs.length - 1] = to;
    else runs.push(from, to);
  };
  for (let r = 0; r < rows; r++) {
    if (r < r0 || r >= r1 || c1 <= c0) add(r * cols, (r + 1) * cols);
    else {
      add(r * cols, r * cols + c0);
      add(r * cols + c1, (r + 1) * cols);
    }
  }
  return Uint32Array.from(runs);
}

/**
 * Places a layer's own lifted squares moved by (dx, dy) onto the layer that
 * the lift emptied whole, by handing the layer its old list back with the
 * squares shifted in place (see `HandedListChange`); null when nothing
 * lands on the grid, undefined when the layer was not emptied that way just
 * before or the squares are not its whole old list (the landing is then
 * written as ever). The lifter gives the list up: it never writes or reads it
 * again (the history's record of the emptying keeps it, see `EmptiedLayerChange`).
 */
function handList(state: EditState, stack: LayerStack, layer: StitchLayer, piece: LiftedSquares, dx: number, dy: number): HandedListChange | null | undefined {
  const emptied = stack.emptiedWhole;
  const { cols, rows } = stack;
  if (!emptied || emptied.layerId !== layer.id || emptied.fresh !== layer.cells || emptied.old !== piece.cells) return undefined;
  // A lent list is never shifted in place: the squares are written into the layer's own list instead.
  if (isLent(piece.cells)) return undefined;
  if (piece.col !== 0 || piece.row !== 0 || piece.cols !== cols || piece.rows !== rows || piece.mask || !Number.isInteger(dx) || !Number.isInteger(dy)) return undefined;
  if (Math.abs(dx) >= cols || Math.abs(dy) >= rows || (dx === 0 && dy === 0)) return undefined;
  const list = piece.cells;
  // The squares the layer gains: the emptied ones moved, found from their runs rather than by reading the list again.
  const held = shiftedRuns(emptied.runs, cols, rows, dx, dy);
  // Everything falls off the grid: nothing lands.
  if (held.length === 0) return null;
  // Kept by the history: the squares that fall off the grid (a strip along the edges the move leaves).
  const lost = outsideRuns(cols, rows, -dx, -dy);
  const lostValues = readRunValues(list, lost);
  shiftList(list, cols, rows, dx, dy);
  const fresh = layer.cells;
  layer.cells = list;
  const inner = new LentValuesChange(held.pairs(), 0, list, cols, held.bounds(), 0, 0, cols, 0);
  const change = new HandedListChange(layer.id, inner, list, fresh, dx, dy, lost, lostValues);
  stack.touch();
  change.shownBefore = repaint(state, stack, layer.id, inner, change.dirty, null, false);
  return change;
}

/**
 * Squares pasted onto a layer that held nothing since it was added (a pasted
 * piece placed on its own layer), written into the list the layer was made
 * with. Undo hands the layer an empty list (made the first time, untouched,
 * so it costs no memory) and redo the pasted one back, so neither writes a
 * square of the layer, and the history keeps no copy of the pasted squares:
 * `inner` reads them from the pasted list, which nothing writes while it is
 * out of the layer. Later records are taken back first, and the history
 * refills the very list a record holds, so the layer then holds the pasted
 * list exactly as the paste left it; should it hold a list of its own, the
 * squares are written as a paste's are.
 *
 * A block that lands whole and as it is leaves its own list to the layer,
 * lent (see `lendList`): the record keeps it as the pasted list until the
 * layer first writes a square, which gives the layer a copy of its own
 * (`ownCells`); the record keeps that copy from then on, as it keeps a list
 * written into, so the lent list is not held for the layer twice over.
 */
export class PastedListChange extends LayerCellsChange implements LentListHolder {
  /** The empty list the layer holds while the paste is taken back. */
  private emptyList: Uint16Array | null = null;

  constructor(
    layerId: string,
    inner: LentValuesChange,
    /** The layer's list while pasted. */
    public pasted: Uint16Array,
    /** The whole-grid tally of the chart's layer stacks, which tells this chart's stacks apart (see `LentListHolder`). */
    readonly work: GridWork,
  ) {
    super(layerId, inner);
  }

  ownCopy(lent: Uint16Array, copy: Uint16Array): void {
    // Only the list this record keeps, never a copy made while it put squares back itself.
    if (this.pasted !== lent || !(this.inner instanceof LentValuesChange)) return;
    const { runs, cols, dirty } = this.inner;
    this.pasted = copy;
    (this as { inner: ChangeRecord }).inner = new LentValuesChange(runs, 0, copy, cols, dirty, 0, 0, cols, 0);
  }

  /** The layer given an empty list in place of the pasted one (the chart's lent one); null when it holds another list. */
  private takeOut(state: EditState): LayerStack | null {
    const { stack, layer } = stitchLayerOf(state.pattern, this.layerId);
    if (layer.cells !== this.pasted) return null;
    const blank = stack.blankList();
    layer.cells = this.emptyList ??= blank.length === this.pasted.length ? blank : new Uint16Array(this.pasted.length);
    stack.touch();
    return stack;
  }

  /** The layer given the pasted list back in place of the empty one; null when it holds another list. */
  private putBack(state: EditState): LayerStack | null {
    const { stack, layer } = stitchLayerOf(state.pattern, this.layerId);
    if (this.emptyList === null || layer.cells !== this.emptyList) return null;
    layer.cells = this.pasted;
    stack.touch();
    return stack;
  }

  override revert(state: EditState): void {
    const stack = this.takeOut(state);
    if (stack) repaint(state, stack, this.layerId, this.inner, this.dirty, this.shownBefore, true);
    else super.revert(state);
  }
  override revertUnpainted(state: EditState): void {
    if (!this.takeOut(state)) super.revertUnpainted(state);
  }
  override reapply(state: EditState): void {
    const stack = this.putBack(state);
    if (stack) this.shownBefore = repaint(state, stack, this.layerId, this.inner, this.dirty, null, false);
    else super.reapply(state);
  }
}

/** The block, place and options a paste (`pasteBlock`) carries, or null for any other edit. */
function pasteOf(edit: Edit): { block: ChartBlock; at: { col: number; row: number }; options: PasteOptions } | null {
  if (edit.type !== 'pasteBlock') return null;
  const { block, at, options } = edit as { block?: ChartBlock; at?: { col: number; row: number }; options?: PasteOptions };
  return block && block.cells instanceof Uint16Array && at && typeof at === 'object' ? { block, at, options: options ?? {} } : null;
}

/**
 * A paste onto the layer just added, which holds the list it was made with
 * and so nothing at all (see `LayerStack.added`): the block is written
 * straight into that list, with no square read first, and the history keeps
 * the list itself (see `PastedListChange`). Undefined when the layer is not
 * such a layer or no square of the block lands (the paste is then written as ever).
 */
function pasteOnAddedLayer(state: EditState, context: EditContext, stack: LayerStack, layer: StitchLayer, edit: Edit): ChangeRecord | null | undefined {
  const added = stack.added;
  const paste = pasteOf(edit);
  if (!paste || !added || added.layerId !== layer.id || added.cells !== layer.cells || layer.cells.length !== stack.cols * stack.rows) return undefined;
  const { cols } = stack;
  // The layer's list is written only when the block cannot be lent as it is (the layer's own from then on).
  const made = pasteIntoEmptyList(state, context, paste.block, paste.at, paste.options, () => ownCells(stack, layer), lendable(state.pattern, stack, paste.block.cells));
  if (!made) return undefined;
  const { palette, written, selection } = made;
  if (written.length === 0) return combineChanges([palette, selection]);
  const inner = new LentValuesChange(written.pairs(), 0, made.list, cols, written.bounds(), 0, 0, cols, 0);
  const change = new PastedListChange(layer.id, inner, made.list, stack.work);
  if (made.list === paste.block.cells) {
    // The block's own list, lent: the layer holds it as it is (the list it held, empty, is let go).
    lendList(made.list, change);
    layer.cells = made.list;
    noteLentLayers(stack);
  }
  stack.touch();
  change.shownBefore = repaint(state, stack, layer.id, inner, change.dirty, null, false);
  return combineChanges([palette, change, selection]);
}

/**
 * Whether a pasted block's list may be lent to a layer as it is (see
 * `lendList`): already lent, or a whole buffer of its own that is neither the
 * chart's list nor any layer's, which are written in place.
 */
function lendable(pattern: Pattern, stack: LayerStack, list: Uint16Array): boolean {
  if (isLent(list)) return true;
  const buffer = list.buffer;
  if (!(buffer instanceof ArrayBuffer) || (buffer as { resizable?: boolean }).resizable || !Object.isExtensible(buffer)) return false;
  if (list.byteOffset !== 0 || list.byteLength !== buffer.byteLength) return false;
  return list !== pattern.cells && stack.layers.every((l) => l.kind !== 'stitch' || l.cells !== list);
}

/** The lifted squares a landing (`landLifted`) carries and its move, or null for any other edit. */
function landingOf(edit: Edit): { piece: LiftedSquares; dx: number; dy: number } | null {
  if (edit.type !== 'moveSelection') return null;
  const { piece, dx, dy } = edit as { piece?: LiftedSquares; dx?: unknown; dy?: unknown };
  return piece && piece.cells instanceof Uint16Array && typeof dx === 'number' && typeof dy === 'number' ? { piece, dx, dy } : null;
}

/**
 * Squares a layer gained where it held nothing (a paste onto an empty layer):
 * one record of runs whose old values were all 0, beside records that write
 * no squares; null for anything else.
 */
function gainedSquares(record: ChangeRecord): RunValuesChange | null {
  let gained: RunValuesChange | null = null;
  for (const leaf of leafRecords(record)) {
    if (leaf instanceof SelectionChange || leaf instanceof PaletteListChange) continue;
    if (gained || !(leaf instanceof RunValuesChange) || leaf instanceof RunsChange || leaf.oldValues !== 0) return null;
    gained = leaf;
  }
  return gained;
}

/** Gained squares in runs shorter than this on average keep what the chart showed under them (see `repaint`). */
const KEPT_SHOWN_RUN = 32;

/**
 * Paints the flattened chart again after a record ran on a layer's cells:
 * squares written by runs over those runs alone (see below). A layer that gained squares where it held nothing shows them unless a layer
 * above does, so they are written and the layers above painted over them,
 * square by square of the runs, and what the chart showed there before is
 * answered (null for anything else); taking them back writes that again when
 * given (`shownBefore`: the history puts every other layer back as it was
 * then, and the layer holds nothing there again), else repaints those squares.
 * Anything else is composited again over its rectangle.
 */
function repaint(state: EditState, stack: LayerStack, layerId: string, inner: ChangeRecord, dirty: Rect, shownBefore: CellValues | null, undoing: boolean): CellValues | null {
  const target = state.pattern.cells;
  const layer = stack.get(layerId);
  if (inner instanceof RunsChange) {
    // Squares written by runs take back what the chart showed before, or show the value written (nothing above
    // covered them, and the history puts every other layer back as it was then); anything else is composited
    // again over the runs alone (squares that already held the value are not in them).
    const shown = undoing ? inner.shownBefore : inner.newValue !== 0 && layer && composites(layer) ? inner.newValue : null;
    if (shown === null && undoing && inner.newValue === 0 && layer?.kind === 'stitch' && composites(layer)) {
      // An erase taken back: every square of its runs held a colour on this layer (squares already empty are not in
      // them) and holds it again, so the chart shows the layer's square unless a layer above covers it; the layers
      // below are not read.
      const { cells } = layer, runs = inner.runs;
      for (let k = 0; k < runs.length; k += 2) {
        const from = runs[k]!, to = runs[k + 1]!;
        // A view per run costs more than a loop over a few squares (an erase of a sparse layer is mostly single squares).
        if (to - from < 32) for (let i = from; i < to; i++) target[i] = cells[i]!;
        else target.set(cells.subarray(from, to), from);
      }
      stack.paintAbove(layerId, target, inner.runs);
      return null;
    }
    if (shown === null) {
      stack.compositeRuns(target, inner.runs);
      return null;
    }
    for (let k = 0; k < inner.runs.length; k += 2) target.fill(shown, inner.runs[k]!, inner.runs[k + 1]!);
    // Runs drawn on a lower layer's own squares (not on what the chart shows) may lie under other layers' squares.
    if (!undoing) stack.paintAbove(layerId, target, inner.runs);
    return null;
  }
  const gained = gainedSquares(inner);
  if (!gained || !layer || !composites(layer)) stack.compositeInto(target, dirty);
  else if (undoing) {
    if (shownBefore !== null) writeRunValues(target, gained.runs, shownBefore);
    // The layer holds nothing on those squares again: it is not read.
    else stack.compositeRuns(target, gained.runs, layerId);
  } else {
    // Kept by the history (see `LayerCellsChange.shownBefore`): one value per gained square once they differ,
    // only for short runs (a sparse piece), which repainting reads square by square through every layer; long runs
    // (a pasted block) are composited at memory speed and would cost the history two bytes a square.
    const before = gained.size < KEPT_SHOWN_RUN * (gained.runs.length >> 1) ? readRunValues(target, gained.runs) : null;
    // The state's cells are the flattened chart's here.
    gained.reapply(state);
    stack.paintAbove(layerId, target, gained.runs);
    return before;
  }
  return null;
}

/** Runs an edit on a layer's cells and wraps its record. */
function applyOnLayer(state: EditState, stack: LayerStack, layerId: string, run: (s: EditState) => ChangeRecord | null): LayerCellsChange | null {
  const layer = stack.get(layerId) as StitchLayer;
  const held = layer.cells;
  let inner: ChangeRecord | null;
  try {
    inner = run(onCells(state, ownCells(stack, layer)));
  } catch (err) {
    // A refusal writes nothing either.
    giveBackLent(stack, layer, held);
    throw err;
  }
  if (!inner) {
    giveBackLent(stack, layer, held);
    return null;
  }
  const change = new LayerCellsChange(layerId, inner);
  stack.touch();
  change.shownBefore = repaint(state, stack, layerId, inner, change.dirty, null, false);
  return change;
}

/** Whether every run of `inner` ([start, end) pairs, ascending) lies inside one run of `outer` (ascending); false when unsure. */
function runsWithin(inner: Uint32Array, outer: Uint32Array): boolean {
  let j = 0;
  for (let k = 0; k < inner.length; k += 2) {
    const s = inner[k]!, e = inner[k + 1]!;
    while (j < outer.length && outer[j + 1]! <= s) j += 2;
    if (j >= outer.length || outer[j]! > s || outer[j + 1]! < e) return false;
  }
  return true;
}

/** Whether runs are the whole grid as one run. */
const coversGrid = (runs: Uint32Array, squares: number): boolean => runs.length === 2 && runs[0] === 0 && runs[1]! >= squares;

/**
 * Erases every square of a layer (a selection of the whole chart lifted to
 * be moved): the layer is given a new, empty list, and its old one is left
 * as it was, so that nothing is copied or written square by square. The
 * record tells the squares an erase written square by square gives
 * (`emptiedRuns`); undo and redo hand the lists back and forth (see
 * `EmptiedLayerChange`). Whoever held the old list (a lifted piece) keeps
 * reading the squares as they were, until placing them hands it back.
 */
function emptyLayer(state: EditState, stack: LayerStack, layer: StitchLayer): LayerCellsChange | null {
  const old = layer.cells;
  const inner = emptiedRuns(old, stack.cols);
  if (!inner) return null;
  // The layer's list from now on: the old one is kept by the history as the values before when it had no empty square.
  const fresh = (layer.cells = new Uint16Array(old.length));
  const change = new EmptiedLayerChange(layer.id, inner, old, fresh);
  stack.touch();
  // What shows where the layer showed: the other layers (as `repaint` does for an erase), the empty one not read.
  stack.compositeRuns(state.pattern.cells, inner.runs, layer.id);
  // Until the stack is next touched, placing the lifted squares may hand the old list back (see `handList`).
  stack.emptiedWhole = { layerId: layer.id, old, fresh, runs: inner.runs };
  return change;
}

export type PaintRefusal = 'text' | 'reference' | 'locked' | 'hidden' | 'objects';

/** Why a layer cannot take stitches, or null when it can. */
export function paintRefusal(layer: Layer | undefined | null): PaintRefusal | null {
  if (!layer) return 'hidden';
  switch (layer.kind) {
    case 'stitch':
      return layer.locked ? 'locked' : layer.visible ? null : 'hidden';
    case 'text':
      return 'text';
    case 'reference':
      return 'reference';
    default:
      return 'objects';
  }
}

function paintableLayer(stack: LayerStack, context: EditContext): StitchLayer {
  const id = resolveActiveLayer(stack, context.activeLayerId?.());
  const layer = id ? stack.get(id) : undefined;
  const reason = paintRefusal(layer);
  if (reason) {
    throw new CoreError('LAYER_NOT_PAINTABLE', `Layer ${layer?.name ?? '?'} can't take stitches (${reason}).`, {
      reason,
      layerId: layer?.id ?? null,
      layerName: layer?.name ?? null,
    });
  }
  return layer as StitchLayer;
}

// ---------------------------------------------------------------------------
// Layer dispatcher

function revertAll(state: EditState, records: readonly (ChangeRecord | null)[]): void {
  for (let i = records.length - 1; i >= 0; i--) records[i]?.revert(state);
}

function dispatch(edit: Edit, state: EditState, context: EditContext): ChangeRecord | null {
  const route = routeOf(edit);
  const stack = route === 'none' || route === 'structural' ? null : layerStackOf(state.pattern);
  if (!stack) return edit.apply(state, context);
  switch (route) {
    case 'active': {
      const layer = paintableLayer(stack, context);
      if (isCellRunsEdit(edit) && edit.key === 0 && coversGrid(edit.runs, layer.cells.length)) return emptyLayer(state, stack, layer);
      const landing = landingOf(edit);
      const handed = landing ? handList(state, stack, layer, landing.piece, landing.dx, landing.dy) : undefined;
      if (handed !== undefined) return handed;
      const pasted = pasteOnAddedLayer(state, context, stack, layer, edit);
      if (pasted !== undefined) return pasted;
      return applyOnLayer(state, stack, layer.id, (s) => edit.apply(s, context));
    }
    case 'visible':
      return isCellRunsEdit(edit) ? applyRunsVisible(edit, state, stack, context) : applyVisible(edit, state, context, stack);
    case 'all':
      return applyAll(edit, state, context, stack);
    case 'replace':
      return applyReplacing(edit, state, context, stack);
    default:
      return edit.apply(state, context);
  }
}

/** Runs the edit on what is seen, then lands its square changes on the active layer. */
function applyVisible(edit: Edit, state: EditState, context: EditContext, stack: LayerStack): ChangeRecord | null {
  const record = edit.apply(state, context);
  if (!record) return null;
  const leaves = leafRecords(record);
  const squares = leaves.filter((r): r is CellsChange => r instanceof CellsChange);
  const kept = leaves.filter((r) => !(r instanceof CellsChange));
  if (squares.length === 0) return record;
  const finalValues = new Map<number, number>();
  for (const change of squares) for (let i = 0; i < change.indices.length; i++) finalValues.set(change.indices[i]!, change.newValueAt(i));
  revertAll(state, squares);
  let layer: StitchLayer;
  try {
    layer = paintableLayer(stack, context);
  } catch (err) {
    revertAll(state, kept);
    throw err;
  }
  const at = stack.indexOf(layer.id);
  const above = stack.layers.slice(at + 1).filter((l): l is StitchLayer | TextLayer => l.visible && (l.kind === 'stitch' || l.kind === 'text'));
  const layerChange = applyOnLayer(state, stack, layer.id, (s) => {
    const indices = [...finalValues.keys()].sort((a, b) => a - b);
    const recorder = new CellsRecorder(s.pattern, indices.length);
    for (const i of indices) {
      if (above.some((l) => stack.layerValue(l, i) !== 0)) continue;
      recorder.set(i, finalValues.get(i)!);
    }
    return recorder.finish();
  });
  return combineChanges([...kept, layerChange]);
}

/**
 * Runs painted on what is seen: written straight into the active layer, but
 * not where a layer above shows a colour (the paint would stay hidden) nor
 * where the chart already shows the value; the flattened chart takes the new
 * value on the same squares.
 */
function applyRunsVisible(edit: SetCellRunsEdit, state: EditState, stack: LayerStack, context: EditContext): ChangeRecord | null {
  checkCellKey(state.pattern, edit.key);
  const layer = paintableLayer(stack, context);
  const covered = stack.coveredAbove(layer.id, edit.runs);
  const held = layer.cells;
  const inner = writeRuns(ownCells(stack, layer), stack.cols, edit.runs, edit.key, covered, state.pattern.cells);
  if (!inner) {
    giveBackLent(stack, layer, held);
    return null;
  }
  stack.touch();
  if (edit.key !== 0) {
    const target = state.pattern.cells;
    for (let k = 0; k < inner.runs.length; k += 2) target.fill(edit.key, inner.runs[k]!, inner.runs[k + 1]!);
  } else {
    stack.compositeRuns(state.pattern.cells, inner.runs);
  }
  return new LayerCellsChange(layer.id, inner);
}

const TEXT_KEYS = ['key', 'accentKey', 'outlineKey', 'boxKey'] as const;

/** Where the words' effects name colours: a field of one effect, or the banded fill's list. */
const EFFECT_KEYS: readonly (readonly [string, string])[] = [
  ['outline', 'key'], ['shadow', 'key'], ['shadow', 'softKey'], ['innerShading', 'highlightKey'], ['innerShading', 'shadeKey'],
];

const isRecord = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null && !Array.isArray(v);

/**
 * Every colour a text layer's settings name: its own fields and its effects' (drawn again, the words stamp
 * them all, whether or not the squares show them at this size).
 */
export function textSettingKeys(settings: Record<string, unknown>): number[] {
  const out: number[] = [];
  const add = (v: unknown) => {
    if (typeof v === 'number' && Number.isInteger(v) && v > 0) out.push(v);
  };
  for (const k of TEXT_KEYS) add(settings[k]);
  const effects = settings.effects;
  if (!isRecord(effects)) return out;
  for (const [effect, field] of EFFECT_KEYS) if (isRecord(effects[effect])) add((effects[effect] as Record<string, unknown>)[field]);
  const fill = effects.fill;
  if (isRecord(fill) && Array.isArray(fill.keys)) fill.keys.forEach(add);
  return out;
}

function textUsesKey(l: TextLayer, key: number): boolean {
  return textSettingKeys(l.text.settings).includes(key) || l.text.render.stamp.cells.includes(key);
}

/** The effects record with one key replaced (0 leaves an effect without a colour, which draws nothing). */
function effectsWithKey(effects: unknown, from: number, to: number): unknown {
  if (!isRecord(effects)) return effects;
  const next: Record<string, unknown> = { ...effects };
  for (const [effect, field] of EFFECT_KEYS) {
    const record = next[effect];
    if (isRecord(record) && record[field] === from) next[effect] = { ...record, [field]: to };
  }
  const fill = next.fill;
  if (isRecord(fill) && Array.isArray(fill.keys) && fill.keys.includes(from)) next.fill = { ...fill, keys: fill.keys.map((k: unknown) => (k === from ? to : k)) };
  return next;
}

/** A text layer with one key replaced in its settings, effects and stamp (an optional key replaced by 0 becomes null). */
function replaceTextKey(l: TextLayer, from: number, to: number): TextLayer {
  const settings = { ...l.text.settings };
  for (const k of TEXT_KEYS) {
    if (settings[k] !== from) continue;
    settings[k] = k !== 'key' && to === 0 ? null : to;
  }
  if (isRecord(settings.effects)) settings.effects = effectsWithKey(settings.effects, from, to);
  const s = l.text.render.stamp;
  const cells = s.cells.map((v) => (v === from ? to : v));
  return { ...l, text: { ...l.text, settings, render: { ...l.text.render, stamp: { ...s, cells } } } };
}

/** The first of the marked keys a layer holds in its squares (or, for text, its settings), else null. */
function markedKeyOn(l: Layer, marks: Uint8Array): number | null {
  const cells = l.kind === 'stitch' ? l.cells : l.kind === 'text' ? l.text.render.stamp.cells : null;
  if (cells) for (let i = 0; i < cells.length; i++) if (marks[cells[i]!]) return cells[i]!;
  if (l.kind === 'text') for (const k of textSettingKeys(l.text.settings)) if (k < marks.length && marks[k]) return k;
  return null;
}

/** Entries leaving the palette at once must be unused on every layer, each layer read once for all of them. */
function removeUnusedOnLayers(edit: RemoveUnusedPaletteEntriesEdit, state: EditState, context: EditContext, stack: LayerStack): ChangeRecord | null {
  const marks = keyMarks(edit.keys);
  for (const l of stack.layers) {
    const key = markedKeyOn(l, marks);
    if (key !== null) throw new CoreError('PALETTE_ENTRY_IN_USE', `Palette key ${key} is used on layer ${l.name}.`, { key, count: 1 });
  }
  return edit.apply(state, context);
}

/** A colour change on every layer, then the edit on the flattened chart. */
function applyAll(edit: Edit, state: EditState, context: EditContext, stack: LayerStack): ChangeRecord | null {
  if (edit.type === 'removeUnusedPaletteEntries') return removeUnusedOnLayers(edit as RemoveUnusedPaletteEntriesEdit, state, context, stack);
  const { pattern } = state;
  const payload = edit as unknown as { key?: number; clearCells?: boolean; from?: number; to?: number };
  const removing = edit.type === 'removePaletteEntry';
  const from = removing ? payload.key! : payload.from!;
  const to = removing ? 0 : payload.to!;
  const done: (ChangeRecord | null)[] = [];
  try {
    if (removing && !pattern.palette.some((e) => e.key === from)) return edit.apply(state, context);
    if (removing) {
      const using = stack.layers.filter((l) => (l.kind === 'stitch' && l.cells.includes(from)) || (l.kind === 'text' && textUsesKey(l, from)));
      if (using.length > 0 && !payload.clearCells) {
        throw new CoreError('PALETTE_ENTRY_IN_USE', `Palette key ${from} is used on ${using.length} layer(s).`, { key: from, count: using.length });
      }
    } else if (from === to) {
      return edit.apply(state, context);
    }
    if (!removing && pattern.palette.every((e) => e.key !== to) && to !== 0) return edit.apply(state, context);
    const texts = stack.layers.filter((l): l is TextLayer => l.kind === 'text' && textUsesKey(l, from));
    if (texts.length) {
      const copy = stack.shallowClone();
      copy.layers = copy.layers.map((l) => (l.kind === 'text' && texts.some((t) => t.id === l.id) ? replaceTextKey(l, from, to) : l));
      done.push(commitStack(pattern, copy));
    }
    const current = layerStackOf(pattern) ?? stack;
    for (const l of current.layers) {
      // A layer without the colour changes nothing, and must not take a copy of a lent list (see `ownCells`) for it.
      if (l.kind !== 'stitch' || !l.cells.includes(from)) continue;
      done.push(
        applyOnLayer(state, current, l.id, (s) => {
          if (removing) {
            const recorder = new CellsRecorder(s.pattern);
            const cells = s.pattern.cells;
            for (let i = 0; i < cells.length; i++) if (cells[i] === from) recorder.set(i, 0);
            return recorder.finish();
          }
          return edit.apply(s, context);
        }),
      );
    }
    if (removing) done.push(edit.apply(state, context));
    return combineChanges(done);
  } catch (err) {
    revertAll(state, done);
    throw err;
  }
}

/** Collapses the layers into one background first; undone when the edit refuses or changes nothing. */
function applyReplacing(edit: Edit, state: EditState, context: EditContext, stack: LayerStack): ChangeRecord | null {
  const flat = new LayerStack(stack.cols, stack.rows, [
    { id: DEFAULT_LAYER_ID, kind: 'stitch', name: BACKGROUND_NAME, visible: true, locked: false, cells: stack.composite() },
  ]);
  const collapse = commitStack(state.pattern, flat);
  let record: ChangeRecord | null;
  try {
    record = edit.apply(state, context);
  } catch (err) {
    collapse.revert(state);
    throw err;
  }
  if (!record) {
    collapse.revert(state);
    return null;
  }
  return combineChanges([collapse, record]);
}

// ---------------------------------------------------------------------------
// Lettering-mark clean-up

function cleanUpLettering(edit: Edit, state: EditState, record: ChangeRecord | null): ChangeRecord | null {
  if (!record || record.structural) return record;
  const { type } = edit;
  if (type === 'moveSelection' || ((type === 'flipH' || type === 'flipV' || type === 'rotate90') && (edit as { selection?: unknown }).selection)) return record;
  const marks = letteringMarksOf(state.pattern);
  if (!marks) return record;
  const layered = layerStackOf(state.pattern) !== null;
  const squares: { index: number; layerId: string }[] = [];
  const visit = (r: ChangeRecord, layerId: string | null) => {
    if (r instanceof CompoundChange) for (const x of r.records) visit(x, layerId);
    else if (r instanceof LayerCellsChange) visit(r.inner, r.layerId);
    else if (r instanceof NoStitchGuardChange) visit(r.inner, layerId);
    else if (r instanceof CellsChange && layerId !== null) for (const i of r.indices) squares.push({ index: i, layerId });
    else if (r instanceof RunValuesChange && layerId !== null) r.forEachSquare((index) => squares.push({ index, layerId }));
  };
  visit(record, layered ? null : DEFAULT_LAYER_ID);
  const dropped = dropHandPaintedMarks(marks, squares);
  return dropped ? combineChanges([record, dropped]) : record;
}

// ---------------------------------------------------------------------------
// No-stitch guard

/**
 * Wraps an edit on a chart with marked squares: the colours under the marks
 * are lifted into the squares so the edit sees them, and afterwards what the
 * edit left there goes back under the marks and the squares are emptied.
 */
export class NoStitchGuardChange implements ChangeRecord {
  readonly kind = 'noStitchGuard';
  readonly structural: boolean;

  constructor(
    readonly inner: ChangeRecord,
    /** Whether the marks' colours were lifted into the squares for the edit. */
    readonly lifted: boolean,
    /** The squares the guard worked on; null = all marked squares. */
    readonly scope: Uint32Array | null,
    readonly marksBefore: NoStitchMask,
    readonly marksAfter: NoStitchMask | null,
    readonly underIndices: Uint32Array,
    readonly underBefore: Uint16Array,
    readonly underAfter: Uint16Array,
  ) {
    this.structural = inner.structural;
  }

  private scopeOf(marks: NoStitchMask): ArrayLike<number> {
    return this.scope && marks === this.marksBefore && marks === this.marksAfter ? this.scope : marks.marked();
  }

  private step(state: EditState, from: NoStitchMask | null, to: NoStitchMask | null, run: () => void, under: Uint16Array): void {
    const cells = state.pattern.cells;
    if (this.lifted && from) for (const i of Array.from(this.scopeOf(from))) cells[i] = from.under[i]!;
    run();
    if (!to) return;
    const target = state.pattern.cells;
    if (to === from) for (let k = 0; k < this.underIndices.length; k++) to.under[this.underIndices[k]!] = under[k]!;
    for (const i of Array.from(this.scopeOf(to))) target[i] = 0;
    to.touch();
  }

  revert(state: EditState): void {
    this.step(state, this.marksAfter, this.marksBefore, () => this.inner.revert(state), this.underBefore);
  }
  reapply(state: EditState): void {
    this.step(state, this.marksBefore, this.marksAfter, () => this.inner.reapply(state), this.underAfter);
  }
  describe(notices: ChangeNotice[]): void {
    this.inner.describe(notices);
    if (this.underIndices.length) notices.push({ kind: 'cells', dirty: rectOfIndices(this.underIndices, this.marksBefore.cols) }, { kind: 'settings' });
  }
}

function guardScope(edit: Edit, marks: NoStitchMask): Uint32Array | null {
  // Runs of squares (an erase or a fill written as runs) are guarded on every marked square.
  if (edit.type !== 'setCells' || isCellRunsEdit(edit)) return null;
  const indices = (edit as { indices?: ArrayLike<number> }).indices ?? [];
  const valid: number[] = [];
  for (let k = 0; k < indices.length; k++) {
    const i = indices[k]!;
    if (Number.isInteger(i) && i >= 0 && i < marks.mask.length) valid.push(i);
  }
  const rect = rectOfIndices(valid, marks.cols);
  const out: number[] = [];
  // The cost follows the smaller of the edit's rectangle and the marks.
  if (rect.cols * rect.rows < marks.count()) {
    for (let r = rect.row; r < rect.row + rect.rows; r++) {
      for (let c = rect.col, i = r * marks.cols + c; c < rect.col + rect.cols; c++, i++) if (marks.mask[i]) out.push(i);
    }
    return Uint32Array.from(out);
  }
  for (const i of marks.marked()) {
    const r = Math.floor(i / marks.cols), c = i - r * marks.cols;
    if (c >= rect.col && c < rect.col + rect.cols && r >= rect.row && r < rect.row + rect.rows) out.push(i);
  }
  return Uint32Array.from(out);
}

function guarded(edit: Edit, state: EditState, run: () => ChangeRecord | null): ChangeRecord | null {
  const { pattern } = state;
  const marks = edit.type.startsWith('noStitch.') ? null : noStitchOf(pattern);
  if (!marks || marks.count() === 0) return run();
  const fill = edit.type === 'floodFill';
  const scope = guardScope(edit, marks);
  const squares = scope ?? marks.marked().slice();
  const cells = pattern.cells;
  if (!fill) for (const i of squares) cells[i] = marks.under[i]!;
  const settle = () => {
    if (noStitchOf(pattern) === marks) for (const i of squares) pattern.cells[i] = 0;
  };
  let record: ChangeRecord | null;
  try {
    record = run();
  } catch (err) {
    settle();
    throw err;
  }
  if (!record) {
    settle();
    return null;
  }
  const now = noStitchOf(pattern);
  const idx: number[] = [], before: number[] = [], after: number[] = [];
  if (now === marks) {
    const target = pattern.cells;
    for (const i of squares) {
      const v = target[i]!;
      if ((!fill || v !== 0) && marks.under[i] !== v) {
        idx.push(i);
        before.push(marks.under[i]!);
        after.push(v);
        marks.under[i] = v;
      }
      target[i] = 0;
    }
    marks.touch();
  } else if (now) {
    const target = pattern.cells;
    for (const i of now.marked()) {
      if (target[i] !== 0) {
        now.under[i] = target[i]!;
        target[i] = 0;
      }
    }
    now.touch();
  }
  return new NoStitchGuardChange(record, !fill, scope, marks, now, Uint32Array.from(idx), Uint16Array.from(before), Uint16Array.from(after));
}

/**
 * Applies an edit through the no-stitch guard, the lettering clean-up and the
 * layer dispatcher. A refusal leaves the chart exactly as it was.
 */
export function applyRouted(edit: Edit, state: EditState, context: EditContext): ChangeRecord | null {
  const stack = edit.type === 'noStitch.clearUnder' ? layerStackOf(state.pattern) : null;
  if (stack) return clearUnderOnLayers(edit, state, stack);
  return guarded(edit, state, () => cleanUpLettering(edit, state, dispatch(edit, state, context)));
}

/**
 * On a layered chart the colour under a mark is what its layers show there,
 * so clearing it erases the marked squares on every stitch layer.
 */
function clearUnderOnLayers(edit: Edit, state: EditState, stack: LayerStack): ChangeRecord | null {
  const marks = noStitchOf(state.pattern);
  if (!marks) return null;
  const targets = Array.from(marks.marked()).filter((i) => marks.under[i] !== 0);
  if (targets.length === 0) return null;
  const erase: Edit = {
    type: edit.type,
    label: edit.label,
    apply: (s) => {
      const done: (ChangeRecord | null)[] = [];
      for (const l of stack.layers) {
        if (l.kind !== 'stitch') continue;
        done.push(
          applyOnLayer(s, stack, l.id, (ls) => {
            const recorder = new CellsRecorder(ls.pattern, targets.length);
            for (const i of targets) recorder.set(i, 0);
            return recorder.finish();
          }),
        );
      }
      return combineChanges(done);
    },
  };
  // Guarded as any other edit, so what still shows there (words of a text layer) stays under the mark.
  return guarded({ ...erase, type: 'clearUnderOnLayers' }, state, () => cleanUpLettering(erase, state, erase.apply(state, {} as EditContext)));
}
