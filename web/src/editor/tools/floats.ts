/**
 * Floating pieces: a lifted selection being moved, a pasted block on a layer
 * of its own (or, at the layer limit, on the current layer), and a layer
 * reopened to be moved, turned or flipped. Each lives inside open
 * transactions and placing commits one step. A piece on a layer of its own,
 * and a moved selection, are drawn over the chart by the renderer while they
 * float and written once, when placed, so moving millions of squares writes
 * nothing; a moved selection leaves its place once, at its first move. A
 * paste on the current layer (at the layer limit) floats the same way. Only
 * a selection moved where lettering or no-stitch marks would follow the
 * squares rolls the transaction back and writes again at every change.
 */
import {
  addLayer, clearFractional, composites, DEFAULT_LAYER_ID, filledSquaresIn, fractionalOf, hasNoStitchMarks, isEmptySelection, landLifted, layerStackOf, letteringMarksOf,
  letteringRecordsOf, moveSelection, nonZeroBox, normalizeAngle, normalizeSelection, offsetSelection, orientBlock, pasteBlock, pastedKeys, pastedLooks, reshapeOffset,
  rotateBlock, selectionIndices, setCellRuns, setCells, textLayerCells, validateBlock, type ChartBlock, type PaletteEntry, type Pattern, type Rect, type Selection,
} from '../../core';
import type { PieceOverlay } from '../../render';
import type { FloatHandle, ToolHost } from './tool-host';
import { clearColorOf } from '../paint-colors';

/** Tool memory key of a piece placed with parts outside the chart, which undo floats again. */
export const PLACED_OFF_CHART = 'pieces.placedOffChart';

/** Piece history keeps this many steps; the oldest is dropped. */
export const PIECE_HISTORY_STEPS = 500;

export interface Orientation {
  flip: boolean;
  turns: number;
}

export type PieceTransform = 'flipH' | 'flipV' | 'rotateLeft' | 'rotateRight';

interface FloatStep {
  dx: number;
  dy: number;
  orientation: Orientation;
  angle: number;
  shaped: ChartBlock | null;
}

/** What every float shares: an offset and a bounded list of steps to take back. */
export abstract class EditorFloat implements FloatHandle {
  abstract readonly kind: 'move' | 'paste';
  dx = 0;
  dy = 0;
  protected steps: FloatStep[] = [];
  protected ended = false;

  constructor(protected readonly ctl: ToolHost) {}

  /** Whether the square shows part of the float (a press there drags it). */
  abstract contains(col: number, row: number): boolean;
  protected abstract render(): void;
  protected abstract snapshot(): FloatStep;
  protected abstract restore(step: FloatStep): void;
  abstract place(label?: string): void;
  abstract cancel(): void;

  get open(): boolean {
    return !this.ended;
  }

  /** Records the present state as a step to come back to. */
  recordStep(): void {
    this.steps.push(this.snapshot());
    if (this.steps.length > PIECE_HISTORY_STEPS) this.steps.shift();
  }

  /** Moves to an offset without recording a step (drags record one at their start). */
  moveTo(dx: number, dy: number): void {
    if (this.ended || (dx === this.dx && dy === this.dy)) return;
    this.dx = dx;
    this.dy = dy;
    this.render();
  }

  nudge(dx: number, dy: number): void {
    if (this.ended) return;
    this.recordStep();
    this.moveTo(this.dx + dx, this.dy + dy);
  }

  /** Takes back the last step; false when there is none left. */
  undoStep(): boolean {
    const step = this.steps.pop();
    if (!step || this.ended) return false;
    this.restore(step);
    this.render();
    return true;
  }

  get stepCount(): number {
    return this.steps.length;
  }
}

/** The float of the editor when it is one of these, else null. */
export function floatOf(ctl: ToolHost): EditorFloat | null {
  return ctl.float instanceof EditorFloat && ctl.float.open ? ctl.float : null;
}

/**
 * Places the float; a moved selection stays selected where it landed, so a
 * command on the selection that places the float first still has its squares.
 */
export function placeKeepingSelection(ctl: ToolHost): Selection | null {
  const moving = floatOf(ctl)?.kind === 'move' ? ctl.doc.selection : null;
  ctl.placeFloat();
  if (moving) ctl.doc.setSelection(moving);
  return ctl.doc.selection;
}

export function pieceOf(ctl: ToolHost): PieceFloat | null {
  const f = floatOf(ctl);
  return f instanceof PieceFloat ? f : null;
}

// ---------------------------------------------------------------------------
// Moving a selection

