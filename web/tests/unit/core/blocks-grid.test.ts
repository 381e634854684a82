import { setFlagsFromString } from 'node:v8';
import { runInNewContext } from 'node:vm';
import { describe, expect, it } from 'vitest';
import {
  addBackstitch,
  addLayer,
  addTextLayer,
  backstitchOf,
  CellsRecorder,
  ChartDocument,
  copyBlock,
  deleteCols,
  deleteRows,
  flipH,
  fractionalOf,
  insertCols,
  insertRows,
  layerAsBlock,
  landLifted,
  lassoSelection,
  layerStackOf,
  letteringMarksOf,
  letteringRecordsOf,
  magicWand,
  moveSelection,
  noStitchMark,
  noStitchOf,
  pasteBlock,
  pastedLooks,
  plainExtensions,
  resizeCanvas,
  rotate90,
  rotateBlock,
  selectAll,
  selectionIndices,
  selectRect,
  setCells,
  setFractional,
  replaceColor,
  stampCells,
  flipV,
  type ChartBlock,
  type Edit,
  type Selection,
  type LayerText,
  type PaletteEntry,
  type Pattern,
} from '../../../src/core';
import { coreErrorOf, smallChart, snapshot } from './helpers';

const plain = (value: unknown) => JSON.parse(JSON.stringify(value)) as Record<string, unknown>;

describe('selections', () => {
  it('magic wand off contiguous picks every square of that value; lasso needs three points', () => {
    const cells = Uint16Array.from([0, 1, 0, 1, 1, 0]);
    expect(selectionIndices(magicWand(cells, 3, 2, 0, 0, { contiguous: false }), 3, 2)).toEqual([0, 2, 5]);
    expect(selectionIndices(magicWand(cells, 3, 2, 0, 0, { contiguous: true }), 3, 2)).toEqual([0]);
    expect(selectionIndices(magicWand(cells, 3, 2, 1, 0, { contiguous: true }), 3, 2)).toEqual([1, 3, 4]);
    expect(selectionIndices(lassoSelection([{ x: 0, y: 0 }, { x: 4, y: 4 }], 5, 5), 5, 5)).toEqual([]);
    // Right triangle (0,0) (4,0) (0,4): the squares whose centres have x + y < 4.
    const tri = selectionIndices(lassoSelection([{ x: 0, y: 0 }, { x: 4, y: 0 }, { x: 0, y: 4 }], 5, 5), 5, 5);
    expect(tri).toEqual([0, 1, 2, 5, 6, 10]);
  });
});

