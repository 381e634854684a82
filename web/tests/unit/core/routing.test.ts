import { describe, expect, it } from 'vitest';
import {
  addLayer,
  addPaletteEntry,
  addTextLayer,
  ChartDocument,
  CellsRecorder,
  compoundEdit,
  layerStackOf,
  layerValues,
  lockLayer,
  noStitchMark,
  noStitchOf,
  noStitchUnmark,
  removePaletteEntry,
  replaceColor,
  routeOf,
  setCellRuns,
  setCells,
  setLayersVisible,
  setMeta,
  textLayerText,
  type Edit,
  type LayerText,
} from '../../../src/core';
import { coreErrorOf, smallChart, snapshot } from './helpers';

/** A fill that paints the region seen on screen (the real fill tool lives in the editor). */
const fillSeen = (indices: number[], key: number): Edit => ({
  type: 'floodFill',
  label: 'Fill',
  apply: ({ pattern }) => {
    const recorder = new CellsRecorder(pattern);
    for (const i of indices) recorder.set(i, key);
    return recorder.finish();
  },
});

/** An import that replaces every square, or refuses after writing some. */
const importing = (key: number, fail = false): Edit => ({
  type: 'photo',
  label: 'Photo',
  apply: ({ pattern }) => {
    if (fail) throw new Error('picture could not be read');
    const recorder = new CellsRecorder(pattern);
    for (let i = 0; i < pattern.cells.length; i++) recorder.set(i, key);
    return recorder.finish();
  },
});

const text = (key: number, outlineKey: number | null): LayerText => ({
  font: { id: 'f' },
  settings: { text: 'A', key, outlineKey },
  col: 0,
  row: 2,
  render: { dx: 0, dy: 0, stamp: { cols: 2, rows: 1, cells: Uint16Array.of(key, outlineKey ?? 0) } },
  nameFollowsWords: true,
});

function twoLayers(): ChartDocument {
  const doc = new ChartDocument(smallChart());
  doc.execute(setCells([0, 1, 2, 3], 3));
  doc.execute(addLayer());
  return doc;
}

describe('routes', () => {
  it.each([
    ['setCells', 'active'],
    ['floodFill', 'visible'],
    ['removePaletteEntry', 'all'],
    ['insertRows', 'structural'],
    ['photo', 'replace'],
    ['layer.add', 'none'],
    ['noStitch.mark', 'none'],
    ['somethingNew', 'visible'],
  ])('%s goes by %s', (type, route) => {
    expect(routeOf({ type, label: '', apply: () => null })).toBe(route);
  });
  it('flips and turns are active with a selection and structural without', () => {
    expect(routeOf({ type: 'flipH', label: '', apply: () => null, selection: {} } as Edit)).toBe('active');
    expect(routeOf({ type: 'rotate90', label: '', apply: () => null } as Edit)).toBe('structural');
  });
});