/** The squares of every shown layer above `layerId` (stitch or text), which stay on top of a piece floating on it. */
function layersAbove(pattern: Pattern, layerId: string | null): Uint16Array[] {
  const stack = layerStackOf(pattern);
  const at = stack && layerId ? stack.indexOf(layerId) : -1;
  if (!stack || at < 0) return [];
  const cells: Uint16Array[] = [];
  for (const l of stack.layers.slice(at + 1)) {
    if (!composites(l)) continue;
    // A text layer's squares, made once while the piece floats.
    cells.push(l.kind === 'stitch' ? l.cells : textLayerCells(l.text, stack.cols, stack.rows));
  }
  return cells;
}

/** Whether a selection's rectangle lies wholly on the grid (its mask then needs no cutting to be read square by square). */
const onGrid = (sel: Selection, cols: number, rows: number): boolean =>
  sel.col >= 0 && sel.row >= 0 && sel.col + sel.cols <= cols && sel.row + sel.rows <= rows;

/** Whether a selection takes every square of the chart (its rectangle is the chart's, with no hole). */
const coversChart = (sel: Selection, cols: number, rows: number): boolean =>
  sel.col === 0 && sel.row === 0 && sel.cols === cols && sel.rows === rows && sel.mask.indexOf(0) < 0;

/** The selected squares on the chart as runs ([start, end) index pairs, row by row; a run ending where the next starts is one). */
function selectionRuns(selection: Selection, cols: number, rows: number): Uint32Array {
  const sel = onGrid(selection, cols, rows) ? selection : normalizeSelection(selection, cols, rows);
  const runs: number[] = [];
  for (let r = 0; r < sel.rows; r++) {
    // The row's mask, searched by the array's own search: a whole-chart selection is read at memory speed.
    const row = sel.mask.subarray(r * sel.cols, (r + 1) * sel.cols);
    const shift = (sel.row + r) * cols + sel.col;
    for (let k = row.indexOf(1); k >= 0; ) {
      let e = row.indexOf(0, k);
      if (e < 0) e = row.length;
      if (runs.length > 0 && runs[runs.length - 1] === k + shift) runs[runs.length - 1] = e + shift;
      else runs.push(k + shift, e + shift);
      k = e < row.length ? row.indexOf(1, e) : -1;
    }
  }
  return Uint32Array.from(runs);
}

/** Whether a piece has an empty square inside its mask (one that empties where it lands). */
function emptiesAny(piece: PieceOverlay): boolean {
  const { cells, mask } = piece;
  for (let k = cells.indexOf(0); k >= 0; k = cells.indexOf(0, k + 1)) if (!mask || mask[k] === 1) return true;
  return false;
}

export class MoveFloat extends EditorFloat {
  readonly kind = 'move';
  /**
   * The lifted squares drawn over the chart while they float, taken at the
   * lift; null where the move is written at every change instead (lettering
   * or no-stitch marks follow moved squares, which only the write does).
   */
  private lifted: PieceOverlay | null = null;
  /** The squares left their place in the layer (once, at the first move). */
  private vacated = false;
  /** The lift took every square of the chart (a rectangle of the chart's size with no hole), found once at the lift. */
  private wholeChart = false;
  /** The lifted squares are the layer's own list until its first move empties the layer (see `liftedPiece`). */
  private sharesLayer = false;

  private constructor(ctl: ToolHost, readonly original: Selection) {
    super(ctl);
  }

  /** Lifts the selection into a move; null when editing or painting is refused. */
  static lift(ctl: ToolHost): MoveFloat | null {
    const sel = ctl.doc.selection;
    if (!sel || ctl.blockedEdit()) return null;
    ctl.placeFloat();
    if (!ctl.routeForPainting()) return null;
    const float = new MoveFloat(ctl, ctl.doc.selection ?? sel);
    ctl.doc.beginTransaction(ctl.t('tools.history.movedSelection'), 'moveSelection');
    float.lifted = float.liftedPiece();
    ctl.float = float;
    ctl.store.set({ floating: 'move' });
    return float;
  }

