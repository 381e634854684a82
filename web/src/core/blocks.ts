/**
 * Blocks: what the clipboard holds and what moves, duplicates, flips, turns
 * and pastes place. Placing touches only the affected rectangle, written back
 * through a cell recorder.
 */
import {
  PaletteListChange,
  RunValuesChange,
  writeRect,
  SelectionChange,
  combineChanges,
  type ChangeRecord,
  type Edit,
  type EditContext,
  type EditState,
} from './changes';
import { checkInteger } from './positions';
import { CoreError } from './errors';
import { turnSquare, type GridOperation } from './grid-geometry';
import { turnWholeChart } from './grid-changes';
import { layerStackOf, layerValues, replaceLettering } from './layers';
import {
  DEFAULT_LAYER_ID,
  LetteringMarks,
  composeOrientation,
  freeRecordId,
  letteringMarksOf,
  letteringRecordsOf,
  recordLayer,
  type FontMark,
  type LetteringRecord,
} from './lettering';
import type { PaletteEntry, Pattern } from './model';
import { chartLimits, nextAbbreviation, validatePalette } from './pattern';
import { clipRect, isEmptyRect, unionRect, type Rect } from './rect';
import { SquareRuns } from './region';
import { isEmptySelection, normalizeSelection, type Selection } from './selection';

export interface ChartBlock {
  cols: number;
  rows: number;
  /** Row-major values. */
  cells: Uint16Array;
  /** 1 = part of the block; absent = the whole rectangle. */
  mask?: Uint8Array;
  /** Entries of the keys the block uses. */
  palette: PaletteEntry[];
}

/** A block lifted from this chart: where each square came from (−1 for none). */
export interface LiftedBlock extends ChartBlock {
  origins: Int32Array;
  origin: Rect;
  operation?: GridOperation;
}

const inBlock = (b: ChartBlock, i: number): boolean => !b.mask || b.mask[i] === 1;

/** Copies the selected squares (unselected squares 0) with copies of the palette entries they use. */
export function copyBlock(pattern: Pattern, selection: Selection): ChartBlock | null {
  const sel = normalizeSelection(selection, pattern.grid.cols, pattern.grid.rows);
  if (isEmptySelection(sel)) return null;
  // Where each square came from is not kept with a copy.
  const lifted = liftBlock(pattern, sel, false);
  const keys = keysIn(lifted.cells);
  const block: ChartBlock = {
    cols: lifted.cols,
    rows: lifted.rows,
    cells: lifted.cells,
    palette: pattern.palette.filter((e) => keys[e.key] === 1).map((e) => structuredClone(e)),
  };
  if (lifted.mask && lifted.mask.indexOf(0) >= 0) block.mask = lifted.mask;
  return block;
}

/** One byte per 16-bit key: 1 where a non-zero square holds it. */
function keysIn(cells: Uint16Array): Uint8Array {
  const seen = new Uint8Array(0x10000);
  for (let i = 0; i < cells.length; i++) seen[cells[i]!] = 1;
  seen[0] = 0;
  return seen;
}

/**
 * The selected squares as a block. `withOrigins` false leaves `origins`
 * empty: only lettering that follows moved squares reads where each came
 * from, and a whole chart's origins are 16 MB.
 */
function liftBlock(pattern: Pattern, sel: Selection, withOrigins = true): LiftedBlock {
  const { cols } = pattern.grid;
  const n = sel.cols * sel.rows;
  const cells = new Uint16Array(n);
  const origins = new Int32Array(withOrigins ? n : 0);
  const mask = sel.mask;
  const source = pattern.cells;
  for (let r = 0; r < sel.rows; r++) {
    const k0 = r * sel.cols;
    const i0 = (sel.row + r) * cols + sel.col;
    // The row's squares in one copy, then the unselected ones emptied.
    cells.set(source.subarray(i0, i0 + sel.cols), k0);
    if (!withOrigins) {
      // Unselected squares found by the array's own search: a fully selected row is copied and done.
      const row = mask.subarray(k0, k0 + sel.cols);
      for (let c = row.indexOf(0); c >= 0; c = row.indexOf(0, c + 1)) cells[k0 + c] = 0;
      continue;
    }
    for (let c = 0; c < sel.cols; c++) {
      if (mask[k0 + c]) origins[k0 + c] = i0 + c;
      else {
        cells[k0 + c] = 0;
        origins[k0 + c] = -1;
      }
    }
  }
  // The mask shared: every caller lifts a selection it has just cut to the chart, a copy of its own.
  return { cols: sel.cols, rows: sel.rows, cells, mask: sel.mask, palette: [], origins, origin: { col: sel.col, row: sel.row, cols: sel.cols, rows: sel.rows } };
}

/** The non-zero squares of one stitch layer (of the chart, without layers) over their bounding rectangle. */
export function layerAsBlock(pattern: Pattern, layerId: string): { block: ChartBlock; col: number; row: number; indices: number[] } | null {
  const stack = layerStackOf(pattern);
  const layer = stack?.get(layerId);
  if (stack ? layer?.kind !== 'stitch' : layerId !== DEFAULT_LAYER_ID) return null;
  const values = layerValues(pattern, layerId);
  if (!values) return null;
  const { cols } = pattern.grid;
  const indices: number[] = [];
  for (let i = 0; i < values.length; i++) if (values[i] !== 0) indices.push(i);
  if (indices.length === 0) return null;
  let minC = Infinity, maxC = -1, minR = Infinity, maxR = -1;
  for (const i of indices) {
    const r = Math.floor(i / cols), c = i % cols;
    minC = Math.min(minC, c); maxC = Math.max(maxC, c); minR = Math.min(minR, r); maxR = Math.max(maxR, r);
  }
  const w = maxC - minC + 1, h = maxR - minR + 1;
  const cells = new Uint16Array(w * h);
  const mask = new Uint8Array(w * h);
  for (const i of indices) {
    const k = (Math.floor(i / cols) - minR) * w + (i % cols) - minC;
    cells[k] = values[i]!;
    mask[k] = 1;
  }
  const keys = new Set(cells);
  const block: ChartBlock = { cols: w, rows: h, cells, palette: pattern.palette.filter((e) => keys.has(e.key)).map((e) => structuredClone(e)) };
  if (mask.some((m) => m === 0)) block.mask = mask;
  return { block, col: minC, row: minR, indices };
}

/** Transforms a block's squares (cells, mask and origins) by a grid operation. */
function transformBlock<B extends ChartBlock>(block: B, op: GridOperation): B {
  const { cols, rows } = block;
  const turned = op === 'rotateCW' || op === 'rotateCCW';
  const nc = turned ? rows : cols, nr = turned ? cols : rows;
  const cells = new Uint16Array(nc * nr);
  const mask = new Uint8Array(nc * nr);
  const lifted = (block as Partial<LiftedBlock>).origins;
  const origins = lifted ? new Int32Array(nc * nr).fill(-1) : undefined;
  for (let r = 0; r < rows; r++) {
    for (let c = 0; c < cols; c++) {
      const [x, y] = turnSquare(op, c, r, cols, rows);
      const from = r * cols + c, to = y * nc + x;
      cells[to] = block.cells[from]!;
      mask[to] = inBlock(block, from) ? 1 : 0;
      if (origins) origins[to] = lifted![from]!;
    }
  }
  const out = { ...block, cols: nc, rows: nr, cells } as B;
  if (block.mask) out.mask = mask;
  if (origins) {
    const l = out as unknown as LiftedBlock;
    l.origins = origins;
    l.mask = mask;
    l.operation = composeOps((block as unknown as LiftedBlock).operation, op);
  }
  return out;
}

