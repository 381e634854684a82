import { describe, expect, it } from 'vitest';
import { createPattern, layerStackOf, LAYERS_KEY, LayerStack, liveView, rescale, FONTS_KEY, type Layer, type Pattern } from '../../../src/core';
import { stitchFonts, textRescaling, type StitchFont } from '../../../src/lettering';

const palette = [1, 2].map((key) => ({ key, name: `c${key}`, abbrev: String(key), rgb: { r: key * 60, g: 0, b: 0 }, symbolId: '', order: key - 1 }));
const block = stitchFonts.list.find((f) => f.height === 7)!;

function chartWithWords(font: { source: string; id: string }, sizeRows: number, carried?: StitchFont): Pattern {
  const p = createPattern({ craft: 'crossStitch', cols: 60, rows: 40, palette, now: new Date(0) });
  const layers: Layer[] = [
    { kind: 'stitch', id: 'L1', name: 'Layer 1', visible: true, locked: false, cells: p.cells.slice() },
    {
      kind: 'text', id: 'L2', name: 'HI', visible: true, locked: false,
      text: { font: { ...font, family: 'x' }, settings: { text: 'HI', sizeRows, key: 1 }, col: 4, row: 4, nameFollowsWords: true, render: { dx: 0, dy: 0, stamp: { cols: 1, rows: 1, cells: new Uint16Array([1]) } } },
    },
  ];
  p.extensions[LAYERS_KEY] = liveView(new LayerStack(60, 40, layers, 2));
  if (carried) p.extensions[FONTS_KEY] = { version: 1, fonts: [carried] };
  return p;
}
const textOf = (p: Pattern) => (layerStackOf(p)!.layers.find((l) => l.kind === 'text') as Extract<Layer, { kind: 'text' }>).text;

describe('rescaling placed words', () => {
  it('restitches a built-in stitch font at the new size', () => {
    const source = chartWithWords({ source: 'quillora', id: block.id }, 7);
    const answer = rescale(source, { cols: 120, rows: 80 }, textRescaling(source, null));
    expect(answer.text[0]).toMatchObject({ how: 'restitched', newSizeRows: 14, tooSmall: false, minRows: 7 });
    const atSeven = textRescaling(source, null).relayText!(textOf(source), 7)!.stamp;
    // Letters drawn twice as big; the gap between them is not scaled.
    expect(textOf(answer.pattern).render.stamp).toMatchObject({ cols: atSeven.cols * 2 - block.tracking, rows: atSeven.rows * 2 });
  });

  it('reports a stitch font below its own height as too small', () => {
    const source = chartWithWords({ source: 'quillora', id: block.id }, 14);
    const answer = rescale(source, { cols: 15, rows: 10 }, textRescaling(source, null));
    expect(answer.text[0]).toMatchObject({ newSizeRows: 4, tooSmall: true, minRows: 7 });
  });

  it('letters a user font the chart carries, and resamples an outline font that is not loaded', () => {
    const mine = { ...structuredClone(block), id: 'font.mine', name: 'Mine' };
    const carried = chartWithWords({ source: 'yours', id: 'font.mine' }, 7, mine);
    expect(rescale(carried, { cols: 120, rows: 80 }, textRescaling(carried, null)).text[0]!.how).toBe('restitched');

    const outline = chartWithWords({ source: 'google', id: 'google:Lato' }, 12);
    const fonts = { outlineFace: () => null, readableRows: () => 10 };
    expect(rescale(outline, { cols: 30, rows: 20 }, textRescaling(outline, fonts)).text[0]).toMatchObject({ how: 'resampled', newSizeRows: 6, tooSmall: true, minRows: 10 });
  });
});