describe('layer dispatcher', () => {
  it('a locked active layer refuses a stroke and the chart stays as it was', () => {
    const doc = twoLayers();
    doc.execute(lockLayer('L2', true));
    const before = snapshot(doc.pattern);
    const error = coreErrorOf(() => doc.execute(setCells([5], 4)));
    expect([error.code, error.message, error.details]).toEqual([
      'LAYER_NOT_PAINTABLE',
      "Layer Layer 2 can't take stitches (locked).",
      { reason: 'locked', layerId: 'L2', layerName: 'Layer 2' },
    ]);
    expect(snapshot(doc.pattern)).toBe(before);
    // Edits that touch no squares still go through.
    expect(doc.execute(setMeta({ title: 'x' }))).toBe(true);
  });

  it('a fill changes only the active layer, and not where a higher layer covers the region', () => {
    const doc = twoLayers();
    doc.execute(addLayer());
    doc.execute(setCells([1], 5)); // L3 covers square 1
    doc.setActiveLayer('L2');
    doc.execute(fillSeen([0, 1, 2], 4));
    expect(Array.from(layerValues(doc.pattern, 'L2')!.slice(0, 4))).toEqual([4, 0, 4, 0]);
    expect(Array.from(layerValues(doc.pattern, 'L1')!.slice(0, 4))).toEqual([3, 3, 3, 3]);
    expect(Array.from(doc.pattern.cells.slice(0, 4))).toEqual([4, 5, 4, 3]);
  });

  it('runs drawn on a lower layer under a covering one stay under it when redone', () => {
    const doc = twoLayers();
    doc.execute(addLayer());
    doc.execute(setCells([1], 5)); // L3 covers square 1
    doc.setActiveLayer('L2');
    doc.execute(setCellRuns(Uint32Array.of(0, 3), 4));
    const drawn = Array.from(doc.pattern.cells.slice(0, 4));
    expect(drawn).toEqual([4, 5, 4, 3]);
    doc.undo();
    doc.redo();
    expect(Array.from(doc.pattern.cells.slice(0, 4))).toEqual(drawn);
  });

  it('a fill with a hidden active layer is refused and undoes what it had done', () => {
    const doc = twoLayers();
    doc.execute(setLayersVisible({ L2: false }));
    const before = snapshot(doc.pattern);
    const mixed = compoundEdit('floodFill', 'Fill', [addPaletteEntry({ name: 'n', abbrev: '', rgb: { r: 1, g: 2, b: 3 }, symbolId: '' }), fillSeen([4, 5], 4)]);
    expect(coreErrorOf(() => doc.execute(mixed)).details).toMatchObject({ reason: 'hidden' });
    expect(snapshot(doc.pattern)).toBe(before);
  });

  it('removing a colour used on a hidden layer is refused; with clearing, undo brings back its squares and the colour', () => {
    const doc = twoLayers();
    doc.execute(setCells([6], 4));
    doc.execute(setLayersVisible({ L2: false }));
    const before = snapshot(doc.pattern);
    const error = coreErrorOf(() => doc.execute(removePaletteEntry(4)));
    expect([error.code, error.message]).toEqual(['PALETTE_ENTRY_IN_USE', 'Palette key 4 is used on 1 layer(s).']);
    expect(snapshot(doc.pattern)).toBe(before);
    doc.execute(removePaletteEntry(4, true));
    expect(layerValues(doc.pattern, 'L2')!.includes(4)).toBe(false);
    expect(doc.pattern.palette.some((e) => e.key === 4)).toBe(false);
    doc.undo();
    expect(snapshot(doc.pattern)).toBe(before);
  });

  it('replacing a colour reaches text settings; replacing by 0 makes an optional key null', () => {
    const doc = twoLayers();
    doc.execute(addTextLayer(text(3, 5)));
    const id = doc.activeLayerId!;
    doc.execute(replaceColor(5, 7));
    expect(textLayerText(doc.pattern, id)!.settings.outlineKey).toBe(7);
    expect(Array.from(textLayerText(doc.pattern, id)!.render.stamp.cells)).toEqual([3, 7]);
    doc.execute(replaceColor(7, 0));
    expect(textLayerText(doc.pattern, id)!.settings.outlineKey).toBeNull();
    expect(Array.from(layerValues(doc.pattern, 'L1')!.slice(0, 4))).toEqual([3, 3, 3, 3]);
    doc.execute(replaceColor(3, 4));
    expect(Array.from(doc.pattern.cells.slice(0, 4))).toEqual([4, 4, 4, 4]);
    expect(textLayerText(doc.pattern, id)!.settings.key).toBe(4);
  });

  it('a photo import flattens the layers; undo brings them back; a failing import leaves them', () => {
    const doc = twoLayers();
    doc.execute(setCells([7], 4));
    const before = snapshot(doc.pattern);
    expect(() => doc.execute(importing(5, true))).toThrow('picture could not be read');
    expect(snapshot(doc.pattern)).toBe(before);
    expect(doc.execute(importing(5))).toBe(true);
    expect(doc.pattern.extensions['quillora.layers']).toBeUndefined();
    expect(doc.pattern.cells.every((v) => v === 5)).toBe(true);
    doc.undo();
    expect(snapshot(doc.pattern)).toBe(before);
  });
});

