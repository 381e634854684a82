import { describe, expect, it } from 'vitest';
import { buildColourKey, type ColourKey, type ColourKeyRow } from '../../../src/print/colour-key';
import { blockHeight, cutInstructionBlocks, instructionPages, type WrittenInstructions } from '../../../src/print/instruction-pages';
import { materialsColumns } from '../../../src/print/materials-columns';
import { pieceDiagram } from '../../../src/print/piece-diagram';
import { clipSegment } from '../../../src/print/paint-chart-objects';
import { gridWeights, paintChartTile } from '../../../src/print/paint-chart-tile';
import { INK } from '../../../src/print/print-ink';
import { describePrintPage, paintPrintPage, termsDefinitions } from '../../../src/print/paint-print-page';
import type { ChartPage, MaterialsPage, NotesPage, PrintDocument } from '../../../src/print/print-document';
import { printTranslator, printWording } from '../../../src/print/print-wording';
import { measureText } from '../../../src/print/print-text';
import type { SizeTablePage } from '../../../src/print/size-table-pages';
import { documentFor, recordingSurface, stripedChart, wording } from './print-fixtures';

const same = (a: unknown, b: unknown) => JSON.stringify(a) === JSON.stringify(b);
import { printFonts } from './print-fonts';

const fonts = printFonts();
const only = (section: 'terms' | 'chart') => ({ sections: { cover: false, notes: false, materials: false, chart: section === 'chart', instructions: false, terms: section === 'terms' } });
const sizeTable = (rows: number) => ({
  title: 'Sizes', lede: 'Measure the finished piece flat.', columns: ['Size', 'Width', 'Length'],
  rows: Array.from({ length: rows }, (_, i) => [`Size ${i + 1} ${'with a long description '.repeat(i === 1 ? 40 : 0)}`, `${40 + i} cm`, `${60 + i} cm`]),
  diagram: { width: 200, height: 400, rgba: new Uint8Array(200 * 400 * 4).fill(120) },
});

describe('size table pages', () => {
  it('lays a long table over pages within the content, the header repeated and the diagram at most 64 high', () => {
    const document = documentFor(stripedChart('graphghan', 10, 10), only('terms'), { sizeTables: [sizeTable(80)], terms: '' });
    const pages = document.pages.filter((p): p is SizeTablePage => p.kind === 'sizeTable');
    expect(pages.length).toBeGreaterThan(1);
    expect(pages.map((p) => p.title)).toEqual(['Sizes', ...pages.slice(1).map(() => 'Sizes (continued)')]);
    expect(pages[0]!.diagramHeight).toBe(64);
    expect(pages.slice(1).every((p) => p.diagram === null && p.lede.length === 0)).toBe(true);
    expect(pages.flatMap((p) => p.rows.map((r) => r[1]![0]))).toEqual(Array.from({ length: 80 }, (_, i) => `${40 + i} cm`));
    expect(pages[0]!.rows[1]![0]!.length).toBeGreaterThan(1);
    // Short columns keep their width when a long one wraps.
    expect(pages[0]!.rows[1]!.slice(1)).toEqual([['41 cm'], ['61 cm']]);
    for (const page of pages) {
      const used = 34 + page.diagramHeight + (page.diagram ? 8 : 0) + (page.lede.length ? page.lede.length * 13 + 8 : 0)
        + page.headerHeight + page.heights.reduce((a, b) => a + b, 0);
      expect(used).toBeLessThanOrEqual(document.content.h);
      expect(page.widths.reduce((a, b) => a + b, 0)).toBeLessThanOrEqual(document.content.w + 1e-9);
    }
    expect(describePrintPage(document, document.pages.indexOf(pages[1]!))).toBe('Sizes (continued)');
  });

  it('paints bordered cells, the header bold and the text in size 9 inside its cell', () => {
    const document = documentFor(stripedChart('graphghan', 10, 10), only('terms'), { sizeTables: [sizeTable(3)] });
    const index = document.pages.findIndex((p) => p.kind === 'sizeTable');
    const page = document.pages[index] as SizeTablePage;
    const s = recordingSurface();
    paintPrintPage(document, index, s);
    expect(s.calls.filter((c) => c.op === 'strokeRect' && c.args[5] === 0.5)).toHaveLength(3 * 4);
    expect(s.calls.filter((c) => c.op === 'image')).toHaveLength(1);
    const header = s.calls.find((c) => c.op === 'text' && c.args[0] === 'Width')!;
    expect(header.args.slice(3, 5)).toEqual(['sansBold', 9]);
    const cell = s.calls.find((c) => c.op === 'text' && c.args[0] === '41 cm')!;
    expect(cell.args.slice(3, 5)).toEqual(['sans', 9]);
    const right = document.content.x + page.widths.reduce((a, b) => a + b, 0);
    expect((cell.args[1] as number) + measureText(fonts, '41 cm', 'sans', 9)).toBeLessThanOrEqual(right);
  });
});

