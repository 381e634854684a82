import { describe, expect, it } from 'vitest';
import { addLayer, isEmptySelection, layerStackOf, moveSelection, normalizeSelection, noStitchMark, offsetSelection, selectionIndices, setCells, setLayersVisible, type ChartBlock, type Selection, type StitchLayer } from '../../../src/core';
import { floatOf, MoveFloat, pieceOf } from '../../../src/editor/tools/floats';
import { pasteArea, reopenLayerAsPiece } from '../../../src/editor/tools/pieces';
import { transform } from '../../../src/editor/tools/selection';
import { cellsOf, chart, rig, shownOf } from './harness';
import { clearColorOf } from '../../../src/editor/paint-colors';

/** A small repeatable random source. */
function random(seed: number): () => number {
  let s = seed >>> 0;
  return () => ((s = (Math.imul(s, 1664525) + 1013904223) >>> 0) / 2 ** 32);
}

const COLS = 12, ROWS = 9;
const KEYS = [1, 2, 3, 4];

/** A chart of three layers with squares scattered on each; the middle one hidden when asked; the bottom layer active. */
function layeredRig(rand: () => number, hideMiddle: boolean, maxLayers?: number) {
  const r = rig({ pattern: chart({ cols: COLS, rows: ROWS, keys: KEYS }), ...(maxLayers ? { props: { layers: { maxLayers } } } : {}) });
  const scatter = (share: number) => {
    for (const key of KEYS) {
      const squares = Array.from({ length: COLS * ROWS }, (_, i) => i).filter(() => rand() < share / KEYS.length);
      if (squares.length) r.doc.execute(setCells(squares, key));
    }
  };
  scatter(0.7);
  const bottom = r.doc.activeLayerId ?? layerStackOf(r.doc.pattern)?.layers[0]?.id ?? null;
  r.doc.execute(addLayer({ name: 'Middle' }));
  scatter(0.15);
  const middle = r.doc.activeLayerId!;
  r.doc.execute(addLayer({ name: 'Top' }));
  scatter(0.1);
  if (hideMiddle) r.doc.execute(setLayersVisible({ [middle]: false }));
  const first = layerStackOf(r.doc.pattern)!.layers[0]!.id;
  r.doc.setActiveLayer(bottom ?? first);
  return r;
}

/** A block with empty squares, a mask with holes, and a colour the chart does not have (key 9). */
function randomBlock(rand: () => number, cols: number, rows: number): ChartBlock {
  const cells = Uint16Array.from({ length: cols * rows }, () => (rand() < 0.2 ? 0 : rand() < 0.15 ? 9 : KEYS[Math.floor(rand() * KEYS.length)]!));
  const mask = Uint8Array.from({ length: cols * rows }, () => (rand() < 0.85 ? 1 : 0));
  const entry = (key: number) => ({ key, name: key === 9 ? 'new' : `c${key}`, abbrev: '', rgb: key === 9 ? { r: 100, g: 7, b: 0 } : { r: key * 40, g: 0, b: 0 }, symbolId: '', order: key });
  return { cols, rows, cells, mask, palette: [...KEYS, 9].map(entry) };
}

