/** The fixed bounds of the PDF layer and the canvas arithmetic that keeps renders inside the web view's limits. */
export const LARGEST_PDF_BYTES = 268_435_456;
export const MOST_PAGES = 5000;
export const CANVAS_AREA = 16_777_216;
export const CANVAS_SIDE = 16_384;
export const CANVAS_SHRINK = 0.999;
export const READING_SCALE = { drawn: 4, scanned: 2.5 } as const;
export const LEAST_READING_SCALE = 0.75;
export const THUMBNAILS_RENDERED = 400;
export const YIELD_EVERY = 8;
export const PAGE_BACKGROUND = '#ffffff';
export const TITLE_LENGTH = 120;

/** 1 when a canvas of this size can be drawn at full scale, else the factor that brings it inside the limits. */
export function canvasScale(width: number, height: number): number {
  if (width * height <= CANVAS_AREA && width <= CANVAS_SIDE && height <= CANVAS_SIDE) return 1;
  return Math.min(Math.sqrt(CANVAS_AREA / (width * height)), CANVAS_SIDE / width, CANVAS_SIDE / height) * CANVAS_SHRINK;
}

/** Pixels per point of a page's thumbnail. */
export function thumbnailScale(widthPt: number, heightPt: number): number {
  return Math.min(0.35, 320 / Math.max(1, widthPt, heightPt));
}
