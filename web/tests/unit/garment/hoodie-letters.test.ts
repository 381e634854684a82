import { describe, expect, it } from 'vitest';
import { commonCheck, GARMENT_TEXT_US } from '../../../src/garment';
import { GLYPH_COLUMNS, GLYPH_ROWS, glyphOf, hasGlyphs } from '../../../src/garment/hoodie/glyphs';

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
