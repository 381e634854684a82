// Locale rules inside the real web view: the same cases as the node tests
// (tests/fixtures/intl-cases.json; a unit test keeps the copy below equal).
const INTL_CASES = {"plural": [["en", 0, "other"], ["en", 1, "one"], ["en", 2, "other"], ["en", 1.5, "other"], ["fr", 0, "one"], ["fr", 1.5, "one"], ["pl", 5, "many"], ["pl", 22, "few"], ["ru", 21, "one"]], "number": [["en", 1200, "1,200"], ["en", 1234567.891, "1,234,567.891"], ["de", 1234.5, "1.234,5"], ["fr", 1234.5, "1 234,5"], ["en", -0.5, "-0.5"]], "list": [["en", ["A", "B", "C"], "A, B, and C"], ["en-GB", ["A", "B", "C"], "A, B and C"], ["de", ["A", "B"], "A und B"]], "collation": [["en", ["b", "A", "a", "B", "é", "e"], ["a", "A", "b", "B", "e", "é"]], ["sv", ["ö", "z", "a"], ["a", "z", "ö"]], ["de", ["Ärger", "Apfel", "Zebra"], ["Apfel", "Ärger", "Zebra"]]], "decimals": [["en-US", 1.5, "1.5"], ["en-US", 1234.5, "1234.5"], ["en-US", 0.3333333333, "0.333333"], ["de-DE", 1.5, "1,5"], ["de-DE", 12345.25, "12345,25"], ["fr-FR", 2.75, "2,75"]], "ordinal": [["en-US", 1, "one"], ["en-US", 2, "two"], ["en-US", 3, "few"], ["en-US", 11, "other"], ["en-US", 22, "two"], ["en-US", 113, "other"], ["fr-FR", 1, "one"], ["fr-FR", 2, "other"]]};

run(async () => {
  const space = (s) => s.replace(/\u202f|\u00a0/g, ' ');
  for (const [locale, n, category] of INTL_CASES.plural) {
    await test(`plural ${locale} ${n}`, () => eq(new Intl.PluralRules(locale).select(n), category));
  }
  for (const [locale, n, text] of INTL_CASES.number) {
    await test(`number ${locale} ${n}`, () => eq(space(new Intl.NumberFormat(locale).format(n)), text));
  }
  for (const [locale, items, text] of INTL_CASES.list) {
    await test(`list ${locale}`, () => eq(new Intl.ListFormat(locale, { type: 'conjunction' }).format(items), text));
  }
  for (const [locale, items, sorted] of INTL_CASES.collation) {
    await test(`collation ${locale}`, () => eq([...items].sort(new Intl.Collator(locale).compare), sorted));
  }
  // What the written instructions' message formatter asks of Intl.
  for (const [locale, n, text] of INTL_CASES.decimals) {
    await test(`decimals ${locale} ${n}`, () => eq(new Intl.NumberFormat(locale, { maximumFractionDigits: 6, useGrouping: false }).format(n), text));
  }
  for (const [locale, n, category] of INTL_CASES.ordinal) {
    await test(`ordinal ${locale} ${n}`, () => eq(new Intl.PluralRules(locale, { type: 'ordinal' }).select(n), category));
  }
});