/** The single operation equal to `first` then `second` (as far as records need it). */
function composeOps(first: GridOperation | undefined, second: GridOperation): GridOperation | undefined {
  if (!first) return second;
  const turns: Record<string, number> = { rotateCW: 1, rotate180: 2, rotateCCW: 3 };
  if (first in turns && second in turns) {
    const t = (turns[first]! + turns[second]!) % 4;
    return t === 0 ? undefined : (['', 'rotateCW', 'rotate180', 'rotateCCW'][t] as GridOperation);
  }
  if (first === second && (first === 'flipH' || first === 'flipV')) return undefined;
  if ((first === 'flipH' && second === 'flipV') || (first === 'flipV' && second === 'flipH')) return 'rotate180';
  return second;
}

/** Mirror left-right when asked, then `turns` quarter turns clockwise. */
export function orientBlock<B extends ChartBlock>(block: B, options: { flip?: boolean; turns?: number }): B {
  let out = block;
  if (options.flip) out = transformBlock(out, 'flipH');
  const turns = (((options.turns ?? 0) % 4) + 4) % 4;
  for (let i = 0; i < turns; i++) out = transformBlock(out, 'rotateCW');
  return out;
}

// Angles

export function normalizeAngle(degrees: number): number {
  if (!Number.isFinite(degrees)) return 0;
  return ((Math.round(degrees) % 360) + 360) % 360;
}
export const signedAngle = (degrees: number): number => {
  const d = normalizeAngle(degrees);
  return d > 180 ? d - 360 : d;
};
export const snapAngle = (degrees: number, step = 15): number => Math.floor(degrees / step + 0.5) * step;

const SIN_TABLE = Float64Array.from({ length: 360 }, (_, d) => Math.round(Math.sin((d * Math.PI) / 180) * 2 ** 30) / 2 ** 30);
const sinDeg = (d: number): number => SIN_TABLE[((d % 360) + 360) % 360]!;
const cosDeg = (d: number): number => sinDeg(d + 90);

/** Turns a block by any angle (clockwise for positive angles with rows counted downwards). */
export function rotateBlock(block: ChartBlock, degrees: number, aspect = 1): ChartBlock {
  const d = normalizeAngle(degrees);
  if (d === 0) return block;
  if (d % 90 === 0) return orientBlock(block, { turns: d / 90 });
  const s = sinDeg(d), c = cosDeg(d);
  const w = block.cols * aspect, h = block.rows;
  const xs: number[] = [], ys: number[] = [];
  for (const [x, y] of [[0, 0], [w, 0], [0, h], [w, h]] as const) {
    xs.push(x * c - y * s);
    ys.push(x * s + y * c);
  }
  const c0 = Math.floor(Math.min(...xs) / aspect + 1e-9), c1 = Math.ceil(Math.max(...xs) / aspect - 1e-9);
  const r0 = Math.floor(Math.min(...ys) + 1e-9), r1 = Math.ceil(Math.max(...ys) - 1e-9);
  const cols = c1 - c0, rows = r1 - r0;
  const cells = new Uint16Array(cols * rows);
  const mask = new Uint8Array(cols * rows);
  for (let r = 0; r < rows; r++) {
    for (let cc = 0; cc < cols; cc++) {
      const xp = (cc + c0 + 0.5) * aspect, yp = r + r0 + 0.5;
      const x = xp * c + yp * s, y = -xp * s + yp * c;
      const sc = Math.floor(x / aspect), sr = Math.floor(y);
      if (sc < 0 || sr < 0 || sc >= block.cols || sr >= block.rows) continue;
      const k = sr * block.cols + sc;
      if (!inBlock(block, k)) continue;
      cells[r * cols + cc] = block.cells[k]!;
      mask[r * cols + cc] = 1;
    }
  }
  return { cols, rows, cells, mask, palette: block.palette };
}

/** Shift that keeps a block's centre when it is re-shaped from w1 × h1 to w2 × h2. */
export const reshapeOffset = (w1: number, h1: number, w2: number, h2: number): { cols: number; rows: number } => ({
  cols: Math.floor((w1 - w2) / 2),
  rows: Math.floor((h1 - h2) / 2),
});

/** Shift that keeps a cols × rows block's centre through a quarter turn. */
export function quarterTurnOffset(cols: number, rows: number): { cols: number; rows: number } | null {
  const n = Math.floor(cols / 2) - Math.floor(rows / 2);
  return n === 0 ? null : { cols: n, rows: -n };
}

// ---------------------------------------------------------------------------
// Placing

interface Placement {
  changes: ChangeRecord | null;
  /** The block's squares that landed inside the grid (their chart indices), for the new selection. */
  mask: Selection | null;
}

/**
 * Writes a block at (col, row), optionally clearing a selection's squares
 * first; only the affected rectangle is read and only changed squares are recorded.
 */
function placeBlock(pattern: Pattern, block: ChartBlock, col: number, row: number, clear: Selection | null, transparentEmpty: boolean, covered?: Map<number, number>): Placement {
  const { cols, rows } = pattern.grid;
  const area = clipRect(unionRect({ col, row, cols: block.cols, rows: block.rows }, clear ?? { col: 0, row: 0, cols: 0, rows: 0 }), cols, rows);
  if (isEmptyRect(area)) return { changes: null, mask: null };
  // A whole rectangle landing as it is, all on the chart, is written straight from the block.
  const wholeBlock = !clear && !block.mask && !transparentEmpty && !covered && col >= 0 && row >= 0 && col + block.cols <= cols && row + block.rows <= rows;
  if (wholeBlock) {
    const changes = writeRect(pattern.cells, cols, { col, row, cols: block.cols, rows: block.rows }, block.cells);
    return { changes, mask: { col, row, cols: block.cols, rows: block.rows, mask: new Uint8Array(block.cols * block.rows).fill(1) } };
  }
  const copy = new Uint16Array(area.cols * area.rows);
  for (let r = 0; r < area.rows; r++) copy.set(pattern.cells.subarray((area.row + r) * cols + area.col, (area.row + r) * cols + area.col + area.cols), r * area.cols);
  if (clear) {
    for (let r = 0; r < clear.rows; r++) {
      for (let c = 0; c < clear.cols; c++) {
        if (!clear.mask[r * clear.cols + c]) continue;
        const x = clear.col + c - area.col, y = clear.row + r - area.row;
        if (x >= 0 && y >= 0 && x < area.cols && y < area.rows) copy[y * area.cols + x] = 0;
      }
    }
  }
  const selMask = new Uint8Array(block.cols * block.rows);
  // The block's columns that land on the grid.
  const c0 = Math.max(0, -col), c1 = Math.min(block.cols, cols - col);
  // A whole rectangle landing as it is goes row by row.
  const wholeRows = !block.mask && !transparentEmpty && !covered && block.cells instanceof Uint16Array;
  for (let r = 0; r < block.rows; r++) {
    const y = row + r;
    if (y < 0 || y >= rows || c1 <= c0) continue;
    if (wholeRows) {
      const k0 = r * block.cols;
      selMask.fill(1, k0 + c0, k0 + c1);
      copy.set(block.cells.subarray(k0 + c0, k0 + c1), (y - area.row) * area.cols + (col + c0 - area.col));
      continue;
    }
    const k0 = r * block.cols;
    // Where square k of this row lands in the copy.
    const shift = (y - area.row) * area.cols + (col - area.col) - k0;
    if (!block.mask && !covered) {
      // A row of a whole block over what is there: its empty squares leave what is under them.
      selMask.fill(1, k0 + c0, k0 + c1);
      for (let k = k0 + c0; k < k0 + c1; k++) {
        const v = block.cells[k]!;
        if (v !== 0) copy[k + shift] = v;
      }
      continue;
    }
    for (let c = c0; c < c1; c++) {
      const x = col + c;
      const k = k0 + c;
      if (!inBlock(block, k)) continue;
      selMask[k] = 1;
      const v = block.cells[k]!;
      if (transparentEmpty && v === 0) continue;
      covered?.set(y * cols + x, pattern.cells[y * cols + x]!);
      copy[k + shift] = v;
    }
  }
  const changes = writeRect(pattern.cells, cols, area, copy);
  const sel = normalizeSelection({ col, row, cols: block.cols, rows: block.rows, mask: selMask }, cols, rows);
  return { changes, mask: isEmptySelection(sel) ? null : sel };
}