describe('poster pages', () => {
  it.each([
    ['a small chart keeps symbols', 40, 'blocksSymbols'],
    ['cells under 4.5 points print as blocks', 400, 'blocks'],
  ] as const)('%s: the whole chart as one tile, with no page frame', (_, side, style) => {
    const pattern = stripedChart('crossStitch', side, side);
    const document = documentFor(pattern, {}, { poster: true });
    expect(document.pages).toEqual([{ kind: 'poster', tile: expect.objectContaining({ col: 0, row: 0, cols: side, rows: side, bandTop: 0, bandLeft: 0 }) }]);
    expect(document.chartMode).toBe(style);
    const s = recordingSurface();
    paintPrintPage(document, 0, s);
    expect(s.texts().some((t) => t.startsWith('Page '))).toBe(false);
    expect(s.texts()).not.toContain('Harbour Lights');
    expect(s.calls.some((c) => c.op === 'symbol' || (c.op === 'text' && c.args[3] === 'monoBold'))).toBe(style !== 'blocks');
    expect(describePrintPage(document, 0)).toBe('Harbour Lights');
  });
});

describe('terms definitions', () => {
  const withInfo = (document: PrintDocument): PrintDocument => ({ ...document, info: { ...document.info, patternNumber: 'HL-042', version: '2.1', shop: '' } });

  it('lists pattern, designer, number and version as a table on the last terms page, leaving out what is empty', () => {
    const document = withInfo(documentFor(stripedChart('graphghan', 10, 10), only('terms'), { terms: 'Personal use only. '.repeat(400) }));
    expect(termsDefinitions(document)).toEqual([['Pattern', 'Harbour Lights'], ['Designer', 'Ada Lind'], ['Pattern number', 'HL-042'], ['Version', '2.1']]);
    const last = recordingSurface();
    paintPrintPage(document, document.pages.length - 1, last);
    expect(last.texts()).toEqual(expect.arrayContaining(['Pattern number', 'HL-042', 'Printed colors are approximate; go by the names and codes.']));
    const first = recordingSurface();
    paintPrintPage(document, 0, first);
    expect(document.pages.length).toBeGreaterThan(1);
    expect(first.texts()).not.toContain('HL-042');
  });

  it('splits a translated entry into label and value whatever its punctuation', () => {
    const french = withInfo(documentFor(stripedChart('graphghan', 10, 10), only('terms'), { wording: printWording(printTranslator({ lang: 'fr' })) }));
    expect(termsDefinitions(french)[2]).toEqual(['Numéro du modèle', 'HL-042']);
  });
});

