import { describe, expect, it } from 'vitest';
import {
  buildYarnLibrary, formatCheckedDate, linesByWeight, nearestShades, nearestShadesInLine, normalizeShadeCode, searchShades, searchYarn, yarnLibrary, yarnPaletteFor, yarnSourceLine,
} from '../../../src/yarn';

const line = (id: string, weight: unknown, shades: unknown[], extra: object = {}) => ({ id, brand: 'Brand', line: id, weight, shades, ...extra });

describe('the yarn library', () => {
  const lib = buildYarnLibrary([
    line('red-heart-super-saver', 4, [['Cherry Red', '0319', '#C0192B', ''], ['Hot Red', '311', '#D0202A', ''], ['Hot Red again', '311', '#000000', ''], ['Old Rose', '0700', '#B06070', 'd'], ['Camo', '971', '#556B2F', 'm'], ['Unknown', '999', null, ''], ['Bad', '', '#FFFFFF', '']]),
    line('too-heavy', 8, [['A', '1', '#FFFFFF', '']]),
    line('no-shades', 4, [['', '1', '#FFFFFF', ''], ['A', '2', '#FFFFFF', 5]]),
    line('red-heart-super-saver', 3, [['Dup', '1', '#FFFFFF', '']]),
    line('bulky', 5, [['Snow', 'S1', '#FAFAFA', 'i']], { yards: 0, grams: 300, checkedOn: '2026-02-30', source: { kind: 'official-store', store: ' Shop ' } }),
    null,
  ]);

  it('normalises lines and shades, leaving out bad ones, and finds shades by any form of their number', () => {
    expect(lib.lines.map((l) => l.id)).toEqual(['red-heart-super-saver', 'bulky']);
    const rh = lib.findLine('red-heart-super-saver')!;
    expect(rh.shades.map((s) => s.name)).toEqual(['Cherry Red', 'Hot Red', 'Old Rose', 'Camo', 'Unknown']);
    expect([rh.currentCount, rh.matchable.map((s) => s.code)]).toEqual([4, ['0319', '311']]);
    for (const code of ['0311', ' # 311', 311]) expect(lib.findShade('red-heart-super-saver', code)?.name).toBe('Hot Red');
    expect(lib.findShade('red-heart-super-saver', '')).toBeUndefined();
    expect(lib.findShade('red-heart-super-saver', '319')).toBeUndefined(); // stored codes compare as stored
    const bulky = lib.findLine('bulky')!;
    expect([bulky.yards, bulky.grams, bulky.checkedOn, bulky.source, bulky.shades[0]!.codeKind]).toEqual([null, 300, null, { kind: 'official-store', store: 'Shop' }, 'item']);
    expect(['0123', '#0123', '12345', 12].map(normalizeShadeCode)).toEqual(['123', '123', '12345', '12']);
  });

  it('searches still-made shades first and never offers a multicolour or gone shade as nearest', () => {
    expect(searchShades('   ', lib.lines)).toEqual([]);
    expect(searchShades('o', lib.lines).map((h) => h.shade.name)).toEqual(['Camo', 'Hot Red', 'Snow', 'Unknown', 'Old Rose']);
    expect(searchShades('0700', lib.lines).map((h) => h.shade.name)).toEqual(['Old Rose']);
    expect(nearestShades({ r: 85, g: 107, b: 47 }, 'red-heart-super-saver', 4, 5, lib).map((h) => h.shade.name).sort()).toEqual(['Cherry Red', 'Hot Red']);
    expect(nearestShades({ r: 250, g: 250, b: 250 }, null, 4, 1, lib)[0]!.shade.name).toBe('Snow');
    expect(linesByWeight(5, lib)).toEqual({ mine: [lib.findLine('bulky')], other: [lib.findLine('red-heart-super-saver')] });
  });

  it('matches many colours to one line in one pass as one at a time does, ties to the first shade, repeats alike', () => {
    let seed = 7;
    const next = () => (seed = (seed * 1103515245 + 12345) % 2147483648) % 256;
    const hex = () => `#${[next(), next(), next()].map((v) => v.toString(16).padStart(2, '0')).join('').toUpperCase()}`;
    const full = buildYarnLibrary([{ id: 'many', brand: 'B', line: 'Many', weight: 4, shades: Array.from({ length: 120 }, (_, i) => [`Shade ${i}`, String(i + 1), hex(), '']) }]);
    const line = full.findLine('many')!;
    expect(line.matchable.length).toBe(120);
    const colors = Array.from({ length: 300 }, () => ({ r: next(), g: next(), b: next() }));
    colors.push(colors[3]!, { ...line.matchable[5]!.rgb! }, { r: 0, g: 0, b: 0 }, { r: 255, g: 255, b: 255 });
    const one = colors.map((c) => nearestShades(c, line.id, line.weight, 1, full)[0]?.shade ?? null);
    expect(nearestShadesInLine(colors, line)).toEqual(one);
    // Two shades of one colour: the first in the line wins, as the one-at-a-time sort keeps it first.
    const twins = buildYarnLibrary([{ id: 'twins', brand: 'B', line: 'T', weight: 4, shades: [['Ink', '1', '#101010', ''], ['Ink too', '2', '#101010', ''], ['Snow', '3', '#FAFAFA', '']] }]);
    const twinLine = twins.findLine('twins')!;
    expect(nearestShadesInLine([{ r: 20, g: 20, b: 20 }], twinLine).map((s) => s?.name)).toEqual(['Ink']);
    expect(nearestShadesInLine([{ r: 1, g: 2, b: 3 }], { ...twinLine, matchable: [] })).toEqual([null]);
  });

  it('the built-in library hides lines the remote configuration names, keeping the full one whole', () => {
    const full = yarnLibrary();
    expect(full.findLine('baby-bee-sweet-delight')?.shades[0]).toMatchObject({ name: 'Soft Licorice', code: '13', hex: '#111113' });
    const less = yarnLibrary(['baby-bee-sweet-delight', 42, 'not-a-line']);
    expect(less.findLine('baby-bee-sweet-delight')).toBeUndefined();
    expect(yarnLibrary(['baby-bee-sweet-delight'])).toBe(less);
    expect(yarnLibrary(['not-a-line'])).toBe(full);
  });

  it('searches lines by full name and at most 40 shades, still-made first in library order', () => {
    const many = buildYarnLibrary([
      line('blue-line', 4, Array.from({ length: 60 }, (_, i) => [`Blue ${i}`, String(i + 1), '#2040C0', i < 30 ? 'd' : ''])),
      line('more-blue', 3, Array.from({ length: 40 }, (_, i) => [`Sky blue ${i}`, String(i + 1), '#80A0FF', i === 0 ? 'm' : ''])),
    ]);
    expect(searchYarn('  ', many.lines)).toEqual({ lines: [], shades: [] });
    const found = searchYarn('BLUE', many.lines);
    expect(found.lines.map((l) => l.id)).toEqual(['blue-line', 'more-blue']);
    expect(found.shades).toHaveLength(40);
    expect(found.shades.map((h) => h.shade.name).slice(0, 31)).toEqual([...Array.from({ length: 30 }, (_, i) => `Blue ${i + 30}`), 'Sky blue 0']);
    expect(found.shades.every((h) => !h.shade.discontinued)).toBe(true);
    expect(searchYarn('brand more', many.lines).lines.map((l) => l.id)).toEqual(['more-blue']);
    // The multicolour shade is found by search but is never offered for matching.
    const palette = yarnPaletteFor(['more-blue', 'no-such-line'], many)!;
    expect([palette.id, palette.colors.length, palette.colors.some((c) => c.name === 'Sky blue 0')]).toEqual(['yarn:more-blue+no-such-line', 39, false]);
    expect(palette.colors[0]).toEqual({ code: '2', name: 'Sky blue 1', rgb: { r: 128, g: 160, b: 255 }, source: { catalogId: 'more-blue', brand: 'Brand', line: 'more-blue' } });
    expect(nearestShades({ r: 128, g: 160, b: 255 }, 'more-blue', 3, 50, many).some((h) => h.shade.notSolid)).toBe(false);
    expect(yarnPaletteFor(['blue-line'], buildYarnLibrary([line('gone', 4, [['Old', '1', '#000000', 'd']])]))).toBeNull();
  });

  it('writes the checked date in the locale, in UTC, and says where the details come from', () => {
    const cases: [string, string, string][] = [
      ['2026-09-22', 'en-US', 'Sep 22, 2026'],
      ['2026-09-22', 'en-GB', '22 Sept 2026'],
      ['2026-09-22', 'de-DE', '22.09.2026'],
      ['2026-09-22', 'not a locale!', 'Sep 22, 2026'],
      ['2026-02-30', 'en-US', '2026-02-30'],
      ['soon', 'en-US', 'soon'],
    ];
    for (const [date, locale, want] of cases) expect([date, locale, formatCheckedDate(date, locale)]).toEqual([date, locale, want]);
    const words = (key: string, vars: { from: string; date?: string }) => `${key}|${vars.from}|${vars.date ?? ''}`;
    const dated = buildYarnLibrary([line('a', 4, [['A', '1', '#000000', '']], { checkedOn: '2026-10-10', source: { kind: 'official-store', store: 'Wool Shop' } })]).lines[0]!;
    expect(yarnSourceLine(dated, words, 'en-US')).toBe('yarn.source.checked|Wool Shop|Oct 10, 2026');
    expect(yarnSourceLine(lib.findLine('red-heart-super-saver')!, words, 'en-US')).toBe('yarn.source.from|Brand|');
  });
});
