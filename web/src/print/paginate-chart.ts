/**
 * Splitting a chart over pages: the printed cell size and the tiles, each
 * tile a span of columns and rows with the overlap band it repeats from its
 * neighbours. Lengths in points.
 */
import type { ChartSizing } from './print-settings';

export const POINTS_PER_MM = 72 / 25.4;
/** The smallest cell the fill-the-page layout prints: 2.5 mm. */
export const SMALLEST_READABLE_CELL = 2.5 * POINTS_PER_MM;
const EPSILON = 1e-9;

export interface PaginateInput {
  cols: number;
  rows: number;
  cellAspect: number;
  areaWidth: number;
  areaHeight: number;
  sizing: ChartSizing;
  cellMm: number;
  colsPerPage: number;
  overlap: number;
  offset?: 'rows' | 'columns';
  rowsBottomUp?: boolean;
  colsRightToLeft?: boolean;
}

export interface ChartTile {
  index: number;
  pageRow: number;
  pageCol: number;
  col: number;
  row: number;
  cols: number;
  rows: number;
  /** Cells repeated from the neighbouring page on each side. */
  bandLeft: number;
  bandRight: number;
  bandTop: number;
  bandBottom: number;
}

export interface ChartPagination {
  cellWidth: number;
  cellHeight: number;
  capCols: number;
  capRows: number;
  overlapCols: number;
  overlapRows: number;
  pagesAcross: number;
  pagesDown: number;
  tiles: ChartTile[];
}

interface Span { start: number; count: number; bandBefore: number; bandAfter: number }

const aspectOf = (a: number) => (Number.isFinite(a) && a > 0 ? a : 1);
const offsetsOf = (input: PaginateInput) => ({
  across: input.offset === 'rows' ? 0.5 : 0,
  down: input.offset === 'columns' ? 0.5 : 0,
});
const clampOverlap = (overlap: number, perPage: number) => Math.max(0, Math.min(Math.floor(Number.isFinite(overlap) ? overlap : 0), perPage - 1));

/** One axis cut into spans of at most `perPage`, each after the first repeating `overlap` cells; mirrored for numbering from the far end. */
export function axisSpans(total: number, perPage: number, overlap: number, mirrored: boolean): Span[] {
  const spans: Span[] = [];
  const step = Math.max(1, perPage - overlap);
  for (let start = 0; ; start += step) {
    const count = Math.min(perPage, total - start);
    spans.push({ start, count, bandBefore: start > 0 ? overlap : 0, bandAfter: 0 });
    if (start + count >= total) break;
  }
  if (!mirrored) return spans;
  return spans.map((s) => ({ start: total - s.start - s.count, count: s.count, bandBefore: 0, bandAfter: s.bandBefore }));
}

function tilesFor(input: PaginateInput, side: number, capCols: number, capRows: number): ChartPagination {
  const a = aspectOf(input.cellAspect);
  const cols = Math.max(0, Math.floor(input.cols));
  const rows = Math.max(0, Math.floor(input.rows));
  const overlapCols = clampOverlap(input.overlap, capCols);
  const overlapRows = clampOverlap(input.overlap, capRows);
  const across = axisSpans(cols, capCols, overlapCols, !!input.colsRightToLeft);
  const down = axisSpans(rows, capRows, overlapRows, !!input.rowsBottomUp);
  const tiles: ChartTile[] = [];
  down.forEach((r, pageRow) => across.forEach((c, pageCol) => tiles.push({
    index: pageRow * across.length + pageCol, pageRow, pageCol,
    col: c.start, row: r.start, cols: c.count, rows: r.count,
    bandLeft: c.bandBefore, bandRight: c.bandAfter, bandTop: r.bandBefore, bandBottom: r.bandAfter,
  })));
  return {
    cellWidth: side, cellHeight: side / a, capCols, capRows, overlapCols, overlapRows,
    pagesAcross: across.length, pagesDown: down.length, tiles,
  };
}

