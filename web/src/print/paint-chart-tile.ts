/**
 * One tile of a chart on a printed page: the coloured runs, symbols or
 * letters, no-stitch squares, overlap bands, the grid (its minor lines moved
 * by a buyer's mark) and the row and column numbers.
 */
import { inkFor } from '../render/color';
import type { ColourKey, ColourKeyRow } from './colour-key';
import { paintBackstitch, paintFractional, type ChartObjects, type ObjectsInput } from './paint-chart-objects';
import type { PageSurface, Rgb } from './page-surface';
import type { ChartTile } from './paginate-chart';
import type { PrintFonts } from './pdf-page';
import { BAND_WASH_ALPHA, INK } from './print-ink';
import type { ChartMode, NoStitchStyle } from './print-settings';
import { drawText, measureText } from './print-text';

export const SYMBOL_FILL = 0.78;
const MINOR_LINE_MIN_CELL = 2.5;
const NUMBER_SIZE = 6;
const NUMBER_STEPS = [1, 5, 10, 20, 50, 100, 200, 500];
/** A colour the key does not list. */
const UNKNOWN: Rgb = { r: 158, g: 158, b: 158 };

export interface TileInput {
  fonts: PrintFonts;
  cells: Uint16Array;
  chartCols: number;
  chartRows: number;
  offset?: 'rows' | 'columns';
  tile: ChartTile;
  cellWidth: number;
  cellHeight: number;
  /** Where cells go; the grid is centred across it and starts at its top. */
  area: { x: number; y: number; w: number; h: number };
  style: ChartMode;
  legend: ColourKey;
  noStitchMask: Uint8Array | null;
  noStitch: NoStitchStyle;
  weights: { minor: number; major: number; border: number };
  minorColour: Rgb;
  rowsBottomUp: boolean;
  colsRightToLeft: boolean;
  /** Compact numbering for the fill-the-page layout. */
  compact: boolean;
  gridBits: readonly number[] | null;
  /** Fractional stitches and backstitch lines, when the chart has any. */
  objects?: ChartObjects | null;
}

/** Line weights: scaled from the cell in the normal layout with a set cell size, fixed otherwise. */
export function gridWeights(cellSide: number, scaled: boolean) {
  if (!scaled) return { minor: 0.25, major: 0.8, border: 1.1 };
  return { minor: Math.max(0.25, 0.022 * cellSide), major: Math.max(0.8, 0.07 * cellSide), border: Math.max(1.1, 0.09 * cellSide) };
}

/** The interval of row numbers: the first step whose numbers stand at least 9.6 points apart. */
export function numberStep(spacing: number, minimum = 9.6): number {
  return NUMBER_STEPS.find((k) => k * spacing >= minimum) ?? 1000;
}

export interface TileBox { x: number; y: number; w: number; h: number }

export function tileBox(input: Pick<TileInput, 'tile' | 'cellWidth' | 'cellHeight' | 'area' | 'offset'>): TileBox {
  const w = input.tile.cols * input.cellWidth + (input.offset === 'rows' ? input.cellWidth / 2 : 0);
  const h = input.tile.rows * input.cellHeight + (input.offset === 'columns' ? input.cellHeight / 2 : 0);
  return { x: input.area.x + (input.area.w - w) / 2, y: input.area.y, w, h };
}

