import { describe, expect, it } from 'vitest';
import {
  baseFormatFor,
  EN_WORDING,
  generateInstructions,
  graphNotes,
  instructionsMarkdown,
  instructionsText,
  instructionsTextWithSpans,
  InstructionVerificationError,
  readInstructionFormat,
  rowFormatter,
  singleRowText,
  spokenRow,
  spokenRowSentences,
  abbreviationsUsed,
  type InstructionFormat,
} from '../../../src/instructions';
import { chartOf, paletteOf } from './chart-helper';

const format = (value: unknown, colorNaming = 'letters'): InstructionFormat => readInstructionFormat(value, EN_WORDING.raw, baseFormatFor(colorNaming)).format;
const rowsOf = (lines: string[], craft: Parameters<typeof chartOf>[1] = 'graphghan') => generateInstructions(chartOf(lines, craft).chart);
const firstLine = (plan: ReturnType<typeof rowsOf>, f: InstructionFormat) => {
  const r = rowFormatter(plan, f);
  return r.prefix(plan.rows[0]!) + r.line(plan.rows[0]!);
};

describe('row lines', () => {
  it.each([
    [{ preset: 'braced', colorLabel: 'letter' }, 'Row 1 :{A}x3, {B}x2,END'],
    [{ rowPrefix: 'R{n}. ' }, 'R1 (RS, right to left). 3 A, 2 B (5 sc)'],
    [{ directionStyle: 'arrows', showSide: false }, 'Row 1 (←): 3 A, 2 B (5 sc)'],
    [{ preset: 'letters' }, 'Row 1: 3A, 2B'],
    [{ runStyle: 'countAfterX', totalStyle: 'number', runSeparator: ' | ' }, 'Row 1 (RS, right to left): A x3 | B x2 (5)'],
    [{ rowPrefix: '{q}#{n} ', showDirection: false }, ' (RS)#1 3 A, 2 B (5 sc)'],
  ])('%j', (value, line) => {
    expect(firstLine(rowsOf(['22111']), format(value))).toBe(line);
  });

  it('knit runs put the stitch first: K3A, K3 A, A x3', () => {
    const plan = rowsOf(['111'], 'knitStranded');
    const line = (runStyle: string) => rowFormatter(plan, format({ runStyle })).line(plan.rows[0]!);
    expect([line('countFirstCompact'), line('countFirst'), line('countAfterX')]).toEqual(['K3A (3 sts)', 'K3 A (3 sts)', 'A x3 (3 sts)']);
  });

  it('C2C rows name the phase and the start edge, or the diagonal arrow instead of the edge', () => {
    const plan = rowsOf(['12', '34'], 'c2c');
    const words = rowFormatter(plan, format({}));
    const arrows = rowFormatter(plan, format({ directionStyle: 'arrows' }));
    expect(words.prefix(plan.rows[1]!)).toBe('Row 2 (inc, from bottom): ');
    expect(arrows.prefix(plan.rows[1]!)).toBe('Row 2 (inc, ↗): ');
  });

  it('filet runs in the four styles', () => {
    const plan = rowsOf(['1101'], 'filet');
    const line = (runStyle: string) => rowFormatter(plan, format({ runStyle, showTotal: false })).line(plan.rows[0]!);
    expect(['countFirst', 'countAfterX', 'braced', 'countFirstCompact'].map(line)).toEqual([
      '1 block, 1 space, 2 blocks',
      'block x1, space x1, block x2',
      '{block}x1, {space}x1, {block}x2',
      '1blk, 1sp, 2blk',
    ]);
  });

  it('colour labels by code, name and code, and full, made unique', () => {
    const palette = paletteOf(2).map((e, i) => ({ ...e, name: 'Rose', yarn: { brand: 'Fen', line: 'Soft', colorCode: i ? '' : '#12' } }));
    const plan = generateInstructions(chartOf(['12'], 'graphghan', palette).chart, { settings: { colorNaming: 'names' } });
    const runs = (colorLabel: string) => rowFormatter(plan, format({ colorLabel, showTotal: false, showSide: false, showDirection: false })).line(plan.rows[0]!);
    expect(runs('code')).toBe('1 Rose (2), 1 #12');
    expect(runs('nameCode')).toBe('1 Rose (2), 1 Rose #12');
    expect(runs('full')).toBe('1 Rose (2) (Fen Soft), 1 Rose (Fen Soft #12)');
  });

  it('format problems are reported, never thrown', () => {
    const read = (v: unknown) => readInstructionFormat(v, EN_WORDING.raw, baseFormatFor('letters'));
    expect(read({ rowPrefix: 'x'.repeat(39) + '{n}' }).problems).toEqual(['rowPrefix is longer than 40 characters']);
    expect(read({ rowPrefix: 'Row' }).problems).toEqual(['rowPrefix must contain {n}']);
    expect(read({ preset: 'fancy', showTotal: 'yes', header: 'big' }).problems).toEqual([
      'unknown preset "fancy"',
      'showTotal must be a boolean',
      'header must be one of none, default, detailed, custom',
    ]);
    expect(read([1]).problems).toEqual(['format is not an object']);
    expect(read({ rowPrefix: 'R\u0000{n}\u2028: ' }).format.rowPrefix).toBe('R{n}: ');
    expect(read(JSON.parse('{"__proto__": {"showTotal": false}}')).format.showTotal).toBe(true);
  });
});

