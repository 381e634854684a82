import { describe, expect, it } from 'vitest';
import { packSampleStrips } from '../../../src/print/packages/pack-sample-strips';
import { bandRepeat, repeatChart, shortestPeriod } from '../../../src/print/packages';
import { paintPrintPage } from '../../../src/print/paint-print-page';
import type { ChartPage } from '../../../src/print/print-document';
import { documentFor, recordingSurface, stripedChart } from './print-fixtures';

const CHART_ONLY = { sections: { cover: false, notes: false, materials: false, chart: true, instructions: false, terms: false }, sizing: 'cell' as const, cellMm: 6.35, fillChartPages: false };
const strip = (title: string, cols: number, rows: number, mode?: 'symbols') =>
  documentFor(stripedChart('graphghan', cols, rows, 3, { title }), { ...CHART_ONLY, ...(mode ? { mode } : {}) });

describe('sample strips', () => {
  it('single-page strips share a page in order; larger charts and other pages stay their own; numbering runs through', () => {
    const notes = documentFor(stripedChart('graphghan', 10, 10), { sections: { cover: true, notes: false, materials: false, chart: false, instructions: false, terms: false } });
    const big = strip('Blanket', 120, 160);
    const docs = [notes, strip('Band A', 12, 4), strip('Band B', 12, 4), strip('Band C', 12, 4), big];
    const packed = packSampleStrips(docs, 'Hoodie');
    const shared = packed.flatMap((d) => d.pages).filter((p): p is ChartPage => p.kind === 'chart' && !!p.samples);
    expect(shared).toHaveLength(1);
    expect(shared[0].samples!.map((s) => s.titleLines.join(' '))).toEqual(['Band A', 'Band B', 'Band C']);
    const [a, b] = shared[0].samples!;
    expect(b.area.x).toBeGreaterThan(a.area.x + a.area.w);
    expect(b.top).toBe(a.top);
    expect(packed.find((d) => d.pages.includes(shared[0]))?.info.title).toBe('Hoodie');
    const total = packed.reduce((n, d) => n + d.pages.length, 0);
    expect(total).toBe(notes.pages.length + 1 + big.pages.length);
    expect(packed.map((d) => d.pageOffset)).toEqual(packed.map((_, i) => packed.slice(0, i).reduce((n, d) => n + d.pages.length, 0)));
    expect(packed.every((d) => d.totalPages === total)).toBe(true);
    const surface = recordingSurface();
    paintPrintPage(packed.find((d) => d.pages.includes(shared[0]))!, 0, surface);
    expect(surface.texts()).toEqual(expect.arrayContaining(['Band A', 'Band B', 'Band C']));
  });

  it('a new row when a sample does not fit across, a new page when the height is used or the style changes', () => {
    const many = Array.from({ length: 12 }, (_, i) => strip(`Strip ${i + 1}`, 12, 6));
    const packed = packSampleStrips([...many, strip('Symbols', 12, 4, 'symbols')], 'Scarf');
    const sheets = packed.flatMap((d) => d.pages) as ChartPage[];
    expect(sheets.length).toBeGreaterThan(2);
    const first = sheets[0].samples!;
    expect(first[1].top).toBe(first[0].top);
    expect(new Set(first.map((s) => s.top)).size).toBeGreaterThan(1);
    const bottom = Math.max(...first.map((s) => s.area.y + s.area.h));
    expect(bottom).toBeLessThanOrEqual(packed[0].content.y + packed[0].content.h);
    expect(sheets.at(-1)!.samples!.map((s) => s.titleLines[0])).toEqual(['Symbols']);
    expect(sheets.flatMap((p) => p.samples!).length).toBe(13);
  });
});

