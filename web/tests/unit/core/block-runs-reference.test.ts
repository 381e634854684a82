// Copies, turns and pastes of blocks in random order against a plain model:
// a block copied from a chart (a rectangle, a random mask, sometimes the
// whole chart), turned or flipped, or made with a key no palette knows, is
// pasted onto a layer just added (as a floating piece is placed) in its own
// chart or in another whose palette holds the same colours under other keys,
// at places on, partly off and at the corner of the chart; paint, undo and
// redo come between. Every copy is checked against a plain copy, every paste
// square by square, every undo and redo against what the chart held at that
// step, the squares a block holds within random rectangles against a plain
// count, and every block against its first copy (no one writes a block).
import { describe, expect, it } from 'vitest';
import {
  addLayer, ChartDocument, copyBlock, filledSquaresIn, layerStackOf, normalizeSelection, orientBlock, pasteBlock, setCells, type ChartBlock, type Pattern, type Rect, type Selection,
} from '../../../src/core';
import { KEYS, randomChart } from './region-reference';
import { seededRandom, smallChart } from './helpers';

type Snapshot = { flat: number[]; layers: (number[] | string)[]; palette: number };

const snapshotOf = (pattern: Pattern): Snapshot => ({
  flat: Array.from(pattern.cells),
  layers: layerStackOf(pattern)!.layers.map((l) => (l.kind === 'stitch' ? Array.from(l.cells) : l.id)),
  palette: pattern.palette.length,
});

/** What the chart shows: each square of the topmost visible stitch layer that holds one. */
function flattened(pattern: Pattern): number[] {
  const out = new Array<number>(pattern.cells.length).fill(0);
  for (const l of layerStackOf(pattern)!.layers) {
    if (l.kind !== 'stitch' || !l.visible) continue;
    for (let i = 0; i < out.length; i++) if (l.cells[i] !== 0) out[i] = l.cells[i]!;
  }
  return out;
}

/** A copy as it was always made: the selection's squares, unselected ones 0, the mask kept only when it leaves a square out. */
function plainCopy(pattern: Pattern, selection: Selection): { cols: number; rows: number; cells: number[]; mask: number[] | undefined; keys: number[] } {
  const { cols } = pattern.grid;
  // Cut to the chart and to the squares the mask holds, as every selection is.
  const sel = normalizeSelection(selection, cols, pattern.grid.rows)!;
  const cells = Array.from({ length: sel.cols * sel.rows }, (_, k) => (sel.mask[k] ? pattern.cells[(sel.row + Math.floor(k / sel.cols)) * cols + sel.col + (k % sel.cols)]! : 0));
  const mask = sel.mask.includes(0) ? Array.from(sel.mask) : undefined;
  const keys = pattern.palette.filter((e) => cells.includes(e.key) && e.key !== 0).map((e) => e.key);
  return { cols: sel.cols, rows: sel.rows, cells, mask, keys };
}

/** A plain turn of a block: `flip` mirrors left-right first, then `turns` quarter turns clockwise. */
function plainOrient(b: { cols: number; rows: number; cells: number[]; mask: number[] | undefined }, flip: boolean, turns: number) {
  let { cols, rows, cells, mask } = b;
  if (flip) {
    const at = (k: number) => Math.floor(k / cols) * cols + cols - 1 - (k % cols);
    cells = cells.map((_, k) => b.cells[at(k)]!);
    mask = mask?.map((_, k) => b.mask![at(k)]!);
  }
  for (let t = 0; t < turns; t++) {
    // Square (c, r) of the new block (rows wide) comes from (r, rows - 1 - c) of the old one.
    const nc = rows, nr = cols, was = { cells, mask, cols, rows };
    const at = (k: number) => (was.rows - 1 - (k % nc)) * was.cols + Math.floor(k / nc);
    cells = Array.from({ length: nc * nr }, (_, k) => was.cells[at(k)]!);
    mask = was.mask ? Array.from({ length: nc * nr }, (_, k) => was.mask![at(k)]!) : undefined;
    cols = nc;
    rows = nr;
  }
  return { cols, rows, cells, mask };
}

function randomSelection(random: () => number, cols: number, rows: number): Selection {
  const whole = random() < 0.3;
  const col = whole ? 0 : Math.floor(random() * cols), row = whole ? 0 : Math.floor(random() * rows);
  const w = whole ? cols : 1 + Math.floor(random() * (cols - col)), h = whole ? rows : 1 + Math.floor(random() * (rows - row));
  const masked = random() < 0.4;
  return { col, row, cols: w, rows: h, mask: new Uint8Array(w * h).map(() => (masked && random() < 0.3 ? 0 : 1)) };
}