describe('materials table', () => {
  const base = buildColourKey(stripedChart('graphghan', 9, 3), wording);
  const legendWith = (change: Partial<ColourKeyRow>, flags: Partial<ColourKey> = {}): ColourKey =>
    ({ ...base, ...flags, rows: base.rows.map((r, i) => ({ ...r, ...(i === 0 ? change : {}) })) });
  const columnsOf = (legend: ColourKey, symbols = false, lots = false) => materialsColumns({ fonts, wording, legend, x: 36, width: 540, symbols, lots });
  const ordered = (c: ReturnType<typeof columnsOf>) => [c.key, c.material, c.name, c.code, c.count, c.fractional, c.backstitch, c.skeins, c.estimate, c.lot].filter((x): x is NonNullable<typeof x> => !!x);

  it.each([
    ['short letters keep the base key width', {}, {}, (c: ReturnType<typeof columnsOf>) => expect(c.key.width).toBe(32)],
    ['long letters widen the key', { letter: 'ABCDEF' }, {}, (c: ReturnType<typeof columnsOf>) => expect(c.key.width).toBeGreaterThan(32)],
    ['the key stops at 96', { letter: 'X'.repeat(60) }, {}, (c: ReturnType<typeof columnsOf>) => expect(c.key.width).toBe(96)],
    ['a long code widens its column', { code: '123456789012', itemCode: true }, { hasCode: true }, (c: ReturnType<typeof columnsOf>) => expect(c.code!.width).toBeGreaterThan(50)],
    ['a short code keeps 50', { code: '1' }, { hasCode: true }, (c: ReturnType<typeof columnsOf>) => expect(c.code!.width).toBe(50)],
    ['the material grows to its longest entry while the names fit', { material: 'Merino Superwash DK, 50 g, 120 m, Harbour Mill, colour line 2026 autumn and winter' }, { hasMaterial: true },
      (c: ReturnType<typeof columnsOf>) => expect(c.material!.width).toBeGreaterThan(0.64 * (c.material!.width + c.name.width) + 1)],
    ['amounts without skeins take a 92 estimate column', { estimate: '120 yd' }, { hasEstimate: true }, (c: ReturnType<typeof columnsOf>) => expect([c.estimate?.width, c.skeins]).toEqual([92, null])],
    ['beside skeins the estimate column is 60', { estimate: '120 yd', skeins: '2' }, { hasEstimate: true, hasSkeins: true }, (c: ReturnType<typeof columnsOf>) => {
      expect(c.skeins?.width).toBe(46);
      expect(c.estimate?.width).toBe(60);
    }],
    ['fractional and backstitch columns when used', { fractionalQuarters: 4, backstitchLength: 10 }, { hasFractional: true, hasBackstitch: true },
      (c: ReturnType<typeof columnsOf>) => expect([c.fractional?.width, c.backstitch?.width]).toEqual([48, 52])],
  ] as const)('%s, the columns in order 8 apart within the page', (_, change, flags, check) => {
    const columns = columnsOf(legendWith(change, flags));
    check(columns);
    const list = ordered(columns);
    list.slice(1).forEach((c, i) => expect(c.x).toBeCloseTo(list[i]!.x + list[i]!.width + 8, 9));
    expect(list.at(-1)!.x + list.at(-1)!.width).toBeLessThanOrEqual(36 + 540 + 1e-9);
  });

  it('keeps lots between 50 and 96 wide', () => {
    expect(columnsOf(legendWith({ lot: '7' }), false, true).lot!.width).toBe(50);
    expect(columnsOf(legendWith({ lot: 'L'.repeat(80) }), false, true).lot!.width).toBe(96);
  });

  it('paints a long material on two smaller lines, item codes, discontinued colours and a line for an empty lot', () => {
    const pattern = stripedChart('graphghan', 9, 3);
    const document = documentFor(pattern, { sections: { cover: false, notes: false, materials: true, chart: false, instructions: false, terms: false } });
    const legend = legendWith(
      { material: `Merino Superwash DK in a long description that cannot fit one line of this column however wide it grows${', and more words'.repeat(20)}`, code: '4471', itemCode: true, noLongerMade: true, lot: '', entry: { ...base.rows[0]!.entry!, yarn: { weight: 'dk' } as never } },
      { hasMaterial: true, hasCode: true },
    );
    (document.pages[0] as MaterialsPage).legend = legend;
    const s = recordingSurface();
    paintPrintPage(document, 0, s);
    const lines = s.calls.filter((c) => c.op === 'text' && c.args[4] === 7 && c.args[3] === 'sans').map((c) => c.args[0] as string);
    expect(lines).toHaveLength(2);
    expect(lines[0]).toMatch(/^Merino/);
    expect(lines[1]).toMatch(/…$/);
    expect(s.texts()).toContain('Item # 4471 No longer made');
    expect(s.texts()).toContain('Lot');
    expect(s.calls.some((c) => c.op === 'line' && c.args[5] === 0.5 && same(c.args[4], INK.muted))).toBe(true);
  });
});