  /** The selected squares of the active layer as a piece that empties the squares it lands on, or null (see `lifted`). */
  private liftedPiece(): PieceOverlay | null {
    const { pattern, activeLayerId } = this.ctl.doc;
    if (hasNoStitchMarks(pattern) || letteringMarksOf(pattern) || letteringRecordsOf(pattern).length > 0) return null;
    const stack = layerStackOf(pattern);
    const layer = stack ? (activeLayerId ? stack.get(activeLayerId) : undefined) : null;
    if (stack && (layer?.kind !== 'stitch' || !composites(layer))) return null;
    if (!stack && activeLayerId !== DEFAULT_LAYER_ID) return null;
    const values = layer?.kind === 'stitch' ? layer.cells : pattern.cells;
    const { cols, rows } = pattern.grid;
    // The document's own selection, lifted: already cut to the chart and trimmed.
    const sel = onGrid(this.original, cols, rows) ? this.original : normalizeSelection(this.original, cols, rows);
    if (isEmptySelection(sel)) return null;
    // The piece's own squares, kept while it floats: the layer's values under the selection.
    this.wholeChart = coversChart(sel, cols, rows);
    // A whole-chart lift of a layer that empties to nothing reads the layer's own list: emptying it whole gives the
    // layer a new list and leaves this one as it was (see `render`); anything else copies the squares.
    this.sharesLayer = this.wholeChart && stack !== null && clearColorOf(pattern, activeLayerId) === 0;
    const cells = this.sharesLayer ? values : this.wholeChart ? values.slice() : new Uint16Array(sel.cols * sel.rows);
    const { mask } = sel;
    for (let r = 0; r < (this.wholeChart ? 0 : sel.rows); r++) {
      const i0 = (sel.row + r) * cols + sel.col, k0 = r * sel.cols;
      cells.set(values.subarray(i0, i0 + sel.cols), k0);
      // Squares outside the mask are found by the array's own search: a fully selected row is copied and done.
      const row = mask.subarray(k0, k0 + sel.cols);
      for (let c = row.indexOf(0); c >= 0; c = row.indexOf(0, c + 1)) cells[k0 + c] = 0;
    }
    const above = layersAbove(pattern, stack ? activeLayerId : null);
    // A whole-chart lift has no hole in its mask: drawn without one, its picture reads no mask square by square.
    return {
      col: sel.col, row: sel.row, cols: sel.cols, rows: sel.rows, cells, ...(this.wholeChart ? {} : { mask: sel.mask }), palette: pattern.palette,
      emptying: { under: null }, ...(above.length ? { above } : {}),
    };
  }

  /**
   * The lifted piece told of its layer as the lift left it, when it has empty
   * squares: those show what the chart already shows except where they land
   * on that layer's squares, so only those are painted at a move.
   */
  private landed(piece: PieceOverlay, emptied: boolean): PieceOverlay {
    if (!piece.emptying) return piece;
    const { pattern, activeLayerId } = this.ctl.doc;
    const stack = layerStackOf(pattern);
    const layer = stack && activeLayerId ? stack.get(activeLayerId) : undefined;
    const cells = layer?.kind === 'stitch' ? layer.cells : stack ? null : pattern.cells;
    if (!cells) return piece;
    // A whole-chart lift emptied the layer: nothing of it to look for.
    const box = emptied ? null : nonZeroBox(cells, pattern.grid.cols);
    // What shows where an empty square of the piece lands on the layer's own squares: the layers under it,
    // flattened once, and only when there are such squares and something under them. Where the layer is
    // empty the chart already shows the layers under it.
    const below = box !== null && stack !== null && activeLayerId !== null && stack.layers.slice(0, stack.indexOf(activeLayerId)).some(composites);
    const under = below && emptiesAny(piece) ? stack.composite(activeLayerId) : null;
    return { ...piece, emptying: { under, landing: { cells, box } } };
  }

  contains(col: number, row: number): boolean {
    const sel = this.ctl.doc.selection;
    if (!sel) return false;
    const c = col - sel.col, r = row - sel.row;
    return c >= 0 && r >= 0 && c < sel.cols && r < sel.rows && sel.mask[r * sel.cols + c] === 1;
  }

  protected render(): void {
    const { doc } = this.ctl;
    if (this.lifted) {
      if (!this.vacated && (this.dx !== 0 || this.dy !== 0)) {
        // The squares leave their place once; they float over the chart until placed.
        this.vacated = true;
        const clear = clearColorOf(doc.pattern, doc.activeLayerId);
        const { cols, rows } = doc.pattern.grid;
        // Emptied whole, the layer takes a new list and the lifted squares keep the old one; anything else writes
        // the layer's list in place, so the squares are copied first.
        if (this.sharesLayer && (clear !== 0 || this.activeCells() !== this.lifted.cells)) this.unshare();
        try {
          doc.execute(setCellRuns(this.wholeChart ? Uint32Array.of(0, cols * rows) : selectionRuns(this.original, cols, rows), clear));
        } finally {
          // Still the layer's list (nothing to empty, or the erase refused): the squares get a copy of their own.
          if (this.sharesLayer && this.activeCells() === this.lifted.cells) this.unshare();
        }
        this.lifted = this.landed(this.lifted!, clear === 0 && this.wholeChart);
      }
      // The lift's mask, shared: the document cuts it to the chart only if someone reads it.
      doc.setSelectionUncut(offsetSelection(this.original, this.dx, this.dy));
      this.show();
      return;
    }
    this.write();
  }

