import { describe, expect, it } from 'vitest';
import { commonCheck, GARMENT_TEXT_US } from '../../../src/garment';
import { GLYPH_COLUMNS, GLYPH_ROWS, glyphOf, hasGlyphs } from '../../../src/garment/hoodie/glyphs';
import { letterPatches, letterScale, patchCells } from '../../../src/garment/hoodie/lettering';

describe('hoodie lettering characters', () => {
  it('holds a 5 × 7 glyph for A–Z and 0–9, a blank for the space, and nothing else', () => {
    for (const c of 'ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ') {
      const g = glyphOf(c)!;
      expect(g, c).toHaveLength(GLYPH_ROWS);
      for (const row of g) expect(row).toHaveLength(GLYPH_COLUMNS);
      expect(g.flat().some(Boolean), c).toBe(c !== ' ');
    }
    expect(glyphOf('A')!.map((r) => r.map((b) => (b ? 1 : 0)).join(''))).toEqual(['01110', '11011', '11011', '11111', '11011', '11011', '11011']);
    for (const c of ['a', 'É', '-', '__proto__', 'constructor', '']) expect(glyphOf(c), c).toBeNull();
  });

  it.each([
    ['a lower-case text, charted upper case', 'team 7', true],
    ['32 characters', 'A'.repeat(32), true],
    ['an empty text', '', true],
    ['an accented capital', 'É', false],
    ['a lower-case accent', 'josé', false],
    ['punctuation', 'NO. 1', false],
    ['an emoji', 'GO 🙂', false],
    ['a name every object inherits', 'constructor', true],
  ])('%s: %s', (_name, text, ok) => {
    expect(hasGlyphs(text)).toBe(ok);
    const answer = commonCheck({ size: 'M', letterHoodBack: text });
    expect(answer.errors.map((e) => [e.code, e.fields])).toEqual(ok ? [] : [['hoodieLetters', ['letterHoodBack']]]);
    if (!ok) expect(answer.errors[0]!.message).toBe(GARMENT_TEXT_US['issue.hoodieLetters']);
  });

  it('refuses 33 characters before looking at them', () => {
    expect(commonCheck({ size: 'M', letterSleeve: 'É'.repeat(33) }).errors.map((e) => e.code)).toEqual(['hoodieLetters']);
    expect(commonCheck({ size: 'M', letterChest: 'A'.repeat(33) }).errors.map((e) => e.code)).toEqual(['hoodieLetters']);
  });
});

describe('hoodie letter patches', () => {
  const gauge = { stitchesPer4in: 14, rowsPer4in: 16 };

  it('outlines the scaled fill with one cell all round', () => {
    const cells = patchCells(glyphOf('I')!, 2);
    expect([cells.length, cells[0]!.length]).toEqual([16, 12]);
    expect(cells[0]!.every((c) => c === 'letteringOutline' || c === null)).toBe(true);
    expect(cells[1]!.slice(1, 11).every((c) => c === 'letteringFill')).toBe(true);
    // Beside the thin stem of the I: outline next to the fill, nothing farther out.
    expect(cells[6]!.slice(0, 6)).toEqual([null, null, null, null, 'letteringOutline', 'letteringFill']);
    expect(cells.flat().filter((c) => c === 'letteringFill')).toHaveLength(4 * glyphOf('I')!.flat().filter(Boolean).length);
  });

  it('scales by the whole factor that fits, spaces patches 5p + 3 apart and centres them', () => {
    const r = letterPatches('chest', 'Go 7', { stitchesPer4in: 40, rowsPer4in: 48 });
    if (!r.ok) throw new Error(r.code);
    const columns = 100;
    const rows = 60;
    expect(r.scale).toBe(letterScale(columns, rows, 4));
    expect(r.scale).toBe(Math.min(Math.floor((columns - 11) / 20), Math.floor(58 / 7)));
    expect(r.patches.map((p) => [p.id, p.character, p.position])).toEqual([['hoodie_letter_chest_1', 'G', 1], ['hoodie_letter_chest_2', 'O', 2], ['hoodie_letter_chest_4', '7', 4]]);
    const pitch = 5 * r.scale + 3;
    expect(r.patches[1]!.at[0] - r.patches[0]!.at[0]).toBe(pitch);
    const span = 3 * pitch + 5 * r.scale + 2;
    expect(r.patches[0]!.at[0]).toBe(Math.floor((columns - span) / 2));
  });

  it.each([
    ['too many letters for the sleeve', 'sleeve', 'ABCDEFGH', gauge, 'hoodieLetteringOverflow'],
    ['a gauge finer than 60', 'chest', 'A', { stitchesPer4in: 61, rowsPer4in: 16 }, 'hoodieLetteringGauge'],
    ['a gauge coarser than 8', 'hood', 'A', { stitchesPer4in: 14, rowsPer4in: 7 }, 'hoodieLetteringGauge'],
    ['a character with no glyph', 'hoodBack', 'ÉTÉ', gauge, 'hoodieLetters'],
  ] as const)('refuses %s', (_name, area, text, g, code) => {
    expect(letterPatches(area, text, g)).toEqual({ ok: false, code });
  });
});
