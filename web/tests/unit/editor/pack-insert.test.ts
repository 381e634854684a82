import { describe, expect, it } from 'vitest';
import type { PaletteEntry } from '../../../src/core';
import type { StitchFont } from '../../../src/lettering';
import { cutTyped, fillTextSlots, slotWords } from '../../../src/editor/clip-art/pack-words';
import { packArtToBlock, PackInsertError } from '../../../src/editor/clip-art/pack-block';
import type { PackColour, PackSize, PackTextSlot } from '../../../src/store';

// Every letter one square, no gap between letters, a space one square wide.
const dotFont: StitchFont = {
  id: 'dots', name: 'Dots', description: '', height: 1, baseline: 1, tracking: 0, leading: 0, spaceWidth: 1, fallback: '',
  glyphs: Object.fromEntries([...'abcdefgh'].map((ch) => [ch, { width: 1, rows: ['#'] }])),
};

const colour = (r: number, g: number, b: number, name = 'c'): PackColour => ({
  hex: `#${[r, g, b].map((v) => v.toString(16).padStart(2, '0')).join('')}`, name, rgb: { r, g, b },
});

function logoSize(cols: number, rows: number, fill: number, palette: PackColour[]): PackSize {
  const d = { palette, cells: new Uint8Array(cols * rows).fill(fill) };
  return { cols, rows, full: d, simple: d };
}

const slot = (over: Partial<PackTextSlot>): PackTextSlot => ({
  id: 's', label: 'Words', sizeIndex: 0, x: 0, y: 0, w: 6, h: 3, maxChars: 10, align: 'center', ...over,
});

describe('lettering words into text slots', () => {
  it('keeps maxChars letters as typed: "ab cd" at 3 keeps "ab c"', () => {
    expect(cutTyped('ab cd', 3)).toBe('ab c');
    expect(slotWords(' a\tb\nc ', 2)).toBe('a b');
  });

  const grey = colour(128, 128, 128);
  it.each([
    ['fits only at scale 3', 'ab', slot({}), { state: 'ok', scale: 3, shrunk: true, missing: [] }],
    ['fits at 6 without shrinking', 'a', slot({ w: 6, h: 6 }), { state: 'ok', scale: 6, shrunk: false, missing: [] }],
    ['fits nowhere: counts the letters that fit at 1', 'abc defgh', slot({}), { state: 'tooBig', fits: 5 }],
    ['empty words', '   ', slot({}), { state: 'empty' }],
  ])('%s', (_name, words, s, expected) => {
    const size = logoSize(8, 8, 0, [grey, colour(0, 0, 0)]);
    const filled = fillTextSlots(size, 'full', [s], 0, { s: words }, dotFont);
    expect(filled.slots.s).toEqual(expected);
    expect(filled.ready).toBe(expected.state !== 'tooBig');
  });

  it('centres the words in the colour of highest contrast, the lower index on a tie', () => {
    const white = colour(255, 255, 255);
    const size = logoSize(6, 3, 0, [colour(0, 0, 0), white, white]);
    const filled = fillTextSlots(size, 'full', [slot({ w: 6, h: 3 })], 0, { s: 'a' }, dotFont);
    // "a" at scale 3 is 3 × 3, placed at column 1 of 6.
    expect(Array.from(filled.cells.slice(0, 6))).toEqual([0, 1, 1, 1, 0, 0]);
    expect(size.full.cells.every((v) => v === 0)).toBe(true);
  });

  it('takes colour 0 for a box with no stitch and leaves other sizes\' slots alone', () => {
    const size = logoSize(4, 1, 255, [colour(10, 10, 10), colour(250, 250, 250)]);
    const filled = fillTextSlots(size, 'full', [slot({ w: 4, h: 1, align: 'left' }), slot({ id: 'other', sizeIndex: 1 })], 0, { s: 'ab' }, dotFont);
    expect(Array.from(filled.cells)).toEqual([0, 0, 255, 255]);
    expect(filled.slots.other).toBeUndefined();
  });
});

describe('a pack drawing as a floating block', () => {
  const chart: PaletteEntry[] = [
    { key: 7, name: 'Chart red', abbrev: 'R', rgb: { r: 200, g: 0, b: 0 }, symbolId: 'x', order: 0 },
  ];

  it('places colours very close to a chart colour with it, two of them sharing one key, with a mask for empty cells', () => {
    const drawing = { palette: [colour(201, 0, 0, 'Red'), colour(0, 0, 200, 'Blue'), colour(199, 1, 0, 'Red 2')], cells: Uint8Array.from([0, 1, 2, 255]) };
    const block = packArtToBlock(drawing, 2, 2, chart);
    expect(Array.from(block.cells)).toEqual([1, 2, 1, 0]);
    expect(Array.from(block.mask!)).toEqual([1, 1, 1, 0]);
    expect(block.palette.map((e) => [e.key, e.name, e.symbolId === ''])).toEqual([[1, 'Chart red', false], [2, 'Blue', false]]);
    expect(block.palette[0]!.symbolId).toBe('x');
  });

  it('gives no mask when every cell is stitched, and refuses a drawing of the wrong length', () => {
    const drawing = { palette: [colour(0, 200, 0)], cells: Uint8Array.from([0, 0]) };
    expect(packArtToBlock(drawing, 2, 1, chart).mask).toBeUndefined();
    expect(() => packArtToBlock(drawing, 2, 2, chart)).toThrow(PackInsertError);
  });
});
