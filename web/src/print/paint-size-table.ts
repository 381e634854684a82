/** Painting a size table page: heading, diagram, lede and the bordered table. */
import type { PageSurface } from './page-surface';
import { paintHeading } from './paint-frame';
import type { PrintDocument } from './print-document';
import { INK } from './print-ink';
import { drawText } from './print-text';
import { SIZE_TABLE, type SizeTablePage } from './size-table-pages';

export function paintSizeTable(surface: PageSurface, document: PrintDocument, page: SizeTablePage): void {
  const { fonts, content } = document;
  paintHeading(surface, document, page.title, '');
  let y = content.y + SIZE_TABLE.heading;
  if (page.diagram && page.diagramHeight > 0) {
    const { diagram } = page;
    const scale = Math.min(page.diagramHeight / diagram.height, content.w / diagram.width);
    surface.image(content.x, y, diagram.width * scale, diagram.height * scale, diagram.width, diagram.height, diagram.rgba);
    y += page.diagramHeight + SIZE_TABLE.diagramGap;
  }
  for (const line of page.lede) { y += page.leading; drawText(surface, fonts, line, content.x, y - 3, 'sans', page.fontSize, INK.ink); }
  if (page.lede.length) y += SIZE_TABLE.ledeGap;
  const row = (cells: string[][], height: number, bold: boolean) => {
    let x = content.x;
    cells.forEach((lines, c) => {
      const w = page.widths[c] ?? 0;
      surface.fillRect(x, y, w, height, INK.white);
      surface.strokeRect(x, y, w, height, INK.hairline, 0.5);
      lines.forEach((line, i) => drawText(surface, fonts, line, x + page.padding, y + page.padding + page.fontSize + i * page.leading, bold ? 'sansBold' : 'sans', page.fontSize, INK.ink));
      x += w;
    });
    y += height;
  };
  row(page.header, page.headerHeight, true);
  page.rows.forEach((cells, i) => row(cells, page.heights[i] ?? 0, false));
}
