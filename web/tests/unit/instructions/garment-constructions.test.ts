import { describe, expect, it } from 'vitest';
import { generateInstructions, graphNotes, InstructionError, InstructionVerificationError, instructionsText, PATTERN_MAKER_KEY, type GenerateOptions } from '../../../src/instructions';
import { chartOf } from './chart-helper';

/** A piece chart with the pattern maker's record; the bottom line is row 1. */
function piece(lines: string[], record: Record<string, unknown>, settings: Record<string, unknown> = {}) {
  const { chart, mask } = chartOf(lines);
  chart.extensions = { [PATTERN_MAKER_KEY]: { version: 1, worked: 'bottomUp', ...record } };
  delete (chart as { gauge?: unknown }).gauge;
  chart.instructions = { ...chart.instructions, ...settings };
  return { chart, noStitch: mask.some((v) => v) ? { mask } : undefined };
}

function write(p: ReturnType<typeof piece>, options: GenerateOptions = {}) {
  const plan = generateInstructions(p.chart, { ...options, ...(p.noStitch ? { noStitch: p.noStitch } : {}) });
  return { plan, text: instructionsText(plan) };
}

const ROW_LINE = /^(Rows?|Round|Foundation|Fasten|The casing|Join|Front|Left|Right|Main|Piece|Skip)\b/;
const rowLines = (text: string) => text.split('\n').filter((l) => ROW_LINE.test(l));

const failureOf = (f: () => unknown): unknown => {
  try {
    f();
  } catch (e) {
    return e;
  }
  return null;
};

const rect = (cols: number, rows: number, key = '1') => Array.from({ length: rows }, () => key.repeat(cols));

describe('ribs joined as they are worked', () => {
  it('writes a cuff joined to the leg every second row, then how to close it', () => {
    const { text } = write(piece(rect(4, 4), { worked: 'sideways', ribAttachment: { edgeStitches: 2, advances: [2, 0] } }));
    expect(rowLines(text)).toEqual([
      'Row 1 (RS): Ch 5, sc in 2nd ch from hook and in each ch across to the free edge, ch 1, turn. (4 sts)',
      'Row 2 (WS): Sc in each st across to the leg edge, sl st in each of the next 2 leg sts, turn (join slip stitches do not count). (4 sts)',
      'Row 3 (RS): Skip the join slip stitches, sc in each st across to the free edge, ch 1, turn. (4 sts)',
      'Row 4 (WS): Sc in each st across to the leg edge, sl st in the same leg st, turn (join slip stitches do not count). (4 sts)',
      'Fasten off, leaving a long tail, and sew the first row to the last row to close the cuff.',
    ]);
  });

  it('writes a hat-style rib with its joins on the even rows and turns on the odd ones', () => {
    const { text } = write(piece(rect(3, 4), { worked: 'sideways', ribJoinAdvances: [2, 3] }));
    expect(rowLines(text)).toEqual([
      'Row 1 (RS): Ch 4, sc in 2nd ch from hook and in each ch across, ch 1, turn. (3 sts)',
      'Row 2 (WS): Sc in each st across, sl st through both loops in each of the next 2 body sts, do not ch 1, turn (join slip stitches do not count). (3 sts)',
      'Row 3 (RS): Sc in each st across, ch 1, turn (the ch does not count). (3 sts)',
      'Row 4 (WS): Sc in each st across, sl st through both loops in each of the next 3 body sts, do not ch 1, turn (join slip stitches do not count). (3 sts)',
      'Fasten off.',
    ]);
  });

  it.each<[string, ReturnType<typeof piece>, GenerateOptions, string]>([
    ['an attached rib whose advances miss the edge', piece(rect(4, 4), { ribAttachment: { edgeStitches: 5, advances: [2, 2] } }), {}, 'Attached rib grid and join schedule disagree'],
    ['an attached rib narrower than its chart', piece(['111.', '111.'], { ribAttachment: { edgeStitches: 1, advances: [1] } }), {}, 'Attached rib grid and join schedule disagree'],
    ['a joined rib with a join missing', piece(rect(3, 4), { ribJoinAdvances: [2] }), {}, 'Joined rib must keep a constant stitch width and one join per pair of rows.'],
    ['a joined rib that changes width', piece(['11.', '111'], { ribJoinAdvances: [1] }), {}, 'Joined rib must keep a constant stitch width and one join per pair of rows.'],
  ])('refuses %s', (_name, p, options, message) => {
    const err = failureOf(() => write(p, options));
    expect(err).toBeInstanceOf(InstructionVerificationError);
    expect((err as InstructionVerificationError).detail).toBe(message);
  });

  it.each<[string, GenerateOptions]>([
    ['the standard wording', { mode: 'standard' }],
    ['another stitch', { stitch: 'hdc' }],
    ['rows numbered from the top', { settings: { rowNumbering: 'topDown' } }],
  ])('a joined rib is written in garment wording only, not with %s', (_name, options) => {
    const err = failureOf(() => write(piece(rect(3, 2), { ribJoinAdvances: [2] }), options));
    expect(err).toBeInstanceOf(InstructionError);
    expect((err as Error).message).toBe('Joined hat rib requires single crochet, one stitch per cell, in its original alternating row order and English garment mode.');
  });
});

