import { describe, expect, it } from 'vitest';
import { layerStackOf, type GradientRecord, type StitchLayer } from '../../../src/core';
import { commitGradient, draftOf, editGradientLayer } from '../../../src/editor/tools/gradient';
import {
  addLineStop, dragLineMidpoint, dragLineStop, lineGeometry, moveLineEnd, projectOnLine, recolorSelectedStop, removeSelectedStop, selectLineStop,
} from '../../../src/editor/tools/gradient-line';
import { chart, rig } from './harness';

const grey = (v: number) => ({ r: v, g: v, b: v });
const twoStops = (): GradientRecord => ({
  name: 'Test', type: 'linear', steps: 5, blend: 'bands', stops: [{ location: 0, color: grey(0) }, { location: 1, color: grey(250) }],
});

/** A 10 × 4 chart with a gradient layer from (0,0) to (9,0), open for editing. */
function editingRig() {
  const r = rig({ pattern: chart({ cols: 10, rows: 4 }), props: { gradientsEnabled: true } });
  r.ctl.setTool('gradient');
  r.ctl.store.set({ gradientDraft: twoStops() });
  commitGradient(r.ctl, { col: 0, row: 0 }, { col: 9, row: 0 });
  const layers = () => layerStackOf(r.doc.pattern)!.layers;
  const layer = () => layers().at(-1) as StitchLayer & { gradient: GradientRecord };
  editGradientLayer(r.ctl, layer().id);
  return { ...r, layer, layers };
}

describe('the gradient line', () => {
  it('places handles at square centres and stops, midpoints along the line (mirrored when reversed)', () => {
    const r = editingRig();
    const geo = lineGeometry(r.ctl)!;
    expect(geo.start).toEqual({ x: 5, y: 5 });
    expect(geo.end).toEqual({ x: 95, y: 5 });
    expect(geo.stops.map((s) => s.x)).toEqual([5, 95]);
    expect(geo.midpoints).toEqual([{ x: 50, y: 5, gap: 0 }]);
    expect(projectOnLine(geo, 27.5, 25)).toEqual({ p: 0.25, off: 20 });
    r.ctl.store.set({ gradientDraft: { ...twoStops(), reverse: true, stops: [{ location: 0.2, color: grey(0) }, { location: 1, color: grey(250) }] } });
    expect(lineGeometry(r.ctl)!.stops.map((s) => s.x)).toEqual([77, 5]);
  });

  it('moves an end handle to a square: a preview while dragging, one "Changed the gradient" on release, nothing when dropped back', () => {
    const r = editingRig();
    expect(moveLineEnd(r.ctl, 'end', { col: 4, row: 0 }, true)).toBe(true);
    expect(r.labels()).toEqual(['Added a gradient']);
    moveLineEnd(r.ctl, 'end', { col: 4, row: 0 }, false);
    expect(r.labels()).toEqual(['Added a gradient', 'Changed the gradient']);
    expect(r.layer().gradient).toMatchObject({ end: { col: 4, row: 0 } });
    // Back onto the same square: the record is unchanged, so no step.
    moveLineEnd(r.ctl, 'end', { col: 4, row: 0 }, false);
    // Onto the other end: refused.
    expect(moveLineEnd(r.ctl, 'end', { col: 0, row: 0 }, false)).toBe(false);
    expect(r.labels()).toHaveLength(2);
    expect(r.layer().gradient).toMatchObject({ end: { col: 4, row: 0 } });
    // Off the chart (an arrow key at the edge): held to the nearest square on it.
    moveLineEnd(r.ctl, 'start', { col: -1, row: 7 }, false);
    expect(r.layer().gradient).toMatchObject({ start: { col: 0, row: 3 } });
  });

  it('adds a stop where the line is clicked, in the colour there, with midpoints reset; dragging keeps it inside its neighbours', () => {
    const r = editingRig();
    dragLineMidpoint(r.ctl, draftOf(r.ctl), 0, 0.25, false);
    expect(r.layer().gradient.midpoints).toEqual([{ location: 0.25 }]);
    const index = addLineStop(r.ctl, 0.5)!;
    expect(index).toBe(1);
    const g = r.layer().gradient;
    expect(g.midpoints).toBeUndefined();
    expect(g.stops.map((s) => s.location)).toEqual([0, 0.5, 1]);
    // At 0.5 with the midpoint at 0.25 the blend is 0.5 + 0.5 × 0.25 ÷ 0.75 of the way to 250.
    expect(g.stops[1]!.color).toEqual(grey(Math.round(250 * (0.5 + 0.5 * 0.25 / 0.75))));
    expect(r.ctl.store.get().gradientLineSelectedStop).toBe(1);
    dragLineStop(r.ctl, draftOf(r.ctl), 1, 1.2, 0, false);
    expect(r.layer().gradient.stops[1]!.location).toBeCloseTo(0.999, 9);
    expect(r.labels()).toEqual(['Added a gradient', 'Changed the gradient', 'Changed the gradient', 'Changed the gradient']);
  });

  it('removes a stop dragged more than 48 px off the line or by Delete, never below two', () => {
    const r = editingRig();
    addLineStop(r.ctl, 0.5);
    const base = draftOf(r.ctl);
    expect(dragLineStop(r.ctl, base, 1, 0.5, 48, true)).toBe(false);
    expect(dragLineStop(r.ctl, base, 1, 0.5, 49, true)).toBe(true);
    expect(r.layer().gradient.stops).toHaveLength(3);
    expect(dragLineStop(r.ctl, base, 1, 0.5, 49, false)).toBe(true);
    expect(r.layer().gradient.stops).toHaveLength(2);
    expect(r.ctl.store.get().gradientLineSelectedStop).toBeNull();
    expect(dragLineStop(r.ctl, draftOf(r.ctl), 0, 0, 200, false)).toBe(false);
    expect(r.layer().gradient.stops).toHaveLength(2);
    selectLineStop(r.ctl, 0);
    expect(removeSelectedStop(r.ctl)).toBe(false);
    addLineStop(r.ctl, 0.3);
    dragLineMidpoint(r.ctl, draftOf(r.ctl), 0, 0.1, false);
    expect(removeSelectedStop(r.ctl)).toBe(true);
    expect(r.layer().gradient.stops.map((s) => s.location)).toEqual([0, 1]);
    expect(r.layer().gradient.midpoints).toBeUndefined();
  });

  it('recolours the selected stop from the palette strip, and not once Escape has cleared the selection', () => {
    const r = editingRig();
    selectLineStop(r.ctl, 1);
    const entry = r.doc.pattern.palette[0]!;
    expect(recolorSelectedStop(r.ctl, entry.rgb)).toBe(true);
    expect(r.layer().gradient.stops[1]!.color).toEqual(entry.rgb);
    expect(r.labels().at(-1)).toBe('Changed the gradient');
    r.ctl.escape();
    expect(r.ctl.store.get().gradientLineSelectedStop).toBeNull();
    expect(recolorSelectedStop(r.ctl, grey(9))).toBe(false);
  });
});
