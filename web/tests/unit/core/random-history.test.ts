import { describe, expect, it } from 'vitest';
import {
  addBackstitch,
  addLayer,
  addPaletteEntry,
  addTextLayer,
  CellsRecorder,
  ChartDocument,
  CoreError,
  deleteCols,
  deleteLayer,
  deleteRows,
  duplicateLayer,
  flipH,
  flipV,
  insertCols,
  insertRows,
  layerStackOf,
  layerSummaries,
  lockLayer,
  mergeLayerDown,
  moveLayer,
  moveSelection,
  noStitchClearUnder,
  noStitchMark,
  noStitchOf,
  noStitchUnmark,
  pasteBlock,
  removeBackstitch,
  removePaletteEntry,
  reorderLayer,
  replaceColor,
  resizeCanvas,
  rotate90,
  selectRect,
  setCells,
  setFractional,
  setLayersVisible,
  textLayerToStitches,
  type Edit,
  type Pattern,
} from '../../../src/core';
import { seededRandom, smallChart, snapshot } from './helpers';

type Rand = () => number;
const pick = <T,>(rand: Rand, list: readonly T[]): T => list[Math.floor(rand() * list.length)]!;
const int = (rand: Rand, n: number): number => Math.floor(rand() * n);

function lettered(): Pattern {
  const pattern = smallChart({ cols: 7, rows: 6, keys: [3, 4, 5, 7] });
  for (let i = 0; i < pattern.cells.length; i += 3) pattern.cells[i] = [3, 4, 5][i % 3]!;
  pattern.cells[8] = 4;
  pattern.cells[9] = 4;
  pattern.extensions['quillora.lettering'] = { version: 1, cols: 7, rows: 6, fonts: ['f', 'g'], runs: [[0, 8, 2], [1, 20, 1]], wrote: [[8, 4]], patches: [[30, 'L1', 5]] };
  pattern.extensions['quillora.letteringRecords'] = {
    version: 1,
    cols: 7,
    rows: 6,
    records: [{ id: 'L1', words: 'ab', font: { id: 'f', source: 'quillora' }, settings: {}, align: 'left', box: [1, 1, 2, 1], orientation: [0, 0], cells: [8, 4, 0, 9, 4, 0] }],
  };
  pattern.extensions['other.record'] = { kept: true };
  return pattern;
}

function randomEdit(rand: Rand, doc: ChartDocument): Edit {
  const { pattern } = doc;
  const { cols, rows } = pattern.grid;
  const n = cols * rows;
  const key = () => pick(rand, [0, ...pattern.palette.map((e) => e.key)]);
  const squares = () => Array.from({ length: 1 + int(rand, 6) }, () => int(rand, n));
  const layerId = () => pick(rand, layerSummaries(pattern).map((l) => l.id));
  const sel = () => {
    const c = int(rand, cols), r = int(rand, rows);
    return selectRect(c, r, c + int(rand, 3), r + int(rand, 3), cols, rows);
  };
  const fill: Edit = {
    type: 'floodFill',
    label: 'Fill',
    apply: ({ pattern: p }) => {
      const k = key();
      const rec = new CellsRecorder(p);
      for (const i of squares()) rec.set(i, k);
      return rec.finish();
    },
  };
  const makers: (() => Edit)[] = [
    () => setCells(squares(), key()),
    () => setCells(squares(), key()),
    () => fill,
    () => replaceColor(key(), key()),
    () => removePaletteEntry(pick(rand, [3, ...pattern.palette.map((e) => e.key)]), rand() < 0.7),
    () => addPaletteEntry({ name: `c${int(rand, 99)}`, abbrev: '', rgb: { r: int(rand, 256), g: 0, b: 0 }, symbolId: '' }),
    () => addLayer(),
    () => deleteLayer(layerId()),
    () => duplicateLayer(layerId()),
    () => setLayersVisible({ [layerId()]: rand() < 0.5 }),
    () => lockLayer(layerId(), rand() < 0.3),
    () => reorderLayer(layerId(), int(rand, 4)),
    () => moveLayer(layerId(), int(rand, 3) - 1, int(rand, 3) - 1),
    () => mergeLayerDown(layerId()),
    () => textLayerToStitches(layerId()),
    () =>
      addTextLayer({
        font: { id: 'f' },
        settings: { text: 'Hi', key: 3 },
        col: int(rand, cols),
        row: int(rand, rows),
        render: { dx: 0, dy: 0, stamp: { cols: 2, rows: 1, cells: Uint16Array.of(3, 4) } },
        nameFollowsWords: true,
      }),
    () => noStitchMark(squares()),
    () => noStitchUnmark(squares()),
    () => noStitchClearUnder(),
    () => setFractional(int(rand, n), pick(rand, ['quarter', 'half', 'threeQuarter'] as const), int(rand, 4), key()),
    () => addBackstitch([{ x0: int(rand, 2 * cols + 1), y0: int(rand, 2 * rows + 1), x1: int(rand, 2 * cols + 1), y1: int(rand, 2 * rows + 1), key: pick(rand, [3, ...pattern.palette.map((e) => e.key)]) }]),
    () => removeBackstitch([int(rand, 3)]),
    () => moveSelection(sel(), int(rand, 5) - 2, int(rand, 5) - 2, { copy: rand() < 0.3 }),
    () => pasteBlock({ cols: 2, rows: 2, cells: Uint16Array.of(1, 0, 2, 1), palette: [{ key: 1, name: 'P', abbrev: 'A', rgb: { r: 9, g: 9, b: 9 }, symbolId: '', order: 0 }, { key: 2, name: 'c3', abbrev: '', rgb: { r: 3, g: 0, b: 0 }, symbolId: '', order: 1 }] }, { col: int(rand, cols) - 1, row: int(rand, rows) - 1 }),
    () => flipH(rand() < 0.5 ? sel() : null),
    () => flipV(rand() < 0.5 ? sel() : null),
    () => rotate90(rand() < 0.5 ? 'cw' : 'ccw', rand() < 0.5 ? sel() : null),
    () => insertRows(int(rand, rows + 1), 1 + int(rand, 2)),
    () => (rows > 3 ? deleteRows(int(rand, rows - 2), 1) : insertRows(0)),
    () => insertCols(int(rand, cols + 1)),
    () => (cols > 3 ? deleteCols(int(rand, cols - 2), 1 + int(rand, 2)) : insertCols(0)),
    () => resizeCanvas({ left: int(rand, 3) - 1, bottom: int(rand, 3) - 1 }),
  ];
  return pick(rand, makers)();
}

