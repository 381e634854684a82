// A pasted block, its undo and its redo against a per-square reference written
// here, over a table of random charts (flat and layered), blocks (whole
// rectangles, shaped by a mask, with empty squares kept or let through) and
// places (partly off the chart).
import { describe, expect, it } from 'vitest';
import { CoreError, layerStackOf, pasteBlock, selectionIndices, type ChartBlock } from '../../../src/core';
import { writeRect } from '../../../src/core/changes';
import { KEYS, layerCells, randomChart } from './region-reference';

const cases = Array.from({ length: 48 }, (_, n) => ({ seed: 5000 + n, layered: n % 2 === 0, masked: n % 4 < 2, transparentEmpty: n % 3 === 0, inside: n >= 40 }));

describe('paste against a per-square reference', () => {
  it.each(cases)('chart $seed (layered: $layered, masked: $masked, empty let through: $transparentEmpty, all on the chart: $inside)', ({ seed, layered, masked, transparentEmpty, inside }) => {
    const { doc, random } = randomChart(seed, layered);
    const { cols, rows } = doc.pattern.grid;
    const w = 1 + Math.floor(random() * (inside ? cols : cols + 2)), h = 1 + Math.floor(random() * (inside ? rows : rows + 2));
    const cells = new Uint16Array(w * h).map(() => (random() < 0.3 ? 0 : KEYS[Math.floor(random() * KEYS.length)]!));
    const mask = masked ? new Uint8Array(w * h).map(() => (random() < 0.7 ? 1 : 0)) : undefined;
    const block: ChartBlock = { cols: w, rows: h, cells, ...(mask ? { mask } : {}), palette: doc.pattern.palette.filter((e) => KEYS.includes(e.key)) };
    const at = inside
      ? { col: Math.floor(random() * (cols - w + 1)), row: Math.floor(random() * (rows - h + 1)) }
      : { col: Math.floor(random() * (cols + 4)) - 3, row: Math.floor(random() * (rows + 4)) - 3 };

    const stack = layerStackOf(doc.pattern);
    const before = { flat: Array.from(doc.pattern.cells), layers: layerCells(doc.pattern) };
    // The squares the paste writes: on the chart, in the block's shape, not let through.
    const written = new Map<number, number>();
    // The pasted squares on the chart are selected, empty ones let through too.
    const selected: number[] = [];
    for (let r = 0; r < h; r++) {
      for (let c = 0; c < w; c++) {
        const x = at.col + c, y = at.row + r, v = cells[r * w + c]!;
        if (x < 0 || y < 0 || x >= cols || y >= rows || (mask && mask[r * w + c] !== 1)) continue;
        selected.push(y * cols + x);
        if (!(transparentEmpty && v === 0)) written.set(y * cols + x, v);
      }
    }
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
    expect(doc.selection ? selectionIndices(doc.selection, cols, rows) : []).toEqual(selected);
    expect(Array.from(doc.pattern.cells)).toEqual(wantFlat);
    expect(layerCells(doc.pattern)).toEqual(wantLayers);
    // A paste that changed nothing (off the chart, or the same squares) leaves no step to undo.
    if (!changed) return;
    doc.undo();
    expect(Array.from(doc.pattern.cells)).toEqual(before.flat);
    expect(layerCells(doc.pattern)).toEqual(before.layers);
    doc.redo();
    expect(Array.from(doc.pattern.cells)).toEqual(wantFlat);
    expect(layerCells(doc.pattern)).toEqual(wantLayers);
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
