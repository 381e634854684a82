// A single chart in several sizes: the maker's own size table read and
// checked, each size drafted with the artwork centred, the sizes that cannot
// be made left out with their codes, the sizing table, cancellation between
// sizes, and the table kept in the chart as one undoable edit.
import { describe, expect, it } from 'vitest';
import { addLayer, ChartDocument, setCells, setLayersVisible, type Pattern } from '../../../src/core';
import { backgroundOf, chartParts, CHART_SIZING_KEY, draftSize, parseCustomLines, readChartSizing, SIZE_RECIPE_KEY } from '../../../src/print/packages/chart-sizing';
import { chartSizesOf } from '../../../src/print/prepare/chart-size-packages';
import { PreparationCancelled, preparePrintDocuments } from '../../../src/print/prepare';
import { chartSizingEdit, familiesOf, openingTable, partBackgrounds, sizingRecord, tableSizes, withCustomText, withFamily } from '../../../src/print/dialog/own-size-table';
import type { PrepareProgress } from '../../../src/print/prepare/types';
import { stripedChart } from './print-fixtures';
import { requestFor, standInWorker } from './prepare-fixtures';
import { PRINT_PACKAGES } from '../../../src/print/prepare/print-packages';

/** A chart of one background colour with a 6 × 6 motif in the middle, one square to the inch. */
function motifChart(cols = 20, rows = 24): Pattern {
  const pattern = stripedChart('graphghan', cols, rows, 2);
  pattern.cells.fill(1);
  for (let r = 9; r < 15; r++) for (let c = 7; c < 13; c++) pattern.cells[r * cols + c] = 2;
  pattern.gauge = { stitchesPer4in: 4, rowsPer4in: 4, cellStitches: 1, cellRows: 1 };
  return pattern;
}

const lines = (n: number) => Array.from({ length: n }, (_, i) => `Size ${i + 1}, ${10 + 2 * i}, ${12 + 2 * i}`).join('\n');

function withTable(pattern: Pattern, text: string, current = 'custom-0'): Pattern {
  const sizes = parseCustomLines(text);
  if (sizes.kind !== 'ok') throw new Error('bad lines');
  pattern.extensions[CHART_SIZING_KEY] = { version: 1, table: { id: 'custom', sizes: sizes.sizes }, currentSize: current, backgrounds: {}, layerPieces: false };
  return pattern;
}

function sizeRequest(pattern: Pattern, sizes: readonly string[], instructions = false) {
  const charts = chartSizesOf(pattern)!.charts;
  const request = requestFor([pattern], { requestedSizes: sizes, charts, pieceNames: ['Harbour Lights'] });
  request.settings = { ...request.settings, sections: { ...request.settings.sections, instructions } };
  return request;
}

describe('the own size table as the chart keeps it', () => {
  it.each([
    ['a label of a megabyte', { label: 'x'.repeat(1 << 20) }],
    ['a width of zero', { width: 0 }],
    ['a length that is not a number', { length: '12' }],
    ['an id longer than 80 characters', { id: 'i'.repeat(81) }],
  ])('ignores a record with %s', (_, change: Record<string, unknown>) => {
    const size = { id: 'a', label: 'Small', width: 10, length: 12, ...change };
    const record = { version: 1, table: { id: 'custom', sizes: [size] }, currentSize: size.id };
    expect(readChartSizing(record)).toBeNull();
  });

  it('keeps __proto__ and constructor as plain names without touching any prototype', () => {
    const record = JSON.parse('{"version":1,"table":{"id":"custom","sizes":[{"id":"__proto__","label":"constructor","width":10,"length":12,"body":{"__proto__":30}}]},'
      + '"currentSize":"__proto__","backgrounds":{"__proto__":2}}') as unknown;
    const read = readChartSizing(record)!;
    expect(read.table.sizes[0]!.body!['__proto__']).toBe(30);
    expect(read.backgrounds['__proto__']).toBe(2);
    expect(({} as Record<string, unknown>).constructor).toBe(Object);
    expect(Object.getPrototypeOf(read.backgrounds)).toBeNull();
  });

  it.each([
    ['one size', 'Small, 12, 16', [['Small', 12, 16]]],
    ['spaces, decimals, Windows line ends and blank lines', '  Baby throw ,30.5, 36 \r\n\r\nQueen, 90, 90\n', [['Baby throw', 30.5, 36], ['Queen', 90, 90]]],
    ['a name of the words the reader must not take for keys', '__proto__, 10, 12\nconstructor, 14, 18', [['__proto__', 10, 12], ['constructor', 14, 18]]],
  ])('reads typed lines: %s', (_, text, expected) => {
    const read = parseCustomLines(text);
    expect(read.kind === 'ok' && read.sizes.map((s) => [s.label, s.width, s.length])).toEqual(expected);
    expect(read.kind === 'ok' && read.sizes.map((s) => s.id)).toEqual(expected.map((_, i) => `custom-${i}`));
  });

  it.each([
    ['Small, 12', 1],
    // A line is a name, a width and a length; body measurements are not typed on it.
    ['Small, 12, 16, chest 30', 1],
    ['Small, 12, 16\nLarge, 1e3, 16', 2],
    ['Small, 12in, 16', 1],
    ['Small, Infinity, 16', 1],
    ['Small, 12, 16\n, 14, 18', 2],
    ['Small, 12, 16\nSMALL, 14, 18', 2],
    ['Small, -1, 16', 1],
    [`${'y'.repeat(1 << 20)}, 12, 16`, 1],
    [lines(33), 33],
    [`${'\n'.repeat(1_000_000)}Small, 0, 1`, 1_000_001],
  ])('names the first line that breaks a rule: %#', (text, line) => {
    expect(parseCustomLines(text)).toEqual({ kind: 'invalid', line });
  });
});