describe('documents', () => {
  const plan = () => generateInstructions(chartOf(['2211', '1111'], 'graphghan').chart, { title: 'Tiny' });

  it('plain text: title, header, colours, abbreviations, rows and notes, with spans', () => {
    const { text, rowSpans } = instructionsTextWithSpans(plan(), format({}));
    const lines = text.split('\n');
    expect(lines[0]).toBe('Tiny');
    expect(text).toContain('\nColors:\n  A — Colour 1 (6 blocks)\n  B — Colour 2 (2 blocks)\n');
    expect(text).toContain('\nAbbreviations:\n  ch = chain\n  RS = right side\n  sc = single crochet\n  WS = wrong side\n');
    expect(rowSpans.map((s) => [lines[s.line], s.prefix])).toEqual([
      ['Row 1 (RS, right to left): 4 A (4 sc)', 'Row 1 (RS, right to left): '],
      ['Row 2 (WS, left to right): 2 B, 2 A (4 sc)', 'Row 2 (WS, left to right): '],
    ]);
    expect(text.endsWith('(4 sc)\n')).toBe(true);
  });

  it("a plan is written in the chart's stored format unless another is given", () => {
    const { chart } = chartOf(['22111']);
    chart.instructions.format = { preset: 'braced', colorLabel: 'letter', rowPrefix: 'R{n}' };
    expect(instructionsText(generateInstructions(chart))).toBe('Chart starts at the bottom right.\nEvery row goes right to left.\n\nR1{A}x3, {B}x2,END\n');
  });

  it('without a header the abbreviations go too; a custom header keeps its lines', () => {
    const none = instructionsText(plan(), format({ header: 'none' }));
    expect(none).not.toContain('Abbreviations');
    expect(abbreviationsUsed(plan(), format({ header: 'none' }))).toEqual([]);
    const custom = instructionsText(plan(), format({ header: 'custom', headerText: 'My notes\r\nsecond\n\n\n', showTitle: false }));
    expect(custom.startsWith('My notes\nsecond\n\nColors:')).toBe(true);
  });

  it('abbreviations are found in the words, not in colour labels or piece names', () => {
    const palette = paletteOf(2).map((e, i) => ({ ...e, name: ['dc', 'ch'][i]! }));
    const { chart } = chartOf(['12'], 'graphghan', palette);
    const found = abbreviationsUsed(generateInstructions(chart, { settings: { colorNaming: 'names' } }), format({ header: 'default' }, 'names'));
    expect(found.map((a) => a.abbr)).toEqual(['RS', 'sc']);
  });

  it('Markdown escapes labels but plain text does not', () => {
    const palette = paletteOf(1).map((e) => ({ ...e, abbrev: '*x_' }));
    const p = generateInstructions(chartOf(['11'], 'graphghan', palette).chart, { title: '#1 <b>' });
    const md = instructionsMarkdown(p, format({ header: 'default' }));
    expect(md.startsWith('# \\#1 \\<b\\>\n')).toBe(true);
    expect(md).toContain('- **Row 1 (RS, right to left):** 2 \\*x\\_ (2 sc)');
    expect(md).toContain('## Colors\n\n- **\\*x\\_** — Colour 1 (2 blocks)');
    expect(md).toContain('## Abbreviations\n\n- **RS** = right side');
    expect(instructionsText(p, format({ header: 'default' }))).toContain('2 *x_ (2 sc)');
  });

  it('Tunisian return passes, peyote start line and C2C corner notes', () => {
    expect(instructionsText(rowsOf(['12'], 'tunisian'), format({ header: 'none' }))).toContain('Row 1 (right to left): 1 B, 1 A (2 Tss)\nReturn pass, left to right: 1 A, 1 B.\n');
    expect(instructionsText(rowsOf(['12'], 'beadPeyote'), format({ header: 'none' }))).toContain('Rows 1 & 2 (string, right to left): 1 B, 1 A\nRow 1 (right to left): 1 B (1 bead)\n');
    expect(instructionsText(rowsOf(['12', '34'], 'c2c'), format({ header: 'none' }))).toContain(
      'Row 2 (inc, from bottom): 1 C, 1 B (2 tiles)\n    Corner reached (bottom left and top right). From the next row, decrease along the left and top edges.\n',
    );
  });

  it('warnings close the text under Notes', () => {
    const text = instructionsText(rowsOf(['10']), format({}));
    expect(text).toMatch(/\nNotes:\n {2}- 1 cell has no color and is shown as "blank"\. .* Row: 1\.\n$/);
  });
});

