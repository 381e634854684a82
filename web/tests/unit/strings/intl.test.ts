// The locale rules the resolver relies on. The same cases run inside the
// real window (tests/e2e/intl-in-window.js): the web view must agree with node.
import { describe, expect, it } from 'vitest';
import cases from '../../fixtures/intl-cases.json';

describe('locale rules from Intl', () => {
  it.each(cases.plural as [string, number, string][])('%s plural of %d is %s', (locale, n, category) => {
    expect(new Intl.PluralRules(locale).select(n)).toBe(category);
  });
  it.each(cases.number as [string, number, string][])('%s formats %d as %s', (locale, n, text) => {
    expect(new Intl.NumberFormat(locale).format(n).replace(/\u202f|\u00a0/g, ' ')).toBe(text);
  });
  it.each(cases.list as [string, string[], string][])('%s lists %j as %s', (locale, items, text) => {
    expect(new Intl.ListFormat(locale, { type: 'conjunction' }).format(items)).toBe(text);
  });
  it.each(cases.collation as [string, string[], string[]][])('%s sorts %j', (locale, items, sorted) => {
    expect([...items].sort(new Intl.Collator(locale).compare)).toEqual(sorted);
  });
});

it('the in-window copy of the cases is the same', async () => {
  const { readFileSync } = await import('node:fs');
  const text = readFileSync(`${process.cwd()}/tests/e2e/intl-in-window.js`, 'utf8');
  const copy = JSON.parse(/const INTL_CASES = (.*);\n/.exec(text)![1]);
  expect(copy).toEqual(cases);
});

describe('whole numbers in English without the Intl objects', () => {
  it('formats and picks the plural branch exactly as Intl does', async () => {
    const { resolveMessage } = await import('../../../src/strings/resolve');
    for (const locale of ['en', 'en-GB', 'en-US', 'en-US-u-nu-arab']) {
      const ctx = { locale, builtins: {} };
      const format = new Intl.NumberFormat(locale);
      const plural = new Intl.PluralRules(locale);
      for (const n of [-1001, -1000, -999, -2, -1, -0, 0, 1, 2, 7, 11, 21, 100, 999, 1000, 1234, 1.5, 0.25]) {
        expect(resolveMessage('{n}', { n }, ctx)).toBe(format.format(n));
        expect(resolveMessage('{n, plural, one {# one} other {# other}}', { n }, ctx)).toBe(`${format.format(n)} ${plural.select(n)}`);
      }
    }
  });
});