function selectionChange(state: EditState, after: Selection | null): ChangeRecord | null {
  if (state.selection === after) return null;
  const change = new SelectionChange(state.selection, after);
  change.reapply(state);
  return change;
}

// ---------------------------------------------------------------------------
// Lettering that follows moved squares

function followLettering(
  pattern: Pattern,
  layerId: string,
  block: LiftedBlock,
  col: number,
  row: number,
  copying: boolean,
  covered: Map<number, number>,
): ChangeRecord | null {
  const marks = letteringMarksOf(pattern);
  const records = letteringRecordsOf(pattern);
  if (!marks && records.length === 0) return null;
  const { cols, rows } = pattern.grid;
  const cells = pattern.cells;
  // Where each source square went (−1 off the grid) and the value it carried.
  const moved = new Map<number, { to: number; value: number }>();
  for (let r = 0; r < block.rows; r++) {
    for (let c = 0; c < block.cols; c++) {
      const k = r * block.cols + c;
      const from = block.origins[k]!;
      if (from < 0 || !inBlock(block, k)) continue;
      const x = col + c, y = row + r;
      moved.set(from, { to: x >= 0 && y >= 0 && x < cols && y < rows ? y * cols + x : -1, value: block.cells[k]! });
    }
  }
  const onLayer = (l: string | undefined) => (l ?? DEFAULT_LAYER_ID) === layerId;
  let nextMarks: LetteringMarks | null = null;
  if (marks) {
    nextMarks = marks.clone();
    const arriving: [number, FontMark][] = [];
    for (const [from, m] of marks.entries()) {
      const mv = moved.get(from);
      if (!mv || !onLayer(m.layer)) continue;
      // A moved mark leaves its square unless the square still shows what it wrote.
      if (!copying && (m.wrote === undefined || cells[from] !== m.wrote)) nextMarks.delete(from);
      if (mv.to >= 0 && mv.value !== 0 && (m.wrote === undefined || m.wrote === mv.value)) arriving.push([mv.to, { ...m, wrote: mv.value }]);
    }
    for (const [to, m] of arriving) nextMarks.setMark(to, m);
    for (const p of marks.patchEntries()) {
      const mv = moved.get(p.index);
      if (mv && p.layerId === layerId && mv.to >= 0 && mv.value === p.key) nextMarks.addPatch(mv.to, layerId, p.key);
    }
  }
  let nextRecords: LetteringRecord[] | null = null;
  const showsKey = (i: number, key: number) => cells[i] === key;
  const patches = () => (nextMarks ??= new LetteringMarks());
  for (const r of records) {
    if (recordLayer(r) !== layerId) continue;
    const squares: number[] = [];
    for (let p = 0; p < r.cells.length; p += 3) squares.push(r.cells[p]!);
    const movedSquares = squares.filter((i) => moved.has(i));
    nextRecords ??= [...records];
    if (movedSquares.length === 0) {
      if (!squares.some((i) => covered.has(i))) continue;
      nextRecords = nextRecords.filter((x) => x !== r);
      for (let p = 0; p < r.cells.length; p += 3) {
        const i = r.cells[p]!;
        if (!covered.has(i) && showsKey(i, r.cells[p + 1]!)) patches().addPatch(i, layerId, r.cells[p + 1]!);
      }
      continue;
    }
    for (let p = 0; p < r.cells.length; p += 3) {
      const mv = moved.get(r.cells[p]!);
      if (mv && mv.to >= 0 && mv.value === r.cells[p + 1]) patches().addPatch(mv.to, layerId, mv.value);
    }
    const allMoved = squares.every((i) => (moved.get(i)?.to ?? -1) >= 0);
    if (!allMoved) {
      if (!copying) {
        nextRecords = nextRecords.filter((x) => x !== r);
        for (let p = 0; p < r.cells.length; p += 3) {
          const i = r.cells[p]!;
          if (!moved.has(i) && showsKey(i, r.cells[p + 1]!)) patches().addPatch(i, layerId, r.cells[p + 1]!);
        }
      }
      continue;
    }
    const triples: [number, number, number][] = [];
    for (let p = 0; p < r.cells.length; p += 3) {
      const to = moved.get(r.cells[p]!)!.to;
      triples.push([to, r.cells[p + 1]!, covered.get(to) ?? 0]);
    }
    triples.sort((a, b) => a[0] - b[0]);
    const dest = (c: number, rr: number): [number, number] => {
      const lc = c - block.origin.col, lr = rr - block.origin.row;
      const [x, y] = block.operation ? turnSquare(block.operation, lc, lr, block.origin.cols, block.origin.rows) : [lc, lr];
      return [col + x, row + y];
    };
    const a = dest(r.box[0], r.box[1]);
    const b = dest(r.box[0] + r.box[2] - 1, r.box[1] + r.box[3] - 1);
    const movedRecord: LetteringRecord = {
      ...structuredClone(r),
      box: [Math.min(a[0], b[0]), Math.min(a[1], b[1]), Math.abs(a[0] - b[0]) + 1, Math.abs(a[1] - b[1]) + 1],
      orientation: block.operation ? composeOrientation(r.orientation, block.operation) : [...r.orientation],
      cells: triples.flat(),
      layerId,
    };
    if (copying) nextRecords.push({ ...movedRecord, id: freeRecordId(nextRecords) });
    else nextRecords = nextRecords.map((x) => (x === r ? movedRecord : x));
  }
  return replaceLettering(pattern, nextMarks, nextRecords);
}

const layerOf = (context: EditContext): string => context.activeLayerId?.() ?? DEFAULT_LAYER_ID;

