/**
 * Package pieces for the preparation worker (web/src/print/prepare calls
 * these; each is a plain function, so it runs the same in the worker and
 * inline):
 *
 * - `combineSizeTexts(texts, wording, options)`: each size's written
 *   instructions in, one combined text out (blocks, lines and `expand(size)`);
 *   throws `CombineSizeError` when sizes repeat or the text would not read
 *   back exactly, or when a verified row is not covered once; the caller
 *   then excludes that size ("verificationFailed"). With `tightenRows`,
 *   plain rows worded alike print first as one line over their range.
 * - `sizingTablePages(fonts, table, content, continuedTitle)`: the sizing
 *   table's measurements and yarn rows in, size-table pages out (one sheet
 *   at 9 down to 4 points, else continued tables of at most eight sizes);
 *   throws `SizeTableError` when an introduction leaves no printable row.
 * - `packSampleStrips(documents, title)`: laid-out documents in, the same
 *   with single-page charts packed onto shared sample pages, numbered as
 *   one file.
 * - `buildGarmentPackage(input)`: a garment's pieces as one package (front
 *   matter with one material table, a document per piece, the terms);
 *   `materialTable(charts)` gives the same yarn the same symbol and letter.
 * - `numberPackage(documents)`: documents in, empty ones dropped and each
 *   given its page offset and the package's total pages.
 * - `sizeGradingCapability(pieces)`: a garment tab's pieces in, whether it
 *   can print in other sizes (its sizes, current size, or the reason code
 *   and piece) out; `gradeSizes(capability, sizes)`: the drafted sizes and
 *   the excluded ones with their codes ("invalidSize", "draftFailed",
 *   "verificationFailed" when written rows and draft disagree).
 * - `joinMirroredSleeves(pieces, words)`, `colorwaySetNames(pieces)`: the
 *   garment package's pieces checked and joined, and its colorway sets named,
 *   before each piece is laid out.
 * - `readChartSizing(value)`, `parseCustomLines(text)`, `templateSizes(chart)`,
 *   `draftSize(chart, grid, background)`: a single chart's own size table
 *   (checked as outside data) or its template's sizes, and the chart drafted
 *   in one of them with the artwork centred ("artworkTooLarge" when it does
 *   not fit).
 * - `bandRepeat(chart)`, `repeatChart(chart, repeat)`: a band's repeat (one
 *   period of rows or columns) and that repeat as a chart of its own, which a
 *   size package prints as a sample strip.
 * - `sizeLinesFor(areas)`: each size's covered cells (row spans) in, the
 *   size lines a chart document draws (`sizeLines`) out; throws
 *   `SizeLineError` on a span or offset that is not sound.
 */
export { combineSizeTexts, CombineSizeError, splitNumbers, tightenRows, type CombinedSizeText, type SizeText, type SizeTextRow, type SizeTextWording, type CombineOptions } from './combine-size-texts';
export { sizingTablePages, oneSheetTable, continuedTables, sizeColumnGroups, SizeTableError, type SizingTable } from './size-tables';
export { packSampleStrips, numberPackage } from './pack-sample-strips';
export { sizeGradingCapability, gradeSizes, type PieceCheck, type GradingCapability, type GradingCode, type GradingPiece, type GradedSizes, type ExcludedSize } from './size-grading';
export { joinMirroredSleeves, colorwaySetNames, checkQuantities, mirrorImages, GarmentPackageError, type PackagePiece, type SleeveWords } from './garment-pieces';
export { sizeLinesFor, traceSizeArea, SIZE_LINE_STYLES, SizeLineError, type SizeArea, type SizeSpan } from './size-line-tracing';
export { buildGarmentPackage, garmentPackageInputs, layoutNumbered, packageOrder, type GarmentPackageInput, type GarmentPackageParts, type GarmentPackageWords } from './garment-package';
export { bandRepeat, repeatChart, shortestPeriod, type BandRepeat } from './band-strips';
export { materialTable, materialIdentity, packageTotals, type MaterialTable } from './material-table';
export {
  backgroundOf, builtInSizes, cellsPerInch, chartParts, CHART_SIZING_KEY, draftSize, eachChartPart, OFFERED_TABLES, parseCustomLines, readChartSizing, SIZE_RECIPE_KEY, tableGrids, templateSizes,
  type ChartPart, type ChartSize, type ChartSizing, type CustomLines, type SizeDraft, type SizeGrid, type TableId,
} from './chart-sizing';
