import { describe, expect, it } from 'vitest';
import { addLayer, ChartDocument, compositeHash, createPattern, encodeRle, gridWorkOf, layerStackOf, liveSourceOf, noStitchOf, setCellRuns, setCells, type Pattern } from '../../../src/core';
import { readChartArchive, writeChartArchive } from '../../../src/format/chart-archive';

/** A small seeded generator, so a failing case can be run again. */
function random(seed: number): (n: number) => number {
  let s = seed >>> 0;
  return (n) => {
    s = (Math.imul(s, 1103515245) + 12345) >>> 0;
    return (s >>> 8) % n;
  };
}

interface StoredText { col: number; row: number; dx: number; dy: number; cols: number; rows: number; cells: number[] }
interface StoredLayer { id: string; kind: 'stitch' | 'text'; visible: boolean; cells?: number[]; text?: StoredText }

/** What a stored layer shows at a square, read plainly. */
function shownBy(l: StoredLayer, cols: number, i: number): number {
  if (l.kind === 'stitch') return l.cells![i]!;
  const t = l.text!;
  const c = (i % cols) - (t.col + t.dx), r = Math.floor(i / cols) - (t.row + t.dy);
  return c < 0 || r < 0 || c >= t.cols || r >= t.rows ? 0 : t.cells[r * t.cols + c]!;
}

/** The flattened chart, square by square: the topmost visible layer showing a colour. */
function plainComposite(layers: StoredLayer[], cols: number, n: number): number[] {
  return Array.from({ length: n }, (_, i) => {
    for (let k = layers.length - 1; k >= 0; k--) {
      const v = layers[k]!.visible ? shownBy(layers[k]!, cols, i) : 0;
      if (v !== 0) return v;
    }
    return 0;
  });
}

function randomLayers(rand: (n: number) => number, cols: number, rows: number): StoredLayer[] {
  const n = cols * rows;
  const layers: StoredLayer[] = [];
  const count = 1 + rand(4);
  for (let k = 0; k < count; k++) {
    const density = [0, 2, 10, 90][rand(4)]!;
    if (k > 0 && rand(3) === 0) {
      const tc = 1 + rand(Math.min(cols + 4, 40)), tr = 1 + rand(Math.min(rows + 4, 12));
      const text = { col: rand(cols + 4) - 2, row: rand(rows + 4) - 2, dx: rand(5) - 2, dy: rand(3) - 1, cols: tc, rows: tr, cells: Array.from({ length: tc * tr }, () => (rand(3) === 0 ? 0 : 1 + rand(9))) };
      layers.push({ id: `L${k + 1}`, kind: 'text', visible: rand(5) !== 0, text });
    } else {
      layers.push({ id: `L${k + 1}`, kind: 'stitch', visible: k === 0 || rand(5) !== 0, cells: Array.from({ length: n }, () => (rand(100) < density ? 1 + rand(9) : 0)) });
    }
  }
  return layers;
}

function record(layers: StoredLayer[], cols: number, rows: number) {
  return {
    version: 1, cols, rows, lastNumber: layers.length, composite: '00000000',
    layers: layers.map((l) => l.kind === 'stitch'
      ? { id: l.id, kind: 'stitch', name: l.id, visible: l.visible, locked: false, cells: encodeRle(l.cells!) }
      : { id: l.id, kind: 'text', name: l.id, visible: l.visible, locked: false, text: { font: { id: 'f' }, settings: { text: 'w' }, col: l.text!.col, row: l.text!.row, nameFollowsWords: false, render: { dx: l.text!.dx, dy: l.text!.dy, cols: l.text!.cols, rows: l.text!.rows, cells: encodeRle(l.text!.cells) } } }),
  };
}

/**
 * What opening makes of a chart whose flat squares differ from its layers
 * (edited by a version that kept only the flat squares), worked out plainly:
 * emptied squares emptied in every layer (text showing on one becomes
 * stitches first), other colours on a new layer on top.
 */
