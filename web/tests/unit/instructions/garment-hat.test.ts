import { describe, expect, it } from 'vitest';
import { generateInstructions, InstructionError, InstructionVerificationError, instructionsText, PATTERN_MAKER_KEY, wordingFor, type GenerateOptions } from '../../../src/instructions';
import { chartOf } from './chart-helper';

/** A hat piece chart; crowns and edges are read right to left with no turning, earflaps turn. */
function hat(lines: string[], worked: 'rounds' | 'attachedRows' | 'edging') {
  const { chart, mask } = chartOf(lines);
  chart.extensions = { [PATTERN_MAKER_KEY]: { version: 1, worked } };
  delete (chart as { gauge?: unknown }).gauge;
  if (worked !== 'attachedRows') chart.instructions = { ...chart.instructions, rowOrder: 'rightToLeft' };
  return { chart, noStitch: { mask } };
}

const rowsOf = (h: ReturnType<typeof hat>, options: GenerateOptions = {}) =>
  instructionsText(generateInstructions(h.chart, { ...options, noStitch: h.noStitch }))
    .split('\n')
    .filter((l) => /^(Row|Rnd|Fasten)/.test(l));

const failureOf = (f: () => unknown): unknown => {
  try {
    f();
  } catch (e) {
    return e;
  }
  return null;
};

describe('hat crown rounds', () => {
  it('starts in a magic ring and spreads six increases over six stitches', () => {
    const h = hat(['111111111111111111', '...111111111111...', '......111111......'], 'rounds');
    expect(rowsOf(h)).toEqual([
      'Rnd 1: Make a magic ring, work 6 sc in the ring. (6 sts)',
      `Rnd 2: ${Array(6).fill('2 sc in the next st').join(', ')}. (12 sts)`,
      'Rnd 3: ' + Array(6).fill('sc in each of the next 1 sts, 2 sc in the next st').join(', ').replace(/^s/, 'S') + '. (18 sts)',
      'Fasten off.',
    ]);
  });

  it('names colours when the hat uses several, an increase split across two', () => {
    const h = hat(['121111111111', '...112211...'], 'rounds');
    const [r1, r2] = rowsOf(h);
    expect(r1).toBe('Rnd 1: Make a magic ring, work 2 sc in the ring in A, work 2 sc in the ring in B, work 2 sc in the ring in A. (6 sts)');
    expect(r2).toBe(`Rnd 2: ${Array(5).fill('2 sc in the next st in A').join(', ')}, 2 sc in the next st, the first in B and the second in A. (12 sts)`);
  });

  it('names the colours with UK terms too, the colour placeholder filled', () => {
    const [r1] = rowsOf(hat(['121111111111', '...112211...'], 'rounds'), { settings: { terms: 'UK' } });
    expect(r1).toBe('Rnd 1: Make a magic ring, work 2 dc in the ring in A, work 2 dc in the ring in B, work 2 dc in the ring in A. (6 sts)');
  });

  it.each([
    ['seven increases', ['1111111111111111111', '...111111111111....', '......111111.......'], 'The crown increases by at most six evenly spaced stitches per round.'],
    ['a first round of five', ['11111'], 'The hat crown starts with six stitches in a magic ring.'],
    ['a gap in a round', ['11.1111', '1111111'.slice(0, 6) + '.'], 'A hat round or flap row must have one continuous stitch span.'],
    ['an uncoloured square', ['111111111111', '...101111...'.slice(0, 12)], 'Fill every stitched square of the hat chart before writing the instructions.'],
  ])('refuses %s', (_name, lines, message) => {
    const err = failureOf(() => rowsOf(hat(lines, 'rounds')));
    expect(err).toBeInstanceOf(InstructionVerificationError);
    expect((err as InstructionVerificationError).failure).toBe('shapingMismatch');
    expect((err as InstructionVerificationError).detail).toBe(message);
  });

  it.each<[string, GenerateOptions, string]>([
    ['standard mode', { mode: 'standard' }, 'Hat construction wording is available in English garment mode.'],
    ['a French wording', { wording: wordingFor('fr') }, 'Hat construction wording is available in English garment mode.'],
    ['rows that turn', { settings: { rowOrder: 'alternating' } }, 'Hat charts require single crochet, one stitch per cell, in their original work order.'],
    ['another stitch', { stitch: 'dc' }, 'Hat charts require single crochet, one stitch per cell, in their original work order.'],
  ])('refuses %s', (_name, options, message) => {
    const err = failureOf(() => rowsOf(hat(['111111'], 'rounds'), options));
    expect(err).toBeInstanceOf(InstructionError);
    expect((err as Error).message).toBe(message);
  });
});

describe('earflap rows and edge rounds', () => {
  it('attaches to the body, then decreases one stitch at alternate edges or two at once', () => {
    // Bottom row first: 6, 5 (one off the left), 4 (one off the right), 2 (one off each side).
    const h = hat(['..11..', '.1111.', '.11111', '111111'], 'attachedRows');
    expect(rowsOf(h)).toEqual([
      'Row 1 (RS): Attach yarn at the marked body stitch, sc in each of the next 6 sts, ch 1, turn (the ch does not count). (6 sts)',
      // Row 2 runs left to right, so the left-edge decrease comes first.
      'Row 2 (WS): Sc2tog over the next 2 sts, sc in each of the next 4 sts, ch 1, turn (the ch does not count). (5 sts)',
      // Row 3 runs right to left, so the right-edge decrease comes first too.
      'Row 3 (RS): Sc2tog over the next 2 sts, sc in each of the next 3 sts, ch 1, turn (the ch does not count). (4 sts)',
      'Row 4 (WS): Sc2tog over the next 2 sts, sc2tog over the next 2 sts. (2 sts)',
      'Fasten off.',
    ]);
  });

  it('refuses an earflap row three stitches narrower', () => {
    const err = failureOf(() => rowsOf(hat(['.111..', '111111'], 'attachedRows')));
    expect((err as InstructionVerificationError).detail).toBe('An earflap decreases by at most two stitches per row.');
  });

  it('writes an edge round along the edge', () => {
    expect(rowsOf(hat(['1111122222'], 'edging'))).toEqual([
      'Rnd 1: Attach yarn at the marked stitch of the edge, work 5 sc evenly along the edge in B, work 5 sc evenly along the edge in A. (10 sts)',
      'Fasten off.',
    ]);
  });
});
