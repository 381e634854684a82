import { describe, expect, it } from 'vitest';
import {
  applyLabel, cropRgba, keepGuess, labelBox, makeDraft, pickYarn, renameRow, rowColour, searchKeyYarn, setRowColour, setSquare, unsureDots, unsureSquares,
} from '../../../src/chart-photo/draft';
import { chartTitle, finishDraft } from '../../../src/chart-photo/finish';
import type { YarnLine } from '../../../src/yarn';
import { colourEntry, pageRead } from './reads';

const t = (key: string, vars?: Record<string, string | number>) => (key === 'chartPhoto.key.colorN' ? `Color ${vars?.n}` : key);
const blank = { symbolBitmap: null, color: null, fromKey: true, count: 2, empty: true as const };

function threeRowDraft(name = 'Roses.pdf') {
  const read = pageRead(3, 2, Int16Array.from([0, 1, 2, 2, 1, 9]), [colourEntry(10, 20, 30, 1), blank, colourEntry(200, 0, 0, 2)],
    Float32Array.from([0.9, 0.3, 0.5, 0.1, 0.3, 0.9]));
  return makeDraft(read, { kind: 'pdf', name }, 'crossStitch', t);
}

describe('the key rows', () => {
  it('start named "Color n" in a stand-in colour, and show the yarn over the read colour over the stand-in', () => {
    const draft = makeDraft(pageRead(1, 1, new Int16Array(1), [{ ...colourEntry(0, 0, 0), color: null }, colourEntry(1, 2, 3)]), { kind: 'photo', name: 'a.jpg' }, 'graphghan', t);
    expect(draft.key.map((r) => r.name)).toEqual(['Color 1', 'Color 2']);
    expect(rowColour(draft.key[0]!)).toEqual({ r: 178, g: 58, b: 48 });
    expect(rowColour(draft.key[1]!)).toEqual({ r: 1, g: 2, b: 3 });
    pickYarn(draft.key[1]!, { lineId: 'line', lineName: 'Soft Acrylic', name: 'Rose', code: '042', rgb: null });
    expect(draft.key[1]!.yarn).toEqual({ lineId: 'line', shadeId: '042', name: 'Rose 042 · Soft Acrylic', rgb: { r: 200, g: 200, b: 200 } });
    setRowColour(draft.key[1]!, { r: 9, g: 9, b: 9 });
    expect([draft.key[1]!.yarn, rowColour(draft.key[1]!)]).toEqual([null, { r: 9, g: 9, b: 9 }]);
  });

  it.each([
    ['a sure label', { text: ' Rose ', confidence: 0.5 }, false, 'Rose'],
    ['an unsure label', { text: 'Rose', confidence: 0.49 }, false, 'Color 1'],
    ['a blank label', { text: '   ', confidence: 0.99 }, false, 'Color 1'],
    ['no answer', null, false, 'Color 1'],
    ['a score that is not a number', { text: 'Rose', confidence: Number.NaN }, false, 'Color 1'],
    ['a label for a row the maker named while it was read', { text: 'Rose', confidence: 0.9 }, true, 'Mine'],
  ])('%s', (_name, answer, typed, expected) => {
    const row = threeRowDraft().key[0]!;
    if (typed) renameRow(row, 'Mine');
    applyLabel(row, answer);
    expect(row.name).toBe(expected);
    expect(row.nameTouched).toBe(typed);
  });

  it.each([
    [[[10.4, 5.6], [30.2, 5.6], [30.2, 15.1], [10.4, 15.1]], { x: 10, y: 5, width: 21, height: 11 }],
    [[[-5, -5], [20, -5], [20, 20], [-5, 20]], { x: 0, y: 0, width: 20, height: 20 }],
    [[[90, 40], [120, 40], [120, 70], [90, 70]], { x: 90, y: 40, width: 10, height: 10 }],
    [[[120, 10], [140, 10], [140, 20], [120, 20]], null],
    [[[Number.NaN, 0], [1, 0], [1, 1], [0, 1]], null],
  ])('crops the label quad %j to %j within a 100 × 50 frame', (quad, box) => {
    expect(labelBox(quad as [number, number][], { width: 100, height: 50 })).toEqual(box);
  });

  it('crops the frame row by row', () => {
    const frame = { width: 3, height: 2, data: Uint8Array.from({ length: 24 }, (_, i) => i) };
    expect(Array.from(cropRgba(frame, { x: 1, y: 1, width: 2, height: 1 }).data)).toEqual([16, 17, 18, 19, 20, 21, 22, 23]);
  });

  it('searches shade names and codes through the lines in order, at most 30', () => {
    const line = (id: string, n: number): YarnLine => ({
      id, fullName: id, shades: Array.from({ length: n }, (_, i) => ({ name: i % 2 ? 'Rose' : 'Blue', code: `R${i}`, rgb: null })),
    }) as unknown as YarnLine;
    const lines = [line('a', 10), line('b', 100)];
    expect(searchKeyYarn('  ROSE ', lines)).toHaveLength(30);
    expect(searchKeyYarn('rose', lines)[0]).toMatchObject({ lineId: 'a', code: 'R1' });
    expect(searchKeyYarn('r99', lines).map((h) => h.code)).toEqual(['R99']);
    expect(searchKeyYarn('   ', lines)).toEqual([]);
  });
});

