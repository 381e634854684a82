/**
 * Size tables of a size package: the measurements and the yarn of every
 * size on one sheet when a type size from 9 down to 4 points lets every
 * number fit its cell; otherwise the measurements on their sheet and the
 * yarn in continued tables of at most eight size columns a page.
 */
import type { PrintFonts } from '../pdf-page';
import { measureText, wrapText } from '../print-text';
import { SIZE_TABLE, sizeTablePages, type PrintPictureLike, type SizeTablePage } from '../size-table-pages';

export interface SizingTable {
  title: string;
  /** The label column's heading, then one heading per size. */
  columns: readonly string[];
  measurements: readonly (readonly string[])[];
  yarn: readonly (readonly string[])[];
  lede?: string;
  diagram?: PrintPictureLike | null;
}

export const ONE_SHEET = { largest: 9, smallest: 4, step: 0.25, labelShare: 0.3, diagramRoom: 72, headingRoom: 48 } as const;
export const MAX_SIZE_COLUMNS = 8;

export class SizeTableError extends Error {}

const hasDigit = (text: string) => /\p{Nd}/u.test(text);

/** The table on one sheet at the largest type size that fits, or null. */
export function oneSheetTable(fonts: PrintFonts, table: Omit<SizingTable, 'yarn' | 'measurements'> & { rows: readonly (readonly string[])[] }, content: { w: number; h: number }): SizeTablePage | null {
  const sizes = table.columns.length - 1;
  if (sizes < 1) return null;
  const label = ONE_SHEET.labelShare * content.w;
  const widths = [label, ...Array.from({ length: sizes }, () => ((1 - ONE_SHEET.labelShare) * content.w) / sizes)];
  const diagram = table.diagram && table.diagram.width > 0 && table.diagram.height > 0 ? table.diagram : null;
  for (let size = ONE_SHEET.largest; size >= ONE_SHEET.smallest - 1e-9; size -= ONE_SHEET.step) {
    const leading = 1.3 * size;
    const padding = size >= 8 ? 4 : 2;
    const inner = (c: number) => Math.max(1, widths[c] - 2 * padding);
    const wraps = table.rows.some((row) => row.slice(1).some((cell, k) => hasDigit(cell) && measureText(fonts, cell, 'sans', size) > inner(k + 1)));
    if (wraps) continue;
    const wrap = (text: string, c: number, bold: boolean) => {
      const lines = wrapText(fonts, text, bold ? 'sansBold' : 'sans', size, inner(c)).map((l) => l.text);
      return lines.length ? lines : [''];
    };
    const heightOf = (cells: string[][]) => Math.max(1, ...cells.map((l) => l.length)) * leading + 2 * padding;
    const header = table.columns.map((text, c) => wrap(text, c, true));
    const rows = table.rows.map((row) => table.columns.map((_, c) => wrap(row[c] ?? '', c, false)));
    const heights = rows.map(heightOf);
    const lede = table.lede?.trim() ? wrapText(fonts, table.lede, 'sans', size, content.w).map((l) => l.text) : [];
    const used = (diagram ? ONE_SHEET.diagramRoom : 0) + ONE_SHEET.headingRoom + lede.length * leading + heightOf(header) + heights.reduce((a, b) => a + b, 0);
    if (used > content.h) continue;
    const diagramHeight = diagram ? Math.min(SIZE_TABLE.diagramMax, diagram.height, (diagram.height / diagram.width) * content.w) : 0;
    return {
      kind: 'sizeTable', title: table.title, continued: false, columns: [...table.columns], rows, header, widths, heights,
      headerHeight: heightOf(header), lede, fontSize: size, leading, padding, diagram, diagramHeight,
    };
  }
  return null;
}

/** Size columns split evenly into groups of at most eight. */
export function sizeColumnGroups(count: number): number[][] {
  if (count <= 0) return [];
  const per = Math.ceil(count / Math.ceil(count / MAX_SIZE_COLUMNS));
  const groups: number[][] = [];
  for (let start = 0; start < count; start += per) groups.push(Array.from({ length: Math.min(per, count - start) }, (_, k) => start + k));
  return groups;
}

/** Continued tables: the size columns in even groups, each group's rows flowing down pages at 9 points. */
export function continuedTables(
  fonts: PrintFonts,
  table: { title: string; columns: readonly string[]; rows: readonly (readonly string[])[]; lede?: string },
  content: { w: number; h: number },
  continuedTitle: (title: string) => string,
): SizeTablePage[] {
  const pages: SizeTablePage[] = [];
  sizeColumnGroups(table.columns.length - 1).forEach((group, g) => {
    const pick = (row: readonly string[]) => [row[0] ?? '', ...group.map((k) => row[k + 1] ?? '')];
    const lede = g === 0 ? table.lede : undefined;
    const laid = sizeTablePages(fonts, { title: table.title, columns: pick(table.columns), rows: table.rows.map(pick), ...(lede ? { lede } : {}) }, content, continuedTitle);
    const first = laid[0];
    const ledeHeight = first.lede.length ? first.lede.length * first.leading + SIZE_TABLE.ledeGap : 0;
    if (content.h - SIZE_TABLE.heading - ledeHeight - first.headerHeight < first.leading + 2 * first.padding) {
      throw new SizeTableError('size table introduction leaves no printable row');
    }
    pages.push(...(g === 0 ? laid : laid.map((page) => ({ ...page, title: continuedTitle(table.title), continued: true }))));
  });
  return pages;
}

/** The sizing pages: one sheet when everything fits, else the measurements on a sheet and the yarn continued. */
export function sizingTablePages(fonts: PrintFonts, table: SizingTable, content: { w: number; h: number }, continuedTitle: (title: string) => string): SizeTablePage[] {
  const all = oneSheetTable(fonts, { ...table, rows: [...table.measurements, ...table.yarn] }, content);
  if (all) return [all];
  const measurements = oneSheetTable(fonts, { ...table, rows: table.measurements }, content);
  const first = measurements ? [measurements] : continuedTables(fonts, { ...table, rows: table.measurements }, content, continuedTitle);
  if (table.yarn.length === 0) return first;
  return [...first, ...continuedTables(fonts, { title: table.title, columns: table.columns, rows: table.yarn }, content, continuedTitle)];
}
