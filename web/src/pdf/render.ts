/** Drawing PDF pages onto canvases within the canvas limits, and telling drawn pages from scans. */
import { ChartPdfError } from './errors';
import { canvasScale, LEAST_READING_SCALE, PAGE_BACKGROUND, READING_SCALE } from './limits';
import type { PageKind, PagePixels, PdfPage } from './types';

export interface RenderOptions { scale: number; dpr?: number; background?: string }
export interface RenderedSize { width: number; height: number; pixelsPerPoint: number }

/** Makes the canvases the layer draws on; tests give their own. */
export type CanvasMaker = () => HTMLCanvasElement;
export const domCanvas: CanvasMaker = () => document.createElement('canvas');

/** Draws a page; the canvas's CSS size follows the page at `scale`, its pixels at scale × dpr, shrunk when too large. */
export function renderPage(page: PdfPage, canvas: HTMLCanvasElement, options: RenderOptions): { done: Promise<RenderedSize>; cancel: () => void } {
  const dpr = options.dpr ?? 1;
  const full = page.getViewport({ scale: options.scale * dpr });
  const cssWidth = Math.max(1, Math.round(full.width / dpr));
  const cssHeight = Math.max(1, Math.round(full.height / dpr));
  const shrink = canvasScale(full.width, full.height);
  const viewport = shrink < 1 ? page.getViewport({ scale: options.scale * dpr * shrink }) : full;
  const size = shrink < 1 ? Math.floor : Math.round;
  canvas.width = Math.max(1, size(viewport.width));
  canvas.height = Math.max(1, size(viewport.height));
  if (canvas.style) {
    canvas.style.width = `${cssWidth}px`;
    canvas.style.height = `${cssHeight}px`;
  }
  const context = canvas.getContext('2d');
  if (!context) return { done: Promise.reject(new Error('no drawing context')), cancel: () => undefined };
  const task = page.render({ canvas, canvasContext: context, viewport, background: options.background ?? PAGE_BACKGROUND });
  const done = task.promise.then(() => ({ width: cssWidth, height: cssHeight, pixelsPerPoint: options.scale * dpr * shrink }));
  return { done, cancel: () => task.cancel() };
}

export interface OperatorCounts { images: number; paths: number; texts: number }

const IMAGE_OPS = ['paintImageXObject', 'paintInlineImageXObject', 'paintImageMaskXObject'];
const PATH_OPS = ['constructPath', 'fill', 'eoFill', 'stroke', 'fillStroke'];
const TEXT_OPS = ['showText', 'showSpacedText'];

export function countOperators(fnArray: ArrayLike<number>, ops: Record<string, number>): OperatorCounts {
  const codes = (names: string[]) => new Set(names.map((n) => ops[n]).filter((c) => c !== undefined));
  const images = codes(IMAGE_OPS);
  const paths = codes(PATH_OPS);
  const texts = codes(TEXT_OPS);
  const counts = { images: 0, paths: 0, texts: 0 };
  for (let i = 0; i < fnArray.length; i++) {
    const op = fnArray[i]!;
    if (images.has(op)) counts.images++;
    else if (paths.has(op)) counts.paths++;
    else if (texts.has(op)) counts.texts++;
  }
  return counts;
}

/** A page is a scan when it holds a picture and little vector drawing or text. */
export function kindFromCounts(c: OperatorCounts): PageKind {
  return c.images >= 1 && c.paths < 20 && c.texts < 10 ? 'scanned' : 'drawn';
}

export async function pageKind(page: PdfPage, ops: Record<string, number>): Promise<PageKind> {
  const list = await page.getOperatorList();
  return kindFromCounts(countOperators(list.fnArray, ops));
}

/** Frees a canvas's pixels at once rather than waiting for the collector. */
export function freeCanvas(canvas: HTMLCanvasElement): void {
  canvas.width = 0;
  canvas.height = 0;
}

function releasePage(page: PdfPage): void {
  try {
    page.cleanup();
  } catch {
    // Nothing held.
  }
}

/** Draws a page on a fresh white canvas and answers its pixels; the canvas and page resources are freed whatever happens. */
export async function pagePixels(page: PdfPage, scale: number, makeCanvas: CanvasMaker): Promise<PagePixels | null> {
  const canvas = makeCanvas();
  try {
    const context = canvas.getContext('2d');
    if (!context) return null;
    const { done } = renderPage(page, canvas, { scale, background: PAGE_BACKGROUND });
    await done;
    const image = context.getImageData(0, 0, canvas.width, canvas.height);
    return { width: image.width, height: image.height, data: image.data };
  } finally {
    freeCanvas(canvas);
    releasePage(page);
  }
}

/** The page as the chart reader wants it: 4 pixels per point for drawn pages, 2.5 for scans. */
export async function renderPageForReading(page: PdfPage, kind: PageKind, makeCanvas: CanvasMaker = domCanvas): Promise<PagePixels> {
  const scale = READING_SCALE[kind];
  const viewport = page.getViewport({ scale });
  if (scale * canvasScale(viewport.width, viewport.height) < LEAST_READING_SCALE) {
    releasePage(page);
    throw new ChartPdfError('tooLarge');
  }
  let pixels: PagePixels | null;
  try {
    pixels = await pagePixels(page, scale, makeCanvas);
  } catch {
    throw new ChartPdfError('unexpected');
  }
  if (!pixels) throw new ChartPdfError('unexpected');
  return pixels;
}