describe('casing and opening rounds', () => {
  it('makes the eyelets over two rounds, closes them, and folds halfway without fastening off', () => {
    const { text } = write(piece(rect(10, 12), { worked: 'round', roundEyelets: [2, 3] }));
    const lines = rowLines(text);
    expect(lines.slice(0, 4)).toEqual([
      'Round 1: With the right side facing, join yarn at a side seam of the waist edge and work 10 sc evenly around; join with a sl st to the first sc. (10 sts)',
      'Round 2: Ch 1, sc in first st, ch 2, skip 2 sts, sc in next 4 sts, ch 2, skip 2 sts, sc in last st; join with a sl st to the first sc. (6 sts and 2 ch-2 spaces)',
      'Round 3: Ch 1, sc in first st, ch 2, skip the ch-2 space, sc in next 4 sts, ch 2, skip the ch-2 space, sc in last st; join with a sl st to the first sc. (6 sts and 2 ch-2 spaces)',
      'Round 4: Ch 1, sc in first st, 2 sc in the ch-2 space, sc in next 4 sts, 2 sc in the ch-2 space, sc in last st; join with a sl st to the first sc. (10 sts)',
    ]);
    expect(lines[lines.indexOf('The casing folds in half along this round.') - 1]).toMatch(/^Round 6: /);
    expect(lines.at(-1)).toMatch(/^Round 12: /);
    expect(text).toContain('Worked in joined rounds.');
  });

  it('picks an opening band up around the armhole and fastens off', () => {
    const { text } = write(piece(rect(8, 2), { worked: 'round', roundOpening: 'armhole' }));
    expect(rowLines(text)).toEqual([
      'Round 1: With the right side facing, join yarn at the underarm and work 8 sc evenly around the armhole; join with a sl st to the first sc. (8 sts)',
      'Round 2: Ch 1, sc in each st around; join with a sl st to the first sc. (8 sts)',
      'Fasten off.',
    ]);
  });

  it.each<[string, ReturnType<typeof piece>, string]>([
    ['eyelets that reach the fold', piece(rect(10, 12), { worked: 'round', roundEyelets: [4, 5] }), 'Casing rounds need a uniform full-width grid and eyelets clear of the fold'],
    ['eyelets in a round under 8 stitches', piece(rect(7, 12), { worked: 'round', roundEyelets: [2, 3] }), 'Casing rounds need a uniform full-width grid and eyelets clear of the fold'],
    ['a round that narrows', piece(['1111.', ...rect(5, 3)], { worked: 'round' }), 'Casing rounds need a uniform full-width grid and eyelets clear of the fold'],
    ['two colours with no recorded direction', piece(['11111', '22222'], { worked: 'round' }), 'Casing rounds need a uniform full-width grid and eyelets clear of the fold'],
    ['an opening with eyelets', piece(rect(10, 12), { worked: 'round', roundOpening: 'neckline', roundEyelets: [2, 3] }), 'Opening bands cannot have casing eyelets'],
  ])('refuses %s', (_name, p, message) => {
    const err = failureOf(() => write(p));
    expect(err).toBeInstanceOf(InstructionVerificationError);
    expect((err as InstructionVerificationError).detail).toBe(message);
  });
});

