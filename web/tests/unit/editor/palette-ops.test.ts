import { describe, expect, it } from 'vitest';
import {
  addBackstitch, addGradientLayer, addLayer, addOutlineLayer, createPattern, extensionEdit, layerStackOf, noStitchMark, noStitchOf, paletteEntry,
  removeUnusedPaletteEntries, setCells, setLayersVisible, updatePaletteEntry,
} from '../../../src/core';
import {
  addColor, clearUnused, COLORWAYS_KEY, deleteColor, mergeInto, removeFromChart, setLetter, symbolForNewColor, usedKeys,
} from '../../../src/editor/palette-ops';
import { backgroundKeyOf } from '../../../src/editor/paint-colors';
import { chart, rig } from './harness';

const names = (r: ReturnType<typeof rig>) => r.doc.pattern.palette.map((e) => `${e.name}/${e.abbrev}`);

describe('adding colours', () => {
  it('names two reds Red and Red 2 with letters A and B, each a symbol of its own, the second right after the current one', () => {
    const r = rig({ pattern: chart({ keys: [] }) });
    const a = addColor(r.ctl, { r: 205, g: 25, b: 30 })!;
    const b = addColor(r.ctl, { r: 190, g: 35, b: 40 })!;
    expect(names(r)).toEqual(['Red/A', 'Red 2/B']);
    const [ea, eb] = [paletteEntry(r.doc.pattern, a)!, paletteEntry(r.doc.pattern, b)!];
    expect(ea.symbolId).not.toBe('');
    expect(eb.symbolId).not.toBe(ea.symbolId);
    expect(ea.nameAuto).toBe(true);
    expect(r.ctl.store.get().currentKey).toBe(b);
    expect(r.labels()).toEqual(['Added Red', 'Added Red 2']);

    // Added after the current colour, not at the end.
    r.ctl.selectColor(a);
    const c = addColor(r.ctl, { r: 20, g: 20, b: 20 }, '  Ink  ')!;
    const order = [...r.doc.pattern.palette].sort((x, y) => x.order - y.order).map((e) => e.key);
    expect(order).toEqual([a, c, b]);
    expect(paletteEntry(r.doc.pattern, c)).toMatchObject({ name: 'Ink', abbrev: 'C' });
    expect(paletteEntry(r.doc.pattern, c)!.nameAuto).toBeUndefined();
  });

  it('gives dark colours dense symbols and light ones sparse', () => {
    const empty = { palette: [] };
    const dark = symbolForNewColor(empty, { r: 10, g: 10, b: 10 });
    const light = symbolForNewColor(empty, { r: 250, g: 250, b: 250 });
    expect(dark).not.toBe(light);
  });

  it('refuses a letter code that is not 1–3 letters or digits', () => {
    const r = rig();
    for (const bad of ['ABCD', '', 'A-B', 'é']) expect(setLetter(r.ctl, 1, bad)).toBe('palette.letter.invalid');
    expect(setLetter(r.ctl, 1, 'x9')).toBeNull();
    expect(paletteEntry(r.doc.pattern, 1)!.abbrev).toBe('x9');
  });
});

describe('deleting, removing and merging colours', () => {
  it('deleting a crochet chart’s background empties its squares, toasts with Undo, and Undo brings it back', () => {
    const r = rig();
    const bg = backgroundKeyOf(r.doc.pattern);
    r.doc.execute(setCells([0, 1, 2], bg));
    r.doc.execute(setCells([3], 2));
    expect(deleteColor(r.ctl, bg)).toBe(true);
    expect(Array.from(r.doc.pattern.cells.slice(0, 4))).toEqual([0, 0, 0, 2]);
    expect(paletteEntry(r.doc.pattern, bg)).toBeUndefined();
    const toast = r.toasts.at(-1)!;
    expect(toast.message).toBe('Deleted c1. 3 blocks are now empty.');
    toast.action!.run();
    expect(paletteEntry(r.doc.pattern, bg)).toBeDefined();
    expect(Array.from(r.doc.pattern.cells.slice(0, 4))).toEqual([bg, bg, bg, 2]);
  });

  it('deleting a colour clears it from every layer, hidden ones too, and from under marks: no key is left dangling', () => {
    const r = rig({ pattern: chart({ craft: 'tapestry' }) });
    r.doc.execute(setCells([0, 1], 3));
    r.doc.execute(noStitchMark([1]));
    r.doc.execute(addLayer({ name: 'Top' }));
    r.doc.execute(setCells([5], 3));
    const top = r.doc.activeLayerId!;
    r.doc.execute(setLayersVisible({ [top]: false }));
    expect(usedKeys(r.doc.pattern).has(3)).toBe(true);
    deleteColor(r.ctl, 3);
    expect(usedKeys(r.doc.pattern).has(3)).toBe(false);
    const stack = layerStackOf(r.doc.pattern)!;
    const bottom = stack.layers.find((l) => l.kind === 'stitch' && l.id !== top)!;
    expect(bottom.kind === 'stitch' && bottom.cells[0]).toBe(backgroundKeyOf(r.doc.pattern));
    expect(noStitchOf(r.doc.pattern)!.under[1]).not.toBe(3);
  });

  it('removing from the chart keeps the entry; merging the background makes the other colour the background', () => {
    const r = rig();
    r.doc.execute(setCells([4], 2));
    removeFromChart(r.ctl, 2);
    expect(r.doc.pattern.cells[4]).toBe(1);
    expect(paletteEntry(r.doc.pattern, 2)).toBeDefined();
    expect(r.labels().at(-1)).toBe('Removed c2 from the chart');

    r.doc.execute(setCells([0, 1], 1));
    r.ctl.store.set({ currentKey: 1 });
    mergeInto(r.ctl, 1, 3);
    expect(backgroundKeyOf(r.doc.pattern)).toBe(3);
    expect(Array.from(r.doc.pattern.cells.slice(0, 2))).toEqual([3, 3]);
    expect(r.ctl.store.get().currentKey).toBe(3);
    expect(r.toasts.at(-1)!.message).toBe('Merged c1 into c3. 3 blocks are now c3.');
  });

  it('merging a colour without squares toasts the history label', () => {
    const r = rig();
    mergeInto(r.ctl, 2, 3);
    expect(r.toasts.at(-1)!.message).toBe('Merged c2 into c3');
    expect(paletteEntry(r.doc.pattern, 2)).toBeUndefined();
  });
});

