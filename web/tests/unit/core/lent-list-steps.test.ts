// Whole blocks pasted onto layers of their own (the layers hold the blocks'
// own lists until written), then random steps of every kind that writes a
// layer's squares or the stack (paint, fills, whole emptying and lifts,
// colour replacing, recolouring and removal, layer duplicate, merge,
// delete, reorder, move, visibility, flips, canvas resize, snapshots handed
// to a worker, undo and redo), each checked against a plain model of every
// layer; the blocks must stay as they were copied. QUILLORA_LENT_STEPS runs
// it longer.
import { describe, expect, it } from 'vitest';
import {
  addLayer,
  CoreError,
  deleteLayer,
  duplicateLayer,
  flipH,
  flipV,
  landLifted,
  layerStackOf,
  mergeLayerDown,
  moveLayer,
  pasteBlock,
  recolorLayers,
  removePaletteEntry,
  reorderLayer,
  replaceColor,
  resizeCanvas,
  setCellRuns,
  setCells,
  setLayersVisible,
  type ChartBlock,
  type StitchLayer,
} from '../../../src/core';
import { packedCellsKeeperOf, unpackCells } from '../../../src/core/packed-cells';
import { handOverOf, snapshotPattern } from '../../../src/core/snapshot';
import { KEYS, randomChart } from './region-reference';

const STEPS = Number(process.env.QUILLORA_LENT_STEPS ?? 60);
const SEEDS = Number(process.env.QUILLORA_LENT_SEEDS ?? 16);

type Layer = { id: string; cells: number[] | null; visible: boolean; locked: boolean };
type State = { cols: number; rows: number; layers: Layer[] };

// Pastes, undo and redo weighted up, so that layers hold the blocks' lists through many steps (writers of every layer end that).
const STEP_KINDS = [
  'paste', 'paste', 'paste', 'paste', 'paste', 'undo', 'redo', 'paint', 'runs', 'fill', 'empty', 'lift', 'flipH', 'flipV', 'replace', 'replaceUnused', 'recolor', 'remove',
  'duplicate', 'merge', 'delete', 'reorder', 'move', 'hide', 'resize', 'handOver', 'undo', 'undo', 'redo',
] as const;

