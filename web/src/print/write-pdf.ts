/**
 * Writing pages as a PDF 1.7 file: each page draws on its own content
 * surface, then the fonts, symbol fonts and pictures the pages used are
 * embedded once, and the objects are written with a classic cross-reference
 * table and an identifier that depends only on the content.
 */
import { writePicture, writeSymbolFont, writeTrueTypeFont } from './pdf-embed';
import { builtInDeflate, latin1, PdfObjectTable, streamBody, type Deflate } from './pdf-objects';
import { PdfPageContent, PdfResources, type PrintFonts } from './pdf-page';
import type { PrintPage } from './page-surface';
import { fnv1aBytes, fnv1aUnits, hex8 } from '../core/fnv1a';
import { pdfDate, pdfInfoString, pdfNumber as n } from './pdf-text';

export interface PdfInfo {
  title?: string;
  author?: string;
  subject?: string;
  keywords?: string;
  creator?: string;
  producer?: string;
  /** The caller's "now"; the file's bytes depend on it. */
  creationDate: Date;
  lang?: string;
  /** Extra information entries, key → text. */
  custom?: Readonly<Record<string, string>>;
}

export interface WritePdfOptions {
  info: PdfInfo;
  /** A zlib compressor; null writes every stream uncompressed; absent uses the web view's own when it has one. */
  deflate?: Deflate | null;
  /** Awaited after each page; throwing (for instance `JobCancelled`) stops the file. */
  onPage?: (index: number, total: number) => void | Promise<void>;
  /** An XMP packet stored uncompressed as the document's metadata. */
  metadataXml?: string;
}

/** The user stopped a long job between two of its steps. */
export class JobCancelled extends Error {
  constructor() {
    super('cancelled');
    this.name = 'JobCancelled';
  }
}

const STANDARD_INFO: readonly (readonly [keyof PdfInfo, string])[] = [
  ['title', 'Title'], ['author', 'Author'], ['subject', 'Subject'], ['keywords', 'Keywords'], ['creator', 'Creator'], ['producer', 'Producer'],
];
const CUSTOM_KEY = /^[A-Za-z][A-Za-z0-9]{0,62}$/;
/** Custom entries may not stand in for the ones written from the info record. */
const RESERVED_KEYS = new Set([...STANDARD_INFO.map(([, key]) => key), 'CreationDate']);

export async function writePdf(pages: readonly PrintPage[], fonts: PrintFonts, options: WritePdfOptions): Promise<Uint8Array> {
  const deflate = options.deflate === undefined ? builtInDeflate() : options.deflate;
  const objects = new PdfObjectTable();
  const catalog = objects.alloc();
  const info = objects.alloc();
  const pageTree = objects.alloc();
  const resourcesObject = objects.alloc();
  const resources = new PdfResources(fonts);
  const pageObjects: number[] = [];

  for (let index = 0; index < pages.length; index++) {
    const page = pages[index];
    const content = new PdfPageContent(page.height, resources);
    await page.draw(content);
    resources.allocateNew(() => objects.alloc());
    const contentObject = objects.alloc();
    objects.set(contentObject, await streamBody('', latin1(content.content), deflate));
    const pageObject = objects.alloc();
    objects.set(pageObject, `<< /Type /Page /Parent ${pageTree} 0 R /MediaBox [0 0 ${n(page.width)} ${n(page.height)}]`
      + ` /Resources ${resourcesObject} 0 R /Contents ${contentObject} 0 R >>`);
    pageObjects.push(pageObject);
    await options.onPage?.(index, pages.length);
  }

  for (const use of resources.fonts.values()) await writeTrueTypeFont(objects, use, deflate);
  for (const [chunkNumber, chunk] of resources.symbolChunks) await writeSymbolFont(objects, chunkNumber, chunk, deflate);
  for (const picture of resources.pictures.values()) await writePicture(objects, picture, deflate);

  objects.set(resourcesObject, resourceDictionary(resources));
  objects.set(pageTree, `<< /Type /Pages /Kids [${pageObjects.map((p) => `${p} 0 R`).join(' ')}] /Count ${pageObjects.length} >>`);
  objects.set(info, infoDictionary(options.info));
  let metadata = 0;
  if (options.metadataXml !== undefined) {
    metadata = objects.alloc();
    objects.set(metadata, await streamBody('/Type /Metadata /Subtype /XML', new TextEncoder().encode(options.metadataXml), null));
  }
  objects.set(catalog, `<< /Type /Catalog /Pages ${pageTree} 0 R /Lang (${cleanLanguage(options.info.lang)})`
    + ` /ViewerPreferences << /DisplayDocTitle true >>${metadata ? ` /Metadata ${metadata} 0 R` : ''} >>`);
  return serialise(objects);
}

