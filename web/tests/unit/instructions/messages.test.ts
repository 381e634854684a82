import { describe, expect, it } from 'vitest';
import {
  EN_TABLE,
  EN_WORDING,
  compileInstructionLanguage,
  messageArguments,
  messageFormatter,
  MessageFormatError,
  parseMessage,
  type LanguageTable,
} from '../../../src/instructions';
import english from '../../fixtures/instruction-english.json';

const en = messageFormatter('en-US');

describe('message syntax', () => {
  it.each([
    ['{n, plural, =0 {none} one {# st} other {# sts}}', { n: 0 }, 'none'],
    ['{n, plural, =0 {none} one {# st} other {# sts}}', { n: 1 }, '1 st'],
    ['{n, plural, =0 {none} one {# st} other {# sts}}', { n: 1.5 }, '1.5 sts'],
    ['{n, plural, =0 {none} one {# st} other {# sts}}', { n: '3' }, '3 sts'],
    ["It''s", {}, "It's"],
    ["'{'x'}'", {}, '{x}'],
    ["{n, plural, other {'#' is #}}", { n: 2 }, '# is 2'],
    ["don't '{'{a}'}'", { a: 'b' }, "don't {b}"],
    ["'{a ''b'' c}'", {}, "{a 'b' c}"],
    ['{a, select, yes {Y} other {N}}', { a: 'yes' }, 'Y'],
    ['{a, select, yes {Y} other {N}}', { a: 'maybe' }, 'N'],
    ['{n, selectordinal, one {#st} two {#nd} few {#rd} other {#th}}', { n: 22 }, '22nd'],
    ['{n, selectordinal, one {#st} two {#nd} few {#rd} other {#th}}', { n: 13 }, '13th'],
    ['{n, number} and {n}', { n: 1234567 }, '1234567 and 1234567'],
    ['{x}', { x: 1 / 3 }, '0.333333'],
    ['{ spaced }', { spaced: 'ok' }, 'ok'],
  ])('%s with %j gives %s', (message, args, text) => {
    expect(en.format(message, args)).toBe(text);
  });

  it('prints fractions in the locale without grouping', () => {
    expect(messageFormatter('de-DE').format('{n} {n, plural, one {Masche} other {Maschen}}', { n: 1.5 })).toBe('1,5 Maschen');
    expect(messageFormatter('de-DE').number(12345.25)).toBe('12345,25');
    expect(messageFormatter('fr-FR').format('{n, plural, one {# maille} other {# mailles}}', { n: 1.5 })).toBe('1,5 maille');
  });

  it.each([
    ['a } b', 'Unmatched "}" at 2 in: a } b'],
    ['a {} b', 'Empty argument at 2 in: a {} b'],
    ['{a b}', 'Expected "," or "}" after {a in: {a b}'],
    ['{a, number, percent}', 'Unsupported number style in {a, number…} in: {a, number, percent}'],
    ['{a, date}', 'Unsupported argument type "date" in: {a, date}'],
    ['{a, plural}', 'Expected "," after {a, plural in: {a, plural}'],
    ['{a, plural, }', 'Expected a case name in {a, plural} in: {a, plural, }'],
    ['{a, plural, offset:1 other {x}}', '"offset:" is not supported in: {a, plural, offset:1 other {x}}'],
    ['{a, select, yes no {x}}', 'Expected "{" after case "yes" in: {a, select, yes no {x}}'],
    ['{a, select, other {x', 'Unclosed case "other" in: {a, select, other {x'],
    ['{a, select, x {1} x {2} other {3}}', 'Duplicate case "x" in: {a, select, x {1} x {2} other {3}}'],
    ['{a, select, yes {Y}}', '{a, select} has no "other" case in: {a, select, yes {Y}}'],
    ['{a, }', 'Unexpected "}" at 4 in: {a, }'],
  ])('refuses %s', (message, error) => {
    expect(() => parseMessage(message)).toThrow(new MessageFormatError(error));
  });

  it('refuses hostile nesting quickly instead of exhausting the stack', () => {
    const deep = '{a, select, other {'.repeat(100_000) + 'x' + '}}'.repeat(100_000);
    expect(() => parseMessage(deep)).toThrow(/nests deeper/);
  });

  it('reports missing and non-numeric arguments', () => {
    expect(() => en.format('{a} {b}', { a: 1 })).toThrow('Missing argument "b" for: {a} {b}');
    expect(() => en.format('{n, plural, other {#}}', { n: 'many' })).toThrow('Argument "n" is not a number for: {n, plural, other {#}}');
    // Names every object inherits are arguments like any other.
    expect(() => en.format('{constructor}', {})).toThrow('Missing argument "constructor"');
    expect(en.format('{__proto__}', JSON.parse('{"__proto__": "x"}') as Record<string, unknown>)).toBe('x');
    expect(en.format('{a, select, constructor {C} other {O}}', { a: 'constructor' })).toBe('C');
  });

  it('lists what a message reads and prints', () => {
    const { reads, prints } = messageArguments(parseMessage('{a} {b, select, yes {{c}} other {#}} {n, plural, other {#}}'));
    expect([...reads].sort()).toEqual(['a', 'b', 'c', 'n']);
    expect([...prints].sort()).toEqual(['a', 'c', 'n']);
  });
});