describe('a pasted piece floats over the chart until placed', () => {
  it.each([
    { seed: 1, hideMiddle: false, at: { col: 2, row: 1 } },
    { seed: 2, hideMiddle: true, at: { col: 8, row: 5 } },
    { seed: 3, hideMiddle: false, at: { col: -2, row: -1 } },
    { seed: 4, hideMiddle: true, at: { col: 0, row: 0 } },
    { seed: 5, hideMiddle: false, at: { col: 5, row: 6 } },
  ])('seed $seed (middle layer hidden: $hideMiddle, at $at.col, $at.row): moves, turns and flips write nothing; the window shows what placing writes, under the layers above', ({ seed, hideMiddle, at }) => {
    const rand = random(seed);
    const r = layeredRig(rand, hideMiddle);
    const before = cellsOf(r.doc);
    r.ctl.clipboard.set(randomBlock(rand, 5, 4));
    expect([pasteArea(r.ctl, at), r.toasts.at(-1)?.message]).toEqual([true, undefined]);
    const piece = pieceOf(r.ctl)!;
    const floating = cellsOf(r.doc);
    const steps = ['nudge', 'rotateRight', 'nudge', 'flipH', 'nudge', 'flipV', 'nudge'] as const;
    for (const step of steps) {
      if (step === 'nudge') piece.nudge(Math.floor(rand() * 3) - 1, Math.floor(rand() * 3) - 1);
      else transform(r.ctl, step);
      expect(cellsOf(r.doc)).toEqual(floating);
    }
    const shown = shownOf(r);
    const position = r.doc.history.position;
    r.ctl.placeFloat();
    expect(r.renderer.piece).toBeNull();
    const placed = cellsOf(r.doc);
    // A colour new to the chart is shown by its own key while floating and gets a chart key when placed.
    const added = r.doc.pattern.palette.find((e) => e.name === 'new')?.key;
    expect(placed.map((v) => (v === added ? 9 + 100_000 : v))).toEqual(shown);
    expect(r.doc.history.position).toBe(position + 1);
    // Undo of a piece placed with parts outside the chart floats it again; Escape then leaves the chart as it was.
    r.ctl.undo();
    if (pieceOf(r.ctl)) r.ctl.cancelFloat();
    expect(cellsOf(r.doc)).toEqual(before);
    r.ctl.redo();
    expect(cellsOf(r.doc)).toEqual(placed);
  });

  it.each([
    { seed: 31, layer: 0, hideMiddle: false, at: { col: 2, row: 1 } },
    { seed: 32, layer: 2, hideMiddle: true, at: { col: 8, row: 5 } },
    { seed: 33, layer: 1, hideMiddle: false, at: { col: -2, row: -1 } },
    { seed: 34, layer: 2, hideMiddle: false, at: { col: 4, row: 3 } },
  ])('at the layer limit, seed $seed (layer $layer, middle hidden: $hideMiddle, at $at.col, $at.row): the paste floats on the current layer, writes nothing until placed, and shows what placing writes', ({ seed, layer, hideMiddle, at }) => {
    const rand = random(seed);
    const r = layeredRig(rand, hideMiddle, 3);
    r.doc.setActiveLayer(layerStackOf(r.doc.pattern)!.layers[layer]!.id);
    const before = cellsOf(r.doc);
    const steps = r.doc.history.entries.length;
    r.ctl.clipboard.set(randomBlock(rand, 5, 4));
    expect(pasteArea(r.ctl, at)).toBe(true);
    const piece = pieceOf(r.ctl)!;
    expect(piece.plain).toBe(true);
    for (const step of ['nudge', 'rotateRight', 'nudge', 'flipH', 'nudge', 'flipV', 'nudge'] as const) {
      if (step === 'nudge') piece.nudge(Math.floor(rand() * 3) - 1, Math.floor(rand() * 3) - 1);
      else transform(r.ctl, step);
      expect(cellsOf(r.doc)).toEqual(before);
    }
    const shown = shownOf(r);
    // The colour new to the chart floats under a key of its own and gets a chart key when placed.
    const floatingKey = r.renderer.piece!.palette.find((e) => (e as { name?: string }).name === 'new')?.key ?? -1;
    const floatingSelection = r.doc.selection;
    r.ctl.placeFloat();
    expect([r.renderer.piece, layerStackOf(r.doc.pattern)!.layers.length]).toEqual([null, 3]);
    const placed = cellsOf(r.doc);
    const added = r.doc.pattern.palette.find((e) => e.name === 'new')?.key;
    expect(placed.map((v) => (v === added ? floatingKey + 100_000 : v))).toEqual(shown);
    expect(r.doc.history.entries.length).toBe(steps + 1);
    // Undo takes the paste back (a piece with parts outside floats again; Escape leaves the chart as it was).
    r.ctl.undo();
    if (pieceOf(r.ctl)) r.ctl.cancelFloat();
    expect(cellsOf(r.doc)).toEqual(before);
    r.ctl.redo();
    expect(cellsOf(r.doc)).toEqual(placed);
    expect(floatingSelection).not.toBeNull();
  });

  it.each([41, 42])('seed %i: a piece the size of the chart, placed twice on its own layers, reopened and moved, then every step taken back and done again twice, exact', (seed) => {
    const rand = random(seed);
    const r = layeredRig(rand, seed % 2 === 0);
    const block = randomBlock(rand, COLS, ROWS);
    const blockCells = block.cells.slice();
    const layersOf = () => layerStackOf(r.doc.pattern)!.layers.map((l) => (l.kind === 'stitch' ? [l.id, Array.from(l.cells)] : [l.id]));
    const stateOf = () => ({ shown: cellsOf(r.doc), layers: layersOf() });
    const states = [stateOf()];
    const paste = (at: { col: number; row: number }) => {
      r.ctl.clipboard.set(block);
      // The colour new to the chart floats under its own key until the first paste gives it one of the chart's.
      const known = r.doc.pattern.palette.some((e) => e.name === 'new');
      expect(pasteArea(r.ctl, at)).toBe(true);
      const shown = shownOf(r);
      r.ctl.placeFloat();
      const added = known ? -1 : r.doc.pattern.palette.find((e) => e.name === 'new')?.key;
      expect(cellsOf(r.doc).map((v) => (v === added ? 9 + 100_000 : v))).toEqual(shown);
      states.push(stateOf());
    };
    paste({ col: 0, row: 0 });
    paste({ col: 1, row: -1 });
    // The first pasted layer reopened as a piece (as a tap on it does) and moved: its squares leave the pasted list.
    const pasted = layerStackOf(r.doc.pattern)!.layers.filter((l) => l.kind === 'stitch' && l.pasted);
    expect(reopenLayerAsPiece(r.ctl, pasted[0]!.id)).toBe(true);
    pieceOf(r.ctl)!.nudge(-1, 2);
    r.ctl.placeFloat();
    states.push(stateOf());
    // Later paint on the second pasted layer.
    r.doc.setActiveLayer(pasted[1]!.id);
    r.doc.execute(setCells(Array.from({ length: COLS * ROWS }, (_, i) => i).filter(() => rand() < 0.3), KEYS[0]!));
    states.push(stateOf());
    const top = states.length - 1;
    for (const round of [0, 1]) {
      for (let k = top - 1; k >= 0; k--) {
        r.ctl.undo();
        if (pieceOf(r.ctl)) r.ctl.cancelFloat();
        expect(stateOf(), `round ${round}, undone to ${k}`).toEqual(states[k]);
      }
      for (let k = 1; k <= top; k++) {
        r.ctl.redo();
        expect(stateOf(), `round ${round}, redone to ${k}`).toEqual(states[k]);
      }
    }
    // The clipboard's block was only read.
    expect(block.cells).toEqual(blockCells);
  });

  it.each([43, 44])('seed %i: a whole-chart piece in the chart\'s keys pasted twice from one clipboard, painted, lifted whole and moved, pasted again, every step taken back and done again twice, against a plain model', (seed) => {
    const rand = random(seed);
    const r = layeredRig(rand, seed % 2 === 0);
    const n = COLS * ROWS;
    // No mask, every key the chart's own: each paste lands as it is and its layer holds the clipboard's list.
    const cells = Uint16Array.from({ length: n }, () => (rand() < 0.2 ? 0 : KEYS[Math.floor(rand() * KEYS.length)]!));
    const block: ChartBlock = { cols: COLS, rows: ROWS, cells, palette: r.doc.pattern.palette.filter((e) => KEYS.includes(e.key)) };
    const blockCells = Array.from(cells);
    r.ctl.clipboard.set(block);
    type Layers = [string, number[] | null][];
    const layersOf = (): Layers => layerStackOf(r.doc.pattern)!.layers.map((l) => [l.id, l.kind === 'stitch' ? Array.from(l.cells) : null]);
    const shownBy = (layers: Layers) => {
      const stack = layerStackOf(r.doc.pattern)!;
      return Array.from({ length: n }, (_, i) => {
        let v = 0;
        for (const [id, values] of layers) if (values && stack.get(id)?.visible && values[i] !== 0) v = values[i]!;
        return v;
      });
    };
    const states: Layers[] = [layersOf()];
    const step = (want: Layers) => {
      expect(layersOf()).toEqual(want);
      expect(cellsOf(r.doc)).toEqual(shownBy(want));
      expect(Array.from(cells)).toEqual(blockCells);
      states.push(want);
    };
    const model = () => states.at(-1)!.map(([id, v]) => [id, v?.slice() ?? null] as [string, number[] | null]);
    const paste = () => {
      const below = r.doc.activeLayerId!;
      expect(pasteArea(r.ctl, { col: 0, row: 0 })).toBe(true);
      r.ctl.placeFloat();
      const want = model();
      want.splice(want.findIndex(([id]) => id === below) + 1, 0, [r.doc.activeLayerId!, blockCells.slice()]);
      step(want);
      // Nothing was written: the layer holds the clipboard's own list.
      expect((layerStackOf(r.doc.pattern)!.get(r.doc.activeLayerId!) as StitchLayer).cells).toBe(cells);
      return r.doc.activeLayerId!;
    };
    const first = paste();
    const second = paste();
    // Paint on the first pasted layer.
    r.doc.setActiveLayer(first);
    const painted = Array.from({ length: n }, (_, i) => i).filter(() => rand() < 0.3);
    r.doc.execute(setCells(painted, KEYS[2]!));
    let want = model();
    for (const i of painted) want.find(([id]) => id === first)![1]![i] = KEYS[2]!;
    step(want);
    // The second pasted layer lifted whole, moved by (1, 1) and placed.
    r.doc.setActiveLayer(second);
    r.doc.setSelection({ col: 0, row: 0, cols: COLS, rows: ROWS, mask: new Uint8Array(n).fill(1) });
    const lifted = MoveFloat.lift(r.ctl)!;
    lifted.moveTo(1, 1);
    r.ctl.placeFloat();
    r.doc.setSelection(null);
    want = model();
    const was = want.find(([id]) => id === second)![1]!;
    want.find(([id]) => id === second)![1] = was.map((_, i) => (i % COLS === 0 || i < COLS ? 0 : was[i - COLS - 1]!));
    step(want);
    // The same clipboard pasted again.
    paste();
    const top = states.length - 1;
    for (const round of [0, 1]) {
      for (let k = top - 1; k >= 0; k--) {
        r.ctl.undo();
        expect(layersOf(), `round ${round}, undone to ${k}`).toEqual(states[k]);
        expect(cellsOf(r.doc), `round ${round}, undone to ${k}`).toEqual(shownBy(states[k]!));
      }
      for (let k = 1; k <= top; k++) {
        r.ctl.redo();
        expect(layersOf(), `round ${round}, redone to ${k}`).toEqual(states[k]);
        expect(cellsOf(r.doc), `round ${round}, redone to ${k}`).toEqual(shownBy(states[k]!));
      }
    }
    expect(Array.from(cells)).toEqual(blockCells);
  });

  it('a reopened layer leaves its place once, floats, and lands where it is placed; Escape puts it back as it was', () => {
    const rand = random(7);
    const r = layeredRig(rand, false);
    r.ctl.clipboard.set(randomBlock(rand, 4, 3));
    pasteArea(r.ctl, { col: 3, row: 2 });
    r.ctl.placeFloat();
    const placed = cellsOf(r.doc);
    const layerId = r.doc.activeLayerId!;
    expect(reopenLayerAsPiece(r.ctl, layerId)).toBe(true);
    expect(shownOf(r)).toEqual(placed);
    r.ctl.cancelFloat();
    expect(cellsOf(r.doc)).toEqual(placed);
    expect(reopenLayerAsPiece(r.ctl, layerId)).toBe(true);
    const lifted = cellsOf(r.doc);
    pieceOf(r.ctl)!.nudge(2, 1);
    expect(cellsOf(r.doc)).toEqual(lifted);
    const shown = shownOf(r);
    r.ctl.placeFloat();
    expect(cellsOf(r.doc)).toEqual(shown);
    r.ctl.undo();
    expect(cellsOf(r.doc)).toEqual(placed);
  });

  it('a renderer attached while the piece floats is handed it; a save settles it into the chart', () => {
    const r = rig({ pattern: chart({ cols: 6, rows: 6 }) });
    r.ctl.clipboard.set({ cols: 2, rows: 1, cells: Uint16Array.of(2, 3), palette: [2, 3].map((key) => ({ key, name: `c${key}`, abbrev: '', rgb: { r: key * 40, g: 0, b: 0 }, symbolId: '', order: key })) });
    pasteArea(r.ctl, { col: 1, row: 1 });
    const first = r.renderer.piece;
    expect(first).toMatchObject({ col: 1, row: 1, cols: 2, rows: 1 });
    r.ctl.attachRenderer(null);
    r.ctl.attachRenderer(r.renderer);
    expect(r.renderer.piece).toMatchObject({ col: 1, row: 1 });
    r.doc.settleTransactions('commit');
    expect(r.renderer.piece).toBeNull();
    expect(cellsOf(r.doc).slice(6, 12)).toEqual([0, 2, 3, 0, 0, 0]);
  });
});

