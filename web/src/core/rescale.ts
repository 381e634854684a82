// Rescaling a chart: a new chart of another size with the design resampled
// (or padded) into it, centred, layers and marks carried along, thin lines and
// lettering kept through reductions. The chart passed in is not changed.
import { defaultGauge, gridFor } from './crafts';
import { CoreError } from './errors';
import {
  LAYERS_KEY,
  LayerStack,
  layerStackOf,
  type Layer,
  type LayerText,
  type TextStamp,
} from './layers';
import { KEPT_DETAILS_KEY, KeptSquares, keptSquaresOf, keptSquaresValue } from './kept-squares';
import { LETTERING_MARKS_KEY, LetteringMarks, letteringMarksOf, letteringMarksValue } from './lettering';
import { liveView } from './live-record';
import type { Pattern } from './model';
import { NO_STITCH_KEY, NoStitchMask, noStitchOf } from './no-stitch';
import {
  BACKSTITCH_KEY,
  BackstitchLines,
  backstitchOf,
  FRACTIONAL_KEY,
  FractionalStitches,
  fractionalOf,
  putBackstitch,
  putFractional,
} from './object-stitches';
import { chartLimits, newChartId } from './pattern';

export interface RescaleOptions {
  fit?: 'stretch' | 'pad';
  /** The key that fills the added area. */
  background?: number;
  /** Renders a text layer's words again at a new size. */
  relayText?: (text: LayerText, sizeRows: number) => { dx: number; dy: number; stamp: TextStamp } | null | undefined;
  /** The smallest readable size in rows of a text layer's font. */
  minTextRows?: (text: LayerText) => number | null | undefined;
  detailWarnShare?: number;
  now?: Date;
  /** The written-rows check of the instructions work, for the new chart. */
  checkRows?: (pattern: Pattern) => RowsCheck;
  /** The yarn estimate of the yarn work, for the new chart. */
  estimateYarn?: (pattern: Pattern) => unknown;
}

export type RowsCheck = { state: 'none' } | { state: 'verified'; rows: number } | { state: 'failed'; row: number; message: string };

export interface TextReport {
  layerId: string;
  words: string;
  sizeRows: number;
  newSizeRows: number;
  how: 'restitched' | 'resampled';
  tooSmall: boolean;
  minRows: number | null;
}

export interface RescaleAnswer {
  pattern: Pattern;
  scale: number;
  offset: { col: number; row: number };
  design: { cols: number; rows: number };
  padTooSmall: boolean;
  text: TextReport[];
  detailAtRisk: boolean;
  thinShare: number;
  yarn: { cells: Map<number, number>; totalCells: number; ratio: number; estimate?: unknown };
  rows: RowsCheck;
}

const REBUILT = new Set([LAYERS_KEY, FRACTIONAL_KEY, BACKSTITCH_KEY, LETTERING_MARKS_KEY, NO_STITCH_KEY, KEPT_DETAILS_KEY]);
const RUN_CAP = 65_535;
const TIE = 1e-9;

// ---------------------------------------------------------------------------
// Resampling one grid

interface Axis {
  /** First source line of each new line. */
  start: Int32Array;
  /** Overlap weights of the covered source lines, per new line. */
  weights: Float64Array[];
}

function axis(size: number, newSize: number, factor: number): Axis {
  const start = new Int32Array(newSize);
  const weights: Float64Array[] = [];
  for (let i = 0; i < newSize; i++) {
    const a = i / factor;
    const b = (i + 1) / factor;
    if (b - a <= 1) {
      // Enlarging: the single source line under the interval's midpoint.
      start[i] = Math.min(size - 1, Math.max(0, Math.floor((a + b) / 2)));
      weights.push(Float64Array.of(1));
      continue;
    }
    const first = Math.max(0, Math.floor(a));
    const last = Math.min(size - 1, Math.ceil(b) - 1);
    const w = new Float64Array(last - first + 1);
    for (let s = first; s <= last; s++) w[s - first] = Math.min(b, s + 1) - Math.max(a, s);
    start[i] = first;
    weights.push(w);
  }
  return { start, weights };
}