describe('drafting a chart in another size', () => {
  it('centres the artwork on the background, and leaves out a size smaller than it', () => {
    const pattern = motifChart();
    const larger = draftSize(pattern, { size: 'L', cols: 30, rows: 30, width: 30, length: 30 }, 1);
    expect(larger.kind).toBe('ok');
    const drafted = (larger as { pattern: Pattern }).pattern;
    expect(drafted.grid).toMatchObject({ cols: 30, rows: 30 });
    expect(drafted.cells[12 * 30 + 12]).toBe(2);
    expect(drafted.cells[11 * 30 + 11]).toBe(1);
    expect(draftSize(pattern, { size: 'T', cols: 5, rows: 30, width: 5, length: 30 }, 1)).toEqual({ kind: 'excluded', code: 'artworkTooLarge' });
  });

  it('offers a template chart its template sizes, the chart’s own size first among them as it was started', () => {
    const pattern = motifChart();
    pattern.extensions[SIZE_RECIPE_KEY] = {
      version: 1, sizeId: 'throw',
      definition: { sizes: [{ id: 'baby', label: 'Baby', cols: 10, rows: 12 }, { id: 'throw', label: 'Throw', cols: 20, rows: 24 }, { id: 'queen', label: 'Queen', cols: 40, rows: 48 }] },
    };
    expect(chartSizesOf(pattern)).toMatchObject({ sizes: ['Baby', 'Throw', 'Queen'], current: 'Throw', charts: { blank: { available: true } } });
  });
});

