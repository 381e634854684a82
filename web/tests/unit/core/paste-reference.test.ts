// A pasted block, its undo and its redo against a per-square reference written
// here, over a table of random charts (flat and layered), blocks (whole
// rectangles, shaped by a mask, with empty squares kept or let through, in
// keys of their own that the paste maps to the chart's), places (partly off
// the chart) and targets (a layer that holds squares, or a new empty layer
// with layers above it, as a pasted piece is placed).
import { describe, expect, it } from 'vitest';
import { addLayer, ChartDocument, CoreError, flipH, resizeCanvas, landLifted, layerStackOf, lockLayer, pasteBlock, selectionIndices, setCellRuns, setCells, setLayersVisible, type ChartBlock, type PaletteEntry, type StitchLayer } from '../../../src/core';
import { writeRect } from '../../../src/core/changes';
import { packedCellsKeeperOf, unpackCells } from '../../../src/core/packed-cells';
import { handOverOf, snapshotPattern } from '../../../src/core/snapshot';
import { KEYS, layerCells, randomChart } from './region-reference';
import { seededRandom, smallChart } from './helpers';

const cases = Array.from({ length: 64 }, (_, n) => {
  const layered = n % 2 === 0;
  return { seed: 5000 + n, layered, masked: n % 4 < 2, transparentEmpty: n % 3 === 0, inside: n >= 40 && n < 48, remapped: n % 5 < 2, onEmpty: layered && (n % 8 >= 4 || n >= 48), full: n >= 56 };
});

/** The block's own key for each chart key, and a colour the chart lacks under the last one. */
const BLOCK_KEY = (k: number) => k + 100;
const NEW_COLOUR: PaletteEntry = { key: BLOCK_KEY(KEYS.at(-1)!), name: 'new', abbrev: '', rgb: { r: 1, g: 2, b: 3 }, symbolId: '', order: 0 };

describe('paste against a per-square reference', () => {
  it.each(cases)('chart $seed (layered: $layered, masked: $masked, empty let through: $transparentEmpty, all on the chart: $inside, keys mapped: $remapped, onto an empty layer: $onEmpty, whole chart: $full)', ({ seed, layered, masked, transparentEmpty, inside, remapped, onEmpty, full }) => {
    const { doc, random } = randomChart(seed, layered);
    const { cols, rows } = doc.pattern.grid;
    // A new empty layer over the active one (some layers stay above it).
    if (onEmpty) doc.execute(addLayer({ pasted: true, aboveId: doc.activeLayerId! }));
    const w = full ? cols : 1 + Math.floor(random() * (inside ? cols : cols + 2)), h = full ? rows : 1 + Math.floor(random() * (inside ? rows : rows + 2));
    const cells = new Uint16Array(w * h).map(() => (random() < (full ? 0.02 : 0.3) ? 0 : KEYS[Math.floor(random() * KEYS.length)]!));
    const mask = masked ? new Uint8Array(w * h).map(() => (random() < 0.7 ? 1 : 0)) : undefined;
    const own = doc.pattern.palette.filter((e) => KEYS.includes(e.key));
    // Mapped: the block keeps its colours under keys of its own, one of them new to the chart, and holds a key it has no colour for.
    const block: ChartBlock = remapped
      ? {
          cols: w, rows: h, cells: cells.map((v, i) => (v === 0 ? 0 : i % 11 === 5 ? 999 : BLOCK_KEY(v))), ...(mask ? { mask } : {}),
          palette: [...own.slice(0, -1).map((e) => ({ ...e, key: BLOCK_KEY(e.key) })), NEW_COLOUR],
        }
      : { cols: w, rows: h, cells, ...(mask ? { mask } : {}), palette: own };
    const at = full
      ? { col: 0, row: 0 }
      : inside
        ? { col: Math.floor(random() * (cols - w + 1)), row: Math.floor(random() * (rows - h + 1)) }
        : { col: Math.floor(random() * (cols + 4)) - 3, row: Math.floor(random() * (rows + 4)) - 3 };

    const stack = layerStackOf(doc.pattern);
    const before = { flat: Array.from(doc.pattern.cells), layers: layerCells(doc.pattern), palette: doc.pattern.palette.length };
    // The key a block square lands as: the chart's own for a colour it knows, the one it takes for
    // the new colour (known once pasted), 0 for a key without a colour.
    let newKey = -1;
    const landsAs = (v: number) => (!remapped || v === 0 ? v : v === 999 ? 0 : v === NEW_COLOUR.key ? newKey : v - 100);
    // The squares the paste writes: on the chart, in the block's shape, not let through.
    const written = new Map<number, number>();
    // The pasted squares on the chart are selected, empty ones let through too.
    const selected: number[] = [];
    const placeholders: number[] = [];
    for (let r = 0; r < h; r++) {
      for (let c = 0; c < w; c++) {
        const x = at.col + c, y = at.row + r, v = landsAs(block.cells[r * w + c]!);
        if (x < 0 || y < 0 || x >= cols || y >= rows || (mask && mask[r * w + c] !== 1)) continue;
        selected.push(y * cols + x);
        if (v === -1) placeholders.push(y * cols + x);
        if (!(transparentEmpty && v === 0)) written.set(y * cols + x, v);
      }
    }
    const settle = (values: number[]) => values.map((v) => (v === -1 ? newKey : v));
    selected.sort((a, b) => a - b);
    let wantFlat: number[];
    let wantLayers: ReturnType<typeof layerCells>;
    if (!stack) {
      wantFlat = before.flat.map((v, i) => written.get(i) ?? v);
      wantLayers = undefined;
    } else {
      const active = stack.indexOf(doc.activeLayerId!);
      const copies = stack.layers.map((l) => (l.kind === 'stitch' ? Array.from(l.cells) : null));
      for (const [i, v] of written) copies[active]![i] = v;
      // Squares the paste does not write keep what the chart showed.
      wantFlat = before.flat.map((was, i) => {
        if (!written.has(i)) return was;
        let shown = 0;
        stack.layers.forEach((l, li) => {
          if (l.kind === 'stitch' && l.visible && copies[li]![i] !== 0) shown = copies[li]![i]!;
        });
        return shown;
      });
      wantLayers = stack.layers.map((l, li) => copies[li] ?? l.id);
    }

    const changed = doc.execute(pasteBlock(block, at, { transparentEmpty }));
    // The new colour is added only when one of its squares lands.
    newKey = doc.pattern.palette.find((e) => e.name === NEW_COLOUR.name)?.key ?? -1;
    expect(doc.pattern.palette.length).toBe(before.palette + (placeholders.length > 0 ? 1 : 0));
    const flat = settle(wantFlat);
    const layers = wantLayers?.map((l) => (typeof l === 'string' ? l : settle(l)));
    expect(doc.selection ? selectionIndices(doc.selection, cols, rows) : []).toEqual(selected);
    expect(Array.from(doc.pattern.cells)).toEqual(flat);
    expect(layerCells(doc.pattern)).toEqual(layers);
    // A paste that changed nothing (off the chart, or the same squares) leaves no step to undo.
    if (!changed) return;
    doc.undo();
    expect(Array.from(doc.pattern.cells)).toEqual(before.flat);
    expect(layerCells(doc.pattern)).toEqual(before.layers);
    expect(doc.pattern.palette.length).toBe(before.palette);
    doc.redo();
    expect(Array.from(doc.pattern.cells)).toEqual(flat);
    expect(layerCells(doc.pattern)).toEqual(layers);
  });

  it.each([
    { name: 'left of the chart', rect: { col: -1, row: 0, cols: 2, rows: 2 } },
    { name: 'past the right edge', rect: { col: 3, row: 0, cols: 2, rows: 1 } },
    { name: 'past the bottom', rect: { col: 0, row: 2, cols: 1, rows: 2 } },
    { name: 'more squares than values', rect: { col: 0, row: 0, cols: 4, rows: 3 } },
  ])('a rectangle write $name is refused and writes nothing', ({ rect }) => {
    const cells = Uint16Array.from({ length: 12 }, (_, i) => i);
    expect(() => writeRect(cells, 4, rect, new Uint16Array(8).fill(9))).toThrow(CoreError);
    expect(Array.from(cells)).toEqual(Array.from({ length: 12 }, (_, i) => i));
  });
});

