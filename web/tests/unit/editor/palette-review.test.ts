import { describe, expect, it } from 'vitest';
import { createPattern, LAYERS_KEY, LayerStack, layerStackOf, liveView, paletteEntry, type Layer, type Pattern } from '../../../src/core';
import { buildYarnLibrary } from '../../../src/yarn';
import { matchAllToLine } from '../../../src/editor/yarn-ops';
import { clearUnused, mergeInto, removeFromChart, usedKeys } from '../../../src/editor/palette-ops';
import { chart, rig } from './harness';

function withWords(keys: number[], settings: Record<string, unknown>, stamp: number[], pattern?: Pattern, props?: NonNullable<Parameters<typeof rig>[0]>['props']) {
  const p = pattern ?? chart({ keys });
  const layers: Layer[] = [
    { kind: 'stitch', id: 'L1', name: 'Layer 1', visible: true, locked: false, cells: p.cells.slice() },
    {
      kind: 'text', id: 'L2', name: 'Words', visible: true, locked: false,
      text: { font: { source: 'quillora', id: 'x', family: 'x' }, settings: { text: 'HI', sizeRows: 7, ...settings }, col: 0, row: 0, nameFollowsWords: true, render: { dx: 0, dy: 0, stamp: { cols: stamp.length, rows: 1, cells: new Uint16Array(stamp) } } },
    } as Layer,
  ];
  p.extensions[LAYERS_KEY] = liveView(new LayerStack(p.grid.cols, p.grid.rows, layers, 2));
  return rig({ pattern: p, props });
}
const words = (r: ReturnType<typeof rig>) => {
  const l = layerStackOf(r.doc.pattern)!.layers.find((x) => x.kind === 'text') as Extract<Layer, { kind: 'text' }>;
  return { key: l.text.settings.key, stamp: Array.from(l.text.render.stamp.cells) };
};
const wordSettings = (r: ReturnType<typeof rig>) => {
  const l = layerStackOf(r.doc.pattern)!.layers.find((x) => x.kind === 'text') as Extract<Layer, { kind: 'text' }>;
  const { key, accentKey, outlineKey, boxKey } = l.text.settings as unknown as Record<string, number | null | undefined>;
  return { key, accentKey, outlineKey, boxKey };
};

describe('merging a colour that words are stitched in', () => {
  it('recolours the words to the other colour instead of wiping them out', () => {
    const r = withWords([1, 2, 3], { key: 3 }, [3, 0, 3]);
    expect(mergeInto(r.ctl, 3, 2)).toBe(true);
    expect(paletteEntry(r.doc.pattern, 3)).toBeUndefined();
    expect(words(r)).toEqual({ key: 2, stamp: [2, 0, 2] });
  });

  it('matching every colour to a yarn line merges the words\' colour into its twin with them', () => {
    const library = buildYarnLibrary([{ id: 'soft', brand: 'Knotty', line: 'Soft', weight: 4, yards: 200, grams: 100, shades: [['Ocean', '123', '#1E4FA0', ''], ['Snow', '5', '#FAFAFA', '']] }]);
    const pattern = createPattern({
      craft: 'graphghan', cols: 4, rows: 4, id: 'c', now: new Date(0),
      palette: [
        { key: 1, name: 'Blue', abbrev: 'A', rgb: { r: 30, g: 80, b: 160 }, symbolId: '', order: 0 },
        { key: 2, name: 'Sea', abbrev: 'B', rgb: { r: 32, g: 82, b: 158 }, symbolId: '', order: 1 },
        { key: 3, name: 'Paper', abbrev: 'C', rgb: { r: 250, g: 250, b: 245 }, symbolId: '', order: 2 },
      ],
    });
    pattern.cells.fill(1, 0, 5);
    const r = withWords([], { key: 2 }, [2, 0, 2], pattern, { yarnLibrary: library });
    expect(matchAllToLine(r.ctl, 'soft')).toBe(true);
    expect(paletteEntry(r.doc.pattern, 2)).toBeUndefined();
    expect(words(r)).toEqual({ key: 1, stamp: [1, 0, 1] });
  });
});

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

describe('removing a colour from the chart that words use', () => {
  it.each([
    ['a box not stitched at this size', { key: 2, boxKey: 3 }, [2, 0, 2], { key: 2, boxKey: null }, [2, 0, 2]],
    ['an outline and an accent', { key: 2, outlineKey: 3, accentKey: 3 }, [3, 2, 3], { key: 2, outlineKey: null, accentKey: null }, [0, 2, 0]],
    ['the letters themselves', { key: 3 }, [3, 0, 3], { key: 0 }, [0, 0, 0]],
  ])('takes it out of %s and keeps the entry, as one step Undo brings back', (_what, settings, stamp, after, stampAfter) => {
    const r = withWords([1, 2, 3], settings, stamp);
    expect(usedKeys(r.doc.pattern).has(3)).toBe(true);
    const before = wordSettings(r);
    expect(removeFromChart(r.ctl, 3)).toBe(true);
    expect(r.labels().at(-1)).toBe('Removed c3 from the chart');
    expect(usedKeys(r.doc.pattern).has(3)).toBe(false);
    expect(paletteEntry(r.doc.pattern, 3)).toBeDefined();
    expect(wordSettings(r)).toMatchObject(after);
    expect(words(r).stamp).toEqual(stampAfter);
    r.doc.undo();
    expect(wordSettings(r)).toEqual(before);
    expect(words(r).stamp).toEqual(stamp);
  });
});
