import { describe, expect, it } from 'vitest';
import {
  edgeMoves,
  generateInstructions,
  InstructionError,
  InstructionVerificationError,
  instructionsMarkdown,
  instructionsText,
  PATTERN_MAKER_KEY,
  wordingFor,
  type GenerateOptions,
  type RowPlan,
} from '../../../src/instructions';
import { draftGarment, garmentTemplate } from '../../../src/garment';
import { chartOf } from './chart-helper';

/** A garment piece chart: the pattern maker's record, no gauge unless given. */
function piece(lines: string[], record: Record<string, unknown> = {}, gauge?: { stitchesPer4in: number; rowsPer4in: number }) {
  const { chart, mask } = chartOf(lines);
  chart.extensions = { [PATTERN_MAKER_KEY]: { version: 1, worked: 'bottomUp', ...record } };
  delete (chart as { gauge?: unknown }).gauge;
  if (gauge) chart.gauge = { ...gauge, cellStitches: 1, cellRows: 1 } as never;
  return { chart, noStitch: mask.some((v) => v) ? { mask } : undefined };
}

function write(p: ReturnType<typeof piece>, options: GenerateOptions = {}, textOptions: Parameters<typeof instructionsText>[2] = {}) {
  const plan = generateInstructions(p.chart, { ...options, ...(p.noStitch ? { noStitch: p.noStitch } : {}) });
  return { plan, text: instructionsText(plan, undefined, { wording: options.wording, ...textOptions }) };
}

const rowLines = (text: string) => text.split('\n').filter((l) => /^(Rows?|Foundation|Repeat|Fasten|About)\b/.test(l));