function resourceDictionary(resources: PdfResources): string {
  const fonts: string[] = [];
  for (const [key, use] of resources.fonts) fonts.push(`/${key} ${use.objectNumber} 0 R`);
  for (const [chunk, entry] of resources.symbolChunks) fonts.push(`/SY${chunk} ${entry.objectNumber} 0 R`);
  if (resources.hiddenText) fonts.push('/QLH << /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>');
  const pictures = [...resources.pictures.values()].map((p) => `/${p.name} ${p.objectNumber} 0 R`);
  const states = [...resources.alphaStates].map(([alpha, name]) => `/${name} << /Type /ExtGState /ca ${alpha} /CA ${alpha} >>`);
  return `<< /ProcSet [/PDF /Text /ImageC] /Font << ${fonts.join(' ')} >> /XObject << ${pictures.join(' ')} >>`
    + ` /ExtGState << ${states.join(' ')} >> >>`;
}

function infoDictionary(info: PdfInfo): string {
  const entries: string[] = [];
  for (const [field, key] of STANDARD_INFO) {
    const value = info[field];
    if (typeof value === 'string' && value !== '') entries.push(`/${key} ${pdfInfoString(value)}`);
  }
  entries.push(`/CreationDate ${pdfDate(info.creationDate)}`);
  for (const [key, value] of Object.entries(info.custom ?? {})) {
    if (CUSTOM_KEY.test(key) && !RESERVED_KEYS.has(key) && typeof value === 'string' && value !== '') {
      entries.push(`/${key} ${pdfInfoString(value)}`);
    }
  }
  return `<< ${entries.join(' ')} >>`;
}

/** Letters, digits and "-" only; "en" when nothing is left. */
export function cleanLanguage(lang: string | undefined): string {
  const cleaned = (lang ?? 'en').replace(/[^A-Za-z0-9-]/g, '');
  return cleaned === '' ? 'en' : cleaned;
}

/** The same content always gives the same identifier. */
function fileIdentifier(bodies: readonly Uint8Array[]): string {
  let s = fnv1aBytes(new Uint8Array(0));
  for (const body of bodies) s = fnv1aBytes(body, s);
  return hex8(s) + hex8(fnv1aUnits(String(bodies.length), s)) + hex8(fnv1aUnits('a', s)) + hex8(fnv1aUnits('b', s));
}

function serialise(objects: PdfObjectTable): Uint8Array {
  const bodies = objects.bodyBytes();
  const chunks: Uint8Array[] = [latin1('%PDF-1.7\n'), new Uint8Array([0x25, 0xe2, 0xe3, 0xcf, 0xd3, 0x0a])];
  let at = chunks[0].length + chunks[1].length;
  const offsets: number[] = [];
  bodies.forEach((body, i) => {
    offsets.push(at);
    const head = latin1(`${i + 1} 0 obj\n`);
    const tail = latin1('\nendobj\n');
    chunks.push(head, body, tail);
    at += head.length + body.length + tail.length;
  });
  const id = fileIdentifier(bodies);
  let xref = `xref\n0 ${bodies.length + 1}\n0000000000 65535 f \n`;
  for (const offset of offsets) xref += `${String(offset).padStart(10, '0')} 00000 n \n`;
  xref += `trailer\n<< /Size ${bodies.length + 1} /Root 1 0 R /Info 2 0 R /ID [<${id}> <${id}>] >>\nstartxref\n${at}\n%%EOF\n`;
  chunks.push(latin1(xref));
  const total = chunks.reduce((sum, c) => sum + c.length, 0);
  const file = new Uint8Array(total);
  let pos = 0;
  for (const c of chunks) { file.set(c, pos); pos += c.length; }
  return file;
}
