import { describe, expect, it } from 'vitest';
import { extensionEdit, updatePaletteEntry } from '../../../src/core';
import { readColorways, runColorwayOp, turnHue, MAX_COLORWAYS } from '../../../src/editor/colorways';
import { COLORWAYS_KEY } from '../../../src/editor/palette-ops';
import { rig } from './harness';

const palette = (r: ReturnType<typeof rig>) => structuredClone(r.doc.pattern.palette);
const state = (r: ReturnType<typeof rig>) => readColorways(r.doc.pattern);

describe('colorways', () => {
  it('switching away and back restores the palette exactly, yarn included; a field the colorway lacks is removed', () => {
    const r = rig();
    r.doc.execute(updatePaletteEntry(1, { yarn: { brand: 'Wool Co', colorName: 'Rust' }, nameAuto: true }));
    const original = palette(r);
    expect(runColorwayOp(r.ctl, { kind: 'add' })).toBeNull();
    expect(state(r).colorways.map((c) => [c.id, c.name])).toEqual([['original', 'Original'], ['colorway-2', 'Colorway']]);
    expect(state(r).activeId).toBe('colorway-2');
    r.doc.execute(updatePaletteEntry(1, { rgb: { r: 1, g: 2, b: 3 }, yarn: undefined, name: 'Blue' }));
    expect(runColorwayOp(r.ctl, { kind: 'switch', id: 'original' })).toBeNull();
    expect(r.doc.pattern.palette).toEqual(original);
    expect(runColorwayOp(r.ctl, { kind: 'switch', id: 'colorway-2' })).toBeNull();
    expect(r.doc.pattern.palette[0]).toMatchObject({ name: 'Blue', rgb: { r: 1, g: 2, b: 3 } });
    expect(r.doc.pattern.palette[0]!.yarn).toBeUndefined();
    expect(r.labels().slice(-2)).toEqual(['Switch colorway', 'Switch colorway']);
    r.ctl.undo();
    expect(r.doc.pattern.palette).toEqual(original);
  });

  it('deleting the active one activates the one in its place and applies it; the last one cannot go', () => {
    const r = rig();
    runColorwayOp(r.ctl, { kind: 'add' });
    r.doc.execute(updatePaletteEntry(2, { rgb: { r: 9, g: 9, b: 9 } }));
    runColorwayOp(r.ctl, { kind: 'add' });
    runColorwayOp(r.ctl, { kind: 'switch', id: 'colorway-2' });
    expect(runColorwayOp(r.ctl, { kind: 'delete', id: 'colorway-2' })).toBeNull();
    expect(state(r).activeId).toBe('colorway-3');
    expect(r.doc.pattern.palette[1]!.rgb).toEqual({ r: 9, g: 9, b: 9 });
    runColorwayOp(r.ctl, { kind: 'delete', id: 'colorway-3' });
    expect(state(r).activeId).toBe('original');
    expect(runColorwayOp(r.ctl, { kind: 'delete', id: 'original' })).toBe('A chart always needs at least one colorway.');
  });

  it('refuses the 61st, an empty name, an unknown id and a repeated id in a reorder; suggests with the hue turned', () => {
    const r = rig();
    for (let i = 1; i < MAX_COLORWAYS; i++) expect(runColorwayOp(r.ctl, { kind: 'suggest' })).toBeNull();
    expect(state(r).colorways.map((c) => c.name).slice(0, 4)).toEqual(['Original', 'Suggested', 'Suggested 2', 'Suggested 3']);
    expect(state(r).activeId).toBe('original');
    expect(runColorwayOp(r.ctl, { kind: 'add' })).toBe('This chart already has the most colorways it can hold.');
    expect(runColorwayOp(r.ctl, { kind: 'rename', id: 'original', name: '   ' })).toBe('A colorway needs a name.');
    expect(runColorwayOp(r.ctl, { kind: 'rename', id: 'nope', name: 'x' })).toBe('Unknown colorway id nope.');
    expect(runColorwayOp(r.ctl, { kind: 'rename', id: 'original', name: ` ${'n'.repeat(80)} ` })).toBeNull();
    expect(state(r).colorways[0]!.name).toBe('n'.repeat(60));
    expect(runColorwayOp(r.ctl, { kind: 'reorder', ids: ['colorway-2', 'colorway-2'] })).toBe("Couldn't make that change to the colorways.");
    expect(runColorwayOp(r.ctl, { kind: 'reorder', ids: ['colorway-3', 'colorway-2'] })).toBeNull();
    expect(state(r).colorways.slice(0, 3).map((c) => c.id)).toEqual(['colorway-3', 'colorway-2', 'original']);
    expect(turnHue({ r: 255, g: 0, b: 0 }, 40)).toEqual({ r: 255, g: 170, b: 0 });
    expect(state(r).colorways.find((c) => c.id === 'colorway-2')!.colors['1']!.rgb).toEqual(turnHue({ r: 40, g: 0, b: 0 }, 40));
  });

  it('reads a hostile record without throwing: inherited names, 10,000 entries, bad colours, an unknown active id', () => {
    const r = rig();
    const many = Array.from({ length: 10_000 }, (_, i) => ({ id: `c${i}`, name: `C ${i}`, colors: {} }));
    const hostile = JSON.parse('{"__proto__": {"polluted": 1}, "1": {"name": "x", "abbrev": "", "rgb": {"r": 1, "g": 2, "b": 3}}}');
    r.doc.execute(extensionEdit('t', 't', () => ({
      [COLORWAYS_KEY]: { version: 1, activeId: 'missing', colorways: [{ id: 'h', name: 'H', colors: hostile }, { id: 'bad', name: 'B', colors: { 1: { name: 'x' } } }, ...many] },
    })));
    const s = readColorways(r.doc.pattern);
    expect(s.colorways).toHaveLength(MAX_COLORWAYS);
    expect(s.colorways[0]!.id).toBe('c0');
    expect(s.activeId).toBe('c0');
    expect(({} as Record<string, unknown>).polluted).toBeUndefined();
    r.doc.execute(extensionEdit('t', 't', () => ({ [COLORWAYS_KEY]: { version: 2, activeId: 'a', colorways: [] } })));
    expect(readColorways(r.doc.pattern)).toMatchObject({ activeId: 'original', implicit: true });
  });
});