describe('moving, turning and pasting blocks', () => {
  it('moving by 0, 0 does nothing; moving partly off the grid loses what leaves it', () => {
    const doc = new ChartDocument(smallChart());
    doc.execute(setCells([2, 3], 4));
    const sel = selectRect(2, 0, 3, 0, 4, 3);
    expect(doc.execute(moveSelection(sel, 0, 0))).toBe(false);
    doc.execute(moveSelection(sel, 1, 1));
    expect(Array.from(doc.pattern.cells)).toEqual([0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0]);
    expect(selectionIndices(doc.selection!, 4, 3)).toEqual([7]);
    expect(coreErrorOf(() => doc.execute(moveSelection(sel, 0.5, 0))).message).toBe('dx must be an integer (got 0.5).');
  });

  it('turns a selection around its centre', () => {
    const doc = new ChartDocument(smallChart({ cols: 5, rows: 5 }));
    doc.execute(setCells([11, 12, 13], 3));
    doc.execute(rotate90('cw', selectRect(1, 2, 3, 2, 5, 5)));
    expect(selectionIndices(doc.selection!, 5, 5)).toEqual([7, 12, 17]);
    expect([7, 12, 17].map((i) => doc.pattern.cells[i])).toEqual([3, 3, 3]);
  });

  const entry = (key: number, name: string, r: number, abbrev = ''): PaletteEntry => ({ key, name, abbrev, rgb: { r, g: 0, b: 0 }, symbolId: '', order: 0 });

  it('pasting reuses entries of the same colour and name, adds others with fresh keys and free abbreviations', () => {
    const pattern = smallChart();
    pattern.palette = [entry(3, 'Red', 200, 'A'), entry(4, 'Blue', 10, 'B')];
    const doc = new ChartDocument(pattern);
    const block: ChartBlock = { cols: 3, rows: 1, cells: Uint16Array.of(1, 2, 0), palette: [entry(1, ' red ', 200, 'A'), entry(2, 'Crimson', 200, 'A'), entry(9, 'Unused', 1)] };
    doc.execute(pasteBlock(block, { col: 0, row: 0 }));
    expect(Array.from(doc.pattern.cells.slice(0, 3))).toEqual([3, 5, 0]);
    expect(doc.pattern.palette.map((e) => [e.key, e.name, e.abbrev, e.order])).toEqual([[3, 'Red', 'A', 0], [4, 'Blue', 'B', 0], [5, 'Crimson', 'C', 1]]);
    doc.undo();
    expect(doc.pattern.palette).toHaveLength(2);
  });

  it('two entries of one paste with one colour and the same name made different by case and spaces add one colour', () => {
    const doc = new ChartDocument(smallChart({ keys: [3] }));
    const block: ChartBlock = { cols: 2, rows: 1, cells: Uint16Array.of(1, 2), palette: [entry(1, ' red ', 90), entry(2, 'Red', 90)] };
    doc.execute(pasteBlock(block, { col: 0, row: 0 }));
    expect(doc.pattern.palette).toHaveLength(2);
    const added = doc.pattern.palette[1]!.key;
    expect(Array.from(doc.pattern.cells.slice(0, 2))).toEqual([added, added]);
  });

  it.each([
    ['a key out of range', { palette: [{ ...entry(1, 'X', 1), key: 70000 }] }, 'INVALID_ARGUMENT'],
    ['a bad colour', { palette: [{ ...entry(1, 'X', 1), rgb: { r: 300, g: 0, b: 0 } }] }, 'INVALID_ARGUMENT'],
    ['a name that is not text', { palette: [{ ...entry(1, 'X', 1), name: 5 }] }, 'INVALID_ARGUMENT'],
    ['one key twice', { palette: [entry(1, 'X', 1), entry(1, 'Y', 2)] }, 'DUPLICATE_PALETTE_KEY'],
    ['a cell out of range', { cells: [1, -1] }, 'INVALID_ARGUMENT'],
    ['a fractional cell', { cells: [1, 1.5] }, 'INVALID_ARGUMENT'],
    ['cells of the wrong length', { cells: [1] }, 'INVALID_ARGUMENT'],
    ['a mask value 2', { mask: [1, 2] }, 'INVALID_ARGUMENT'],
  ])('a block with %s is refused and nothing changes', (_name, patch, code) => {
    const doc = new ChartDocument(smallChart());
    doc.setSelection(selectAll(4, 3));
    const before = snapshot(doc.pattern);
    const block = { cols: 2, rows: 1, cells: [1, 0], palette: [entry(1, 'X', 1)], ...patch } as unknown as ChartBlock;
    expect(coreErrorOf(() => doc.execute(pasteBlock(block, { col: 0, row: 0 }))).code).toBe(code);
    expect(snapshot(doc.pattern)).toBe(before);
    expect(doc.selection).not.toBeNull();
    expect(doc.history.entries).toHaveLength(0);
  });

  it('copies a selection as a block with the entries it uses', () => {
    const pattern = smallChart();
    pattern.cells.set([3, 4, 0, 0, 5]);
    const block = copyBlock(pattern, selectRect(0, 0, 1, 1, 4, 3))!;
    expect([block.cols, block.rows, Array.from(block.cells), block.mask, block.palette.map((e) => e.key)]).toEqual([2, 2, [3, 4, 5, 0], undefined, [3, 4, 5]]);
  });

  it('lifts one stitch layer as a block over its squares; nothing for text layers', () => {
    const doc = new ChartDocument(smallChart());
    doc.execute(setCells([0], 3));
    doc.execute(addLayer());
    doc.execute(setCells([5, 10], 4));
    const lifted = layerAsBlock(doc.pattern, 'L2')!;
    expect([lifted.col, lifted.row, lifted.indices, lifted.block.cols, lifted.block.rows, Array.from(lifted.block.mask!)]).toEqual([1, 1, [5, 10], 2, 2, [1, 0, 0, 1]]);
    expect(layerAsBlock(doc.pattern, 'L9')).toBeNull();
  });

  it('rotates a 10 × 1 block by 45 degrees into 9 × 8, by 90 exactly into 1 × 10', () => {
    const block: ChartBlock = { cols: 10, rows: 1, cells: new Uint16Array(10).fill(3), palette: [] };
    const turned = rotateBlock(block, 45);
    expect([turned.cols, turned.rows]).toEqual([9, 8]);
    expect(turned.cells.some((v) => v === 3)).toBe(true);
    const quarter = rotateBlock(block, 90);
    expect([quarter.cols, quarter.rows, quarter.mask]).toEqual([1, 10, undefined]);
  });
});

