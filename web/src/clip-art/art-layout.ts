/** Where a drawing's opaque box lands in a stamp of a given width and/or height, keeping the chart's square shape. */
import type { Placement } from '../photo';

/** Charts have at most this many columns and rows. */
export const STAMP_LIMIT = 2000;

export interface ArtLayout {
  cols: number;
  rows: number;
  /** The drawing's part of the stamp when it is narrower or flatter than the box; else null. */
  place: Placement | null;
}

const clampCells = (n: number) => Math.min(STAMP_LIMIT, Math.max(1, Math.round(n)));

function checkedSide(name: 'width' | 'height', value: unknown): number | undefined {
  if (value === undefined) return undefined;
  if (typeof value !== 'number' || !Number.isInteger(value) || value < 1 || value > STAMP_LIMIT) {
    throw new RangeError(`${name} must be an integer 1..${STAMP_LIMIT} (got ${String(value)}).`);
  }
  return value;
}

/**
 * `box` is the opaque part in picture pixels; `aspect` a square's width over
 * its height. With both sides the drawing is centred across the box's longer
 * free direction when it would leave more than one spare cell.
 */
export function artLayout(box: { width: number; height: number }, aspect: number, size: { width?: number; height?: number }): ArtLayout {
  const width = checkedSide('width', size.width);
  const height = checkedSide('height', size.height);
  const w = box.width, h = box.height, a = aspect;
  if (width !== undefined && height !== undefined) {
    if (!(w > 0 && h > 0 && a > 0)) return { cols: width, rows: height, place: null };
    const narrowCols = clampCells((height * w) / (h * a));
    if (narrowCols < width - 1) {
      return { cols: width, rows: height, place: { col: Math.floor((width - narrowCols) / 2), row: 0, cols: narrowCols, rows: height } };
    }
    const flatRows = clampCells((width * a * h) / w);
    if (flatRows < height - 1) {
      return { cols: width, rows: height, place: { col: 0, row: Math.floor((height - flatRows) / 2), cols: width, rows: flatRows } };
    }
    return { cols: width, rows: height, place: null };
  }
  if (width !== undefined) return { cols: width, rows: clampCells((width * a * h) / w), place: null };
  if (height !== undefined) return { cols: clampCells((height * w) / (h * a)), rows: height, place: null };
  throw new RangeError('artLayout needs a width, a height, or both.');
}
