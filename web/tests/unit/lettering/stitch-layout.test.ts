import { describe, expect, it } from 'vitest';
import { renderLettering, PLAIN_LETTERING } from '../../../src/fonts/renderLettering';
import { caretGeometry, glyphTable, layoutStitchFont, stitchFonts, stitchSource, type StitchFont } from '../../../src/lettering';
import { layoutRows } from './helpers';

/** A 2-row font: "A" 2 wide, "b" 1 wide with the second colour, "?" the fallback. */
function tinyFont(over: Partial<StitchFont> = {}): StitchFont {
  const glyphs = glyphTable();
  glyphs.A = { width: 2, rows: ['##', '#.'] };
  glyphs.b = { width: 1, rows: ['o', 'o'] };
  glyphs['?'] = { width: 1, rows: ['#', '.'] };
  return { id: 't', name: 'T', description: '', height: 2, baseline: 1, tracking: 1, leading: 1, spaceWidth: 2, glyphs, fallback: '?', ...over };
}

const plain = { letterSpacing: 0, lineSpacing: 0, align: 'left' as const };

describe('layoutStitchFont', () => {
  it.each([
    { name: 'own glyph then tracking', text: 'Ab', rows: ['##.o', '#..o'], missing: [] },
    { name: 'lower case finds the capital', text: 'a', rows: ['##', '#.'], missing: [] },
    { name: 'upper case finds the lower case', text: 'B', rows: ['o', 'o'], missing: [] },
    { name: 'a missing letter draws the fallback and is listed once', text: 'zz', rows: ['#.#', '...'], missing: ['z'] },
    { name: 'a space is its width plus tracking either side', text: 'A A', rows: ['##....##', '#.....#.'], missing: [] },
  ])('$name', ({ text, rows, missing }) => {
    const l = layoutStitchFont(tinyFont(), 1, { ...plain, text });
    expect(layoutRows(l)).toEqual(rows);
    expect(l.missing).toEqual(missing);
  });

  it('skips a missing letter when the font has no fallback, and still lists it', () => {
    const l = layoutStitchFont(tinyFont({ fallback: '' }), 1, { ...plain, text: 'AzA' });
    expect(layoutRows(l)).toEqual(['##.##', '#..#.']);
    expect(l.missing).toEqual(['z']);
  });

  it('scales glyph cells and space by whole k while tracking and letter spacing stay unscaled', () => {
    const l = layoutStitchFont(tinyFont(), 2.7, { ...plain, text: 'AA', letterSpacing: 1.4 });
    // k = 2: each glyph 4 wide, gap = tracking 1 + round(1.4) = 2.
    expect(layoutRows(l)).toEqual(['####..####', '####..####', '##....##..', '##....##..']);
  });

  it('aligns lines within the widest and separates them by leading plus line spacing', () => {
    const text = 'AAA\nA';
    const rowsOf = (align: 'left' | 'center' | 'right') => layoutRows(layoutStitchFont(tinyFont(), 1, { ...plain, text, align, lineSpacing: 1 }));
    expect(rowsOf('center')).toEqual(['##.##.##', '#..#..#.', '........', '........', '...##...', '...#....']);
    expect(rowsOf('right').slice(4)).toEqual(['......##', '......#.']);
  });

  it('justifies every line but the last, the first gaps taking the leftover cells', () => {
    // Line 1 "A A A" is 2+1+2+1+2+1+2+1+2 = 14 wide; line 0 "A A A A" must stretch... use a shorter line 0.
    const l = layoutStitchFont(tinyFont(), 1, { ...plain, align: 'justify', text: 'A A A\nAAAAAA\nA A' });
    const rows = layoutRows(l);
    // Widest is "AAAAAA" = 6 × 2 + 5 = 17. "A A A" is 2+1+2+1+2+1+2+1+2 = 14: 3 extra over 2 gaps → 2 then 1.
    expect(rows[0]).toBe('##......##.....##');
    // The last line keeps its natural width.
    expect(rows[6]).toBe('##....##.........');
  });
});

describe('stitch lettering through the engine', () => {
  it('letters at a whole multiple of the height and reports the font as exact', () => {
    const font = stitchFonts.byId(stitchFonts.defaultId)!;
    const r = renderLettering(stitchSource(font), { ...PLAIN_LETTERING, text: 'I', sizeRows: 15, key: 3 }, { cellAspect: 1 }, { col: 0, row: 0 });
    // round(15 / 7) = 2: the "I" of 3 × 6 drawn cells becomes 6 × 12.
    expect([r.stamp.cols, r.stamp.rows, r.exact, r.threshold]).toEqual([6, 12, true, null]);
    expect(new Set(Array.from(r.stamp.cells))).toEqual(new Set([0, 3]));
  });

  it('lists the two built-in fonts, the 7-row default first', () => {
    expect(stitchFonts.list.map((f) => f.height)).toEqual([7, 5]);
    expect(stitchFonts.defaultId).toBe(stitchFonts.list[0]!.id);
  });
});

describe('caretGeometry', () => {
  const carets = (text: string, over: Partial<StitchFont> = {}, align: 'left' | 'center' = 'left') =>
    caretGeometry(tinyFont(over), 1, { ...plain, align, text }).carets.map((c) => [c.index, c.line, c.col]);

  it.each([
    // A is 2 wide, b 1, a space 2, tracking 1 between items.
    { name: 'letters and a space', text: 'Ab A', over: {}, want: [[0, 0, 0], [1, 0, 3], [2, 0, 5], [3, 0, 8], [4, 0, 10]] },
    { name: 'a letter left out takes no room', text: 'AzA', over: { fallback: '' }, want: [[0, 0, 0], [1, 0, 3], [2, 0, 3], [3, 0, 5]] },
    { name: 'no stop inside a surrogate pair', text: 'A😀', over: { fallback: '' }, want: [[0, 0, 0], [1, 0, 2], [3, 0, 2]] },
    { name: 'a carriage return keeps no place', text: 'A\r\nb', over: {}, want: [[0, 0, 0], [1, 0, 2], [2, 0, 2], [3, 1, 0], [4, 1, 1]] },
  ])('$name', ({ text, over, want }) => {
    expect(carets(text, over)).toEqual(want);
  });

  it('gives each line its box, centred lines shifted with their carets', () => {
    const g = caretGeometry(tinyFont(), 1, { ...plain, align: 'center', text: 'AbA\nb' });
    // Pitch is the height 2 plus leading 1.
    expect(g.lines).toEqual([{ start: 0, end: 3, col: 0, row: 0, cols: 7, rows: 2 }, { start: 4, end: 5, col: 3, row: 3, cols: 1, rows: 2 }]);
    expect(g.carets.filter((c) => c.line === 1).map((c) => c.col)).toEqual([3, 4]);
  });
});
