/**
 * Package pieces for the preparation worker (web/src/print/prepare calls
 * these; each is a plain function, so it runs the same in the worker and
 * inline):
 *
 * - `combineSizeTexts(texts, wording, options)`: each size's written
 *   instructions in, one combined text out (blocks, lines and `expand(size)`);
 *   throws `CombineSizeError` when sizes repeat or the text would not read
 *   back exactly; the caller then excludes that size ("verificationFailed").
 * - `sizingTablePages(fonts, table, content, continuedTitle)`: the sizing
 *   table's measurements and yarn rows in, size-table pages out (one sheet
 *   at 9 down to 4 points, else continued tables of at most eight sizes);
 *   throws `SizeTableError` when an introduction leaves no printable row.
 * - `packSampleStrips(documents, title)`: laid-out documents in, the same
 *   with single-page charts packed onto shared sample pages, numbered as
 *   one file.
 * - `numberPackage(documents)`: documents in, empty ones dropped and each
 *   given its page offset and the package's total pages.
 */
export { combineSizeTexts, CombineSizeError, splitNumbers, type CombinedSizeText, type SizeText, type SizeTextWording, type CombineOptions } from './combine-size-texts';
export { sizingTablePages, oneSheetTable, continuedTables, sizeColumnGroups, SizeTableError, type SizingTable } from './size-tables';
export { packSampleStrips, numberPackage } from './pack-sample-strips';