// A selection lifted off the active layer, its squares cleared and landed
// elsewhere in one step (as a moved selection is placed), then undone and
// redone, also past a later step on another layer: undo writes back what the
// chart showed under squares the layer gained, so the flattened chart must
// match the reference square by square every time.
describe('a moved selection against a per-square reference', () => {
  const moves = [
    ...Array.from({ length: 24 }, (_, n) => ({ seed: 7000 + n, whole: n % 3 === 0, masked: n % 2 === 1, full: false })),
    // A layer with a colour on every square, lifted whole: emptied by a new list, and its undo painted once.
    ...Array.from({ length: 8 }, (_, n) => ({ seed: 7050 + n, whole: true, masked: false, full: true })),
  ];

  it.each(moves)('chart $seed (whole chart: $whole, masked: $masked, a colour on every square: $full)', ({ seed, whole, masked, full }) => {
    const { doc, random } = randomChart(seed, true);
    const { cols, rows } = doc.pattern.grid;
    const stack = layerStackOf(doc.pattern)!;
    if (full) {
      doc.execute(setCellRuns(Uint32Array.of(0, cols * rows), KEYS[1]!));
      doc.execute(setCells(Array.from({ length: cols * rows }, (_, i) => i).filter(() => random() < 0.3), KEYS[2]!));
    }
    const active = stack.indexOf(doc.activeLayerId!);
    const layer = stack.layers[active] as StitchLayer;
    const col = whole ? 0 : Math.floor(random() * cols), row = whole ? 0 : Math.floor(random() * rows);
    const w = whole ? cols : 1 + Math.floor(random() * (cols - col)), h = whole ? rows : 1 + Math.floor(random() * (rows - row));
    const mask = new Uint8Array(w * h).map(() => (masked && random() < 0.3 ? 0 : 1));
    const cells = new Uint16Array(w * h).map((_, k) => (mask[k] ? layer.cells[(row + Math.floor(k / w)) * cols + col + (k % w)]! : 0));
    const dx = Math.floor(random() * 7) - 3, dy = Math.floor(random() * 7) - 3;
    const shownOf = (copies: (number[] | null)[]) =>
      Array.from({ length: cols * rows }, (_, i) => {
        let shown = 0;
        stack.layers.forEach((l, li) => {
          if (l.kind === 'stitch' && l.visible && copies[li]![i] !== 0) shown = copies[li]![i]!;
        });
        return shown;
      });
    const before = { flat: Array.from(doc.pattern.cells), layers: layerCells(doc.pattern) };
    const copies = stack.layers.map((l) => (l.kind === 'stitch' ? Array.from(l.cells) : null));
    const runs: number[] = [];
    for (let k = 0; k < w * h; k++) {
      if (!mask[k]) continue;
      const i = (row + Math.floor(k / w)) * cols + col + (k % w);
      copies[active]![i] = 0;
      runs.push(i, i + 1);
    }
    for (let k = 0; k < w * h; k++) {
      const x = col + (k % w) + dx, y = row + Math.floor(k / w) + dy;
      if (mask[k] && x >= 0 && y >= 0 && x < cols && y < rows) copies[active]![y * cols + x] = cells[k]!;
    }
    const after = { flat: shownOf(copies), layers: stack.layers.map((l, li) => copies[li] ?? l.id) };

    doc.beginTransaction('move');
    // A whole-chart lift empties the layer as one run, as the editor does.
    doc.execute(setCellRuns(whole && !masked ? Uint32Array.of(0, cols * rows) : Uint32Array.from(runs), 0));
    doc.execute(landLifted({ col, row, cols: w, rows: h, cells, ...(whole && !masked ? {} : { mask }) }, dx, dy));
    if (!doc.commit()) return;
    expect(Array.from(doc.pattern.cells)).toEqual(after.flat);
    expect(layerCells(doc.pattern)).toEqual(after.layers);
    // A later step on another layer, then both taken back and done again.
    const other = stack.layers.find((l, li) => li !== active && l.kind === 'stitch')!;
    doc.setActiveLayer(other.id);
    const painted = Array.from({ length: cols * rows }, (_, i) => i).filter(() => random() < 0.3);
    doc.execute(setCells(painted, KEYS[0]!));
    const otherAt = stack.indexOf(other.id);
    const paintedCopies = copies.map((c, li) => (li === otherAt ? c!.map((v, i) => (painted.includes(i) ? KEYS[0]! : v)) : c));
    // Then a step on the moved layer itself, over squares it landed on: the history keeps the lifted squares as they
    // were given, so the layer's writes must never reach them.
    const lifted = cells.slice();
    doc.setActiveLayer(layer.id);
    const repainted = Array.from({ length: cols * rows }, (_, i) => i).filter(() => random() < 0.3);
    doc.execute(setCells(repainted, KEYS[1]!));
    const repaintedCopies = paintedCopies.map((c, li) => (li === active ? c!.map((v, i) => (repainted.includes(i) ? KEYS[1]! : v)) : c));
    for (const round of [0, 1]) {
      doc.undo();
      expect(Array.from(doc.pattern.cells), `round ${round}`).toEqual(shownOf(paintedCopies));
      doc.undo();
      expect(Array.from(doc.pattern.cells), `round ${round}`).toEqual(after.flat);
      doc.undo();
      expect(Array.from(doc.pattern.cells), `round ${round}`).toEqual(before.flat);
      expect(layerCells(doc.pattern)).toEqual(before.layers);
      doc.redo();
      expect(Array.from(doc.pattern.cells)).toEqual(after.flat);
      expect(layerCells(doc.pattern)).toEqual(after.layers);
      doc.redo();
      expect(Array.from(doc.pattern.cells)).toEqual(shownOf(paintedCopies));
      doc.redo();
      expect(Array.from(doc.pattern.cells)).toEqual(shownOf(repaintedCopies));
      expect(layerCells(doc.pattern)).toEqual(stack.layers.map((l, li) => repaintedCopies[li] ?? l.id));
    }
    expect(cells).toEqual(lifted);
  });
});