export function paintChartTile(surface: PageSurface, input: TileInput): TileBox {
  const { tile, cellWidth: cw, cellHeight: ch, chartCols, cells, legend } = input;
  const box = tileBox(input);
  const rowsByKey = new Map<number, ColourKeyRow>(legend.rows.map((r) => [r.key, r]));
  const small = Math.min(cw, ch);
  const offsetRows = input.offset === 'rows';
  const offsetCols = input.offset === 'columns';
  const cellX = (c: number, chartRow: number) => box.x + c * cw + (offsetRows && chartRow % 2 === 1 ? cw / 2 : 0);
  const cellY = (r: number, chartCol: number) => box.y + r * ch + (offsetCols && chartCol % 2 === 1 ? ch / 2 : 0);
  const marked = (index: number) => !!input.noStitchMask?.[index];

  // Colour runs and no-stitch runs, one rectangle per run of equal cells.
  const hatch = Math.max(1.6, small / 3);
  const hatchWidth = Math.max(0.25, 0.035 * small);
  for (let r = 0; r < tile.rows; r++) {
    const chartRow = tile.row + r;
    let c = 0;
    while (c < tile.cols) {
      const index = chartRow * chartCols + tile.col + c;
      const isMarked = marked(index);
      const key = isMarked ? -1 : cells[index] ?? 0;
      let end = c + 1;
      if (!offsetCols) {
        while (end < tile.cols) {
          const next = chartRow * chartCols + tile.col + end;
          if ((marked(next) ? -1 : cells[next] ?? 0) !== key) break;
          end++;
        }
      }
      const x = cellX(c, chartRow);
      const y = cellY(r, tile.col + c);
      const w = (end - c) * cw;
      if (key === -1) {
        surface.fillRect(x, y, w, ch, input.noStitch === 'shaded' ? INK.noStitchShade : INK.white);
        if (input.noStitch === 'shaded') hatchRect(surface, x, y, w, ch, hatch, hatchWidth, INK.noStitchHatch);
      } else if (key !== 0 && input.style !== 'symbols') {
        surface.fillRect(x, y, w, ch, rowsByKey.get(key)?.rgb ?? UNKNOWN);
      }
      c = end;
    }
  }

  // Symbols or letters.
  if (input.style !== 'blocks' && small >= 4.5) {
    const size = SYMBOL_FILL * small;
    // Black or white against each colour, worked out once per colour.
    const inks = new Map<number, Rgb>();
    for (let r = 0; r < tile.rows; r++) {
      const chartRow = tile.row + r;
      for (let c = 0; c < tile.cols; c++) {
        const index = chartRow * chartCols + tile.col + c;
        const key = cells[index] ?? 0;
        if (key === 0 || marked(index)) continue;
        const row = rowsByKey.get(key);
        let ink = inks.get(key);
        if (!ink) {
          ink = input.style === 'symbols' ? row?.entry?.printSymbolColor ?? INK.black : inkFor(row?.rgb ?? UNKNOWN);
          inks.set(key, ink);
        }
        const x = cellX(c, chartRow);
        const y = cellY(r, tile.col + c);
        if (row && row.symbolIndex >= 0) {
          surface.symbol(row.symbolIndex, x + (cw - size) / 2, y + (ch - size) / 2, size, ink);
        } else {
          const letters = row?.label || row?.letter || '?';
          const textSize = Math.min(0.62 * ch, (0.9 * cw) / (0.6 * Array.from(letters).length));
          drawText(surface, input.fonts, letters, x + cw / 2, y + ch / 2 + 0.36 * textSize, 'monoBold', textSize, ink, 'center');
        }
      }
    }
  }

  // Bars between no-stitch and stitched squares, only on a plain grid.
  if (input.noStitchMask && !input.offset) {
    const bar = Math.max(0.9, 0.14 * small);
    for (let r = 0; r < tile.rows; r++) {
      for (let c = 0; c < tile.cols; c++) {
        const index = (tile.row + r) * chartCols + tile.col + c;
        if (c + 1 < tile.cols && marked(index) !== marked(index + 1)) {
          surface.line(box.x + (c + 1) * cw, box.y + r * ch, box.x + (c + 1) * cw, box.y + (r + 1) * ch, INK.black, bar);
        }
        if (r + 1 < tile.rows && marked(index) !== marked(index + chartCols)) {
          surface.line(box.x + c * cw, box.y + (r + 1) * ch, box.x + (c + 1) * cw, box.y + (r + 1) * ch, INK.black, bar);
        }
      }
    }
  }

  const objects = input.objects;
  const objectsInput: ObjectsInput = {
    tile, chartCols, cellWidth: cw, cellHeight: ch, style: input.style, compact: input.compact, rows: rowsByKey,
    cellAt: (c, r) => [cellX(c, tile.row + r), cellY(r, tile.col + c)],
  };
  if (objects?.fractional.length) paintFractional(surface, objects, objectsInput);

  // Overlap bands.
  const bands: [number, number, number, number, [number, number, number, number]][] = [];
  if (tile.bandLeft) bands.push([box.x, box.y, tile.bandLeft * cw, box.h, [box.x + tile.bandLeft * cw, box.y, box.x + tile.bandLeft * cw, box.y + box.h]]);
  if (tile.bandRight) bands.push([box.x + box.w - tile.bandRight * cw, box.y, tile.bandRight * cw, box.h, [box.x + box.w - tile.bandRight * cw, box.y, box.x + box.w - tile.bandRight * cw, box.y + box.h]]);
  if (tile.bandTop) bands.push([box.x, box.y, box.w, tile.bandTop * ch, [box.x, box.y + tile.bandTop * ch, box.x + box.w, box.y + tile.bandTop * ch]]);
  if (tile.bandBottom) bands.push([box.x, box.y + box.h - tile.bandBottom * ch, box.w, tile.bandBottom * ch, [box.x, box.y + box.h - tile.bandBottom * ch, box.x + box.w, box.y + box.h - tile.bandBottom * ch]]);
  for (const [x, y, w, h, edge] of bands) {
    surface.fillRect(x, y, w, h, INK.band, BAND_WASH_ALPHA);
    surface.line(edge[0], edge[1], edge[2], edge[3], INK.major, 0.6, [2, 1.5]);
  }

  paintGrid(surface, input, box);
  if (objects?.backstitch.length) paintBackstitch(surface, objects, objectsInput, box);
  surface.strokeRect(box.x, box.y, box.w, box.h, INK.major, input.weights.border);
  paintNumbers(surface, input, box);
  return box;
}

