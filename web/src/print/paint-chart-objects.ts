/**
 * Stitches that are not whole cells, on a printed chart tile: fractional
 * parts filled with their colour, split by their dividing line and marked
 * with the colour's symbol when cells are big enough; backstitch lines
 * clipped to the tile.
 */
import type { BackstitchLine, FractionalEntry } from '../core';
import { inkFor } from '../render/color';
import { fractionalParts } from '../render/paint-squares';
import type { ColourKeyRow } from './colour-key';
import type { PageSurface, Rgb } from './page-surface';
import type { ChartTile } from './paginate-chart';
import { INK } from './print-ink';
import type { ChartMode } from './print-settings';

/** Symbols go into fractional parts only from this cell side on. */
export const FRACTIONAL_SYMBOL_MIN_CELL = 9;
const DIVIDER_WIDTH = 0.4;
const COMPACT_BACKSTITCH_MAX = 4;
const UNKNOWN: Rgb = { r: 158, g: 158, b: 158 };

export interface ChartObjects {
  /** Cell index and its parts. */
  fractional: readonly (readonly [number, FractionalEntry])[];
  /** Lines in half-cell units over the whole chart. */
  backstitch: readonly BackstitchLine[];
}

export interface ObjectsInput {
  tile: ChartTile;
  chartCols: number;
  cellWidth: number;
  cellHeight: number;
  style: ChartMode;
  compact: boolean;
  rows: ReadonlyMap<number, ColourKeyRow>;
  /** The top-left corner of a tile cell (offset grids shift odd rows or columns). */
  cellAt(col: number, row: number): [number, number];
}

/**
 * The part of the segment inside the rectangle (Liang–Barsky), or null when
 * none of it is.
 */
export function clipSegment(
  x0: number, y0: number, x1: number, y1: number,
  left: number, top: number, right: number, bottom: number,
): [number, number, number, number] | null {
  const dx = x1 - x0;
  const dy = y1 - y0;
  let t0 = 0;
  let t1 = 1;
  const edges: [number, number][] = [[-dx, x0 - left], [dx, right - x0], [-dy, y0 - top], [dy, bottom - y0]];
  for (const [p, q] of edges) {
    if (p === 0) {
      if (q < 0) return null;
      continue;
    }
    const t = q / p;
    if (p < 0) { if (t > t1) return null; if (t > t0) t0 = t; }
    else { if (t < t0) return null; if (t < t1) t1 = t; }
  }
  return [x0 + t0 * dx, y0 + t0 * dy, x0 + t1 * dx, y0 + t1 * dy];
}

export function paintFractional(surface: PageSurface, objects: ChartObjects, input: ObjectsInput): void {
  const { tile, chartCols, cellWidth: cw, cellHeight: ch, style } = input;
  const small = Math.min(cw, ch);
  const colours = style !== 'symbols';
  const symbols = style !== 'blocks' && small >= FRACTIONAL_SYMBOL_MIN_CELL;
  for (const [index, entry] of objects.fractional) {
    const col = index % chartCols - tile.col;
    const row = Math.floor(index / chartCols) - tile.row;
    if (col < 0 || col >= tile.cols || row < 0 || row >= tile.rows) continue;
    const [x, y] = input.cellAt(col, row);
    const at = (p: readonly number[]): [number, number] => [x + p[0]! * cw, y + p[1]! * ch];
    for (const part of fractionalParts(entry.halves, entry.quarters)) {
      const key = input.rows.get(part.key);
      const rgb = key?.rgb ?? UNKNOWN;
      const points = part.pts.map(at);
      if (colours) surface.polygon(points.flat(), rgb);
      const [a, b] = [at(part.line[0]), at(part.line[1])];
      surface.line(a[0], a[1], b[0], b[1], colours ? inkFor(rgb) : INK.black, DIVIDER_WIDTH);
      if (!symbols || !key || key.symbolIndex < 0) continue;
      const xs = points.map((p) => p[0]);
      const ys = points.map((p) => p[1]);
      const size = part.share * Math.min(Math.max(...xs) - Math.min(...xs), Math.max(...ys) - Math.min(...ys));
      const cx = xs.reduce((s, v) => s + v, 0) / xs.length;
      const cy = ys.reduce((s, v) => s + v, 0) / ys.length;
      const ink = style === 'symbols' ? key.entry?.printSymbolColor ?? INK.black : inkFor(rgb);
      surface.symbol(key.symbolIndex, cx - size / 2, cy - size / 2, size, ink);
    }
  }
}

export function paintBackstitch(surface: PageSurface, objects: ChartObjects, input: ObjectsInput, box: { x: number; y: number }): void {
  const { tile, cellWidth: cw, cellHeight: ch, style } = input;
  const scaled = Math.max(0.7, 0.14 * Math.min(cw, ch));
  const width = input.compact ? Math.min(COMPACT_BACKSTITCH_MAX, scaled) : scaled;
  // Half-cell units of the tile's own span.
  const left = 2 * tile.col;
  const top = 2 * tile.row;
  for (const line of objects.backstitch) {
    const clipped = clipSegment(line.x0, line.y0, line.x1, line.y1, left, top, 2 * (tile.col + tile.cols), 2 * (tile.row + tile.rows));
    if (!clipped) continue;
    const [x0, y0, x1, y1] = clipped;
    if (x0 === x1 && y0 === y1) continue;
    const key = input.rows.get(line.key);
    const ink = style === 'symbols' ? key?.entry?.printSymbolColor ?? INK.black : key?.rgb ?? UNKNOWN;
    surface.line(box.x + ((x0 - left) / 2) * cw, box.y + ((y0 - top) / 2) * ch, box.x + ((x1 - left) / 2) * cw, box.y + ((y1 - top) / 2) * ch, ink, width);
  }
}