  /** The active layer's list, or null. */
  private activeCells(): Uint16Array | null {
    const { pattern, activeLayerId } = this.ctl.doc;
    const layer = activeLayerId ? layerStackOf(pattern)?.get(activeLayerId) : undefined;
    return layer?.kind === 'stitch' ? layer.cells : null;
  }

  /** The lifted squares as a copy of their own (the layer's list was not, or not yet, left to them). */
  private unshare(): void {
    this.sharesLayer = false;
    if (this.lifted) this.lifted = { ...this.lifted, cells: this.lifted.cells.slice() };
  }

  /** The move written into the layer, from the chart as it was at the lift. */
  private write(): void {
    const { doc } = this.ctl;
    const { cols, rows } = doc.pattern.grid;
    doc.rollback();
    if (this.dx !== 0 || this.dy !== 0) {
      doc.execute(moveSelection(this.original, this.dx, this.dy, { select: false }));
      const clear = clearColorOf(doc.pattern, doc.activeLayerId);
      if (clear !== 0) {
        const moved = new Set(selectionIndices(offsetSelection(this.original, this.dx, this.dy), cols, rows));
        const left = selectionIndices(this.original, cols, rows).filter((i) => !moved.has(i));
        if (left.length) doc.execute(setCells(left, clear));
      }
    }
    doc.setSelectionUncut(offsetSelection(this.original, this.dx, this.dy));
  }

  /** The lifted squares written where they float, over the layer as the first move left it. */
  private land(piece: PieceOverlay): void {
    const { doc } = this.ctl;
    doc.execute(landLifted({ col: piece.col, row: piece.row, cols: piece.cols, rows: piece.rows, cells: piece.cells, ...(piece.mask ? { mask: piece.mask } : {}) }, this.dx, this.dy));
    doc.setSelectionUncut(offsetSelection(this.original, this.dx, this.dy));
  }

  /**
   * The lifted selection where it floats, its mask shared with the lift's (the
   * chart's copy is cut to the chart at every move; the renderer cuts this one
   * as it draws, so its tint and outline are made once, not per move).
   */
  shownSelection(): Selection | null {
    return this.ended || !this.lifted || !this.vacated ? null : offsetSelection(this.original, this.dx, this.dy);
  }

  /** Hands the renderer the lifted squares where they float now (nothing once placed or cancelled, or where written). */
  show(): void {
    const lifted = this.ended || !this.vacated ? null : this.lifted;
    this.ctl.renderer?.setPiece?.(lifted && { ...lifted, col: lifted.col + this.dx, row: lifted.row + this.dy });
    this.ctl.floatChanged();
  }

  protected snapshot(): FloatStep {
    return { dx: this.dx, dy: this.dy, orientation: { flip: false, turns: 0 }, angle: 0, shaped: null };
  }
  protected restore(step: FloatStep): void {
    this.dx = step.dx;
    this.dy = step.dy;
  }

  place(label?: string): void {
    if (this.ended) return;
    this.ended = true;
    if (this.lifted) {
      this.show();
      // The squares left their place at the first move: only where they land is written now. A move that came back
      // where it started is taken back instead, leaving no step.
      if (this.vacated && (this.dx !== 0 || this.dy !== 0)) this.land(this.lifted);
      else this.write();
    }
    if (label) this.ctl.doc.retitleTransaction(label);
    this.ctl.doc.commit();
    this.finish();
    this.ctl.doc.setSelection(null);
  }

  cancel(): void {
    if (this.ended) return;
    this.ended = true;
    if (this.lifted) this.show();
    this.ctl.doc.cancel();
    this.finish();
    this.ctl.doc.setSelection(this.original);
  }

  private finish(): void {
    if (this.ctl.float === this) this.ctl.float = null;
    this.ctl.store.set({ floating: null });
  }
}

// ---------------------------------------------------------------------------
// Pieces

export interface PieceOptions {
  block: ChartBlock;
  name: string;
  at: { col: number; row: number };
  /** History label of the step placing makes. */
  label: string;
  /** A layer reopened as a piece: its squares leave their place. */
  reopened?: { layerId: string; clear: number[] };
  /** At the layer limit: the block floats on the current layer. */
  plain?: boolean;
}

export interface PieceMemory {
  options: PieceOptions;
  state: FloatStep;
  revision: number;
}