/** Rows of long runs of one key, now and then an empty square (or a key without a colour): a block that keeps its runs. */
function longRuns(random: () => number, cols: number, rows: number, stray: boolean): Uint16Array {
  const cells = new Uint16Array(cols * rows);
  for (let r = 0; r < rows; r++) {
    const key = KEYS[Math.floor(random() * KEYS.length)]!;
    const gap = random() < 0.3 ? -1 : Math.floor(random() * cols);
    const empty = random() < 0.15;
    for (let c = 0; c < cols; c++) cells[r * cols + c] = empty || c === gap ? 0 : stray && c === cols - 1 ? 99 : key;
  }
  return cells;
}

/** A chart wide enough for its rows' runs to be kept, with layers of long runs (one hidden now and then). */
function wideChart(seed: number): { doc: ChartDocument; random: () => number } {
  const random = seededRandom(seed);
  const cols = 40 + Math.floor(random() * 60), rows = 2 + Math.floor(random() * 9);
  const pattern = smallChart({ cols, rows, keys: KEYS });
  pattern.cells.set(longRuns(random, cols, rows, false));
  const doc = new ChartDocument(pattern);
  for (let n = 0; n < 2; n++) {
    doc.execute(addLayer());
    const runs = longRuns(random, cols, rows, false);
    doc.execute(setCells(Array.from(runs.keys()).filter((i) => runs[i] !== 0), KEYS[n]!));
  }
  return { doc, random };
}

const cases = Array.from({ length: 32 }, (_, n) => ({ seed: 9600 + n, wide: n % 2 === 1 }));

