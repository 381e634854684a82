// The check a store PDF must pass before it is kept: no scripts, attachments,
// form fields or XFA anywhere, and no annotation that acts, carries a file or
// resets a form. Every page is looked at, and the document is always closed.
import { closePdf, openPdfDocument, type OpenedPdf, type PdfLibrary } from '../pdf';
import { byteText, forEachPdfStream } from '../pdf/streams';

export const ACTIVE_CONTENT = 'This PDF contains unsupported active content.';

/** The parts of PDF.js the check reads beyond the PDF layer's own view. */
interface CheckedDocument {
  isPureXfa?: boolean;
  getJSActions(): Promise<unknown>;
  getAttachments(): Promise<unknown>;
  getFieldObjects(): Promise<unknown>;
  getMetadata(): Promise<{ info?: unknown }>;
  getPage(n: number): Promise<CheckedPage>;
}

interface CheckedPage {
  getJSActions(): Promise<unknown>;
  getAnnotations(): Promise<unknown>;
  cleanup(): unknown;
}

const ANNOTATION_ACTIVE_FIELDS = ['actions', 'file', 'attachment', 'action', 'resetForm', 'jsActions'] as const;

function nonEmpty(value: unknown): boolean {
  if (value === undefined || value === null || value === false || value === '') return false;
  if (Array.isArray(value)) return value.length > 0;
  if (typeof value === 'object') return Object.keys(value).length > 0;
  return true;
}

function annotationActs(annotation: unknown): boolean {
  if (typeof annotation !== 'object' || annotation === null) return false;
  const a = annotation as Record<string, unknown>;
  return ANNOTATION_ACTIVE_FIELDS.some((key) => Object.hasOwn(a, key) && nonEmpty(a[key]));
}

/**
 * PDF.js drops a link's script or launch action without a trace (the link
 * just has no target), so the file's own objects are read for them too: the
 * text outside streams and every object stream. An object stream that cannot
 * be read cannot be vouched for.
 */
const ACTING_NAMES = new Set(['JavaScript', 'JS', 'Launch']);
const NAME = /\/((?:[^\s/<>[\](){}%#]|#[0-9A-Fa-f]{2})+)/g;

function namesAct(text: string): boolean {
  for (const match of text.matchAll(NAME)) {
    const name = match[1]!.replace(/#([0-9A-Fa-f]{2})/g, (_, hex: string) => String.fromCharCode(parseInt(hex, 16)));
    if (ACTING_NAMES.has(name)) return true;
  }
  return false;
}

function objectsAct(bytes: Uint8Array): boolean {
  const text = byteText(bytes);
  let acts = false;
  let outsideFrom = 0;
  forEachPdfStream(
    bytes,
    text,
    (stream) => {
      if (!acts && stream.kind === 'objectStream' && namesAct(stream.text)) acts = true;
    },
    undefined,
    (span) => {
      if (!acts && namesAct(text.slice(outsideFrom, span.start))) acts = true;
      if (span.kind === 'objectStream' && !span.read) acts = true;
      outsideFrom = Math.max(outsideFrom, span.end);
    },
  );
  return acts || namesAct(text.slice(outsideFrom));
}

export class StorePdfError extends Error {
  override readonly name = 'StorePdfError';
  constructor() {
    super(ACTIVE_CONTENT);
  }
}

/** Throws when the PDF cannot be opened or holds active content; answers when it is plain. */
export async function validateStorePdf(bytes: Uint8Array, library?: () => Promise<PdfLibrary>, base?: string): Promise<void> {
  const opened: OpenedPdf = await openPdfDocument(bytes, library, base);
  try {
    const doc = opened.doc as unknown as CheckedDocument;
    const [scripts, attachments, fields, metadata] = await Promise.all([
      doc.getJSActions(),
      doc.getAttachments(),
      doc.getFieldObjects(),
      doc.getMetadata().catch(() => ({ info: undefined })),
    ]);
    // The PDF layer opens without XFA support, so a form's XFA part is
    // looked for in the document's information as well.
    const info = (metadata.info ?? {}) as { IsXFAPresent?: unknown };
    if (doc.isPureXfa === true || info.IsXFAPresent === true) throw new StorePdfError();
    if (nonEmpty(scripts) || nonEmpty(attachments) || nonEmpty(fields)) throw new StorePdfError();
    if (objectsAct(bytes)) throw new StorePdfError();
    for (let n = 1; n <= opened.pages; n++) {
      const page = await doc.getPage(n);
      try {
        const [pageScripts, annotations] = await Promise.all([page.getJSActions(), page.getAnnotations()]);
        if (nonEmpty(pageScripts)) throw new StorePdfError();
        if (Array.isArray(annotations) && annotations.some(annotationActs)) throw new StorePdfError();
      } finally {
        page.cleanup();
      }
    }
  } finally {
    closePdf(opened);
  }
}
