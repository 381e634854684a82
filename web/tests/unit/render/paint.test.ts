import { describe, expect, it } from 'vitest';
import { ColorTable, packRgba } from '../../../src/render/color-table';
import { BLACK, WHITE } from '../../../src/render/color';
import { baseOf, paintSquares, symbolsShown, SymbolPaths, type PaintJob } from '../../../src/render/paint-squares';
import { isMajorBoundary, paintGridLines } from '../../../src/render/paint-grid';
import { paintRulers, stitchTicks } from '../../../src/render/paint-rulers';
import { stitchStyleFor } from '../../../src/render/stitch-styles';
import { chartSymbolProvider, symbolById } from '../../../src/render/symbols';
import type { Ctx2D, DisplayMode, RenderSource } from '../../../src/render/types';
import { SoftCanvas, softPaths, type Call } from './soft-canvas';
import { BLUE, RED, YELLOW, chart } from './fixtures';

function job(source: RenderSource, canvas: SoftCanvas, mode: DisplayMode, cell: number, extra: Partial<PaintJob> = {}): PaintJob {
  return {
    ctx: canvas.getContext('2d') as unknown as Ctx2D, source, table: new ColorTable(source.palette), mode,
    showSymbols: symbolsShown(mode, cell, cell, 10), symbolInk: BLACK, backdrop: WHITE,
    col0: 0, row0: 0, col1: source.grid.cols, row1: source.grid.rows,
    xAt: (k) => Math.round((k * cell) / 2), yAt: (k) => Math.round((k * cell) / 2), offset: null,
    symbols: new SymbolPaths(chartSymbolProvider, softPaths), atlas: null, fontFamily: 'monospace', noStitch: null, ...extra,
  };
}

describe('square painter', () => {
  it('falls back to blocks in the symbol modes when squares are too small for symbols', () => {
    expect(baseOf('symbols', symbolsShown('symbols', 8, 8, 10))).toBe('blocks');
    expect(baseOf('symbols', symbolsShown('symbols', 12, 12, 10))).toBe('none');
    const canvas = new SoftCanvas(16, 8);
    paintSquares(job(chart(['12']), canvas, 'symbols', 8));
    expect(canvas.pixel(4, 4)).toEqual([RED.r, RED.g, RED.b, 255]);
  });

  it('fills runs of one colour with one rectangle and leaves empty squares unpainted', () => {
    const log: Call[] = [];
    const canvas = new SoftCanvas(60, 10, log);
    paintSquares(job(chart(['111.22']), canvas, 'blocks', 10));
    expect(log.filter((c) => c.op === 'fillRect').map((c) => c.args)).toEqual([[0, 0, 30, 10], [40, 0, 20, 10]]);
    expect(canvas.pixel(35, 5)[3]).toBe(0);
  });

  it('splits variegated squares into marching stripes, at most one per pixel', () => {
    const src = chart(['11'], { palette: [{ key: 1, rgb: RED, variegated: [RED, BLUE, YELLOW] }] });
    const canvas = new SoftCanvas(4, 2);
    paintSquares(job(src, canvas, 'blocks', 2));
    expect([0, 1, 2, 3].map((x) => canvas.pixel(x, 0).slice(0, 3))).toEqual([
      [RED.r, RED.g, RED.b], [YELLOW.r, YELLOW.g, YELLOW.b],
      [BLUE.r, BLUE.g, BLUE.b], [RED.r, RED.g, RED.b],
    ]);
  });

  it('draws each colour\'s symbol even-odd in its ink, and letters when a symbol has no drawing', () => {
    const log: Call[] = [];
    const canvas = new SoftCanvas(60, 20, log);
    paintSquares(job(chart(['123']), canvas, 'blocksSymbols', 20));
    const fills = log.filter((c) => c.op === 'fill');
    expect(fills.map((c) => c.args)).toEqual([[symbolById('circle-filled')!.d, 'evenodd'], [symbolById('square-hollow')!.d, 'evenodd']]);
    expect(fills.map((c) => c.fillStyle)).toEqual(['#ffffff', '#ffffff']);
    const text = log.find((c) => c.op === 'fillText')!;
    expect(text.args[0]).toBe('C');
    expect(text.fillStyle).toBe('#000000');
    // The circle's centre is inked white over red.
    expect(canvas.pixel(10, 10)).toEqual([255, 255, 255, 255]);
  });

  it('outlines coloured symbols that would vanish into the backdrop', () => {
    const log: Call[] = [];
    const src = chart(['12'], { palette: [{ key: 1, rgb: { r: 250, g: 250, b: 250 }, symbolId: 'drop' }, { key: 2, rgb: BLUE, symbolId: 'drop' }] });
    paintSquares(job(src, new SoftCanvas(40, 20, log), 'coloredSymbols', 20));
    expect(log.filter((c) => c.op === 'stroke')).toHaveLength(1);
    expect(log.filter((c) => c.op === 'fill').map((c) => c.fillStyle)).toEqual(['#fafafa', '#1428c8']);
  });

  it('draws a no-stitch edge straddling the border of a marked and an unmarked square', () => {
    const src = chart(['11'], { noStitch: { mask: new Uint8Array([1, 0]) } });
    const canvas = new SoftCanvas(40, 20);
    paintSquares(job(src, canvas, 'blocks', 20, { noStitch: { showUnder: false, fill: null, wash: null, hatch: null, edge: '#00ff00', edgeScale: 0.1 } }));
    // Edge width max(1.5, 2) = 2: one pixel each side of x = 20.
    expect(canvas.pixel(19, 10)).toEqual([0, 255, 0, 255]);
    expect(canvas.pixel(20, 10)).toEqual([0, 255, 0, 255]);
    expect(canvas.pixel(18, 10)).toEqual([RED.r, RED.g, RED.b, 255]);
    expect(canvas.pixel(21, 10)).toEqual([RED.r, RED.g, RED.b, 255]);
  });

  it.each([
    ['crossStitch', 'cross'], [undefined, 'cross'], ['c2c', 'c2c'], ['knitStranded', 'knit'], ['knitIntarsia', 'knit'],
    ['diamondPainting', 'drill'], ['beadLoom', 'bead'], ['beadPeyote', 'bead'], ['beadBrick', 'beadUpright'], ['weaving', 'weave'],
    ['tapestry', 'crochet'],
  ])('draws %s stitches in the %s style', (craft, style) => {
    expect(stitchStyleFor(craft)).toBe(style);
  });

  it('covers a cross-stitch chart with its fabric under drawn stitches', () => {
    const src = chart(['1.'], { craft: 'crossStitch', fabric: { count: 14, color: { r: 240, g: 230, b: 200 } } });
    const canvas = new SoftCanvas(40, 20);
    paintSquares(job(src, canvas, 'virtual', 20));
    expect(canvas.pixel(30, 10)).toEqual([240, 230, 200, 255]);
  });
});

