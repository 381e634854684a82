// Printed patterns: the print fonts, the PDF writer, the colour key, the
// print wording, the print settings, the page plan and the page painter.
export { FontError, PrintFont, type PrintFontMetrics } from './print-font';
export { createPrintFontSet, PRINT_FONT_FILES, printFontUrl, type PrintFontSet } from './print-font-set';
export { PRINT_FONT_KEYS, type PageSurface, type PrintFontKey, type PrintPage, type Rgb } from './page-surface';
export type { PrintFonts } from './pdf-page';
export { JobCancelled, writePdf, type PdfInfo, type WritePdfOptions } from './write-pdf';
export type { Deflate } from './pdf-objects';
export {
  BUYER_MARK_KEY, cancellablePageProgress, exportInfo, exportPrintPdf,
  type BuyerMarkFacts, type ExportableDocument, type ExportPdfOptions,
} from './export-print-pdf';
export {
  buildColourKey, keyYarnLookup,
  type ColourKey, type ColourKeyOptions, type ColourKeyRow, type KeyYarnLookup, type PrecomputedTotals,
} from './colour-key';
export {
  documentWording, englishPrintTranslator, PRINT_WORDING_ENTRIES, printTranslator, printWording, rebuildWording, wordingTexts,
  type DocumentWording, type PrintLanguageChoice, type PrintText, type PrintTranslator, type PrintWording,
} from './print-wording';
export { printInfo, type PrintInfo, type PrintInfoOptions } from './print-info';
export { PRINT_TABLES, type PrintTable } from './print-tables';
export {
  CELL_MM, COLS_PER_PAGE, defaultPaper, defaultPrintSettings, OVERLAP, PRINT_SECTIONS, PRINT_SETTINGS_KEY, readPrintSettings,
  type ChartMode, type ChartSizing, type MarginSize, type NoStitchStyle, type Orientation, type PaperSize, type PrintSection, type PrintSettings,
} from './print-settings';
export { fillChartPagination, paginateChart, type ChartPagination, type ChartTile, type PaginateInput } from './paginate-chart';
export {
  brandShown, layoutPrintDocument,
  type PrintBrand, type PrintBuyerMark, type PrintColorway, type PrintDocument, type PrintDocumentInput, type PrintPageSpec, type PrintPicture, type PrintPiece,
} from './print-document';
export { InstructionBlockCache, type WrittenInstructions, type WrittenRow } from './instruction-pages';
export { describePrintPage, paintPrintPage } from './paint-print-page';
export { CanvasSurface, renderPrintPage, type RenderPageOptions } from './canvas-surface';
export { drawText, fitText, measureText, wrapText } from './print-text';
export { printInstructions, writtenInstructions, type PrintInstructionsOptions } from './written-instructions';