/** For each square, the length of its run of equal values along rows (and columns), and whether that run touches an end. */
function runs(values: ArrayLike<number>, cols: number, rows: number) {
  const n = cols * rows;
  const rowLen = new Uint16Array(n);
  const rowEdge = new Uint8Array(n);
  const colLen = new Uint16Array(n);
  const colEdge = new Uint8Array(n);
  for (let r = 0; r < rows; r++) {
    let c = 0;
    while (c < cols) {
      const v = values[r * cols + c];
      let e = c + 1;
      while (e < cols && values[r * cols + e] === v) e++;
      const len = Math.min(RUN_CAP, e - c);
      const edge = c === 0 || e === cols ? 1 : 0;
      for (let k = c; k < e; k++) {
        rowLen[r * cols + k] = len;
        rowEdge[r * cols + k] = edge;
      }
      c = e;
    }
  }
  for (let c = 0; c < cols; c++) {
    let r = 0;
    while (r < rows) {
      const v = values[r * cols + c];
      let e = r + 1;
      while (e < rows && values[e * cols + c] === v) e++;
      const len = Math.min(RUN_CAP, e - r);
      const edge = r === 0 || e === rows ? 1 : 0;
      for (let k = r; k < e; k++) {
        colLen[k * cols + c] = len;
        colEdge[k * cols + c] = edge;
      }
      r = e;
    }
  }
  return { rowLen, rowEdge, colLen, colEdge };
}

/**
 * Resamples a grid into a design area of another grid; the rest of the target
 * keeps `around`. Thin features and the protected squares survive reductions.
 */
export function resampleGrid(
  values: ArrayLike<number>,
  cols: number,
  rows: number,
  target: { cols: number; rows: number; offset: { col: number; row: number }; design: { cols: number; rows: number } },
  around = 0,
  protectedSet: Uint8Array | null = null,
): Uint16Array {
  const { design, offset } = target;
  const out = new Uint16Array(target.cols * target.rows);
  if (around) out.fill(around);
  const fc = design.cols / cols;
  const fr = design.rows / rows;
  const ax = axis(cols, design.cols, fc);
  const ay = axis(rows, design.rows, fr);
  const shrinking = fc < 1 || fr < 1;
  const run = shrinking ? runs(values, cols, rows) : null;
  const weight = new Map<number, number>();
  const thin = new Map<number, { w: number; c0: number; c1: number; r0: number; r1: number; order: number }>();
  const order = new Map<number, number>();
  for (let j = 0; j < design.rows; j++) {
    const wy = ay.weights[j]!;
    const y0 = ay.start[j]!;
    for (let i = 0; i < design.cols; i++) {
      const wx = ax.weights[i]!;
      const x0 = ax.start[i]!;
      const at = (offset.row + j) * target.cols + offset.col + i;
      if (wx.length === 1 && wy.length === 1) {
        out[at] = values[y0 * cols + x0]!;
        continue;
      }
      weight.clear();
      thin.clear();
      order.clear();
      let seen = 0;
      for (let ry = 0; ry < wy.length; ry++) {
        const sy = y0 + ry;
        for (let rx = 0; rx < wx.length; rx++) {
          const sx = x0 + rx;
          const idx = sy * cols + sx;
          const v = values[idx]!;
          const w = wy[ry]! * wx[rx]!;
          weight.set(v, (weight.get(v) ?? 0) + w);
          if (!order.has(v)) order.set(v, seen++);
          if (run && v !== 0) {
            const isThin =
              (protectedSet !== null && protectedSet[idx] === 1) ||
              (!run.rowEdge[idx] && run.rowLen[idx]! <= wx.length) ||
              (!run.colEdge[idx] && run.colLen[idx]! <= wy.length);
            if (isThin) {
              const t = thin.get(v);
              if (t) {
                t.w += w;
                t.c0 = Math.min(t.c0, sx);
                t.c1 = Math.max(t.c1, sx);
                t.r0 = Math.min(t.r0, sy);
                t.r1 = Math.max(t.r1, sy);
              } else thin.set(v, { w, c0: sx, c1: sx, r0: sy, r1: sy, order: order.get(v)! });
            }
          }
        }
      }
      let winner: number | null = null;
      let best = -1;
      let bestOrder = Infinity;
      for (const [v, t] of thin) {
        const spansCols = wx.length > 1 && t.c0 === x0 && t.c1 === x0 + wx.length - 1;
        const spansRows = wy.length > 1 && t.r0 === y0 && t.r1 === y0 + wy.length - 1;
        if (!spansCols && !spansRows) continue;
        if (t.w > best + TIE || (Math.abs(t.w - best) <= TIE && t.order < bestOrder)) {
          winner = v;
          best = t.w;
          bestOrder = t.order;
        }
      }
      if (winner === null) {
        let top = -1;
        for (const w of weight.values()) top = Math.max(top, w);
        const centre = values[(y0 + Math.floor((wy.length - 1) / 2)) * cols + x0 + Math.floor((wx.length - 1) / 2)]!;
        if (Math.abs((weight.get(centre) ?? -1) - top) <= TIE) winner = centre;
        else {
          let firstOrder = Infinity;
          for (const [v, w] of weight) {
            if (Math.abs(w - top) <= TIE && order.get(v)! < firstOrder) {
              winner = v;
              firstOrder = order.get(v)!;
            }
          }
        }
      }
      out[at] = winner ?? 0;
    }
  }
  return out;
}