describe('the size package of a single chart', () => {
  it('prints 12 sizes with one sizing table and one chart carrying every size’s outline', async () => {
    const pattern = withTable(motifChart(), lines(12));
    const sizes = chartSizesOf(pattern)!.sizes;
    const result = await preparePrintDocuments(sizeRequest(pattern, sizes), { createWorker: null });
    expect(result.multisize!.sizes).toHaveLength(12);
    const tables = result.documents.flatMap((d) => d.pages).flatMap((p) => (p.kind === 'sizeTable' ? [p] : []));
    expect(tables.length).toBeGreaterThan(0);
    // Two short measurement rows let all twelve sizes share one sheet at the largest type size.
    expect(tables.map((t) => [t.columns.length - 1, t.fontSize, t.continued])).toEqual([[12, 9, false]]);
    // Without yarn amounts the stitches of each colour per size, for the swatch method.
    const rows = tables[0]!.rows.map((r) => r.map((cell) => cell.join(' ')));
    expect(rows.map((r) => r[0])).toEqual(['Width (in)', 'Length (in)', 'A Colour 1', 'B Colour 2', 'Total stitches']);
    expect(rows[3]!.slice(1)).toEqual(Array.from({ length: 12 }, () => '36'));
    expect(tables[0]!.lede.join(' ')).toMatch(/work a swatch/);
    // One chart with every size's outline over the largest.
    expect(result.documents.some((d) => (d.sizeLines?.length ?? 0) === 12)).toBe(true);
  });

  it('prints a template chart in its template’s sizes, counted in stitches and rows', async () => {
    const pattern = motifChart();
    pattern.extensions[SIZE_RECIPE_KEY] = {
      version: 1, sizeId: 'throw',
      definition: { sizes: [{ id: 'baby', label: 'Baby', cols: 10, rows: 12 }, { id: 'throw', label: 'Throw', cols: 20, rows: 24 }, { id: 'queen', label: 'Queen', cols: 40, rows: 48 }] },
    };
    const result = await preparePrintDocuments(sizeRequest(pattern, ['Baby', 'Throw', 'Queen']), { createWorker: () => standInWorker(PRINT_PACKAGES) });
    expect(result.multisize).toEqual({ sizes: ['Baby', 'Throw', 'Queen'], excluded: [] });
    const table = result.documents.flatMap((d) => d.pages).find((p) => p.kind === 'sizeTable')!;
    const rows = table.kind === 'sizeTable' ? table.rows.map((r) => r.map((cell) => cell.join(' '))) : [];
    expect(rows.slice(0, 2)).toEqual([['Stitches across', '10', '20', '40'], ['Rows', '12', '24', '48']]);
  });

  it('leaves out the sizes it cannot make, each with its code, in the worker as here', async () => {
    const pattern = withTable(motifChart(), `Tiny, 4, 4\nSmall, 20, 24\nLarge, 30, 30`, 'custom-1');
    for (const createWorker of [null, () => standInWorker(PRINT_PACKAGES)]) {
      const result = await preparePrintDocuments(sizeRequest(pattern, ['Tiny', 'Small', 'Large', 'Giant'], true), { createWorker });
      expect(result.multisize).toEqual({
        sizes: ['Small', 'Large'],
        excluded: [{ size: 'Tiny', pieceId: null, code: 'artworkTooLarge' }, { size: 'Giant', pieceId: null, code: 'invalidSize' }],
      });
      // The written rows of the sizes kept, combined: each count once with the other size's in brackets.
      const written = result.documents.flatMap((d) => d.pages).flatMap((p) => (p.kind === 'instructions' ? p.blocks.flatMap((b) => b.lines.map((l) => l.text)) : []));
      expect(written).toContain('Chart: 20 (30) × 24 (30) squares (width × height).');
    }
  });

  it('stops while size 3 of 8 is drafted', async () => {
    const pattern = withTable(motifChart(), lines(8));
    const controller = new AbortController();
    const seen: PrepareProgress[] = [];
    const running = preparePrintDocuments(sizeRequest(pattern, chartSizesOf(pattern)!.sizes), {
      createWorker: null, signal: controller.signal,
      onProgress: (p) => { seen.push(p); if (p.phase === 'drafting' && p.done === 2) controller.abort(); },
    });
    await expect(running).rejects.toBeInstanceOf(PreparationCancelled);
    expect(seen.filter((p) => p.phase === 'drafting').map((p) => p.size)).toEqual(['Size 1', 'Size 2', 'Size 3']);
    expect(seen.some((p) => p.phase === 'layout')).toBe(false);
  });

  it('refuses a table whose sizes hold more than a million squares before any drafting', async () => {
    const pattern = withTable(motifChart(), Array.from({ length: 4 }, (_, i) => `Big ${i}, 600, 600`).join('\n'));
    const seen: PrepareProgress[] = [];
    await expect(preparePrintDocuments(sizeRequest(pattern, chartSizesOf(pattern)!.sizes), { createWorker: null, onProgress: (p) => seen.push(p) }))
      .rejects.toThrow(/too much memory/);
    expect(seen).toEqual([]);
  });
});

/** The motif chart with a layer above its background holding a 2 × 2 flower near a corner. */
function layeredDoc(): ChartDocument {
  const doc = new ChartDocument(motifChart());
  doc.execute(addLayer({ name: 'Flowers' }));
  doc.execute(setCells([2 * 20 + 2, 2 * 20 + 3, 3 * 20 + 2, 3 * 20 + 3], 2));
  return doc;
}

