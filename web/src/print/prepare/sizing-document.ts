/**
 * The sizing table of a size package as a document: one column a size, the
 * finished measurements first, then (with materials) each colour's yarn in
 * each size and the total. Garment and single-chart size packages share it.
 */
import { noStitchOf, type Pattern } from '../../core';
import type { PrintDocumentInput } from '../print-document';
import { layoutPrintDocument } from '../print-document';
import type { PrintTranslator } from '../print-wording';
import { METERS_PER_YARD } from '../../yarn';
import { sizingTablePages, type MaterialTable } from '../packages';

const NO_SECTIONS = { cover: false, notes: false, materials: false, chart: false, instructions: false, terms: false } as const;

/**
 * Each colour's yarn per size, rounded up, "—" where a size has none of a
 * colour, then the total; empty when some size has no amounts, so that the
 * table never shows a part of the yarn as all of it.
 */
export function yarnRows(table: MaterialTable, perSize: readonly (ReadonlyMap<number, number> | null)[], base: PrintDocumentInput, tr: PrintTranslator): string[][] {
  if (perSize.length === 0 || perSize.some((y) => y === null)) return [];
  const metric = base.pattern.units === 'metric';
  const amount = (yards: number | undefined) => (yards && yards > 0 ? (metric ? base.wording.meters(yards * METERS_PER_YARD) : base.wording.yards(yards)) : '—');
  const rows: string[][] = [];
  for (const entry of table.palette) {
    if (perSize.every((y) => !y!.get(entry.key))) continue;
    rows.push([[entry.abbrev, entry.name].filter(Boolean).join(' '), ...perSize.map((y) => amount(y!.get(entry.key)))]);
  }
  if (rows.length > 0) {
    const total = (y: ReadonlyMap<number, number>) => [...y.values()].reduce((a, b) => a + b, 0);
    rows.push([tr.text('print.doc.totalAmount', { amount: '' }).trim(), ...perSize.map((y) => amount(total(y!)))]);
  }
  return rows;
}

/**
 * Without yarn amounts for every size: each colour's stitches per size (how
 * often a piece is made counted in) and the total, for the maker to weigh
 * against a swatch.
 */
export function stitchRows(table: MaterialTable, perSize: readonly (readonly { pattern: Pattern; quantity: number }[])[], base: PrintDocumentInput, tr: PrintTranslator): string[][] {
  const counts = perSize.map((pieces) => {
    const count = new Map<number, number>();
    for (const { pattern, quantity } of pieces) {
      const mask = noStitchOf(pattern)?.mask ?? null;
      pattern.cells.forEach((key, i) => {
        if (key === 0 || mask?.[i]) return;
        const shared = table.keyOf(pattern, key);
        if (shared !== undefined) count.set(shared, (count.get(shared) ?? 0) + quantity);
      });
    }
    return count;
  });
  const number = (n: number) => (n > 0 ? base.wording.formatNumber(n, 0) : '—');
  const rows: string[][] = [];
  for (const entry of table.palette) {
    if (counts.every((c) => !c.get(entry.key))) continue;
    rows.push([[entry.abbrev, entry.name].filter(Boolean).join(' '), ...counts.map((c) => number(c.get(entry.key) ?? 0))]);
  }
  if (rows.length > 0) rows.push([tr.text('print.doc.sizes.totalStitches'), ...counts.map((c) => number([...c.values()].reduce((a, b) => a + b, 0)))]);
  return rows;
}

/** The sizing table's pages laid out to the content box of the package's pages; null when there is nothing to show. */
export function sizingDocument(
  base: PrintDocumentInput, tr: PrintTranslator, title: string, sizes: readonly string[],
  measurements: readonly (readonly string[])[], yarn: readonly (readonly string[])[], lede?: string,
): PrintDocumentInput | null {
  if (measurements.length === 0 && yarn.length === 0) return null;
  const layout = layoutPrintDocument({ ...base, settings: { ...base.settings, sections: { ...NO_SECTIONS, notes: true } }, info: { ...base.info, notes: ' ' }, instructions: null });
  const pages = sizingTablePages(base.fonts, {
    title: tr.text('print.doc.sizes.combinedSizing'), columns: ['', ...sizes], measurements, yarn, ...(lede ? { lede } : {}),
  }, layout.content, (t) => base.wording.pieceHeadingContinued({ piece: t }));
  return { ...base, settings: { ...base.settings, sections: { ...NO_SECTIONS } }, info: { ...base.info, title }, sizeTablePages: pages, instructions: null };
}
