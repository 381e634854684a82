import { describe, expect, it } from 'vitest';
import { draftGarment, garmentTemplate } from '../../../src/garment';
import { generateInstructions, instructionsText } from '../../../src/instructions';

const piecesOf = (id: string, size: string, asWorn: boolean) => draftGarment(garmentTemplate(id)!, { size }, {}, { asWorn }).patterns.pieces;

describe('drafted pieces as the wording writes them', () => {
  it.each([['beanie-hat', 'M'], ['poncho-circular-mens', 'M']])('%s %s drawn as worn: every piece is written, rounds numbered as they are drawn', (id, size) => {
    for (const p of piecesOf(id, size, true)) {
      expect(() => generateInstructions(p.pattern), p.pattern.meta.title).not.toThrow();
    }
  });

  it.each([false, true])('a beanie brim (as worn: %s) is a rib joined to the body as it goes, every body stitch joined once', (asWorn) => {
    const brim = piecesOf('beanie-hat', 'M', asWorn).find((p) => p.pattern.meta.title.endsWith('Brim'))!;
    const rows = instructionsText(generateInstructions(brim.pattern)).split('\n').filter((l) => /^Row \d+/.test(l));
    const joins = rows.map((l) => Number(/each of the next (\d+) body sts/.exec(l)?.[1] ?? 0));
    expect(joins.filter((_, i) => i % 2 === 0).every((n) => n === 0)).toBe(true);
    expect(joins.filter((_, i) => i % 2 === 1).every((n) => n >= 1 && n <= 3)).toBe(true);
    expect(joins.reduce((a, b) => a + b, 0)).toBe(72);
  });
});
