/**
 * A chart shown as worn: where each outer edge of the chart sits on the
 * body (left and right with an arrow pointing off the edge) and the fold
 * lines with their labels below the grid.
 */
import type { PageSurface } from './page-surface';
import type { ChartTile } from './paginate-chart';
import type { PrintFonts } from './pdf-page';
import { INK } from './print-ink';
import { drawText, fitText } from './print-text';

const LABEL_SIZE = 7;
const FOLD_DASH = [4, 3] as const;

export interface AsWornChart {
  /** Construction labels of the chart's outer edges. */
  edges: { top?: string; bottom?: string; left?: string; right?: string };
  /** Fold lines between columns (`col`) or rows (`row`), at a cell boundary. */
  folds: readonly { axis: 'col' | 'row'; at: number; label: string }[];
}

interface AsWornInput {
  fonts: PrintFonts;
  asWorn: AsWornChart;
  tile: ChartTile;
  chartCols: number;
  chartRows: number;
  cellWidth: number;
  cellHeight: number;
  box: { x: number; y: number; w: number; h: number };
  /** The gutters the numbers take; the labels go beyond them. */
  rowGutter: number;
  colGutter: number;
}

export function paintAsWorn(surface: PageSurface, input: AsWornInput): void {
  const { fonts, asWorn, tile, box, colGutter, rowGutter } = input;
  const { edges } = asWorn;
  const text = (label: string, x: number, y: number, width: number, align: 'left' | 'center' | 'right') =>
    drawText(surface, fonts, fitText(fonts, label, 'sansBold', LABEL_SIZE, width), x, y, 'sansBold', LABEL_SIZE, INK.ink, align);
  const mid = box.x + box.w / 2;
  // The as-worn room is the outer 30 points of the column gutter.
  if (edges.top && tile.row === 0) text(edges.top, mid, box.y - colGutter + LABEL_SIZE + 4, box.w, 'center');
  if (edges.bottom && tile.row + tile.rows === input.chartRows) text(edges.bottom, mid, box.y + box.h + colGutter - 4, box.w, 'center');
  const midY = box.y + box.h / 2;
  if (edges.left && tile.col === 0) text(`← ${edges.left}`, box.x - rowGutter, midY - LABEL_SIZE, box.w / 2, 'right');
  if (edges.right && tile.col + tile.cols === input.chartCols) text(`${edges.right} →`, box.x + box.w + rowGutter, midY - LABEL_SIZE, box.w / 2, 'left');
  let labelY = box.y + box.h + colGutter - 4 - (edges.bottom ? LABEL_SIZE + 3 : 0);
  for (const fold of asWorn.folds) {
    if (fold.axis === 'col') {
      if (fold.at <= tile.col || fold.at >= tile.col + tile.cols) continue;
      const x = box.x + (fold.at - tile.col) * input.cellWidth;
      surface.line(x, box.y, x, box.y + box.h, INK.major, 0.8, FOLD_DASH);
      text(fold.label, x, labelY, box.w / 2, 'center');
    } else {
      if (fold.at <= tile.row || fold.at >= tile.row + tile.rows) continue;
      const y = box.y + (fold.at - tile.row) * input.cellHeight;
      surface.line(box.x, y, box.x + box.w, y, INK.major, 0.8, FOLD_DASH);
      text(fold.label, box.x, labelY, box.w, 'left');
    }
    labelY -= LABEL_SIZE + 2;
  }
}
