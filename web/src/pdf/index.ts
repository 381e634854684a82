// The PDF layer: opening documents within fixed limits, drawing pages within
// the canvas limits, telling drawn pages from scans and listing pages.
export { PdfOpenError, ChartPdfError, asChartPdfError, type PdfOpenReason, type ChartPdfReason } from './errors';
export { canvasScale, thumbnailScale, LARGEST_PDF_BYTES, MOST_PAGES, THUMBNAILS_RENDERED } from './limits';
export { openPdfDocument, closePdf } from './open';
export { renderPage, renderPageForReading, pageKind, countOperators, kindFromCounts, freeCanvas, domCanvas, type CanvasMaker, type RenderOptions, type RenderedSize } from './render';
export { listPages, LIST_CANCELLED } from './pages';
export type { OpenedPdf, PageKind, PageListEntry, PagePixels, PdfPage, PdfLibrary } from './types';
