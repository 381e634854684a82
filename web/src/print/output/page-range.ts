/**
 * Which pages a print sends and at what resolution: all pages, or a range
 * (clamped, and turned round when given backwards) plus the pages the
 * pattern cannot be read without; fewer dots per inch as the count grows.
 */
import type { PrintDocument } from '../print-document';

export interface PageRange { mode: 'all' | 'range'; from: number; to: number }
export interface PageRef { document: number; page: number }

/** Above this many pages the dialog suggests a PDF instead. */
export const STEER_PAGES = 60;

export function printDpi(pageCount: number): 300 | 200 | 150 {
  if (pageCount <= 24) return 300;
  if (pageCount <= 100) return 200;
  return 150;
}

export const steersToPdf = (pageCount: number) => pageCount > STEER_PAGES;

/** Every page of every document in order. */
export function allPages(documents: readonly Pick<PrintDocument, 'pages'>[]): PageRef[] {
  return documents.flatMap((d, document) => d.pages.map((_, page) => ({ document, page })));
}

const isMandatory = (spec: PrintDocument['pages'][number]) =>
  (spec.kind === 'notes' || spec.kind === 'chart') && spec.mandatory === true;

/** The range made safe for n pages: whole numbers within 1…n, from ≤ to. */
export function clampRange(range: Pick<PageRange, 'from' | 'to'>, n: number): { from: number; to: number } {
  const clamp = (v: number) => Math.min(Math.max(1, Number.isFinite(v) ? Math.round(v) : 1), Math.max(1, n));
  const a = clamp(range.from);
  const b = clamp(range.to);
  return a <= b ? { from: a, to: b } : { from: b, to: a };
}

export function pagesToPrint(documents: readonly Pick<PrintDocument, 'pages'>[], range: PageRange): PageRef[] {
  const pages = allPages(documents);
  if (range.mode === 'all') return pages;
  const { from, to } = clampRange(range, pages.length);
  return pages.filter((ref, i) => (i + 1 >= from && i + 1 <= to) || isMandatory(documents[ref.document]!.pages[ref.page]!));
}