/** The invariants a routed edit must keep: cells = flattened layers, marked squares empty with what the layers show under them. */
function checkInvariants(pattern: Pattern): void {
  const marks = noStitchOf(pattern);
  const stack = layerStackOf(pattern);
  expect(pattern.cells.length).toBe(pattern.grid.cols * pattern.grid.rows);
  if (marks) for (const i of marks.marked()) expect(pattern.cells[i]).toBe(0);
  if (stack) {
    const flat = stack.composite();
    if (marks) {
      for (const i of marks.marked()) {
        expect([i, marks.under[i]]).toEqual([i, flat[i]]);
        flat[i] = 0;
      }
    }
    expect(Array.from(pattern.cells)).toEqual(Array.from(flat));
  }
}

describe('random edits through the document', () => {
  it.each([1, 2, 3, 4, 5, 6, 7, 8])('seed %i: undo all gives back every byte of chart and records; redo all the end state', (seed) => {
    const rand = seededRandom(seed);
    const doc = new ChartDocument(lettered());
    const initial = snapshot(doc.pattern);
    let refused = 0;
    for (let step = 0; step < 160; step++) {
      if (rand() < 0.1) {
        const ids = layerSummaries(doc.pattern).map((l) => l.id);
        doc.setActiveLayer(pick(rand, ids));
      }
      const edit = randomEdit(rand, doc);
      const before = snapshot(doc.pattern);
      const selection = doc.selection;
      try {
        doc.execute(edit);
      } catch (e) {
        if (!(e instanceof CoreError)) throw e;
        refused++;
        expect(snapshot(doc.pattern)).toBe(before);
        expect(doc.selection).toBe(selection);
      }
      checkInvariants(doc.pattern);
      if (rand() < 0.05) {
        doc.undo();
        doc.redo();
        checkInvariants(doc.pattern);
      }
    }
    const end = snapshot(doc.pattern);
    expect(doc.history.entries.length).toBeGreaterThan(60);
    expect(refused).toBeGreaterThan(0);
    doc.goTo(0);
    expect(snapshot(doc.pattern)).toBe(initial);
    doc.goTo(doc.history.entries.length);
    expect(snapshot(doc.pattern)).toBe(end);
    checkInvariants(doc.pattern);
  });
});

describe('random edits inside transactions', () => {
  // Transactions nest, roll back and cancel between edits; whatever the mix,
  // each state reached must come back exactly on undo, cancel and rollback.
  it.each(Array.from({ length: 30 }, (_, i) => i + 1))('seed %i: cancel, rollback and undo give back every byte', (seed) => {
    const rand = seededRandom(seed);
    const doc = new ChartDocument(lettered());
    const initial = snapshot(doc.pattern);
    // The chart as it was when each open frame began (or was last rolled back).
    const frameStarts: string[] = [];
    for (let step = 0; step < 200; step++) {
      const roll = rand();
      if (roll < 0.08 && frameStarts.length < 3) {
        doc.beginTransaction('t');
        frameStarts.push(snapshot(doc.pattern));
      } else if (roll < 0.14 && frameStarts.length > 0) {
        const start = frameStarts.pop()!;
        doc.cancel();
        expect(snapshot(doc.pattern)).toBe(start);
      } else if (roll < 0.18 && frameStarts.length > 0) {
        doc.rollback();
        expect(snapshot(doc.pattern)).toBe(frameStarts[frameStarts.length - 1]);
      } else if (roll < 0.26 && frameStarts.length > 0) {
        frameStarts.pop();
        doc.commit();
      } else {
        try {
          doc.execute(randomEdit(rand, doc));
        } catch (e) {
          if (!(e instanceof CoreError)) throw e;
        }
      }
      checkInvariants(doc.pattern);
    }
    while (frameStarts.length > 0) {
      frameStarts.pop();
      doc.commit();
    }
    const end = snapshot(doc.pattern);
    doc.goTo(0);
    expect(snapshot(doc.pattern)).toBe(initial);
    doc.goTo(doc.history.entries.length);
    expect(snapshot(doc.pattern)).toBe(end);
  });
});