// A whole layer lifted on its own list, as the editor lifts a whole-chart
// selection: the first move empties the layer by handing it a new list, and
// placing hands the lifted list back with its squares shifted in place. Later
// steps then write that list (on the moved layer) or another layer, and a
// second whole lift may follow; undo, redo and again must give the reference
// square by square, and a save's packed copy of every list must stay the list's.
describe('a whole layer lifted on its own list against a per-square reference', () => {
  const cases = Array.from({ length: 16 }, (_, n) => ({ seed: 7400 + n, full: n % 2 === 0, again: n % 4 >= 2, far: n >= 12 }));

  it.each(cases)('chart $seed (a colour on every square: $full, lifted again after: $again, moved far: $far)', ({ seed, full, again, far }) => {
    const { doc, random } = randomChart(seed, true);
    const { cols, rows } = doc.pattern.grid;
    const stack = layerStackOf(doc.pattern)!;
    const id = doc.activeLayerId!;
    if (full) doc.execute(setCellRuns(Uint32Array.of(0, cols * rows), KEYS[1]!));
    const active = stack.indexOf(id);
    const other = stack.layers.find((l, li) => li !== active && l.kind === 'stitch')!;
    const copies = stack.layers.map((l) => (l.kind === 'stitch' ? Array.from(l.cells) : null));
    const states: { flat: number[]; layers: (number[] | string)[] }[] = [];
    const note = () => {
      const flat = Array.from({ length: cols * rows }, (_, i) => {
        let shown = 0;
        stack.layers.forEach((l, li) => {
          if (l.kind === 'stitch' && l.visible && copies[li]![i] !== 0) shown = copies[li]![i]!;
        });
        return shown;
      });
      states.push({ flat, layers: stack.layers.map((l, li) => copies[li]?.slice() ?? l.id) });
    };
    const keeper = packedCellsKeeperOf(doc.pattern)!;
    const lists = () => [doc.pattern.cells, ...stack.layers.flatMap((l) => (l.kind === 'stitch' ? [l.cells] : []))];
    const check = (k: number, label: string) => {
      expect(Array.from(doc.pattern.cells), label).toEqual(states[k]!.flat);
      expect(layerCells(doc.pattern), label).toEqual(states[k]!.layers);
      for (const list of lists()) expect(Array.from(unpackCells(keeper.packedOf(list))), `${label}: packed`).toEqual(Array.from(list));
    };
    const layerList = () => (stack.get(id) as StitchLayer).cells;
    const liftWhole = () => {
      const span = far ? 2 : 0;
      let dx = 0, dy = 0;
      while (dx === 0 && dy === 0) {
        dx = Math.floor(random() * 7) - 3 + (far ? Math.sign(random() - 0.5) * (cols - 1 - span) : 0);
        dy = Math.floor(random() * 7) - 3;
      }
      dx = Math.max(-(cols - 1), Math.min(cols - 1, dx));
      const list = layerList();
      doc.beginTransaction('move');
      doc.execute(setCellRuns(Uint32Array.of(0, cols * rows), 0));
      doc.execute(landLifted({ col: 0, row: 0, cols, rows, cells: list }, dx, dy));
      doc.commit();
      const was = copies[active]!.slice();
      copies[active] = was.map((_, i) => {
        const c = (i % cols) - dx, r = Math.floor(i / cols) - dy;
        return c >= 0 && r >= 0 && c < cols && r < rows ? was[r * cols + c]! : 0;
      });
      // The layer took the lifted list back, its squares shifted: nothing was written into the empty one.
      if (copies[active]!.some((v) => v !== 0)) expect(layerList()).toBe(list);
      note();
    };
    const paint = (layerId: string, key: number) => {
      doc.setActiveLayer(layerId);
      const squares = Array.from({ length: cols * rows }, (_, i) => i).filter(() => random() < 0.3);
      doc.execute(setCells(squares, key));
      const at = stack.indexOf(layerId);
      for (const i of squares) copies[at]![i] = key;
      doc.setActiveLayer(id);
      note();
    };
    // Every list packed as a save would, so that a stale band shows.
    lists().forEach((list) => keeper.packedOf(list));
    note();
    liftWhole();
    paint(id, KEYS[0]!);
    paint(other.id, KEYS[2]!);
    if (again) {
      liftWhole();
      paint(id, KEYS[3]!);
    }
    const top = states.length - 1;
    check(top, 'done');
    for (const round of [0, 1]) {
      for (let k = top - 1; k >= 0; k--) {
        doc.undo();
        check(k, `round ${round}, undone to ${k}`);
      }
      for (let k = 1; k <= top; k++) {
        doc.redo();
        check(k, `round ${round}, redone to ${k}`);
      }
    }
  });

  it('packs a handed list again where it changed out of the layer, past the squares the lift emptied', () => {
    // 300 × 300: two packed bands; the layer holds squares in the first only, and the move takes some into the second.
    const cols = 300, rows = 300;
    const doc = new ChartDocument(smallChart({ cols, rows, keys: KEYS }));
    doc.execute(addLayer());
    const stack = layerStackOf(doc.pattern)!;
    const id = doc.activeLayerId!;
    doc.execute(setCellRuns(Uint32Array.of(0, 200 * cols), KEYS[0]!));
    const keeper = packedCellsKeeperOf(doc.pattern)!;
    const list = (stack.get(id) as StitchLayer).cells;
    const packedIsLive = () => expect(Array.from(unpackCells(keeper.packedOf(list))).every((v, i) => v === list[i])).toBe(true);
    // Two steps of their own: taking the landing back leaves the list out of the layer.
    doc.execute(setCellRuns(Uint32Array.of(0, cols * rows), 0));
    doc.execute(landLifted({ col: 0, row: 0, cols, rows, cells: list }, 0, 30));
    expect((stack.get(id) as StitchLayer).cells).toBe(list);
    packedIsLive();
    doc.undo();
    doc.undo();
    expect((stack.get(id) as StitchLayer).cells).toBe(list);
    packedIsLive();
    expect(list.subarray(200 * cols).every((v) => v === 0)).toBe(true);
  });

  it.each([7470, 7471, 7472])('chart %i: a resize between whole lifts, later paint, undo and redo give every state back exactly', (seed) => {
    const { doc, random } = randomChart(seed, true);
    const stack = layerStackOf(doc.pattern)!;
    const id = doc.activeLayerId!;
    const stateOf = () => ({ flat: Array.from(doc.pattern.cells), layers: layerCells(doc.pattern), cols: doc.pattern.grid.cols });
    const states = [stateOf()];
    const liftWhole = (dx: number, dy: number) => {
      const { cols, rows } = doc.pattern.grid;
      const list = (stack.get(id) as StitchLayer).cells;
      const was = Array.from(list);
      doc.beginTransaction('move');
      doc.execute(setCellRuns(Uint32Array.of(0, cols * rows), 0));
      doc.execute(landLifted({ col: 0, row: 0, cols, rows, cells: list }, dx, dy));
      doc.commit();
      const want = was.map((_, i) => {
        const c = (i % cols) - dx, r = Math.floor(i / cols) - dy;
        return c >= 0 && r >= 0 && c < cols && r < rows ? was[r * cols + c]! : 0;
      });
      expect(Array.from((stack.get(id) as StitchLayer).cells)).toEqual(want);
      states.push(stateOf());
    };
    liftWhole(1, 1);
    doc.execute(resizeCanvas({ right: 2, bottom: 1 }));
    states.push(stateOf());
    liftWhole(-2, 0);
    const squares = doc.pattern.grid.cols * doc.pattern.grid.rows;
    doc.execute(setCells(Array.from({ length: squares }, (_, i) => i).filter(() => random() < 0.3), KEYS[0]!));
    states.push(stateOf());
    liftWhole(0, -1);
    const top = states.length - 1;
    for (const round of [0, 1]) {
      for (let k = top - 1; k >= 0; k--) {
        doc.undo();
        expect(stateOf(), `round ${round}, undone to ${k}`).toEqual(states[k]);
      }
      for (let k = 1; k <= top; k++) {
        doc.redo();
        expect(stateOf(), `round ${round}, redone to ${k}`).toEqual(states[k]);
      }
    }
  });

  it.each([7480, 7481])('chart %i: where the layer holds a list of its own before a step is taken back, undo copies the squares instead', (seed) => {
    const { doc, random } = randomChart(seed, true);
    const { cols, rows } = doc.pattern.grid;
    const stack = layerStackOf(doc.pattern)!;
    const id = doc.activeLayerId!;
    const layer = () => stack.get(id) as StitchLayer;
    const stateOf = () => ({ flat: Array.from(doc.pattern.cells), layers: layerCells(doc.pattern) });
    const states = [stateOf()];
    // The emptying and the landing as steps of their own, so that the layer can be given a copy of its list between them.
    const liftWhole = (dx: number, dy: number) => {
      const list = layer().cells;
      const was = Array.from(list);
      doc.execute(setCellRuns(Uint32Array.of(0, cols * rows), 0));
      states.push(stateOf());
      doc.execute(landLifted({ col: 0, row: 0, cols, rows, cells: list }, dx, dy));
      expect(layer().cells).toBe(list);
      const want = was.map((_, i) => {
        const c = (i % cols) - dx, r = Math.floor(i / cols) - dy;
        return c >= 0 && r >= 0 && c < cols && r < rows ? was[r * cols + c]! : 0;
      });
      expect(Array.from(layer().cells)).toEqual(want);
      states.push(stateOf());
    };
    liftWhole(2, -1);
    doc.execute(setCells(Array.from({ length: cols * rows }, (_, i) => i).filter(() => random() < 0.3), KEYS[0]!));
    states.push(stateOf());
    liftWhole(-1, 1);
    const top = states.length - 1;
    // As a record that made a list anew would leave it: the same squares in another list. No record does while
    // another holds the list (the history refills the very list that was there), so this stands in for one that
    // would; redo past such a copy would write the later steps into it, out of reach of the records holding the
    // list, and is not tried.
    const copyList = () => {
      layer().cells = layer().cells.slice();
    };
    for (const round of [0, 1]) {
      for (let k = top - 1; k >= 0; k--) {
        copyList();
        doc.undo();
        expect(stateOf(), `round ${round}, undone to ${k}`).toEqual(states[k]);
      }
      for (let k = 1; k <= top; k++) {
        doc.redo();
        expect(stateOf(), `round ${round}, redone to ${k}`).toEqual(states[k]);
      }
    }
  });
});

