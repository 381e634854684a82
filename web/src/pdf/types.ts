/** The part of PDF.js the layer uses, written out so that tests can stand in for it. */
export interface PdfViewport { width: number; height: number }

export interface PdfRenderTask { promise: Promise<unknown>; cancel(): void }

export interface PdfPage {
  getViewport(options: { scale: number }): PdfViewport;
  render(options: { canvas: HTMLCanvasElement | null; canvasContext: CanvasRenderingContext2D; viewport: PdfViewport; background?: string }): PdfRenderTask;
  getOperatorList(): Promise<{ fnArray: ArrayLike<number> }>;
  cleanup(): unknown;
}

export interface PdfDocumentProxy {
  numPages: number;
  getPage(n: number): Promise<PdfPage>;
  getMetadata(): Promise<{ info?: unknown }>;
}

export interface PdfLoadingTask { promise: Promise<PdfDocumentProxy>; destroy(): Promise<void> | void }

export interface PdfLibrary {
  getDocument(options: Record<string, unknown>): PdfLoadingTask;
  OPS: Record<string, number>;
}

export interface OpenedPdf {
  doc: PdfDocumentProxy;
  pages: number;
  title: string;
  /** The loading task, destroyed by `closePdf`. */
  task: PdfLoadingTask;
  ops: Record<string, number>;
}

export type PageKind = 'drawn' | 'scanned';

export interface PagePixels { width: number; height: number; data: Uint8ClampedArray }

export interface PageListEntry { index: number; kind: PageKind; thumb: PagePixels }
