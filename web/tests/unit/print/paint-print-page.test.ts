import { describe, expect, it } from 'vitest';
import { NO_STITCH_KEY, NoStitchMask } from '../../../src/core';
import { buildColourKey } from '../../../src/print/colour-key';
import { gridWeights, numberStep, paintChartTile, type TileInput } from '../../../src/print/paint-chart-tile';
import { describePrintPage, paintPrintPage } from '../../../src/print/paint-print-page';
import { INK } from '../../../src/print/print-ink';
import { drawText, fitText, measureText, wrapText } from '../../../src/print/print-text';
import type { PrintBuyerMark } from '../../../src/print/print-document';
import { documentFor, paletteEntry, recordingSurface, stripedChart, wording } from './print-fixtures';
import { printFonts } from './print-fonts';

const fonts = printFonts();

function tile(extra: Partial<TileInput> & { cols?: number; rows?: number } = {}): TileInput {
  const cols = extra.cols ?? 30;
  const rows = extra.rows ?? 20;
  const pattern = stripedChart('graphghan', cols, rows);
  return {
    fonts, cells: pattern.cells, chartCols: cols, chartRows: rows,
    tile: { index: 0, pageRow: 0, pageCol: 0, col: 0, row: 0, cols, rows, bandLeft: 0, bandRight: 0, bandTop: 0, bandBottom: 0 },
    cellWidth: 10, cellHeight: 10, area: { x: 50, y: 50, w: 400, h: 400 }, style: 'blocks',
    legend: buildColourKey(pattern, wording), noStitchMask: null, noStitch: 'shaded', weights: gridWeights(10, false),
    minorColour: INK.minor, rowsBottomUp: false, colsRightToLeft: false, compact: false, gridBits: null, ...extra,
  };
}
const same = (a: unknown, b: { r: number; g: number; b: number }) => JSON.stringify(a) === JSON.stringify(b);
const gridLines = (s: ReturnType<typeof recordingSurface>) => s.calls.filter((c) => c.op === 'line' && (same(c.args[4], INK.minor) || same(c.args[4], INK.major)));

describe('chart tile painting', () => {
  it.each([
    [2.4, 2 + 1], // only the tenth lines across (10, 20) and down (10)
    [2.5, 29 + 19],
  ])('cells of %s points draw %i grid lines inside the border', (side, count) => {
    const s = recordingSurface();
    paintChartTile(s, tile({ cellWidth: side, cellHeight: side }));
    expect(gridLines(s)).toHaveLength(count);
    expect(s.calls.filter((c) => c.op === 'strokeRect')).toHaveLength(1);
  });

  it('numbers rows from the bottom: the top row of a 95-row chart is 95 and row 1 is numbered at intervals of 5', () => {
    const s = recordingSurface();
    const box = paintChartTile(s, tile({ rows: 95, cols: 10, cellWidth: 2, cellHeight: 2, rowsBottomUp: true }));
    expect(numberStep(2)).toBe(5);
    const leftNumbers = s.calls.filter((c) => c.op === 'text' && (c.args[1] as number) < box.x).map((c) => [c.args[0], c.args[2]] as [string, number]);
    expect(leftNumbers[0]![0]).toBe('95');
    expect(leftNumbers.map(([n]) => n)).toContain('1');
    expect(leftNumbers.at(-1)![1]).toBeGreaterThan(leftNumbers[0]![1]);
  });

  it('prints a colour without a symbol as its letters, three letters smaller than one', () => {
    const sizes = ['A', 'ABC'].map((abbrev) => {
      const t = tile({ cols: 3, rows: 1, style: 'blocksSymbols' });
      t.legend = { ...t.legend, rows: t.legend.rows.map((r) => ({ ...r, letter: abbrev, label: abbrev, symbolIndex: -1 })) };
      const s = recordingSurface();
      paintChartTile(s, t);
      const call = s.calls.find((c) => c.op === 'text' && c.args[0] === abbrev)!;
      expect(call.args[3]).toBe('monoBold');
      return call.args[4] as number;
    });
    expect(sizes[1]).toBeLessThan(sizes[0]!);
    expect(measureText(fonts, 'ABC', 'monoBold', sizes[1]!)).toBeLessThanOrEqual(10 * 0.9 + 1e-9);
  });

  it('draws a symbol in black or white, whichever stands out on the cell colour', () => {
    const t = tile({ cols: 3, rows: 1, style: 'blocksSymbols' });
    t.legend = { ...t.legend, rows: t.legend.rows.map((r) => ({ ...r, symbolIndex: 2, rgb: { r: 20, g: 20, b: 40 } })) };
    const s = recordingSurface();
    paintChartTile(s, t);
    const symbol = s.calls.find((c) => c.op === 'symbol')!;
    expect(symbol.args[4]).toEqual({ r: 255, g: 255, b: 255 });
    expect(symbol.args[3]).toBeCloseTo(7.8, 9);
  });

  it('edges no-stitch areas with bars on a plain grid but not on offset rows, where they are still shaded and hatched', () => {
    const mask = new Uint8Array(30 * 20);
    for (let i = 0; i < 5; i++) mask[i] = 1;
    const bars = (offset?: 'rows') => {
      const s = recordingSurface();
      paintChartTile(s, tile({ noStitchMask: mask, ...(offset ? { offset } : {}) }));
      return {
        bars: s.calls.filter((c) => c.op === 'line' && same(c.args[4], INK.black)).length,
        shade: s.calls.filter((c) => c.op === 'fillRect' && same(c.args[4], INK.noStitchShade)).length,
        hatch: s.calls.filter((c) => c.op === 'line' && same(c.args[4], INK.noStitchHatch)).length,
      };
    };
    expect(bars()).toMatchObject({ bars: 6, shade: 1 });
    const offset = bars('rows');
    expect(offset.bars).toBe(0);
    expect(offset.shade).toBe(1);
    expect(offset.hatch).toBeGreaterThan(0);
  });

  it('moves minor lines by the buyer mark bits and leaves tenth lines in place', () => {
    const bits = Array.from({ length: 41 }, (_, i) => i % 2);
    const s = recordingSurface();
    const box = paintChartTile(s, tile({ gridBits: bits }));
    const xs = s.calls.filter((c) => c.op === 'line' && c.args[0] === c.args[2] && c.args[1] === box.y).map((c) => (c.args[0] as number) - box.x);
    expect(xs[0]).toBeCloseTo(10 + 0.2, 9); // line 1: bit 1 moves right by min(0.2, 0.3)
    expect(xs[1]).toBeCloseTo(20 - 0.2, 9);
    expect(xs[9]).toBe(100);
  });
});