describe('fractional stitches and backstitch on chart tiles', () => {
  it.each([
    ['inside', [1, 1, 3, 3], [1, 1, 3, 3]],
    ['crossing the right edge', [2, 2, 14, 2], [2, 2, 10, 2]],
    ['crossing two edges', [-2, 5, 12, 5], [0, 5, 10, 5]],
    ['diagonal through a corner', [-5, -5, 15, 15], [0, 0, 10, 10]],
    ['outside', [11, 0, 14, 8], null],
    ['parallel outside an edge', [0, -1, 10, -1], null],
  ] as const)('clips a segment %s', (_, [x0, y0, x1, y1], expected) => {
    const out = clipSegment(x0, y0, x1, y1, 0, 0, 10, 10);
    if (expected === null) expect(out).toBeNull();
    else out!.forEach((v, i) => expect(v).toBeCloseTo(expected[i]!, 9));
  });

  const pattern = stripedChart('crossStitch', 20, 20);
  const withObjects = (cell: number, style: 'blocks' | 'symbols' | 'blocksSymbols', compact = false) => {
    const legend = buildColourKey(pattern, wording);
    legend.rows[0]!.symbolIndex = 3;
    const tile = { index: 1, pageRow: 0, pageCol: 1, col: 10, row: 0, cols: 10, rows: 10, bandLeft: 0, bandRight: 0, bandTop: 0, bandBottom: 0 };
    const s = recordingSurface();
    const box = paintChartTile(s, {
      fonts, cells: pattern.cells, chartCols: 20, chartRows: 20, tile, cellWidth: cell, cellHeight: cell, area: { x: 0, y: 0, w: 10 * cell, h: 10 * cell },
      style, legend, noStitchMask: null, noStitch: 'shaded', weights: gridWeights(cell, false), minorColour: INK.minor,
      rowsBottomUp: false, colsRightToLeft: false, compact, gridBits: null,
      objects: {
        // Cell (12, 1): half 0 and a quarter in the top-right; a stitch in the other tile is left out.
        fractional: [[20 + 12, { halves: [1, 0], quarters: [0, 2, 0, 0] }], [20 + 3, { halves: [1, 0], quarters: [0, 0, 0, 0] }]],
        // From the other tile across into this one, in half-cell units.
        backstitch: [{ x0: 10, y0: 4, x1: 30, y1: 4, key: 2 }, { x0: 0, y0: 0, x1: 4, y1: 4, key: 1 }],
      },
    });
    return { s, box, legend };
  };

  it('fills each part in its colour, splits it by a 0.4 line and gives it the symbol from 9-point cells', () => {
    const { s, legend } = withObjects(12, 'blocksSymbols');
    const polygons = s.calls.filter((c) => c.op === 'polygon');
    expect(polygons.map((c) => c.args[1])).toEqual([legend.rows[0]!.rgb, legend.rows[1]!.rgb]);
    // The half runs corner to corner of tile cell (2, 1) and takes the corner away from the quarter.
    expect(polygons[0]!.args[0]).toEqual([24, 12, 36, 24, 24, 24]);
    expect(s.calls.filter((c) => c.op === 'line' && c.args[5] === 0.4)).toHaveLength(2);
    const symbols = s.calls.filter((c) => c.op === 'symbol' && c.args[0] === 3);
    const halfSymbol = symbols.find((c) => Math.abs((c.args[3] as number) - 0.55 * 12) < 1e-9);
    expect(halfSymbol).toBeDefined();
    expect(withObjects(8, 'blocksSymbols').s.calls.filter((c) => c.op === 'symbol' && (c.args[3] as number) < 0.7 * 8)).toHaveLength(0);
  });

  it('in symbols style leaves parts unfilled with black dividing lines', () => {
    const { s } = withObjects(12, 'symbols');
    expect(s.calls.filter((c) => c.op === 'polygon')).toHaveLength(0);
    expect(s.calls.filter((c) => c.op === 'line' && c.args[5] === 0.4).map((c) => c.args[4])).toEqual([INK.black, INK.black]);
  });

  it('clips backstitch to the tile, scaled with the cell and at most 4 wide in the compact form', () => {
    const { s, box, legend } = withObjects(40, 'blocks');
    const stitches = s.calls.filter((c) => c.op === 'line' && same(c.args[4], legend.rows[1]!.rgb));
    expect(stitches).toHaveLength(1);
    expect(stitches[0]!.args.slice(0, 4)).toEqual([box.x, 80, box.x + 200, 80]);
    expect(stitches[0]!.args[5]).toBeCloseTo(0.14 * 40, 9);
    const compact = withObjects(40, 'blocks', true);
    expect(compact.s.calls.find((c) => c.op === 'line' && same(c.args[4], legend.rows[1]!.rgb))!.args[5]).toBe(4);
  });
});

