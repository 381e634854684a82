// "Remove from chart", merging and clearing unused colours with words whose
// effects (outline, shadow, inner shading, banded fill) name colours of their own.
import { describe, expect, it } from 'vitest';
import { LAYERS_KEY, LayerStack, layerStackOf, liveView, paletteEntry, type Layer } from '../../../src/core';
import { clearUnused, mergeInto, removeFromChart, usedKeys } from '../../../src/editor/palette-ops';
import { chart, rig } from './harness';

const font = { source: 'quillora', id: 'x', family: 'x' };
const words = (id: string, settings: Record<string, unknown>, stamp: number[], shown = true): Layer => ({
  kind: 'text', id, name: id, visible: shown, locked: !shown,
  text: { font, settings: { text: 'HI', sizeRows: 7, ...settings }, col: 1, row: 1, nameFollowsWords: true, render: { dx: 0, dy: 0, stamp: { cols: stamp.length, rows: 1, cells: new Uint16Array(stamp) } } },
} as Layer);

function layered(layers: (cells: Uint16Array) => Layer[]) {
  const p = chart({ keys: [1, 2, 3, 4] });
  p.cells.fill(3, 0, 4);
  p.cells.fill(2, 4, 8);
  const list = layers(p.cells);
  const stack = new LayerStack(p.grid.cols, p.grid.rows, list, list.length);
  p.cells.set(stack.composite());
  p.extensions[LAYERS_KEY] = liveView(stack);
  return rig({ pattern: p });
}

describe('removing a colour that the words\' effects name', () => {
  // The words' effects name colours of their own (outline, shadow and its soft edge, inner shading, the banded
  // fill); drawn again (the words edited, the font loaded), they stamp whatever colour their settings still name.
  const effectCases = [
    ['an effects outline', { outline: { enabled: true, key: 3, width: 1, position: 'outside', corners: 'square' } }],
    ['a shadow', { shadow: { enabled: true, key: 3, direction: 'se', distance: 1, soft: false, softKey: 0 } }],
    ['a soft shadow\'s edge', { shadow: { enabled: true, key: 2, direction: 'se', distance: 1, soft: true, softKey: 3 } }],
    ['inner shading', { innerShading: { enabled: true, highlightKey: 3, shadeKey: 2 } }],
    ['a banded fill', { fill: { keys: [2, 3], direction: 'vertical' } }],
  ] as const;
  const effectsOf = (r: ReturnType<typeof rig>) => JSON.stringify((layerStackOf(r.doc.pattern)!.layers[1] as Extract<Layer, { kind: 'text' }>).text.settings.effects);
  const namesThree = /"(?:key|softKey|highlightKey|shadeKey)":3\b|"keys":\[[^\]]*\b3\b/;

  it.each(effectCases)('leaves no word naming it in %s, and Undo gives the effect its colour back', (_what, effects) => {
    const r = layered((cells) => [
      { kind: 'stitch', id: 'L1', name: 'Layer 1', visible: true, locked: false, cells: cells.slice() },
      words('W1', { key: 2, effects }, [2, 3, 2]),
    ]);
    const before = effectsOf(r);
    expect(removeFromChart(r.ctl, 3)).toBe(true);
    expect(effectsOf(r)).not.toMatch(namesThree);
    expect(usedKeys(r.doc.pattern).has(3)).toBe(false);
    r.doc.undo();
    expect(effectsOf(r)).toBe(before);
  });

  it.each(effectCases)('clearing unused colours keeps one only %s of the words names', (_what, effects) => {
    const r = layered((cells) => [
      { kind: 'stitch', id: 'L1', name: 'Layer 1', visible: true, locked: false, cells: cells.map((v) => (v === 3 ? 2 : v)) },
      words('W1', { key: 2, effects }, [2, 0, 2]),
    ]);
    clearUnused(r.ctl);
    expect(paletteEntry(r.doc.pattern, 3)).toBeDefined();
    expect(paletteEntry(r.doc.pattern, 4)).toBeUndefined();
  });

  it.each(effectCases)('merging it into another colour moves %s to that colour, leaving no key behind', (_what, effects) => {
    const r = layered((cells) => [
      { kind: 'stitch', id: 'L1', name: 'Layer 1', visible: true, locked: false, cells: cells.slice() },
      words('W1', { key: 2, effects }, [2, 3, 2]),
    ]);
    const before = effectsOf(r);
    expect(mergeInto(r.ctl, 3, 4)).toBe(true);
    expect(paletteEntry(r.doc.pattern, 3)).toBeUndefined();
    expect(effectsOf(r)).toBe(before.replace(/(:|\[|,)3\b/g, '$14'));
  });
});
