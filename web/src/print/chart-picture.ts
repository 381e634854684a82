/**
 * The chart alone as one picture, painted as the printed chart page paints
 * it: 10 layout units a row (10 × the cell aspect a column), row and column
 * numbers in the gutters, and for mosaic crafts the notes a reader needs
 * under the chart. The page is sized from the chart rather than from paper.
 */
import { defaultCanvasFactory } from '../render/renderer';
import type { CanvasFactory, CanvasLike } from '../render/types';
import { CanvasSurface, renderPrintPage, type SurfaceContext } from './canvas-surface';
import { INK } from './print-ink';
import { layoutPrintDocument, type PrintDocument, type PrintDocumentInput } from './print-document';
import { drawText, wrapText } from './print-text';

export const POSTER_ROW_UNITS = 10;
export const POSTER_MAX_PIXELS = 16_777_216;
export const POSTER_MAX_SIDE = 16_384;
const NOTE_SIZE = 8;
const NOTE_LEADING = 11;

export interface PosterLayout { document: PrintDocument; width: number; height: number; notes: string[]; notesTop: number }

/** The poster page of the chart: its size in layout units and the notes under it. */
export function posterLayout(input: PrintDocumentInput): PosterLayout {
  const base = layoutPrintDocument({ ...input, poster: true });
  const { pattern, wording, fonts } = input;
  const { cols, rows, cellAspect, offset } = pattern.grid;
  const aspect = Number.isFinite(cellAspect) && cellAspect > 0 ? cellAspect : 1;
  const cw = POSTER_ROW_UNITS * aspect, ch = POSTER_ROW_UNITS;
  const side = base.chart.rowGutter, top = base.chart.colGutter;
  const chartW = cols * cw + (offset === 'rows' ? cw / 2 : 0), chartH = rows * ch + (offset === 'columns' ? ch / 2 : 0);
  const width = Math.max(1, chartW + 2 * side);
  const mosaic = pattern.craft === 'mosaicOverlay' || pattern.craft === 'mosaicInset';
  const notes = mosaic
    ? [wording.mosaicDisclosure(), wording.mosaicConventions()].flatMap((text) => ['', ...wrapText(fonts, text, 'sans', NOTE_SIZE, width - 2 * side).map((l) => l.text)]).slice(1)
    : [];
  const notesTop = top + chartH + top;
  const height = Math.max(1, notesTop + (notes.length ? notes.length * NOTE_LEADING + side : 0));
  const tile = { index: 0, pageRow: 0, pageCol: 0, col: 0, row: 0, cols, rows, bandLeft: 0, bandRight: 0, bandTop: 0, bandBottom: 0 };
  const document: PrintDocument = {
    ...base, width, height,
    chart: { ...base.chart, area: { x: side, y: top, w: chartW, h: chartH } },
    pagination: { ...base.pagination, cellWidth: cw, cellHeight: ch, pagesAcross: 1, pagesDown: 1, tiles: [tile] },
    pages: cols > 0 && rows > 0 ? [{ kind: 'poster', tile }] : [],
  };
  return { document, width, height, notes, notesTop };
}

/** The scale: cellPx / 10, lowered under the pixel and side limits; `downscaled` when lowered. */
export function posterScale(width: number, height: number, cellPx: number): { scale: number; downscaled: boolean } {
  const asked = Math.max(0.01, cellPx) / POSTER_ROW_UNITS;
  const fits = (s: number) => Math.round(width * s) * Math.round(height * s) <= POSTER_MAX_PIXELS
    && Math.round(width * s) <= POSTER_MAX_SIDE && Math.round(height * s) <= POSTER_MAX_SIDE;
  if (fits(asked)) return { scale: asked, downscaled: false };
  const largest = Math.min(Math.sqrt(POSTER_MAX_PIXELS / (width * height)), POSTER_MAX_SIDE / width, POSTER_MAX_SIDE / height);
  return { scale: largest * 0.999, downscaled: true };
}

/** The chart painted as one picture at cellPx pixels a row (less when too large). */
export function paintPosterPicture(input: PrintDocumentInput, cellPx: number, canvasFactory: CanvasFactory = defaultCanvasFactory()):
  { canvas: CanvasLike; width: number; height: number; downscaled: boolean } {
  const layout = posterLayout(input);
  const { scale, downscaled } = posterScale(layout.width, layout.height, cellPx);
  const canvas = renderPrintPage(layout.document, 0, { scale, canvasFactory });
  if (layout.notes.length) {
    const ctx = canvas.getContext('2d') as unknown as SurfaceContext;
    ctx.save();
    const surface = new CanvasSurface(ctx, scale, input.fonts, canvasFactory);
    layout.notes.forEach((line, i) => {
      if (line) drawText(surface, input.fonts, line, layout.document.chart.area.x, layout.notesTop + (i + 1) * NOTE_LEADING, 'sans', NOTE_SIZE, INK.black);
    });
    ctx.restore();
  }
  return { canvas, width: canvas.width, height: canvas.height, downscaled };
}
