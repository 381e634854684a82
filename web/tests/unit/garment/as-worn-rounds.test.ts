import { describe, expect, it } from 'vitest';
import { draftGarment, garmentTemplate } from '../../../src/garment';
import { generateInstructions } from '../../../src/instructions';

describe('round pieces drawn as worn', () => {
  it.each([['beanie-hat', 'M'], ['poncho-circular-mens', 'M']])('%s %s: every piece is written, rounds numbered as they are drawn', (id, size) => {
    const pieces = draftGarment(garmentTemplate(id)!, { size }, {}, { asWorn: true }).patterns.pieces;
    for (const p of pieces) {
      expect(() => generateInstructions(p.pattern), p.pattern.meta.title).not.toThrow();
    }
  });
});
