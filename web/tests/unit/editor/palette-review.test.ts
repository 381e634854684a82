import { describe, expect, it } from 'vitest';
import { LAYERS_KEY, LayerStack, layerStackOf, liveView, paletteEntry, type Layer } from '../../../src/core';
import { clearUnused } from '../../../src/editor/palette-ops';
import { chart, rig } from './harness';

describe('clearing unused colours', () => {
  it('keeps a colour a text layer names in its settings but has not stitched, and clears the rest', () => {
    const p = chart({ keys: [1, 2, 3, 4, 5] });
    const layers: Layer[] = [
      { kind: 'stitch', id: 'L1', name: 'Layer 1', visible: true, locked: false, cells: p.cells.slice() },
      {
        kind: 'text', id: 'L2', name: 'Words', visible: true, locked: false,
        text: { font: { source: 'quillora', id: 'x', family: 'x' }, settings: { text: 'HI', sizeRows: 7, key: 2, boxKey: 3 }, col: 0, row: 0, nameFollowsWords: true, render: { dx: 0, dy: 0, stamp: { cols: 1, rows: 1, cells: new Uint16Array([2]) } } },
      } as Layer,
    ];
    p.extensions[LAYERS_KEY] = liveView(new LayerStack(10, 10, layers, 2));
    const r = rig({ pattern: p });
    expect(clearUnused(r.ctl)).toBe(2);
    expect(paletteEntry(r.doc.pattern, 3)).toBeDefined();
    expect(paletteEntry(r.doc.pattern, 2)).toBeDefined();
    expect(paletteEntry(r.doc.pattern, 4)).toBeUndefined();
    expect(paletteEntry(r.doc.pattern, 5)).toBeUndefined();
    expect(layerStackOf(r.doc.pattern)!.layers).toHaveLength(2);
  });
});