/** A chart with marks, object stitches, lettering and layers on known squares. */
function decorated(): Pattern {
  const pattern = smallChart({ cols: 6, rows: 5, craft: 'graphghan' });
  pattern.cells.set([3, 3, 4, 0, 0, 5], 6); // row 1
  pattern.extensions['quillora.lettering'] = { version: 1, cols: 6, rows: 5, fonts: ['f'], runs: [[0, 13, 2]], wrote: [[13, 4]] };
  pattern.extensions['quillora.letteringRecords'] = {
    version: 1,
    cols: 6,
    rows: 5,
    records: [{ id: 'L1', words: 'ab', font: { id: 'f', source: 'quillora' }, settings: {}, align: 'left', box: [1, 2, 2, 1], orientation: [0, 0], cells: [13, 4, 0, 14, 4, 0] }],
  };
  pattern.cells[13] = 4;
  pattern.cells[14] = 4;
  return pattern;
}

describe('the looks of a block not pasted yet', () => {
  it('are the entries the paste gives its squares: the chart\'s own for a colour of the same name and colour, else the block\'s', () => {
    const doc = new ChartDocument(smallChart());
    const chartEntry = doc.pattern.palette.find((e) => e.key === 4)!;
    chartEntry.symbolId = 'chart-symbol';
    const entry = (key: number, name: string, r: number, symbolId: string): PaletteEntry => ({ key, name, abbrev: '', rgb: { r, g: 0, b: 0 }, symbolId, order: key });
    // Key 9 names the chart's "c4" with other spacing and case; key 8 is new to the chart; key 7 has the chart's name in another colour.
    const block: ChartBlock = { cols: 3, rows: 1, cells: Uint16Array.of(9, 8, 7), palette: [entry(9, ' C4 ', 4, 'block-symbol'), entry(8, 'fresh', 200, 'fresh-symbol'), entry(7, 'c7', 90, 'other')] };
    const looks = pastedLooks(doc.pattern.palette, block);
    doc.execute(pasteBlock(block, { col: 0, row: 0 }));
    for (const [k, key] of [9, 8, 7].entries()) {
      const look = looks.find((e) => e.key === key)!;
      const landed = doc.pattern.palette.find((e) => e.key === doc.pattern.cells[k])!;
      expect({ name: look.name, rgb: look.rgb, symbolId: look.symbolId }).toEqual({ name: landed.name, rgb: landed.rgb, symbolId: landed.symbolId });
    }
    expect(looks.find((e) => e.key === 9)!.symbolId).toBe('chart-symbol');
  });
});

