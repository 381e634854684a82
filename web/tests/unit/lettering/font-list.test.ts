import { describe, expect, it } from 'vitest';
import {
  boldWeightOf, browserFilter, everyLetterLines, feelsOfTags, fontListEntries, lettersOf, fontListGroups, fontsToMeasure, sortFamilies, stitchFonts, weightsInRange,
  type BrowserFamily, type BrowserFilters, type FontListSources, type FontListView,
} from '../../../src/lettering';

const seven = stitchFonts.list.find((f) => f.height === 7)!;
const five = stitchFonts.list.find((f) => f.height === 5)!;

const sources = (over: Partial<FontListSources> = {}): FontListSources => ({
  builtInStitch: [seven, five],
  shipped: [{ id: 'google:silkscreen', name: 'Silkscreen', pixel: true, category: 'DISPLAY', hasBold: true, minReadableRows: 5 }],
  userStitch: [], userFiles: [], chartFiles: [],
  downloaded: [
    { id: 'google:silkscreen', family: 'Silkscreen', files: 2 },
    { id: 'google:lato', family: 'Lato', category: 'SANS_SERIF', weights: 2, italics: true, files: 4 },
  ],
  installed: [{ id: 'system:Noto Serif', name: 'Noto Serif', kind: 'serif', faces: 4, minRows: 12 }],
  ...over,
});
const view = (over: Partial<FontListView> = {}): FontListView => ({ favourites: [], recents: [], recentCount: 5, kind: 'all', filter: '', onlyClear: false, size: 6, ...over });
const ids = (r: ReturnType<typeof fontListGroups>) => r.groups.map((g) => [g.id, g.entries.map((e) => e.id)]);

describe('the font list', () => {
  it('lists a shipped font that is also downloaded once, under "Made for stitching", and keeps an empty "yours"', () => {
    const r = fontListGroups(fontListEntries(sources()), view());
    expect(ids(r)).toEqual([
      ['stitching', [seven.id, five.id, 'google:silkscreen']],
      ['yours', []],
      ['downloaded', ['google:lato']],
      ['computer', ['system:Noto Serif']],
    ]);
    expect(r.count).toBe(5);
  });

  it('"only clear" at 6 hides the 7-row stitch font, shows the 5-row one and keeps a font still being measured', () => {
    const r = fontListGroups(fontListEntries(sources()), view({ onlyClear: true, size: 6 }));
    expect(ids(r)).toEqual([['stitching', [five.id, 'google:silkscreen']], ['yours', []], ['downloaded', ['google:lato']]]);
  });

  it('a two-word filter needs both words among the name, kind and group words', () => {
    const words = { groupWords: { computer: 'On this computer', downloaded: 'Downloaded' }, kindWords: { serif: 'Serif', sans: 'Sans' } };
    expect(ids(fontListGroups(fontListEntries(sources()), view({ filter: ' noto  COMPUTER ', ...words })))).toEqual([['yours', []], ['computer', ['system:Noto Serif']]]);
    expect(ids(fontListGroups(fontListEntries(sources()), view({ filter: 'lato computer', ...words })))).toEqual([['yours', []]]);
  });

  it('favourites and recents come first, and measuring is asked from the last unknown entry to the first', () => {
    const entries = fontListEntries(sources());
    const r = fontListGroups(entries, view({ favourites: ['google:lato', 'gone'], recents: [five.id, seven.id], recentCount: 1 }));
    expect(ids(r).slice(0, 2)).toEqual([['favorites', ['google:lato']], ['recents', [five.id]]]);
    expect(fontsToMeasure(entries)).toEqual(['google:lato']);
  });
});

const family = (id: string, over: Partial<BrowserFamily> = {}): BrowserFamily => ({
  id, family: id, kind: 'sans', category: 'SANS_SERIF', weights: [400], hasItalic: false, width: 'normal', lowercase: true, variable: false, feels: [], styles: 1, ...over,
});