// A block pasted as the editor places a piece: onto a layer just added (with
// layers above it or not), in a transaction of its own inside the one adding
// the layer; or onto a layer that holds squares, one emptied by an erase, one
// not just added, a hidden or a locked one. Later steps paint the pasted layer
// and another one; undo, redo and again must give the reference square by
// square, and a save's packed copy of every list must stay the list's.
describe('a paste onto a layer just added against a per-square reference', () => {
  type Target = 'added' | 'addedBelowOthers' | 'addedThenPainted' | 'full' | 'erased' | 'other' | 'hidden' | 'locked';
  type Shape = 'wholeChart' | 'inside' | 'offChart' | 'masked' | 'holes';
  const targets: Target[] = ['added', 'addedBelowOthers', 'addedThenPainted', 'full', 'erased', 'other', 'hidden', 'locked'];
  const shapes: Shape[] = ['wholeChart', 'inside', 'offChart', 'masked', 'holes'];
  const cases = Array.from({ length: 40 }, (_, n) => ({
    seed: 7600 + n, target: targets[n % targets.length]!, shape: shapes[Math.floor(n / targets.length) % shapes.length]!,
    remapped: n % 3 === 0, transparentEmpty: n % 4 !== 1,
  }));

  it.each(cases)('chart $seed: onto a layer $target, block $shape (keys mapped: $remapped, empty let through: $transparentEmpty)', ({ seed, target, shape, remapped, transparentEmpty }) => {
    const { doc, random } = randomChart(seed, true);
    const { cols, rows } = doc.pattern.grid;
    const stack = () => layerStackOf(doc.pattern)!;
    const keeper = packedCellsKeeperOf(doc.pattern)!;
    const lists = () => [doc.pattern.cells, ...stack().layers.flatMap((l) => (l.kind === 'stitch' ? [l.cells] : []))];
    // Every list packed as a save would, so that a stale band shows.
    const packAll = () => lists().forEach((list) => keeper.packedOf(list));
    const stateOf = () => ({ flat: Array.from(doc.pattern.cells), layers: layerCells(doc.pattern), palette: doc.pattern.palette.length });
    const checkPacked = (label: string) => {
      for (const list of lists()) expect(Array.from(unpackCells(keeper.packedOf(list))), `${label}: packed`).toEqual(Array.from(list));
    };
    const shownOf = (copies: (number[] | null)[]) =>
      Array.from({ length: cols * rows }, (_, i) => {
        let shown = 0;
        stack().layers.forEach((l, li) => {
          if (l.kind === 'stitch' && l.visible && copies[li]![i] !== 0) shown = copies[li]![i]!;
        });
        return shown;
      });
    packAll();
    const start = stateOf();

    const w = shape === 'wholeChart' ? cols : 1 + Math.floor(random() * cols), h = shape === 'wholeChart' ? rows : 1 + Math.floor(random() * rows);
    const at = shape === 'wholeChart' ? { col: 0, row: 0 }
      : shape === 'offChart' ? { col: Math.floor(random() * (cols + 2)) - 2 - (random() < 0.5 ? w : 0), row: Math.floor(random() * (rows + 2)) - 2 }
      : { col: Math.floor(random() * (cols - w + 1)), row: Math.floor(random() * (rows - h + 1)) };
    const zeros = shape === 'holes' ? 0.4 : shape === 'wholeChart' ? 0 : 0.1;
    const cells = new Uint16Array(w * h).map(() => (random() < zeros ? 0 : KEYS[Math.floor(random() * KEYS.length)]!));
    const mask = shape === 'masked' ? new Uint8Array(w * h).map(() => (random() < 0.6 ? 1 : 0)) : undefined;
    const own = doc.pattern.palette.filter((e) => KEYS.includes(e.key));
    const block: ChartBlock = remapped
      ? {
          cols: w, rows: h, cells: cells.map((v, i) => (v === 0 ? 0 : i % 13 === 6 ? 999 : BLOCK_KEY(v))), ...(mask ? { mask } : {}),
          palette: [...own.slice(0, -1).map((e) => ({ ...e, key: BLOCK_KEY(e.key) })), NEW_COLOUR],
        }
      : { cols: w, rows: h, cells, ...(mask ? { mask } : {}), palette: own };
    const blockCopy = { cells: block.cells.slice(), mask: block.mask?.slice() };

    // The layer the paste goes on, made as the target asks.
    const first = stack().layers.find((l) => l.kind === 'stitch')!;
    const adding = target === 'added' || target === 'addedBelowOthers' || target === 'addedThenPainted';
    let outer = false;
    if (target === 'full') doc.execute(setCellRuns(Uint32Array.of(0, cols * rows), KEYS[2]!));
    if (target === 'erased') doc.execute(setCellRuns(Uint32Array.of(0, cols * rows), 0));
    if (target === 'other') {
      const was = doc.activeLayerId!;
      doc.execute(addLayer({ pasted: true, aboveId: was }));
      doc.setActiveLayer(was);
    }
    if (target === 'hidden' || target === 'locked') {
      doc.execute(addLayer({ pasted: true, aboveId: doc.activeLayerId! }));
      const id = doc.activeLayerId!;
      doc.execute(target === 'hidden' ? setLayersVisible({ [id]: false }) : lockLayer(id, true));
    }
    if (adding) {
      outer = true;
      doc.beginTransaction('pasted', 'pasteBlock');
      doc.execute(addLayer({ pasted: true, aboveId: target === 'addedBelowOthers' ? first.id : doc.activeLayerId! }));
      // Squares the paste's empty ones must leave as they are.
      if (target === 'addedThenPainted') doc.execute(setCells(Array.from({ length: cols * rows }, (_, i) => i).filter(() => random() < 0.4), KEYS[1]!));
      doc.beginTransaction('pasted', 'pasteBlock');
    }
    packAll();
    const before = stateOf();
    const layerId = doc.activeLayerId!;
    const layerAt = stack().indexOf(layerId);

    if (target === 'hidden' || target === 'locked') {
      expect(() => doc.execute(pasteBlock(block, at, { transparentEmpty, select: false }))).toThrow(CoreError);
      expect(stateOf()).toEqual(before);
      checkPacked('refused');
      return;
    }

    // The reference: square by square, keys as the paste lands them (a colour new to the chart takes the key added for it).
    let newKey = -1;
    const landsAs = (v: number) => (!remapped || v === 0 ? v : v === 999 ? 0 : v === NEW_COLOUR.key ? newKey : v - 100);
    const copies = stack().layers.map((l) => (l.kind === 'stitch' ? Array.from(l.cells) : null));
    const written = new Map<number, number>();
    for (let r = 0; r < h; r++) {
      for (let c = 0; c < w; c++) {
        const x = at.col + c, y = at.row + r;
        if (x < 0 || y < 0 || x >= cols || y >= rows || (mask && mask[r * w + c] !== 1)) continue;
        const v = block.cells[r * w + c]!;
        if (transparentEmpty && landsAs(v) === 0) continue;
        written.set(y * cols + x, v);
      }
    }
    const changed = doc.execute(pasteBlock(block, at, { transparentEmpty, select: false }));
    newKey = doc.pattern.palette.find((e) => e.name === NEW_COLOUR.name)?.key ?? -1;
    for (const [i, v] of written) copies[layerAt]![i] = landsAs(v);
    const states: { flat: number[]; layers: ReturnType<typeof layerCells> }[] = [];
    const note = () => states.push({ flat: shownOf(copies), layers: stack().layers.map((l, li) => copies[li]?.slice() ?? l.id) });
    const check = (k: number, label: string) => {
      expect(Array.from(doc.pattern.cells), label).toEqual(states[k]!.flat);
      expect(layerCells(doc.pattern), label).toEqual(states[k]!.layers);
      checkPacked(label);
    };
    note();
    check(0, 'pasted');
    expect(changed).toBe([...written].some(([i, v]) => landsAs(v) !== before.layers![layerAt]![i]));
    if (outer) {
      doc.commit();
      doc.commit();
    }
    // The block was only read.
    expect(block.cells).toEqual(blockCopy.cells);
    expect(block.mask).toEqual(blockCopy.mask);
    packAll();

    // Later steps: paint on the pasted layer, then on another one.
    const paint = (id: string, key: number) => {
      doc.setActiveLayer(id);
      const squares = Array.from({ length: cols * rows }, (_, i) => i).filter(() => random() < 0.3);
      doc.execute(setCells(squares, key));
      const li = stack().indexOf(id);
      for (const i of squares) copies[li]![i] = key;
      note();
    };
    paint(layerId, KEYS[0]!);
    paint(stack().layers.find((l) => l.kind === 'stitch' && l.id !== layerId && l.visible)!.id, KEYS[3]!);
    const top = states.length - 1;
    for (const round of [0, 1]) {
      for (let k = top - 1; k >= 0; k--) {
        doc.undo();
        check(k, `round ${round}, undone to ${k}`);
      }
      if (changed || outer) {
        doc.undo();
        expect(stateOf(), `round ${round}, paste undone`).toEqual(outer ? start : before);
        checkPacked(`round ${round}, paste undone`);
        doc.redo();
      }
      check(0, `round ${round}, paste redone`);
      for (let k = 1; k <= top; k++) {
        doc.redo();
        check(k, `round ${round}, redone to ${k}`);
      }
    }
  });
});

