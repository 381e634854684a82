/** Opening a PDF within the layer's limits, and closing it. */
import { PdfOpenError } from './errors';
import { documentOptions, loadPdfLibrary } from './library';
import { LARGEST_PDF_BYTES, MOST_PAGES, TITLE_LENGTH } from './limits';
import type { OpenedPdf, PdfLibrary } from './types';

function openReason(error: unknown): PdfOpenError {
  const name = (error as { name?: unknown } | null)?.name;
  if (name === 'PasswordException') return new PdfOpenError('password');
  if (name === 'InvalidPDFException') return new PdfOpenError('damaged');
  return new PdfOpenError('unexpected');
}

async function documentTitle(doc: OpenedPdf['doc']): Promise<string> {
  try {
    const info = (await doc.getMetadata()).info as { Title?: unknown } | undefined;
    const title = info?.Title;
    return typeof title === 'string' ? title.trim().slice(0, TITLE_LENGTH) : '';
  } catch {
    return '';
  }
}

/** Opens the bytes as a PDF; the library is PDF.js unless a test gives another. */
export async function openPdfDocument(
  bytes: Uint8Array,
  library: () => Promise<PdfLibrary> = loadPdfLibrary,
  base?: string,
): Promise<OpenedPdf> {
  if (bytes.byteLength > LARGEST_PDF_BYTES) throw new PdfOpenError('tooLarge');
  let lib: PdfLibrary;
  try {
    lib = await library();
  } catch {
    throw new PdfOpenError('unexpected');
  }
  let task: OpenedPdf['task'];
  let doc: OpenedPdf['doc'];
  try {
    task = lib.getDocument(base === undefined ? documentOptions(bytes) : documentOptions(bytes, base));
    doc = await task.promise;
  } catch (e) {
    throw openReason(e);
  }
  const opened: OpenedPdf = { doc, pages: doc.numPages, title: '', task, ops: lib.OPS };
  if (!Number.isInteger(doc.numPages) || doc.numPages < 1 || doc.numPages > MOST_PAGES) {
    closePdf(opened);
    throw new PdfOpenError('tooLarge');
  }
  opened.title = await documentTitle(doc);
  return opened;
}

/** Ends the document and its worker-side state; failures do not matter here. */
export function closePdf(document: Pick<OpenedPdf, 'task'>): void {
  try {
    const done = document.task.destroy();
    if (done && typeof (done as Promise<void>).catch === 'function') (done as Promise<void>).catch(() => undefined);
  } catch {
    // Already gone.
  }
}
