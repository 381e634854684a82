/**
 * Symbols that would print too small to read, and the cheaper of the two
 * changes that make them fit: the small cell size, or as many columns a page
 * as the page width allows at the smallest symbol size. Fewer pages wins.
 */
import { SYMBOL_MIN_CELL, type PrintDocument } from '../print-document';
import { COLS_PER_PAGE, type PrintSettings } from '../print-settings';

export const SMALL_CELL_MM = 2.5;

/** The style asks for symbols, but the chart's cells are below the size symbols are drawn at. */
export function symbolsTooSmall(document: Pick<PrintDocument, 'settings' | 'pagination'>): boolean {
  // The style's wish counts: the page plan itself drops symbols from squares too small for them.
  if (document.settings.mode === 'blocks' || !document.settings.sections.chart) return false;
  return Math.min(document.pagination.cellWidth, document.pagination.cellHeight) < SYMBOL_MIN_CELL;
}

/** The settings of the fix with fewer pages, or null when neither makes the symbols fit. */
export function symbolsFix(document: PrintDocument, layout: (settings: PrintSettings) => PrintDocument): PrintSettings | null {
  const { settings, pattern } = document;
  const { cols, cellAspect, offset } = pattern.grid;
  const aspect = Math.max(1, Number.isFinite(cellAspect) && cellAspect > 0 ? cellAspect : 1);
  const halfCell = offset === 'rows' ? 0.5 : 0;
  const candidates: PrintSettings[] = [{ ...settings, sizing: 'cell', cellMm: SMALL_CELL_MM }];
  const perPage = Math.min(COLS_PER_PAGE.max, Math.floor(document.chart.area.w / (SYMBOL_MIN_CELL * aspect) - halfCell), Math.max(cols, COLS_PER_PAGE.min));
  if (perPage >= COLS_PER_PAGE.min) candidates.push({ ...settings, sizing: 'perPage', colsPerPage: perPage });
  let best: { settings: PrintSettings; pages: number } | null = null;
  for (const candidate of candidates) {
    const laid = layout(candidate);
    if (symbolsTooSmall(laid)) continue;
    // The page list already holds a black-and-white sheet after each chart page when they are on.
    const pages = laid.pages.length;
    if (!best || pages < best.pages) best = { settings: candidate, pages };
  }
  return best?.settings ?? null;
}
