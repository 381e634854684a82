import { describe, expect, it } from 'vitest';
import { describePrintPage, paintPrintPage, termsDefinitions } from '../../../src/print/paint-print-page';
import type { PrintDocument } from '../../../src/print/print-document';
import { printTranslator, printWording } from '../../../src/print/print-wording';
import { measureText } from '../../../src/print/print-text';
import type { SizeTablePage } from '../../../src/print/size-table-pages';
import { documentFor, recordingSurface, stripedChart } from './print-fixtures';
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
