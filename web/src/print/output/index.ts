// Printing and saving a PDF: the pages and resolution of a print, the print
// through the system dialog, and the PDF through the export picker.
export { allPages, clampRange, pagesToPrint, printDpi, STEER_PAGES, steersToPdf, type PageRange, type PageRef } from './page-range';
export { printPages, PRINT_ROOT_ID, PRINTING_CLASS, removePrintRoot, type SystemPrintDeps } from './system-print';
export { actionTitle, pdfBytes, savePdf, type SavePdfDeps, type SavePdfOutcome, type SavePdfRequest } from './save-pdf';
export { copiesCsvText, csvCell, saveCopiesCsv, type CopiesCsvDeps } from './copies-csv';