describe('garment rows', () => {
  it('writes a plain rectangle as a foundation row and one closing range without ", turn"', () => {
    const { text } = write(piece(Array.from({ length: 10 }, () => '1'.repeat(12))));
    expect(rowLines(text)).toEqual([
      'Foundation: ch 13.',
      'Row 1 (RS): Sc in 2nd ch from hook and in each ch across. (12 sts)',
      'Rows 2-10: Ch 1, sc in each st across. (12 sts)',
      'Fasten off.',
    ]);
    expect(text).toContain('Worked in rows of single crochet (sc), US terms.');
    expect(text).toContain('A - Colour 1 - 120 stitches');
  });

  it('unfolds every row when asked', () => {
    const { text } = write(piece(Array.from({ length: 4 }, () => '1'.repeat(5))), {}, { unfoldRows: true });
    expect(rowLines(text).filter((l) => l.startsWith('Row '))).toHaveLength(4);
  });

  it('keeps ", turn" inside a range that is not the last', () => {
    // Rows 1-4 plain, row 5 loses its last stitch.
    const { text } = write(piece(['11111.', '111111', '111111', '111111', '111111']));
    expect(text).toContain('Rows 2-4: Ch 1, sc in each st across, turn. (6 sts)');
  });

  it('repeats two alternating rows from the foundation row', () => {
    const { text } = write(piece(Array.from({ length: 8 }, (_, i) => (i % 2 ? '1' : '2').repeat(6))));
    expect(rowLines(text)).toEqual([
      'Foundation: ch 7.',
      'Row 1 (RS): Sc in 2nd ch from hook and in each ch across. Colors, in the order worked: 6 A. (6 sts)',
      'Row 2 (WS): Ch 1, sc in each st across in these colors: 6 B. (6 sts)',
      'Repeat Rows 1-2 until you have 8 rows, counting the foundation row as Row 1.',
      'Fasten off.',
    ]);
  });

  // Row 1 runs right to left, so row 2 starts at the chart's left edge.
  it.each([
    ['one more at the start', ['1111111111111', '.111111111111'], 'Ch 1, 2 sc in first st, sc in each st across. (13 sts)'],
    ['one fewer at the end', ['11111111111.', '111111111111'], 'Ch 1, sc in each st to last 3 sts, sc2tog, sc in last st. (11 sts)'],
    ['one more at the end', ['1111111111111', '111111111111.'], 'Ch 1, sc in each st to last st, 2 sc in last st. (13 sts)'],
    ['one more at each end', ['11111111111111', '.111111111111.'], 'Ch 1, 2 sc in first st, sc in next 10 sts, 2 sc in last st. (14 sts)'],
    ['three more at the start', ['...111111', '......111'], 'Ch 4, sc in 2nd ch from hook and in next 2 ch, then sc in each st across. (6 sts)'],
    ['three more at the end', ['111111...', '111......'], 'Ch 1, sc in each st across, make 3 fsc at the end of the row. (6 sts)'],
    ['two fewer at the start', ['..1111', '111111'], 'Sl st in each of first 2 sts, ch 1, sc in each st across. (4 sts)'],
    ['two fewer at the end', ['1111..', '111111'], 'Ch 1, sc in first 4 sts. Turn, leaving last 2 sts unworked. (4 sts)'],
    ['three from one', ['111', '.1.'], 'Ch 1, 3 sc in first st. (3 sts)'],
  ])('writes %s', (_name, lines, sentence) => {
    const { text } = write(piece(lines));
    expect(rowLines(text)).toContain(`Row 2 (WS): ${sentence}`);
  });

  it('adds the landmark and the finished length from the gauge', () => {
    const { text } = write(piece(Array.from({ length: 9 }, () => '1'.repeat(4)), { landmarks: [{ id: 'underarm', row: 3 }, { id: 'nothing', row: 4 }] }, { stitchesPer4in: 16, rowsPer4in: 18 }));
    expect(text).toContain('Row 3 (RS): Ch 1, sc in each st across. (4 sts) Underarm: about 0.5 in so far, ending on a RS row.');
    expect(text).toContain('Gauge: 16 sts and 18 rows = 4 in.');
    expect(text).toMatch(/Fasten off\.\nAbout 2 in long\.\n?$/);
  });

  it('starts back-loop rows with BLO and explains it in the glossary', () => {
    const { text } = write(piece(Array.from({ length: 3 }, () => '1'.repeat(4)), { backLoopFromRow: 2 }), {}, { unfoldRows: true });
    expect(text).toContain('Row 2 (WS): Work in the back loop only (BLO). Ch 1, sc in each st across. (4 sts)');
    expect(text).toContain('BLO = back loop only');
  });

  it('uses UK stitch words and spellings with UK terms, notes included', () => {
    const p = piece(Array.from({ length: 4 }, (_, i) => (i % 2 ? '1' : '2').repeat(3)));
    p.chart.instructions = { ...p.chart.instructions, terms: 'UK' };
    p.chart.meta.notes = '  Work sc loosely in the center color.\n\n';
    const { text } = write(p, {}, { unfoldRows: true });
    expect(text).toContain('Dc in 2nd ch from hook and in each ch across. Colours, in the order worked: 3 A.');
    expect(text).toContain('Work dc loosely in the centre colour.');
  });

  it('writes Markdown rows with the same words', () => {
    const p = piece(Array.from({ length: 3 }, () => '1'.repeat(4)));
    const md = instructionsMarkdown(generateInstructions(p.chart));
    expect(md).toContain('- **Rows 2-3:** Ch 1, sc in each st across. (4 sts)');
  });
});

