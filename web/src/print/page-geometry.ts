/**
 * Where things go on a printed page: the paper, the content box left by the
 * head, foot, brand band, buyer line and notice lines, and the chart page's
 * gutters, bands and cell area in both chart layouts. Points throughout.
 */
import type { CraftId } from '../core';
import type { PrintFonts } from './pdf-page';
import type { MarginSize, Orientation, PaperSize } from './print-settings';
import { fitText, MAX_LINE_CHARS, wrapText } from './print-text';

export interface Box { x: number; y: number; w: number; h: number }

export const PAPER: Readonly<Record<PaperSize, { width: number; height: number }>> = {
  letter: { width: 612, height: 792 },
  a4: { width: 595.2756, height: 841.8898 },
};
export const MARGIN: Readonly<Record<MarginSize, number>> = { narrow: 18, normal: 36, wide: 54 };
export const FILL_PAGE_MARGIN = 18;

/** Page furniture, in points. */
export const FRAME = {
  titleSize: 8.5, headRule: 14, contentTop: 26,
  footRule: 13, footTextSize: 6.5, contentBottom: 22,
  brandBand: 26, brandLogoHeight: 16, brandLogoMaxWidth: 108, brandGap: 7, brandTextSize: 8.5,
  buyerLine: 11, buyerTextSize: 6.5,
  noticeSize: 6.5, noticeLeading: 8, noticeGap: 3, noticeMaxLines: 2,
} as const;

export const CHART_PAGE = {
  numberSize: 6, heading: 34, tag: 11, lede: 13, ledeSize: 7.5, overlapNote: 10, refs: 13, refsSize: 7,
  mapBox: { w: 64, h: 44 }, startStrip: 20, startLabelSize: 6.5, startGap: 3, startArmMax: 16,
  pieceBand: 11, keyItemWidth: 104, keyItemHeight: 13, keyStripPad: 10, fillHeadBand: 16, fillHeadSize: 7,
} as const;

export function pageSize(paper: PaperSize, orientation: Orientation) {
  const { width, height } = PAPER[paper];
  return orientation === 'landscape' ? { width: height, height: width } : { width, height };
}

/** Collapsed, wrapped to the page width within the margins; a third line and more fold into the second, cut with "…". */
export function noticeLines(fonts: PrintFonts, notice: string, width: number): string[] {
  // Two lines never show more than two lines' worth of characters.
  const text = notice.slice(0, 4 * MAX_LINE_CHARS).replace(/\s+/g, ' ').trim();
  if (!text) return [];
  const lines = wrapText(fonts, text, 'sans', FRAME.noticeSize, width);
  if (lines.length <= FRAME.noticeMaxLines) return lines.map((l) => l.text);
  const rest = lines.slice(1).map((l) => l.text).join(' ');
  return [lines[0]!.text, fitTextWith(fonts, rest, width)];
}

const fitTextWith = (fonts: PrintFonts, text: string, width: number) => fitText(fonts, text, 'sans', FRAME.noticeSize, width, true);

export interface FrameInput {
  width: number;
  height: number;
  margin: number;
  brandShown: boolean;
  buyerPlacement: 'top' | 'bottom' | 'firstPage' | 'hidden' | null;
  noticeLineCount: number;
}

export interface FrameHeights { brandHeight: number; buyerMarkHeight: number; noticeHeight: number; content: Box }

export function contentBox(input: FrameInput): FrameHeights {
  const brandHeight = input.brandShown ? FRAME.brandBand : 0;
  const buyerMarkHeight = input.buyerPlacement && input.buyerPlacement !== 'hidden' ? FRAME.buyerLine : 0;
  const top = input.buyerPlacement === 'top' ? buyerMarkHeight : 0;
  const noticeHeight = input.noticeLineCount > 0 ? input.noticeLineCount * FRAME.noticeLeading + FRAME.noticeGap : 0;
  const m = input.margin;
  return {
    brandHeight, buyerMarkHeight, noticeHeight,
    content: {
      x: m,
      y: m + FRAME.contentTop + top,
      w: input.width - 2 * m,
      h: input.height - 2 * m - FRAME.contentTop - FRAME.contentBottom - brandHeight - buyerMarkHeight - noticeHeight,
    },
  };
}

export type StartMark = 'top' | 'bottom' | null;

export interface ChartGeometry {
  bandHeight: number;
  startMark: StartMark;
  numberSize: number;
  rowGutter: number;
  colGutter: number;
  keyStripHeight: number;
  keyItemsPerRow: number;
  refsHeight: number;
  tagUnderMap: boolean;
  pieceBand: number;
  area: Box;
  mapBox: { w: number; h: number } | null;
}