describe('grid changes keep the grid-bound records with their squares', () => {
  it('inserting a column left of lettering moves its box; deleting a column through it drops the record', () => {
    const doc = new ChartDocument(decorated());
    doc.execute(insertCols(0));
    expect(letteringRecordsOf(doc.pattern)[0]!.box).toEqual([2, 2, 2, 1]);
    expect(letteringMarksOf(doc.pattern)!.indices()).toEqual([2 * 7 + 2, 2 * 7 + 3]);
    doc.undo();
    doc.execute(deleteCols(2));
    expect(letteringRecordsOf(doc.pattern)).toEqual([]);
    expect(letteringMarksOf(doc.pattern)!.indices()).toEqual([2 * 5 + 1]);
  });

  it('deleting rows drops backstitch on them and marks follow their squares; undo restores every byte', () => {
    const pattern = decorated();
    const doc = new ChartDocument(pattern);
    doc.execute(noStitchMark([6, 18]));
    doc.execute(addBackstitch([{ x0: 0, y0: 6, x1: 4, y1: 6, key: 3 }, { x0: 0, y0: 0, x1: 2, y1: 2, key: 4 }, { x0: 0, y0: 10, x1: 12, y1: 10, key: 5 }]));
    doc.execute(setFractional(28, 'half', 0, 5));
    doc.execute(addLayer());
    doc.execute(setCells([25], 7));
    const before = snapshot(doc.pattern);
    doc.execute(deleteRows(3, 1));
    // The line along row 3's top edge (y = 6) sits on the deleted row; the far edge follows the last row.
    expect(backstitchOf(doc.pattern).lines()).toEqual([{ x0: 0, y0: 0, x1: 2, y1: 2, key: 4 }, { x0: 0, y0: 8, x1: 12, y1: 8, key: 5 }]);
    expect(Array.from(noStitchOf(doc.pattern)!.marked())).toEqual([6]);
    expect(noStitchOf(doc.pattern)!.under[6]).toBe(3);
    expect(fractionalOf(doc.pattern).indices()).toEqual([22]);
    expect(doc.pattern.cells[6 * 3 + 1]).toBe(7);
    expect(layerStackOf(doc.pattern)!.rows).toBe(4);
    doc.undo();
    expect(snapshot(doc.pattern)).toBe(before);
    doc.redo();
    doc.undo();
    expect(snapshot(doc.pattern)).toBe(before);
  });

  it.each([
    ['insert past the end', insertRows(6), 'INVALID_ARGUMENT', 'insertRows: range 6..7 is outside 0..5.'],
    ['delete past the end', deleteCols(5, 2), 'INVALID_ARGUMENT', 'deleteCols: range 5..7 is outside 0..6.'],
    ['resize to no rows', resizeCanvas({ top: -5 }), 'INVALID_ARGUMENT', 'Grid size must be positive integers (got 6×0).'],
    ['resize over the limit', resizeCanvas({ left: 1995 }), 'LIMIT_EXCEEDED', 'Grid 2001×5 exceeds the 2000×2000 limit.'],
  ])('%s is refused', (_name, edit, code, message) => {
    const doc = new ChartDocument(decorated());
    const error = coreErrorOf(() => doc.execute(edit));
    expect([error.code, error.message]).toEqual([code, message]);
  });

  it('resizing crops or adds lines on the given sides', () => {
    const doc = new ChartDocument(decorated());
    doc.execute(resizeCanvas({ left: -2 }));
    expect([doc.pattern.grid.cols, Array.from(doc.pattern.cells.slice(4, 8))]).toEqual([4, [4, 0, 0, 5]]);
    doc.undo();
    doc.execute(resizeCanvas({ left: 3 }));
    expect([doc.pattern.grid.cols, Array.from(doc.pattern.cells.slice(9, 15))]).toEqual([9, [0, 0, 0, 3, 3, 4]]);
  });

  it('turning a 30 × 20 chart gives 20 × 30, clears the selection and undoes exactly', () => {
    const pattern = smallChart({ cols: 30, rows: 20, craft: 'crossStitch' });
    pattern.cells[0] = 3;
    const doc = new ChartDocument(pattern);
    doc.execute(setFractional(1, 'quarter', 0, 4));
    doc.execute(addBackstitch([{ x0: 0, y0: 0, x1: 3, y1: 1, key: 5 }]));
    const text: LayerText = { font: { id: 'f' }, settings: { text: 'A', quarterTurns: 0 }, col: 2, row: 3, render: { dx: 0, dy: 0, stamp: { cols: 2, rows: 1, cells: Uint16Array.of(3, 4) } }, nameFollowsWords: true };
    doc.execute(addTextLayer(text));
    doc.setSelection(selectRect(0, 0, 2, 2, 30, 20));
    const before = snapshot(doc.pattern);
    doc.execute(rotate90('cw'));
    expect([doc.pattern.grid.cols, doc.pattern.grid.rows, doc.selection]).toEqual([20, 30, null]);
    expect(doc.pattern.cells[19]).toBe(3);
    expect(fractionalOf(doc.pattern).get(1 * 20 + 19)).toEqual({ quarters: [0, 4, 0, 0], halves: [0, 0] });
    const layers = plain(doc.pattern.extensions['quillora.layers']) as { layers: { kind: string; text?: { col: number; row: number; settings: { quarterTurns: number } } }[] };
    expect(layers.layers.find((l) => l.kind === 'text')!.text).toMatchObject({ col: 16, row: 2, settings: { quarterTurns: 1 } });
    expect(Array.from(layerStackOf(doc.pattern)!.composite())).toEqual(Array.from(doc.pattern.cells));
    doc.undo();
    expect(snapshot(doc.pattern)).toBe(before);
  });

  it('flipping left-right moves a quarter to the other side and a half to the other diagonal', () => {
    const doc = new ChartDocument(smallChart({ craft: 'crossStitch' }));
    doc.execute(setFractional(0, 'quarter', 0, 3));
    doc.execute(setFractional(1, 'half', 0, 4));
    doc.execute(flipH());
    expect(fractionalOf(doc.pattern).entries()).toEqual([
      [2, { quarters: [0, 0, 0, 0], halves: [0, 4] }],
      [3, { quarters: [0, 3, 0, 0], halves: [0, 0] }],
    ]);
  });

  it('moving lettered squares carries the record along; undo puts it back', () => {
    const doc = new ChartDocument(decorated());
    const before = snapshot(doc.pattern);
    doc.execute(moveSelection(selectRect(1, 2, 2, 2, 6, 5), 2, 1));
    expect(letteringRecordsOf(doc.pattern)[0]).toMatchObject({ box: [3, 3, 2, 1], cells: [21, 4, 0, 22, 4, 0] });
    expect(letteringMarksOf(doc.pattern)!.indices()).toEqual([21, 22]);
    doc.undo();
    expect(snapshot(doc.pattern)).toBe(before);
  });
});