describe('blocks copied, turned and pasted in random order against a plain model', () => {
  it.each(cases)('chart $seed (wide, of long runs: $wide)', ({ seed, wide }) => {
    const { doc: home, random } = wide ? wideChart(seed) : randomChart(seed, true);
    const { cols, rows } = home.pattern.grid;
    // The other chart: the same colours under other keys (the last one missing), and layers of its own.
    const otherPattern = smallChart({ cols, rows, keys: KEYS });
    const renamed = [7, 3, 4];
    otherPattern.palette = otherPattern.palette.slice(0, 3).map((e, i) => ({ ...e, key: renamed[i]! }));
    const away = new ChartDocument(otherPattern);
    away.execute(addLayer());
    away.execute(setCells(Array.from({ length: cols * rows }, (_, i) => i).filter(() => random() < 0.3), 7));
    const docs = [home, away];
    // Per chart: what it held at each history position reached so far.
    const held = docs.map((d) => new Map<number, Snapshot>([[d.history.position, snapshotOf(d.pattern)]]));
    const note = (d: ChartDocument) => {
      const i = docs.indexOf(d);
      // A new step drops the steps undone before it.
      for (const p of [...held[i]!.keys()]) if (p > d.history.position) held[i]!.delete(p);
      held[i]!.set(d.history.position, snapshotOf(d.pattern));
    };
    const blocks: { block: ChartBlock; cells: number[]; mask: number[] | undefined }[] = [];
    const keep = (block: ChartBlock) => {
      blocks.push({ block, cells: Array.from(block.cells), mask: block.mask ? Array.from(block.mask) : undefined });
      return block;
    };
    let current: ChartBlock = keep(copyBlock(home.pattern, { col: 0, row: 0, cols, rows, mask: new Uint8Array(cols * rows).fill(1) })!);

    for (let k = 0; k < 40; k++) {
      const roll = random();
      const d = docs[random() < 0.6 ? 0 : 1]!;
      const label = `step ${k}`;
      if (roll < 0.15) {
        const sel = randomSelection(random, cols, rows);
        const got = copyBlock(home.pattern, sel);
        // A mask that leaves every square out copies nothing.
        if (!sel.mask.includes(1)) {
          expect(got).toBeNull();
          continue;
        }
        const want = plainCopy(home.pattern, sel);
        expect({ cols: got!.cols, rows: got!.rows, cells: Array.from(got!.cells), mask: got!.mask ? Array.from(got!.mask) : undefined, keys: got!.palette.map((e) => e.key) }, `${label}: copy`).toEqual(want);
        current = keep(got!);
      } else if (roll < 0.22) {
        const flip = random() < 0.5, turns = Math.floor(random() * 4);
        const was = { cols: current.cols, rows: current.rows, cells: Array.from(current.cells), mask: current.mask ? Array.from(current.mask) : undefined };
        current = keep(orientBlock(current, { flip, turns }));
        expect({ cols: current.cols, rows: current.rows, cells: Array.from(current.cells), mask: current.mask ? Array.from(current.mask) : undefined }, `${label}: turn`).toEqual(plainOrient(was, flip, turns));
      } else if (roll < 0.27) {
        // A block of long runs, as large as the chart or of a size of its own, some holding a key without a colour.
        const size = random() < 0.5 ? { cols, rows } : { cols: 1 + Math.floor(random() * (cols + 40)), rows: 1 + Math.floor(random() * (rows + 3)) };
        current = keep({ ...size, cells: longRuns(random, size.cols, size.rows, random() < 0.3), palette: home.pattern.palette.filter((e) => KEYS.includes(e.key)) });
      } else if (roll < 0.65) {
        // Placed as a floating piece is: a layer just added, then the block written onto it.
        const corner = random() < 0.35;
        const at = corner ? { col: 0, row: 0 } : { col: Math.floor(random() * (cols + current.cols + 2)) - current.cols - 1, row: Math.floor(random() * (rows + current.rows + 2)) - current.rows - 1 };
        d.beginTransaction('pasted', 'pasteBlock');
        d.execute(addLayer({ pasted: true }));
        const id = d.activeLayerId!;
        d.beginTransaction('pasted', 'pasteBlock');
        d.execute(pasteBlock(current, at, { transparentEmpty: true, select: false }));
        d.commit();
        d.commit();
        const keyOf = (v: number) => {
          const entry = current.palette.find((e) => e.key === v);
          return entry ? d.pattern.palette.find((e) => e.name === entry.name)?.key ?? -1 : 0;
        };
        const want = Array.from({ length: cols * rows }, (_, i) => {
          const c = (i % cols) - at.col, r = Math.floor(i / cols) - at.row;
          if (c < 0 || r < 0 || c >= current.cols || r >= current.rows) return 0;
          const q = r * current.cols + c;
          return current.mask && current.mask[q] !== 1 ? 0 : keyOf(current.cells[q]!);
        });
        const layer = layerStackOf(d.pattern)!.get(id);
        expect(layer?.kind === 'stitch' ? Array.from(layer.cells) : null, `${label}: pasted at ${at.col}, ${at.row}`).toEqual(want);
        note(d);
      } else if (roll < 0.78) {
        const layers = layerStackOf(d.pattern)!.layers.filter((l) => l.kind === 'stitch' && l.visible && !l.locked);
        d.setActiveLayer(layers[Math.floor(random() * layers.length)]!.id);
        const key = d.pattern.palette[Math.floor(random() * d.pattern.palette.length)]!.key;
        d.execute(setCells(Array.from({ length: cols * rows }, (_, i) => i).filter(() => random() < 0.2), key));
        note(d);
      } else if (roll < 0.92) {
        // Only steps taken here are taken back (the charts were made with steps of their own).
        if (d.history.position > Math.min(...held[docs.indexOf(d)]!.keys()) && d.undo()) expect(snapshotOf(d.pattern), `${label}: undone`).toEqual(held[docs.indexOf(d)]!.get(d.history.position));
      } else if (d.redo()) {
        expect(snapshotOf(d.pattern), `${label}: redone`).toEqual(held[docs.indexOf(d)]!.get(d.history.position));
      }
      for (const x of docs) expect(Array.from(x.pattern.cells), `${label}: the chart shows its layers`).toEqual(flattened(x.pattern));
      // Squares a block holds within rectangles of its own squares, on it and past its edges.
      for (let t = 0; t < 4; t++) {
        const rect: Rect = { col: Math.floor(random() * (current.cols + 4)) - 2 - (t === 0 ? current.cols : 0), row: Math.floor(random() * (current.rows + 4)) - 2, cols: Math.floor(random() * (current.cols + 3)), rows: Math.floor(random() * (current.rows + 3)) };
        let plain = 0;
        for (let q = 0; q < current.cells.length; q++) {
          const c = q % current.cols, r = Math.floor(q / current.cols);
          if (c >= rect.col && c < rect.col + rect.cols && r >= rect.row && r < rect.row + rect.rows && current.cells[q] !== 0) plain++;
        }
        const counted = filledSquaresIn(current, rect);
        if (current.mask) expect(counted).toBeNull();
        else if (counted !== null) expect(counted, `${label}: squares in ${JSON.stringify(rect)}`).toBe(plain);
      }
      for (const b of blocks) expect({ cells: Array.from(b.block.cells), mask: b.block.mask ? Array.from(b.block.mask) : undefined }, `${label}: a block kept as made`).toEqual({ cells: b.cells, mask: b.mask });
    }
  });
});