describe('layers holding pasted blocks\' lists, against a plain model over random steps', () => {
  const cases = Array.from({ length: SEEDS }, (_, n) => ({ seed: 11000 + n }));

  it.each(cases)('chart $seed', ({ seed }) => {
    const { doc, random } = randomChart(seed, true);
    const stack = () => layerStackOf(doc.pattern)!;
    const keeper = packedCellsKeeperOf(doc.pattern)!;
    const pick = <T,>(list: readonly T[]): T => list[Math.floor(random() * list.length)]!;
    // Two clipboards of the whole chart as it starts (a paste onto a resized chart is written, not lent).
    const { cols: c0, rows: r0 } = doc.pattern.grid;
    const blocks = [0, 0.3].map((holes) => {
      const cells = new Uint16Array(c0 * r0).map(() => (random() < holes ? 0 : pick(KEYS)));
      const block: ChartBlock = { cols: c0, rows: r0, cells, palette: doc.pattern.palette.filter((e) => KEYS.includes(e.key)).map((e) => ({ ...e })) };
      return { block, copy: Array.from(cells) };
    });

    const read = (): State => ({
      cols: doc.pattern.grid.cols,
      rows: doc.pattern.grid.rows,
      layers: stack().layers.map((l) => ({ id: l.id, cells: l.kind === 'stitch' ? Array.from(l.cells) : null, visible: l.visible, locked: l.locked })),
    });
    const states: State[] = [read()];
    let at = 0;
    const flatOf = (s: State) =>
      Array.from({ length: s.cols * s.rows }, (_, i) => {
        let shown = 0;
        for (const l of s.layers) if (l.cells && l.visible && l.cells[i] !== 0) shown = l.cells[i]!;
        return shown;
      });
    const check = (label: string) => {
      const want = states[at]!;
      expect(read(), label).toEqual(want);
      expect(Array.from(doc.pattern.cells), `${label}: chart`).toEqual(flatOf(want));
      for (const { block, copy } of blocks) expect(Array.from(block.cells), `${label}: block`).toEqual(copy);
      expect(stack().blankList().every((v) => v === 0), `${label}: empty list`).toBe(true);
      for (const list of [doc.pattern.cells, ...stack().layers.flatMap((l) => (l.kind === 'stitch' ? [l.cells] : []))]) {
        expect(Array.from(unpackCells(keeper.packedOf(list))), `${label}: saved copy`).toEqual(Array.from(list));
      }
    };
    const copyOf = (s: State): State => ({ ...s, layers: s.layers.map((l) => ({ ...l, cells: l.cells?.slice() ?? null })) });
    const stitchCount = () => stack().layers.filter((l) => l.kind === 'stitch').length;

    for (let k = 0; k < STEPS; k++) {
      const step = pick(STEP_KINDS);
      const label = `step ${k}: ${step}`;
      const position = doc.history.position;
      const model = copyOf(states[at]!);
      const { cols, rows } = model;
      const n = cols * rows;
      const paintable = stack().layers.filter((l): l is StitchLayer => l.kind === 'stitch' && l.visible && !l.locked);
      const stitches = stack().layers.filter((l): l is StitchLayer => l.kind === 'stitch');
      const layer = pick(paintable.length ? paintable : stitches);
      const li = model.layers.findIndex((l) => l.id === layer.id);
      const keys = doc.pattern.palette.map((e) => e.key);
      const squares = () => Array.from({ length: n }, (_, i) => i).filter(() => random() < 0.3);
      const usable = paintable.includes(layer);
      if (step === 'paste') {
        if (stack().layers.length >= 9 || !paintable.length) continue;
        const { block, copy } = pick(blocks);
        const below = layer.id;
        doc.setActiveLayer(below);
        doc.beginTransaction('pasted', 'pasteBlock');
        doc.execute(addLayer({ pasted: true, aboveId: below }));
        const id = doc.activeLayerId!;
        doc.execute(pasteBlock(block, { col: 0, row: 0 }, { transparentEmpty: true, select: false }));
        doc.commit();
        // Each colour lands as the chart's colour of its name (added again when removed since).
        const landsAs = (v: number) => (v === 0 ? 0 : doc.pattern.palette.find((e) => e.name === block.palette.find((b) => b.key === v)!.name)!.key);
        const cells = new Array(n).fill(0);
        for (let r = 0; r < Math.min(rows, block.rows); r++) for (let c = 0; c < Math.min(cols, block.cols); c++) cells[r * cols + c] = landsAs(copy[r * block.cols + c]!);
        model.layers.splice(model.layers.findIndex((l) => l.id === below) + 1, 0, { id, cells, visible: true, locked: false });
      } else if (step === 'paint' || step === 'runs') {
        if (!usable) continue;
        doc.setActiveLayer(layer.id);
        const key = pick(keys);
        const chosen = squares();
        if (step === 'paint') doc.execute(setCells(chosen, key));
        else doc.execute(setCellRuns(Uint32Array.from(chosen.flatMap((i) => [i, i + 1])), key));
        for (const i of chosen) model.layers[li]!.cells![i] = key;
      } else if (step === 'fill') {
        if (!usable) continue;
        doc.setActiveLayer(layer.id);
        const key = pick(keys);
        const chosen = squares();
        const shown = flatOf(model);
        doc.execute(setCellRuns(Uint32Array.from(chosen.flatMap((i) => [i, i + 1])), key, 'floodFill', 'Fill'));
        for (const i of chosen) {
          if (shown[i] === key || model.layers.slice(li + 1).some((l) => l.cells && l.visible && l.cells[i] !== 0)) continue;
          model.layers[li]!.cells![i] = key;
        }
      } else if (step === 'empty') {
        if (!usable) continue;
        doc.setActiveLayer(layer.id);
        doc.execute(setCellRuns(Uint32Array.of(0, n), 0));
        model.layers[li]!.cells!.fill(0);
      } else if (step === 'lift') {
        if (!usable) continue;
        doc.setActiveLayer(layer.id);
        const dx = 1 + Math.floor(random() * 2), dy = Math.floor(random() * 3) - 1;
        const list = layer.cells;
        doc.beginTransaction('move');
        doc.execute(setCellRuns(Uint32Array.of(0, n), 0));
        doc.execute(landLifted({ col: 0, row: 0, cols, rows, cells: list }, dx, dy));
        doc.commit();
        const was = model.layers[li]!.cells!;
        model.layers[li]!.cells = was.map((_, i) => {
          const c = (i % cols) - dx, r = Math.floor(i / cols) - dy;
          return c >= 0 && r >= 0 && c < cols && r < rows ? was[r * cols + c]! : 0;
        });
      } else if (step === 'flipH' || step === 'flipV') {
        doc.execute(step === 'flipH' ? flipH() : flipV());
        const from = (i: number) => (step === 'flipH' ? i - (i % cols) + cols - 1 - (i % cols) : (rows - 1 - Math.floor(i / cols)) * cols + (i % cols));
        for (const l of model.layers) if (l.cells) l.cells = l.cells.map((_, i) => l.cells![from(i)]!);
      } else if (step === 'replace' || step === 'replaceUnused') {
        const from = step === 'replace' ? pick(keys) : 999;
        const to = pick(keys);
        doc.execute(replaceColor(from, to));
        for (const l of model.layers) if (l.cells) l.cells = l.cells.map((v) => (v === from ? to : v));
      } else if (step === 'recolor') {
        const key = pick(keys);
        const to = { bottom: pick(keys), above: random() < 0.5 ? 0 : pick(keys) };
        doc.execute(recolorLayers(key, to));
        const bottom = model.layers.findIndex((l) => l.cells);
        model.layers.forEach((l, i) => l.cells && (l.cells = l.cells.map((v) => (v === key ? (i === bottom ? to.bottom : to.above) : v))));
      } else if (step === 'remove') {
        if (keys.length <= 2) continue;
        const key = pick(keys);
        doc.execute(removePaletteEntry(key, true));
        for (const l of model.layers) if (l.cells) l.cells = l.cells.map((v) => (v === key ? 0 : v));
      } else if (step === 'duplicate') {
        if (stack().layers.length >= 9) continue;
        doc.execute(duplicateLayer(layer.id));
        model.layers.splice(li + 1, 0, { ...model.layers[li]!, id: doc.activeLayerId!, cells: model.layers[li]!.cells!.slice() });
      } else if (step === 'merge') {
        const below = li - 1;
        if (below < 0 || stitchCount() <= 2 || !model.layers[li]!.visible || !model.layers[below]!.cells || !model.layers[below]!.visible || model.layers[below]!.locked) continue;
        doc.execute(mergeLayerDown(layer.id));
        const top = model.layers[li]!.cells!;
        model.layers[below]!.cells = model.layers[below]!.cells!.map((v, i) => (top[i] !== 0 ? top[i]! : v));
        model.layers.splice(li, 1);
      } else if (step === 'delete') {
        if (stitchCount() <= 2) continue;
        doc.execute(deleteLayer(layer.id));
        model.layers.splice(li, 1);
      } else if (step === 'reorder') {
        const to = Math.floor(random() * model.layers.length);
        doc.execute(reorderLayer(layer.id, to));
        const [l] = model.layers.splice(li, 1);
        model.layers.splice(to, 0, l!);
      } else if (step === 'move') {
        const dc = Math.floor(random() * 5) - 2, dr = Math.floor(random() * 5) - 2;
        doc.execute(moveLayer(layer.id, dc, dr));
        if (dc !== 0 || dr !== 0) {
          const was = model.layers[li]!.cells!;
          model.layers[li]!.cells = was.map((_, i) => {
            const c = (i % cols) - dc, r = Math.floor(i / cols) - dr;
            return c >= 0 && r >= 0 && c < cols && r < rows ? was[r * cols + c]! : 0;
          });
        }
      } else if (step === 'hide') {
        const visible = !model.layers[li]!.visible;
        if (!visible && paintable.length <= 1) continue;
        doc.execute(setLayersVisible({ [layer.id]: visible }));
        model.layers[li]!.visible = visible;
      } else if (step === 'resize') {
        const right = cols > 4 && random() < 0.5 ? -1 : 1, bottom = rows > 4 && random() < 0.5 ? -1 : random() < 0.5 ? 1 : 0;
        doc.execute(resizeCanvas({ right, bottom }));
        const nc = cols + right, nr = rows + bottom;
        for (const l of model.layers) {
          if (!l.cells) continue;
          const was = l.cells;
          l.cells = Array.from({ length: nc * nr }, (_, i) => {
            const c = i % nc, r = Math.floor(i / nc);
            return c < cols && r < rows ? was[r * cols + c]! : 0;
          });
        }
        model.cols = nc;
        model.rows = nr;
      } else if (step === 'handOver') {
        // A snapshot handed over to a worker (its buffers go with it), as a save in the background does.
        const unkept = { ...doc.pattern };
        const snapshot = snapshotPattern(unkept);
        structuredClone(snapshot, { transfer: handOverOf(snapshot) });
        check(label);
        continue;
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
      // Steps that change nothing leave no step to take back.
      if (doc.history.position === position) {
        expect(copyOf(model), `${label}: no step`).toEqual(states[at]);
      } else {
        states.length = at + 1;
        states.push(model);
        at++;
      }
      check(label);
    }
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
});

// A step that writes no square of a layer holding a pasted block's list
// leaves it holding that list: a copy of its own would cost a list of memory
// for nothing, kept as long as the clipboard keeps the block.
describe('steps that write nothing on a layer holding a pasted block\'s list', () => {
  it.each([
    { name: 'a colour no layer uses replaced', run: () => replaceColor(999, KEYS[0]!) },
    { name: 'an unused colour removed from the palette', run: () => removePaletteEntry(KEYS[3]!, true) },
    { name: 'an unused colour removed, its squares kept', run: () => removePaletteEntry(KEYS[3]!, false) },
    // The block's first squares hold KEYS[0], KEYS[1].
    { name: 'a square painted the colour it holds', run: () => setCells([0], KEYS[0]!), onBlank: false },
    { name: 'a fill of squares showing its colour', run: () => setCellRuns(Uint32Array.of(1, 2), KEYS[1]!, 'floodFill', 'Fill'), onBlank: false },
    { name: 'an erase of empty squares', run: () => setCells([0, 1], 0), onPasted: false },
    { name: 'empty squares erased as runs', run: () => setCellRuns(Uint32Array.of(0, 2), 0), onPasted: false },
  ])('$name', ({ run, onPasted = true, onBlank = true }) => {
    const { doc } = randomChart(11900, true);
    const { cols, rows } = doc.pattern.grid;
    // Every layer without the last key, so that it is unused.
    for (const l of layerStackOf(doc.pattern)!.layers) {
      if (l.kind !== 'stitch' || !l.cells.includes(KEYS[3]!)) continue;
      doc.setActiveLayer(l.id);
      doc.execute(replaceColor(KEYS[3]!, KEYS[0]!));
    }
    const cells = new Uint16Array(cols * rows).map((_, i) => KEYS[i % 3]!);
    const block: ChartBlock = { cols, rows, cells, palette: doc.pattern.palette.filter((e) => KEYS.includes(e.key)) };
    doc.execute(addLayer({ pasted: true }));
    doc.execute(pasteBlock(block, { col: 0, row: 0 }, { transparentEmpty: true, select: false }));
    const id = doc.activeLayerId!;
    const listOf = () => (layerStackOf(doc.pattern)!.get(id) as StitchLayer).cells;
    expect(listOf()).toBe(cells);
    const position = doc.history.position;
    if (onPasted) {
      doc.execute(run());
      expect(listOf()).toBe(cells);
    }
    // A paint refused (a key without a colour) writes nothing either.
    expect(() => doc.execute(setCells([0], 999))).toThrow(CoreError);
    expect(listOf()).toBe(cells);
    // The step (when it made one) and the paste taken back: the layer holds the chart's shared empty list, which the
    // step leaves too.
    if (doc.history.position !== position) doc.undo();
    doc.undo();
    const blank = listOf();
    expect(blank).toBe(layerStackOf(doc.pattern)!.blankList());
    if (!onBlank) return;
    doc.execute(run());
    expect(listOf()).toBe(blank);
  });
});
