/**
 * One buyer's copy as a PDF: the print documents laid out again with the
 * buyer's mark, written with only the title in the file's information (no
 * author, creator or producer), so the copy says nothing the page does not.
 */
import { exportPrintPdf, type ExportPdfOptions } from '../export-print-pdf';
import { paintPrintPage } from '../paint-print-page';
import type { PrintFonts } from '../pdf-page';
import type { PrintDocument, PrintDocumentInput } from '../print-document';
import type { PrintWording } from '../print-wording';
import { prepareBuyerMark, type MarkPlan } from './mark';

/** A document's layout input with the buyer's mark placed. */
export function withBuyerMark(input: PrintDocumentInput, plan: MarkPlan, wording: Pick<PrintWording, 'licensedTo'>, fonts: Pick<PrintFonts, 'sans'>): PrintDocumentInput {
  return { ...input, buyerMark: prepareBuyerMark(plan, wording, fonts) };
}

export async function buyerCopyPdf(
  documents: readonly PrintDocument[],
  title: string,
  options: { now: Date; deflate?: ExportPdfOptions<never>['deflate']; onPage?: ExportPdfOptions<never>['onPage'] },
): Promise<Uint8Array> {
  const exportable = documents.map((d) => ({ ...d, title: d.info.title, designer: d.info.designer, pageCount: d.pages.length }));
  return exportPrintPdf(exportable, {
    paint: (document, index, surface) => paintPrintPage(document, index, surface),
    info: { title, author: '', creationDate: options.now },
    ...(options.deflate !== undefined ? { deflate: options.deflate } : {}),
    ...(options.onPage ? { onPage: options.onPage } : {}),
  });
}