export class PieceFloat extends EditorFloat {
  readonly kind = 'paste';
  readonly name: string;
  readonly block: ChartBlock;
  readonly at: { col: number; row: number };
  readonly reopenedLayer: string | null;
  readonly plain: boolean;
  layerId: string | null = null;
  orientation: Orientation = { flip: false, turns: 0 };
  angle = 0;
  shaped: ChartBlock;
  private readonly clear: number[];
  private readonly previousLayer: string | null;
  private depth = 0;
  /** The counts last worked out, with what they were worked out for: the bars ask on every frame. */
  private offChart: { shaped: ChartBlock; col: number; row: number; cols: number; rows: number; count: number } | null = null;
  private stitched: { shaped: ChartBlock; count: number } | null = null;
  /** The block's colours as the chart will show them, worked out once (the palette does not change while a piece floats). */
  private looks: PaletteEntry[] | null = null;
  private above: { stack: object; revision: number; layerId: string; cells: Uint16Array[] } | null = null;
  /** On the current layer: the block's colours in the chart's keys, and the shaped block in them (made once per shape). */
  private plainKeys: ReturnType<typeof pastedKeys> | null = null;
  private plainShape: { shaped: ChartBlock; cells: Uint16Array; empties: boolean; mask: Uint8Array } | null = null;
  /** On the current layer: the selection before the paste, which its step starts from. */
  private plainSelection: Selection | null = null;
  /** On the current layer: what the layers under it show, flattened once (undefined: not made yet). */
  private plainUnder: Uint16Array | null | undefined = undefined;

  private constructor(ctl: ToolHost, readonly options: PieceOptions) {
    super(ctl);
    this.name = options.name;
    this.block = options.block;
    this.at = { ...options.at };
    this.shaped = options.block;
    this.reopenedLayer = options.reopened?.layerId ?? null;
    this.clear = options.reopened?.clear ?? [];
    this.plain = options.plain ?? false;
    this.previousLayer = ctl.doc.activeLayerId;
  }

  /**
   * Opens the transactions and shows the piece. Anything that fails cancels
   * what was opened and makes the layer active before active again; a layer
   * refusal is explained, anything else is thrown on.
   */
  static start(ctl: ToolHost, options: PieceOptions, state?: FloatStep): PieceFloat | null {
    if (ctl.blockedEdit()) return null;
    ctl.placeFloat();
    const piece = new PieceFloat(ctl, options);
    const { doc } = ctl;
    try {
      validateBlock(options.block);
      if (piece.plain) {
        if (!ctl.routeForPainting()) return null;
        doc.beginTransaction(options.label, 'pasteBlock');
        piece.depth = 1;
        piece.plainSelection = doc.selection;
      } else {
        doc.beginTransaction(options.label, 'pasteBlock');
        piece.depth = 1;
        if (piece.reopenedLayer) {
          doc.setActiveLayer(piece.reopenedLayer);
          piece.layerId = piece.reopenedLayer;
        } else {
          const aboveId = doc.activeLayerId ?? undefined;
          doc.execute(addLayer({ name: options.name, pasted: true, ...(aboveId ? { aboveId } : {}) }));
          piece.layerId = doc.activeLayerId;
        }
        doc.setSelection(null);
        doc.beginTransaction(options.label, 'pasteBlock');
        piece.depth = 2;
        // A reopened layer's squares leave it once; the piece floats over the chart until placed.
        if (piece.clear.length) doc.execute(setCells(piece.clear, 0));
      }
      if (state) piece.restore(state);
      piece.render();
    } catch (err) {
      piece.unwind();
      if (ctl.explainRefusal(err)) return null;
      throw err;
    }
    ctl.float = piece;
    ctl.store.set({ floating: 'paste' });
    return piece;
  }

  /** Where the shaped block's top-left square sits now. */
  get position(): { col: number; row: number } {
    return { col: this.at.col + this.dx, row: this.at.row + this.dy };
  }

  contains(col: number, row: number): boolean {
    const { col: c0, row: r0 } = this.position;
    const c = col - c0, r = row - r0;
    const b = this.shaped;
    return c >= 0 && r >= 0 && c < b.cols && r < b.rows && (!b.mask || b.mask[r * b.cols + c] === 1);
  }

  /** Stitched squares of the piece that fall outside the chart (worked out once per shape, place and chart size). */
  offChartCount(): number {
    const { cols, rows } = this.ctl.doc.pattern.grid;
    const { col, row } = this.position;
    const known = this.offChart;
    if (known && known.shaped === this.shaped && known.col === col && known.row === row && known.cols === cols && known.rows === rows) return known.count;
    const b = this.shaped;
    // Counted from the block's runs where it keeps them: its squares less those on the chart, a step a row.
    const onChart = filledSquaresIn(b, { col: -col, row: -row, cols, rows });
    let count = onChart === null ? 0 : this.stitchedCount() - onChart;
    if (onChart === null) {
      this.forEachOffChartRun((_c, _r, length) => {
        count += length;
      });
    }
    this.offChart = { shaped: b, col, row, cols, rows, count };
    return count;
  }