describe('checking squares', () => {
  it('offers squares below 0.5 not yet checked, least sure first; a kept guess counts as checked', () => {
    const draft = threeRowDraft();
    expect(unsureSquares(draft)).toEqual([3, 1, 4]);
    keepGuess(draft, 3);
    setSquare(draft, 1, 2);
    expect(unsureSquares(draft)).toEqual([4]);
    expect(draft.result.cells[1]).toBe(2);
    expect(draft.result.cells[3]).toBe(2);
    expect(finishDraft(draft, { untitled: 'Untitled chart', editLabel: 'Brought in a chart' }, 'metric').notice.checked).toBe(2);
  });
});

describe('the dots over the photo', () => {
  // A 2 × 2 chart on a slanted mesh in a 100 × 50 frame: nodes (r, c) at x = 10 + 40c + 4r, y = 5 + 20r.
  const mesh = new Float32Array(18);
  for (let r = 0; r <= 2; r++) for (let c = 0; c <= 2; c++) mesh.set([10 + 40 * c + 4 * r, 5 + 20 * r], 2 * (r * 3 + c));
  const result = { grid: { cols: 2, rows: 2, corners: [[0, 0], [0, 0], [0, 0], [0, 0]] as [number, number][] as never, mesh, sizeConfidence: 1 } };

  it('sit at the middle of each square’s two opposite mesh corners, as fractions of the frame', () => {
    expect(unsureDots(result, [3, 0], { width: 100, height: 50 })).toEqual([
      { cell: 3, x: (54 + 98) / 2 / 100, y: (25 + 45) / 2 / 50 },
      { cell: 0, x: (10 + 54) / 2 / 100, y: (5 + 25) / 2 / 50 },
    ]);
  });

  it('leave out squares the mesh does not reach and an empty frame', () => {
    const short = { grid: { ...result.grid, mesh: mesh.subarray(0, 12) } };
    expect(unsureDots(short, [0, 3], { width: 100, height: 50 }).map((d) => d.cell)).toEqual([0]);
    expect(unsureDots(result, [4, -1], { width: 100, height: 50 })).toEqual([]);
    expect(unsureDots(result, [0], { width: 0, height: 50 })).toEqual([]);
  });
});

describe('making the chart', () => {
  it('numbers the palette without gaps, leaves blank and unknown entries unstitched, and records where it came from', () => {
    const draft = threeRowDraft();
    pickYarn(draft.key[2]!, { lineId: 'line', lineName: 'Soft', name: 'Red', code: '7', rgb: { r: 255, g: 0, b: 0 } });
    const now = new Date('2026-12-17T06:00:00Z');
    const made = finishDraft(draft, { untitled: 'Untitled chart', editLabel: 'Brought in a chart' }, 'metric', now);
    expect(made.title).toBe('Roses');
    expect(made.pattern.craft).toBe('crossStitch');
    expect(made.pattern.extensions['quillora.broughtIn']).toEqual({ version: 1, from: 'pdf', at: '2026-12-17T06:00:00.000Z' });
    expect(made.command.label).toBe('Brought in a chart');
    made.command.apply({ pattern: made.pattern, selection: null }, { allocatePaletteKey: () => 99, notePaletteKey: () => undefined });
    expect(Array.from(made.pattern.cells)).toEqual([1, 0, 2, 2, 0, 0]);
    expect(made.pattern.palette.map((e) => [e.key, e.name, e.abbrev, e.nameAuto])).toEqual([[1, 'Color 1', 'A', true], [2, 'Color 3', 'B', false]]);
    expect(made.pattern.palette[1]!.yarn).toEqual({ brand: '', colorName: 'Red 7 · Soft', colorCode: '7', lineId: 'line' });
    expect(made.pattern.palette.every((e) => e.symbolId !== '')).toBe(true);
    expect(made.notice).toEqual({ kind: 'broughtIn', from: 'pdf', fileName: 'Roses.pdf', cols: 3, rows: 2, colors: 2, checked: 0, craft: 'crossStitch' });
  });

  it.each([
    ['Roses.pdf', 'Roses'],
    ['.pdf', 'Untitled chart'],
    ['my.chart.v2.png', 'my.chart.v2'],
    ['noextension', 'noextension'],
  ])('titles %s as %s', (file, title) => {
    expect(chartTitle(file, 'Untitled chart')).toBe(title);
  });
});
