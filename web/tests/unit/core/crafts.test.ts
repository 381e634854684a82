import { describe, expect, it } from 'vitest';
import {
  abbreviationPairs,
  allowsNoStitchMarks,
  CRAFT_IDS,
  CRAFTS,
  chartCellAspect,
  convertTerms,
  craftStagger,
  createPattern,
  defaultGauge,
  findAbbreviations,
  isCraft,
  isWorkedInRows,
  termsRecord,
  touchingSquares,
  UK_TERMS,
  US_TERMS,
} from '../../../src/core';

describe('craft table', () => {
  it('lists the 16 crafts in their fixed order with their tools', () => {
    expect(CRAFTS.map((c) => c.id)).toEqual([...CRAFT_IDS]);
    expect(CRAFTS).toHaveLength(16);
    expect(CRAFTS.filter((c) => c.tool === 'hook').map((c) => c.id)).toEqual([
      'c2c', 'graphghan', 'tapestry', 'mosaicOverlay', 'mosaicInset', 'filet', 'tunisian', 'grannyPixel',
    ]);
    expect(isCraft('knitting')).toBe(false);
    expect(isWorkedInRows('mosaicInset')).toBe(false);
    expect(allowsNoStitchMarks('diamondPainting')).toBe(false);
  });

  it.each([
    ['c2c', 1],
    ['graphghan', 1.125],
    ['filet', 1.6154],
    ['tunisian', 0.8889],
    ['grannyPixel', 1],
    ['knitStranded', 1.3333],
    ['diamondPainting', 1],
    ['beadLoom', 0.8125],
    ['beadPeyote', 0.8125],
    ['beadBrick', 1.2308],
    ['weaving', 1],
  ] as const)('%s squares have aspect %d', (craft, aspect) => {
    const p = createPattern({ craft, cols: 100, rows: 100 });
    expect(p.grid.cellAspect).toBeCloseTo(aspect, 4);
  });

  it('gives cross stitch aspect 1 whatever gauge it carries, and staggers only bead crafts', () => {
    expect(chartCellAspect('crossStitch', { stitchesPer4in: 10, rowsPer4in: 30, cellStitches: 1, cellRows: 1 })).toBe(1);
    expect(CRAFT_IDS.filter((c) => craftStagger(c) !== 'none').map((c) => [c, craftStagger(c)])).toEqual([
      ['beadPeyote', 'columns'],
      ['beadBrick', 'rows'],
    ]);
    expect(createPattern({ craft: 'beadBrick', cols: 5, rows: 5 }).grid.offset).toBe('rows');
    expect('offset' in createPattern({ craft: 'c2c', cols: 5, rows: 5 }).grid).toBe(false);
  });

  it('turns the aspect round for a sideways band drawn as worn', () => {
    const ext = { 'quillora.patternMaker': { version: 1, chartOrientation: 'asWorn', constructionDirection: { kind: 'sidewaysBand', rowsFrom: 'left' } } };
    expect(chartCellAspect('knitStranded', defaultGauge('knitStranded'), ext)).toBeCloseTo(0.75, 10);
  });

  it('offers the hdc row-stitch gauge only for graphghan and tapestry', () => {
    expect(defaultGauge('tapestry', 'hdc')).toEqual({ stitchesPer4in: 13, rowsPer4in: 10, cellStitches: 1, cellRows: 1 });
    expect(defaultGauge('tunisian', 'hdc')).toEqual(defaultGauge('tunisian'));
    expect(defaultGauge('graphghan', 'dc')).toEqual(defaultGauge('graphghan'));
    expect(defaultGauge('crossStitch')).toBeUndefined();
  });
});

describe('touching squares', () => {
  const sorted = (list: { col: number; row: number }[]) => list.map((p) => `${p.col},${p.row}`).sort();
  it.each([
    ['plain edges', 2, 2, 'none', false, ['1,2', '2,1', '2,3', '3,2']],
    ['plain corners', 2, 2, 'none', true, ['1,1', '1,2', '1,3', '2,1', '2,3', '3,1', '3,2', '3,3']],
    ['odd column staggered by columns', 1, 2, 'columns', false, ['0,2', '0,3', '1,1', '1,3', '2,2', '2,3']],
    ['even column staggered by columns', 2, 2, 'columns', false, ['1,1', '1,2', '2,1', '2,3', '3,1', '3,2']],
    ['odd row staggered by rows', 2, 1, 'rows', false, ['1,1', '2,0', '2,2', '3,0', '3,1', '3,2']],
    ['even row staggered by rows', 2, 2, 'rows', false, ['1,1', '1,2', '1,3', '2,1', '2,3', '3,2']],
  ] as const)('%s', (_name, col, row, offset, corners, expected) => {
    expect(sorted(touchingSquares(col, row, 5, 5, offset, corners))).toEqual([...expected].sort());
  });
});

describe('stitch terms', () => {
  it.each([
    ['2 sc, 1 dc, yo', 'US', 'UK', '2 dc, 1 tr, yrh'],
    ['SC', 'US', 'UK', 'DC'],
    ['Single crochet', 'US', 'UK', 'Double crochet'],
    ['disc sc', 'US', 'UK', 'disc dc'],
    ['hdc and dtr', 'US', 'UK', 'htr and trtr'],
    ['double   treble crochet', 'US', 'UK', 'triple treble crochet'],
    ['1 dc, 2 tr, yrh', 'UK', 'US', '1 sc, 2 dc, yo'],
    ['2 sc', 'US', 'US', '2 sc'],
  ] as const)('converts %j from %s to %s', (text, from, to, expected) => {
    expect(convertTerms(text, from, to)).toBe(expected);
  });

  it('picks the UK record only for "UK"', () => {
    expect(termsRecord('UK')).toBe(UK_TERMS);
    expect(termsRecord('uk')).toBe(US_TERMS);
    expect(UK_TERMS.gauge).toBe('tension');
  });

  it('lists the abbreviation pairs whose words differ', () => {
    const pairs = abbreviationPairs(US_TERMS);
    expect(pairs.map((p) => p.abbr)).toEqual(['ch', 'sl st', 'sc', 'hdc', 'dc', 'tr', 'dtr', 'Tss', 'K', 'P', 'yo']);
    expect(pairs.filter((p) => p.afterDigit).map((p) => p.abbr)).toEqual(['K', 'P']);
  });

  it('finds each abbreviation once, the longer first, sorted for the glossary', () => {
    const pairs = abbreviationPairs(US_TERMS);
    expect(findAbbreviations('hdc 3, dc 2', pairs).map((p) => p.abbr)).toEqual(['dc', 'hdc']);
    expect(findAbbreviations('4K, 2P, yo', pairs).map((p) => p.abbr)).toEqual(['K', 'P', 'yo']);
    expect(findAbbreviations("3sc, sc's, _dc, sl  st", pairs).map((p) => p.abbr)).toEqual(['sl st']);
    expect(findAbbreviations('dc', [{ abbr: ' dc ', meaning: 'x' }, { abbr: 'dc', meaning: 'y' }, { abbr: 'ch', meaning: '' }])).toEqual([
      { abbr: 'dc', meaning: 'x' },
    ]);
  });
});
