import { describe, expect, it } from 'vitest';
import { createPattern, type CraftId } from '../../../src/core';
import { PATTERN_MAKER_KEY } from '../../../src/instructions';
import { defaultPaper, defaultPrintSettings, PRINT_SETTINGS_KEY, readPrintSettings, withSymbolsRecord } from '../../../src/print/print-settings';

const chart = (craft: CraftId, stored?: unknown, extra: Record<string, unknown> = {}) => {
  const pattern = createPattern({ craft, cols: 4, rows: 4, palette: [] });
  if (stored !== undefined) pattern.extensions[PRINT_SETTINGS_KEY] = stored;
  Object.assign(pattern.extensions, extra);
  return pattern;
};

describe('print settings', () => {
  it.each([
    ['es-MX', 'letter'], ['en-GB', 'a4'], ['en', 'letter'], ['fr-CA', 'letter'], ['fr', 'a4'], ['es', 'a4'],
    ['es-PR', 'letter'], ['zz', 'a4'], ['not a locale!', 'a4'], ['', 'letter'], [null, 'letter'],
  ])('locale %j prints on %s paper', (locale, paper) => {
    expect(defaultPaper(locale)).toBe(paper);
  });

  it('defaults by craft: cross-stitch gets small cells and blocks with symbols, others medium cells and blocks', () => {
    expect(defaultPrintSettings('crossStitch', 'en-US')).toMatchObject({ mode: 'blocksSymbols', cellMm: 2.5, fillChartPages: true, colorwayId: 'active' });
    expect(defaultPrintSettings('beadPeyote', 'en-US')).toMatchObject({ mode: 'blocks', cellMm: 2.5 });
    expect(defaultPrintSettings('graphghan', 'de-DE')).toMatchObject({ mode: 'blocks', cellMm: 3.6, paper: 'a4', overlap: 2, colsPerPage: 50 });
  });

  it('reads stored fields within bounds and falls back field by field', () => {
    const settings = readPrintSettings(chart('graphghan', {
      paper: 'a4', orientation: 'sideways', margin: 'wide', cellMm: 99, colsPerPage: 7.6, overlap: -3,
      sections: { cover: false, key: false, terms: 'yes' }, fillChartPages: false, colorwayId: 'x'.repeat(81),
      includeMakingEssentials: 'true', noStitch: 'blank', __proto__: { paper: 'letter' },
    }), 'en-US');
    expect(settings).toMatchObject({
      paper: 'a4', orientation: 'portrait', margin: 'wide', cellMm: 25.4, colsPerPage: 8, overlap: 0, noStitch: 'blank',
      sections: { cover: false, notes: true, materials: false, chart: true, instructions: true, terms: true },
      fillChartPages: false, colorwayId: 'active',
    });
    expect(settings).not.toHaveProperty('includeMakingEssentials');
    expect(readPrintSettings(chart('graphghan', { cellMm: 0.2, sections: { materials: true, key: false } }), 'en-US'))
      .toMatchObject({ cellMm: 1.5, sections: { materials: true } });
    expect(readPrintSettings(chart('graphghan', 'not a record'), 'en-GB')).toEqual(defaultPrintSettings('graphghan', 'en-GB'));
  });

  it('keeps the first print layout of old records and garment pieces', () => {
    // blocks with symbols without the fill flag is a record from the first layout: the craft's mode.
    const old = readPrintSettings(chart('graphghan', { mode: 'blocksSymbols' }), 'en-US');
    expect(old.mode).toBe('blocks');
    expect(old.fillChartPages).toBeUndefined();
    expect(readPrintSettings(chart('graphghan', { mode: 'blocksSymbols', fillChartPages: true }), 'en-US').mode).toBe('blocksSymbols');
    const garment = { [PATTERN_MAKER_KEY]: { piece: 'front' } };
    expect(readPrintSettings(chart('graphghan', { mode: 'blocks' }, garment), 'en-US')).toMatchObject({ mode: 'blocksSymbols', fillChartPages: undefined });
    expect(readPrintSettings(chart('graphghan', undefined, garment), 'en-US')).toMatchObject({ mode: 'blocksSymbols', fillChartPages: undefined });
    expect(readPrintSettings(chart('graphghan', { mode: 'blocks', fillChartPages: true }, garment), 'en-US').mode).toBe('blocks');
  });

  it('turns the chart style to blocks with symbols, keeping the rest and the page fill as laid out', () => {
    const cases: [string, unknown, boolean][] = [
      ['no record: filled, as the defaults lay it out', undefined, true],
      ['an early record without the fill choice: not filled, as it was laid out', { version: 1, mode: 'blocks', paper: 'a4' }, false],
      ['a record that chose not to fill', { version: 1, mode: 'blocks', fillChartPages: false }, false],
      ['a hostile record', JSON.parse('{"__proto__":{"mode":"symbols"},"constructor":1,"mode":"blocks","fillChartPages":true}'), true],
    ];
    for (const [what, stored, fill] of cases) {
      const pattern = chart('graphghan', stored);
      const record = withSymbolsRecord(pattern);
      expect(Object.getPrototypeOf(record), what).toBe(Object.prototype);
      pattern.extensions[PRINT_SETTINGS_KEY] = record;
      expect(readPrintSettings(pattern, 'en-GB'), what).toMatchObject({ mode: 'blocksSymbols', fillChartPages: fill });
    }
    expect(withSymbolsRecord(chart('graphghan', { version: 1, paper: 'a4', cellMm: 5 }))).toMatchObject({ paper: 'a4', cellMm: 5 });
  });
});