// A block in the chart's own keys lands row by row as it is, where every key
// up to the row's highest lands as itself; a row holding a key the block has
// no colour for (or one past a key it lacks) is mapped square by square.
describe('a block in the chart\'s own keys pasted onto a layer just added', () => {
  it.each([
    { name: 'every key of the block its own', lacking: null as number | null, stray: false },
    { name: 'the block lacking a colour some rows use', lacking: 4, stray: false },
    { name: 'rows holding a key without a colour', lacking: null, stray: true },
  ])('$name: the layer and the chart square by square, undo and redo', ({ lacking, stray }) => {
    const random = seededRandom(8100 + (lacking ?? 0) + (stray ? 1 : 0));
    const cols = 37, rows = 23, keys = [1, 2, 3, 4, 5, 6];
    const doc = new ChartDocument(smallChart({ cols, rows, keys }));
    doc.execute(setCells(Array.from({ length: cols * rows }, (_, i) => i).filter(() => random() < 0.5), 6));
    doc.execute(addLayer({ pasted: true }));
    // Rows of keys up to 3, 4 or 5 in turn, a stray key 9 in some rows, and empty squares.
    const cells = new Uint16Array(cols * rows).map((_, i) => {
      const r = Math.floor(i / cols);
      if (random() < 0.1) return 0;
      if (stray && r % 4 === 1 && random() < 0.2) return 9;
      return 1 + Math.floor(random() * (3 + (r % 3)));
    });
    const palette = doc.pattern.palette.filter((e) => e.key !== lacking && e.key !== 6);
    const block: ChartBlock = { cols, rows, cells, palette };
    const id = doc.activeLayerId!;
    const before = { flat: Array.from(doc.pattern.cells), layers: layerCells(doc.pattern) };
    const lands = (v: number) => (v === 9 || v === lacking ? 0 : v);
    const want = Array.from(cells, lands);
    expect(doc.execute(pasteBlock(block, { col: 0, row: 0 }, { transparentEmpty: true, select: false }))).toBe(true);
    const flat = before.flat.map((v, i) => (want[i] !== 0 ? want[i]! : v));
    const check = () => {
      expect(Array.from((layerStackOf(doc.pattern)!.get(id) as StitchLayer).cells)).toEqual(want);
      expect(Array.from(doc.pattern.cells)).toEqual(flat);
    };
    check();
    for (let round = 0; round < 2; round++) {
      doc.undo();
      expect({ flat: Array.from(doc.pattern.cells), layers: layerCells(doc.pattern) }).toEqual(before);
      doc.redo();
      check();
    }
  });
});