/** Whether the chart has lettering that follows moved squares (which needs where each came from). */
const followsSquares = (pattern: Pattern): boolean => letteringMarksOf(pattern) !== null || letteringRecordsOf(pattern).length > 0;

/** Places a lifted block, clearing its source unless copying; selection and lettering follow. */
function placeLifted(state: EditState, context: EditContext, lifted: LiftedBlock, sel: Selection, col: number, row: number, copying: boolean, transparentEmpty: boolean, select: boolean): ChangeRecord | null {
  const { pattern } = state;
  // What the moved squares covered, square by square: only lettering that follows them needs it.
  const follows = followsSquares(pattern);
  const covered = follows ? new Map<number, number>() : undefined;
  const placed = placeBlock(pattern, lifted, col, row, copying ? null : sel, transparentEmpty, covered);
  const lettering = placed.changes && covered ? followLettering(pattern, layerOf(context), lifted, col, row, copying, covered) : null;
  const selection = select ? selectionChange(state, placed.mask) : null;
  return combineChanges([placed.changes, lettering, selection]);
}

function blockEdit<P extends object>(type: string, label: string, payload: P, apply: Edit['apply']): Edit & Readonly<P> {
  return Object.freeze({ ...payload, type, label, apply }) as Edit & Readonly<P>;
}

export function selectNone(label = 'Deselect'): Edit {
  return blockEdit('selectNone', label, {}, (state) => selectionChange(state, null));
}

export interface MoveOptions {
  transparentEmpty?: boolean;
  copy?: boolean;
  select?: boolean;
}

export function moveSelection(selection: Selection, dx: number, dy: number, options: MoveOptions = {}): Edit {
  const copying = options.copy ?? false;
  return blockEdit('moveSelection', copying ? 'Duplicate selection' : 'Move selection', { selection, dx, dy, options }, (state, context) => {
    checkInteger('dx', dx);
    checkInteger('dy', dy);
    const { cols, rows } = state.pattern.grid;
    const sel = normalizeSelection(selection, cols, rows);
    if (isEmptySelection(sel) || (dx === 0 && dy === 0 && !copying)) return null;
    const lifted = liftBlock(state.pattern, sel, followsSquares(state.pattern));
    return placeLifted(state, context, lifted, sel, sel.col + dx, sel.row + dy, copying, options.transparentEmpty ?? false, options.select ?? true);
  });
}

/**
 * Squares lifted off the chart as one rectangle: a selection's squares as
 * lifted from its layer, or a pasted block floating before it is placed. The
 * selected squares' values (others 0) over its rectangle, row by row, and its
 * mask (absent: the whole rectangle). The renderer draws a floating piece
 * from this same record.
 */
export interface LiftedSquares {
  /** Chart square of the first square (may lie outside the chart while it floats). */
  col: number;
  row: number;
  cols: number;
  rows: number;
  cells: Uint16Array;
  mask?: Uint8Array;
}

/**
 * The last step of a selection moved by (dx, dy) after its squares already
 * left their place (the layer cleared under the lift): the lifted squares
 * written where they land, empty ones emptying what they cover. Together the
 * two steps write what `moveSelection` writes at once, but only the landing
 * rectangle is read and only the squares that change there are recorded, so
 * placing a moved selection neither takes back the clearing nor writes the
 * whole move again. Lettering does not follow these squares. The history
 * keeps the piece's values as they are (see `LentValuesChange`): the caller
 * gives them up and never writes them again.
 */
export function landLifted(piece: LiftedSquares, dx: number, dy: number): Edit {
  return blockEdit('moveSelection', 'Move selection', { piece, dx, dy }, (state) => {
    checkInteger('dx', dx);
    checkInteger('dy', dy);
    for (const key of ['col', 'row', 'cols', 'rows'] as const) checkInteger(key, piece[key]);
    if (piece.cols < 0 || piece.rows < 0 || piece.cells.length !== piece.cols * piece.rows || (piece.mask && piece.mask.length !== piece.cells.length)) throw new CoreError('INVALID_ARGUMENT', 'The lifted squares do not match their rectangle.');
    const { cols, rows } = state.pattern.grid;
    const col = piece.col + dx, row = piece.row + dy;
    const area = clipRect({ col, row, cols: piece.cols, rows: piece.rows }, cols, rows);
    if (isEmptyRect(area)) return null;
    const cells = state.pattern.cells;
    const { mask } = piece;
    // The landing rectangle's new values: the piece's own where the mask has no hole there (read in place, the
    // part on the chart); else, while it is written, the piece's squares with what the layer holds where the mask has none.
    const c0 = area.col - col, r0 = area.row - row;
    // A mask without a hole where the piece lands (a whole-chart selection) leaves nothing of the layer to keep.
    const holes = mask ? Array.from({ length: area.rows }, (_, r) => mask.subarray((r0 + r) * piece.cols + c0, (r0 + r) * piece.cols + c0 + area.cols).indexOf(0) >= 0) : null;
    // The history keeps the piece's own values, or the landing rectangle's made here, rather than a copy of them.
    if (!holes || !holes.includes(true)) return writeRect(cells, cols, area, piece.cells, piece.cols, r0 * piece.cols + c0, true);
    const values = new Uint16Array(area.cols * area.rows);
    for (let r = 0; r < area.rows; r++) {
      const k0 = (r0 + r) * piece.cols + c0, v0 = r * area.cols, i0 = (area.row + r) * cols + area.col;
      values.set(piece.cells.subarray(k0, k0 + area.cols), v0);
      if (holes[r]) for (let c = 0; c < area.cols; c++) if (mask![k0 + c] === 0) values[v0 + c] = cells[i0 + c]!;
    }
    return writeRect(cells, cols, area, values, area.cols, 0, true);
  });
}

/** Flips or turns the selected squares in place (a turn is centred on the selection). */
function turnSelection(state: EditState, context: EditContext, selection: Selection, op: GridOperation): ChangeRecord | null {
  const { cols, rows } = state.pattern.grid;
  const sel = normalizeSelection(selection, cols, rows);
  if (isEmptySelection(sel)) return null;
  const lifted = transformBlock(liftBlock(state.pattern, sel), op);
  let col = sel.col, row = sel.row;
  if (op === 'rotateCW' || op === 'rotateCCW') {
    col = sel.col + Math.floor((sel.cols - sel.rows) / 2);
    row = sel.row + Math.floor((sel.rows - sel.cols) / 2);
    if (lifted.cols <= cols) col = Math.min(Math.max(0, col), cols - lifted.cols);
    if (lifted.rows <= rows) row = Math.min(Math.max(0, row), rows - lifted.rows);
  }
  return placeLifted(state, context, lifted, sel, col, row, false, false, true);
}

export function flipH(selection?: Selection | null): Edit {
  return blockEdit('flipH', 'Flip horizontal', { selection }, (state, context) =>
    selection ? turnSelection(state, context, selection, 'flipH') : turnWholeChart(state, 'flipH'),
  );
}

export function flipV(selection?: Selection | null): Edit {
  return blockEdit('flipV', 'Flip vertical', { selection }, (state, context) =>
    selection ? turnSelection(state, context, selection, 'flipV') : turnWholeChart(state, 'flipV'),
  );
}

