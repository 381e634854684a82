import { describe, expect, it } from 'vitest';
import { CATALOGUE, draftGarment, garmentTemplate, writtenVersusDrafted } from '../../../src/garment';
import { generateInstructions, instructionsText, PATTERN_MAKER_KEY } from '../../../src/instructions';

/**
 * First, middle and last offered size of every available family. The
 * smallest child's circular poncho is left out: its prefilled measurements do
 * not pass the neck-opening check, so it has no draft to write.
 */
const CASES = CATALOGUE.filter((e) => e.status === 'available' && garmentTemplate(e.id)).flatMap((e) => {
  const sizes = [...new Set([e.sizes[0]!, e.sizes[Math.floor(e.sizes.length / 2)]!, e.sizes[e.sizes.length - 1]!])];
  return sizes.map((size): [string, string] => [e.id, size]).filter(([id, size]) => !(id === 'poncho-circular-kids' && size === '2'));
});

describe('garment wording over every family', () => {
  it.each(CASES)('%s %s: each piece writes garment rows or the standard ones, matching the draft', (id, size) => {
    const template = garmentTemplate(id)!;
    const { patterns } = draftGarment(template, { size, measurements: template.prefill(size) }, {}, { exportMetadata: true });
    for (const { piece, pattern } of patterns.pieces) {
      expect(writtenVersusDrafted(piece, pattern), piece.id).toEqual([]);
      const plan = generateInstructions(pattern);
      const text = instructionsText(plan);
      // Only bust passes are still left to the standard wording.
      const record = pattern.extensions[PATTERN_MAKER_KEY] as Record<string, unknown>;
      if (record.bustShaping === undefined) expect(plan.header.garment, piece.id).toBeDefined();
      if (plan.header.garment) {
        expect(text, piece.id).toMatch(/^Worked in (rows of (single|double) crochet|joined rounds)/m);
        // A casing is folded and sewn, not fastened off at its last round.
        expect(text, piece.id).toMatch(/Fasten off|The casing folds/);
      }
    }
  });
});
