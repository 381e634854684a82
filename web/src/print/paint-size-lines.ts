/**
 * Size lines on a chart tile, for charts printed in several sizes: each
 * size's outline clipped to the tile, drawn over a white halo so it shows on
 * any colour, and its label in the room kept right of and below the grid
 * with a leader line to where the outline leaves the tile.
 */
import { clipSegment } from './paint-chart-objects';
import type { PageSurface } from './page-surface';
import type { ChartTile } from './paginate-chart';
import type { PrintFonts } from './pdf-page';
import { INK } from './print-ink';
import { drawText, fitText, measureText } from './print-text';

export const SIZE_LABEL = { size: 6, gap: 3, height: 8, bottom: 12, heading: 11 } as const;

export interface PrintSizeLine {
  label: string;
  /** Cell-edge segments in whole cells of the chart: x0, y0, x1, y1. */
  segments: readonly (readonly [number, number, number, number])[];
  width: number;
  dash: readonly number[];
}

/** The room labels take right of the grid: the widest label, at most a sixth of the area. */
export function sizeLabelGutterFor(fonts: PrintFonts, lines: readonly PrintSizeLine[], areaWidth: number): number {
  const widest = lines.reduce((w, l) => Math.max(w, measureText(fonts, l.label, 'sansBold', SIZE_LABEL.size)), 0);
  return Math.min(widest + 2 * SIZE_LABEL.gap, areaWidth / 6);
}

interface SizeLinesInput {
  fonts: PrintFonts;
  lines: readonly PrintSizeLine[];
  tile: ChartTile;
  cellWidth: number;
  cellHeight: number;
  box: { x: number; y: number; w: number; h: number };
  /** The label room right of the grid. */
  gutter: number;
  /** The number gutters the labels stay clear of. */
  rowGutter: number;
  colGutter: number;
}

export function paintSizeLines(surface: PageSurface, input: SizeLinesInput): void {
  const { tile, cellWidth: cw, cellHeight: ch, box, fonts } = input;
  const right: { x: number; y: number; label: string }[] = [];
  const bottom: { x: number; label: string }[] = [];
  const [left, top, far, foot] = [tile.col, tile.row, tile.col + tile.cols, tile.row + tile.rows];
  for (const line of input.lines) {
    // The label points at the line's right-most point in this tile.
    let anchor: { x: number; y: number } | null = null;
    for (const segment of line.segments) {
      const clipped = clipSegment(segment[0], segment[1], segment[2], segment[3], left, top, far, foot);
      if (!clipped) continue;
      const [x0, y0, x1, y1] = clipped;
      if (x0 === x1 && y0 === y1) continue;
      const at = (x: number, y: number) => [box.x + (x - left) * cw, box.y + (y - top) * ch] as const;
      const [ax, ay] = at(x0, y0);
      const [bx, by] = at(x1, y1);
      surface.line(ax, ay, bx, by, INK.white, line.width + 0.8);
      surface.line(ax, ay, bx, by, INK.black, line.width, line.dash);
      for (const [x, y] of [[ax, ay], [bx, by]] as const) {
        if (!anchor || x > anchor.x || (x === anchor.x && y < anchor.y)) anchor = { x, y };
      }
    }
    if (anchor) right.push({ ...anchor, label: line.label });
  }
  // Labels stand apart from each other, inside the right and bottom room.
  right.sort((a, b) => a.y - b.y);
  let nextY = box.y + SIZE_LABEL.size;
  const labelX = box.x + box.w + input.rowGutter;
  for (const { x, y, label } of right) {
    const baseline = Math.max(y + SIZE_LABEL.size / 2, nextY);
    // When the right room is full the label goes below the grid.
    if (baseline > box.y + box.h + SIZE_LABEL.bottom) { bottom.push({ x, label }); continue; }
    nextY = baseline + SIZE_LABEL.height;
    surface.line(x, y, labelX - 1, baseline - SIZE_LABEL.size / 3, INK.ink, 0.4);
    drawText(surface, fonts, fitText(fonts, label, 'sansBold', SIZE_LABEL.size, input.gutter - SIZE_LABEL.gap), labelX, baseline, 'sansBold', SIZE_LABEL.size, INK.ink);
  }
  bottom.sort((a, b) => a.x - b.x);
  let nextX = box.x;
  const baseline = box.y + box.h + input.colGutter + SIZE_LABEL.size + 2;
  for (const { x, label } of bottom) {
    const text = fitText(fonts, label, 'sansBold', SIZE_LABEL.size, box.w / 3);
    const width = measureText(fonts, text, 'sansBold', SIZE_LABEL.size);
    const start = Math.max(x - width / 2, nextX);
    if (start + width > box.x + box.w + input.rowGutter + input.gutter) break;
    nextX = start + width + SIZE_LABEL.gap;
    surface.line(x, box.y + box.h, start + width / 2, baseline - SIZE_LABEL.size, INK.ink, 0.4);
    drawText(surface, fonts, text, start, baseline, 'sansBold', SIZE_LABEL.size, INK.ink);
  }
}