export function rotate90(direction: 'cw' | 'ccw', selection?: Selection | null): Edit {
  const op: GridOperation = direction === 'cw' ? 'rotateCW' : 'rotateCCW';
  return blockEdit('rotate90', direction === 'cw' ? 'Rotate right' : 'Rotate left', { direction, selection }, (state, context) => {
    if (direction !== 'cw' && direction !== 'ccw') throw new CoreError('INVALID_ARGUMENT', `Unknown direction "${String(direction)}".`);
    return selection ? turnSelection(state, context, selection, op) : turnWholeChart(state, op);
  });
}

// ---------------------------------------------------------------------------
// Pasting

const identity = (e: Pick<PaletteEntry, 'rgb' | 'name'>): string => `${e.rgb.r},${e.rgb.g},${e.rgb.b}|${e.name.trim().toLowerCase()}`;

/**
 * How a block's colours look once pasted into a chart with this palette: the
 * chart's own entry where the paste takes it (same colour and name), else the
 * block's entry; each keyed by the block's key. Nothing is added anywhere.
 */
export function pastedLooks(palette: readonly PaletteEntry[], block: ChartBlock): PaletteEntry[] {
  const byIdentity = new Map<string, PaletteEntry>();
  for (const e of palette) if (!byIdentity.has(identity(e))) byIdentity.set(identity(e), e);
  return block.palette.map((e) => {
    const known = byIdentity.get(identity(e));
    return known ? { ...known, key: e.key } : e;
  });
}

/**
 * A block's colours in the chart's own keys, for showing a paste before it is
 * made: a colour the paste takes to the chart's entry (same colour and name)
 * gets that entry's key, a colour new to the chart a key the chart does not
 * use, with its entry under that key added to `palette` (the chart's entries
 * and those). `toKey` maps each block key so; unknown keys and 0 map to 0, as
 * the paste writes them. Nothing is added to the chart.
 */
export function pastedKeys(chart: readonly PaletteEntry[], block: ChartBlock): { toKey: Uint16Array; palette: PaletteEntry[] } {
  const byIdentity = new Map<string, number>();
  for (const e of chart) if (!byIdentity.has(identity(e))) byIdentity.set(identity(e), e.key);
  const used = new Set(chart.map((e) => e.key));
  // One chart key for each block key, for as long as the paste is shown.
  const toKey = new Uint16Array(0x10000);
  const palette = [...chart];
  let free = 1;
  for (const e of block.palette) {
    if (e.key <= 0 || e.key > 0xffff || toKey[e.key] !== 0) continue;
    let key = byIdentity.get(identity(e));
    if (key === undefined) {
      while (used.has(free) && free < 0xffff) free++;
      if (used.has(free)) continue;
      key = free;
      used.add(key);
      byIdentity.set(identity(e), key);
      palette.push({ ...e, key });
    }
    toKey[e.key] = key;
  }
  return { toKey, palette };
}

/**
 * A block can come from outside (another chart, the system clipboard), so it
 * is checked whole before anything changes: its shape, its cells and its
 * palette entries as a chart's palette is checked.
 */
export function validateBlock(block: ChartBlock): void {
  if (typeof block !== 'object' || block === null) throw new CoreError('INVALID_ARGUMENT', 'Block must be a record.');
  checkInteger('block.cols', block.cols, 1);
  checkInteger('block.rows', block.rows, 1);
  const n = block.cols * block.rows;
  if (!block.cells || block.cells.length !== n || (block.mask !== undefined && (!block.mask || block.mask.length !== n))) {
    throw new CoreError('INVALID_ARGUMENT', 'Block cells/mask length does not match cols × rows.');
  }
  // A 16-bit list holds nothing but whole numbers in range, when every key is one.
  const keysInRange = block.cells instanceof Uint16Array && chartLimits.maxKey >= 0xffff;
  for (let i = 0; i < n && !keysInRange; i++) {
    const v = block.cells[i];
    if (typeof v !== 'number' || !Number.isInteger(v) || v < 0 || v > chartLimits.maxKey) {
      throw new CoreError('INVALID_ARGUMENT', 'Block cells must be integers 0..65535.');
    }
  }
  const mask = block.mask;
  if (mask) for (let i = 0; i < n; i++) if (mask[i] !== 0 && mask[i] !== 1) throw new CoreError('INVALID_ARGUMENT', 'Block mask values must be 0 or 1.');
  validatePalette(block.palette);
}

export interface PasteOptions {
  transparentEmpty?: boolean;
  select?: boolean;
}

export function pasteBlock(block: ChartBlock, at: { col: number; row: number }, options: PasteOptions = {}): Edit {
  return blockEdit('pasteBlock', 'Paste', { block, at, options }, (state, context) => {
    const { toKey, paletteChange } = pasteKeys(state, context, block, at);
    const { pattern } = state;
    const select = options.select ?? true;
    // Over empty squares (a pasted piece placed on a layer of its own) whatever the block
    // holds lands as it is, so it is written straight in, key by key.
    const placed = landsOnEmpty(pattern, block, at.col, at.row)
      ? placeOnEmpty(pattern, block, toKey, at.col, at.row, select)
      : placeBlock(pattern, { ...block, cells: mapKeys(block.cells, toKey) }, at.col, at.row, null, options.transparentEmpty ?? false);
    const selection = select ? selectionChange(state, placed.mask) : null;
    return combineChanges([paletteChange, placed.changes, selection]);
  });
}

/**
 * What a paste lands as, worked out once nothing can refuse it: the chart's
 * key for each block key (`toKey`; unknown keys and 0 land as 0) and the
 * palette change adding the colours new to the chart, already made (null
 * when none is). Refuses a place that is not whole squares, a block that is
 * not sound and a palette that would grow past its limit.
 */