describe('piece headings in the written instructions', () => {
  const text = (rowsEach: number) => {
    const lines = ['Work the pieces in order.'];
    const rows: WrittenInstructions['rows'][number][] = [];
    for (const [p, name] of ['Front', 'Back'].entries()) {
      lines.push(`${name} piece`);
      for (let r = 1; r <= rowsEach; r++) {
        const line = `${name} row ${r}: 5 A, 5 B.`;
        lines.push(line);
        rows.push({ number: p * rowsEach + r, line, verified: true });
      }
    }
    const written: WrittenInstructions = {
      state: 'included', text: lines.join('\n'), rows,
      pieces: [{ heading: 'Front piece', lead: 'Cast on 10.', firstRow: 0, pieceIndex: 0 }, { heading: 'Back piece', firstRow: rowsEach, pieceIndex: 1 }],
    };
    return written;
  };

  it('cuts a heading block before each piece; a heading not in the text makes one block of it all', () => {
    const blocks = cutInstructionBlocks(fonts, wording, text(2), 400);
    expect(blocks.map((b) => b.piece?.heading ?? b.row ?? 'lead')).toEqual(['lead', 'Front piece', 1, 2, 'Back piece', 3, 4]);
    expect(blocks[1]!.lines.map((l) => l.text)).toEqual(['Cast on 10.']);
    expect(blocks[3]!.lines.map((l) => l.text)).toEqual(['Front row 2: 5 A, 5 B.']);
    expect(blockHeight(blocks[1]!)).toBe(6 + 40 + 6);
    const lost = text(2);
    const broken = { ...lost, pieces: [lost.pieces![0]!, { ...lost.pieces![1]!, heading: 'Sleeve piece' }] };
    expect(cutInstructionBlocks(fonts, wording, broken, 400)).toHaveLength(1);
  });

  it('carries a piece over to the next page under its continued heading and never leaves a heading alone at a page foot', () => {
    const pages = instructionPages(text(40), { fonts, wording, width: 400, height: 420, colours: 2 });
    expect(pages.length).toBeGreaterThan(2);
    const continued = pages.slice(1).filter((p) => p.blocks[0]?.piece === undefined).map((p) => p.heading);
    expect(continued).toContain('Front piece (continued)');
    expect(continued).toContain('Back piece (continued)');
    for (const page of pages) expect(page.blocks.at(-1)?.piece).toBeUndefined();
  });

  it('draws the piece outline diagram: other pieces washed out, this one outlined, fitted to 64 × 40', () => {
    const pattern = stripedChart('graphghan', 20, 10);
    const pieces = [
      { tag: 'A', name: 'Front', col: 0, cols: 10, firstRow: 1, lastRow: 10, stitches: 100 },
      { tag: 'B', name: 'Back', col: 10, cols: 10, firstRow: 1, lastRow: 10, stitches: 100 },
    ];
    const written = text(2);
    const document = documentFor(pattern, { sections: { cover: false, notes: false, materials: false, chart: false, instructions: true, terms: false } }, { pieces, instructions: written });
    const diagram = pieceDiagram(document, 1)!;
    expect(diagram.width).toBe(20 * 12);
    const pixel = (x: number, y: number) => Array.from(diagram.rgb.slice((y * diagram.width + x) * 3, (y * diagram.width + x) * 3 + 3));
    const colour = document.legend.rows.find((r) => r.key === pattern.cells[0])!.rgb;
    expect(pixel(0, 0)).toEqual([colour.r, colour.g, colour.b].map((v) => Math.round(v + (255 - v) * 0.78)));
    const own = document.legend.rows.find((r) => r.key === pattern.cells[15])!.rgb;
    expect(pixel(15 * 12, 0)).toEqual([own.r, own.g, own.b]);
    // The outline goes round the right half: 10 + 10 across and 10 + 10 down.
    expect(diagram.outline.length / 4).toBe(40);
    expect(pieceDiagram(document, 1)).toBe(diagram);

    const s = recordingSurface();
    paintPrintPage(document, 0, s);
    const images = s.calls.filter((c) => c.op === 'cellsImage');
    expect(images).toHaveLength(2);
    for (const image of images) {
      expect(image.args[2] as number).toBeLessThanOrEqual(64);
      expect(image.args[3] as number).toBeLessThanOrEqual(40);
    }
    const heading = s.calls.find((c) => c.op === 'text' && c.args[0] === 'Back piece')!;
    expect(heading.args.slice(3, 5)).toEqual(['sansBold', 9.5]);
    expect(s.calls.filter((c) => c.op === 'line' && c.args[5] === 0.9).length).toBeGreaterThan(0);
  });
});