describe('clearing unused colours', () => {
  it('keeps the background and colours used only under marks, in backstitch or on a hidden layer, with an upper layer active', () => {
    const r = rig({ pattern: chart({ craft: 'tapestry', keys: [1, 2, 3, 4, 5, 6] }) });
    r.doc.execute(setCells([0], 2));
    r.doc.execute(noStitchMark([0]));
    r.doc.execute(addBackstitch([{ x0: 0, y0: 0, x1: 1, y1: 1, key: 3 }]));
    r.doc.execute(addLayer({ name: 'Hidden' }));
    r.doc.execute(setCells([7], 4));
    r.doc.execute(setLayersVisible({ [r.doc.activeLayerId!]: false }));
    r.doc.execute(addLayer({ name: 'Top' }));
    expect(clearUnused(r.ctl)).toBe(2);
    expect(r.doc.pattern.palette.map((e) => e.key)).toEqual([1, 2, 3, 4]);
    expect(r.toasts.at(-1)!.message).toBe('Removed 2 unused colors.');

    const crochet = rig({ pattern: chart({ keys: [1, 2] }) });
    crochet.doc.execute(setCells([0], 2));
    expect(clearUnused(crochet.ctl)).toBe(0); // 1 is the background, unused or not
    expect(crochet.toasts.at(-1)!.message).toBe('Every color is in use.');
  });
});

describe('clearing the unused colours of a long palette', () => {
  const COLORS = 3000;
  const longPalette = () => createPattern({
    craft: 'graphghan', cols: 10, rows: 10, id: 'long', now: new Date(0),
    palette: Array.from({ length: COLORS }, (_, i) => ({ key: i + 1, name: `Shade ${i + 1}`, abbrev: '', rgb: { r: i % 256, g: 9, b: 9 }, symbolId: '', order: i })),
  });

  it('takes them out in one palette change, so the chart redraws its colours once, and undo brings them all back', () => {
    const r = rig({ pattern: longPalette() });
    r.doc.execute(setCells([0, 1], 2));
    r.doc.execute(setCells([2], COLORS));
    let paletteNotices = 0;
    r.doc.subscribe((notices) => { paletteNotices += notices.filter((n) => n.kind === 'palette').length; });
    const redraws = () => r.renderer.calls.filter((c) => c === 'invalidatePalette').length;
    const before = redraws();
    expect(clearUnused(r.ctl)).toBe(COLORS - 3); // 1 is the background
    expect(r.doc.pattern.palette.map((e) => e.key)).toEqual([1, 2, COLORS]);
    expect([paletteNotices, redraws() - before]).toEqual([1, 1]);
    r.ctl.undo();
    expect(r.doc.pattern.palette.length).toBe(COLORS);
  });

  it('a step that changes every colour one by one redraws the chart\'s colours once, when it ends', () => {
    const r = rig({ pattern: longPalette() });
    const redraws = () => r.renderer.calls.filter((c) => c === 'invalidatePalette').length;
    const before = redraws();
    r.ctl.run('Recolor', 'recolor', () => {
      for (let k = 1; k <= COLORS; k++) r.doc.execute(updatePaletteEntry(k, { rgb: { r: 1, g: 2, b: 3 } }));
    });
    expect(redraws() - before).toBe(1);
    expect(r.doc.pattern.palette.every((e) => e.rgb.b === 3)).toBe(true);
  });

  it('refuses, changing nothing, to take out at once a colour that a hidden layer still holds', () => {
    const r = rig({ pattern: longPalette() });
    r.doc.execute(addLayer({ name: 'Hidden' }));
    r.doc.execute(setCells([7], 5));
    r.doc.execute(setLayersVisible({ [r.doc.activeLayerId!]: false }));
    expect(() => r.doc.execute(removeUnusedPaletteEntries([4, 5, 6]))).toThrow('Palette key 5 is used on layer Hidden.');
    expect(r.doc.pattern.palette.length).toBe(COLORS);
  });
});