function plainFold(layers: StoredLayer[], flat: number[], cols: number): { values: number[][]; count: number } {
  const shown = plainComposite(layers, cols, flat.length);
  const emptied = flat.flatMap((v, i) => (v !== shown[i] && v === 0 ? [i] : []));
  const other = flat.flatMap((v, i) => (v !== shown[i] && v !== 0 ? [i] : []));
  const values = layers.map((l) => {
    const made = l.kind === 'stitch' || emptied.some((i) => shownBy(l, cols, i) !== 0);
    if (!made) return [];
    const cells = flat.map((_, i) => shownBy(l, cols, i));
    for (const i of emptied) cells[i] = 0;
    return cells;
  });
  const others = new Set(other);
  if (other.length) values.push(flat.map((v, i) => (others.has(i) ? v : 0)));
  return { values, count: emptied.length + other.length };
}

function chartWith(cols: number, rows: number, flat: ArrayLike<number>, extensions: Record<string, unknown>): Pattern {
  const pattern = createPattern({ craft: 'graphghan', cols, rows, palette: Array.from({ length: 9 }, (_, i) => ({ key: i + 1, name: `c${i + 1}`, abbrev: '', rgb: { r: i * 20, g: 0, b: 0 }, symbolId: '', order: i })) });
  pattern.cells.set(flat);
  Object.assign(pattern.extensions, extensions);
  return pattern;
}

describe('opening a chart with layers', () => {
  // Sizes cross the bands the layers are compared in: odd widths, a width of one band's row, several bands.
  const sizes: [number, number][] = [[1, 1], [7, 5], [33, 9], [301, 230], [2000, 70]];
  it.each(sizes.flatMap(([cols, rows], k) => [0, 1, 2].map((seed) => [cols, rows, 100 * k + seed] as const)))(
    '%i × %i (seed %i): older flat edits (colours under no-stitch marks counting) fold in as squares worked out plainly; a matching chart keeps its layers untouched',
    (cols, rows, seed) => {
      const rand = random(seed + 1);
      const n = cols * rows;
      const layers = randomLayers(rand, cols, rows);
      const shown = plainComposite(layers, cols, n);

      const matching = new ChartDocument(chartWith(cols, rows, shown, { 'quillora.layers': record(layers, cols, rows) }));
      expect(matching.layersOutcome).toBeNull();
      const kept = layerStackOf(matching.pattern)!;
      expect(kept.layers.map((l) => l.kind)).toEqual(layers.map((l) => l.kind));
      expect(gridWorkOf(matching.pattern).copies).toBe(0);

      const edits = seed % 3 === 0 ? 1 : 1 + rand(Math.max(1, n >> 3));
      const flat = shown.slice();
      for (let e = 0; e < edits; e++) flat[rand(n)] = rand(3) === 0 ? 0 : rand(10);
      const want = plainFold(layers, flat, cols);
      // Odd seeds add no-stitch marks: a marked square holds no colour, and its colour is kept under the mark.
      const mask = flat.map(() => (seed % 2 === 1 && rand(20) === 0 ? 1 : 0));
      const marks = { version: 1, cols, rows, mask: encodeRle(mask), under: encodeRle(flat.map((v, i) => (mask[i] ? v : 0))) };
      const stored = flat.map((v, i) => (mask[i] ? 0 : v));
      const doc = new ChartDocument(chartWith(cols, rows, stored, { 'quillora.layers': record(layers, cols, rows), 'quillora.noStitch': marks }));
      expect(noStitchOf(doc.pattern)?.count() ?? 0).toBe(mask.filter((m) => m === 1).length);
      expect(doc.layersOutcome).toEqual(want.count === 0 ? null : { kind: 'olderVersionEdits', count: want.count });
      const stack = layerStackOf(doc.pattern)!;
      expect(stack.layers.length).toBe(want.values.length);
      stack.layers.forEach((l, k) => {
        if (want.values[k]!.length === 0) expect(l.kind).toBe('text');
        else expect(l.kind === 'stitch' ? Array.from(l.cells) : null).toEqual(want.values[k]);
      });
      expect(Array.from(stack.composite())).toEqual(flat);
    },
  );

  it('the stored check value, read band by band, is the hash of the flattened chart', () => {
    for (const [cols, rows] of sizes) {
      const rand = random(cols * rows);
      const layers = randomLayers(rand, cols, rows);
      const doc = new ChartDocument(chartWith(cols, rows, plainComposite(layers, cols, cols * rows), { 'quillora.layers': record(layers, cols, rows) }));
      const stack = layerStackOf(doc.pattern)!;
      expect(stack.compositeHash()).toBe(compositeHash(stack.composite()));
      expect(stack.encodeRecord().composite).toBe(compositeHash(plainComposite(layers, cols, cols * rows)));
    }
  });
});

