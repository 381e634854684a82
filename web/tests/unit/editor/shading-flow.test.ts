import { describe, expect, it } from 'vitest';
import { createPattern, selectRect, setCells } from '../../../src/core';
import { applyRegionShading, shadingOf, startRegionShading, planRegionShading } from '../../../src/editor/tools/region-shading';
import { cellsOf, rig } from './harness';

function redPatch(extraNames: string[] = []) {
  const names = ['Red', 'White', 'Navy', ...extraNames];
  const rgbs = [{ r: 200, g: 40, b: 40 }, { r: 255, g: 255, b: 255 }, { r: 20, g: 20, b: 90 }];
  const pattern = createPattern({
    craft: 'graphghan', cols: 14, rows: 14, id: 'chart', now: new Date(0),
    palette: names.map((name, i) => ({ key: i + 1, name, abbrev: String.fromCharCode(65 + i), rgb: rgbs[i] ?? { r: 250, g: 200 - i, b: 200 }, symbolId: '', order: i })),
  });
  pattern.cells.fill(2);
  for (let r = 1; r < 13; r++) for (let c = 1; c < 13; c++) pattern.cells[r * 14 + c] = 1;
  return pattern;
}

function started(extraNames: string[] = []) {
  const r = rig({ pattern: redPatch(extraNames) });
  r.doc.setSelection(selectRect(1, 1, 12, 12, 14, 14));
  expect(startRegionShading(r.ctl)).toBe(true);
  return r;
}

describe('Enhance in the editor', () => {
  it('asks for a selection first', () => {
    const r = rig({ pattern: redPatch() });
    expect(startRegionShading(r.ctl)).toBe(false);
    expect(r.toasts.at(-1)?.message).toBe('Select an area first.');
  });

  it('names the new tones after their colour, applies them and the squares as one "Enhance" edit, and undo takes all back', () => {
    const r = started();
    const review = shadingOf(r.ctl)!;
    expect(Object.values(review.names).sort()).toEqual(['Red dark', 'Red light']);
    const before = cellsOf(r.doc);
    expect(applyRegionShading(r.ctl)).toBe(true);
    expect(r.labels()).toEqual(['Enhance']);
    expect(r.doc.pattern.palette.map((e) => e.name).sort()).toEqual(['Navy', 'Red', 'Red dark', 'Red light', 'White']);
    expect(cellsOf(r.doc).some((k) => k > 3)).toBe(true);
    expect(r.toasts.at(-1)?.message).toBe('Enhanced in one step');
    r.ctl.undo();
    expect(cellsOf(r.doc)).toEqual(before);
    expect(r.doc.pattern.palette).toHaveLength(3);
  });

  it('makes a name unique when the palette already has it: "Red light 2"', () => {
    const r = started(['Red light']);
    expect(Object.values(shadingOf(r.ctl)!.names)).toContain('Red light 2');
  });

  it('a layer or square change before Apply writes nothing and says so in Enhance\'s own words', () => {
    const r = started();
    const plan = shadingOf(r.ctl)!.plan;
    expect(plan).not.toBeNull();
    // The review is cancelled by the change itself; a plan kept from before must not be written either.
    const kept = shadingOf(r.ctl)!;
    r.ctl.perform(setCells([0], 1), 'Draw');
    expect(shadingOf(r.ctl)).toBeNull();
    r.ctl.store.set({ regionShading: kept });
    expect(applyRegionShading(r.ctl)).toBe(false);
    expect(r.labels()).toEqual(['Draw']);
    expect(r.toasts.at(-1)?.message).toBe('Your chart changed while Enhance was looking. Nothing was written — press Enhance again.');
    planRegionShading(r.ctl);
  });
});