/** Lines running up to the right across the rectangle, clipped to it. */
export function hatchRect(surface: PageSurface, x: number, y: number, w: number, h: number, spacing: number, width: number, colour: Rgb): void {
  // Each line is x' - x + (y + h - y') = t: from the bottom-left corner outwards.
  for (let t = spacing / 2; t < w + h; t += spacing) {
    const x1 = x + Math.max(0, t - h);
    const y1 = y + h - Math.min(t, h);
    const x2 = x + Math.min(w, t);
    const y2 = y + h - Math.max(0, t - w);
    surface.line(x1, y1, x2, y2, colour, width);
  }
}

function paintGrid(surface: PageSurface, input: TileInput, box: TileBox): void {
  const { tile, cellWidth: cw, cellHeight: ch } = input;
  const minorShown = Math.min(cw, ch) >= MINOR_LINE_MIN_CELL;
  const colNumber = (k: number) => (input.colsRightToLeft ? input.chartCols - (tile.col + k) : tile.col + k);
  const rowNumber = (k: number) => (input.rowsBottomUp ? input.chartRows - (tile.row + k) : tile.row + k);
  const bits = input.gridBits && input.gridBits.length >= 41 ? input.gridBits : null;
  const shiftX = bits && input.offset !== 'rows' ? Math.min(0.2, 0.03 * cw) : 0;
  const shiftY = bits && input.offset !== 'columns' ? Math.min(0.2, 0.03 * ch) : 0;
  for (let k = 1; k < tile.cols; k++) {
    const major = colNumber(k) % 10 === 0;
    if (!major && !minorShown) continue;
    const moved = major || !bits ? 0 : (bits[k % 41] ? shiftX : -shiftX);
    const x = box.x + k * cw + moved;
    surface.line(x, box.y, x, box.y + box.h, major ? INK.major : input.minorColour, major ? input.weights.major : input.weights.minor);
  }
  for (let k = 1; k < tile.rows; k++) {
    const major = rowNumber(k) % 10 === 0;
    if (!major && !minorShown) continue;
    const moved = major || !bits ? 0 : (bits[(k + 20) % 41] ? shiftY : -shiftY);
    const y = box.y + k * ch + moved;
    surface.line(box.x, y, box.x + box.w, y, major ? INK.major : input.minorColour, major ? input.weights.major : input.weights.minor);
  }
}

function paintNumbers(surface: PageSurface, input: TileInput, box: TileBox): void {
  const { tile, cellWidth: cw, cellHeight: ch, fonts } = input;
  const rowOf = (r: number) => (input.rowsBottomUp ? input.chartRows - (tile.row + r) : tile.row + r + 1);
  const colOf = (c: number) => (input.colsRightToLeft ? input.chartCols - (tile.col + c) : tile.col + c + 1);
  const rowStep = input.compact ? 10 : numberStep(ch);
  for (let r = 0; r < tile.rows; r++) {
    const n = rowOf(r);
    if (n % rowStep !== 0 && !(n === 1 && rowStep <= 5)) continue;
    const baseline = box.y + (r + 0.5) * ch + 0.35 * NUMBER_SIZE;
    drawText(surface, fonts, String(n), box.x - 3, baseline, 'mono', NUMBER_SIZE, INK.muted, 'right');
    if (!input.compact) drawText(surface, fonts, String(n), box.x + box.w + 3, baseline, 'mono', NUMBER_SIZE, INK.muted, 'left');
  }
  const widest = measureText(fonts, String(Math.max(input.chartCols, 1)), 'mono', NUMBER_SIZE) + 3;
  const colStep = input.compact ? 10 : numberStep(cw, widest);
  for (let c = 0; c < tile.cols; c++) {
    const n = colOf(c);
    if (n % colStep !== 0 && !(n === 1 && colStep <= 5)) continue;
    const x = box.x + (c + 0.5) * cw;
    drawText(surface, fonts, String(n), x, box.y - 3, 'mono', NUMBER_SIZE, INK.muted, 'center');
    if (!input.compact) drawText(surface, fonts, String(n), x, box.y + box.h + 8, 'mono', NUMBER_SIZE, INK.muted, 'center');
  }
}