/** The share of non-empty squares in runs (off the edges) narrower than one new square. */
export function thinShareOf(values: ArrayLike<number>, cols: number, rows: number, design: { cols: number; rows: number }): number {
  if (design.cols >= cols && design.rows >= rows) return 0;
  const run = runs(values, cols, rows);
  const across = cols / design.cols;
  const down = rows / design.rows;
  let filled = 0;
  let thin = 0;
  for (let i = 0; i < cols * rows; i++) {
    if (values[i] === 0) continue;
    filled++;
    if ((!run.rowEdge[i] && run.rowLen[i]! < across) || (!run.colEdge[i] && run.colLen[i]! < down)) thin++;
  }
  return filled ? thin / filled : 0;
}

// ---------------------------------------------------------------------------
// Sizes

export interface Placement {
  cols: number;
  rows: number;
  scale: number;
  design: { cols: number; rows: number };
  offset: { col: number; row: number };
  padTooSmall: boolean;
}

export function placement(cols: number, rows: number, target: { cols: number; rows: number }, fit: 'stretch' | 'pad' = 'stretch'): Placement {
  if (!Number.isFinite(target.cols) || !Number.isFinite(target.rows)) throw new CoreError('INVALID_ARGUMENT', 'The new size must be numbers.');
  const newCols = Math.max(1, Math.round(target.cols));
  const newRows = Math.max(1, Math.round(target.rows));
  if (newCols > chartLimits.maxCols || newRows > chartLimits.maxRows) {
    throw new CoreError('LIMIT_EXCEEDED', `Grid ${newCols}×${newRows} exceeds the 2000×2000 limit.`);
  }
  const padTooSmall = fit === 'pad' && (newCols < cols || newRows < rows);
  const pad = fit === 'pad' && !padTooSmall;
  const scale = pad ? 1 : Math.min(newCols / cols, newRows / rows);
  const design = {
    cols: Math.min(newCols, Math.max(1, Math.round(cols * scale))),
    rows: Math.min(newRows, Math.max(1, Math.round(rows * scale))),
  };
  const offset = { col: Math.floor((newCols - design.cols) / 2), row: Math.floor((newRows - design.rows) / 2) };
  return { cols: newCols, rows: newRows, scale, design, offset, padTooSmall };
}

export interface DimensionsSize {
  cols: number;
  rows: number;
  basis: 'fabric' | 'gauge' | 'typical';
  clamped: boolean;
}