/**
 * Bytes of the distinct array buffers reachable from `root` through own
 * properties, array items and map and set entries (getters are not run; a
 * live record's view is followed to the object behind it), each with the path
 * it was first found by.
 */
function keptBuffers(root: unknown): { bytes: number; found: Map<ArrayBufferLike, string> } {
  const seen = new Set<object>();
  const found = new Map<ArrayBufferLike, string>();
  const queue: [unknown, string][] = [[root, 'doc']];
  for (let q = 0; q < queue.length; q++) {
    const [v, path] = queue[q]!;
    if ((typeof v !== 'object' && typeof v !== 'function') || v === null || seen.has(v)) continue;
    seen.add(v);
    const live = liveSourceOf(v);
    if (live) {
      queue.push([live, `${path}<live>`]);
      continue;
    }
    if (ArrayBuffer.isView(v)) {
      if (!found.has(v.buffer)) found.set(v.buffer, path);
      continue;
    }
    if (v instanceof ArrayBuffer) {
      if (!found.has(v)) found.set(v, path);
      continue;
    }
    if (v instanceof Map) for (const [k, x] of v) queue.push([k, `${path}<key>`], [x, `${path}[${String(k)}]`]);
    if (v instanceof Set) for (const x of v) queue.push([x, `${path}<item>`]);
    for (const key of Reflect.ownKeys(v)) {
      const d = Object.getOwnPropertyDescriptor(v, key)!;
      if ('value' in d) queue.push([d.value, `${path}.${String(key)}`]);
    }
  }
  let bytes = 0;
  for (const b of found.keys()) bytes += b.byteLength;
  return { bytes, found };
}

describe('what an open chart keeps', () => {
  it('a 5-layer chart opened from its file keeps its layers and one flattened grid: no other copy of the squares, before or after a fill and its undo', () => {
    const cols = 400, rows = 300, n = cols * rows, raw = 2 * n;
    const source = new ChartDocument(chartWith(cols, rows, [], {}));
    const all = Array.from({ length: n }, (_, i) => i);
    source.execute(setCells(all.filter((i) => (i % cols >> 3) % 3 !== 0), 2));
    for (let k = 1; k < 5; k++) {
      source.execute(addLayer());
      source.execute(setCells(all.filter((i) => i % (37 + k) === 0), 3 + k));
    }
    const doc = new ChartDocument(readChartArchive(writeChartArchive(source.pattern)).pattern);
    const stack = layerStackOf(doc.pattern)!;
    expect(stack.layers.length).toBe(5);
    // The layers' cells (one grid each) and the flattened chart's; records, palette and names are small.
    const grids = 6 * raw;
    const opened = keptBuffers(doc);
    const large = [...opened.found].filter(([b]) => b.byteLength >= raw / 4).map(([b, path]) => `${path} ${b.byteLength}`);
    expect(large.length, large.join('\n')).toBe(6);
    expect(opened.bytes).toBeLessThan(grids + raw / 4);
    expect(gridWorkOf(doc.pattern).copies).toBe(0);

    // A fill of a region of the top layer (runs, as the bucket writes them) and its undo: the history keeps
    // the changed runs and what they held, under two bytes a square, not grids.
    const runs = Uint32Array.from({ length: 400 }, (_, k) => (k >> 1) * cols + (k % 2 ? 200 : 0));
    doc.execute(setCellRuns(runs, 9));
    const filled = keptBuffers(doc).bytes;
    expect(filled - opened.bytes).toBeLessThan(2 * 2 * 200 * 200);
    doc.undo();
    expect(keptBuffers(doc).bytes).toBeLessThanOrEqual(filled);
  });
});