setFlagsFromString('--expose-gc');
const gc = runInNewContext('gc') as () => void;

/** Collects garbage once the current job is over, so that weak references to unreachable lists are cleared. */
async function collectGarbage(): Promise<void> {
  await new Promise((resolve) => setTimeout(resolve, 0));
  gc();
}

/** A chart opened from its stored form with three stitch layers and a text layer, so no history shares its lists. */
function openedLayered(): Pattern {
  const doc = new ChartDocument(smallChart({ cols: 6, rows: 5 }));
  doc.execute(setCells([0, 7, 14, 29], 3));
  doc.execute(addLayer());
  doc.execute(setCells([1, 8, 13, 22], 4));
  doc.execute(addLayer());
  doc.execute(setCells([7, 9, 26], 5));
  const text: LayerText = { font: { id: 'f' }, settings: { text: 'A', quarterTurns: 0 }, col: 1, row: 3, render: { dx: 0, dy: 0, stamp: { cols: 2, rows: 1, cells: Uint16Array.of(7, 3) } }, nameFollowsWords: true };
  doc.execute(addTextLayer(text));
  return { ...doc.pattern, cells: doc.pattern.cells.slice(), extensions: plainExtensions(doc.pattern) };
}

describe('grid changes on a layered chart keep only what they remove', () => {
  it.each<[string, () => Edit]>([
    ['deleting a row', () => deleteRows(1)],
    ['deleting columns through the words', () => deleteCols(1, 2)],
    ['cropping and growing', () => resizeCanvas({ left: -1, top: 2, bottom: -1 })],
    ['turning', () => rotate90('cw')],
    ['flipping (the words become stitches)', () => flipV()],
  ])('%s: the history lets go of the former layers, and undo and redo are exact all the same', async (_name, edit) => {
    const doc = new ChartDocument(openedLayered());
    const stack = layerStackOf(doc.pattern)!;
    const before = snapshot(doc.pattern);
    const former = stack.layers.flatMap((l) => (l.kind === 'stitch' ? [new WeakRef(l.cells)] : []));
    expect(former.length).toBe(3);
    doc.execute(edit());
    const after = snapshot(doc.pattern);
    expect(layerStackOf(doc.pattern)).toBe(stack);
    await collectGarbage();
    expect(former.map((r) => r.deref())).toEqual([undefined, undefined, undefined]);
    doc.undo();
    expect(snapshot(doc.pattern)).toBe(before);
    await collectGarbage();
    doc.redo();
    expect(snapshot(doc.pattern)).toBe(after);
    expect(Array.from(stack.composite())).toEqual(Array.from(doc.pattern.cells));
    doc.undo();
    expect(snapshot(doc.pattern)).toBe(before);
  });

  it('an earlier layer operation sharing the lists still gets them back with edits made since', () => {
    // The layer operation's stack before shares the background's list with the one after; strokes
    // written into it after the grid change must be gone again when everything is undone and redone.
    const doc = new ChartDocument(openedLayered());
    const start = snapshot(doc.pattern);
    doc.execute(addLayer());
    doc.execute(deleteRows(0));
    doc.setActiveLayer('L1');
    doc.execute(setCells([2, 3], 5));
    doc.execute(addLayer());
    doc.setActiveLayer('L1');
    doc.execute(setCells([4], 7));
    const end = snapshot(doc.pattern);
    doc.goTo(0);
    expect(snapshot(doc.pattern)).toBe(start);
    doc.goTo(doc.history.entries.length);
    expect(snapshot(doc.pattern)).toBe(end);
  });
});

