/**
 * Size table pages: a heading, an optional diagram, lede lines and a
 * bordered table of sizes. The tables come from size packages; here they
 * are laid out to the content box, the header row repeated on every page a
 * long table runs over.
 */
import type { PrintFonts } from './pdf-page';
import { measureText, wrapText } from './print-text';

export const SIZE_TABLE = { heading: 34, fontSize: 9, leading: 13, padding: 6, diagramMax: 64, diagramGap: 8, ledeGap: 8 } as const;

export interface PrintPictureLike { width: number; height: number; rgba: Uint8Array }

/** One size table as a size package hands it over. */
export interface PrintSizeTable {
  title: string;
  columns: readonly string[];
  rows: readonly (readonly string[])[];
  lede?: string;
  diagram?: PrintPictureLike | null;
}

export interface SizeTablePage {
  kind: 'sizeTable';
  title: string;
  continued: boolean;
  columns: string[];
  /** Each cell's wrapped lines, row by row. */
  rows: string[][][];
  header: string[][];
  widths: number[];
  heights: number[];
  headerHeight: number;
  lede: string[];
  fontSize: number;
  leading: number;
  padding: number;
  diagram: PrintPictureLike | null;
  diagramHeight: number;
}

const validPicture = (p: PrintPictureLike | null | undefined): p is PrintPictureLike =>
  !!p && p.width > 0 && p.height > 0 && p.rgba.length >= p.width * p.height * 4;

/**
 * Column widths: each column's widest cell plus padding, shrunk in
 * proportion when the table is wider than the page.
 */
export function sizeTableWidths(fonts: PrintFonts, columns: readonly string[], rows: readonly (readonly string[])[], width: number): number[] {
  const { fontSize, padding } = SIZE_TABLE;
  const natural = columns.map((heading, c) => {
    let widest = measureText(fonts, heading, 'sansBold', fontSize);
    for (const row of rows) widest = Math.max(widest, measureText(fonts, row[c] ?? '', 'sans', fontSize));
    return widest + 2 * padding;
  });
  const total = natural.reduce((a, b) => a + b, 0);
  if (total <= width || total === 0) return natural;
  // Columns narrower than a fair share keep their width; the wide ones share what is left.
  const widths = natural.slice();
  let open = natural.map((_, c) => c);
  let room = width;
  for (;;) {
    const fair = room / open.length;
    const narrow = open.filter((c) => natural[c]! <= fair);
    if (narrow.length === 0 || narrow.length === open.length) break;
    for (const c of narrow) room -= natural[c]!;
    open = open.filter((c) => natural[c]! > fair);
  }
  const wide = open.reduce((sum, c) => sum + natural[c]!, 0);
  for (const c of open) widths[c] = (natural[c]! / wide) * room;
  return widths;
}

const cellLines = (fonts: PrintFonts, text: string, bold: boolean, width: number) => {
  const lines = wrapText(fonts, text, bold ? 'sansBold' : 'sans', SIZE_TABLE.fontSize, Math.max(1, width - 2 * SIZE_TABLE.padding)).map((l) => l.text);
  return lines.length ? lines : [''];
};

export function sizeTablePages(fonts: PrintFonts, table: PrintSizeTable, content: { w: number; h: number }, continuedTitle: (title: string) => string): SizeTablePage[] {
  const { fontSize, leading, padding } = SIZE_TABLE;
  const columns = [...table.columns];
  const widths = sizeTableWidths(fonts, columns, table.rows, content.w);
  const header = columns.map((text, c) => cellLines(fonts, text, true, widths[c]!));
  const heightOf = (cells: string[][]) => Math.max(1, ...cells.map((l) => l.length)) * leading + 2 * padding;
  const headerHeight = heightOf(header);
  const rows = table.rows.map((row) => columns.map((_, c) => cellLines(fonts, row[c] ?? '', false, widths[c]!)));
  const diagram = validPicture(table.diagram) ? table.diagram : null;
  const diagramHeight = diagram ? Math.min(SIZE_TABLE.diagramMax, diagram.height, (diagram.height / diagram.width) * content.w) : 0;
  const lede = table.lede?.trim() ? wrapText(fonts, table.lede, 'sans', fontSize, content.w).map((l) => l.text) : [];
  const firstTop = SIZE_TABLE.heading + (diagram ? diagramHeight + SIZE_TABLE.diagramGap : 0) + (lede.length ? lede.length * leading + SIZE_TABLE.ledeGap : 0);

  const pages: SizeTablePage[] = [];
  let room = 0;
  const open = (first: boolean): SizeTablePage => {
    room = content.h - (first ? firstTop : SIZE_TABLE.heading) - headerHeight;
    const page: SizeTablePage = {
      kind: 'sizeTable', title: first ? table.title : continuedTitle(table.title), continued: !first, columns, rows: [], header,
      widths, heights: [], headerHeight, lede: first ? lede : [], fontSize, leading, padding,
      diagram: first ? diagram : null, diagramHeight: first ? diagramHeight : 0,
    };
    pages.push(page);
    return page;
  };
  let page = open(true);
  for (const row of rows) {
    let height = heightOf(row);
    if (height > room && page.rows.length > 0) page = open(false);
    // A row taller than a whole page keeps the lines that fit rather than running off it.
    if (height > room) {
      const fit = Math.max(1, Math.floor((room - 2 * padding) / leading));
      row.forEach((lines, c) => { row[c] = lines.slice(0, fit); });
      height = heightOf(row);
    }
    page.rows.push(row);
    page.heights.push(height);
    room -= height;
  }
  return pages;
}
