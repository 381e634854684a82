import { describe, expect, it } from 'vitest';
import type { CraftId } from '../../../src/core';
import {
  checkInstructionLanguage,
  compileInstructionLanguage,
  EN_TABLE,
  EN_WORDING,
  generateInstructions,
  graphNotes,
  instructionLanguageInfo,
  instructionLanguages,
  instructionLanguageTable,
  instructionLocale,
  instructionsMarkdown,
  instructionsText,
  isInstructionLanguage,
  readInstructionLanguage,
  rowFormatter,
  wordingFor,
  type LanguageTable,
} from '../../../src/instructions';
import { chartOf } from './chart-helper';

const ES = instructionLanguageTable('es');

/** Every language with each of its regions (null for the base table). */
const VARIANTS = instructionLanguages.flatMap((id) => [
  [id, null] as const,
  ...Object.keys(instructionLanguageTable(id).regions ?? {}).map((r) => [id, r] as const),
]);

describe('the compiled-in languages', () => {
  it.each(VARIANTS)('%s (region %s) is complete against English and compiles', (id, region) => {
    expect(checkInstructionLanguage(EN_TABLE, instructionLanguageTable(id))).toEqual([]);
    const w = wordingFor(id, region);
    expect(w.language).toBe(id);
    expect(w.msg('row', { n: 3 })).toMatch(/3/);
  });

  it('keeps each language’s own words and regions', () => {
    expect(wordingFor('es').termsFor('US').abbr.sc).toBe('pb');
    expect(wordingFor('es', 'ES').termsFor('US').abbr.sc).toBe('pb');
    expect(wordingFor('es', '419').termsFor('US').abbr.sc).toBe('mp');
    expect(wordingFor('es', '419').termsFor('US').name.ch).toBe('cadena');
    expect(wordingFor('pt', 'PT').termsFor('US').abbr.bead).toBe('missanga');
    expect(wordingFor('pt').termsFor('US').abbr.bead).toBe('miçanga');
    expect(wordingFor('de').lineWord('rows')).toBe('Reihe');
    expect(wordingFor('it').msg('ordinal', { n: 4 })).toBe('4º');
    expect(wordingFor('de').msg('termsLabel', { terms: 'US' })).toBe('');
  });

  it('writes a French row head with a no-break space before the colon', () => {
    const fr = wordingFor('fr');
    const plan = generateInstructions(chartOf(['12', '21', '11'], 'graphghan').chart, { wording: fr });
    const f = rowFormatter(plan, undefined, { wording: fr });
    const row3 = plan.rows[2]!;
    expect(f.prefix(row3)).toBe('Rang 3 (endroit, de droite à gauche)\u00A0: ');
  });

  it('every language writes every kind of plan without a missing message', () => {
    const crafts: CraftId[] = ['c2c', 'graphghan', 'tapestry', 'filet', 'tunisian', 'grannyPixel', 'knitStranded', 'knitIntarsia', 'beadLoom', 'beadPeyote', 'beadBrick', 'weaving'];
    for (const [id, region] of VARIANTS) {
      const wording = wordingFor(id, region);
      const write = (plan: ReturnType<typeof generateInstructions>) => {
        expect(instructionsText(plan, undefined, { wording, includeMakingEssentials: true })).not.toBe('');
        const detailed = { ...plan, header: { ...plan.header, settings: { ...plan.header.settings, format: { header: 'detailed', yarnKey: 'key', runStyle: 'braced', colorLabel: 'full' } } } };
        instructionsMarkdown(detailed as typeof plan, undefined, { wording });
        graphNotes(plan, undefined, { wording });
      };
      for (const craft of crafts) {
        for (const settings of [{}, { rowOrder: 'leftToRight' as const, c2cTile: 'sc' as const }]) {
          write(generateInstructions(chartOf(['1204', '4321', '1111'], craft).chart, { wording, settings }));
        }
      }
      for (const [craft, lines] of [['graphghan', ['1...1', '11.11', '11111']], ['knitStranded', ['1111', '1.11', '1..1', '1111']]] as const) {
        const { chart, mask } = chartOf([...lines], craft);
        write(generateInstructions(chart, { wording, noStitch: { mask } }));
      }
    }
  });
});