function pasteKeys(state: EditState, context: EditContext, block: ChartBlock, at: { col: number; row: number }): { toKey: Uint16Array; paletteChange: ChangeRecord | null } {
  checkInteger('at.col', at?.col);
  checkInteger('at.row', at?.row);
  validateBlock(block);
  const { pattern } = state;
  const { cols, rows } = pattern.grid;
  // Keys the pasted squares need: only a colour new to the chart is added for them, so
  // when the chart knows every colour of the block (a paste inside one chart) all count as needed.
  const needed = new Uint8Array(0x10000);
  const known = new Set(pattern.palette.map(identity));
  if (block.palette.every((e) => known.has(identity(e)))) {
    for (const e of block.palette) if (e.key > 0 && e.key < 0x10000) needed[e.key] = 1;
  } else {
    const c0 = Math.max(0, -at.col), c1 = Math.min(block.cols, cols - at.col);
    for (let r = 0; r < block.rows; r++) {
      const y = at.row + r;
      if (y < 0 || y >= rows) continue;
      const { cells: source, mask } = block;
      for (let k = r * block.cols + c0, end = r * block.cols + c1; k < end; k++) if (!mask || mask[k] === 1) needed[source[k]!] = 1;
    }
  }
  needed[0] = 0;
  // Palette merge by colour and name; entries added here are matched by later ones
  // (a negative value stands for the nth entry added, keyed once nothing can refuse).
  const byIdentity = new Map<string, number>();
  for (const e of pattern.palette) if (!byIdentity.has(identity(e))) byIdentity.set(identity(e), e.key);
  const used = new Set(pattern.palette.map((e) => e.abbrev));
  let highestOrder = pattern.palette.reduce((m, e) => Math.max(m, e.order), -1);
  const keyMap = new Map<number, number>();
  const added: PaletteEntry[] = [];
  for (const e of block.palette) {
    if (!needed[e.key] || keyMap.has(e.key)) continue;
    const known = byIdentity.get(identity(e));
    if (known !== undefined) {
      keyMap.set(e.key, known);
      continue;
    }
    if (pattern.palette.length + added.length + 1 > chartLimits.maxPaletteEntries) {
      throw new CoreError('LIMIT_EXCEEDED', 'Paste would exceed 65534 palette entries.', { limit: 'palette', max: chartLimits.maxPaletteEntries });
    }
    added.push({ ...structuredClone(e), key: 0, order: ++highestOrder });
    keyMap.set(e.key, -added.length);
    // A later entry of the same colour and name in this paste takes this one.
    byIdentity.set(identity(e), -added.length);
  }
  // Keys are handed out only once nothing can refuse the paste any more.
  for (const entry of added) {
    entry.key = context.allocatePaletteKey();
    if (!entry.abbrev || used.has(entry.abbrev)) entry.abbrev = nextAbbreviation(used);
    used.add(entry.abbrev);
  }
  for (const [from, to] of keyMap) if (to < 0) keyMap.set(from, added[-to - 1]!.key);
  // Key by key through a table: unknown keys and 0 land as 0.
  const toKey = new Uint16Array(0x10000);
  for (const [from, to] of keyMap) if (from > 0 && from < 0x10000) toKey[from] = to;
  let paletteChange: ChangeRecord | null = null;
  if (added.length) {
    paletteChange = new PaletteListChange(pattern.palette, [...pattern.palette, ...added]);
    paletteChange.reapply(state);
  }
  return { toKey, paletteChange };
}

/** Runs of squares as a paste tells them: [start, end) index pairs, row by row, their count and rectangle. */
export interface WrittenRuns {
  readonly length: number;
  pairs(): Uint32Array;
  bounds(): Rect;
}

/** What a paste written into a list of its own made (see `pasteIntoEmptyList`). */
export interface PastedIntoList {
  /** The colours new to the chart added (made), or null. */
  palette: ChangeRecord | null;
  /** The squares written: the block's non-empty squares on the grid, in its keys mapped. */
  written: WrittenRuns;
  /** The selection change when the paste selects (made), or null. */
  selection: ChangeRecord | null;
  /** The list holding the squares: the one written, or the block's own list when it lands as it is (see `pasteIntoEmptyList`). */
  list: Uint16Array;
}

/**
 * A paste written into a list of its own instead of the chart's cells (the
 * one `listToWrite` answers, asked for only when written): a list of the
 * grid's squares holding nothing, to be handed to a layer that holds nothing
 * (see the layer routing). Every square the block lands on is empty, so
 * whatever it holds lands as it is, empty squares or not; only its non-empty
 * squares are written, row by row, and only their runs are told. Null when
 * no square of the block lands on the grid.
 *
 * With `asIs`, a block that is the whole grid at its top-left corner, with
 * no mask and every key landing as itself, is not written at all: its own
 * list already holds the squares as the layer would, and is answered as the
 * list (`list`) for the caller to hold as it is, never writing it. A block
 * with `asIs` (whose list no one writes) keeps its runs for the next paste.
 */
export function pasteIntoEmptyList(state: EditState, context: EditContext, block: ChartBlock, at: { col: number; row: number }, options: PasteOptions, listToWrite: () => Uint16Array, asIs = false): PastedIntoList | null {
  const { pattern } = state;
  const { cols, rows } = pattern.grid;
  const area = Number.isInteger(at?.col) && Number.isInteger(at?.row) ? landing(pattern, block, at.col, at.row) : null;
  if (!area) return null;
  const { toKey, paletteChange } = pasteKeys(state, context, block, at);
  // The runs of a block without a mask are found once and kept with its list (see `filledRunsOf`), when that list
  // is no one's to write (`asIs`: neither the chart's nor a layer's).
  const known = asIs && !block.mask ? filledRunsOf(block) : null;
  const wholeGrid = asIs && at.col === 0 && at.row === 0 && known !== null && block.cols === cols && block.rows === rows;
  let list = block.cells;
  let written: WrittenRuns | null = wholeGrid && landsAsItself(known, block.cells, toKey) ? known.runs : null;
  if (!written) {
    list = listToWrite();
    const runs = writeOnEmpty(list, cols, rows, block, toKey, at.col, at.row, area, known !== null && keepsEveryKey(known, block.cells, toKey));
    written = runs ?? clippedRuns(known!, block.cols, cols, rows, at.col, at.row, area);
  }
  const selection = options.select ?? true ? selectionChange(state, pastedSelection(pattern, block, at.col, at.row, area)) : null;
  return { palette: paletteChange, written, selection, list };
}

/**
 * What a block's squares hold, found once: a block's list is never written
 * once the block is made (a layer holding it takes a copy of its own before
 * writing, see `lendList`), so every paste of the same block reads the same
 * answer. Kept on the list's buffer, so it lives as long as the list does.
 */
interface FilledRuns {
  /** The runs of non-empty squares, in the block's own indices, row by row. */
  runs: WrittenRuns;
  /** The same runs; row r's are pairs [rowStarts[r], rowStarts[r + 1]). */
  pairs: Uint32Array;
  rowStarts: Uint32Array;
  /** The highest key the block holds. */
  top: number;
  /** How many squares the runs hold. */
  filled: number;
  /** The keys it holds (not 0), found when first asked for. */
  keys: Uint16Array | null;
}

const FILLED_RUNS = Symbol('quillora.filledRuns');

/**
 * The filled runs of a block without a mask, found on first use and kept
 * with its list; null when the list cannot keep them (a view into a larger
 * buffer, a buffer that cannot take the mark). Runs that would take more
 * than an eighth of the list's memory (squares scattered all over) are not
 * kept but found again at each use (`keptOnly`: answered null instead).
 */
function filledRunsOf(block: ChartBlock, keptOnly = false): FilledRuns | null {
  const list = block.cells;
  const buffer = list.buffer as ArrayBufferLike & { [FILLED_RUNS]?: { cols: number; runs: FilledRuns | null } };
  if (!(list instanceof Uint16Array) || list.byteOffset !== 0 || list.byteLength !== buffer.byteLength || !(buffer instanceof ArrayBuffer)) return null;
  const kept = buffer[FILLED_RUNS];
  if (kept && kept.cols === block.cols && (kept.runs || keptOnly)) return kept.runs;
  if (kept || !Object.isExtensible(buffer)) return keptOnly ? null : findFilledRuns(list, block.cols, block.rows);
  const runs = findFilledRuns(list, block.cols, block.rows);
  const small = runs.pairs.byteLength * 8 <= list.byteLength;
  Object.defineProperty(buffer, FILLED_RUNS, { value: { cols: block.cols, runs: small ? runs : null }, enumerable: false });
  return small || !keptOnly ? runs : null;
}