describe('a moved selection floats over the chart until placed', () => {
  /** A selection of random squares (a mask with holes) over a rectangle. */
  function randomSelection(rand: () => number, col: number, row: number, cols: number, rows: number): Selection {
    return { col, row, cols, rows, mask: Uint8Array.from({ length: cols * rows }, () => (rand() < 0.8 ? 1 : 0)) };
  }

  it.each([
    { seed: 11, layer: 0, hideMiddle: false, marks: false, at: { col: 1, row: 1 } },
    { seed: 12, layer: 1, hideMiddle: false, marks: false, at: { col: 4, row: 2 } },
    { seed: 13, layer: 2, hideMiddle: true, marks: false, at: { col: 6, row: 4 } },
    { seed: 14, layer: 0, hideMiddle: true, marks: false, at: { col: 0, row: 0 } },
    { seed: 15, layer: 2, hideMiddle: false, marks: false, at: { col: 7, row: 5 } },
    // No-stitch marks follow moved squares: such a move is written at every change, and shows the same.
    { seed: 16, layer: 0, hideMiddle: false, marks: true, at: { col: 2, row: 3 } },
    // Selections without holes land from the lifted squares themselves, cut where they hang off the chart.
    { seed: 17, layer: 1, hideMiddle: false, marks: false, at: { col: 0, row: 0 }, whole: 'chart' },
    { seed: 18, layer: 2, hideMiddle: false, marks: false, at: { col: 6, row: 3 }, whole: 'rectangle' },
    { seed: 19, layer: 0, hideMiddle: true, marks: false, at: { col: 0, row: 0 }, whole: 'chart' },
    // An upper layer with a colour on every square, lifted whole: the layer is emptied by a new list and the lifted
    // squares are the old one, which the history also keeps.
    { seed: 20, layer: 2, hideMiddle: false, marks: false, at: { col: 0, row: 0 }, whole: 'chart', full: true },
    { seed: 22, layer: 1, hideMiddle: false, marks: false, at: { col: 0, row: 0 }, whole: 'chart', full: true },
  ])('seed $seed (layer $layer, middle hidden: $hideMiddle, marks: $marks, whole: $whole): moves write nothing after the first; the window shows what placing writes; undo and redo exact', ({ seed, layer, hideMiddle, marks, at, whole, full }: { seed: number; layer: number; hideMiddle: boolean; marks: boolean; at: { col: number; row: number }; whole?: string; full?: boolean }) => {
    const rand = random(seed);
    const r = layeredRig(rand, hideMiddle);
    if (marks) r.doc.execute(noStitchMark([0, 1, 2, COLS + 3]));
    r.doc.setActiveLayer(layerStackOf(r.doc.pattern)!.layers[layer]!.id);
    const fill = (doc: typeof r.doc) => full && doc.execute(setCells(Array.from({ length: COLS * ROWS }, (_, i) => i), KEYS[seed % KEYS.length]!));
    fill(r.doc);
    r.ctl.setTool('select');
    const [w, h] = whole === 'chart' ? [COLS, ROWS] : [5, 4];
    r.doc.setSelection(whole ? { col: at.col, row: at.row, cols: w, rows: h, mask: new Uint8Array(w * h).fill(1) } : randomSelection(rand, at.col, at.row, w, h));
    const before = cellsOf(r.doc);
    const activeList = () => (layerStackOf(r.doc.pattern)!.get(r.doc.activeLayerId!) as StitchLayer).cells;
    const list = activeList();
    const layersOf = () => layerStackOf(r.doc.pattern)!.layers.map((l) => (l.kind === 'stitch' ? Array.from(l.cells) : l.id));
    const beforeLayers = layersOf();
    const lifted = MoveFloat.lift(r.ctl)!;
    expect(lifted).not.toBeNull();
    // Nothing moved yet: nothing is written and the window shows the chart.
    expect(cellsOf(r.doc)).toEqual(before);
    expect(shownOf(r)).toEqual(before);
    lifted.nudge(1, 0);
    const vacated = cellsOf(r.doc);
    // Back where it started: the window shows the chart as it was.
    lifted.nudge(-1, 0);
    expect(shownOf(r)).toEqual(before);
    const original = r.doc.selection!;
    for (let i = 0; i < 6; i++) {
      lifted.nudge(Math.floor(rand() * 5) - 2, Math.floor(rand() * 5) - 2);
      if (!marks) expect(cellsOf(r.doc)).toEqual(vacated);
      // The selection read while it floats is the moved one cut to the chart.
      const cut = normalizeSelection(offsetSelection(original, lifted.dx, lifted.dy), COLS, ROWS);
      expect(r.doc.selection).toEqual(isEmptySelection(cut) ? null : cut);
    }
    // A selection without holes ends hanging off the left edge: what lands is read from inside the lifted squares.
    if (whole) lifted.nudge(-2 - lifted.dx, 1 - lifted.dy);
    const shown = shownOf(r);
    const position = r.doc.history.position;
    // The same move written at once on a twin chart, as a move without floating writes it.
    const twin = layeredRig(random(seed), hideMiddle);
    if (marks) twin.doc.execute(noStitchMark([0, 1, 2, COLS + 3]));
    twin.doc.setActiveLayer(layerStackOf(twin.doc.pattern)!.layers[layer]!.id);
    fill(twin.doc);
    twin.doc.execute(moveSelection(original, lifted.dx, lifted.dy, { select: false }));
    // The squares the move left take the layer's clear colour (the bottom layer's background).
    const clear = clearColorOf(twin.doc.pattern, twin.doc.activeLayerId);
    const landed = new Set(selectionIndices(offsetSelection(original, lifted.dx, lifted.dy), COLS, ROWS));
    const left = selectionIndices(original, COLS, ROWS).filter((i) => !landed.has(i));
    if (clear !== 0 && left.length) twin.doc.execute(setCells(left, clear));
    r.ctl.placeFloat();
    expect([floatOf(r.ctl), r.renderer.piece]).toEqual([null, null]);
    const placed = cellsOf(r.doc);
    // A full layer lifted whole gets the lifted list back, its squares moved in place: nothing copies the grid.
    if (full) expect(activeList()).toBe(list);
    expect(placed).toEqual(shown);
    expect(placed).toEqual(cellsOf(twin.doc));
    expect(r.doc.history.position).toBe(position + 1);
    r.ctl.undo();
    expect(cellsOf(r.doc)).toEqual(before);
    r.ctl.redo();
    expect(cellsOf(r.doc)).toEqual(placed);
    if (!full) return;
    const placedLayers = layersOf();
    // Lifted whole again from what the redo left, moved back, placed, and both taken back.
    r.doc.setSelection({ col: 0, row: 0, cols: COLS, rows: ROWS, mask: new Uint8Array(COLS * ROWS).fill(1) });
    const again = MoveFloat.lift(r.ctl)!;
    again.nudge(1, 1);
    r.ctl.placeFloat();
    const twice = [cellsOf(r.doc), layersOf()];
    for (const round of [0, 1]) {
      r.ctl.undo();
      expect([cellsOf(r.doc), layersOf()], `round ${round}`).toEqual([placed, placedLayers]);
      r.ctl.undo();
      expect([cellsOf(r.doc), layersOf()], `round ${round}`).toEqual([before, beforeLayers]);
      r.ctl.redo();
      expect([cellsOf(r.doc), layersOf()], `round ${round}`).toEqual([placed, placedLayers]);
      r.ctl.redo();
      expect([cellsOf(r.doc), layersOf()], `round ${round}`).toEqual(twice);
    }
  });

  it('Escape after moves puts the squares back and keeps the selection where it was', () => {
    const rand = random(21);
    const r = layeredRig(rand, false);
    r.ctl.setTool('select');
    const sel = randomSelection(rand, 2, 2, 4, 3);
    r.doc.setSelection(sel);
    const before = cellsOf(r.doc);
    const steps = r.doc.history.entries.length;
    const lifted = MoveFloat.lift(r.ctl)!;
    lifted.nudge(2, 1);
    lifted.nudge(-5, 3);
    r.ctl.cancelFloat();
    expect([cellsOf(r.doc), r.renderer.piece, r.doc.history.entries.length]).toEqual([before, null, steps]);
    expect(r.doc.selection).toMatchObject({ col: 2, row: 2, cols: 4, rows: 3 });
  });
});