describe('the cardigan band', () => {
  // Sections: left 6, V 2, back neck 1 + 1, V 2, right 6 (18 picked up).
  const band = (record: Record<string, unknown> = {}) =>
    piece(['1'.repeat(16) + '..', '1'.repeat(18), '1'.repeat(16) + '..', '1'.repeat(18), '1'.repeat(16) + '..', '1'.repeat(18)], {
      cardiganBand: { pickupSections: [6, 2, 1, 1, 2, 6], counts: [18, 16, 18, 16, 18, 16], holeStarts: [2], holeStitches: 2, ...record },
    });

  it('picks up the sections, loses and regains two stitches a row, and makes the buttonholes on row 3', () => {
    const lines = rowLines(write(band({ holeStarts: [3] })).text);
    expect(lines[0]).toBe(
      'Row 1 (RS): With the right side facing, join yarn at the lower edge of the right front and pick up 18 sc evenly: 6 along the right front, 2 along the right V-neck, 2 across the back neck, 2 along the left V-neck and 6 along the left front. Ch 1, turn. (18 sts)',
    );
    expect(lines[1]).toBe('Row 2 (WS): Ch 1, sc2tog, sc in each st to the last 2 sts, sc2tog. Turn. (16 sts)');
    expect(lines[2]).toBe('Row 3 (RS): Ch 1, 2 sc in first st, sc in next st; ch 2, skip 2 sts, sc in each st to the last st, 2 sc in last st. Turn. Buttonholes made: 1. (18 sts)');
    expect(lines[5]).toBe('Row 6 (WS): Ch 1, sc2tog, sc in each st to the last 2 sts, sc2tog. Fasten off. (16 sts)');
    expect(lines).toHaveLength(6);
  });

  it('writes wider buttonholes by their size', () => {
    const lines = rowLines(write(band({ holeStarts: [2], holeStitches: 3 })).text);
    expect(lines[2]).toBe('Row 3 (RS): Ch 1, 2 sc in first st, ch 3, skip 3 sts, sc in each st to the last st, 2 sc in last st. Turn. Buttonholes made: 1, each 3 sts wide. (18 sts)');
  });

  it.each<[string, Record<string, unknown>, number]>([
    ['recorded counts that are not the pick-up plan', { counts: [18, 16, 18, 16, 18, 18] }, 6],
    ['a buttonhole outside the first front', { holeStarts: [5] }, 3],
    ['overlapping buttonholes', { holeStarts: [2, 3] }, 3],
    ['a buttonhole of one stitch', { holeStitches: 1 }, 3],
  ])('refuses %s', (_name, record, row) => {
    const err = failureOf(() => write(band(record)));
    expect(err).toBeInstanceOf(InstructionVerificationError);
    expect((err as InstructionVerificationError).detail).toBe(`cardigan band row ${row} does not match the picked-up band plan`);
  });
});

describe("the hood mask's joins to the front", () => {
  const mask = (advances: number[], lines = rect(4, 4)) => piece(lines, { worked: 'sideways', frontNeckAttachment: { frontPieceId: 'front_left', edgeStitches: 3, advances } });

  it('puts each join where the row starts or ends at the base of the mask', () => {
    const lines = rowLines(write(mask([1, 0, 2, -1])).text);
    expect(lines).toEqual([
      'Foundation: ch 5.',
      'Row 1 (RS): Sc in 2nd ch from hook and in each ch across. (4 sts) Join: sl st in each of the next 1 neck-edge sts of the left front.',
      'Row 2 (WS): Join: sl st in the same neck-edge st of the left front. Ch 1, sc in each st across. (4 sts)',
      'Row 3 (RS): Ch 1, sc in each st across. (4 sts) Join: sl st in each of the next 2 neck-edge sts of the left front.',
      'Row 4 (WS): Ch 1, sc in each st across. (4 sts)',
      'Fasten off.',
    ]);
  });

  it.each<[string, ReturnType<typeof mask>, string]>([
    ['joins that do not add up to the edge', mask([1, 0, 1, -1]), 'Jacket-front neckline join schedule disagrees with the verified worked rows.'],
    ['a schedule that starts with a stay', mask([0, 1, 2, -1]), 'Jacket-front neckline join schedule disagrees with the verified worked rows.'],
    ['a schedule shorter than the rows', mask([1, 2]), 'Jacket-front neckline join schedule disagrees with the verified worked rows.'],
    ['a join on a row that does not reach the base', mask([1, 0, 2, -1], ['1111', '.111', '1111', '1111']), 'A neckline slip join must meet the mask base, height-column zero.'],
  ])('refuses %s', (_name, p, message) => {
    const err = failureOf(() => write(p));
    expect(err).toBeInstanceOf(InstructionVerificationError);
    expect((err as InstructionVerificationError).detail).toBe(message);
  });
});

