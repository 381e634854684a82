// The locale results the message formatter relies on; the real window checks
// the same cases (tests/e2e/intl-in-window.js).
import { describe, expect, it } from 'vitest';
import { messageFormatter } from '../../../src/instructions';
import cases from '../../fixtures/intl-cases.json';

describe('Intl as the instruction formatter uses it', () => {
  it.each(cases.decimals as [string, number, string][])('%s prints %d as %s', (locale, n, text) => {
    expect(messageFormatter(locale).number(n)).toBe(text);
  });
  it.each(cases.ordinal as [string, number, string][])('%s ordinal of %d is %s', (locale, n, category) => {
    expect(new Intl.PluralRules(locale, { type: 'ordinal' }).select(n)).toBe(category);
  });
});