describe('colour table', () => {
  it('reads unknown keys as grey and leaves key 0 transparent', () => {
    const t = new ColorTable([{ key: 2, rgb: { r: 255, g: 255, b: 255 } }]);
    expect(t.get(1).rgb).toEqual({ r: 158, g: 158, b: 158 });
    expect(t.get(99).rgb).toEqual({ r: 158, g: 158, b: 158 });
    expect(t.packedOf(0)).toBe(0);
    expect(t.packedOf(99)).toBe(packRgba({ r: 158, g: 158, b: 158 }));
    expect(t.get(2).ink).toEqual(BLACK);
  });
});

describe('grid lines', () => {
  it('puts major lines of a bottom-up chart of 25 rows on boundaries 15 and 5', () => {
    const majors = [...Array(24).keys()].map((i) => i + 1).filter((b) => isMajorBoundary(b, 25, 10, true));
    expect(majors).toEqual([5, 15]);
    const log: Call[] = [];
    const canvas = new SoftCanvas(20, 250, log);
    paintGridLines({
      ctx: canvas.getContext('2d') as unknown as Ctx2D, cols: 2, rows: 25, offset: null, xAt: (k) => k * 5, yAt: (k) => k * 5,
      col0: 0, row0: 0, col1: 2, row1: 25, dpr: 1, cellCssW: 10, cellCssH: 10, majorEvery: 10,
      numbering: { rows: 'bottomUp', cols: 'leftToRight' }, minMinorGridPx: 6, minMajorGridPx: 6,
      gridLine: '#c2c2c2', gridLineMajor: '#444444', fadeMinor: true, clip: { x0: 0, y0: 0, x1: 20, y1: 250 },
    });
    const majorRows = log.filter((c) => c.op === 'fillRect' && c.fillStyle === '#444444' && c.args[3] === 2).map((c) => (c.args[1] as number) + 1);
    expect(majorRows).toEqual([50, 150]);
  });

  it('fades minor lines on small squares and hides them below the minimum', () => {
    const run = (cell: number) => {
      const log: Call[] = [];
      paintGridLines({
        ctx: new SoftCanvas(100, 100, log).getContext('2d') as unknown as Ctx2D, cols: 3, rows: 3, offset: null,
        xAt: (k) => (k * cell) / 2, yAt: (k) => (k * cell) / 2, col0: 0, row0: 0, col1: 3, row1: 3, dpr: 1, cellCssW: cell, cellCssH: cell,
        majorEvery: 10, numbering: { rows: 'topDown', cols: 'leftToRight' }, minMinorGridPx: 6, minMajorGridPx: 6,
        gridLine: '#c2c2c2', gridLineMajor: '#444444', fadeMinor: true, clip: { x0: 0, y0: 0, x1: 100, y1: 100 },
      });
      return log.filter((c) => c.op === 'fillRect').map((c) => c.alpha);
    };
    expect(run(12)).toEqual([1, 1, 1, 1]);
    expect(run(8)).toEqual([0.5, 0.5, 0.5, 0.5]);
    expect(run(5)).toEqual([]);
  });
});

describe('rulers', () => {
  it('labels stitches at a step that keeps labels 32 px apart, counting from the numbering origin', () => {
    const t = stitchTicks(40, 2, 10, false);
    expect(t.filter((x) => x.label).map((x) => [x.at, x.label])).toEqual([[20, '20'], [40, '40']]);
    const far = stitchTicks(25, 10, 10, true);
    expect(far.filter((x) => x.kind === 'major').map((x) => x.at)).toEqual([5, 15, 25]);
  });

  it('falls back to stitch numbers when inches are asked for without a physical size', () => {
    const log: Call[] = [];
    const canvas = new SoftCanvas(300, 300, log);
    paintRulers({
      ctx: canvas.getContext('2d') as unknown as Ctx2D, dpr: 1, width: 300, height: 300, size: 20, cols: 20, rows: 20,
      xOf: (c) => 28 + c * 10, yOf: (r) => 20 + r * 10, cellCssW: 10, cellCssH: 10, majorEvery: 10,
      numbering: { rows: 'topDown', cols: 'leftToRight' }, units: 'in', physical: null, backdrop: WHITE,
      theme: { gridLineMajor: '#444444', accent: '#000000' }, fontFamily: 'monospace', hover: null, center: 'markers',
    });
    const labels = log.filter((c) => c.op === 'fillText').map((c) => c.args[0]);
    expect(labels).toEqual(['10', '20', '10', '20']);
  });
});
