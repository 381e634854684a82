// A plain per-square reference of the fill region, and random charts to try
// it on: blotches of a few colours, flat or with layers (one hidden).
import { addLayer, ChartDocument, layerStackOf, setCells, setLayersVisible, type Pattern, type Selection, type StitchLayer } from '../../../src/core';
import { seededRandom, smallChart } from './helpers';

export const KEYS = [3, 4, 5, 7];

/** The reference region: a breadth-first walk square by square. */
export function referenceRegion(values: ArrayLike<number>, cols: number, rows: number, col: number, row: number, o: { everywhere: boolean; diagonals: boolean; limit: Selection | null }): number[] {
  const inside = (c: number, r: number) => {
    const l = o.limit;
    if (!l) return true;
    const lc = c - l.col, lr = r - l.row;
    return lc >= 0 && lr >= 0 && lc < l.cols && lr < l.rows && l.mask[lr * l.cols + lc] === 1;
  };
  if (!inside(col, row)) return [];
  const value = values[row * cols + col];
  if (o.everywhere) {
    const out: number[] = [];
    for (let i = 0; i < cols * rows; i++) if (values[i] === value && inside(i % cols, Math.floor(i / cols))) out.push(i);
    return out;
  }
  const seen = new Set<number>([row * cols + col]);
  const queue = [[col, row]];
  const steps = [[1, 0], [-1, 0], [0, 1], [0, -1], ...(o.diagonals ? [[1, 1], [1, -1], [-1, 1], [-1, -1]] : [])];
  while (queue.length) {
    const [c, r] = queue.shift()!;
    for (const [dc, dr] of steps) {
      const nc = c! + dc!, nr = r! + dr!;
      const i = nr * cols + nc;
      if (nc < 0 || nr < 0 || nc >= cols || nr >= rows || seen.has(i) || values[i] !== value || !inside(nc, nr)) continue;
      seen.add(i);
      queue.push([nc, nr]);
    }
  }
  return [...seen].sort((a, b) => a - b);
}

/** A chart of blotches of a few colours (so regions are large and winding), with optional layers. */
export function randomChart(seed: number, layered: boolean): { pattern: Pattern; doc: ChartDocument; random: () => number } {
  const random = seededRandom(seed);
  const cols = 3 + Math.floor(random() * 20), rows = 3 + Math.floor(random() * 20);
  const pattern = smallChart({ cols, rows, keys: KEYS });
  const paint = (cells: Uint16Array, zeros: number) => {
    for (let i = 0; i < cells.length; i++) {
      const left = i % cols > 0 ? cells[i - 1]! : 0;
      cells[i] = random() < 0.5 && i > 0 ? left : random() < zeros ? 0 : KEYS[Math.floor(random() * KEYS.length)]!;
    }
  };
  paint(pattern.cells, 0.2);
  const doc = new ChartDocument(pattern);
  if (layered) {
    for (let n = 0; n < 3; n++) doc.execute(addLayer());
    const stack = layerStackOf(doc.pattern)!;
    const stitch = stack.layers.filter((l): l is StitchLayer => l.kind === 'stitch');
    for (const l of stitch.slice(1)) {
      const cells = new Uint16Array(cols * rows);
      paint(cells, 0.7);
      doc.setActiveLayer(l.id);
      doc.execute(setCells(Array.from(cells.keys()).filter((i) => cells[i] !== 0), KEYS[Math.floor(random() * KEYS.length)]!));
    }
    if (random() < 0.5) doc.execute(setLayersVisible({ [stitch[3]!.id]: false }));
    doc.setActiveLayer(stitch[1 + Math.floor(random() * 2)]!.id);
  }
  return { pattern: doc.pattern, doc, random };
}

export function randomLimit(random: () => number, cols: number, rows: number): Selection | null {
  if (random() < 0.5) return null;
  const col = Math.floor(random() * cols), row = Math.floor(random() * rows);
  const w = 1 + Math.floor(random() * (cols - col)), h = 1 + Math.floor(random() * (rows - row));
  const mask = new Uint8Array(w * h).map(() => (random() < 0.8 ? 1 : 0));
  return { col, row, cols: w, rows: h, mask };
}


export const layerCells = (pattern: Pattern) => layerStackOf(pattern)?.layers.map((l) => (l.kind === 'stitch' ? Array.from(l.cells) : l.id));

/**
 * What a fill of the region with `key` must leave: the active layer takes the
 * key wherever no visible layer above shows a colour and the chart does not
 * already show the key; the chart shows the
 * topmost visible non-empty layer. On a flat chart the squares take the key.
 */
export function referenceFill(doc: ChartDocument, region: readonly number[], key: number): { flat: Uint16Array; layers: ReturnType<typeof layerCells> } {
  const stack = layerStackOf(doc.pattern);
  const flat = doc.pattern.cells.slice();
  if (!stack) {
    for (const i of region) flat[i] = key;
    return { flat, layers: undefined };
  }
  const copies = stack.layers.map((l) => (l.kind === 'stitch' ? l.cells.slice() : null));
  const at = stack.indexOf(doc.activeLayerId!);
  for (const i of region) {
    const hidden = stack.layers.slice(at + 1).some((l) => l.kind === 'stitch' && l.visible && l.cells[i] !== 0);
    if (!hidden && flat[i] !== key) copies[at]![i] = key;
  }
  flat.fill(0);
  stack.layers.forEach((l, li) => {
    if (l.kind === 'stitch' && l.visible) copies[li]!.forEach((v, i) => v !== 0 && (flat[i] = v));
  });
  return { flat, layers: stack.layers.map((l, li) => (copies[li] ? Array.from(copies[li]!) : l.id)) };
}