describe('ponchos', () => {
  const circle = (lines: string[], record: Record<string, unknown> = {}) =>
    piece(lines, { worked: 'rounds', instructionConstruction: 'ponchoCircle', ...record }, { rowStitch: 'dc', rowOrder: 'rightToLeft' });
  const centred = (n: number, width: number) => '.'.repeat((width - n) / 2) + '1'.repeat(n) + '.'.repeat((width - n) / 2);
  const rings = (...counts: number[]) => counts.map((n) => centred(n, Math.max(...counts))).reverse();

  it('works the circle from a foundation ring, three increases a quarter on each growing round', () => {
    const { text } = write(circle(rings(24, 24, 36, 48)));
    const inc = '2 dc in the next st';
    expect(rowLines(text)).toEqual([
      'Foundation: ch 24; join with a sl st to the first ch to make a ring, taking care not to twist it.',
      'Round 1: Ch 3 (counts as the first dc), dc in each of the next 23 ch of the ring; join with a sl st to the top of the beginning ch-3. (24 sts)',
      'Round 2: Ch 3 (counts as the first dc), dc in each of the next 23 sts; join with a sl st to the top of the beginning ch-3. (24 sts)',
      // Quarters of 6: increases on the 2nd, 4th and 6th stitch.
      `Round 3: Ch 3 (counts as the first dc), *${inc}, dc in the next st, ${inc}, dc in the next st, ${inc}, dc in the next st; repeat from * 2 more times, ${inc}, dc in the next st, ${inc}, dc in the next st, ${inc}; join with a sl st to the top of the beginning ch-3. (36 sts)`,
      // The next growing round shifts them: quarters of 9, increases on the 3rd, 6th and 9th stitch.
      `Round 4: Ch 3 (counts as the first dc), dc in the next st, *${inc}, dc in each of the next 2 sts, ${inc}, dc in each of the next 2 sts, ${inc}, dc in each of the next 2 sts; repeat from * 2 more times, ${inc}, dc in each of the next 2 sts, ${inc}, dc in each of the next 2 sts, ${inc}; join with a sl st to the top of the beginning ch-3. (48 sts)`,
      'Fasten off.',
    ]);
    expect(text).toContain('Worked in joined rounds.');
  });

  it('writes the panels flat from the foundation and splits them at the neck', () => {
    const { text } = write(piece(['11..11', ...rect(6, 3)], { instructionConstruction: 'ponchoPanel' }, { rowStitch: 'dc' }));
    expect(rowLines(text)).toMatchInlineSnapshot(`
      [
        "Foundation: ch 8.",
        "Main piece - Rows 1-3 (6 sts)",
        "Row 1 (RS): Dc in 4th ch from hook and in each ch across; turn. (6 sts)",
        "Row 2 (WS): Ch 3 (counts as the first dc), dc in each of the next 5 sts, the last dc in the top of the turning ch; turn. (6 sts)",
        "Row 3 (RS): Ch 3 (counts as the first dc), dc in each of the next 5 sts, the last dc in the top of the turning ch; turn. (6 sts)",
        "Left side - Row 4 (2 sts)",
        "Row 4 (WS): Ch 3 (counts as the first dc), dc in the next st. Fasten off. (2 sts)",
        "Right side - Row 4 (2 sts)",
        "Row 4 (WS): Skip the next 2 sts of Row 3, join yarn in the next st, ch 3 (counts as the first dc), dc in the next st. Fasten off. (2 sts)",
      ]
    `);
  });

  it('writes the band rows toward and away from the neck, joining on the even ones', () => {
    const { text } = write(piece(rect(3, 3), { worked: 'sideways', instructionConstruction: 'ponchoBand' }));
    expect(rowLines(text)).toMatchInlineSnapshot(`
      [
        "Foundation: ch 4.",
        "Row 1 (RS): Sc in 2nd ch from hook and in each ch across, ch 1, turn. (3 sts)",
        "Row 2 (WS): Working in the back loop only, sc in each of the 3 sts toward the neck, sl st along the foundation ring as the join schedule says, turn without ch 1. (3 sts)",
        "Row 3 (RS): Skip the join slip stitches; working in the back loop only, sc in each of the 3 sts to the outer edge, ch 1, turn. (3 sts)",
        "Fasten off.",
      ]
    `);
  });

  it.each<[string, ReturnType<typeof piece>, string]>([
    ['a round that grows by eight', circle(rings(24, 32)), 'poncho recipe disagrees with the verified grid'],
    ['a first round that grows', circle(rings(24), { foundationStitches: 12 }), 'poncho recipe disagrees with the verified grid'],
    ['rounds not in four quarters', circle(rings(22, 34)), 'The circular poncho needs complete rounds of four quarters.'],
    ['a ring too small to take the increases', circle(rings(12, 24)), 'The neck ring is too small for this increase recipe.'],
    ['a panel foundation that does not match its first row', piece(rect(6, 2), { instructionConstruction: 'ponchoPanel', foundationStitches: 9 }, { rowStitch: 'dc' }), 'poncho recipe disagrees with the verified grid'],
  ])('refuses %s', (_name, p, message) => {
    const err = failureOf(() => write(p));
    expect(err).toBeInstanceOf(InstructionVerificationError);
    expect((err as InstructionVerificationError).detail).toBe(message);
  });

  it('spells a colourwork round stitch by stitch when the piece records how it is worked', () => {
    const p = circle(['111111222222111111222222111111222222', '......111111111122222222221111......'], {
      constructionDirection: { kind: 'inRound', rowsFrom: 'bottom', startLabel: 'neck', endLabel: 'hem' },
    });
    const [, r1, r2] = rowLines(write(p, { mode: 'garment' }).text);
    // Round 1 runs right to left: 4 A (the chain among them), 10 B, 10 A.
    expect(r1).toBe(
      'Round 1: Ch 3 (counts as the first dc) in A, dc in each of the next 3 sts in A, dc in each of the next 10 sts in B, dc in each of the next 10 sts in A; join with a sl st to the top of the beginning ch-3. (24 sts)',
    );
    const six = (c: string) => `2 dc in the next st in ${c}, dc in each of the next 1 sts in ${c}, 2 dc in the next st in ${c}`;
    const sixOf = (c: string) => `dc in each of the next 1 sts in ${c}, ${six(c)}`;
    expect(r2).toBe(
      `Round 2: Ch 3 (counts as the first dc) in B, ${six('B')}, ${sixOf('A')}, ${sixOf('B')}, ${sixOf('A')}, ${sixOf('B')}, ${sixOf('A')}; join with a sl st to the top of the beginning ch-3. (36 sts)`,
    );
  });

  it('leaves a hand-coloured poncho to the standard wording, and refuses it in garment mode', () => {
    const p = circle(['111222111222', '111222111222']);
    expect(write(p).plan.header.garment).toBeUndefined();
    const err = failureOf(() => write(p, { mode: 'garment' }));
    expect(err).toBeInstanceOf(InstructionError);
    expect((err as Error).message).toBe('Poncho colourwork is not drafted; use standard chart wording for an edited colourwork chart.');
  });

  it('refuses a panel in single crochet', () => {
    expect(() => write(piece(rect(6, 2), { instructionConstruction: 'ponchoPanel' }), { mode: 'garment' })).toThrow('Garment wording cannot be used here: it is written for single crochet.');
  });
});