describe('shaped text, graph notes and spoken rows', () => {
  const v = () => {
    const { chart, mask } = chartOf(['1...1', '11.11', '11111', '11111']);
    return generateInstructions(chart, { noStitch: { mask } });
  };

  it('piece headings, lead lines and shaped row wording', () => {
    const text = instructionsText(v(), format({ header: 'none', showColorKey: false }));
    expect(text).toContain(
      '\n\nB · Right side · Rows 3–4 · 2 → 1 st\nRow 3 (RS, right to left): The work divides into 2 pieces here. Make Right side first. 2 A (2 sc). Stop here and turn — no stitches in the shaded area. Leave the other 3 sts unworked: Left side is made from them.\n',
    );
    expect(text).toContain('Row 3 (RS, right to left): Now make Left side. Skip the next 1 st of Row 2 — no stitches there. With RS facing, join A in the next st. 2 A (2 sc)\n');
    expect(text.startsWith('A · Main piece · Rows 1–2 · 5 sts\nMake a foundation chain of 6 (ch 6). Row 1: sc in the 2nd ch from the hook and in each ch across (5 sts).\n')).toBe(true);
  });

  it('graph notes give the shaping by row', () => {
    const notes = graphNotes(v());
    expect(notes).toContain('At Row 4: Skip the first st — no stitches there: sl st across it, then ch 1. Fasten off.');
    expect(notes).not.toContain('');
    const hole = generateInstructions(chartOf(['111', '1.1', '111']).chart, { noStitch: { mask: chartOf(['111', '1.1', '111']).mask } });
    expect(graphNotes(hole)).toContain('At Row 2: After working 1 stitch from the row start, ch 1 and skip 1 st — no stitches here.');
    const c2c = generateInstructions(chartOf(['12', '21'], 'c2c').chart);
    expect(graphNotes(c2c).some((l) => l.startsWith('After Row 2: Corner reached'))).toBe(true);
  });

  it('a shaped row read aloud', () => {
    const plan = v();
    const right = plan.rows[plan.pieces![1]!.rowStart]!;
    expect(spokenRowSentences(plan, right)).toEqual([
      'Row 3. Right side, right to left. The work divides into 2 pieces here. Make Right side first.',
      '2 Colour 1.',
      '2 single crochet in all.',
      'Stop here and turn. No stitch in the shaded area. Leave the other 3 stitches for the other pieces.',
    ]);
    const left = plan.rows[plan.pieces![2]!.rowStart]!;
    expect(spokenRow(plan, left).head).toBe(
      'Row 3. Right side, right to left. Now make Left side. Skip the next 1 stitch of the row below. No stitch there. Join the yarn in the next stitch.',
    );
  });

  it('spoken colours are cleaned names or letters; an unverified row is refused', () => {
    const palette = paletteOf(1).map((e) => ({ ...e, name: 'Rose_#1 {bright}' }));
    const plan = generateInstructions(chartOf(['11'], 'knitStranded', palette).chart);
    expect(spokenRow(plan, plan.rows[0]!, { colors: 'names' }).steps).toEqual(['Knit 2 Rose 1 bright.']);
    expect(spokenRow(plan, plan.rows[0]!, { colors: 'letters' }).tail).toEqual(['2 knit stitches in all.']);
    const broken = { ...plan.rows[0]!, total: 3 };
    expect(() => spokenRow(plan, broken)).toThrow(InstructionVerificationError);
    expect(() => spokenRow(plan, broken)).toThrow('an unverified row is never read aloud');
  });

  it('a single row in the base format, with the prefix only when asked', () => {
    const plan = rowsOf(['12']);
    expect(singleRowText(plan, plan.rows[0]!)).toBe('1 B, 1 A (2 sc)');
    expect(singleRowText(plan, plan.rows[0]!, { includeHeader: true, showDirection: false })).toBe('Row 1 (RS): 1 B, 1 A (2 sc)');
  });
});