/**
 * The non-empty squares of a block without a mask within a rectangle of its
 * own squares, counted from its filled runs (see `filledRunsOf`) in a step a
 * row; null for a block with a mask or whose runs are not kept (it is then
 * counted square by square).
 */
export function filledSquaresIn(block: ChartBlock, rect: Rect): number | null {
  if (block.mask || block.cells.length !== block.cols * block.rows) return null;
  const known = filledRunsOf(block, true);
  if (!known) return null;
  const c0 = Math.max(0, rect.col), c1 = Math.min(block.cols, rect.col + rect.cols);
  const r0 = Math.max(0, rect.row), r1 = Math.min(block.rows, rect.row + rect.rows);
  if (c1 <= c0 || r1 <= r0) return 0;
  if (c0 === 0 && c1 === block.cols && r0 === 0 && r1 === block.rows) return known.filled;
  const { pairs, rowStarts } = known;
  let n = 0;
  for (let r = r0; r < r1; r++) {
    const lo = r * block.cols + c0, hi = r * block.cols + c1;
    for (let p = rowStarts[r]!; p < rowStarts[r + 1]!; p++) n += Math.max(0, Math.min(pairs[p * 2 + 1]!, hi) - Math.max(pairs[p * 2]!, lo));
  }
  return n;
}

/** The runs of non-empty squares of a cols × rows list, row by row, and its highest key. */
function findFilledRuns(cells: Uint16Array, cols: number, rows: number): FilledRuns {
  const written = new SquareRuns(cols, rows);
  const rowStarts = new Uint32Array(rows + 1);
  const words = cells.byteOffset % 4 === 0 ? new Uint32Array(cells.buffer, cells.byteOffset, cells.length >> 1) : null;
  let top = 0;
  for (let r = 0; r < rows; r++) {
    rowStarts[r] = written.length;
    const from = r * cols, to = from + cols;
    // The row's highest key, and whether it holds an empty square (the sign bit of `empties` is set only where a key is 0).
    let rowTop = 0, empties = 0;
    for (let i = from; i < to; i++) {
      const v = cells[i]!;
      if (v > rowTop) rowTop = v;
      empties |= v - 1;
    }
    if (rowTop > top) top = rowTop;
    if ((empties & 0x80000000) === 0) written.add(from, to);
    else addFilledRuns(written, cells, words, from, to);
  }
  rowStarts[rows] = written.length;
  const pairs = written.pairs();
  const bounds = written.bounds();
  const length = written.length;
  return { runs: { length, pairs: () => pairs, bounds: () => ({ ...bounds }) }, pairs, rowStarts, top, filled: written.size, keys: null };
}

/** The keys a block holds (not 0), found once. */
function keysOf(known: FilledRuns, cells: Uint16Array): Uint16Array {
  if (known.keys) return known.keys;
  const seen = keysIn(cells);
  const keys: number[] = [];
  for (let k = 1; k <= known.top; k++) if (seen[k] === 1) keys.push(k);
  known.keys = Uint16Array.from(keys);
  return known.keys;
}

/** Whether every key of the block (its list `cells`) lands as itself through `toKey`. */
function landsAsItself(known: FilledRuns, cells: Uint16Array, toKey: Uint16Array): boolean {
  // Keys 1 … top all landing as themselves (a block copied from this chart) need no list of the block's keys.
  let kept = true;
  for (let k = 1; k <= known.top && kept; k++) kept = toKey[k] === k;
  return kept || keysOf(known, cells).every((k) => toKey[k] === k);
}

/** Whether every key of the block (its list `cells`) lands as a key, none as an empty square, through `toKey`. */
function keepsEveryKey(known: FilledRuns, cells: Uint16Array, toKey: Uint16Array): boolean {
  let kept = true;
  for (let k = 1; k <= known.top && kept; k++) kept = toKey[k] !== 0;
  return kept || keysOf(known, cells).every((k) => toKey[k] !== 0);
}

/**
 * The filled runs of a block (`known`, in its own indices, `blockCols` wide)
 * at (col, row) on a cols × rows grid, cut to `area` (where it lands).
 */
function clippedRuns(known: FilledRuns, blockCols: number, cols: number, rows: number, col: number, row: number, area: Rect): WrittenRuns {
  const out = new SquareRuns(cols, rows);
  const { pairs, rowStarts } = known;
  const c0 = area.col - col, c1 = c0 + area.cols;
  for (let y = area.row; y < area.row + area.rows; y++) {
    const r = y - row, k0 = r * blockCols;
    const lo = k0 + c0, hi = k0 + c1;
    const shift = y * cols + col - k0;
    for (let p = rowStarts[r]!; p < rowStarts[r + 1]!; p++) {
      const from = Math.max(pairs[p * 2]!, lo), to = Math.min(pairs[p * 2 + 1]!, hi);
      if (from < to) out.add(from + shift, to + shift);
    }
  }
  return out;
}

/** Adds the runs of non-empty squares in [from, to) of `cells` (`words`: the same memory, two squares a word, or null). */
function addFilledRuns(written: SquareRuns, cells: Uint16Array, words: Uint32Array | null, from: number, to: number): void {
  for (let i = from; i < to; ) {
    i = nextFilled(cells, words, i, to);
    if (i === to) break;
    const start = i;
    i = nextBlank(cells, i, to);
    written.add(start, i);
  }
}

/**
 * Writes a block's squares on the grid, keys mapped through `toKey`, into a
 * list that holds nothing there, row by row (`area`: where the block lands),
 * and answers the runs of squares written (its non-empty ones); null, with
 * `runsKnown` (the caller has them), when they are not looked for. A row
 * without an empty square is one run.
 */
function writeOnEmpty(list: Uint16Array, cols: number, rows: number, block: ChartBlock, toKey: Uint16Array, col: number, row: number, area: Rect, runsKnown = false): SquareRuns | null {
  const written = runsKnown ? null : new SquareRuns(cols, rows);
  const { cells: source, mask } = block;
  const words = list.byteOffset % 4 === 0 ? new Uint32Array(list.buffer, list.byteOffset, list.length >> 1) : null;
  // Keys 1 … kept land as themselves (a block copied from this chart, in its keys).
  let kept = 0;
  while (kept < 0xffff && toKey[kept + 1] === kept + 1) kept++;
  // The block's columns [c0, c1) land on the grid.
  const c0 = area.col - col, c1 = c0 + area.cols;
  for (let y = area.row; y < area.row + area.rows; y++) {
    const k0 = (y - row) * block.cols;
    // Square k of the block lands at k + shift.
    const shift = y * cols + col - k0;
    const from = k0 + c0 + shift, to = k0 + c1 + shift;
    const empties = mask ? writeMaskedRow(list, source, mask, toKey, k0 + c0, k0 + c1, shift) : writeRow(list, source, toKey, kept, k0 + c0, k0 + c1, shift);
    if (written === null) continue;
    if (empties === 0) {
      written.add(from, to);
      continue;
    }
    // Empty squares (or squares outside the mask) split the row: its runs are found in what was written.
    addFilledRuns(written, list, words, from, to);
  }
  return written;
}