describe('bust short rows', () => {
  type Detour = [number, number, 'leftToRight' | 'rightToLeft'][];
  // Row 2 of a 12-stitch front runs left to right: 2 lead stitches, passes of 8, 6, 4, 6 and 8, then 2 more.
  const DETOUR: Detour = [[2, 10, 'leftToRight'], [4, 10, 'rightToLeft'], [4, 8, 'leftToRight'], [2, 8, 'rightToLeft'], [2, 10, 'leftToRight']];
  const shaping = (detour: Detour = DETOUR, more: Record<string, unknown> = {}) => ({
    rowsAfter: 1, leadStitches: 2, tailStitches: 2, firstDirection: detour[0]![2], detour: detour.map(([a, b, direction]) => ({ interval: [a, b], direction })), ...more,
  });
  const front = (s = shaping()) => piece(rect(12, 3), { bustShaping: s });
  const passChart = (s = shaping(), detour: Detour = DETOUR) =>
    piece(detour.map(([a, b]) => '.'.repeat(a) + '1'.repeat(b - a) + '.'.repeat(12 - b)).reverse(), { plainRows: true, bustShaping: s });

  const PASSES = [
    'Pass 1 (WS): Ch 1, sc in first 2 sts of Row 2, then sc in next 8 sts, turn. (8 sts)',
    'Pass 2 (RS): Ch 1, sc in next 6 sts of Pass 1, turn, leaving 2 sts of the pass before unworked. (6 sts)',
    'Pass 3 (WS): Ch 1, sc in next 4 sts of Pass 2, turn, leaving 2 sts of the pass before unworked. (4 sts)',
    'Pass 4 (RS): Ch 1, sc in each of the 4 sts of Pass 3, then sc in the next 2 sts, worked in Pass 1 but not in Pass 2, turn. (6 sts)',
    'Pass 5 (WS): Ch 1, sc in each of the 6 sts of Pass 4, then sc in the next 2 sts, worked in Pass 2 but not in Pass 3, then sc in each remaining st to the end of Row 2. (Row 2: 12 sts)',
  ];

  it('writes the bust row in place and the passes as its schedule', () => {
    const { text } = write(front());
    expect(text).toContain('Row 2 (WS) - bust: Ch 1, sc in first 2 sts, then work the bust passes of the bust shaping, which finish the row. (12 sts)');
    const from = text.indexOf('Bust shaping on Row 2');
    expect(text.slice(from).split('\n').slice(0, 7)).toEqual([
      'Bust shaping on Row 2: after the first 2 sts, work 5 short passes to and fro across part of the row, then finish the row.',
      ...PASSES,
      'Check: Row 2 has 12 sts when the passes are done.',
    ]);
  });

  it('writes the companion chart as the passes, headed by the introduction alone', () => {
    const { text } = write(passChart());
    expect(text.split('\n').filter((l) => l.startsWith('Pass') || l.startsWith('Check'))).toEqual([...PASSES, 'Check: Row 2 has 12 sts when the passes are done.']);
    expect(text).not.toContain('Worked in rows');
    expect(text.match(/^Bust shaping on Row 2: after the first 2 sts, work 5 short passes/gm)).toHaveLength(1);
  });

  // Three levels stepping in by 2 a side leave 2 unworked stitches per pass, but the way back out widens by 4.
  const DEEP: Detour = [[0, 12, 'leftToRight'], [2, 12, 'rightToLeft'], [2, 10, 'leftToRight'], [4, 10, 'rightToLeft'], [4, 8, 'leftToRight'], [0, 8, 'rightToLeft'], [0, 12, 'leftToRight']];

  it.each<[string, ReturnType<typeof piece>, string]>([
    ['a detour that does not come back', front(shaping(DETOUR.slice(0, 4))), 'The bust detour must return to its original span and direction.'],
    ['a pass that does not start where the last one turned', front(shaping([[2, 10, 'leftToRight'], [3, 10, 'rightToLeft'], [2, 10, 'leftToRight']])), 'The bust detour has a disconnected turn or pickup.'],
    ['a pass chart that is not the detour', passChart(shaping(), [[2, 10, 'leftToRight'], [4, 10, 'rightToLeft'], [4, 9, 'leftToRight'], [2, 8, 'rightToLeft'], [2, 10, 'leftToRight']]), 'The bust detour differs from its companion chart.'],
    ['passes that start away from the lead', front(shaping(DETOUR, { leadStitches: 3, tailStitches: 1 })), 'The bust passes do not fit their full chart row.'],
    ['a bust total that is not the row', front(shaping(DETOUR, { tailStitches: 3 })), 'The bust row count differs from the grid.'],
    ['a widening pass with nothing left to pick up', front(shaping(DEEP, { leadStitches: 0, tailStitches: 0 })), 'The bust widening pass has no matching unworked stitches.'],
  ])('refuses %s in garment mode, and writes it in the standard wording otherwise', (_name, p, message) => {
    const err = failureOf(() => write(p, { mode: 'garment' }));
    expect(err).toBeInstanceOf(InstructionVerificationError);
    expect((err as InstructionVerificationError).detail).toBe(message);
    expect(write(p).plan.header.garment).toBeUndefined();
  });

  it('leaves other plain-row charts to the standard wording', () => {
    expect(write(piece(rect(4, 2), { plainRows: true })).plan.header.garment).toBeUndefined();
  });
});