  /** The piece's stitched squares (not masked out, not empty), wherever they are; worked out once per shape. */
  stitchedCount(): number {
    if (this.stitched?.shaped === this.shaped) return this.stitched.count;
    const b = this.shaped;
    const counted = filledSquaresIn(b, { col: 0, row: 0, cols: b.cols, rows: b.rows });
    let n = counted ?? 0;
    if (counted === null) for (let k = 0; k < b.cells.length; k++) if (b.cells[k] !== 0 && (!b.mask || b.mask[k])) n++;
    this.stitched = { shaped: b, count: n };
    return n;
  }

  /** The piece's stitched squares outside the chart (not masked out, not empty), with their values. */
  offChartSquares(): { col: number; row: number; key: number }[] {
    const out: { col: number; row: number; key: number }[] = [];
    this.forEachOffChartRun((col, row, length, key) => {
      for (let k = 0; k < length; k++) out.push({ col: col + k, row, key });
    });
    return out;
  }

  /**
   * Calls `visit` with each run of stitched squares of one value outside the
   * chart, row by row: its first square (chart columns and rows), its length
   * and its value. `within`, when given, limits the walk to a rectangle of
   * chart squares (what a view shows), so a huge piece costs what is seen.
   */
  forEachOffChartRun(visit: (col: number, row: number, length: number, key: number) => void, within?: Rect): void {
    const { cols, rows } = this.ctl.doc.pattern.grid;
    const { col: c0, row: r0 } = this.position;
    const b = this.shaped;
    // Only the rows and columns that reach past an edge can hold such squares.
    if (c0 >= 0 && r0 >= 0 && c0 + b.cols <= cols && r0 + b.rows <= rows) return;
    const rFrom = Math.max(0, within ? within.row - r0 : 0), rTo = Math.min(b.rows, within ? within.row + within.rows - r0 : b.rows);
    const cFrom = Math.max(0, within ? within.col - c0 : 0), cTo = Math.min(b.cols, within ? within.col + within.cols - c0 : b.cols);
    // Block columns [onFrom, onTo) land on the chart.
    const onFrom = Math.max(0, -c0), onTo = Math.min(b.cols, cols - c0);
    const cells = b.cells, mask = b.mask;
    const runsIn = (r: number, from: number, to: number) => {
      const k0 = r * b.cols;
      let c = from;
      while (c < to) {
        const key = cells[k0 + c]!;
        if (key === 0 || (mask && !mask[k0 + c])) {
          c++;
          continue;
        }
        let e = c + 1;
        while (e < to && cells[k0 + e] === key && (!mask || mask[k0 + e])) e++;
        visit(c0 + c, r0 + r, e - c, key);
        c = e;
      }
    };
    for (let r = rFrom; r < rTo; r++) {
      const y = r0 + r;
      if (y < 0 || y >= rows || onTo <= onFrom) {
        runsIn(r, cFrom, cTo);
        continue;
      }
      runsIn(r, cFrom, Math.min(cTo, onFrom));
      runsIn(r, Math.max(cFrom, onTo), cTo);
    }
  }

  /**
   * The piece's four corners in chart squares (fractions allowed), clockwise
   * from the block's own top left: the turned rectangle while turned, else the
   * shaped block's rectangle. The first two corners make the block's top edge.
   */
  outline(): [number, number][] {
    const { col, row } = this.position;
    if (this.angle === 0) {
      const { cols, rows } = this.shaped;
      return [[col, row], [col + cols, row], [col + cols, row + rows], [col, row + rows]];
    }
    // The same turn the shaped block was made with, measured against its bounding squares.
    const aspect = this.ctl.doc.pattern.grid.cellAspect || 1;
    const oriented = orientBlock(this.block, this.orientation);
    const rad = (this.angle * Math.PI) / 180;
    const s = Math.sin(rad), c = Math.cos(rad);
    const w = oriented.cols * aspect, h = oriented.rows;
    const turned = ([[0, 0], [w, 0], [w, h], [0, h]] as const).map(([x, y]) => [x * c - y * s, x * s + y * c] as const);
    const left = Math.floor(Math.min(...turned.map((p) => p[0])) / aspect + 1e-9);
    const top = Math.floor(Math.min(...turned.map((p) => p[1])) + 1e-9);
    return turned.map(([x, y]) => [col + x / aspect - left, row + y - top]);
  }

  /** Whether anything differs from where the piece started. */
  get changed(): boolean {
    return this.dx !== 0 || this.dy !== 0 || this.orientation.flip || this.orientation.turns % 4 !== 0 || this.angle !== 0;
  }

  protected render(): void {
    // The squares the paste will select, as it selects them: the shape's mask, cut to the chart only when read.
    const sel = this.shownSelection();
    if (sel) this.ctl.doc.setSelectionUncut(sel);
    this.show();
  }

