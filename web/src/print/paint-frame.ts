/**
 * The frame around every printed page: running head and foot, the brand
 * band, notice lines and the buyer's mark. The same frame gives the page
 * headings every page kind starts with.
 */
import type { PageSurface } from './page-surface';
import { FRAME } from './page-geometry';
import type { PrintDocument } from './print-document';
import { INK } from './print-ink';
import { drawText, fitText, measureText } from './print-text';

export const BUYER_MARK_PREFIX = 'Quillora buyer mark: ';
const HEADING_SIZE = 16;
const TAG_SIZE = 7;

/** The page number as printed: counted from 1 across every document of the file. */
export const printedPageNumber = (document: PrintDocument, pageIndex: number) => pageIndex + 1 + document.pageOffset;

/** The invisible mark on every page, at the bottom-left margin corner. */
export function paintHiddenMark(surface: PageSurface, document: PrintDocument): void {
  if (!document.buyerMark || !surface.hiddenText) return;
  surface.hiddenText(BUYER_MARK_PREFIX + document.buyerMark.token, document.margin, document.height - document.margin, 2);
}

export function paintFrame(surface: PageSurface, document: PrintDocument, pageIndex: number, options: { brandInHeader: boolean }): void {
  const { fonts, margin: m, width, height, info, wording } = document;
  const contentW = width - 2 * m;
  const ink = INK;

  // Head: the title, the designer or business name on the right, a hairline.
  const headName = document.headName ? fitText(fonts, document.headName, 'sans', FRAME.titleSize, contentW / 2 - 8) : '';
  const nameWidth = headName ? measureText(fonts, headName, 'sans', FRAME.titleSize) + 8 : 0;
  drawText(surface, fonts, fitText(fonts, info.title, 'sansBold', FRAME.titleSize, contentW - nameWidth), m, m + 9, 'sansBold', FRAME.titleSize, ink.ink);
  if (headName) drawText(surface, fonts, headName, width - m, m + 9, 'sans', FRAME.titleSize, ink.muted, 'right');
  surface.line(m, m + FRAME.headRule, width - m, m + FRAME.headRule, ink.hairline, 0.5);

  // Foot: a hairline, the page label on the right, the copyright line on the left.
  const footRule = height - m - FRAME.footRule;
  surface.line(m, footRule, width - m, footRule, ink.hairline, 0.5);
  const label = wording.pageOf({ page: printedPageNumber(document, pageIndex), total: document.totalPages });
  const labelWidth = drawText(surface, fonts, label, width - m, height - m - 3, 'mono', FRAME.footTextSize, ink.muted, 'right');
  if (info.copyright) {
    const copyright = fitText(fonts, info.copyright, 'mono', FRAME.footTextSize, contentW - labelWidth - 8);
    drawText(surface, fonts, copyright, m, height - m - 3, 'mono', FRAME.footTextSize, ink.muted);
  }

  // Between the content and the foot, from the bottom: the buyer line, the brand band, the notices.
  const footTop = height - m - FRAME.contentBottom;
  const mark = document.buyerMark;
  const visibleMark = !!mark && mark.line !== '' && mark.placement !== 'hidden'
    && (mark.placement !== 'firstPage' || printedPageNumber(document, pageIndex) === 1);
  let bottom = footTop;
  if (mark && mark.placement !== 'top' && document.buyerMarkHeight > 0) {
    if (visibleMark) drawText(surface, fonts, fitText(fonts, mark.line, 'sans', FRAME.buyerTextSize, contentW), width / 2, bottom - 3, 'sans', FRAME.buyerTextSize, ink.muted, 'center');
    bottom -= document.buyerMarkHeight;
  }
  if (mark && mark.placement === 'top' && visibleMark) {
    drawText(surface, fonts, fitText(fonts, mark.line, 'sans', FRAME.buyerTextSize, contentW), width / 2, m + FRAME.contentTop + FRAME.buyerTextSize, 'sans', FRAME.buyerTextSize, ink.muted, 'center');
  }
  const brand = document.brand;
  const brandOnPage = !!brand && document.brandHeight > 0 && !options.brandInHeader
    && (brand.scope === 'every' || (brand.scope === 'first' && printedPageNumber(document, pageIndex) === 1));
  if (brand && document.brandHeight > 0) {
    if (brandOnPage) paintBrandBand(surface, document, bottom - document.brandHeight);
    bottom -= document.brandHeight;
  }
  document.noticeLines.forEach((line, i) => {
    const top = bottom - document.noticeHeight;
    drawText(surface, fonts, line, m, top + FRAME.noticeLeading * (i + 1) - 1.5, 'sans', FRAME.noticeSize, ink.muted);
  });
  paintHiddenMark(surface, document);
}

function paintBrandBand(surface: PageSurface, document: PrintDocument, top: number): void {
  const { brand, fonts, margin: m, width } = document;
  if (!brand) return;
  const contentW = width - 2 * m;
  const name = brand.name.trim();
  let x = m;
  const logo = brand.logo;
  if (logo && logo.width > 0 && logo.height > 0 && logo.rgba.length >= logo.width * logo.height * 4) {
    const maxWidth = Math.min(FRAME.brandLogoMaxWidth, name ? contentW / 2 : contentW);
    const scale = Math.min(FRAME.brandLogoHeight / logo.height, maxWidth / logo.width);
    const w = logo.width * scale;
    const h = logo.height * scale;
    surface.image(x, top + (FRAME.brandBand - h) / 2, w, h, logo.width, logo.height, logo.rgba);
    x += w + FRAME.brandGap;
  }
  if (name) drawText(surface, fonts, fitText(fonts, name, 'sans', FRAME.brandTextSize, m + contentW - x), x, top + FRAME.brandBand / 2 + 3, 'sans', FRAME.brandTextSize, INK.ink);
}

/** The page title at the content top and the tag at the right. */
export function paintHeading(surface: PageSurface, document: PrintDocument, title: string, tag: string): void {
  const { fonts, content } = document;
  const tagWidth = tag ? drawText(surface, fonts, fitText(fonts, tag, 'mono', TAG_SIZE, content.w / 2), content.x + content.w, content.y + 14, 'mono', TAG_SIZE, INK.muted, 'right') + 12 : 0;
  drawText(surface, fonts, fitText(fonts, title, 'sansBold', HEADING_SIZE, content.w - tagWidth), content.x, content.y + HEADING_SIZE, 'sansBold', HEADING_SIZE, INK.ink);
}
