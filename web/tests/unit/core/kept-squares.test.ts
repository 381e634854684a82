import { describe, expect, it } from 'vitest';
import {
  ChartDocument,
  deleteCols,
  deleteRows,
  flipH,
  flipV,
  importChartCommand,
  insertCols,
  insertRows,
  KEPT_DETAILS_KEY,
  rescale,
  resizeCanvas,
  rotate90,
  type Edit,
} from '../../../src/core';
import { keptDetailsMask, keptDetailsRecord } from '../../../src/chart-tools';
import { parsePatternJson, patternToJson } from '../../../src/format/document-codec';
import { smallChart, snapshot } from './helpers';

const COLS = 4, ROWS = 3;
/** Every square holds its own colour, so where a colour ends up is where its square went. */
const KEYS = Array.from({ length: COLS * ROWS }, (_, i) => i + 1);
const KEPT = [0, 3, 6, 9];

function chartWithKept(): ChartDocument {
  const pattern = smallChart({ cols: COLS, rows: ROWS, keys: KEYS });
  pattern.cells = Uint16Array.from(KEYS);
  const mask = new Uint8Array(COLS * ROWS);
  for (const i of KEPT) mask[i] = 1;
  // Stored as a photo run writes it: a plain record.
  pattern.extensions[KEPT_DETAILS_KEY] = keptDetailsRecord(mask, COLS, ROWS);
  return new ChartDocument(pattern);
}

const keptSquares = (doc: ChartDocument): number[] => {
  const mask = keptDetailsMask(doc.pattern);
  return mask ? [...mask.keys()].filter((i) => mask[i]) : [];
};
/** The squares now holding the colours of the kept squares before the edit. */
const movedKept = (doc: ChartDocument): number[] => {
  const colours = new Set(KEPT.map((i) => KEYS[i]));
  return [...doc.pattern.cells.keys()].filter((i) => colours.has(doc.pattern.cells[i]!));
};

describe('kept-detail squares through grid edits', () => {
  const edits: [string, Edit][] = [
    ['flip horizontal', flipH()],
    ['flip vertical', flipV()],
    ['turn right', rotate90('cw')],
    ['turn left', rotate90('ccw')],
    ['insert rows', insertRows(1, 2)],
    ['delete a row', deleteRows(0)],
    ['insert columns', insertCols(2, 1)],
    ['delete columns', deleteCols(1, 2)],
    ['grow and crop the canvas', resizeCanvas({ top: 1, left: -1, right: 2, bottom: -1 })],
  ];

  it.each(edits)('%s: the kept squares go where their squares went, and undo and redo are exact', (_name, edit) => {
    const doc = chartWithKept();
    const before = snapshot(doc.pattern);
    expect(keptSquares(doc)).toEqual(KEPT);
    expect(doc.execute(edit)).toBe(true);
    const expected = movedKept(doc);
    expect(keptSquares(doc)).toEqual(expected);
    const after = snapshot(doc.pattern);
    doc.undo();
    expect(snapshot(doc.pattern)).toBe(before);
    expect(keptSquares(doc)).toEqual(KEPT);
    doc.redo();
    expect(snapshot(doc.pattern)).toBe(after);
    // Saved and opened again, the moved squares are still the kept ones.
    const reopened = new ChartDocument(parsePatternJson(patternToJson(doc.pattern)).pattern);
    expect(keptSquares(reopened)).toEqual(expected);
  });

  it('a crop that removes every kept square drops the record; undo brings it back', () => {
    const doc = chartWithKept();
    const firstColumn = new Uint8Array(COLS * ROWS);
    for (let r = 0; r < ROWS; r++) firstColumn[r * COLS] = 1;
    doc.pattern.extensions[KEPT_DETAILS_KEY] = keptDetailsRecord(firstColumn, COLS, ROWS);
    doc.execute(deleteCols(0, 1));
    expect(keptSquares(doc)).toEqual([]);
    expect(doc.pattern.extensions[KEPT_DETAILS_KEY]).toBeUndefined();
    doc.undo();
    expect(keptSquares(doc)).toEqual([0, 4, 8]);
  });

  it('a record that no longer fits the grid is no mask, and a grid edit leaves it none', () => {
    const doc = chartWithKept();
    doc.pattern.extensions[KEPT_DETAILS_KEY] = keptDetailsRecord(new Uint8Array(15).fill(1), 5, 3);
    doc.execute(flipH());
    expect(keptSquares(doc)).toEqual([]);
  });

  it('a chart brought in over it replaces the kept squares; undo restores them', () => {
    const doc = chartWithKept();
    const palette = [{ key: 1, name: 'c1', abbrev: '', rgb: { r: 1, g: 0, b: 0 }, symbolId: '', order: 0 }];
    doc.execute(importChartCommand({ cols: 2, rows: 2, cells: new Uint16Array(4).fill(1), palette, records: {} }, 'Bring in'));
    expect(keptSquares(doc)).toEqual([]);
    doc.undo();
    expect(keptSquares(doc)).toEqual(KEPT);
  });

  it('resampling to twice the size keeps each kept square as its four', () => {
    const doc = chartWithKept();
    const { pattern } = rescale(doc.pattern, { cols: COLS * 2, rows: ROWS * 2 });
    const mask = keptDetailsMask(pattern)!;
    const expected = [...mask.keys()].filter((i) => {
      const r = Math.floor(i / (COLS * 2)), c = i % (COLS * 2);
      return KEPT.includes(Math.floor(r / 2) * COLS + Math.floor(c / 2));
    });
    expect([...mask.keys()].filter((i) => mask[i])).toEqual(expected);
  });
});