describe('holes, divides, joins and merges', () => {
  const lines = (text: string) => text.split('\n').filter((l) => /^(Row|Fasten)/.test(l));

  it('chains over a hole and works into the chains on the next row', () => {
    const { text } = write(piece(['111111', '11..11', '111111']));
    expect(lines(text)).toEqual([
      'Row 1 (RS): Sc in 2nd ch from hook and in each ch across. (6 sts)',
      'Row 2 (WS): Ch 1, sc in first 2 sts, ch 2, skip next 2 sts, sc in next 2 sts. (4 sts)',
      'Row 3 (RS): Ch 1, sc in first 2 sts, sc in each of the next 2 ch, sc in next 2 sts. (6 sts)',
      'Fasten off.',
    ]);
  });

  it('chains over the chain space of a hole two rows tall without counting stitches under it', () => {
    const rows = lines(write(piece(['111111', '11..11', '11..11', '111111'])).text);
    expect(rows[2]).toBe('Row 3 (RS): Ch 1, sc in first 2 sts, ch 2 over the chain space below, sc in next 2 sts. (4 sts)');
    expect(rows[3]).toBe('Row 4 (WS): Ch 1, sc in first 2 sts, sc in each of the next 2 ch, sc in next 2 sts. (6 sts)');
  });

  it('leaves stitches for the piece made from them and joins it at the stitch counted from the row start', () => {
    const { text } = write(piece(['111..111', '111..111', '11111111', '11111111']));
    const [row3, , join] = lines(text).slice(2);
    expect(row3).toBe('Row 3 (RS): Ch 1, sc in first 3 sts. Turn, leaving the last 5 sts unworked for the left side. (3 sts)');
    // 3 stitches worked, 2 skipped: the left side starts on the 6th stitch.
    expect(join).toBe('Row 3 (RS): With the RS facing, join A in the 6th st of Row 2, ch 1, sc in the same st and in the next 2 sts. (3 sts)');
  });

  it('counts the stitch a piece joins at past a piece beside it with holes: stitches and skipped ones, not chain spaces', () => {
    const joins = (chart: string[]) => lines(write(piece(chart)).text).filter((l) => l.includes('With the RS facing, join A'));
    // A hole in the first piece's first row: it still covers 3 stitches of Row 2.
    expect(joins(['111..111..111', '111..111..1.1', '1111111111111', '1111111111111'])).toEqual([
      'Row 3 (RS): With the RS facing, join A in the 6th st of Row 2, ch 1, sc in the same st and in the next 2 sts. Turn, leaving the last 5 sts unworked for the left side. (3 sts)',
      'Row 3 (RS): With the RS facing, join A in the 11th st of Row 2, ch 1, sc in the same st and in the next 2 sts. (3 sts)',
    ]);
    // The middle piece starts with a hole and keeps the standard wording; the piece after it is counted past it.
    expect(joins(['111..111..111', '111..1.1..111', '1111111111111', '1111111111111'])).toEqual([
      'Row 3 (RS): With the RS facing, join A in the 11th st of Row 2, ch 1, sc in the same st and in the next 2 sts. (3 sts)',
    ]);
  });

  it('names the neck and the shoulder when one shoulder is left', () => {
    expect(write(piece(['111..111', '111..111', '11111111'])).text).not.toContain('neck');
    const named = piece(['111..111', '111..111', '11111111']);
    named.noStitch = { mask: named.noStitch!.mask, names: [{ name: 'Right shoulder', anchor: { row: 0, col: 7 } }] } as never;
    const joined = lines(write(named).text);
    expect(joined).toContain('Row 2 (WS): Ch 1, sc in first 3 sts. Turn, leaving the last 5 sts unworked: 2 for the neck and 3 for the right shoulder. (3 sts)');
    expect(joined).toContain('Row 2 (WS): With the WS facing, skip the 2 neck sts and join A in the 6th st of Row 1, ch 1, sc in the same st and in the next 2 sts. (3 sts)');
  });

  it('joins two pieces side by side over the gap, fastening off the one it does not start from', () => {
    const { text } = write(piece(['11111111', '111..111', '111..111']));
    const all = lines(text);
    expect(all).toContain('Row 3 (RS): With the RS facing, join A in the first st of the piece 1, ch 1, sc in each of the 3 sts of the piece 1, make 2 fsc across the gap, then sc in each of the 3 sts of the piece 2. (8 sts) Fasten off.');
    // Piece 2 is not where the joining row starts, so its yarn is cut.
    expect(all.filter((l) => l.endsWith('Do not fasten off.'))).toEqual([]);
  });

  it('carries on with the yarn of the piece the joining row starts from', () => {
    const { text } = write(piece(['11111111', '11111111', '11111111'], { dividers: [{ row: 1, col: 4 }, { row: 0, col: 4 }] }));
    expect(lines(text)).toContain('Row 1 (RS): Sc in 2nd ch from hook and in each ch across. (4 sts) Do not fasten off.');
    expect(lines(text)).toContain('Row 2 (WS): Ch 1, sc in each of the 4 sts of the piece 2, then sc in each of the 4 sts of the piece 1. (8 sts)');
  });
});

