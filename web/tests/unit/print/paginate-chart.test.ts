import { describe, expect, it } from 'vitest';
import { createPattern } from '../../../src/core';
import { chartGeometry, contentBox, pageSize } from '../../../src/print/page-geometry';
import { fillChartPagination, paginateChart, SMALLEST_READABLE_CELL, type PaginateInput } from '../../../src/print/paginate-chart';
import { printFonts } from './print-fonts';

const base: PaginateInput = { cols: 100, rows: 100, cellAspect: 1, areaWidth: 500, areaHeight: 600, sizing: 'cell', cellMm: 3.6, colsPerPage: 50, overlap: 2 };
const spans = (p: ReturnType<typeof paginateChart>, axis: 'col' | 'row') => {
  const seen = new Map<number, string>();
  for (const t of p.tiles) {
    if (axis === 'col') seen.set(t.pageCol, `${t.col}+${t.cols}|${t.bandLeft},${t.bandRight}`);
    else seen.set(t.pageRow, `${t.row}+${t.rows}|${t.bandTop},${t.bandBottom}`);
  }
  return [...seen.values()];
};

describe('chart pagination', () => {
  it('a 100 × 100 chart on Letter at 3.6 mm: 10.2-point cells over pages that repeat 2 rows and columns', () => {
    const page = pageSize('letter', 'portrait');
    const { content } = contentBox({ ...page, margin: 36, brandShown: false, buyerPlacement: null, noticeLineCount: 0 });
    expect(content).toEqual({ x: 36, y: 62, w: 540, h: 672 });
    const pattern = createPattern({ craft: 'graphghan', cols: 100, rows: 100, palette: [] });
    const geometry = chartGeometry(content, {
      fonts: printFonts(), craft: pattern.craft, cols: 100, rows: 100, asWorn: false, startMark: null, overlap: 2,
      pageMap: true, keyItems: 0, pieceNames: true, refs: false, pieceCount: 1, keyOnChartPages: false,
    });
    expect(geometry.rowGutter).toBeCloseTo(printFonts().mono.measure('000', 6) + 6, 6);
    const p = paginateChart({ ...base, areaWidth: geometry.area.w, areaHeight: geometry.area.h });
    expect(p.cellWidth).toBeCloseTo(10.2, 1);
    expect(p.overlapCols).toBe(2);
    expect(p.tiles[0]).toMatchObject({ col: 0, row: 0, bandLeft: 0, bandTop: 0 });
    expect(spans(p, 'col').every((s, i) => i === 0 || s.endsWith('|2,0'))).toBe(true);
    const covered = spans(p, 'col').map((s) => s.split('|')[0]!.split('+').map(Number));
    expect(covered.at(-1)![0]! + covered.at(-1)![1]!).toBe(100);
    expect(p.tiles.map((t) => t.index)).toEqual(p.tiles.map((_, i) => i));
  });

  it.each([
    ['overlap 10 at 5 a page', { sizing: 'perPage', colsPerPage: 5, overlap: 10, areaWidth: 50 }, 4],
    ['overlap 3 at 5 a page', { sizing: 'perPage', colsPerPage: 5, overlap: 3, areaWidth: 50 }, 3],
    ['one cell a page', { overlap: 3, areaWidth: 5, cellMm: 25.4 }, 0],
    ['negative overlap', { overlap: -2 }, 0],
  ] as const)('%s repeats %s columns', (_, extra, expected) => {
    const p = paginateChart({ ...base, ...extra });
    expect(p.overlapCols).toBe(expected);
    expect(p.overlapCols).toBeLessThan(p.capCols);
  });

  it('rows numbered bottom-up: the first tile holds the bottom rows and the one above repeats rows along its bottom', () => {
    const p = paginateChart({ ...base, cols: 20, rows: 95, areaHeight: 57.5 * 10.2047, rowsBottomUp: true });
    expect(spans(p, 'row')).toEqual(['38+57|0,0', '0+40|0,2']);
    const mirrored = paginateChart({ ...base, cols: 95, rows: 5, areaWidth: 57.5 * 10.2047, colsRightToLeft: true });
    expect(spans(mirrored, 'col')).toEqual(['38+57|0,0', '0+40|0,2']);
  });

  it('fit to page and a cell count per page size the cells from the area; offset rows take half a cell across', () => {
    expect(paginateChart({ ...base, sizing: 'fitPage' }).cellWidth).toBeCloseTo(5, 9);
    expect(paginateChart({ ...base, sizing: 'fitPage', offset: 'rows' }).cellWidth).toBeCloseTo(500 / 100.5, 9);
    const perPage = paginateChart({ ...base, sizing: 'perPage', colsPerPage: 25 });
    expect([perPage.cellWidth, perPage.capCols, perPage.pagesAcross]).toEqual([20, 25, 5]);
    const tall = paginateChart({ ...base, cellAspect: 0.5, sizing: 'fitPage' });
    expect(tall.cellHeight).toBeCloseTo(tall.cellWidth * 2, 9);
    expect(paginateChart({ ...base, cols: 0, rows: 0 }).tiles).toHaveLength(1);
  });

  it('fill the page: a chart that fits at 2.5 mm grows its cells until the page is full, on one page', () => {
    const p = fillChartPagination({ ...base, cols: 30, rows: 40 });
    expect([p.pagesAcross, p.pagesDown]).toEqual([1, 1]);
    expect(p.cellWidth).toBeCloseTo(Math.min(500 / 30, 600 / 40), 9);
    expect(p.cellWidth).toBeGreaterThan(SMALLEST_READABLE_CELL);
  });

  it('fill the page: a large chart takes the fewest pages at cells of at least 2.5 mm', () => {
    const p = fillChartPagination({ ...base, cols: 150, rows: 200 });
    const capCols = Math.floor(500 / SMALLEST_READABLE_CELL);
    const capRows = Math.floor(600 / SMALLEST_READABLE_CELL);
    expect(p.pagesAcross).toBe(Math.ceil((150 - 2) / (capCols - 2)));
    expect(p.pagesDown).toBe(Math.ceil((200 - 2) / (capRows - 2)));
    expect(p.cellWidth).toBeGreaterThanOrEqual(SMALLEST_READABLE_CELL - 1e-9);
    expect(p.tiles.at(-1)!.col + p.tiles.at(-1)!.cols).toBe(150);
  });
});