describe('each layer a separate piece', () => {
  it('drafts every visible layer on its own background, and a hidden layer is no piece', () => {
    const doc = layeredDoc();
    expect(chartParts(doc.pattern, false).map((p) => p.id)).toEqual(['chart']);
    const parts = chartParts(doc.pattern, true);
    expect(parts.map((p) => [p.id, p.name])).toEqual([['layer-0', 'Background'], ['layer-1', 'Flowers']]);
    // The flower layer's empty squares stay empty: its background is the empty square, unless the maker names one.
    const [base, flowers] = parts as [typeof parts[0], typeof parts[0]];
    expect([backgroundOf(base.pattern, undefined), backgroundOf(flowers.pattern, undefined), backgroundOf(flowers.pattern, 1)]).toEqual([1, 0, 1]);
    const grid = { size: 'L', cols: 30, rows: 30, width: 30, length: 30 };
    const drafted = draftSize(flowers.pattern, grid, 0);
    const cells = drafted.kind === 'ok' ? Array.from(drafted.pattern.cells) : [];
    expect(cells.filter((v) => v === 2)).toHaveLength(4);
    expect(cells[14 * 30 + 14]).toBe(2);
    // The background layer alone: the motif centred, the flower not on it.
    const under = draftSize(base.pattern, grid, 1);
    expect(under.kind === 'ok' && Array.from(under.pattern.cells).filter((v) => v === 2)).toHaveLength(36);
    doc.execute(setLayersVisible({ [doc.activeLayerId!]: false }));
    expect(chartParts(doc.pattern, true).map((p) => p.name)).toEqual(['Background']);
  });

  it('prints each layer as a piece in every size, and leaves out a size one layer does not fit, naming the layer', async () => {
    const doc = layeredDoc();
    const sizes = parseCustomLines('Tiny, 5, 5\nSmall, 20, 24\nLarge, 30, 30');
    if (sizes.kind !== 'ok') throw new Error('bad lines');
    doc.pattern.extensions[CHART_SIZING_KEY] = { version: 1, table: { id: 'custom', sizes: sizes.sizes }, currentSize: 'custom-1', backgrounds: { 0: 1 }, layerPieces: true };
    for (const createWorker of [null, () => standInWorker(PRINT_PACKAGES)]) {
      const result = await preparePrintDocuments(sizeRequest(doc.pattern, ['Tiny', 'Small', 'Large']), { createWorker });
      // The flower fits 5 × 5; the background's 6 × 6 motif does not.
      expect(result.multisize).toEqual({ sizes: ['Small', 'Large'], excluded: [{ size: 'Tiny', pieceId: 'layer-0', code: 'artworkTooLarge' }] });
      const lined = result.documents.filter((d) => (d.sizeLines?.length ?? 0) === 2).map((d) => d.info.title);
      expect(lined).toEqual(['Background', 'Flowers']);
    }
  });

  it('counts every layer of every size against the budget before any drafting', async () => {
    const doc = layeredDoc();
    const sizes = parseCustomLines('Wide, 500, 600\nSmall, 20, 24\nWider, 500, 700');
    if (sizes.kind !== 'ok') throw new Error('bad lines');
    const record = { version: 1, table: { id: 'custom', sizes: sizes.sizes }, currentSize: 'custom-1', backgrounds: {}, layerPieces: false };
    // As one piece the three sizes hold 650,480 squares; as two layers, twice that (and a copy of the chart for each), past the million.
    doc.pattern.extensions[CHART_SIZING_KEY] = record;
    await expect(preparePrintDocuments(sizeRequest(doc.pattern, ['Small']), { createWorker: null })).resolves.toBeDefined();
    doc.pattern.extensions[CHART_SIZING_KEY] = { ...record, layerPieces: true };
    const seen: PrepareProgress[] = [];
    await expect(preparePrintDocuments(sizeRequest(doc.pattern, ['Small']), { createWorker: null, onProgress: (p) => seen.push(p) })).rejects.toThrow(/too much memory/);
    expect(seen).toEqual([]);
  });

  it('asks for the background of the layer whose edges do not tell it, and keeps each part’s choice in the chart', () => {
    const doc = layeredDoc();
    // Stripes to every edge of the flower layer: no colour is shared by all its edges.
    const edge = Array.from({ length: 20 }, (_, c) => c).filter((c) => c % 2 === 0);
    doc.execute(setCells(edge, 1));
    doc.execute(setCells(edge.map((c) => c + 1), 2));
    let table = { ...openingTable(doc.pattern), layerPieces: true };
    expect(partBackgrounds(table, doc.pattern).map((p) => [p.name, p.background, p.ambiguous])).toEqual([['Background', 1, false], ['Flowers', null, true]]);
    expect(sizingRecord(table, doc.pattern)).toEqual({ kind: 'needBackground', part: 1 });
    table = { ...table, backgrounds: { 1: 2 } };
    const made = sizingRecord(table, doc.pattern);
    if (made.kind !== 'ok') throw new Error(made.kind);
    expect(made.record).toMatchObject({ layerPieces: true, backgrounds: { 0: 1, 1: 2 } });
    doc.execute(chartSizingEdit(made.record, 'Remember size table'));
    const again = openingTable(doc.pattern);
    expect([again.layerPieces, partBackgrounds(again, doc.pattern).map((p) => p.background)]).toEqual([true, [1, 2]]);
  });
});