function capacity(input: PaginateInput, side: number) {
  const a = aspectOf(input.cellAspect);
  const off = offsetsOf(input);
  let capCols = Math.max(1, Math.floor(input.areaWidth / side - off.across + EPSILON));
  const capRows = Math.max(1, Math.floor(input.areaHeight / (side / a) - off.down + EPSILON));
  if (input.sizing === 'perPage') capCols = Math.min(capCols, Math.max(1, Math.floor(input.colsPerPage)));
  return { capCols, capRows };
}

export function paginateChart(input: PaginateInput): ChartPagination {
  const a = aspectOf(input.cellAspect);
  const off = offsetsOf(input);
  let side: number;
  if (input.sizing === 'fitPage') {
    side = Math.min(input.areaWidth / Math.max(1, input.cols + off.across), (input.areaHeight * a) / Math.max(1, input.rows + off.down));
  } else if (input.sizing === 'perPage') {
    side = Math.min(input.areaWidth / Math.max(1, Math.floor(input.colsPerPage) + off.across), input.areaHeight * a);
  } else {
    side = Math.min(input.cellMm * POINTS_PER_MM, input.areaWidth, input.areaHeight * a);
  }
  side = Math.max(0.01, Number.isFinite(side) ? side : 0.01);
  const { capCols, capRows } = capacity(input, side);
  return tilesFor(input, side, capCols, capRows);
}

/** The fewest pages with cells of at least 2.5 mm, the cells grown until those pages are full. */
export function fillChartPagination(input: PaginateInput): ChartPagination {
  const a = aspectOf(input.cellAspect);
  const off = offsetsOf(input);
  const cols = Math.max(1, Math.floor(input.cols));
  const rows = Math.max(1, Math.floor(input.rows));
  const smallest = SMALLEST_READABLE_CELL * Math.max(1, a);
  const most = capacity({ ...input, sizing: 'cell' }, smallest);
  const overlapCols = clampOverlap(input.overlap, most.capCols);
  const overlapRows = clampOverlap(input.overlap, most.capRows);
  const pages = (total: number, per: number, o: number) => Math.max(1, Math.ceil((total - o) / Math.max(1, per - o)));
  const across = pages(cols, most.capCols, overlapCols);
  const down = pages(rows, most.capRows, overlapRows);
  const balancedCols = Math.min(cols, Math.ceil((cols + (across - 1) * overlapCols) / across));
  const balancedRows = Math.min(rows, Math.ceil((rows + (down - 1) * overlapRows) / down));
  const largest = Math.min(input.areaWidth / (balancedCols + off.across), (input.areaHeight * a) / (balancedRows + off.down));

  const candidates = [smallest, largest];
  for (let n = balancedCols; n <= Math.min(cols, most.capCols); n++) candidates.push(input.areaWidth / (n + off.across));
  for (let n = balancedRows; n <= Math.min(rows, most.capRows); n++) candidates.push((input.areaHeight * a) / (n + off.down));
  let best = smallest;
  let bestScore = -Infinity;
  for (const side of candidates) {
    if (!(side >= smallest - EPSILON && side <= largest + EPSILON)) continue;
    const fitCols = Math.min(cols, Math.floor(input.areaWidth / side - off.across + EPSILON));
    const fitRows = Math.min(rows, Math.floor((input.areaHeight * a) / side - off.down + EPSILON));
    if (fitCols < balancedCols || fitRows < balancedRows) continue;
    const score = ((fitCols + off.across) * (fitRows + off.down) * side * side) / a;
    if (score > bestScore + EPSILON || (Math.abs(score - bestScore) <= EPSILON && side > best)) {
      best = side;
      bestScore = score;
    }
  }
  const { capCols, capRows } = capacity({ ...input, sizing: 'cell' }, best);
  return tilesFor(input, best, capCols, capRows);
}
