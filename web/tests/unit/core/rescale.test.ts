import { describe, expect, it } from 'vitest';
import {
  createPattern,
  fractionalOf,
  backstitchOf,
  noStitchOf,
  NO_STITCH_KEY,
  NoStitchMask,
  FractionalStitches,
  putFractional,
  BackstitchLines,
  putBackstitch,
  liveView,
  rescale,
  sizeForDimensions,
  LayerStack,
  LAYERS_KEY,
  LETTERING_MARKS_KEY,
  LetteringMarks,
  letteringMarksValue,
  layerStackOf,
  type Layer,
  type Pattern,
} from '../../../src/core';
import { resampleGrid, thinShareOf } from '../../../src/core/rescale';

const palette = [1, 2, 3].map((key) => ({ key, name: `c${key}`, abbrev: String.fromCharCode(64 + key), rgb: { r: key * 40, g: 0, b: 0 }, symbolId: '', order: key - 1 }));
const chart = (cols: number, rows: number, fill = 1, craft: Pattern['craft'] = 'graphghan'): Pattern => {
  const p = createPattern({ craft, cols, rows, palette, now: new Date(0) });
  p.cells.fill(fill);
  return p;
};

describe('rescaling a chart', () => {
  it.each([
    ['stretch 100 × 50 to 200 × 200', 'stretch', { cols: 200, rows: 200 }, { design: { cols: 200, rows: 100 }, offset: { col: 0, row: 50 }, padTooSmall: false }],
    ['pad 100 × 50 to 120 × 60', 'pad', { cols: 120, rows: 60 }, { design: { cols: 100, rows: 50 }, offset: { col: 10, row: 5 }, padTooSmall: false }],
    ['pad 100 × 50 to 80 × 80, too small to pad', 'pad', { cols: 80, rows: 80 }, { design: { cols: 80, rows: 40 }, offset: { col: 0, row: 20 }, padTooSmall: true }],
  ] as const)('%s', (_name, fit, target, expected) => {
    const source = chart(100, 50);
    const answer = rescale(source, target, { fit, background: 2, now: new Date(5) });
    expect(answer).toMatchObject(expected);
    const p = answer.pattern;
    expect([p.grid.cols, p.grid.rows]).toEqual([target.cols, target.rows]);
    const { col, row } = expected.offset;
    const at = (c: number, r: number) => p.cells[r * target.cols + c];
    expect([at(col, row), at(col + expected.design.cols - 1, row + expected.design.rows - 1)]).toEqual([1, 1]);
    expect(at(target.cols - 1, target.rows - 1)).toBe(2);
    expect(p.id).not.toBe(source.id);
    expect(p.meta.updatedAt).toBe(new Date(5).toISOString());
    expect(source.grid.cols).toBe(100);
  });

  it('refuses a target beyond 2000 × 2000', () => {
    expect(() => rescale(chart(10, 10), { cols: 2001, rows: 10 })).toThrow(expect.objectContaining({ code: 'LIMIT_EXCEEDED' }));
    expect(() => rescale(chart(10, 10), { cols: Number.NaN, rows: 10 })).toThrow(expect.objectContaining({ code: 'INVALID_ARGUMENT' }));
  });

  it('keeps a one-square line through a filled area when halving, and reports the thin share', () => {
    const source = chart(20, 20);
    for (let r = 0; r < 20; r++) source.cells[r * 20 + 9] = 3;
    const answer = rescale(source, { cols: 10, rows: 10 });
    const column = [...Array(10).keys()].map((r) => answer.pattern.cells.slice(r * 10, r * 10 + 10).indexOf(3));
    expect(column).toEqual(Array(10).fill(4));
    expect(answer.thinShare).toBeCloseTo(20 / 400);
    expect(answer.detailAtRisk).toBe(true);
    expect(answer.yarn).toMatchObject({ totalCells: 100, ratio: 0.25 });
  });

  it('lets the larger share win a plain reduction, with ties to the centre square', () => {
    const plain = resampleGrid(Uint16Array.of(1, 1, 2, 2, 2, 2), 6, 1, { cols: 2, rows: 1, offset: { col: 0, row: 0 }, design: { cols: 2, rows: 1 } });
    expect([...plain]).toEqual([1, 2]);
    const tie = resampleGrid(Uint16Array.of(1, 2, 2, 1), 2, 2, { cols: 1, rows: 1, offset: { col: 0, row: 0 }, design: { cols: 1, rows: 1 } });
    expect([...tie]).toEqual([1]);
    expect(thinShareOf(Uint16Array.of(1, 1, 1, 1), 2, 2, { cols: 4, rows: 4 })).toBe(0);
  });

  it('carries no-stitch marks with their colours, fractional stitches and backstitch into the new grid', () => {
    const source = chart(10, 10);
    const mask = new Uint8Array(100);
    const under = new Uint16Array(100);
    for (let i = 40; i < 50; i++) [mask[i], under[i], source.cells[i]] = [1, 3, 0];
    source.extensions[NO_STITCH_KEY] = liveView(new NoStitchMask(10, 10, mask, under, [{ name: 'Sleeve', anchor: { row: 4, col: 9 } }]));
    const fractional = new FractionalStitches();
    fractional.set(0, { quarters: [2, 0, 0, 0], halves: [0, 0] });
    putFractional(source, fractional);
    const back = new BackstitchLines();
    back.add({ x0: 0, y0: 0, x1: 20, y1: 20, key: 2 }, 10, 10);
    putBackstitch(source, back);
    const answer = rescale(source, { cols: 20, rows: 20 });
    const m = noStitchOf(answer.pattern)!;
    expect(m.count()).toBe(40);
    expect([...m.marked()].every((i) => answer.pattern.cells[i] === 0 && m.under[i] === 3)).toBe(true);
    expect(m.names).toEqual([{ name: 'Sleeve', anchor: { row: 9, col: 19 } }]);
    expect(answer.yarn.cells.get(3)).toBe(40);
    expect(fractionalOf(answer.pattern).indices()).toEqual([0, 1, 20, 21]);
    expect(backstitchOf(answer.pattern).lines()).toEqual([{ x0: 0, y0: 0, x1: 40, y1: 40, key: 2 }]);
    expect([noStitchOf(source)!.count(), fractionalOf(source).size, source.grid.cols]).toEqual([10, 1, 10]);
  });
});