  /** On the current layer: the squares the paste will select, where the piece floats now, not cut to the chart (the renderer cuts it as it draws). */
  shownSelection(): Selection | null {
    if (!this.plain || this.ended) return null;
    const b = this.shaped;
    return { ...this.position, cols: b.cols, rows: b.rows, mask: this.plainShapeOf().mask };
  }

  /** Hands the renderer the piece where it floats now (nothing once it is placed or cancelled). */
  show(): void {
    this.ctl.renderer?.setPiece?.(this.ended ? null : this.plain ? this.plainOverlay() : this.overlay());
    this.ctl.floatChanged();
  }

  /** The shaped block in the chart's keys, whether it empties any square, and its mask (all squares without one); kept while the shape stays. */
  private plainShapeOf(): { shaped: ChartBlock; cells: Uint16Array; empties: boolean; mask: Uint8Array } {
    const b = this.shaped;
    if (this.plainShape?.shaped === b) return this.plainShape;
    this.plainKeys ??= pastedKeys(this.ctl.doc.pattern.palette, this.block);
    const { toKey } = this.plainKeys;
    const cells = new Uint16Array(b.cells.length);
    let empties = false;
    for (let k = 0; k < cells.length; k++) {
      const v = (cells[k] = toKey[b.cells[k]!]!);
      if (v === 0 && (!b.mask || b.mask[k] === 1)) empties = true;
    }
    this.plainShape = { shaped: b, cells, empties, mask: b.mask ?? new Uint8Array(b.cols * b.rows).fill(1) };
    return this.plainShape;
  }

  /**
   * The piece on the current layer, as the renderer draws it: in the chart's
   * keys, emptying the squares its empty squares land on (the paste writes
   * them), under the layers above the current one.
   */
  plainOverlay(): PieceOverlay {
    const { pattern, activeLayerId } = this.ctl.doc;
    const b = this.shaped;
    const shape = this.plainShapeOf();
    const stack = layerStackOf(pattern);
    if (shape.empties && this.plainUnder === undefined) {
      const below = stack && activeLayerId ? stack.layers.slice(0, stack.indexOf(activeLayerId)).some(composites) : false;
      this.plainUnder = below ? stack!.composite(activeLayerId) : null;
    }
    this.above ??= { stack: stack ?? {}, revision: stack?.revision ?? 0, layerId: activeLayerId ?? '', cells: layersAbove(pattern, activeLayerId) };
    const above = this.above.cells;
    const { col, row } = this.position;
    return {
      col, row, cols: b.cols, rows: b.rows, cells: shape.cells, ...(b.mask ? { mask: b.mask } : {}), palette: this.plainKeys!.palette,
      emptying: { under: this.plainUnder ?? null }, ...(above.length ? { above } : {}),
    };
  }

  /** The piece as the renderer draws it over the chart, under the layers above its own. */
  overlay(): PieceOverlay {
    const b = this.shaped;
    const { col, row } = this.position;
    this.looks ??= pastedLooks(this.ctl.doc.pattern.palette, this.block);
    const above = this.layersAbove();
    return { col, row, cols: b.cols, rows: b.rows, cells: b.cells, ...(b.mask ? { mask: b.mask } : {}), palette: this.looks, ...(above.length ? { above } : {}) };
  }

  /** The squares of every shown layer above the piece's own, which stay on top of it; kept while the layers do not change. */
  private layersAbove(): Uint16Array[] {
    const stack = layerStackOf(this.ctl.doc.pattern);
    if (!stack || !this.layerId || stack.indexOf(this.layerId) < 0) return [];
    const known = this.above;
    if (known && known.stack === stack && known.revision === stack.revision && known.layerId === this.layerId) return known.cells;
    const cells = layersAbove(this.ctl.doc.pattern, this.layerId);
    this.above = { stack, revision: stack.revision, layerId: this.layerId, cells };
    return cells;
  }

  private reshape(): void {
    const before = this.shaped;
    const oriented = orientBlock(this.block, this.orientation);
    const aspect = this.ctl.doc.pattern.grid.cellAspect || 1;
    this.shaped = this.angle ? rotateBlock(oriented, this.angle, aspect) : oriented;
    const shift = reshapeOffset(before.cols, before.rows, this.shaped.cols, this.shaped.rows);
    this.dx += shift.cols;
    this.dy += shift.rows;
  }

  transform(action: PieceTransform): void {
    if (this.ended) return;
    this.recordStep();
    const { flip, turns } = this.orientation;
    if (action === 'rotateRight') this.orientation = { flip, turns: (turns + 1) % 4 };
    else if (action === 'rotateLeft') this.orientation = { flip, turns: (turns + 3) % 4 };
    // A mirror after t quarter turns is the mirror first, then −t turns.
    else if (action === 'flipH') this.orientation = { flip: !flip, turns: (4 - turns) % 4 };
    else this.orientation = { flip: !flip, turns: (6 - turns) % 4 };
    this.reshape();
    this.render();
  }

