/**
 * Pattern-maker pieces charted as worn: a sideways band is drawn turned, so
 * it is planned in the orientation it is worked in and its rows are mapped
 * back onto the chart.
 */
import type { Pattern, PaletteEntry } from '../core';
import { invalidOption } from './errors';
import type { Direction, InstructionPlan, RowPlan, Square } from './plan';

export const PATTERN_MAKER_KEY = 'quillora.patternMaker';

export interface ConstructionDirection {
  kind: 'bottomUp' | 'topDown' | 'sidewaysBand' | 'inRound';
  rowsFrom: 'bottom' | 'top' | 'left';
  stitchesFrom?: 'top' | 'bottom';
  fold?: { axis: 'rows' | 'columns'; at: number; visible: 'first' | 'last'; turn: boolean };
}

const LABELS = ['crown', 'neck', 'brim', 'hem', 'attach', 'free', 'start', 'end'];
const oneOf = (v: unknown, values: readonly string[]) => typeof v === 'string' && values.includes(v);
const optionalOneOf = (v: unknown, values: readonly string[]) => v === undefined || oneOf(v, values);

/** A construction-direction record as stored, or null when any field is out of its range. */
export function readConstructionDirection(value: unknown): ConstructionDirection | null {
  if (typeof value !== 'object' || value === null || Array.isArray(value)) return null;
  const d = value as Record<string, unknown>;
  if (!oneOf(d.kind, ['bottomUp', 'topDown', 'sidewaysBand', 'inRound']) || !oneOf(d.rowsFrom, ['bottom', 'top', 'left'])) return null;
  if (d.kind === 'bottomUp' && d.rowsFrom !== 'bottom') return null;
  if (d.kind === 'topDown' && d.rowsFrom !== 'top') return null;
  if (d.kind === 'sidewaysBand' && d.rowsFrom !== 'left') return null;
  if (!optionalOneOf(d.startLabel, LABELS) || !optionalOneOf(d.endLabel, LABELS)) return null;
  if (!optionalOneOf(d.attachEdge, ['top', 'bottom', 'left', 'right']) || !optionalOneOf(d.stitchesFrom, ['top', 'bottom'])) return null;
  if (!optionalOneOf(d.bandAxis, ['horizontal', 'vertical'])) return null;
  const out: ConstructionDirection = { kind: d.kind as ConstructionDirection['kind'], rowsFrom: d.rowsFrom as ConstructionDirection['rowsFrom'] };
  if (d.stitchesFrom !== undefined) out.stitchesFrom = d.stitchesFrom as 'top' | 'bottom';
  if (d.fold !== undefined) {
    const f = d.fold as Record<string, unknown> | null;
    if (typeof f !== 'object' || f === null) return null;
    if (!oneOf(f.axis, ['rows', 'columns']) || !oneOf(f.visible, ['first', 'last']) || typeof f.turn !== 'boolean') return null;
    if (typeof f.at !== 'number' || !(f.at > 0 && f.at < 1)) return null;
    out.fold = { axis: f.axis as 'rows' | 'columns', at: f.at, visible: f.visible as 'first' | 'last', turn: f.turn };
  }
  return out;
}

export function patternMakerRecord(chart: Pick<Pattern, 'extensions'>): Record<string, unknown> | null {
  const v = chart.extensions?.[PATTERN_MAKER_KEY];
  return typeof v === 'object' && v !== null && !Array.isArray(v) ? (v as Record<string, unknown>) : null;
}

export interface WorkOrientation {
  /** The chart turned into the orientation it is worked in. */
  chart: Pattern;
  marks: Marks | null;
  /** Work square (row-major index) → chart square. */
  toChart: Square[];
  direction: ConstructionDirection;
  foldLine: { axis: 'rows' | 'columns'; at: number } | null;
}

export interface Marks {
  mask: Uint8Array;
  names: { name: string; anchor: Square }[];
}

/**
 * The chart in work orientation, or null when it is planned as it is. Raises
 * when the chart's settings disagree with how the piece is declared to be worked.
 */