/**
 * Writes squares [from, to) of a block's row, keys mapped, at index + shift;
 * answers 0 when none of them lands empty. A row whose keys all land as
 * themselves (none above `kept`) is copied in one go.
 */
function writeRow(list: Uint16Array, source: Uint16Array, toKey: Uint16Array, kept: number, from: number, to: number, shift: number): number {
  // The row's highest key, and whether it holds an empty square (the sign bit of `empties` is set only where a key is 0).
  let top = 0, empties = 0;
  for (let k = from; k < to; k++) {
    const v = source[k]!;
    if (v > top) top = v;
    empties |= v - 1;
  }
  if (top <= kept) {
    list.set(source.subarray(from, to), from + shift);
    return empties & 0x80000000;
  }
  empties = 0;
  for (let k = from; k < to; k++) {
    const v = toKey[source[k]!]!;
    list[k + shift] = v;
    empties |= v - 1;
  }
  return empties & 0x80000000;
}

/** As `writeRow`, leaving the squares outside the mask empty. */
function writeMaskedRow(list: Uint16Array, source: Uint16Array, mask: Uint8Array, toKey: Uint16Array, from: number, to: number, shift: number): number {
  let empties = 0;
  for (let k = from; k < to; k++) {
    const v = mask[k] === 1 ? toKey[source[k]!]! : 0;
    list[k + shift] = v;
    empties |= v - 1;
  }
  return empties & 0x80000000;
}

/** The first index from `i` (before `to`) holding a non-empty square; `words` are the same memory read two squares at a time. */
function nextFilled(a: Uint16Array, words: Uint32Array | null, i: number, to: number): number {
  if (words !== null) {
    if (i < to && (i & 1) === 1) {
      if (a[i] !== 0) return i;
      i++;
    }
    let w = i >> 1;
    const last = to >> 1;
    while (w < last && words[w] === 0) w++;
    i = w * 2;
  }
  while (i < to && a[i] === 0) i++;
  return i;
}

/** The first index from `i` (before `to`) holding an empty square. */
function nextBlank(a: Uint16Array, i: number, to: number): number {
  while (i < to && a[i] !== 0) i++;
  return i;
}

/** The selection a paste makes: the block's squares (its mask, else all) that land on the grid; null when none does. */
function pastedSelection(pattern: Pattern, block: ChartBlock, col: number, row: number, area: Rect): Selection | null {
  const { cols, rows } = pattern.grid;
  const { mask } = block;
  const c0 = area.col - col, c1 = c0 + area.cols;
  const selMask = new Uint8Array(block.cols * block.rows);
  for (let r = area.row - row; r < area.row - row + area.rows; r++) {
    const k0 = r * block.cols;
    if (mask) selMask.set(mask.subarray(k0 + c0, k0 + c1), k0 + c0);
    else selMask.fill(1, k0 + c0, k0 + c1);
  }
  const normal = normalizeSelection({ col, row, cols: block.cols, rows: block.rows, mask: selMask }, cols, rows);
  return isEmptySelection(normal) ? null : normal;
}

function mapKeys(source: Uint16Array, toKey: Uint16Array): Uint16Array {
  const mapped = new Uint16Array(source.length);
  for (let i = 0; i < mapped.length; i++) mapped[i] = toKey[source[i]!]!;
  return mapped;
}

/** The part of a block at (col, row) that lands on the grid, in chart squares; null when none does. */
function landing(pattern: Pattern, block: ChartBlock, col: number, row: number): Rect | null {
  const area = clipRect({ col, row, cols: block.cols, rows: block.rows }, pattern.grid.cols, pattern.grid.rows);
  return isEmptyRect(area) ? null : area;
}

/** Whether every square the block lands on is empty. */
function landsOnEmpty(pattern: Pattern, block: ChartBlock, col: number, row: number): boolean {
  const area = landing(pattern, block, col, row);
  if (!area) return false;
  const { cells } = pattern;
  const { cols } = pattern.grid;
  // Read two squares at a time where the array lines up for it.
  const pairs = cells.byteOffset % 4 === 0 ? new Uint32Array(cells.buffer, cells.byteOffset, cells.length >> 1) : null;
  const full = area.cols === cols;
  for (let r = area.row; r < area.row + (full ? 1 : area.rows); r++) {
    let i = r * cols + area.col;
    const end = full ? (area.row + area.rows) * cols : i + area.cols;
    if (pairs) {
      if (i % 2 === 1 && cells[i++] !== 0) return false;
      const wordEnd = end >> 1;
      for (let w = i >> 1; w < wordEnd; w++) if (pairs[w] !== 0) return false;
      i = Math.max(i, wordEnd * 2);
    }
    for (; i < end; i++) if (cells[i] !== 0) return false;
  }
  return true;
}

/**
 * Writes a block over squares that are all empty, mapping its keys as it
 * goes: with nothing there to keep, only its non-zero squares change, each
 * from 0, so the record keeps their new values alone. The selection (the
 * block's squares on the grid) is made only when asked for.
 */
function placeOnEmpty(pattern: Pattern, block: ChartBlock, toKey: Uint16Array, col: number, row: number, select: boolean): Placement {
  const area = landing(pattern, block, col, row)!;
  const { cols, rows } = pattern.grid;
  const { cells } = pattern;
  const { cells: source, mask } = block;
  const written = new SquareRuns(cols, rows);
  // Kept by the history: the new value of every square written, in run order.
  let values = new Uint16Array(area.cols * area.rows);
  let n = 0;
  let first = -1;
  let differ = 0;
  // The block's columns [c0, c1) land on the grid.
  const c0 = area.col - col, c1 = c0 + area.cols;
  for (let y = area.row; y < area.row + area.rows; y++) {
    const k0 = (y - row) * block.cols;
    const shift = y * cols + col - k0;
    let k = k0 + c0;
    const end = k0 + c1;
    if (!mask) {
      // The row's keys mapped in one go; with no empty square among them it lands as one run.
      let empty = 0;
      const f = toKey[source[k]!]!;
      let rowDiffer = 0;
      for (let j = k; j < end; j++) {
        const v = toKey[source[j]!]!;
        values[n + j - k] = v;
        empty |= v === 0 ? 1 : 0;
        rowDiffer |= v ^ f;
      }
      if (empty === 0) {
        if (first < 0) first = f;
        differ |= rowDiffer | (f ^ first);
        cells.set(values.subarray(n, n + end - k), k + shift);
        written.add(k + shift, end + shift);
        n += end - k;
        continue;
      }
    }
    while (k < end) {
      let v = toKey[source[k]!]!;
      if (v === 0 || (mask && mask[k] !== 1)) {
        k++;
        continue;
      }
      const start = k;
      if (first < 0) first = v;
      do {
        values[n++] = v;
        cells[k + shift] = v;
        differ |= v ^ first;
        k++;
      } while (k < end && (v = toKey[source[k]!]!) !== 0 && (!mask || mask[k] === 1));
      written.add(start + shift, k + shift);
    }
  }
  const sel = select ? pastedSelection(pattern, block, col, row, area) : null;
  if (n === 0) return { changes: null, mask: sel };
  if (n < values.length) values = values.slice(0, n);
  return { changes: new RunValuesChange(written.pairs(), 0, differ === 0 ? first : values, cols, written.bounds()), mask: sel };
}

