/**
 * One chart for every size of a piece: the size with the most cells prints
 * and each size's outline is traced over it. Garment size packages and a
 * single chart's sizes share it.
 */
import { noStitchOf, type Pattern } from '../../core';
import type { PrintSizeLine } from '../paint-size-lines';
import { sizeLinesFor, type SizeArea, type SizeSpan } from '../packages';
import { chartCells } from './budget';

/** The cells a piece covers in its own chart: runs of stitched cells, row by row from the top. */
export function coveredSpans(pattern: Pattern): SizeSpan[] {
  const { cols, rows } = pattern.grid;
  const mask = noStitchOf(pattern)?.mask ?? null;
  const spans: SizeSpan[] = [];
  for (let row = 0; row < rows; row++) {
    let lo = -1;
    for (let col = 0; col <= cols; col++) {
      const i = row * cols + col;
      const stitched = col < cols && pattern.cells[i] !== 0 && !mask?.[i];
      if (stitched && lo < 0) lo = col;
      if (!stitched && lo >= 0) { spans.push({ row, lo, hi: col - 1 }); lo = -1; }
    }
  }
  return spans;
}

/**
 * A piece's sizes on one chart: the size with the most cells is printed and
 * every size's outline drawn over it, centred across and lined up where the
 * work starts (the bottom row for charts read from the bottom). Null when a
 * size would reach past the printed chart, or there is one size.
 */
export function sizeLinedChart<T extends { size: string; pattern: Pattern }>(own: readonly T[]): { base: T; lines: PrintSizeLine[] } | null {
  if (own.length < 2) return null;
  const base = own.reduce((a, b) => (chartCells(b.pattern) > chartCells(a.pattern) ? b : a));
  const { cols, rows } = base.pattern.grid;
  const fromBottom = base.pattern.instructions.rowNumbering === 'bottomUp';
  const areas: SizeArea[] = [];
  for (const { size, pattern } of own) {
    const grid = pattern.grid;
    if (grid.cols > cols || grid.rows > rows) return null;
    areas.push({ label: size, spans: coveredSpans(pattern), offset: { x: Math.floor((cols - grid.cols) / 2), y: fromBottom ? rows - grid.rows : 0 } });
  }
  return { base, lines: sizeLinesFor(areas) };
}
