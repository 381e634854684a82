/**
 * Printed documents to one PDF: every page of every document in order, each
 * with its own document's page size, the fonts of the first document, and
 * the buyer's mark of the first marked document in the file's metadata.
 */
import { PRODUCT_NAME } from '../strings';
import type { PageSurface } from './page-surface';
import type { PrintFonts } from './pdf-page';
import { JobCancelled, writePdf, type PdfInfo, type WritePdfOptions } from './write-pdf';

export interface BuyerMarkFacts {
  token: string;
  /** The XMP packet that carries the mark. */
  metadataXml: string;
}

/** What the PDF export needs to know of a print document. */
export interface ExportableDocument {
  title: string;
  designer: string;
  /** Page size in points. */
  width: number;
  height: number;
  pageCount: number;
  fonts: PrintFonts;
  buyerMark?: BuyerMarkFacts | null;
}

export interface ExportPdfOptions<D extends ExportableDocument> {
  paint(document: D, pageIndex: number, surface: PageSurface): void | Promise<void>;
  info: Partial<PdfInfo> & { creationDate: Date };
  deflate?: WritePdfOptions['deflate'];
  onPage?: WritePdfOptions['onPage'];
}

export const BUYER_MARK_KEY = 'QuilloraBuyerMark';

export async function exportPrintPdf<D extends ExportableDocument>(documents: D | readonly D[], options: ExportPdfOptions<D>): Promise<Uint8Array> {
  const list: readonly D[] = Array.isArray(documents) ? documents : [documents as D];
  const first = list[0];
  if (!first) throw new Error('Cannot export a PDF without a print document.');
  const pages = list.flatMap((document) => Array.from({ length: document.pageCount }, (_, index) => ({
    width: document.width,
    height: document.height,
    draw: (surface: PageSurface) => options.paint(document, index, surface),
  })));
  const mark = list.find((d) => d.buyerMark)?.buyerMark ?? null;
  const info: PdfInfo = { title: first.title, author: first.designer, ...options.info };
  if (mark) info.custom = { ...info.custom, [BUYER_MARK_KEY]: mark.token };
  return writePdf(pages, first.fonts, {
    info,
    ...(options.deflate !== undefined ? { deflate: options.deflate } : {}),
    ...(options.onPage ? { onPage: options.onPage } : {}),
    ...(mark ? { metadataXml: mark.metadataXml } : {}),
  });
}

/** The information the export flows give every file they write. */
export function exportInfo(now: Date, lang: string): Pick<PdfInfo, 'creator' | 'producer' | 'creationDate' | 'lang'> {
  return { creator: PRODUCT_NAME, producer: PRODUCT_NAME, creationDate: now, lang };
}

/**
 * The page callback of an export the user can cancel: reports the page done
 * (counting from 1), lets the page repaint once, then stops with
 * `JobCancelled` when the user has cancelled.
 */
export function cancellablePageProgress(
  report: (done: number, total: number) => void,
  cancelled: () => boolean,
): (index: number, total: number) => Promise<void> {
  return async (index, total) => {
    report(index + 1, total);
    await new Promise<void>((resolve) => setTimeout(resolve, 0));
    if (cancelled()) throw new JobCancelled();
  };
}