describe('graph notes of garment pieces', () => {
  const notesOf = (p: ReturnType<typeof piece>) => graphNotes(generateInstructions(p.chart, p.noStitch ? { noStitch: p.noStitch } : {}));

  it('say how a shaped piece starts, which rows change at an edge, and how to finish', () => {
    const notes = notesOf(piece(['.1111.', '111111', '11111.', '11111.'], {}));
    expect(notes).toContain('Foundation: ch 6.');
    // Row 3 runs right to left, so the square added on the right is at its start.
    expect(notes).toContain('Row 3: add 1 st at the start.');
    expect(notes).toContain('Row 4: leave 1 st unworked at the start, leave 1 st unworked at the end.');
    expect(notes.at(-2)).toMatch(/^Make a stitch added at the start or end as 2 sc in one stitch/);
    expect(notes.at(-1)).toBe('Fasten off and weave in the ends.');
  });

  it.each<[string, ReturnType<typeof piece>, string[]]>([
    [
      'a poncho circle',
      piece(['1'.repeat(36), `${'.'.repeat(6)}${'1'.repeat(24)}${'.'.repeat(6)}`], { worked: 'rounds', instructionConstruction: 'ponchoCircle' }, { rowStitch: 'dc', rowOrder: 'rightToLeft' }),
      ['Worked in joined rounds: read every round of the chart from right to left, right side facing.', 'Foundation: ch 24; join with a sl st to the first ch to make a ring, taking care not to twist it.'],
    ],
    ['a casing with eyelets', piece(rect(10, 12), { worked: 'round', roundEyelets: [2, 3] }), ['Rounds 2 and 3 make the drawstring eyelets: ch 2 over 2 skipped sts, twice in each round, with 4 sts between them.']],
    ['a cuff joined to the leg', piece(rect(4, 4), { ribAttachment: { edgeStitches: 3, advances: [2, 1] } }), ['At the leg edge of every second row, slip stitch into the leg to join, advancing this many leg stitches each time: 2, 1.']],
  ])('say what %s asks for', (_name, p, expected) => {
    const notes = notesOf(p);
    for (const line of expected) expect(notes).toContain(line);
    expect(notes.at(-1)).toBe('Fasten off and weave in the ends.');
  });
});

