// The picture smart selection looks at when it looks at the chart: every
// square drawn as a block of its colour, empty squares white, the longer side
// near 1024 pixels (the encoder's frame) and never above 3000.
import type { PaletteEntry } from '../core';
import { fnv1aBytes, fnv1aWords } from '../core/fnv1a';
import type { PictureData } from '../services';

const FRAME_SIDE = 1024;
const LARGEST_SIDE = 3000;

export interface ChartLook {
  cols: number;
  rows: number;
  cells: ArrayLike<number>;
  palette: readonly Pick<PaletteEntry, 'key' | 'rgb'>[];
}

/** 32-bit FNV-1a over the squares (two bytes each) and the palette's keys and colours. */
export function chartHash(chart: ChartLook): number {
  let h = fnv1aWords([chart.cols, chart.rows]);
  h = fnv1aWords(chart.cells, h);
  for (const p of chart.palette) h = fnv1aBytes([p.rgb.r, p.rgb.g, p.rgb.b], fnv1aWords([p.key], h));
  return h;
}

/** Pixels per square: whole squares up to the frame's side, fewer than one only for charts wider than the largest side. */
export function pixelsPerSquare(cols: number, rows: number): number {
  const longer = Math.max(cols, rows, 1);
  if (longer > LARGEST_SIDE) return LARGEST_SIDE / longer;
  return Math.max(1, Math.floor(FRAME_SIDE / longer));
}

export function chartPicture(chart: ChartLook): PictureData & { data: Uint8Array } {
  const { cols, rows, cells } = chart;
  const scale = pixelsPerSquare(cols, rows);
  const width = Math.max(1, Math.round(cols * scale));
  const height = Math.max(1, Math.round(rows * scale));
  const colours = new Map<number, number>();
  for (const p of chart.palette) colours.set(p.key, (p.rgb.r << 16) | (p.rgb.g << 8) | p.rgb.b);
  const data = new Uint8Array(width * height * 4);
  for (let y = 0; y < height; y++) {
    const row = Math.min(rows - 1, Math.floor(y / scale));
    for (let x = 0; x < width; x++) {
      const col = Math.min(cols - 1, Math.floor(x / scale));
      const rgb = colours.get(cells[row * cols + col]!) ?? 0xffffff;
      const o = (y * width + x) * 4;
      data[o] = rgb >>> 16;
      data[o + 1] = (rgb >>> 8) & 0xff;
      data[o + 2] = rgb & 0xff;
      data[o + 3] = 255;
    }
  }
  return { width, height, data };
}