describe('one block pasted onto a layer just added at place after place', () => {
  it.each([
    { name: 'in the chart\'s own keys', stray: false },
    { name: 'holding a key without a colour', stray: true },
  ])('$name: each layer square by square as the block lands there, the block untouched', ({ stray }) => {
    const random = seededRandom(8200 + (stray ? 1 : 0));
    const cols = 29, rows = 17, keys = [1, 2, 3, 4, 5];
    const doc = new ChartDocument(smallChart({ cols, rows, keys }));
    // As wide and tall as the chart, with empty squares, runs and single squares.
    const cells = new Uint16Array(cols * rows).map((_, i) => (random() < 0.25 ? 0 : i % 7 < 3 ? 2 : stray && random() < 0.1 ? 9 : 1 + Math.floor(random() * 5)));
    const blockCopy = Array.from(cells);
    const block: ChartBlock = { cols, rows, cells, palette: doc.pattern.palette.filter((e) => keys.includes(e.key)) };
    for (const at of [{ col: 0, row: 0 }, { col: 3, row: 2 }, { col: -4, row: -5 }, { col: 0, row: 0 }, { col: 20, row: -3 }, { col: -28, row: 16 }]) {
      doc.execute(addLayer({ pasted: true }));
      const id = doc.activeLayerId!;
      doc.execute(pasteBlock(block, at, { transparentEmpty: true, select: false }));
      const want = Array.from({ length: cols * rows }, (_, i) => {
        const c = (i % cols) - at.col, r = Math.floor(i / cols) - at.row;
        const v = c >= 0 && r >= 0 && c < cols && r < rows ? cells[r * cols + c]! : 0;
        return v === 9 ? 0 : v;
      });
      expect(Array.from((layerStackOf(doc.pattern)!.get(id) as StitchLayer).cells), `at ${at.col}, ${at.row}`).toEqual(want);
      // The chart shows the layers flattened, through the paste's undo and redo.
      const flat = () => Array.from({ length: cols * rows }, (_, i) => {
        let shown = 0;
        for (const l of layerStackOf(doc.pattern)!.layers) if (l.kind === 'stitch' && l.visible && l.cells[i] !== 0) shown = l.cells[i]!;
        return shown;
      });
      expect(Array.from(doc.pattern.cells)).toEqual(flat());
      doc.undo();
      expect(Array.from(doc.pattern.cells)).toEqual(flat());
      doc.redo();
      expect(Array.from(doc.pattern.cells)).toEqual(flat());
      expect(Array.from(cells)).toEqual(blockCopy);
    }
  });
});