export function toWorkOrientation(chart: Pattern, marks: Marks | null): WorkOrientation | null {
  const record = patternMakerRecord(chart);
  if (!record || record.chartOrientation !== 'asWorn') return null;
  const dir = readConstructionDirection(record.constructionDirection);
  if (!dir) throw invalidOption('This piece has invalid construction direction data.');
  const s = chart.instructions;
  if (dir.kind !== 'sidewaysBand') {
    const topDown = s.rowNumbering === 'topDown';
    if (topDown !== (dir.rowsFrom === 'top') || s.workDirection === 'sideToSide') {
      throw invalidOption('The chart settings disagree with its declared construction direction.');
    }
    return null;
  }
  const fromTop = dir.stitchesFrom === 'top';
  if (s.workDirection !== 'sideToSide' || s.rowNumbering !== 'topDown' || s.startCorner !== (fromTop ? 'bottomLeft' : 'topLeft')) {
    throw invalidOption('The band settings disagree with its declared construction direction.');
  }
  const { cols, rows } = chart.grid;
  const fold = dir.fold && dir.fold.turn ? dir.fold : null;
  const foldAt = fold ? Math.round(fold.at * (fold.axis === 'columns' ? cols : rows)) : 0;
  const mirror = (sq: Square): Square => {
    if (!fold) return sq;
    const size = fold.axis === 'columns' ? cols : rows;
    const [a, b] = fold.visible === 'first' ? [0, foldAt] : [foldAt, size];
    const v = fold.axis === 'columns' ? sq.col : sq.row;
    if (v < a || v >= b) return sq;
    const m = a + b - 1 - v;
    return fold.axis === 'columns' ? { row: sq.row, col: m } : { row: m, col: sq.col };
  };
  // Worked row k is chart column k; along the row, the first stitch sits where the band's stitches start.
  const wRows = cols;
  const wCols = rows;
  const toChart: Square[] = new Array(wRows * wCols);
  const cells = new Uint16Array(wRows * wCols);
  const mask = marks ? new Uint8Array(wRows * wCols) : null;
  const toWork = new Map<number, number>();
  for (let wr = 0; wr < wRows; wr++) {
    const k = wRows - 1 - wr;
    for (let wc = 0; wc < wCols; wc++) {
      const sq = mirror({ row: fromTop ? wc : rows - 1 - wc, col: k });
      const i = wr * wCols + wc;
      toChart[i] = sq;
      toWork.set(sq.row * cols + sq.col, i);
      cells[i] = chart.cells[sq.row * cols + sq.col]!;
      if (mask && marks) mask[i] = marks.mask[sq.row * cols + sq.col]!;
    }
  }
  const names = (marks?.names ?? []).map((m) => {
    const i = toWork.get(m.anchor.row * cols + m.anchor.col)!;
    return { name: m.name, anchor: { row: Math.floor(i / wCols), col: i % wCols } };
  });
  const extensions = { ...chart.extensions };
  const pm = { ...record };
  delete pm.chartOrientation;
  extensions[PATTERN_MAKER_KEY] = pm;
  const work: Pattern = {
    ...chart,
    grid: { ...chart.grid, cols: wCols, rows: wRows },
    cells,
    palette: chart.palette as PaletteEntry[],
    instructions: { ...s, workDirection: 'rows', rowNumbering: 'bottomUp', startCorner: 'bottomRight' },
    extensions,
  };
  return { chart: work, marks: mask ? { mask, names } : null, toChart, direction: dir, foldLine: fold ? { axis: fold.axis, at: foldAt } : null };
}

/** The plan of the worked copy, in the chart's own squares. */
export function fromWorkOrientation(plan: InstructionPlan, original: Pattern, work: WorkOrientation): InstructionPlan {
  const wCols = work.chart.grid.cols;
  const at = (sq: Square): Square => work.toChart[sq.row * wCols + sq.col]!;
  const fromTop = work.direction.stitchesFrom === 'top';
  const fold = work.foldLine;
  const distance = (sq: Square) => (fold ? Math.abs((fold.axis === 'columns' ? sq.col : sq.row) + 0.5 - fold.at) : 0);
  const rows = plan.rows.map((row): RowPlan => {
    const ltr = row.direction === 'leftToRight';
    const step = ltr ? 1 : -1;
    const length = Math.abs(row.last.col - row.first.col) + 1;
    const chartPath: Square[] = [];
    for (let k = 0; k < length; k++) chartPath.push(at({ row: row.first.row, col: row.first.col + k * step }));
    const down = (!ltr && !fromTop) || (ltr && fromTop);
    const direction: Direction = down ? 'topToBottom' : 'bottomToTop';
    const mapped: RowPlan = {
      ...row,
      direction,
      startEdge: down ? 'top' : 'bottom',
      first: chartPath[0]!,
      last: chartPath[chartPath.length - 1]!,
      chartCol: chartPath[0]!.col,
      workCoordinates: { first: row.first, last: row.last, direction: row.direction },
    };
    delete mapped.chartRow;
    if (fold) {
      mapped.chartPath = chartPath;
      mapped.foldDirection = chartPath.length > 1 && distance(chartPath[1]!) < distance(chartPath[0]!) ? 'towardsFold' : 'awayFromFold';
    }
    return mapped;
  });
  const pieces = plan.pieces?.map((p) => ({
    ...p,
    anchor: at(p.anchor),
    spans: p.spans.map((s) => {
      const a = at({ row: s.chartRow, col: s.lo });
      const b = at({ row: s.chartRow, col: s.hi });
      return { chartRow: Math.min(a.row, b.row), lo: Math.min(a.col, b.col), hi: Math.max(a.col, b.col) };
    }),
  }));
  const header = {
    ...plan.header,
    chartCols: original.grid.cols,
    chartRows: original.grid.rows,
    settings: { ...plan.header.settings, ...original.instructions },
    sideToSide: { startEdge: 'left' as const, from: fromTop ? ('bottom' as const) : ('top' as const) },
  };
  const out: InstructionPlan = { header, rows, warnings: plan.warnings };
  if (pieces) out.pieces = pieces;
  return out;
}

/** The plan as worked (work coordinates), for wording that speaks of the work, not the drawing. */
export function planInWorkCoordinates(plan: InstructionPlan): InstructionPlan {
  return {
    ...plan,
    rows: plan.rows.map((row) => {
      if (!row.workCoordinates) return row;
      const { first, last, direction } = row.workCoordinates;
      const out: RowPlan = { ...row, first, last, direction, startEdge: direction === 'leftToRight' ? 'left' : 'right' };
      delete out.chartPath;
      delete out.foldDirection;
      return out;
    }),
  };
}
