import { describe, expect, it } from 'vitest';
import { CATALOGUE, draftGarment, garmentTemplate, writtenVersusDrafted } from '../../../src/garment';
import { generateInstructions, graphNotes, instructionsText } from '../../../src/instructions';

/**
 * First, middle and last offered size of every available family. The
 * smallest child's circular poncho is left out: its prefilled measurements do
 * not pass the neck-opening check, so it has no draft to write.
 */
const CASES = CATALOGUE.filter((e) => e.status === 'available' && garmentTemplate(e.id)).flatMap((e) => {
  const sizes = [...new Set([e.sizes[0]!, e.sizes[Math.floor(e.sizes.length / 2)]!, e.sizes[e.sizes.length - 1]!])];
  return sizes.map((size): [string, string] => [e.id, size]).filter(([id, size]) => !(id === 'poncho-circular-kids' && size === '2'));
});

/** Options that bring constructions of their own: bust passes, a drawstring casing, no neck band, the crowns and brims. */
const OPTION_CASES: [string, string, Record<string, unknown>][] = [
  ['varsity-jacket-womens', 'M', { cup: 'C' }],
  ['varsity-jacket-womens', 'XL', { cup: 'D' }],
  ['fit-flare-dress-womens', 'M', { cup: 'C' }],
  ['fit-flare-dress-womens', 'M', { cup: 'D' }],
  ['fit-flare-dress-womens', 'XL', { cup: 'D' }],
  ['lounge-pants-adult', 'L', { drawstring: true }],
  ['poncho-circular-womens', 'M', { neckBand: false }],
];

describe('garment wording with the options that change the construction', () => {
  it.each(OPTION_CASES)('%s %s %o: every chart, bust passes included, is written in garment wording', (id, size, options) => {
    const template = garmentTemplate(id)!;
    const { patterns } = draftGarment(template, { size, measurements: template.prefill(size), ...options }, {}, { exportMetadata: true });
    const charts = patterns.pieces.flatMap((p) => [p.pattern, ...(p.bust ? [p.bust.pattern] : [])]);
    if (options.cup) expect(patterns.pieces.some((p) => p.bust)).toBe(true);
    for (const chart of charts) {
      const plan = generateInstructions(chart, { mode: 'garment' });
      expect(plan.header.garment, chart.meta.title).toBeDefined();
      const text = instructionsText(plan);
      expect(text).toMatch(/Fasten off|Check: Row \d+ has \d+ sts|The casing folds/);
      expect(text).not.toMatch(/\{[A-Za-z]+\}/);
    }
  });
});

describe('garment wording over every family', () => {
  it.each(CASES)('%s %s: each piece is written in garment rows and charted as drafted', (id, size) => {
    const template = garmentTemplate(id)!;
    const { patterns } = draftGarment(template, { size, measurements: template.prefill(size) }, {}, { exportMetadata: true });
    for (const { piece, pattern } of patterns.pieces) {
      expect(writtenVersusDrafted(piece, pattern), piece.id).toEqual([]);
      const plan = generateInstructions(pattern);
      const text = instructionsText(plan);
      expect(plan.header.garment, piece.id).toBeDefined();
      // Every placeholder of the garment texts is filled, in the rows and in the graph notes.
      expect(text, piece.id).not.toMatch(/\{[A-Za-z]+\}/);
      expect(graphNotes(plan).join('\n'), piece.id).not.toMatch(/\{[A-Za-z]+\}/);
      expect(instructionsText(generateInstructions(pattern, { settings: { terms: 'UK' } })), piece.id).not.toMatch(/\{[A-Za-z]+\}/);
      expect(text, piece.id).toMatch(/^Worked in (rows of (single|double) crochet|joined rounds)/m);
      // A casing is folded and sewn, not fastened off at its last round.
      expect(text, piece.id).toMatch(/Fasten off|The casing folds/);
    }
  });
});