export interface ChartGeometryInput {
  fonts: PrintFonts;
  craft: CraftId;
  cols: number;
  rows: number;
  asWorn: boolean;
  startMark: StartMark;
  overlap: number;
  pageMap: boolean;
  /** Colour rows plus one for no-stitch squares; 0 leaves the key strip out. */
  keyItems: number;
  pieceNames: boolean;
  refs: boolean;
}

const rowGutterOf = (fonts: PrintFonts, cols: number, rows: number, craft: CraftId) => {
  const digits = String(Math.max(1, Math.floor(Math.max(cols, rows)))).length;
  return fonts.mono.measure('0'.repeat(digits), CHART_PAGE.numberSize) + 6 + (craft === 'crossStitch' ? 8 : 0);
};
const colGutterOf = (craft: CraftId, asWorn: boolean) => 11 + (craft === 'crossStitch' ? 8 : 0) + (asWorn ? 30 : 0);

/** The normal chart page: heading band, page map, gutters, key strip and references around the cells. */
export function chartGeometry(content: Box, input: ChartGeometryInput & { pieceCount: number; keyOnChartPages: boolean }): ChartGeometry {
  const rowGutter = rowGutterOf(input.fonts, input.cols, input.rows, input.craft);
  const colGutter = colGutterOf(input.craft, input.asWorn);
  const headText = CHART_PAGE.heading + CHART_PAGE.lede + (input.overlap > 0 ? CHART_PAGE.overlapNote : 0);
  const headMap = input.pageMap ? CHART_PAGE.mapBox.h + 8 + CHART_PAGE.tag : 0;
  const bandHeight = Math.max(headText, headMap) + (input.startMark === 'top' ? CHART_PAGE.startStrip : 0);
  const keyItemsPerRow = Math.max(1, Math.floor(content.w / CHART_PAGE.keyItemWidth));
  const keyStripHeight = input.keyOnChartPages && input.keyItems > 0
    ? CHART_PAGE.keyStripPad + Math.ceil(input.keyItems / keyItemsPerRow) * CHART_PAGE.keyItemHeight : 0;
  const pieceBand = input.pieceNames && input.pieceCount >= 2 ? CHART_PAGE.pieceBand : 0;
  const refsHeight = input.refs ? CHART_PAGE.refs : 0;
  const bottomStrip = input.startMark === 'bottom' ? CHART_PAGE.startStrip : 0;
  return {
    bandHeight, startMark: input.startMark, numberSize: CHART_PAGE.numberSize, rowGutter, colGutter,
    keyStripHeight, keyItemsPerRow, refsHeight, tagUnderMap: input.pageMap, pieceBand,
    area: {
      x: content.x + rowGutter,
      y: content.y + bandHeight + colGutter + pieceBand,
      w: Math.max(10, content.w - 2 * rowGutter),
      h: Math.max(10, content.h - bandHeight - 2 * colGutter - pieceBand - keyStripHeight - refsHeight - bottomStrip),
    },
    mapBox: input.pageMap ? { ...CHART_PAGE.mapBox } : null,
  };
}

/** The fill-the-page chart page: the whole sheet within narrow margins, a thin head line and no extras. */
export function fillChartGeometry(page: { width: number; height: number }, input: Pick<ChartGeometryInput, 'fonts' | 'craft' | 'cols' | 'rows' | 'asWorn' | 'refs'>): ChartGeometry {
  const cross = input.craft === 'crossStitch';
  const rowGutter = rowGutterOf(input.fonts, input.cols, input.rows, input.craft);
  const colGutter = colGutterOf(input.craft, input.asWorn);
  const m = FILL_PAGE_MARGIN;
  const band = CHART_PAGE.fillHeadBand;
  const rightGutter = cross ? rowGutter : Math.max(2, (rowGutter - 6) / 2);
  const bottomGutter = cross ? colGutter + 3 : 14 + (input.asWorn ? 30 : 0);
  return {
    bandHeight: band, startMark: null, numberSize: CHART_PAGE.numberSize, rowGutter, colGutter,
    keyStripHeight: 0, keyItemsPerRow: 1, refsHeight: input.refs ? 10 : 0, tagUnderMap: false, pieceBand: 0,
    area: {
      x: m + rowGutter,
      y: m + band + colGutter,
      w: page.width - 2 * m - rowGutter - rightGutter,
      h: page.height - 2 * m - band - colGutter - bottomGutter,
    },
    mapBox: null,
  };
}