describe('marks, landmarks and stripes', () => {
  it("marks where a jacket front's pocket opens and closes, and says where its top is", () => {
    const template = garmentTemplate('varsity-jacket-kids')!;
    const { patterns } = draftGarment(template, { size: '4T', measurements: template.prefill('4T') });
    const front = patterns.pieces.find((p) => p.piece.id === 'front_left')!.pattern;
    const [first, last] = (front.extensions[PATTERN_MAKER_KEY] as { slitRows: [number, number] }).slitRows;
    const rows = instructionsText(generateInstructions(front)).split('\n').filter((l) => l.startsWith('Row'));
    // Both sides of the slit start on its first row; each holds its last row for the row that joins them.
    expect(rows.filter((l) => l.startsWith(`Row ${first} (`) && l.includes(') - pocket opens: '))).toHaveLength(2);
    expect(rows.filter((l) => l.startsWith(`Row ${last} (`) && l.endsWith('This is the top of the pocket opening; leave these stitches until the rows join again.'))).toHaveLength(2);
    expect(rows.find((l) => l.startsWith(`Row ${last + 1} (`))).toMatch(/\) - pocket closes: Ch 1, sc in each of the \d+ sts of the front \w+ section, then sc in each of the \d+ sts of the front \w+ section\./);
  });

  it('ends a scarf zone on its own line, outside the ranges', () => {
    const { text } = write(piece(Array.from({ length: 6 }, () => '1111'), { landmarks: [{ id: 'scarfZoneEnd', row: 3 }] }));
    expect(text.split('\n').filter((l) => l.startsWith('Row'))).toEqual([
      'Row 1 (RS): Sc in 2nd ch from hook and in each ch across. (4 sts)',
      'Row 2 (WS): Ch 1, sc in each st across. (4 sts)',
      'Row 3 (RS): Ch 1, sc in each st across. (4 sts) This row ends a zone of the scarf.',
      'Rows 4-6: Ch 1, sc in each st across. (4 sts)',
    ]);
  });

  it('lists the stripes of a striped band and which end right-side rows start from', () => {
    const { text } = write(piece(['1121', '1121'], { sectionByColumn: ['main', 'main', 'edge', 'main'], keyOfSection: { main: 1, edge: 2 } }));
    expect(text).toContain(
      [
        'Stripes, across the chart from left to right: 2 A, 1 B, 1 A.',
        'Change color at the edge of each stripe as you work across the row, carrying the colors not in use along the top of the row below.',
        'Right-side rows start at the right edge, so they meet the stripes from the last one in the list.',
      ].join('\n'),
    );
    // One section everywhere is not a stripe.
    expect(write(piece(['11', '11'], { sectionByColumn: ['main', 'main'], keyOfSection: { main: 1 } })).text).not.toContain('Stripes');
  });
});