describe('notes order', () => {
  const notesOf = (document: PrintDocument) => document.pages.filter((p): p is NotesPage => p.kind === 'notes');

  it('prints chart notes, graph notes, the construction and required-charts notes, then making notes, each once', () => {
    const pattern = stripedChart('c2c', 6, 5, 3, { notes: 'Block gently.' });
    const document = documentFor(pattern, { sections: { cover: false, notes: true, materials: false, chart: false, instructions: false, terms: false } }, {
      includeGraphGeometry: true, includeMakingEssentials: true, makingNotes: ['Chain 6 to start.', 'Already said.'],
      garmentConstructionNote: 'Construction in English.', requiredChartsNote: 'Print the charts too.', alreadyPrintedNotes: new Set(['Already said.']),
    });
    const lines = notesOf(document).flatMap((p) => p.lines).filter(Boolean);
    const order = ['Block gently.', 'Row 1 is the single tile', 'Row 2 starts', 'After Row 5: Corner reached', 'After Row 6', 'Construction in English.', 'Print the charts too.', 'Chain 6 to start.', 'Tool: Crochet hook', 'Finished size'].map((start) => lines.findIndex((l) => l.includes(start)));
    expect(order.every((i) => i >= 0)).toBe(true);
    expect([...order].sort((a, b) => a - b)).toEqual(order);
    expect(lines).not.toContain('Already said.');
    expect(notesOf(document).some((p) => p.mandatory)).toBe(true);
  });

  it('leaves out the making notes when the written rows print, and keeps mandatory notes with the notes section off', () => {
    const pattern = stripedChart('c2c', 6, 5);
    const document = documentFor(pattern, { sections: { cover: false, notes: false, materials: true, chart: false, instructions: true, terms: false } }, {
      includeMakingEssentials: true, makingNotes: ['Chain 6 to start.'], requiredChartsNote: 'Print the charts too.',
      instructions: { state: 'included', text: 'Row 1: 1 A', rows: [{ number: 1, line: 'Row 1: 1 A', verified: true }] },
    });
    const pages = notesOf(document);
    expect(pages.flatMap((p) => p.lines)).toEqual(['Print the charts too.']);
    expect(pages[0]!.mandatory).toBe(true);
  });
});