describe('the English table', () => {
  it('has exactly the message keys of every language, and every one parses', () => {
    expect(Object.keys(EN_TABLE.messages).sort()).toEqual([...english.keys].sort());
    for (const text of Object.values(EN_TABLE.messages)) expect(() => parseMessage(text)).not.toThrow();
  });

  it('carries every quoted English message word for word', () => {
    const quoted = english.quoted as Record<string, string>;
    for (const [key, text] of Object.entries(quoted)) expect([key, EN_TABLE.messages[key]]).toEqual([key, text]);
  });

  it('raw strings, arrows and glossary', () => {
    expect(EN_TABLE.raw).toMatchObject({ rowPrefixDefault: '{R} {n}{q}: ', rowPrefixBraced: '{R} {n} :', endMarkerBraced: ',END', summarySeparator: ' · ', thenSeparator: ', then ' });
    expect(Object.values(EN_TABLE.raw.arrow).join(' ')).toBe('← → ↖ ↗ ↙ ↘ ↑ ↓ ↓↑ ↑↓');
    expect(EN_TABLE.abbreviations['inc/dec']).toBe('increase at the start, decrease at the end');
    expect(Object.keys(EN_TABLE.abbreviations)).toHaveLength(23);
  });
});

describe('the English wording', () => {
  it('adds the derived arguments the code does not pass itself', () => {
    expect(EN_WORDING.msg('countStitches', { n: 12, abbr: 'sc' })).toBe('12 sc');
    expect(EN_WORDING.msg('cellMeans', { cellStitches: 2, abbr: 'dc', cellRows: 1 })).toBe('Each chart block = 2 dc × 1 row.');
    expect(EN_WORDING.msg('c2cTileRecipe', { tile: 'hdc', ch: 'ch', stitch: 'hdc', slSt: 'sl st' })).toContain('First tile: ch 5, hdc in the 3rd ch from the hook');
    expect(EN_WORDING.msg('cornerNote', { corners: ['topRight'], inc: ['bottom'], dec: ['top'] })).toBe(
      'Corner reached (top right). From the next row, decrease along the top edge and keep increasing along the bottom edge.',
    );
    expect(EN_WORDING.msg('cornerNote', { corners: ['topRight', 'bottomLeft'], inc: [], dec: ['left', 'top'] })).toBe(
      'Corner reached (top right and bottom left). From the next row, decrease along the left and top edges.',
    );
    expect(EN_WORDING.msg('pieceHeading', { tag: 'B', name: 'Left side', from: 4, to: 4, first: 3, last: 3 })).toBe('B · Left side · Row 4 · 3 sts');
    expect(EN_WORDING.msg('pieceHeading', { tag: 'A', name: 'Main piece', from: 1, to: 9, first: 10, last: 1 })).toBe('A · Main piece · Rows 1–9 · 10 → 1 st');
  });

  it('lists at most ten row numbers', () => {
    const rows = Array.from({ length: 12 }, (_, i) => i + 1);
    expect(EN_WORDING.rowList(rows)).toBe('1, 2, 3, 4, 5, 6, 7, 8, 9, 10 … (+2 more)');
    expect(EN_WORDING.msg('warnEmptyCells', { cells: 12, family: 'c2c', rows })).toBe(
      '12 cells have no color and are shown as "blank". C2C has no gaps — give every tile a color before crocheting. Rows: 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 … (+2 more).',
    );
  });

  it('answers the US or UK stitch words and a glossary with foundation stitches', () => {
    expect(EN_WORDING.termsFor('UK').abbr.sc).toBe('dc');
    const glossary = EN_WORDING.abbreviationGlossary(EN_WORDING.termsFor('US'));
    expect(glossary).toContainEqual({ abbr: 'fsc', meaning: 'foundation single crochet' });
    expect(glossary).toContainEqual({ abbr: 'blk', meaning: 'block', afterDigit: true });
  });

  it('refuses a key the language lacks, naming it', () => {
    expect(() => EN_WORDING.msg('noSuchKey')).toThrow('Instruction language "en" has no message "noSuchKey".');
    expect(() => EN_WORDING.msg('toString')).toThrow('has no message "toString"');
  });

  it('compiles a translated table with its own words, region overlays and display-word ids', () => {
    const table: LanguageTable = {
      ...EN_TABLE,
      _meta: { ...EN_TABLE._meta, language: 'es', locale: 'es-ES', status: 'preview', defaultRegion: 'ES' },
      terms: { ...EN_TABLE.terms, abbr: { ...EN_TABLE.terms.abbr, sc: 'pb' } },
      raw: { ...EN_TABLE.raw, listConjunction: '' },
      messages: { ...EN_TABLE.messages, fromEdge: 'desde {edgeId, select, left {la izquierda} other {otro}}' },
      regions: { '419': { label: 'Latinoamérica', locale: 'es-419', terms: { abbr: { sc: 'mp' } } } },
    };
    const es = compileInstructionLanguage(table);
    expect(es.termsFor('UK').abbr.sc).toBe('pb');
    expect(compileInstructionLanguage(table, { region: '419' }).termsFor('US').abbr.sc).toBe('mp');
    expect(compileInstructionLanguage(table, { region: 'ES' }).termsFor('US').abbr.sc).toBe('pb');
    expect(es.msg('fromEdge', { edge: 'left' })).toBe('desde la izquierda');
    expect(es.list(['a', 'b', 'c'])).toBe('a, b y c');
  });
});