describe('print text', () => {
  it('sets a character the sans font lacks in mono within the same line', () => {
    const s = recordingSurface();
    const width = drawText(s, fonts, 'AƠB', 10, 20, 'sans', 10, INK.ink);
    expect(s.calls.map((c) => [c.args[0], c.args[3]])).toEqual([['A', 'sans'], ['Ơ', 'mono'], ['B', 'sans']]);
    expect(width).toBeCloseTo(fonts.sans.measure('AB', 10) + fonts.mono.measure('Ơ', 10), 9);
    const right = recordingSurface();
    drawText(right, fonts, 'AƠB', 100, 20, 'sans', 10, INK.ink, 'right');
    expect(right.calls[0]!.args[1]).toBeCloseTo(100 - width, 9);
  });

  it('fits a text with an ellipsis, and gives nothing when not one character fits', () => {
    expect(fitText(fonts, 'Harbour', 'sans', 10, 1000)).toBe('Harbour');
    const cut = fitText(fonts, 'Harbour Lights at night', 'sans', 10, 60);
    expect(cut).toMatch(/^Harbour.*…$/);
    expect(cut).not.toMatch(/ …$/);
    expect(measureText(fonts, cut, 'sans', 10)).toBeLessThanOrEqual(60);
    expect(fitText(fonts, 'Harbour', 'sans', 10, 2)).toBe('');
  });

  it('wraps words with a hanging indent, breaks over-long words and keeps empty paragraphs', () => {
    const lines = wrapText(fonts, 'one two three four five six\n\n\u2063Bold heading here\nxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx', 'sans', 10, 60, 16);
    expect(lines[0]!.indent).toBe(0);
    expect(lines[1]!.indent).toBe(16);
    expect(lines.some((l) => l.text === '' && !l.bold)).toBe(true);
    expect(lines.filter((l) => l.bold).map((l) => l.text).join(' ')).toBe('Bold heading here');
    for (const l of lines) expect(measureText(fonts, l.text, l.bold ? 'sansBold' : 'sans', 10)).toBeLessThanOrEqual(60 - l.indent + 1e-9);
    expect(lines.filter((l) => l.text.startsWith('x')).length).toBeGreaterThan(1);
  });
});

