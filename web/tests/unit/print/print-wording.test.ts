import { describe, expect, it } from 'vitest';
import { createPattern } from '../../../src/core';
import { messageArguments, parseMessage } from '../../../src/instructions';
import { PRINT_TABLES } from '../../../src/print/print-tables';
import {
  documentWording, englishPrintTranslator, PRINT_WORDING_ENTRIES, printTableStrings, printTranslator, printWording, rebuildWording, wordingTexts,
} from '../../../src/print/print-wording';
import { printStrings } from '../../../src/strings/en-print';

const english = printWording(englishPrintTranslator());
const PATTERN = createPattern({ craft: 'graphghan', cols: 10, rows: 20 });
const placeholders = (text: string) => {
  const { reads, prints } = messageArguments(parseMessage(text));
  return [...new Set([...reads, ...prints])].sort();
};

describe('print wording', () => {
  it('has the 117 entries, each giving text', () => {
    expect(PRINT_WORDING_ENTRIES.length).toBe(117);
    for (const name of PRINT_WORDING_ENTRIES) expect(typeof (english as unknown as Record<string, unknown>)[name]).toBe('function');
  });

  it.each([
    ['sectionHeading', { label: 'Yoke', first: 4, last: 4 }, 'Yoke · row 4'],
    ['sectionHeading', { label: 'Yoke', first: 4, last: 9 }, 'Yoke · rows 4–9'],
    ['sectionHeadingContinued', { label: 'Yoke', first: 4, last: 9 }, 'Yoke · rows 4–9 (continued)'],
    ['rowsRange', { first: 3 }, 'Row 3'],
    ['colsRange', { first: 3, last: 12 }, 'Columns 3–12'],
    ['bwSheetRef', { first: 7, last: 7 }, 'Black-and-white sheet: page 7.'],
    ['bwSheetRef', { first: 7, last: 9 }, 'Black-and-white sheets: pages 7–9.'],
    ['rowsOnPageRef', { first: 5, page: 2 }, 'Row 5: page 2.'],
    ['piecesOnPageRef', { first: 'A', last: 'C', page: 3 }, 'Pieces A–C: page 3.'],
    ['verifiedOnPage', { checked: 1, total: 1 }, '1 of 1 row on this page checked against the chart.'],
    ['pageOf', { page: 2, total: 9 }, 'Page 2 of 9'],
    ['colorwayHeading', { title: 'Fox', colorway: 'Dusk' }, 'Fox — Dusk'],
  ])('%s %o reads "%s"', (entry, args, text) => {
    expect((english as unknown as Record<string, (a: object) => string>)[entry](args)).toBe(text);
  });

  it.each([
    [0, ''], [1, '¼'], [2, '½'], [4, '1'], [5, '1 ¼'], [11, '2 ¾'],
  ])('writes %i quarter stitches as "%s"', (quarters, text) => expect(english.fractionalCell(quarters)).toBe(text));

  it('writes amounts and numbers in the forms of the language and region', () => {
    expect(english.yards(12.01)).toBe('13 yd');
    expect(english.metersFine(1.5)).toBe('1.50 m');
    expect(english.backstitchCell(3)).toBe('3.0');
    expect(english.licensedTo({ name: 'Ana' })).toBe('Licensed to Ana');
    const spain = documentWording(englishPrintTranslator(), PATTERN, { lang: 'es', region: 'ES' });
    const mexico = documentWording(englishPrintTranslator(), PATTERN, { lang: 'es', region: '419' });
    expect(spain.locale).toBe('es-ES');
    expect(mexico.locale).toBe('es-419');
    expect(spain.wording.metersFine(1234.5)).toBe('1234,50 m');
    expect(mexico.wording.metersFine(1234.5)).toBe('1,234.50 m');
    expect(printWording(englishPrintTranslator('es-MX')).formatNumber(1234.5, 1)).toBe('1,234.5');
    expect(printWording(englishPrintTranslator('en-GB')).formatNumber(0.25)).toBe('0.25');
    expect(spain.wording.backstitchCell(2.25)).toBe('2,3');
  });

  it('overlays a region other than the first, and names the language in the terms tag', () => {
    const overrides = Object.keys(PRINT_TABLES.es.regions!['419']!);
    expect(overrides).toHaveLength(7);
    expect(Object.keys(PRINT_TABLES.pt.regions!.PT!)).toHaveLength(10);
    const first = printTableStrings(PRINT_TABLES.es, 'es', 'ES');
    const latin = printTableStrings(PRINT_TABLES.es, 'es', '419');
    expect(first['print.doc.col.yarn']).toBe('Hilo');
    expect(latin['print.doc.col.yarn']).toBe('Estambre');
    expect(latin['print.doc.colorKey']).toBe(first['print.doc.colorKey']);
    expect(printTableStrings(PRINT_TABLES.es, 'es', '__proto__')['print.doc.col.yarn']).toBe('Hilo');
    const mexico = documentWording(englishPrintTranslator(), PATTERN, { lang: 'es', region: '419' });
    expect(mexico.wording.termsTag()).toMatch(/^Español \(.+\)$/);
    expect(mexico.wording.colYarn()).toBe('Estambre');
    expect(documentWording(englishPrintTranslator(), PATTERN, { lang: 'pt', region: 'PT' }).wording.rowsRange({ first: 2, last: 5 })).toBe('Fileiras 2–5');
    expect(documentWording(englishPrintTranslator(), PATTERN, { lang: 'pt' }).wording.rowsRange({ first: 2, last: 5 })).toBe('Carreiras 2–5');
    expect(documentWording(englishPrintTranslator(), PATTERN, { lang: 'en' }).wording.termsTag({ terms: 'uk' })).toBe('UK terms');
    for (const lang of ['__proto__', 'constructor', 'xx']) {
      expect(documentWording(englishPrintTranslator(), PATTERN, { lang, region: '__proto__' }).wording.colorKeyTitle()).toBe('Color key');
    }
  });

  it('prints English for a key the table lacks, and reports each missing key once', () => {
    const { 'print.doc.notes': _dropped, ...strings } = PRINT_TABLES.de.strings;
    const missed: string[] = [];
    const translator = printTranslator({ lang: 'de' }, (key) => missed.push(key), { de: { ...PRINT_TABLES.de, strings } });
    const wording = printWording(translator);
    expect(wording.notesTitle()).toBe('Notes');
    expect(wording.notesTitle()).toBe('Notes');
    expect(wording.materialsTitle()).toBe('Material');
    expect(missed).toEqual(['print.doc.notes']);
  });

  it('rebuilds the record from the texts sent to the worker', () => {
    const german = documentWording(englishPrintTranslator(), PATTERN, { lang: 'de' });
    const texts = wordingTexts(german.translator);
    expect(texts.colorKeyTitle).toBe('Farblegende');
    expect(texts).not.toHaveProperty('pageOf');
    const rebuilt = rebuildWording(english, JSON.parse(JSON.stringify({ ...texts, __proto__: 'x', pageOf: 'hijack' })));
    expect(rebuilt.colorKeyTitle()).toBe('Farblegende');
    expect(rebuilt.pageOf({ page: 1, total: 2 })).toBe('Page 1 of 2');
    expect(rebuilt.fractionalCell(5)).toBe('1 ¼');
  });

  it.each(Object.keys(PRINT_TABLES))('the %s table carries English keys with the same placeholders', (lang) => {
    const table = PRINT_TABLES[lang as keyof typeof PRINT_TABLES];
    expect(table._meta).toEqual({ language: lang, status: 'preview' });
    expect(Object.keys(table.strings).sort()).toEqual(Object.keys(printStrings).sort());
    for (const strings of [table.strings, ...Object.values(table.regions ?? {})]) {
      for (const [key, text] of Object.entries(strings)) {
        expect(Object.hasOwn(printStrings, key), key).toBe(true);
        expect(placeholders(text), key).toEqual(placeholders(printStrings[key]!));
      }
    }
  });
});