describe('remembering the own size table', () => {
  it('keeps the body measurements of a remembered size the maker keeps, and prints them', async () => {
    const pattern = motifChart();
    pattern.extensions[CHART_SIZING_KEY] = {
      version: 1, currentSize: 's', backgrounds: {}, layerPieces: false,
      table: { id: 'custom', sizes: [{ id: 's', label: 'Small', width: 20, length: 24, body: { chest: 30 } }, { id: 'l', label: 'Large', width: 30, length: 30, body: { chest: 40 } }] },
    };
    // The lines read back as typed; one size renamed, one added: only the size still named keeps its measurements.
    const table = withCustomText(openingTable(pattern), 'SMALL, 20, 24\nRoomy, 30, 30\nHuge, 40, 40', pattern);
    const made = sizingRecord(table, pattern);
    if (made.kind !== 'ok') throw new Error(made.kind);
    expect(made.record.table.sizes.map((s) => [s.label, s.body?.['chest']])).toEqual([['SMALL', 30], ['Roomy', undefined], ['Huge', undefined]]);
    pattern.extensions[CHART_SIZING_KEY] = JSON.parse(JSON.stringify(made.record)) as unknown;
    const result = await preparePrintDocuments(sizeRequest(pattern, ['SMALL', 'Roomy']), { createWorker: null });
    const table2 = result.documents.flatMap((d) => d.pages).find((p) => p.kind === 'sizeTable')!;
    const rows = table2.kind === 'sizeTable' ? table2.rows.map((r) => r.map((cell) => cell.join(' '))) : [];
    expect(rows.find((r) => r[0] === 'chest')?.slice(1, 2)).toEqual(['30']);
  });

  it('keeps the table in the chart as one edit, and one undo takes it away', () => {
    const doc = new ChartDocument(motifChart());
    let table = withFamily(openingTable(doc.pattern), 'custom', doc.pattern);
    table = withCustomText(table, 'Small, 10, 12\nMedium, 20, 24\nLarge, 30, 36', doc.pattern);
    expect(table.confirmSize).toBe('custom-1');
    const made = sizingRecord(table, doc.pattern);
    if (made.kind !== 'ok') throw new Error(made.kind);
    doc.execute(chartSizingEdit(made.record, 'Remember size table'));
    expect(chartSizesOf(doc.pattern)).toMatchObject({ sizes: ['Small', 'Medium', 'Large'], current: 'Medium' });
    doc.undo();
    expect(Object.hasOwn(doc.pattern.extensions, CHART_SIZING_KEY)).toBe(false);
    expect(doc.canUndo).toBe(false);
  });

  it('opens a remembered table of a family it does not build as that table, and keeps it so', () => {
    const pattern = motifChart();
    const women = [{ id: 'w-s', label: 'S', width: 18, length: 24, body: { bust: 35 } }, { id: 'w-m', label: 'M', width: 20, length: 24, body: { bust: 37 } }];
    pattern.extensions[CHART_SIZING_KEY] = { version: 1, table: { id: 'women', sizes: women }, currentSize: 'w-m', backgrounds: {}, layerPieces: false };
    const table = openingTable(pattern);
    expect(table).toMatchObject({ family: 'women', confirmSize: 'w-m' });
    expect(familiesOf(table)).toEqual(['pillow', 'blanket', 'scarf', 'women', 'custom']);
    const made = sizingRecord(table, pattern);
    expect(made.kind === 'ok' && made.record.table).toEqual({ id: 'women', sizes: women });
    // Another family chosen and back: the remembered sizes are still there.
    const back = withFamily(withFamily(table, 'pillow', pattern), 'women', pattern);
    expect(tableSizes(back)).toEqual({ kind: 'ok', sizes: women });
    expect(familiesOf(openingTable(motifChart()))).toEqual(['pillow', 'blanket', 'scarf', 'custom']);
  });

  it('says what stops a table from being kept', () => {
    const pattern = motifChart();
    const custom = withCustomText(withFamily(openingTable(pattern), 'custom', pattern), 'Small, 10', pattern);
    expect(sizingRecord(custom, pattern)).toEqual({ kind: 'invalid', line: 1 });
    const { gauge: _gauge, ...noGauge } = pattern;
    expect(sizingRecord(openingTable(pattern), { ...noGauge, craft: 'graphghan' } as Pattern)).toEqual({ kind: 'needGauge' });
  });
});