describe('sample widths and rows', () => {
  // Large squares are 18 points; a sample is its columns of squares, two row gutters and 16 wide, 16 apart.
  it.each([
    ['two of 12 fit across a letter page, the third starts a row', [12, 12, 12], [0, 0, 1]],
    ['20 and 8 do not fit across', [20, 8], [0, 1]],
    ['20 and 4 fit within it', [20, 4], [0, 0]],
    ['a sample wider than the page keeps a page of its own', [40, 4], [null, 0]],
  ])('%s', (_, widths, rows) => {
    const packed = packSampleStrips(widths.map((cols, i) => strip(`Band ${i}`, cols, 3)), 'Hoodie');
    const sheet = packed.flatMap((d) => d.pages).find((p): p is ChartPage => p.kind === 'chart' && !!p.samples)!;
    const document = packed.find((d) => d.pages.includes(sheet))!;
    const { rowGutter } = document.chart;
    const width = (cols: number) => cols * 18 + 2 * rowGutter + 16;
    const tops = [...new Set(sheet.samples!.map((s) => s.top))];
    const placed = widths.map((_, i) => {
      const sample = sheet.samples!.find((s) => s.titleLines[0] === `Band ${i}`);
      return sample ? tops.indexOf(sample.top) : null;
    });
    expect(placed).toEqual(rows);
    for (const sample of sheet.samples!) expect(sample.cellWidth).toBeCloseTo(18);
    // Side by side, samples of one chart size (so one gutter) sit a sample's width and the gap apart.
    const [a, b] = sheet.samples!;
    if (a && b && a.top === b.top && a.tile.cols === b.tile.cols) expect(b.area.x - a.area.x).toBeCloseTo(width(a.tile.cols) + 16);
    expect(Math.max(...sheet.samples!.map((s) => s.area.x + s.area.w))).toBeLessThanOrEqual(document.content.x + document.content.w);
  });
});

describe('a band’s repeat', () => {
  /** A chart of the given rows of palette keys, read from the bottom when asked. */
  const band = (rows: number[][], bottomUp = false) => {
    const pattern = stripedChart('graphghan', rows[0]!.length, rows.length, 2);
    pattern.cells.set(rows.flat());
    pattern.instructions.rowNumbering = bottomUp ? 'bottomUp' : 'topDown';
    return pattern;
  };
  it.each([
    ['every row alike: one row', band([[1, 2, 1], [1, 2, 1], [1, 2, 1], [1, 2, 1]]), { col0: 0, row0: 0, cols: 3, rows: 1 }],
    ['two-row stripes ending mid-repeat', band([[1, 1], [2, 2], [1, 1], [2, 2], [1, 1]]), { col0: 0, row0: 0, cols: 2, rows: 2 }],
    ['read from the bottom: the bottom rows', band([[1, 1], [2, 2], [1, 1], [2, 2]], true), { col0: 0, row0: 2, cols: 2, rows: 2 }],
    ['columns repeating across a long row', band([[1, 2, 1, 2, 1, 2, 1, 2], [2, 2, 2, 2, 2, 2, 2, 2]]), { col0: 0, row0: 0, cols: 2, rows: 2 }],
    ['no repeat: the chart is the design', band([[1, 2], [2, 1], [1, 1]]), null],
    ['a repeat the band holds less than twice is no repeat', band([[1, 2], [2, 1], [1, 1], [1, 2], [2, 1]]), null],
  ])('%s', (_, pattern, expected) => {
    expect(bandRepeat(pattern)).toEqual(expected);
  });

  it('cuts the repeat out as a chart of its own, without the band’s records', () => {
    const pattern = band([[1, 1], [2, 1], [1, 1], [2, 1]], true);
    pattern.extensions['quillora.patternMaker'] = { version: 1 };
    const strip = repeatChart(pattern, bandRepeat(pattern)!);
    expect([strip.grid.cols, strip.grid.rows, [...strip.cells], strip.extensions]).toEqual([2, 2, [1, 1, 2, 1], {}]);
    expect(shortestPeriod([])).toBe(0);
  });
});