describe('the registry', () => {
  it('lists the languages in order with their regions, default first', () => {
    expect(instructionLanguages).toEqual(['en', 'es', 'de', 'fr', 'nl', 'pt', 'it']);
    expect(instructionLanguageInfo('es').regions).toEqual([
      { id: 'ES', label: 'España', locale: 'es-ES' },
      { id: '419', label: 'Latinoamérica', locale: 'es-419' },
    ]);
    expect(instructionLanguageInfo('de')).toMatchObject({ nativeName: 'Deutsch', status: 'preview', regions: [] });
    expect(instructionLanguageInfo('en').status).toBe('source');
    expect(instructionLocale('pt', 'PT')).toBe('pt-PT');
    expect(instructionLocale('pt', 'BR')).toBe('pt-BR');
    expect(instructionLocale('pt', 'XX')).toBe('pt-BR');
  });

  it('compiles once per language and region; unknown or inherited ids give English', () => {
    expect(wordingFor('fr')).toBe(wordingFor('fr'));
    expect(wordingFor('es', '419')).not.toBe(wordingFor('es'));
    expect(wordingFor('es', 'nowhere')).toBe(wordingFor('es'));
    expect(wordingFor('es', 'constructor')).toBe(wordingFor('es'));
    for (const id of ['xx', 'constructor', '__proto__', 'toString', 42, null]) {
      expect(isInstructionLanguage(id)).toBe(false);
      expect(wordingFor(id)).toBe(EN_WORDING);
    }
  });

  it('reads a stored choice that is not a record, or has fields that are not text, as absent', () => {
    expect(readInstructionLanguage({ lang: 'de' })).toEqual({ lang: 'de', region: null });
    expect(readInstructionLanguage({ lang: 'es', region: '419' })).toEqual({ lang: 'es', region: '419' });
    expect(readInstructionLanguage({ lang: 'es', region: 'ES' })).toEqual({ lang: 'es', region: null });
    expect(readInstructionLanguage({ lang: 'es', region: 7 })).toEqual({ lang: 'es', region: null });
    for (const bad of [null, 'de', ['de'], { lang: 5 }, { lang: 'xx' }, { lang: '__proto__' }, JSON.parse('{"__proto__": {"lang": "de"}}')]) {
      expect(readInstructionLanguage(bad)).toBeNull();
    }
  });
});

describe('the completeness check', () => {
  const withMessages = (messages: Record<string, string>, extra: Partial<LanguageTable> = {}): LanguageTable => ({ ...ES, ...extra, messages: { ...ES.messages, ...messages } });

  it.each([
    ['a display word read as its id', { c2cStart: 'La fila 1 está en la esquina {cornerId}.' }, []],
    ['an argument no caller passes', { c2cStart: 'Fila 1: {corner} {colour}.' }, [{ key: 'c2cStart', problem: 'reads {colour}, which the code does not pass' }]],
    ['an argument English prints left out', { c2cStart: 'La fila 1.' }, [{ key: 'c2cStart', problem: 'never prints {corner} (English does)' }]],
    ['a select case the code never passes', { handedness: '{left, select, si {zurdo} other {diestro}}' }, [{ key: 'handedness', problem: 'select {left} has case "si", which the code never passes' }]],
    ['an id select with a real corner', { c2cStart: '{cornerId, select, topLeft {Arriba {corner}} other {{corner}}}' }, []],
    ['a message that does not parse', { c2cStart: 'Fila {corner' }, [{ key: 'c2cStart', problem: 'Expected "," or "}" after {corner in: Fila {corner' }]],
    ['an empty message', { row: '' }, [{ key: 'row', problem: 'empty' }]],
    ['a key English lacks', { extraKey: 'x' }, [{ key: 'extraKey', problem: 'not in English' }]],
  ])('%s', (_, messages, problems) => {
    expect(checkInstructionLanguage(EN_TABLE, withMessages(messages))).toEqual(problems);
  });

  it('checks the words, raw strings, glossary and locale', () => {
    const { row: _row, ...lacking } = ES.messages;
    const table: LanguageTable = {
      ...ES,
      _meta: { ...ES._meta, locale: 'not a locale!' },
      terms: { ...ES.terms, gauge: '', abbr: { ...ES.terms.abbr, sc: '' } },
      raw: { ...ES.raw, rowPrefixBraced: '{R} :' },
      abbreviations: { ' LD': 'lado derecho', LR: '' },
      messages: lacking,
    };
    expect(checkInstructionLanguage(EN_TABLE, table)).toEqual([
      { key: '_meta.locale', problem: 'not a valid locale: not a locale!' },
      { key: 'terms.abbr.sc', problem: 'missing' },
      { key: 'terms.gauge', problem: 'missing' },
      { key: 'abbreviations. LD', problem: 'abbreviation " LD" is empty or padded' },
      { key: 'abbreviations.LR', problem: 'has no meaning' },
      { key: 'raw.rowPrefixBraced', problem: 'must contain {n}' },
      { key: 'row', problem: 'missing' },
    ]);
  });

  it('checks each region on its own', () => {
    const table: LanguageTable = {
      ...ES,
      regions: { MX: { label: 'México', locale: 'es-MX', colour: 'x', messages: { nothing: 'x', row: 'Fila {m}' } } as never },
    };
    expect(checkInstructionLanguage(EN_TABLE, table)).toEqual([
      { key: 'regions.MX', problem: 'unknown field "colour"' },
      { key: 'regions.MX.nothing', problem: 'region overrides a key English does not have' },
      { key: 'regions.MX.row', problem: 'reads {m}, which the code does not pass' },
      { key: 'regions.MX.row', problem: 'never prints {n} (English does)' },
    ]);
  });

  it('refuses to compile an incomplete table, naming the first eight problems', () => {
    const broken = withMessages(Object.fromEntries(Array.from({ length: 10 }, (_, i) => [`extra${i}`, 'x'])));
    expect(() => compileInstructionLanguage(broken, { source: EN_TABLE })).toThrow(
      'Instruction language "es" is incomplete: extra0: not in English; extra1: not in English; extra2: not in English; extra3: not in English; extra4: not in English; extra5: not in English; extra6: not in English; extra7: not in English',
    );
    expect(() => compileInstructionLanguage(broken, { source: EN_TABLE })).not.toThrow(/extra8/);
  });
});
