// Runs of squares written on a layer (erased or painted), undone and redone,
// against a per-square reference, over random layered charts; and the
// readers that go two squares at a time (a layer's box, a rectangle written
// over squares) against plain square-by-square ones, at every alignment.
import { describe, expect, it } from 'vitest';
import { layerStackOf, setCellRuns, type Rect } from '../../../src/core';
import { writeRect } from '../../../src/core/changes';
import { firstNonZeroIndex, nonZeroBox } from '../../../src/core/selection';
import { seededRandom } from './helpers';
import { KEYS, layerCells, randomChart } from './region-reference';

/** The chart's squares from layer copies: the topmost visible non-empty one. */
function flatten(doc: ReturnType<typeof randomChart>['doc'], copies: (number[] | null)[]): number[] {
  const stack = layerStackOf(doc.pattern)!;
  const flat = new Array<number>(doc.pattern.cells.length).fill(0);
  stack.layers.forEach((l, li) => {
    if (l.kind === 'stitch' && l.visible) copies[li]!.forEach((v, i) => v !== 0 && (flat[i] = v));
  });
  return flat;
}

const cases: { seed: number; erase: boolean; runs: 'single squares' | 'short runs' | 'long runs' | 'whole chart'; on?: number }[] = [
  ...Array.from({ length: 32 }, (_, n) => ({ seed: 7100 + n, erase: n % 2 === 0, runs: (['single squares', 'short runs', 'long runs', 'whole chart'] as const)[(n >> 1) % 4]! })),
  // Erases on every stitch layer, bottom to top (an erase taken back shows the layer's squares again under what covers them).
  ...Array.from({ length: 12 }, (_, n) => ({ seed: 7300 + n, erase: true, runs: (['single squares', 'short runs', 'whole chart'] as const)[n % 3]!, on: n % 4 })),
];

describe('runs written on a layer against a per-square reference', () => {
  it.each(cases)('chart $seed (erase: $erase, $runs, on layer $on)', ({ seed, erase, runs: shape, on }) => {
    const { doc, random } = randomChart(seed, true);
    const stack = layerStackOf(doc.pattern)!;
    if (on !== undefined) {
      const layer = stack.layers.filter((l) => l.kind === 'stitch')[on]!;
      if (layer.visible) doc.setActiveLayer(layer.id);
    }
    const squares = doc.pattern.cells.length;
    const { cols } = doc.pattern.grid;
    if (shape === 'long runs' || shape === 'whole chart') {
      // Some rows of a layer with a colour on every square, or on all but the last one.
      const active = doc.activeLayerId!;
      const layer = stack.layers.filter((l) => l.kind === 'stitch')[seed % 3]!;
      doc.setActiveLayer(layer.id);
      for (let r = 0; r < squares / cols; r++) {
        if (random() < 0.5) continue;
        doc.execute(setCellRuns(Uint32Array.of(r * cols, (r + 1) * cols), KEYS[r % KEYS.length]!));
        if (random() < 0.5) doc.execute(setCellRuns(Uint32Array.of((r + 1) * cols - 1, (r + 1) * cols), 0));
      }
      doc.setActiveLayer(active);
    }
    const pairs: number[] = [];
    if (shape === 'whole chart') pairs.push(0, squares);
    else {
      for (let i = 0; i < squares; ) {
        const len = shape === 'single squares' ? 1 : shape === 'short runs' ? 1 + Math.floor(random() * 4) : 9 + Math.floor(random() * 120);
        if (random() < 0.4) pairs.push(i, Math.min(squares, i + len));
        i += len + 1;
      }
    }
    if (pairs.length === 0) pairs.push(0, 1);
    const key = erase ? 0 : KEYS[Math.floor(random() * KEYS.length)]!;
    const before = { flat: Array.from(doc.pattern.cells), layers: layerCells(doc.pattern) };
    const copies = stack.layers.map((l) => (l.kind === 'stitch' ? Array.from(l.cells) : null));
    const active = stack.indexOf(doc.activeLayerId!);
    for (let k = 0; k < pairs.length; k += 2) for (let i = pairs[k]!; i < pairs[k + 1]!; i++) copies[active]![i] = key;
    const want = { flat: flatten(doc, copies), layers: stack.layers.map((l, li) => copies[li] ?? l.id) };

    // What the edit tells the views and the packed copies it changed: every changed square lies in its rectangles.
    const told: Rect[] = [];
    const stop = doc.subscribe((notices) => notices.forEach((n) => n.kind === 'cells' && told.push(n.dirty)));
    const changed = doc.execute(setCellRuns(Uint32Array.from(pairs), key));
    stop();
    expect(Array.from(doc.pattern.cells)).toEqual(want.flat);
    expect(layerCells(doc.pattern)).toEqual(want.layers);
    const untold = copies[active]!.map((v, i) => i).filter((i) => copies[active]![i] !== (before.layers![active] as number[])[i]);
    expect(untold.filter((i) => !told.some((r) => i % cols >= r.col && i % cols < r.col + r.cols && Math.floor(i / cols) >= r.row && Math.floor(i / cols) < r.row + r.rows))).toEqual([]);
    if (!changed) return;
    doc.undo();
    expect(Array.from(doc.pattern.cells)).toEqual(before.flat);
    expect(layerCells(doc.pattern)).toEqual(before.layers);
    doc.redo();
    expect(Array.from(doc.pattern.cells)).toEqual(want.flat);
    expect(layerCells(doc.pattern)).toEqual(want.layers);
  });
});