describe('when garment wording is used', () => {
  const rect = () => piece(Array.from({ length: 3 }, () => '1'.repeat(4)));
  it.each<[string, (p: ReturnType<typeof piece>) => GenerateOptions, string]>([
    ['two stitches a cell', () => ({ cellStitches: 2 }), 'it counts single stitches, one worked row to a chart row'],
    ['another stitch', () => ({ stitch: 'hdc' }), 'it is written for single crochet'],
    ['rows all one way', () => ({ settings: { rowOrder: 'rightToLeft' } }), 'it is written for flat work turned at the end of every row'],
    ['rows numbered from the top', () => ({ settings: { rowNumbering: 'topDown' } }), 'it numbers rows from the bottom of the piece'],
    ['French', () => ({ wording: wordingFor('fr') }), 'it is written in English so far'],
  ])('refuses %s in garment mode and writes standard rows otherwise', (_name, opts, reason) => {
    const p = rect();
    let error: unknown;
    try {
      generateInstructions(p.chart, { ...opts(p), mode: 'garment' });
    } catch (e) {
      error = e;
    }
    expect(error).toBeInstanceOf(InstructionError);
    expect((error as InstructionError).code).toBe('invalidOption');
    expect((error as Error).message).toBe(`Garment wording cannot be used here: ${reason}.`);
    expect(generateInstructions(p.chart, opts(p)).header.garment).toBeUndefined();
  });

  it('takes the first reason that applies', () => {
    expect(() => generateInstructions(rect().chart, { mode: 'garment', stitch: 'dc', cellRows: 2 })).toThrow('one worked row to a chart row');
  });

  it('is off in standard mode and for charts without a pattern-maker record', () => {
    expect(generateInstructions(rect().chart, { mode: 'standard' }).header.garment).toBeUndefined();
    const { chart } = chartOf(['1111']);
    expect(generateInstructions(chart).header.garment).toBeUndefined();
    expect(generateInstructions(chart, { mode: 'garment' }).header.garment).toBeDefined();
  });

  it('refuses side-to-side rows in garment mode', () => {
    expect(() => generateInstructions(rect().chart, { mode: 'garment', settings: { workDirection: 'sideToSide' } })).toThrow(
      'Garment wording is written for rows worked across the piece, not side to side.',
    );
  });

  it('leaves a piece worked in the round with no recipe of its own to the standard wording, and says so in garment mode', () => {
    const p = piece(['1111', '1111'], { worked: 'inRound' });
    expect(generateInstructions(p.chart).header.garment).toBeUndefined();
    expect(() => generateInstructions(p.chart, { mode: 'garment' })).toThrow(/^Garment wording cannot be used here/);
  });

  it('falls back to the standard wording for a French text of a garment plan', () => {
    const p = piece(['1111111111111', '.111111111111']);
    const plan = generateInstructions(p.chart);
    expect(plan.header.garment).toBeDefined();
    const fr = instructionsText(plan, undefined, { wording: wordingFor('fr') });
    expect(fr).not.toContain('2 sc in first st');
    expect(fr).not.toContain('Foundation:');
  });

  it('reads a hostile record without trusting it', () => {
    const record = JSON.parse('{"__proto__": {"worked": "rounds"}, "constructor": 1, "landmarks": [null, 5, {"id": "underarm", "row": "2"}], "backLoopFromRow": -3}');
    const p = piece(['11', '11'], record);
    p.chart.meta.notes = 'x'.repeat(3_000_000);
    const { plan, text } = write(p);
    expect(plan.header.garment).toMatchObject({ worked: 'bottomUp', landmarks: [] });
    expect(text).not.toContain('BLO');
  });
});

describe('edge moves', () => {
  const row = (total: number, shaping: Partial<RowPlan['shaping']> & object): RowPlan =>
    ({ number: 4, total, shaping: { startDec: 0, startInc: 0, endDec: 0, endInc: 0, ...shaping } }) as unknown as RowPlan;
  it('tries the stepped decrease when two-together does not fit', () => {
    // Two stitches below, one decrease at each end: sc2tog needs three, slipping needs one.
    expect(edgeMoves(row(0, { startDec: 1, endDec: 1 }), 2)).toMatchObject({ start: { kind: 'step' }, end: { kind: 'step' }, middle: 0 });
  });
  it.each([
    [row(14, { startInc: 1 }), 12, 'row 4: the written moves make 13 sts, the row has 14'],
    [row(0, { startDec: 2, endDec: 2 }), 3, 'row 4: the edge moves use more stitches than the row below has (3)'],
  ])('refuses moves that do not make the row (%#)', (r, below, message) => {
    let error: unknown;
    try {
      edgeMoves(r, below);
    } catch (e) {
      error = e;
    }
    expect(error).toBeInstanceOf(InstructionVerificationError);
    expect((error as InstructionVerificationError).failure).toBe('shapingMismatch');
    expect((error as InstructionVerificationError).detail).toBe(message);
  });
});
