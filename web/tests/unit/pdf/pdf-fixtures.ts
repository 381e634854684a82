// PDFs made for the tests with pdf-lib, opened with PDF.js's Node build.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { PDFDocument, rgb } from 'pdf-lib';
import type { PdfLibrary } from '../../../src/pdf';

export const nodePdfLibrary = async (): Promise<PdfLibrary> =>
  (await import('pdfjs-dist/legacy/build/pdf.mjs')) as unknown as PdfLibrary;

/** The package folder holds cmaps/ and standard_fonts/, as the page's assets do. */
export const PDFJS_BASE = fileURLToPath(new URL('../../../node_modules/pdfjs-dist/', import.meta.url));

const PNG_1PX = Uint8Array.from(Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==', 'base64'));

export interface PageDrawing { size?: [number, number]; images?: number; rects?: number; texts?: number }

export async function makePdf(pages: PageDrawing[], title?: string): Promise<Uint8Array> {
  const doc = await PDFDocument.create();
  if (title !== undefined) doc.setTitle(title);
  const png = pages.some((p) => p.images) ? await doc.embedPng(PNG_1PX) : null;
  for (const spec of pages) {
    const page = doc.addPage(spec.size ?? [200, 300]);
    for (let i = 0; i < (spec.images ?? 0); i++) page.drawImage(png!, { x: 0, y: 0, width: 100, height: 100 });
    for (let i = 0; i < (spec.rects ?? 0); i++) page.drawRectangle({ x: i, y: 10, width: 1, height: 1, color: rgb(0, 0, 0) });
    for (let i = 0; i < (spec.texts ?? 0); i++) page.drawText('x', { x: 10, y: 20 + i, size: 4 });
  }
  return doc.save();
}

export async function blankPages(n: number): Promise<Uint8Array> {
  const doc = await PDFDocument.create();
  for (let i = 0; i < n; i++) doc.addPage([100, 100]);
  return doc.save({ objectsPerTick: Infinity });
}

/** The same PDF with an open password, locked by qpdf. */
export function locked(bytes: Uint8Array): Uint8Array {
  const dir = mkdtempSync(join(tmpdir(), 'quillora-pdf-'));
  writeFileSync(join(dir, 'in.pdf'), bytes);
  execFileSync('qpdf', ['--encrypt', 'secret', 'owner', '256', '--', join(dir, 'in.pdf'), join(dir, 'out.pdf')]);
  return new Uint8Array(readFileSync(join(dir, 'out.pdf')));
}