/** A grid size for a finished size, from the fabric count or the gauge. */
export function sizeForDimensions(pattern: Pick<Pattern, 'craft' | 'gauge' | 'fabric'>, dims: { width: number; length: number; unit: 'in' | 'cm' }): DimensionsSize {
  const toIn = dims.unit === 'cm' ? 1 / 2.54 : 1;
  const width = dims.width * toIn;
  const length = dims.length * toIn;
  let clamped = false;
  const fit = (v: number, max: number) => {
    const n = Math.max(1, Math.round(v));
    if (n > max) {
      clamped = true;
      return max;
    }
    return n;
  };
  if (pattern.craft === 'crossStitch') {
    const count = pattern.fabric?.count ?? 14;
    return { cols: fit(width * count, chartLimits.maxCols), rows: fit(length * count, chartLimits.maxRows), basis: 'fabric', clamped };
  }
  const gauge = pattern.gauge ?? defaultGauge(pattern.craft);
  if (!gauge) throw new RangeError(`No gauge for craft ${pattern.craft}`);
  const cols = fit((width * gauge.stitchesPer4in) / 4 / gauge.cellStitches, chartLimits.maxCols);
  const rows = fit((length * gauge.rowsPer4in) / 4 / gauge.cellRows, chartLimits.maxRows);
  return { cols, rows, basis: pattern.gauge ? 'gauge' : 'typical', clamped };
}

// ---------------------------------------------------------------------------
// The new chart

function copyExtensions(pattern: Pattern): Pattern['extensions'] {
  const out: Pattern['extensions'] = {};
  for (const key of Object.keys(pattern.extensions ?? {})) {
    if (REBUILT.has(key)) continue;
    try {
      out[key] = structuredClone(pattern.extensions[key]);
    } catch {
      // A record that cannot be copied is left behind rather than shared.
    }
  }
  return out;
}

function counts(cells: ArrayLike<number>): { map: Map<number, number>; filled: number } {
  const map = new Map<number, number>();
  let filled = 0;
  for (let i = 0; i < cells.length; i++) {
    const v = cells[i]!;
    if (v === 0) continue;
    filled++;
    map.set(v, (map.get(v) ?? 0) + 1);
  }
  return { map, filled };
}

/** Samples a per-square map into the design area: each new square takes its source square's entry. */
function sampleIndex(i: number, offset: number, factor: number, size: number): number {
  return Math.min(size - 1, Math.max(0, Math.floor((i - offset + 0.5) / factor)));
}