describe('size lines', () => {
  const outline = (label: string, cols: number, rows: number, width: number, dash: number[]) => ({
    label, width, dash,
    segments: [[0, 0, cols, 0], [cols, 0, cols, rows], [0, rows, cols, rows], [0, 0, 0, rows]] as [number, number, number, number][],
  });

  it('draws each size clipped to the tile over a white halo and labels it right of the numbers, labels apart', () => {
    const pattern = stripedChart('graphghan', 30, 30);
    const lines = [outline('Small', 20, 20, 0.8, []), outline('Medium', 25, 21, 0.8, [5, 2.5]), outline('Large', 30, 30, 1.6, [1, 2])];
    const plain = documentFor(pattern, { fillChartPages: false });
    const document = documentFor(pattern, { fillChartPages: false }, { sizeLines: lines, sizeLinesLabel: 'Sizes: S, M, L' });
    expect(document.chart.area.w).toBeCloseTo(plain.chart.area.w - document.sizeLabelGutter, 9);
    expect(document.sizeLabelGutter).toBeGreaterThan(0);
    const index = document.pages.findIndex((p) => p.kind === 'chart');
    const s = recordingSurface();
    paintPrintPage(document, index, s);
    const black = s.calls.filter((c) => c.op === 'line' && same(c.args[4], INK.black) && [0.8, 1.6].includes(c.args[5] as number));
    const halo = s.calls.filter((c) => c.op === 'line' && same(c.args[4], INK.white));
    expect(halo.length).toBe(black.length);
    expect(black.some((c) => same(c.args[6], [5, 2.5]))).toBe(true);
    const labels = s.calls.filter((c) => c.op === 'text' && ['Small', 'Medium', 'Large'].includes(c.args[0] as string));
    expect(labels.map((c) => c.args[0])).toEqual(['Small', 'Medium', 'Large']);
    const gridRight = Math.max(...black.map((c) => Math.max(c.args[0] as number, c.args[2] as number)));
    for (const label of labels) expect(label.args[1] as number).toBeGreaterThanOrEqual(gridRight + document.chart.rowGutter - 1e-9);
    const baselines = labels.map((c) => c.args[2] as number);
    baselines.slice(1).forEach((y, i) => expect(y - baselines[i]!).toBeGreaterThanOrEqual(8));
    expect(s.texts()).toContain('Sizes: S, M, L');
  });
});