describe('readers that go two squares at a time', () => {
  /** Plain box of the non-zero values. */
  function referenceBox(values: ArrayLike<number>, cols: number) {
    let minC = Infinity, minR = Infinity, maxC = -1, maxR = -1;
    for (let i = 0; i < values.length - (values.length % cols); i++) {
      if (values[i] === 0) continue;
      const c = i % cols, r = Math.floor(i / cols);
      minC = Math.min(minC, c), maxC = Math.max(maxC, c), minR = Math.min(minR, r), maxR = Math.max(maxR, r);
    }
    return maxR < 0 ? null : { col: minC, row: minR, cols: maxC - minC + 1, rows: maxR - minR + 1 };
  }

  it.each(Array.from({ length: 16 }, (_, n) => ({ seed: 7200 + n, offset: n % 4, bytes: n % 8 < 4 ? 2 : 1 })))(
    'the box and the first of the non-zero squares (chart $seed, starting $offset into its buffer, $bytes-byte values)', ({ seed, offset, bytes }) => {
      const random = seededRandom(seed);
      const cols = 1 + Math.floor(random() * 13), rows = 1 + Math.floor(random() * 9);
      const all = bytes === 2 ? new Uint16Array(offset + cols * rows + 3) : new Uint8Array(offset + cols * rows + 3);
      const values = all.subarray(offset, offset + cols * rows);
      // Few set squares, at times none; values past the end must not count.
      const density = [0, 0.02, 0.1][seed % 3]!;
      for (let i = 0; i < values.length; i++) if (random() < density) values[i] = 1 + Math.floor(random() * 200);
      all.fill(9, offset + cols * rows);
      expect(nonZeroBox(values, cols)).toEqual(referenceBox(values, cols));
      expect(firstNonZeroIndex(values)).toBe(Array.from(values).findIndex((v) => v !== 0));
    });

  it.each(Array.from({ length: 36 }, (_, n) => ({ seed: 7300 + n, valuesAt: n % 4 === 3 ? 1 : 0, col: n % 3, emptyRows: n >= 24 })))(
    'a rectangle written over squares records exactly the squares that changed (chart $seed, values at $valuesAt, column $col, rows with nothing in them: $emptyRows)', ({ seed, valuesAt, col, emptyRows }) => {
      const random = seededRandom(seed);
      const cols = 8 + Math.floor(random() * 9) + (emptyRows ? 24 : 0), rows = 4 + Math.floor(random() * 5);
      // Rows with nothing in them (a layer emptied under a moved selection) are written by where the values are not empty.
      const cells = Uint16Array.from({ length: cols * rows }, (_, i) => (random() < 0.6 || (emptyRows && Math.floor(i / cols) % 2 === 0) ? 0 : 1 + Math.floor(random() * 3)));
      const rect = { col, row: 1, cols: cols - col - Math.floor(random() * 3), rows: rows - 1 };
      const buffer = new Uint16Array(valuesAt + rect.cols * rect.rows);
      const values = buffer.subarray(valuesAt);
      // Mostly what is there already, so long stretches compare equal.
      for (let r = 0; r < rect.rows; r++) {
        for (let c = 0; c < rect.cols; c++) values[r * rect.cols + c] = random() < 0.85 ? cells[(rect.row + r) * cols + rect.col + c]! : Math.floor(random() * 4);
        // A row starting with a changed square, on an odd square or an even one.
        if (r % 2 === 1) values[r * rect.cols] = cells[(rect.row + r) * cols + rect.col]! + 1;
        // Long stretches of colours, now and then broken, over an empty row.
        if (emptyRows && (rect.row + r) % 2 === 0 && r % 4 < 2) for (let c = 0; c < rect.cols; c++) values[r * rect.cols + c] = random() < 0.08 ? 0 : 1 + Math.floor(random() * 3);
      }
      const before = cells.slice();
      const changed: number[] = [];
      const want = before.slice();
      for (let r = 0; r < rect.rows; r++) {
        for (let c = 0; c < rect.cols; c++) {
          const i = (rect.row + r) * cols + rect.col + c;
          if (want[i] !== values[r * rect.cols + c]) changed.push(i);
          want[i] = values[r * rect.cols + c]!;
        }
      }
      const record = writeRect(cells, cols, rect, values);
      expect(Array.from(cells)).toEqual(Array.from(want));
      const recorded: number[] = [];
      if (record) for (let k = 0; k < record.runs.length; k += 2) for (let i = record.runs[k]!; i < record.runs[k + 1]!; i++) recorded.push(i);
      expect(recorded).toEqual(changed);
    });
});
