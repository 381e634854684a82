/**
 * Saving the dialog's documents as one PDF through the export picker: the
 * suggested name is the chart's, the file carries the time of saving, and
 * every page reports its progress and can be stopped.
 */
import { ExportExtensionError } from '../../services/errors';
import type { FilesService } from '../../services/files';
import type { Lookup } from '../../strings';
import { cancellablePageProgress, exportInfo, exportPrintPdf } from '../export-print-pdf';
import { paintPrintPage } from '../paint-print-page';
import type { PrintDocument } from '../print-document';
import type { Deflate } from '../pdf-objects';

export interface SavePdfDeps {
  files: Pick<FilesService, 'pickExportLocation' | 'writeExport'>;
  t: Lookup;
  now(): Date;
  deflate?: Deflate;
  onProgress?(done: number, total: number): void;
  cancelled?(): boolean;
}

export interface SavePdfRequest {
  documents: readonly PrintDocument[];
  /** The chart file's name without its extension. */
  fileName: string;
  /** The chart's folder, where the picker starts. */
  folder: string | null;
  /** The locale of the writing language, for the file's language. */
  lang: string;
}

export type SavePdfOutcome =
  | { kind: 'saved'; path: string; name: string; pages: number }
  | { kind: 'cancelled' }
  | { kind: 'extension'; ext: string };

const baseName = (path: string) => path.slice(Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\')) + 1);
/** A title from an action's text: its trailing ellipsis and access-key mark go. */
export const actionTitle = (text: string) => text.replace(/&(?=\S)/, '').replace(/(…|\.\.\.)\s*$/, '').trim();

export function pdfBytes(documents: readonly PrintDocument[], info: { title?: string; creationDate: Date; lang: string }, deps: Pick<SavePdfDeps, 'deflate' | 'onProgress' | 'cancelled'>) {
  const list = documents.map((d) => ({ ...d, title: d.info.title, designer: d.info.designer, pageCount: d.pages.length }));
  const { creationDate, lang } = info;
  return exportPrintPdf(list, {
    paint: (d, i, surface) => paintPrintPage(d, i, surface),
    info: { ...exportInfo(creationDate, lang), ...(info.title ? { title: info.title } : {}) },
    ...(deps.deflate ? { deflate: deps.deflate } : {}),
    onPage: cancellablePageProgress((done, total) => deps.onProgress?.(done, total), () => deps.cancelled?.() === true),
  });
}

export async function savePdf(request: SavePdfRequest, deps: SavePdfDeps): Promise<SavePdfOutcome> {
  let path: string | null;
  try {
    path = await deps.files.pickExportLocation({
      kind: 'pdf',
      title: actionTitle(deps.t('print.action.pdf')),
      suggestedName: `${request.fileName}.pdf`,
      filterName: deps.t('print.fileFilter.pdf'),
      defaultFolder: request.folder,
    });
  } catch (error) {
    if (error instanceof ExportExtensionError) return { kind: 'extension', ext: String(error.expected) };
    throw error;
  }
  if (!path) return { kind: 'cancelled' };
  // Several documents (a package) take the chart file's name as the title.
  const title = request.documents.length > 1 ? request.fileName : undefined;
  const bytes = await pdfBytes(request.documents, { creationDate: deps.now(), lang: request.lang, ...(title ? { title } : {}) }, deps);
  await deps.files.writeExport(path, bytes);
  return { kind: 'saved', path, name: baseName(path), pages: request.documents.reduce((n, d) => n + d.pages.length, 0) };
}
