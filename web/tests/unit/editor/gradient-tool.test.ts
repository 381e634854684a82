import { describe, expect, it } from 'vitest';
import { layerStackOf, paletteEntry, type GradientRecord, type StitchLayer } from '../../../src/core';
import { changeDraft, commitGradient, editGradientLayer, gradientLayerAt } from '../../../src/editor/tools/gradient';
import { chart, rig, SQUARE_PX } from './harness';

const grey = (v: number) => ({ r: v, g: v, b: v });
const draft = (extra: Partial<GradientRecord> = {}): GradientRecord => ({
  name: 'Test', type: 'linear', steps: 5, blend: 'bands', stops: [{ location: 0, color: grey(0) }, { location: 1, color: grey(250) }], ...extra,
});
const at = (col: number, row: number): [number, number] => [col * SQUARE_PX + 5, row * SQUARE_PX + 5];

function gradientRig(options: { gradient?: GradientRecord; keys?: number[] } = {}) {
  const r = rig({ pattern: chart({ cols: 10, rows: 4, keys: options.keys }), props: { gradientsEnabled: true } });
  r.ctl.setTool('gradient');
  r.ctl.store.set({ gradientDraft: options.gradient ?? draft() });
  return r;
}
const layers = (r: ReturnType<typeof rig>) => layerStackOf(r.doc.pattern)?.layers ?? [];
const topLayer = (r: ReturnType<typeof rig>) => layers(r).at(-1) as StitchLayer;
const row0 = (l: StitchLayer) => Array.from(l.cells.slice(0, 10));

describe('the gradient drag', () => {
  it('adds a layer with the record and its colours in one step; undo takes both back, redo brings both', () => {
    const r = gradientRig();
    const paletteBefore = structuredClone(r.doc.pattern.palette);
    r.stroke([at(0, 1), at(4, 1), at(9, 1)]);
    expect(r.labels()).toEqual(['Added a gradient']);
    const layer = topLayer(r);
    expect(layer.gradient).toMatchObject({ name: 'Test', start: { col: 0, row: 1 }, end: { col: 9, row: 1 } });
    const keys = row0(layer);
    expect(keys.filter((k, i) => i % 2 === 0)).toEqual(keys.filter((k, i) => i % 2 === 1));
    expect(new Set(keys).size).toBe(5);
    expect(r.doc.pattern.palette.length).toBeGreaterThan(paletteBefore.length);
    for (const k of keys) expect(paletteEntry(r.doc.pattern, k)).toBeDefined();
    const added = r.doc.pattern.palette.at(-1)!;
    expect(added.abbrev).not.toBe('');
    expect(added.symbolId).not.toBe('');
    expect(added.nameAuto).toBe(true);
    expect(r.toasts.at(-1)!.message).toBe('Gradient added on its own layer. To change it later, click it with the Gradient tool or double-click it.');
    r.ctl.undo();
    expect(r.doc.pattern.palette).toEqual(paletteBefore);
    expect(layers(r).some((l) => l.kind === 'stitch' && l.gradient)).toBe(false);
    r.ctl.redo();
    expect(topLayer(r).gradient).toBeDefined();
  });

  it('reuses palette colours within the very-close limit', () => {
    // Step colours of this draft at 5 steps: 25, 75, 125, 175, 225 grey.
    const r = gradientRig({ keys: [] });
    r.ctl.store.set({ gradientDraft: draft() });
    expect(commitGradient(r.ctl, { col: 0, row: 0 }, { col: 9, row: 0 })).toBe(true);
    const count = r.doc.pattern.palette.length;
    expect(count).toBe(5);
    expect(commitGradient(r.ctl, { col: 9, row: 0 }, { col: 0, row: 0 })).toBe(true);
    expect(r.doc.pattern.palette.length).toBe(count);
    expect(r.labels()).toEqual(['Added a gradient', 'Added a gradient']);
  });

  it('does nothing for start = end, outside the selection, or with gradients switched off', () => {
    const r = gradientRig();
    expect(commitGradient(r.ctl, { col: 3, row: 0 }, { col: 3, row: 0 })).toBe(false);
    r.doc.setSelection({ col: 2, row: 1, cols: 3, rows: 1, mask: new Uint8Array([1, 1, 1]) });
    expect(commitGradient(r.ctl, { col: 0, row: 0 }, { col: 9, row: 0 })).toBe(true);
    const layer = topLayer(r);
    const painted = Array.from(layer.cells).map((v, i) => (v ? i : -1)).filter((i) => i >= 0);
    expect(painted).toEqual([12, 13, 14]);
    const off = rig({ pattern: chart(), props: { gradientsEnabled: false } });
    expect(commitGradient(off.ctl, { col: 0, row: 0 }, { col: 9, row: 0 })).toBe(false);
    expect(off.labels()).toEqual([]);
  });

  it('snaps to 45° with Shift and treats a drag of 4 px as a click that opens the gradient under it', () => {
    const r = gradientRig();
    r.stroke([at(0, 0), at(5, 1), at(9, 1)], { shift: true });
    const id = topLayer(r).id;
    expect(topLayer(r).gradient).toMatchObject({ end: { col: 9, row: 0 } });
    r.ctl.store.set({ gradientEditorTargetLayer: null });
    const [x, y] = at(3, 0);
    r.stroke([[x, y], [x + 4, y]]);
    expect(r.labels()).toEqual(['Added a gradient']);
    expect(r.ctl.store.get().gradientEditorTargetLayer).toBe(id);
    expect(r.doc.activeLayerId).toBe(id);
    expect(gradientLayerAt(r.doc.pattern, 3, 3)).toBe(id);
  });

  it('marks the start at the keyboard cursor with Enter and paints to the second', () => {
    const r = gradientRig();
    r.ctl.store.set({ cursor: { col: 0, row: 0 } });
    r.ctl.applyAtCursor();
    expect(r.labels()).toEqual([]);
    r.ctl.store.set({ cursor: { col: 9, row: 0 } });
    r.ctl.applyAtCursor();
    expect(r.labels()).toEqual(['Added a gradient']);
  });
});

describe('editing a gradient layer', () => {
  it('writes "Changed the gradient" only when the record changed, keeping the painted area', () => {
    const r = gradientRig();
    commitGradient(r.ctl, { col: 0, row: 0 }, { col: 9, row: 0 });
    const id = topLayer(r).id;
    const before = row0(topLayer(r));
    expect(editGradientLayer(r.ctl, id)).toBe(true);
    changeDraft(r.ctl, {});
    expect(r.labels()).toEqual(['Added a gradient']);
    changeDraft(r.ctl, { reverse: true });
    expect(r.labels()).toEqual(['Added a gradient', 'Changed the gradient']);
    expect(row0(topLayer(r))).toEqual([...before].reverse());
    expect(topLayer(r).gradient).toMatchObject({ reverse: true, start: { col: 0, row: 0 } });
    changeDraft(r.ctl, { steps: 3 }, { live: true });
    expect(r.labels()).toHaveLength(2);
  });

  it('opens on a double click with another tool, taking back what the first click painted', () => {
    const r = gradientRig();
    commitGradient(r.ctl, { col: 0, row: 0 }, { col: 9, row: 0 });
    const id = topLayer(r).id;
    r.ctl.setTool('draw');
    r.ctl.selectColor(1);
    r.stroke([at(3, 2)]);
    expect(r.labels()).toHaveLength(2);
    r.stroke([at(3, 2)]);
    expect(r.labels()).toEqual(['Added a gradient']);
    expect(r.ctl.store.get()).toMatchObject({ tool: 'gradient', gradientEditorTargetLayer: id });
  });
});