describe('printed pages', () => {
  const mark = (placement: PrintBuyerMark['placement']): PrintBuyerMark => ({
    token: 'QLB1-TOKEN', gridBits: Array(41).fill(0), line: 'Licensed to Bo Dahl', placement, metadataXml: '',
  });

  it('with placement "firstPage" draws the licence line on page 1 only and the hidden mark on every page', () => {
    const document = documentFor(stripedChart('graphghan', 120, 150), {}, { buyerMark: mark('firstPage') });
    expect(document.pages.length).toBeGreaterThan(2);
    document.pages.forEach((_, index) => {
      const s = recordingSurface();
      paintPrintPage(document, index, s);
      expect(s.texts().includes('Licensed to Bo Dahl')).toBe(index === 0);
      expect(s.calls.filter((c) => c.op === 'hiddenText').map((c) => c.args[0])).toEqual(['Quillora buyer mark: QLB1-TOKEN']);
    });
    const later = documentFor(stripedChart('graphghan', 10, 10), {}, { buyerMark: mark('firstPage'), pageOffset: 3 });
    const s = recordingSurface();
    paintPrintPage(later, 0, s);
    expect(s.texts()).not.toContain('Licensed to Bo Dahl');
  });

  it('never draws the licence line with placement "hidden"; "top" moves the content down by the line', () => {
    const hidden = documentFor(stripedChart('graphghan', 10, 10), {}, { buyerMark: mark('hidden') });
    const s = recordingSurface();
    paintPrintPage(hidden, 0, s);
    expect(s.texts()).not.toContain('Licensed to Bo Dahl');
    const plain = documentFor(stripedChart('graphghan', 10, 10));
    expect(documentFor(stripedChart('graphghan', 10, 10), {}, { buyerMark: mark('top') }).content.y).toBe(plain.content.y + 11);
  });

  it('paints the page label of every page and describes chart pages by title, style and ranges', () => {
    const document = documentFor(stripedChart('graphghan', 120, 150));
    const total = document.pages.length;
    const s = recordingSurface();
    paintPrintPage(document, total - 1, s);
    expect(s.texts()).toContain(`Page ${total} of ${total}`);
    const chartIndex = document.pages.findIndex((p) => p.kind === 'chart');
    expect(describePrintPage(document, chartIndex)).toMatch(/^Chart 1 of \d+ · Color · Rows 1–\d+ · Columns 1–\d+$/);
    expect(describePrintPage(document, 99)).toBe('');
    const nothing = recordingSurface();
    paintPrintPage(document, 99, nothing);
    expect(nothing.calls).toHaveLength(0);
  });

  it('lists two or more pieces on the last materials page with their rows and stitches', () => {
    const pieces = [
      { tag: 'A', name: 'Front', col: 0, cols: 5, firstRow: 1, lastRow: 10, stitches: 50 },
      { tag: 'B', name: 'Back', col: 5, cols: 5, firstRow: 1, lastRow: 8, stitches: 1 },
    ];
    const document = documentFor(stripedChart('graphghan', 10, 10), { sections: { cover: false, notes: false, materials: true, chart: false, instructions: false, terms: false } }, { pieces });
    const s = recordingSurface();
    paintPrintPage(document, 0, s);
    expect(s.texts()).toEqual(expect.arrayContaining(['Pieces', 'Front', 'Rows 1–10 · 50 stitches', 'Rows 1–8 · 1 stitch']));
    const alone = documentFor(stripedChart('graphghan', 10, 10), { sections: { cover: false, notes: false, materials: true, chart: false, instructions: false, terms: false } }, { pieces: pieces.slice(0, 1) });
    const one = recordingSurface();
    paintPrintPage(alone, 0, one);
    expect(one.texts()).not.toContain('Pieces');
  });

  it('cuts a megabyte title and notice to what the page shows', () => {
    const pattern = stripedChart('graphghan', 10, 10, 3, { title: `Harbour ${'T'.repeat(1_000_000)}` });
    const document = documentFor(pattern, {}, { noticeLine: 'Not for resale. '.repeat(60_000) });
    expect(document.noticeLines).toHaveLength(2);
    expect(document.noticeLines[1]).toMatch(/…$/);
    const s = recordingSurface();
    paintPrintPage(document, 1, s);
    const head = s.texts().find((t) => t.startsWith('Harbour'))!;
    expect(head).toMatch(/…$/);
    expect(head.length).toBeLessThan(200);
  });

  it('paints every page kind without throwing, within the page', () => {
    const pattern = stripedChart('crossStitch', 60, 70, 4);
    const mask = NoStitchMask.empty(60, 70);
    mask.mask.fill(1, 0, 10);
    pattern.extensions[NO_STITCH_KEY] = mask.encodeRecord();
    pattern.palette[0] = paletteEntry(1, { symbolId: 'circle' });
    const document = documentFor(pattern, { bwSheet: true, keyOnChartPages: true, fillChartPages: false }, {
      terms: 'For personal use only. '.repeat(30),
      instructions: { state: 'included', text: 'Start here.\nRow 1: 5 A\nRow 2: 5 B\n', rows: [{ number: 1, line: 'Row 1: 5 A', verified: true }, { number: 2, line: 'Row 2: 5 B', verified: true }] },
    });
    const kinds = new Set(document.pages.map((p) => p.kind));
    expect([...kinds]).toEqual(['cover', 'materials', 'chart', 'instructions', 'terms']);
    document.pages.forEach((_, index) => {
      const s = recordingSurface();
      paintPrintPage(document, index, s);
      for (const c of s.calls.filter((call) => call.op === 'text')) {
        expect(c.args[1] as number).toBeGreaterThanOrEqual(-1);
        expect(c.args[2] as number).toBeLessThanOrEqual(document.height);
      }
    });
  });
});
