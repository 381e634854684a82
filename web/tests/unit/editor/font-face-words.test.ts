import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import { FACE_WORDS_MAX_PX, faceWordsDrawing } from '../../../src/editor/font-face-words';
import { loadFontParser } from '../../../src/fonts/fontFile';
import { openOutlineFont, type OutlineLine } from '../../../src/fonts/outlineFont';

await loadFontParser();
const editable = new Uint8Array(readFileSync(new URL('../../fixtures/fonts/ofl-editable.ttf', import.meta.url)));

/** A face whose every line is one square glyph 600 units wide and 700 tall, standing on the baseline. */
const squareFace = (line?: (text: string) => OutlineLine) => ({
  unitsPerEm: 1000,
  capHeight: 700,
  layoutLine: line ?? ((text: string) => ({
    commands: [{ type: 'M' as const, x: 0, y: 0 }, { type: 'L' as const, x: 600, y: 0 }, { type: 'L' as const, x: 600, y: -700 }, { type: 'L' as const, x: 0, y: -700 }],
    advance: 600 * [...text].length,
    carets: [],
  })),
});

describe('words in a font’s own face', () => {
  it('stand capitals the asked pixels tall with the whole outline on the canvas', () => {
    const drawing = faceWordsDrawing(squareFace(), 'AB', 14)!;
    expect([drawing.width, drawing.height]).toEqual([Math.ceil(1200 * 0.02) + 2, 14 + 2]);
    expect(drawing.commands.map((c) => [c.x, c.y])).toEqual([[1, 15], [13, 15], [13, 1], [1, 1]]);
  });

  it('keep strokes that reach left of the pen and below the baseline', () => {
    const hanging = squareFace(() => ({ commands: [{ type: 'M', x: -100, y: 0 }, { type: 'Q', x1: 300, y1: 350, x: 500, y: -700 }], advance: 500, carets: [] }));
    const drawing = faceWordsDrawing(hanging, 'g', 7)!;
    expect(drawing.commands[0]).toEqual({ type: 'M', x: 1, y: 1 + 700 * 0.01 });
    expect(drawing.height).toBe(Math.ceil(1050 * 0.01) + 2);
  });

  it.each([
    ['blank words', squareFace(), '  '],
    ['a face that fails to lay out', squareFace(() => { throw new Error('broken glyph'); }), 'A'],
    ['no outline at all', squareFace(() => ({ commands: [], advance: 0, carets: [] })), 'A'],
    ['an outline that is not a number', squareFace(() => ({ commands: [{ type: 'M', x: Number.NaN, y: 0 }], advance: 1, carets: [] })), 'A'],
  ])('draw nothing for %s', (_name, face, words) => {
    expect(faceWordsDrawing(face, words)).toBeNull();
  });

  it('draw a real font’s words only from its first line, never wider than the cap', () => {
    const face = openOutlineFont(editable, { id: 'user:t' });
    const one = faceWordsDrawing(face, 'Emma')!;
    expect(one.height).toBeGreaterThanOrEqual(16);
    expect(one.commands.length).toBeGreaterThan(4);
    expect(faceWordsDrawing(face, 'Emma\nsecond line')).toEqual(one);
    expect(faceWordsDrawing(face, 'W'.repeat(400), 40)!.width).toBe(FACE_WORDS_MAX_PX);
  });

  it('lay out at most 120 characters of a name of megabytes, never cutting a pair in two', () => {
    const laid: string[] = [];
    const face = squareFace((text) => { laid.push(text); return { commands: [{ type: 'M', x: 0, y: 0 }, { type: 'L', x: 1, y: -700 }], advance: 600, carets: [] }; });
    faceWordsDrawing(face, '😀'.repeat(2_000_000));
    expect(laid).toEqual(['😀'.repeat(120)]);
  });
});