describe('references beyond the squares', () => {
  const colorways = (keys: number[]) => extensionEdit('seed', 'Seed', () => ({
    [COLORWAYS_KEY]: {
      version: 1, activeId: 'a',
      colorways: ['a', 'b'].map((id) => ({ id, name: id, colors: Object.fromEntries(keys.map((k) => [String(k), { name: `c${k}`, abbrev: '', rgb: { r: 0, g: 0, b: 0 } }])) })),
    },
  }));
  const colorwayKeys = (r: ReturnType<typeof rig>) => (r.doc.pattern.extensions[COLORWAYS_KEY] as { colorways: { colors: object }[] }).colorways.map((c) => Object.keys(c.colors));
  const layerRecord = (r: ReturnType<typeof rig>, name: string) => {
    const l = layerStackOf(r.doc.pattern)!.layers.find((x) => x.name === name)!;
    return l.kind === 'stitch' ? l : null;
  };

  it('a colour left only on a hidden gradient layer or as an empty outline’s colour stays; the rest go from the palette and every colorway', () => {
    const r = rig({ pattern: chart({ keys: [1, 2, 3, 4, 5] }) });
    r.doc.execute(colorways([1, 2, 3, 4, 5]));
    const band = new Uint16Array(100);
    band[9] = 2;
    r.doc.execute(addGradientLayer(band, { name: 'G', type: 'linear', stops: [], steps: 2, blend: 'bands' }, { name: 'G' }));
    r.doc.execute(setLayersVisible({ [r.doc.activeLayerId!]: false }));
    r.doc.execute(addOutlineLayer(new Uint16Array(100), { key: 3, background: 1, width: 1 }, { name: 'O' }));
    expect(clearUnused(r.ctl)).toBe(2);
    expect(r.doc.pattern.palette.map((e) => e.key)).toEqual([1, 2, 3]);
    expect(colorwayKeys(r)).toEqual([['1', '2', '3'], ['1', '2', '3']]);
    r.doc.undo();
    expect(colorwayKeys(r)).toEqual([['1', '2', '3', '4', '5'], ['1', '2', '3', '4', '5']]);
  });

  it('merging moves an outline record to the other colour; deleting its colour drops the record, keeping the squares', () => {
    const r = rig({ pattern: chart({ keys: [1, 2, 3] }) });
    r.doc.execute(colorways([1, 2, 3]));
    const ring = new Uint16Array(100);
    ring[0] = 2;
    r.doc.execute(addOutlineLayer(ring, { key: 2, background: 3, width: 1 }, { name: 'O' }));
    mergeInto(r.ctl, 2, 1);
    expect(layerRecord(r, 'O')!.outline).toMatchObject({ key: 1, background: 3 });
    expect(layerRecord(r, 'O')!.cells[0]).toBe(1);
    deleteColor(r.ctl, 3);
    expect(layerRecord(r, 'O')!.outline).toMatchObject({ key: 1, background: null });
    deleteColor(r.ctl, 1);
    expect(layerRecord(r, 'O')!.outline).toBeUndefined();
    expect(usedKeys(r.doc.pattern)).toEqual(new Set());
    expect(colorwayKeys(r)).toEqual([[], []]);
  });
});

describe('a palette at the most colours a chart holds', () => {
  it('adding a colour is refused with a message, the chart and its history untouched', () => {
    const pattern = chart();
    pattern.palette = Array.from({ length: 65534 }, (_, i) => ({ key: i + 1, name: `c${i + 1}`, abbrev: '', rgb: { r: i & 255, g: i >> 8, b: 0 }, symbolId: '', order: i }));
    const r = rig({ pattern });
    const steps = r.labels().length;
    expect(addColor(r.ctl, { r: 1, g: 2, b: 3 })).toBeNull();
    expect(r.doc.pattern.palette).toHaveLength(65534);
    expect(r.labels()).toHaveLength(steps);
    expect(r.toasts.at(-1)!.message).toBe('This chart already has 65,534 colors, the most a chart can hold. Clear unused colors to add more.');
  });
});