describe('rescaling text and lettering', () => {
  const withLayers = (source: Pattern, text: Partial<Layer & { kind: 'text' }>['text']) => {
    const { cols, rows } = source.grid;
    const layers: Layer[] = [
      { kind: 'stitch', id: 'L1', name: 'Layer 1', visible: true, locked: false, cells: source.cells.slice() },
      { kind: 'text', id: 'L2', name: 'Hello', visible: true, locked: false, text: text! },
    ];
    source.extensions[LAYERS_KEY] = liveView(new LayerStack(cols, rows, layers, 2));
    return source;
  };
  const words = (stampCols: number, stampRows: number, col = 10, row = 8) => ({
    font: 'block7', settings: { text: 'Hi', sizeRows: stampRows }, col, row, nameFollowsWords: true,
    render: { dx: -2, dy: -4, stamp: { cols: stampCols, rows: stampRows, cells: new Uint16Array(stampCols * stampRows).fill(3) } },
  });
  const textOf = (p: Pattern) => layerStackOf(p)!.layers.find((l) => l.kind === 'text') as Extract<Layer, { kind: 'text' }>;

  it('re-renders words through relayText when it answers, else resamples the stamp; both move the anchor', () => {
    const relaid = rescale(withLayers(chart(40, 40, 0), words(12, 8)), { cols: 20, rows: 20 }, {
      relayText: (_t, sizeRows) => ({ dx: 0, dy: 0, stamp: { cols: sizeRows, rows: sizeRows, cells: new Uint16Array(sizeRows * sizeRows).fill(3) } }),
      minTextRows: () => 5,
    });
    expect(relaid.text).toEqual([{ layerId: 'L2', words: 'Hi', sizeRows: 8, newSizeRows: 4, how: 'restitched', tooSmall: true, minRows: 5 }]);
    expect(textOf(relaid.pattern).text).toMatchObject({ col: 5, row: 4, settings: { sizeRows: 4 }, render: { stamp: { cols: 4, rows: 4 } } });

    const resampled = rescale(withLayers(chart(40, 40, 0), words(12, 8)), { cols: 20, rows: 20 });
    expect(resampled.text[0]).toMatchObject({ how: 'resampled', newSizeRows: 4, tooSmall: false, minRows: null });
    expect(textOf(resampled.pattern).text.render).toMatchObject({ dx: -1, dy: -2, stamp: { cols: 6, rows: 4 } });
    expect([...textOf(resampled.pattern).text.render.stamp.cells].every((v) => v === 3)).toBe(true);
  });

  it('reports words whose stamp no longer fits the smaller chart', () => {
    const answer = rescale(withLayers(chart(40, 40, 0), words(40, 8, 0, 0)), { cols: 10, rows: 10 }, {
      relayText: () => ({ dx: 0, dy: 0, stamp: { cols: 12, rows: 2, cells: new Uint16Array(24) } }),
    });
    expect(answer.text[0]).toMatchObject({ how: 'restitched', tooSmall: true });
  });

  it('keeps lettered squares through a reduction that would outvote them, and keeps only the font of each mark', () => {
    // A full-height bar six columns wide at 3..8: the first new column covers only two of its columns.
    const bar = () => {
      const p = chart(20, 20, 1);
      for (let r = 0; r < 20; r++) for (let c = 3; c < 9; c++) p.cells[r * 20 + c] = 3;
      return p;
    };
    const firstRow = (p: Pattern) => [...p.cells.slice(0, 4)];
    expect(firstRow(rescale(bar(), { cols: 4, rows: 4 }).pattern)).toEqual([1, 3, 1, 1]);

    const lettered = bar();
    const marks = new LetteringMarks();
    const squares: number[] = [];
    for (let r = 0; r < 20; r++) for (let c = 3; c < 9; c++) squares.push(r * 20 + c);
    marks.add(squares, 'block7', 'L1', 3);
    lettered.extensions[LETTERING_MARKS_KEY] = letteringMarksValue(marks, 20, 20);
    const answer = rescale(lettered, { cols: 4, rows: 4 });
    expect(firstRow(answer.pattern)).toEqual([3, 3, 1, 1]);
    const kept = JSON.stringify(answer.pattern.extensions[LETTERING_MARKS_KEY]);
    expect(kept).toContain('block7');
    expect(kept).not.toContain('wrote');
  });
});

describe('size from dimensions', () => {
  it.each([
    ['cross stitch on 14-count, 10 × 8 in', chart(10, 10, 1, 'crossStitch'), { width: 10, length: 8, unit: 'in' }, { cols: 140, rows: 112, basis: 'fabric', clamped: false }],
    ['crochet without a gauge uses the typical one', (() => { const p = chart(10, 10); delete p.gauge; return p; })(), { width: 50, length: 60, unit: 'in' }, { cols: 200, rows: 270, basis: 'typical', clamped: false }],
    ['its own gauge, in centimetres', (() => { const p = chart(10, 10); p.gauge = { stitchesPer4in: 20, rowsPer4in: 20, cellStitches: 1, cellRows: 1 }; return p; })(), { width: 50.8, length: 10.16, unit: 'cm' }, { cols: 100, rows: 20, basis: 'gauge', clamped: false }],
    ['beyond the limit', chart(10, 10, 1, 'crossStitch'), { width: 200, length: 1, unit: 'in' }, { cols: 2000, rows: 14, basis: 'fabric', clamped: true }],
  ] as const)('%s', (_name, pattern, dims, expected) => {
    expect(sizeForDimensions(pattern, dims)).toEqual(expected);
  });
});