describe('hostile construction records', () => {
  let deep: unknown = [0, 1];
  for (let i = 0; i < 100_000; i++) deep = [deep];
  const huge = new Array(1_000_000).fill(1);

  it.each<[string, Record<string, unknown>, string]>([
    ['a million join advances', { ribAttachment: { edgeStitches: 1, advances: huge } }, 'Attached rib grid and join schedule disagree'],
    ['joined-rib advances that are not numbers', { ribJoinAdvances: ['1', { valueOf: 1 }] }, 'Joined rib must keep a constant stitch width and one join per pair of rows.'],
    ['a mask schedule as a string', { frontNeckAttachment: { edgeStitches: 3, advances: 'x'.repeat(1_000_000) } }, 'Jacket-front neckline join schedule disagrees with the verified worked rows.'],
    ['a bust detour nested 100,000 deep', { bustShaping: { rowsAfter: 1, leadStitches: 0, detour: [{ interval: deep, direction: 'leftToRight' }] } }, 'The bust detour has a disconnected turn or pickup.'],
    ['band sections named by the prototype', { cardiganBand: JSON.parse('{"__proto__": [1,1,1,1,1,1], "pickupSections": [1,1,1,1,1,1], "counts": [6,4,6,4,6,4], "holeStarts": [], "holeStitches": 2}') }, 'cardigan band row 1 does not match the picked-up band plan'],
  ])('refuses %s with a clear message', (_name, record, message) => {
    const err = failureOf(() => write(piece(rect(4, 4), record), { mode: 'garment' }));
    expect(err).toBeInstanceOf(InstructionVerificationError);
    expect((err as InstructionVerificationError).detail).toBe(message);
  });

  it('ignores stripes whose sections are not all keyed, prototype names included', () => {
    const record = JSON.parse('{"sectionByColumn": ["__proto__", "constructor", "a", "a"], "keyOfSection": {"a": 1}}');
    expect(write(piece(rect(4, 2), record)).text).not.toContain('Stripes');
  });
});