  /** Sets the angle (0–359 after wrapping); a step is recorded unless the caller records its own. */
  setAngle(degrees: number, options: { record?: boolean } = {}): void {
    if (this.ended) return;
    const angle = normalizeAngle(degrees);
    if (angle === this.angle) return;
    if (options.record !== false) this.recordStep();
    this.angle = angle;
    this.reshape();
    this.render();
  }

  protected snapshot(): FloatStep {
    return { dx: this.dx, dy: this.dy, orientation: { ...this.orientation }, angle: this.angle, shaped: this.shaped };
  }
  protected restore(step: FloatStep): void {
    this.dx = step.dx;
    this.dy = step.dy;
    this.orientation = { ...step.orientation };
    this.angle = step.angle;
    this.shaped = step.shaped ?? this.block;
  }

  /** What the toast's Undo needs to bring the piece back as it was. */
  remember(): PieceMemory {
    return { options: this.options, state: this.snapshot(), revision: this.ctl.doc.revision };
  }

  place(label?: string): void {
    if (this.ended) return;
    if (this.reopenedLayer && !this.changed) {
      this.cancel();
      return;
    }
    const off = this.offChartCount();
    const memory = this.remember();
    if (!this.reopenedLayer && off > 0 && off === this.stitchedCount()) {
      // Nothing lands on the chart: no step and no empty layer, and Undo floats it again.
      this.cancel();
      this.ctl.removedPiece = { ...memory, revision: this.ctl.doc.revision };
      this.ctl.toast(this.ctl.t('tools.toast.pasteOutside'), { label: this.ctl.t('editor.action.undo'), run: () => void bringBackRemoved(this.ctl) });
      return;
    }
    const { doc } = this.ctl;
    // The one write of the piece: into its own layer, or, at the layer limit, onto the current one as a paste writes.
    if (this.plain) doc.setSelection(this.plainSelection);
    try {
      doc.execute(pasteBlock(this.shaped, this.position, this.plain ? { select: true } : { transparentEmpty: true, select: false }));
    } catch (err) {
      if (this.ctl.explainRefusal(err)) return;
      throw err;
    }
    this.ended = true;
    this.show();
    while (this.depth > 0) {
      if (this.depth === 1 && label) doc.retitleTransaction(label);
      doc.commit();
      this.depth--;
    }
    this.finish();
    doc.setSelection(null);
    const t = this.ctl.t.bind(this.ctl);
    if (this.plain) {
      if (off > 0) this.ctl.undoToast(t('tools.toast.pasteOutside'));
    } else if (off > 0) {
      // Undo takes the placing back and floats the whole piece again, parts outside and all.
      this.ctl.toolMemory.set(PLACED_OFF_CHART, { ...memory, revision: doc.revision } satisfies PieceMemory);
      this.ctl.undoToast(t('tools.toast.placedOutside', { name: this.name }));
    }
    else if (!this.reopenedLayer) this.ctl.undoToast(t('tools.toast.placedOwnLayer', { name: this.name }));
  }

  cancel(): void {
    if (this.ended) return;
    this.ended = true;
    this.show();
    this.unwind();
    this.finish();
    this.ctl.doc.setSelection(null);
  }

  private unwind(): void {
    const { doc } = this.ctl;
    while (this.depth > 0) {
      doc.cancel();
      this.depth--;
    }
    if (!this.plain && !this.reopenedLayer && this.previousLayer && doc.activeLayerId !== this.previousLayer && layerStackOf(doc.pattern)?.get(this.previousLayer)) {
      doc.setActiveLayer(this.previousLayer);
    }
  }

  private finish(): void {
    if (this.ctl.float === this) this.ctl.float = null;
    this.ctl.store.set({ floating: null });
  }
}

/** Brings back the piece removed last, as it was, while the chart has not changed since. */
export function bringBackRemoved(ctl: ToolHost): boolean {
  const memory = ctl.removedPiece as PieceMemory | null;
  if (!memory) return false;
  ctl.removedPiece = null;
  if (memory.revision !== ctl.doc.revision) return false;
  return PieceFloat.start(ctl, memory.options, memory.state) !== null;
}

/** Drops fractional stitches with the squares a clear leaves empty (cross stitch keeps them apart). */
export function clearFractionalAt(ctl: ToolHost, indices: number[]): void {
  const f = fractionalOf(ctl.doc.pattern);
  if (!f.isEmpty() && indices.some((i) => f.has(i))) ctl.doc.execute(clearFractional(indices));
}
