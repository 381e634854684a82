import { describe, expect, it } from 'vitest';
import { generateInstructions, spellOutCrochet, spokenRow, spokenRowSentences, spokenWording, type InstructionPlan } from '../../../src/instructions';
import { chartOf, paletteOf } from '../instructions/chart-helper';

const planOf = (lines: string[], craft: Parameters<typeof chartOf>[1] = 'graphghan', palette = paletteOf(9)) =>
  generateInstructions(chartOf(lines, craft, palette).chart);

describe('spoken rows', () => {
  it.each([
    ['a knitted right-side row has its side and no direction', planOf(['11', '22', '12', '21'], 'knitStranded'), 2, { number: 4 }, ['Row 4. Right side.', 'Knit 2 Colour 2.', '2 knit stitches in all.']],
    ['a crocheted row in alternating order names side and direction', planOf(['12', '21']), 1, {}, ['Row 2. Wrong side, left to right.', '1 Colour 1.', '1 Colour 2.', '2 single crochet in all.']],
    ['a C2C diagonal in the first phase', planOf(['123', '213', '321'], 'c2c'), 0, {}, ['Diagonal 1.', '1 Colour 1.', '1 tile in all.']],
    ['a C2C diagonal in an increase phase', planOf(['123', '213', '321'], 'c2c'), 1, {}, ['Diagonal 2. Increase.', '1 Colour 2.', '1 Colour 3.', '2 tiles in all.']],
    ['filet blocks and spaces', planOf(['111', '011'], 'filet'), 0, {}, ['Row 1. Right side, right to left.', '2 blocks.', '1 space.', '3 squares in all.']],
  ])('%s', (_name, plan, index, patch, sentences) => {
    expect(spokenRowSentences(plan, { ...plan.rows[index]!, ...patch })).toEqual(sentences);
  });

  it('says colours by cleaned name unless letters are asked for', () => {
    const palette = paletteOf(4).map((e, i) => ({ ...e, name: ['A', ' #B ', '', 'Rose_{1}'][i]! }));
    const plan = planOf(['1234'], 'graphghan', palette);
    const runs = (colors?: 'names' | 'letters') => spokenRow(plan, plan.rows[0]!, { colors }).steps;
    expect(runs()).toEqual(['1 color D.', '1 color C.', '1 color B.', '1 color A.'].map((s, i) => (i === 0 ? '1 Rose 1.' : s)));
    expect(runs('letters')).toEqual(['1 color D.', '1 color C.', '1 color B.', '1 color A.']);
    const missing: InstructionPlan = { ...plan, header: { ...plan.header, colorKey: plan.header.colorKey.map((e) => (e.key === 4 ? { ...e, missing: true as const } : e)) } };
    expect(spokenRow(missing, missing.rows[0]!).steps[0]).toBe('1 color 4.');
    const noLetter: InstructionPlan = { ...plan, header: { ...plan.header, colorKey: plan.header.colorKey.map((e) => ({ ...e, letter: '', nameLabel: '' })) } };
    expect(spokenRow(noLetter, noLetter.rows[0]!).steps[0]).toBe('1 color 4.');
  });

  it('names merged pieces, calling an unnamed one by its number', () => {
    const plan = planOf(['111']);
    const piece = (name: string, index: number) => ({ ...({} as NonNullable<InstructionPlan['pieces']>[number]), index, name, children: [] });
    const merged: InstructionPlan = { ...plan, pieces: [piece('Left_side', 0), piece('', 1), piece('Right', 2)] };
    const row = { ...plan.rows[0]!, lead: { kind: 'merge' as const, parents: [0, 1, 2], bridges: [1, 1], belowRow: 0, key: 1 } };
    expect(spokenRow(merged, row).head).toBe(
      'Row 1. Right side, right to left. This row joins Left side, 2 and Right into one piece. Make 2 stitches over the gap. No stitch below them.',
    );
  });

  it('spells out a crochet row in order: sc2tog before sc, sl st before st', () => {
    expect(spellOutCrochet('Row 3: sc2tog, 2 sc in BLO, fdc, sl st in next st, ch 1_ (4 sts); scarf', 'single crochet')).toBe(
      'Row 3: single crochet two together, 2 single crochet in back loop only, foundation single crochet, slip stitch in next stitch, chain 1 (4 stitches); scarf',
    );
    const plan = planOf(['12']);
    const row = { ...plan.rows[0]!, crochet: true };
    const spoken = spokenRow(plan, row);
    expect([spoken.steps, spoken.tail]).toEqual([['1 B, 1 A (2 single crochet)'], []]);
  });

  it('speaks the interface language given as a wording, with the stitch name from its texts', () => {
    const texts: Record<string, string> = {
      'readAloud.say.line.row': 'Rang {n}',
      'readAloud.say.total.stitches': '{stitches} en tout.',
      'instructions.stitchName.sc.US': 'maille serrée',
    };
    const plan = planOf(['11']);
    const spoken = spokenRow(plan, plan.rows[0]!, { say: spokenWording((k) => texts[k], 'fr') });
    expect([spoken.line, spoken.tail]).toEqual(['Rang 1', ['2 maille serrée en tout.']]);
  });
});