describe('a paste onto a layer just added that is refused', () => {
  it.each([
    { name: 'more squares than its rectangle', block: { cols: 3, rows: 2, cells: new Uint16Array(7).fill(3), palette: [] as PaletteEntry[] } },
    { name: 'a mask value other than 0 or 1', block: { cols: 2, rows: 2, cells: new Uint16Array(4).fill(3), mask: Uint8Array.of(1, 2, 1, 1), palette: [] as PaletteEntry[] } },
    { name: 'a palette entry without a colour', block: { cols: 2, rows: 1, cells: new Uint16Array(2).fill(3), palette: [{ key: 3, name: '__proto__' }] as unknown as PaletteEntry[] } },
  ])('$name: nothing is written, and the next paste still lands exactly', ({ block }) => {
    const doc = new ChartDocument(smallChart({ cols: 5, rows: 4, keys: KEYS }));
    doc.execute(setCells([0, 6, 19], KEYS[1]!));
    doc.execute(addLayer({ pasted: true }));
    const id = doc.activeLayerId!;
    const before = { flat: Array.from(doc.pattern.cells), layers: layerCells(doc.pattern), steps: doc.history.entries.length };
    expect(() => doc.execute(pasteBlock(block as ChartBlock, { col: 1, row: 1 }, { transparentEmpty: true, select: false }))).toThrow(CoreError);
    expect({ flat: Array.from(doc.pattern.cells), layers: layerCells(doc.pattern), steps: doc.history.entries.length }).toEqual(before);
    const good: ChartBlock = { cols: 2, rows: 1, cells: Uint16Array.of(KEYS[0]!, 0), palette: doc.pattern.palette };
    doc.execute(pasteBlock(good, { col: 4, row: 3 }, { transparentEmpty: true, select: false }));
    const layer = Array.from((layerStackOf(doc.pattern)!.get(id) as StitchLayer).cells);
    expect(layer).toEqual(Array.from({ length: 20 }, (_, i) => (i === 19 ? KEYS[0]! : 0)));
    expect(doc.pattern.cells[19]).toBe(KEYS[0]);
  });
});

// A save packs again only the bands of the flattened chart a paste wrote: a
// colour the paste adds to the palette writes no square of it.
describe('the saved copy of the flattened chart after a paste onto a layer just added', () => {
  it.each([
    { name: 'a colour the chart knows', entry: { name: 'c4', rgb: { r: 4, g: 0, b: 0 } } },
    { name: 'a colour new to the chart', entry: { name: 'fresh', rgb: { r: 77, g: 0, b: 0 } } },
  ])('$name: one band due after the paste, its undo and its redo', ({ entry }) => {
    const cols = 512, rows = 512;
    const doc = new ChartDocument(smallChart({ cols, rows, keys: [3, 4] }));
    doc.execute(setCells([5, 200_000], 3));
    doc.execute(addLayer({ pasted: true }));
    const keeper = packedCellsKeeperOf(doc.pattern)!;
    const block: ChartBlock = { cols: 2, rows: 2, cells: Uint16Array.of(9, 9, 0, 9), palette: [{ key: 9, abbrev: '', symbolId: '', order: 0, ...entry }] };
    const steps = [() => doc.execute(pasteBlock(block, { col: 3, row: 3 }, { transparentEmpty: true })), () => doc.undo(), () => doc.redo()];
    for (const step of steps) {
      keeper.packedOf(doc.pattern.cells);
      expect(step()).toBe(true);
      expect(keeper.bandsDue(doc.pattern.cells)).toBe(1);
      const packed = unpackCells(keeper.packedOf(doc.pattern.cells));
      expect(packed.every((v, i) => v === doc.pattern.cells[i])).toBe(true);
    }
    expect(doc.pattern.cells[3 * cols + 3]).toBe(doc.pattern.palette.find((e) => e.name === entry.name)!.key);
  });
});