describe('no-stitch guard', () => {
  it('painting over a mark changes the colour under it; unmarking later shows it', () => {
    const doc = new ChartDocument(smallChart());
    doc.execute(noStitchMark([5]));
    doc.execute(setCells([4, 5], 4));
    expect([doc.pattern.cells[4], doc.pattern.cells[5], noStitchOf(doc.pattern)!.under[5]]).toEqual([4, 0, 4]);
    doc.execute(noStitchUnmark([5]));
    expect(doc.pattern.cells[5]).toBe(4);
  });

  it('on a layered chart too, and a refused stroke leaves squares and marks as they were', () => {
    const doc = twoLayers();
    doc.execute(noStitchMark([1]));
    expect([doc.pattern.cells[1], noStitchOf(doc.pattern)!.under[1]]).toEqual([0, 3]);
    doc.execute(setCells([1], 4));
    expect([doc.pattern.cells[1], noStitchOf(doc.pattern)!.under[1]]).toEqual([0, 4]);
    doc.execute(lockLayer('L2', true));
    const before = snapshot(doc.pattern);
    expect(coreErrorOf(() => doc.execute(setCells([0, 1], 5))).code).toBe('LAYER_NOT_PAINTABLE');
    expect(snapshot(doc.pattern)).toBe(before);
    doc.execute(lockLayer('L2', false));
    doc.goTo(doc.history.position - 3);
    expect([doc.pattern.cells[1], noStitchOf(doc.pattern)!.under[1]]).toEqual([0, 3]);
  });

  it('a fill sees marked squares as empty and pours its colour under them', () => {
    const doc = new ChartDocument(smallChart());
    doc.execute(setCells([0], 3));
    doc.execute(noStitchMark([0, 1]));
    let seen: number[] = [];
    doc.execute({
      type: 'floodFill',
      label: 'Fill',
      apply: (state, ctx) => {
        seen = Array.from(state.pattern.cells.slice(0, 2));
        return fillSeen([1], 5).apply(state, ctx);
      },
    });
    expect(seen).toEqual([0, 0]);
    const marks = noStitchOf(doc.pattern)!;
    expect([doc.pattern.cells[1], marks.under[0], marks.under[1]]).toEqual([0, 3, 5]);
  });
});

describe('layers route', () => {
  it('keeps the cells the flattened stack, marked squares empty', () => {
    const doc = twoLayers();
    doc.execute(noStitchMark([2]));
    doc.execute(setCells([2, 9], 4));
    const composite = layerStackOf(doc.pattern)!.composite();
    composite[2] = 0;
    expect(doc.pattern.cells).toEqual(composite);
  });
});

// Runs written as a stroke (an erase of a whole layer, part of one, a fill)
// over a marked square: the square stays empty and its mark keeps what the
// layers show there, after the edit, its undo and its redo.
describe('runs of squares over a marked square of a layered chart', () => {
  it.each([
    { name: 'the whole layer erased', runs: [0, 12], key: 0, under: 3 },
    { name: 'part of the layer erased', runs: [2, 7], key: 0, under: 3 },
    { name: 'part of the layer filled', runs: [2, 7], key: 5, under: 5 },
  ])('$name', ({ runs, key, under }) => {
    const doc = new ChartDocument(smallChart({ cols: 4, rows: 3, keys: [3, 4, 5] }));
    doc.execute(setCells(Array.from({ length: 12 }, (_, i) => i), 3));
    doc.execute(addLayer());
    doc.execute(setCells([4, 5], 4));
    doc.execute(noStitchMark([5]));
    const state = () => ({ flat: Array.from(doc.pattern.cells), under: noStitchOf(doc.pattern)!.under[5] });
    const before = state();
    expect(before).toEqual({ flat: [3, 3, 3, 3, 4, 0, 3, 3, 3, 3, 3, 3], under: 4 });
    expect(doc.execute(setCellRuns(Uint32Array.from(runs), key))).toBe(true);
    const after = state();
    expect(after.flat[5]).toBe(0);
    expect(after.under).toBe(under);
    doc.undo();
    expect(state()).toEqual(before);
    doc.redo();
    expect(state()).toEqual(after);
  });
});
