// Printed patterns: the print fonts, the PDF writer, the colour key and the
// print wording.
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