// A whole block landing as it is on the layer just added for it is held by
// that layer as the block's own list, never written: each step below (the
// same block pasted again, paint, a fill of runs, a whole layer emptied or
// lifted and moved, a flip of the chart, undo and redo) is checked against a
// plain model of every layer, and the block against its first copy.
describe('a block pasted again and again onto layers of its own, against a plain model', () => {
  type Step = 'paste' | 'paint' | 'runs' | 'fill' | 'empty' | 'lift' | 'flip' | 'undo' | 'redo';
  const steps: Step[] = ['paste', 'paste', 'paint', 'paint', 'runs', 'fill', 'empty', 'lift', 'flip', 'undo', 'undo', 'redo'];
  const cases = Array.from({ length: 12 }, (_, n) => ({ seed: 9300 + n, holes: n % 2 === 1 }));

  it.each(cases)('chart $seed (empty squares in the block: $holes)', ({ seed, holes }) => {
    const { doc, random } = randomChart(seed, true);
    const { cols, rows } = doc.pattern.grid;
    const n = cols * rows;
    const stack = () => layerStackOf(doc.pattern)!;
    const keeper = packedCellsKeeperOf(doc.pattern)!;
    const cells = new Uint16Array(n).map(() => (holes && random() < 0.3 ? 0 : KEYS[Math.floor(random() * KEYS.length)]!));
    const block: ChartBlock = { cols, rows, cells, palette: doc.pattern.palette.filter((e) => KEYS.includes(e.key)) };
    const blockCopy = Array.from(cells);

    // The model: each layer's squares (null for other kinds), in stack order, one state per step kept for undo and redo.
    type State = { id: string; cells: number[] | null; visible: boolean }[];
    const read = (): State => stack().layers.map((l) => ({ id: l.id, cells: l.kind === 'stitch' ? Array.from(l.cells) : null, visible: l.visible }));
    const states: State[] = [read()];
    let at = 0;
    const flatOf = (state: State) =>
      Array.from({ length: n }, (_, i) => {
        let shown = 0;
        for (const l of state) if (l.cells && l.visible && l.cells[i] !== 0) shown = l.cells[i]!;
        return shown;
      });
    const check = (label: string) => {
      const want = states[at]!;
      expect(read(), label).toEqual(want);
      expect(Array.from(doc.pattern.cells), `${label}: chart`).toEqual(flatOf(want));
      expect(Array.from(cells), `${label}: block`).toEqual(blockCopy);
      // The empty list layers made for a paste share holds nothing.
      expect(stack().blankList().every((v) => v === 0), `${label}: empty list`).toBe(true);
      for (const list of [doc.pattern.cells, ...stack().layers.flatMap((l) => (l.kind === 'stitch' ? [l.cells] : []))]) {
        expect(Array.from(unpackCells(keeper.packedOf(list))), `${label}: saved copy`).toEqual(Array.from(list));
      }
    };
    const next = (state: State) => {
      states.length = at + 1;
      states.push(state);
      at++;
    };
    const copyOf = (state: State): State => state.map((l) => ({ ...l, cells: l.cells?.slice() ?? null }));
    const paintable = () => stack().layers.filter((l): l is StitchLayer => l.kind === 'stitch' && l.visible && !l.locked);
    const squares = () => Array.from({ length: n }, (_, i) => i).filter(() => random() < 0.3);

    for (let k = 0; k < 30; k++) {
      const step = steps[Math.floor(random() * steps.length)]!;
      const position = doc.history.position;
      const label = `step ${k}: ${step}`;
      const model = copyOf(states[at]!);
      const layer = paintable()[Math.floor(random() * paintable().length)]!;
      const li = model.findIndex((l) => l.id === layer.id);
      if (step === 'paste') {
        if (stack().layers.length >= 10) continue;
        const below = doc.activeLayerId!;
        doc.beginTransaction('pasted', 'pasteBlock');
        doc.execute(addLayer({ pasted: true, aboveId: below }));
        const id = doc.activeLayerId!;
        doc.beginTransaction('pasted', 'pasteBlock');
        doc.execute(pasteBlock(block, { col: 0, row: 0 }, { transparentEmpty: true, select: false }));
        doc.commit();
        doc.commit();
        model.splice(model.findIndex((l) => l.id === below) + 1, 0, { id, cells: blockCopy.slice(), visible: true });
      } else if (step === 'paint' || step === 'runs') {
        doc.setActiveLayer(layer.id);
        const key = KEYS[Math.floor(random() * KEYS.length)]!;
        const chosen = squares();
        if (step === 'paint') doc.execute(setCells(chosen, key));
        else doc.execute(setCellRuns(Uint32Array.from(chosen.flatMap((i) => [i, i + 1])), key));
        for (const i of chosen) model[li]!.cells![i] = key;
      } else if (step === 'fill') {
        // Runs painted on what is seen: not under a colour of a visible layer above, nor where the chart shows the key.
        doc.setActiveLayer(layer.id);
        const key = KEYS[Math.floor(random() * KEYS.length)]!;
        const chosen = squares();
        const shown = flatOf(model);
        doc.execute(setCellRuns(Uint32Array.from(chosen.flatMap((i) => [i, i + 1])), key, 'floodFill', 'Fill'));
        for (const i of chosen) {
          if (shown[i] === key || model.slice(li + 1).some((l) => l.cells && l.visible && l.cells[i] !== 0)) continue;
          model[li]!.cells![i] = key;
        }
      } else if (step === 'empty') {
        doc.setActiveLayer(layer.id);
        doc.execute(setCellRuns(Uint32Array.of(0, n), 0));
        model[li]!.cells!.fill(0);
      } else if (step === 'lift') {
        doc.setActiveLayer(layer.id);
        const dx = 1 + Math.floor(random() * 2), dy = Math.floor(random() * 3) - 1;
        const list = layer.cells;
        doc.beginTransaction('move');
        doc.execute(setCellRuns(Uint32Array.of(0, n), 0));
        doc.execute(landLifted({ col: 0, row: 0, cols, rows, cells: list }, dx, dy));
        doc.commit();
        const was = model[li]!.cells!;
        model[li]!.cells = was.map((_, i) => {
          const c = (i % cols) - dx, r = Math.floor(i / cols) - dy;
          return c >= 0 && r >= 0 && c < cols && r < rows ? was[r * cols + c]! : 0;
        });
      } else if (step === 'flip') {
        doc.execute(flipH());
        for (const l of model) if (l.cells) l.cells = l.cells.map((_, i) => l.cells![i - (i % cols) + cols - 1 - (i % cols)]!);
      } else if (step === 'undo') {
        if (at === 0) continue;
        doc.undo();
        at--;
        check(label);
        continue;
      } else {
        if (at === states.length - 1) continue;
        doc.redo();
        at++;
        check(label);
        continue;
      }
      // A step that changed nothing is not one to take back.
      if (doc.history.position === position) expect(model, label).toEqual(states[at]);
      else next(model);
      check(label);
    }
    // Everything taken back, then done again.
    while (at > 0) {
      doc.undo();
      at--;
      check(`all undone to ${at}`);
    }
    while (at < states.length - 1) {
      doc.redo();
      at++;
      check(`all redone to ${at}`);
    }
  });

  it('keeps the block\'s list in the layer until the layer is written, then the layer\'s own copy in the paste\'s step', () => {
    const cols = 40, rows = 30;
    const doc = new ChartDocument(smallChart({ cols, rows, keys: KEYS }));
    const cells = new Uint16Array(cols * rows).map((_, i) => KEYS[i % KEYS.length]!);
    const block: ChartBlock = { cols, rows, cells, palette: doc.pattern.palette };
    const listOf = (id: string) => (layerStackOf(doc.pattern)!.get(id) as StitchLayer).cells;
    // The layer and the paste as steps of their own, so that the paste alone can be taken back.
    const pasteOnNewLayer = () => {
      doc.execute(addLayer({ pasted: true }));
      doc.execute(pasteBlock(block, { col: 0, row: 0 }, { transparentEmpty: true, select: false }));
      return doc.activeLayerId!;
    };
    const first = pasteOnNewLayer();
    const second = pasteOnNewLayer();
    // Both layers hold the block's own list: nothing was written.
    expect(listOf(first)).toBe(cells);
    expect(listOf(second)).toBe(cells);
    // Two more layers, so that the stacks of the steps before them (the history's) hold the first layer too.
    doc.execute(addLayer());
    doc.execute(addLayer());
    doc.setActiveLayer(first);
    doc.execute(setCells([0, 5], 0));
    const own = listOf(first);
    expect(own).not.toBe(cells);
    expect([own[0], own[5], own[1]]).toEqual([0, 0, KEYS[1]]);
    expect(listOf(second)).toBe(cells);
    expect(Array.from(cells)).toEqual(Array.from({ length: cols * rows }, (_, i) => KEYS[i % KEYS.length]!));
    // A snapshot of the chart (one no document looks after, so its lists are packed into buffers of its own) handed
    // over to a worker: the second layer still holds the block's list, which stays whole.
    const unkept = { ...doc.pattern };
    expect(packedCellsKeeperOf(unkept)).toBeUndefined();
    const snapshot = snapshotPattern(unkept);
    expect(handOverOf(snapshot).length).toBeGreaterThan(0);
    structuredClone(snapshot, { transfer: handOverOf(snapshot) });
    expect(listOf(second)).toBe(cells);
    expect(Array.from(cells)).toEqual(Array.from({ length: cols * rows }, (_, i) => KEYS[i % KEYS.length]!));
    // The paint and the layers added taken back, then the second paste and its layer: the stacks from before those
    // layers were added hold the first layer's copy too (not the block's list beside it), as the paste left it.
    for (const undone of [2, 1, 2]) {
      for (let k = 0; k < undone; k++) doc.undo();
      expect(listOf(first)).toBe(own);
    }
    expect(Array.from(own)).toEqual(Array.from(cells));
    // The first paste taken back and done again: its step keeps the layer's copy, handed out of the layer whole
    // rather than emptied square by square, and back in at redo.
    doc.undo();
    expect(layerStackOf(doc.pattern)!.get(first)).toBeDefined();
    expect(listOf(first)).not.toBe(own);
    expect(Array.from(own)).toEqual(Array.from(cells));
    doc.redo();
    expect(listOf(first)).toBe(own);
    expect(Array.from(doc.pattern.cells)).toEqual(Array.from(cells));
  });
});