describe('positions off the squares are refused before anything changes', () => {
  const half: Selection = { col: 0.5, row: 0, cols: 2, rows: 1, mask: Uint8Array.of(1, 1) };
  const shortMask: Selection = { col: 0, row: 0, cols: 2, rows: 2, mask: Uint8Array.of(1) };
  const stamp = { cols: 2, rows: 1, cells: Uint16Array.of(3, 4) };
  it.each([
    ['a stamp at row 0.5', () => stampCells(stamp, 0, 0.5)],
    ['a stamp at column 0.5', () => stampCells(stamp, 0.5, 0)],
    ['a stamp at column NaN', () => stampCells(stamp, Number.NaN, 0)],
    ['a stamp of 1.5 columns', () => stampCells({ ...stamp, cols: 1.5 }, 0, 0)],
    ['a paste at row 0.5', () => pasteBlock({ cols: 1, rows: 1, cells: Uint16Array.of(3), palette: [] }, { col: 0, row: 0.5 })],
    ['a move of a half-column selection', () => moveSelection(half, 1, 0)],
    ['lifted squares landing half a column on', () => landLifted({ col: 0, row: 0, cols: 1, rows: 1, cells: Uint16Array.of(3) }, 0.5, 0)],
    ['lifted squares with fewer values than their rectangle', () => landLifted({ col: 0, row: 0, cols: 2, rows: 2, cells: Uint16Array.of(3) }, 1, 0)],
    ['lifted squares whose mask is short', () => landLifted({ col: 0, row: 0, cols: 2, rows: 1, cells: Uint16Array.of(3, 4), mask: Uint8Array.of(1) }, 1, 0)],
    ['a flip of a selection whose mask is short', () => flipV(shortMask)],
    ['a colour replaced inside a half-column selection', () => replaceColor(3, 4, half)],
    ['no-stitch marks on a half-column selection', () => noStitchMark(half)],
  ])('%s', (_name, make) => {
    const pattern = smallChart({ craft: 'knitStranded', keys: [3, 4] });
    pattern.cells.set([3, 3, 0, 0]);
    const doc = new ChartDocument(pattern);
    const before = snapshot(doc.pattern);
    expect(coreErrorOf(() => doc.execute(make())).code).toBe('INVALID_ARGUMENT');
    expect(snapshot(doc.pattern)).toBe(before);
    expect(doc.history.entries).toHaveLength(0);
    // Later edits and their undo still work.
    doc.execute(setCells([5], 4));
    doc.undo();
    expect(snapshot(doc.pattern)).toBe(before);
  });

  it('a document refuses a selection off the lattice and keeps the one it had', () => {
    const doc = new ChartDocument(smallChart());
    doc.setSelection(selectAll(4, 3));
    expect(coreErrorOf(() => doc.setSelection(half)).code).toBe('INVALID_ARGUMENT');
    expect(selectionIndices(doc.selection!, 4, 3)).toHaveLength(12);
  });

  it('an edit that hands the square recorder a non-square puts back what it wrote', () => {
    const doc = new ChartDocument(smallChart());
    const before = snapshot(doc.pattern);
    const edit = {
      type: 'test',
      label: 'test',
      apply: ({ pattern }: { pattern: Pattern }) => {
        const rec = new CellsRecorder(pattern);
        rec.set(0, 3);
        rec.set(2.5, 3);
        return rec.finish();
      },
    };
    expect(coreErrorOf(() => doc.execute(edit)).code).toBe('INVALID_ARGUMENT');
    expect(snapshot(doc.pattern)).toBe(before);
  });
});
