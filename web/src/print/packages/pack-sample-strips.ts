/**
 * Sample strips share pages: a package whose pieces are charted as one-page
 * strips would otherwise print a mostly empty page per piece. Each
 * single-page chart becomes a sample block; blocks flow left to right and
 * top to bottom on shared chart pages, a new page for each chart style.
 */
import type { PrintFonts } from '../pdf-page';
import type { ChartPage, PrintDocument, PrintPageSpec, PrintSample } from '../print-document';
import { wrapText } from '../print-text';

export const SAMPLE = { gap: 16, titleSize: 10, titleLeading: 14, margin: 16 } as const;

interface Block { document: PrintDocument; page: ChartPage; titleLines: string[]; width: number; height: number }

/** A single-tile chart page as a sample block: its size and wrapped title. */
function blockOf(fonts: PrintFonts, document: PrintDocument, page: ChartPage, title: string): Block {
  const { cellWidth, cellHeight } = document.pagination;
  const { rowGutter, colGutter } = document.chart;
  const width = page.tile.cols * cellWidth + 2 * rowGutter + SAMPLE.margin;
  const titleLines = wrapText(fonts, title, 'sansBold', SAMPLE.titleSize, width).map((l) => l.text);
  const height = titleLines.length * SAMPLE.titleLeading + colGutter + 20 + 8 + page.tile.rows * cellHeight + colGutter + 20 + 12;
  return { document, page, titleLines, width, height };
}

/**
 * Page numbers as one file: each document after those before it, the first
 * after `pageOffset` pages, the total counting `totalExtra` pages printed
 * after the package as well.
 */
export function numberPackage(documents: readonly PrintDocument[], pageOffset = 0, totalExtra = 0): PrintDocument[] {
  const kept = documents.filter((d) => d.pages.length > 0);
  const total = pageOffset + totalExtra + kept.reduce((n, d) => n + d.pages.length, 0);
  let offset = pageOffset;
  return kept.map((d) => {
    const numbered = { ...d, pageOffset: offset, totalPages: total };
    offset += d.pages.length;
    return numbered;
  });
}

/**
 * The documents with their single-tile chart pages packed onto shared
 * pages titled `title`. Pages are grouped by chart style (else "other") in
 * order of first appearance; other pages stay pages of their own.
 */
export function packSampleStrips(documents: readonly PrintDocument[], title: string): PrintDocument[] {
  type Item = { kind: 'own'; document: PrintDocument; page: PrintPageSpec } | { kind: 'sample'; block: Block };
  const groups = new Map<string, Item[]>();
  const add = (style: string, item: Item) => {
    const list = groups.get(style);
    if (list) list.push(item);
    else groups.set(style, [item]);
  };
  for (const document of documents) {
    const single = document.pagination.tiles.length === 1;
    for (const page of document.pages) {
      if (page.kind !== 'chart' || !single || page.samples?.length) { add(page.kind === 'chart' ? page.style : 'other', { kind: 'own', document, page }); continue; }
      const block = blockOf(document.fonts, document, page, document.info.title);
      const { content } = document;
      if (block.width > content.w || block.height > content.h) add(page.style, { kind: 'own', document, page });
      else add(page.style, { kind: 'sample', block });
    }
  }
  const out: PrintDocument[] = [];
  let lastOwn: PrintDocument | null = null;
  for (const items of groups.values()) {
    let sheet: { document: PrintDocument; samples: PrintSample[]; mandatory: boolean; first: ChartPage } | null = null;
    let x = 0, y = 0, rowHeight = 0;
    const flush = () => {
      if (!sheet) return;
      const page: ChartPage = { ...sheet.first, samples: sheet.samples, mandatory: sheet.mandatory, tag: '', lede: '', refs: [] };
      out.push({ ...sheet.document, info: { ...sheet.document.info, title }, fill: false, pages: [page] });
      lastOwn = null;
      sheet = null;
    };
    for (const item of items) {
      if (item.kind === 'own') {
        flush();
        // Pages of one document that stay as they are stay together.
        if (lastOwn === item.document) out[out.length - 1].pages.push(item.page);
        else out.push({ ...item.document, pages: [item.page] });
        lastOwn = item.document;
        continue;
      }
      lastOwn = null;
      const { block } = item;
      const content = (sheet?.document ?? block.document).content;
      if (sheet && x > 0 && x + block.width > content.w) { x = 0; y += rowHeight + SAMPLE.gap; rowHeight = 0; }
      if (sheet && y + block.height > content.h) flush();
      if (!sheet) {
        sheet = { document: block.document, samples: [], mandatory: false, first: block.page };
        x = 0; y = 0; rowHeight = 0;
      }
      const { rowGutter, colGutter } = block.document.chart;
      const top = sheet.document.content.y + y;
      const left = sheet.document.content.x + x;
      sheet.samples.push({
        titleLines: block.titleLines, top,
        area: {
          x: left + rowGutter + SAMPLE.margin / 2,
          y: top + block.titleLines.length * SAMPLE.titleLeading + colGutter + 20 + 8,
          w: block.page.tile.cols * block.document.pagination.cellWidth,
          h: block.page.tile.rows * block.document.pagination.cellHeight,
        },
        pattern: block.page.pattern, tile: block.page.tile,
        cellWidth: block.document.pagination.cellWidth, cellHeight: block.document.pagination.cellHeight, legend: block.page.legend,
      });
      sheet.mandatory ||= block.page.mandatory;
      x += block.width + SAMPLE.gap;
      rowHeight = Math.max(rowHeight, block.height);
    }
    flush();
  }
  return numberPackage(out);
}