export function rescale(pattern: Pattern, target: { cols: number; rows: number }, options: RescaleOptions = {}): RescaleAnswer {
  const { cols, rows } = pattern.grid;
  const place = placement(cols, rows, target, options.fit ?? 'stretch');
  const { design, offset, scale } = place;
  const fc = design.cols / cols;
  const fr = design.rows / rows;
  const background = options.background ?? 0;
  const now = options.now ?? new Date();
  const area = { cols: place.cols, rows: place.rows, offset, design };

  const extensions = copyExtensions(pattern);
  const { cells: _cells, extensions: _ext, ...rest } = pattern;
  const copy = structuredClone(rest) as Omit<Pattern, 'cells' | 'extensions'>;
  const out: Pattern = {
    ...copy,
    id: newChartId(),
    meta: { ...copy.meta, updatedAt: now.toISOString() },
    grid: gridFor(pattern.craft, place.cols, place.rows, copy.gauge, extensions),
    cells: new Uint16Array(place.cols * place.rows),
    extensions,
  };

  const lettering = letteringMarksOf(pattern);
  let protectedSet: Uint8Array | null = null;
  if (lettering && !lettering.isEmpty()) {
    protectedSet = new Uint8Array(cols * rows);
    for (const [i] of lettering.entries()) if (i < protectedSet.length) protectedSet[i] = 1;
  }
  const marks = noStitchOf(pattern);
  const withUnder = pattern.cells.slice();
  if (marks) for (const i of marks.marked()) if (withUnder[i] === 0) withUnder[i] = marks.under[i]!;

  const text: TextReport[] = [];
  const stack = layerStackOf(pattern);
  if (!stack) {
    out.cells = resampleGrid(withUnder, cols, rows, area, background, protectedSet);
  } else {
    const lowest = stack.layers.find((l) => l.kind === 'stitch');
    const layers: Layer[] = stack.layers.map((l): Layer => {
      if (l.kind === 'stitch') {
        const first = l === lowest;
        // The flat cells hold colours under no-stitch marks only in the first grid.
        const source = first && marks ? l.cells.map((v, i) => (v === 0 && marks.isMarked(i) ? marks.under[i]! : v)) : l.cells;
        return { ...l, cells: resampleGrid(source, cols, rows, area, first ? background : 0, first ? protectedSet : null) };
      }
      if (l.kind === 'text') {
        const t = l.text;
        const sizeRows = typeof t.settings.sizeRows === 'number' ? t.settings.sizeRows : t.render.stamp.rows;
        const newSizeRows = Math.max(1, Math.round(sizeRows * scale));
        const moved: LayerText = {
          ...structuredClone({ ...t, render: undefined }),
          col: offset.col + Math.round(t.col * fc),
          row: offset.row + Math.round(t.row * fr),
          settings: { ...structuredClone(t.settings), sizeRows: newSizeRows },
          render: t.render,
        };
        const relaid = options.relayText?.(moved, newSizeRows) ?? null;
        let how: TextReport['how'];
        if (relaid) {
          moved.render = { dx: relaid.dx, dy: relaid.dy, stamp: { ...relaid.stamp, cells: relaid.stamp.cells.slice() } };
          how = 'restitched';
        } else {
          const s = t.render.stamp;
          const sc = Math.max(1, Math.round(s.cols * scale));
          const sr = Math.max(1, Math.round(s.rows * scale));
          const cells = s.cols && s.rows ? resampleGrid(s.cells, s.cols, s.rows, { cols: sc, rows: sr, offset: { col: 0, row: 0 }, design: { cols: sc, rows: sr } }) : new Uint16Array(sc * sr);
          moved.render = { dx: Math.round(t.render.dx * fc), dy: Math.round(t.render.dy * fr), stamp: { cols: sc, rows: sr, cells } };
          how = 'resampled';
        }
        const minRows = options.minTextRows?.(t) ?? null;
        const stamp = moved.render.stamp;
        const tooSmall = (minRows !== null && newSizeRows < minRows) || stamp.cols > place.cols || stamp.rows > place.rows;
        text.push({ layerId: l.id, words: typeof t.settings.text === 'string' ? t.settings.text : '', sizeRows, newSizeRows, how, tooSmall, minRows });
        return { ...l, text: moved };
      }
      if (l.kind === 'reference') {
        const p = l.reference.placement;
        return {
          ...l,
          reference: { ...structuredClone(l.reference), placement: { x: offset.col + p.x * fc, y: offset.row + p.y * fr, w: p.w * fc, h: p.h * fr } },
        };
      }
      return { ...l };
    });
    const next = new LayerStack(place.cols, place.rows, layers, stack.lastNumber);
    out.cells = next.composite();
    out.extensions[LAYERS_KEY] = liveView(next);
  }

  // No-stitch marks: the mask resampled like a grid; colours move under their marks.
  if (marks && marks.count() > 0) {
    const mask = resampleGrid(marks.mask, cols, rows, area, 0);
    const n = place.cols * place.rows;
    const newMask = new Uint8Array(n);
    const under = new Uint16Array(n);
    for (let i = 0; i < n; i++) {
      if (!mask[i]) continue;
      newMask[i] = 1;
      under[i] = out.cells[i]!;
      out.cells[i] = 0;
    }
    const clampTo = (v: number, size: number) => Math.min(size - 1, Math.max(0, v));
    const names = marks.names.map((p) => ({
      name: p.name,
      anchor: {
        row: clampTo(offset.row + Math.floor((p.anchor.row + 0.5) * fr), place.rows),
        col: clampTo(offset.col + Math.floor((p.anchor.col + 0.5) * fc), place.cols),
      },
    }));
    out.extensions[NO_STITCH_KEY] = liveView(new NoStitchMask(place.cols, place.rows, newMask, under, names));
  }

  // Fractional stitches and lettering marks are sampled, not resampled.
  const fractional = fractionalOf(pattern);
  if (!fractional.isEmpty()) {
    const next = new FractionalStitches();
    for (let r = 0; r < design.rows; r++) {
      for (let c = 0; c < design.cols; c++) {
        const src = sampleIndex(offset.row + r, offset.row, fr, rows) * cols + sampleIndex(offset.col + c, offset.col, fc, cols);
        const entry = fractional.get(src);
        if (entry) next.set((offset.row + r) * place.cols + offset.col + c, entry);
      }
    }
    putFractional(out, next);
  }
  if (lettering && !lettering.isEmpty()) {
    const next = new LetteringMarks();
    for (let r = 0; r < design.rows; r++) {
      for (let c = 0; c < design.cols; c++) {
        const src = sampleIndex(offset.row + r, offset.row, fr, rows) * cols + sampleIndex(offset.col + c, offset.col, fc, cols);
        const mark = lettering.get(src);
        if (mark) next.setMark((offset.row + r) * place.cols + offset.col + c, { font: mark.font });
      }
    }
    const value = letteringMarksValue(next, place.cols, place.rows);
    if (value !== undefined) out.extensions[LETTERING_MARKS_KEY] = value;
  }
  // Kept-detail squares are sampled the same way, so a kept face stays kept at the new size.
  const kept = keptSquaresOf(pattern);
  if (!kept.isEmpty()) {
    const next = new Uint8Array(place.cols * place.rows);
    for (let r = 0; r < design.rows; r++) {
      for (let c = 0; c < design.cols; c++) {
        const src = sampleIndex(offset.row + r, offset.row, fr, rows) * cols + sampleIndex(offset.col + c, offset.col, fc, cols);
        next[(offset.row + r) * place.cols + offset.col + c] = kept.cells[src]!;
      }
    }
    const value = keptSquaresValue(new KeptSquares(place.cols, place.rows, next));
    if (value !== undefined) out.extensions[KEPT_DETAILS_KEY] = value;
  }

  // Backstitch: coordinates in half squares, moved and scaled; lines that become a point go.
  const back = backstitchOf(pattern);
  if (!back.isEmpty()) {
    const next = new BackstitchLines();
    const mapX = (x: number) => Math.min(2 * place.cols, Math.max(0, Math.round((offset.col + (x / 2) * fc) * 2)));
    const mapY = (y: number) => Math.min(2 * place.rows, Math.max(0, Math.round((offset.row + (y / 2) * fr) * 2)));
    for (const l of back.lines()) next.add({ x0: mapX(l.x0), y0: mapY(l.y0), x1: mapX(l.x1), y1: mapY(l.y1), key: l.key }, place.cols, place.rows);
    putBackstitch(out, next);
  }

  const before = counts(withUnder);
  const after = counts(out.cells);
  if (marks) {
    const m = noStitchOf(out);
    if (m) for (const i of m.marked()) {
      const v = m.under[i]!;
      if (v) {
        after.filled++;
        after.map.set(v, (after.map.get(v) ?? 0) + 1);
      }
    }
  }
  const thinShare = thinShareOf(withUnder, cols, rows, design);
  const estimate = options.estimateYarn?.(out);
  return {
    pattern: out,
    scale,
    offset,
    design,
    padTooSmall: place.padTooSmall,
    text,
    detailAtRisk: thinShare > (options.detailWarnShare ?? 0.02),
    thinShare,
    yarn: { cells: after.map, totalCells: after.filled, ratio: before.filled ? after.filled / before.filled : 0, ...(estimate !== undefined ? { estimate } : {}) },
    rows: options.checkRows?.(out) ?? { state: 'none' },
  };
}
