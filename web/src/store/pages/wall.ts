// The pack wall's arithmetic: its size tiles, which size each graphic draws
// at a size index, the number of columns that fit, and how large a drawing
// may be.
import { cellAspect, defaultGauge } from '../../core';
import type { GraphicPackInfo } from '../catalogue-schema';

export const SIZE_WORDS = ['small', 'medium', 'large', 'extraLarge'] as const;

/** The crafts a wall can be shown in, in tile order. */
export const WALL_CRAFTS = ['crossStitch', 'c2c', 'graphghan', 'knitStranded'] as const;
export type WallCraft = (typeof WALL_CRAFTS)[number];

/** The width over height of one cell of the craft at its usual gauge; cross stitch is square. */
export const craftAspect = (craft: WallCraft): number => {
  if (craft === 'crossStitch') return 1;
  const g = defaultGauge(craft);
  return g ? cellAspect(g) : 1;
};

export interface SizeTile {
  index: number;
  /** "small" … "extraLarge"; the last word for any further index. */
  word: (typeof SIZE_WORDS)[number];
  /** The largest cols of any graphic at this index. */
  cols: number;
}

/** One tile per size index of any graphic; a graphic with fewer sizes counts with its last. */
export function sizeTiles(graphics: GraphicPackInfo['graphics']): SizeTile[] {
  const count = Math.max(0, ...graphics.map((g) => g.sizes.length));
  return Array.from({ length: count }, (_, index) => ({
    index,
    word: SIZE_WORDS[Math.min(index, SIZE_WORDS.length - 1)]!,
    cols: Math.max(...graphics.map((g) => g.sizes[drawnSize(g.sizes.length, index)]!.cols)),
  }));
}

/** The size index a wall opens at: the second when there is one. */
export const firstSizeIndex = (tiles: readonly SizeTile[]): number => (tiles.length > 1 ? 1 : 0);

/** The size a graphic of `sizes` sizes draws at a wall index: its last when it has fewer. */
export const drawnSize = (sizes: number, index: number): number => Math.max(0, Math.min(index, sizes - 1));

const GAP = 10;
const MIN_COLUMN = 56;
/** Below each drawing: its caption. */
const CAPTION = 36;

/**
 * The wall's columns for a pane of width × height holding `tiles` tiles: the
 * first of 3 to 6 whose columns are at least 56 pixels and whose rows all fit
 * the height, else by width alone.
 */
export function wallColumns(width: number, height: number, tiles: number): number {
  for (const n of [3, 4, 5, 6]) {
    const column = (width - GAP * (n - 1)) / n;
    if (column < MIN_COLUMN) continue;
    const rows = Math.ceil(tiles / n);
    const needed = rows * (column + CAPTION) + Math.max(0, rows - 1) * GAP;
    if (needed <= height) return n;
  }
  if (width > 640) return 5;
  if (width > 400) return 4;
  return 3;
}

/** The largest side of one drawing on a wall of that many columns. */
export function wallDrawingSize(width: number, columns: number): number {
  const column = (width - GAP * (columns - 1)) / columns;
  return Math.max(48, Math.floor(column) - 12);
}

/** A craft tile's picture: a small grid of cells of the craft's aspect (width over height), its larger side `box` pixels. */
export function craftTileGrid(aspect: number, box = 24, cells = 3): { cols: number; rows: number; cellWidth: number; cellHeight: number } {
  const a = Number.isFinite(aspect) && aspect > 0 ? aspect : 1;
  const cellHeight = box / (cells * Math.max(a, 1));
  return { cols: cells, rows: cells, cellWidth: cellHeight * a, cellHeight };
}
