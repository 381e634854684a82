// The chart's preview picture: every square filled with its colour on the
// chart backdrop, no grid lines, border or symbols, the longer side fitted to
// 256 pixels with the chart's proportions kept.

import type { Pattern } from '../core';
import { encodePngRgb } from './png-encode';

const SIDE = 256;
const BACKDROP = { r: 255, g: 255, b: 255 };

export function thumbnailSize(grid: Pattern['grid']): { width: number; height: number; cellW: number; cellH: number } {
  const aspect = grid.cellAspect;
  const cellH = Math.min(SIDE / Math.max(1, grid.cols * aspect), SIDE / Math.max(1, grid.rows));
  const cellW = cellH * aspect;
  const cols = grid.cols + (grid.offset === 'rows' ? 0.5 : 0);
  const rows = grid.rows + (grid.offset === 'columns' ? 0.5 : 0);
  return {
    width: Math.max(1, Math.round(cols * cellW)),
    height: Math.max(1, Math.round(rows * cellH)),
    cellW,
    cellH,
  };
}

/** PNG bytes of the chart's thumbnail, or null when it cannot be drawn. */
export function renderChartThumbnail(pattern: Pattern): Uint8Array | null {
  try {
    const { grid, cells } = pattern;
    const { width, height, cellW, cellH } = thumbnailSize(grid);
    if (!Number.isFinite(cellW) || !Number.isFinite(cellH) || cellW <= 0 || cellH <= 0) return null;
    const colour = new Map<number, { r: number; g: number; b: number }>();
    for (const e of pattern.palette) colour.set(e.key, e.rgb);
    const rgb = new Uint8Array(width * height * 3);
    for (let y = 0; y < height; y++) {
      for (let x = 0; x < width; x++) {
        let row: number;
        let col: number;
        if (grid.offset === 'columns') {
          col = Math.floor((x + 0.5) / cellW);
          row = Math.floor((y + 0.5 - (col % 2 === 1 ? cellH / 2 : 0)) / cellH);
        } else {
          row = Math.floor((y + 0.5) / cellH);
          col = Math.floor((x + 0.5 - (grid.offset === 'rows' && row % 2 === 1 ? cellW / 2 : 0)) / cellW);
        }
        const inside = col >= 0 && col < grid.cols && row >= 0 && row < grid.rows;
        const c = (inside && colour.get(cells[row * grid.cols + col])) || BACKDROP;
        const p = (y * width + x) * 3;
        rgb[p] = c.r;
        rgb[p + 1] = c.g;
        rgb[p + 2] = c.b;
      }
    }
    return encodePngRgb(width, height, rgb);
  } catch {
    return null;
  }
}