describe('the font browser', () => {
  it('at size 8: readable from 6 before readable from 8 whatever the scores, then not measured, then not clear', () => {
    const list = [
      family('Late', { minRows: 12, category: 'DISPLAY' }),
      family('Unknown', { category: 'HANDWRITING' }),
      family('Eight', { minRows: 8, category: 'DISPLAY', weights: [400, 700] }),
      family('Six', { minRows: 6, category: 'HANDWRITING' }),
      family('Never', { minRows: null, category: 'DISPLAY' }),
    ];
    expect(sortFamilies(list, 8, 'best').map((f) => f.id)).toEqual(['Six', 'Eight', 'Unknown', 'Late', 'Never']);
    expect(sortFamilies(list, 8, 'az').map((f) => f.id)).toEqual(['Eight', 'Late', 'Never', 'Six', 'Unknown']);
  });

  it.each([
    { range: [400, 600] as const, passes: true },
    { range: [600, 900] as const, passes: false },
    { range: [100, 900] as const, passes: true },
  ])('weights 300 and 500 against $range', ({ range, passes }) => {
    expect(weightsInRange([300, 500], range)).toBe(passes);
  });

  it('filters by search words, clear size, kinds and the family’s properties', () => {
    const base: BrowserFilters = {
      search: '', size: 8, clearAt: false, kinds: [], feels: [], weight: [100, 900], width: null, minStyles: 0, lowercase: false, italic: false, variable: false, feelWords: false,
    };
    const list = [family('Rubik Mono', { kind: 'mono', minRows: 12 }), family('Rubik', { minRows: 7, hasItalic: true, styles: 4 }), family('Pacifico', { kind: 'script' })];
    const names = (f: Partial<BrowserFilters>) => browserFilter(list, { ...base, ...f }).map((x) => x.id);
    expect(names({ search: 'rubik mono' })).toEqual(['Rubik Mono']);
    expect(names({ clearAt: true })).toEqual(['Rubik', 'Pacifico']);
    expect(names({ kinds: ['script', 'mono'] })).toEqual(['Rubik Mono', 'Pacifico']);
    expect(names({ italic: true, minStyles: 4 })).toEqual(['Rubik']);
  });
});

describe('feels', () => {
  it('come from the catalogue’s mood tags, two tags to one feel where the list says so, unknown tags dropped', () => {
    expect(feelsOfTags(['Sophisticated', 'Loud', 'Glitchy', 'Childlike'])).toEqual(['kids', 'elegant', 'bold']);
    expect(feelsOfTags(['Fancy', 'Sophisticated'])).toEqual(['elegant']);
    expect(feelsOfTags([])).toEqual([]);
  });
});

describe('a family’s detail', () => {
  it.each([
    { weights: [400, 700, 900], bold: 700 },
    { weights: [300, 500, 900], bold: 500 },
    { weights: [400, 600, 800], bold: 600 },
    { weights: [100, 400], bold: null },
    { weights: [900], bold: 900 },
  ])('weights $weights draw Bold in $bold', ({ weights, bold }) => {
    expect(boldWeightOf(weights)).toBe(bold);
  });

  it('letters every capital, then the lowercase with the digits; a capitals-only family has the digits on its one line', () => {
    expect(everyLetterLines(true)).toEqual(['ABCDEFGHIJKLMNOPQRSTUVWXYZ', 'abcdefghijklmnopqrstuvwxyz0123456789']);
    expect(everyLetterLines(false)).toEqual(['ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789']);
  });

  it.each([
    { lowercase: true, subsets: ['latin', 'latin-ext'], expected: { alphabet: 'both', moreScripts: 0 } },
    { lowercase: false, subsets: ['menu', 'latin', 'cyrillic', 'cyrillic-ext', 'greek', 'vietnamese'], expected: { alphabet: 'capitals', moreScripts: 3 } },
    { lowercase: true, subsets: [], expected: { alphabet: 'both', moreScripts: 0 } },
  ])('letters of $subsets', ({ lowercase, subsets, expected }) => {
    expect(lettersOf(lowercase, subsets)).toEqual(expected);
  });
});