describe('charts shown as worn', () => {
  it.each([['the normal layout', false], ['fill-the-page pages', true]])('labels the outer edges, draws fold lines dashed with their labels and drops the start mark on %s', (_, fillChartPages) => {
    const pattern = stripedChart('knitStranded', 20, 16);
    const asWorn = { edges: { top: 'Neck edge', bottom: 'Hem', left: 'Side seam', right: 'Centre front' }, folds: [{ axis: 'col' as const, at: 10, label: 'Shoulder fold' }] };
    const plain = documentFor(pattern, { fillChartPages });
    const document = documentFor(pattern, { fillChartPages }, { asWorn });
    expect(document.chart.colGutter).toBe(plain.chart.colGutter + 30);
    expect(document.startCorner).toBeNull();
    const index = document.pages.findIndex((p) => p.kind === 'chart');
    const s = recordingSurface();
    paintPrintPage(document, index, s);
    expect(s.texts()).toEqual(expect.arrayContaining(['Neck edge', 'Hem', '← Side seam', 'Centre front →', 'Shoulder fold']));
    expect(s.texts()).not.toContain('Start here');
    const folds = s.calls.filter((c) => c.op === 'line' && same(c.args[6], [4, 3]));
    expect(folds).toHaveLength(1);
    expect(folds[0]!.args[5]).toBe(0.8);
    const top = s.calls.find((c) => c.op === 'text' && c.args[0] === 'Neck edge')!;
    const firstNumber = Math.min(...s.calls.filter((c) => c.op === 'text' && c.args[0] === '1').map((c) => c.args[2] as number));
    expect(top.args[2] as number).toBeLessThan(firstNumber);
  });
});

describe('sample sheets', () => {
  it('draws each sample with its title lines, its own tile and start mark, and none of the chart page furniture', () => {
    const pattern = stripedChart('graphghan', 8, 6);
    const document = documentFor(pattern, { fillChartPages: false });
    const index = document.pages.findIndex((p) => p.kind === 'chart');
    const page = document.pages[index] as ChartPage;
    const whole = { index: 0, pageRow: 0, pageCol: 0, col: 0, row: 0, cols: 8, rows: 6, bandLeft: 0, bandRight: 0, bandTop: 0, bandBottom: 0 };
    const sample = (top: number, title: string[]) => ({ titleLines: title, top, area: { x: 80, y: top + 40, w: 200, h: 100 }, pattern, tile: whole, cellWidth: 8, cellHeight: 8 });
    const sheet = { ...document, pages: [{ ...page, samples: [sample(100, ['Small', 'Width 20 cm']), sample(300, ['Large'])] }] };
    const s = recordingSurface();
    paintPrintPage(sheet, 0, s);
    const titles = s.calls.filter((c) => c.op === 'text' && c.args[3] === 'sansBold' && c.args[4] === 10);
    expect(titles.map((c) => [c.args[0], c.args[2]])).toEqual([['Small', 110], ['Width 20 cm', 124], ['Large', 310]]);
    expect(s.calls.filter((c) => c.op === 'strokeRect' && c.args[2] === 64 && c.args[3] === 48)).toHaveLength(2);
    expect(s.texts().filter((t) => t === 'Start here')).toHaveLength(2);
    expect(s.texts()).not.toContain(page.lede);
  });
});

describe('charts the written rows cannot do without', () => {
  const noChart = { sections: { cover: false, notes: false, materials: false, chart: false, instructions: true, terms: false }, fillChartPages: false };
  it.each([
    ['refused instructions', { state: 'refused', text: '', rows: [], reason: 'Too many colours.' } as WrittenInstructions, false, true],
    ['instructions that point at the chart', { state: 'included', text: 'Row 1: see chart', rows: [{ number: 1, line: 'Row 1: see chart', verified: true }] } as WrittenInstructions, true, true],
    ['instructions that stand alone', { state: 'included', text: 'Row 1: 8 A', rows: [{ number: 1, line: 'Row 1: 8 A', verified: true }] } as WrittenInstructions, false, false],
  ] as const)('with making essentials and the chart off, %s bring the chart back as mandatory: %s', (_, instructions, refers, expected) => {
    const document = documentFor(stripedChart('graphghan', 8, 6), noChart, { includeMakingEssentials: true, instructions, instructionsReferToChart: refers });
    const charts = document.pages.filter((p): p is ChartPage => p.kind === 'chart');
    expect(charts.length > 0).toBe(expected);
    expect(charts.every((p) => p.mandatory)).toBe(true);
  });
});
