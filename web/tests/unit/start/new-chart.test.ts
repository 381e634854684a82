import { describe, expect, it } from 'vitest';
import { createLookup, shellStrings } from '../../../src/strings';
import { defaultSettings } from '../../../src/settings';
import {
  blankStart,
  chartSizeFor,
  checkCustomSize,
  initialState,
  resultSize,
  type NewChartState,
} from '../../../src/start';
import { sizeNote } from '../../../src/start/NewChartForm';

const t = createLookup(shellStrings);
const form = (patch: Partial<NewChartState>): NewChartState => ({ ...initialState('crochet', undefined, 'graphghan'), kindId: 'graphghan', ...patch });

describe('chart size from the form', () => {
  it.each([
    ['crochet throw, worsted graphghan', form({ kindId: 'graphghan', size: 'throw', weight: 4 }), [200, 270]],
    ['14-count Aida frame', { ...initialState('crossStitch', undefined, 'graphghan'), kindId: 'aida14', size: 'frame' }, [112, 140]],
    ['28-count evenweave frame stitched over two', { ...initialState('crossStitch', undefined, 'graphghan'), kindId: 'evenweave28', size: 'frame' }, [112, 140]],
    ['custom by count', form({ size: 'custom', customWidth: ' 120 ', customHeight: '80' }), [120, 80]],
  ] as const)('%s', (_name, state, [cols, rows]) => {
    expect(resultSize(state as NewChartState, 'imperial')).toEqual({ ok: true, cols, rows });
  });

  it('takes a finished size in centimetres under the metric setting', () => {
    const state = form({ kindId: 'graphghan', size: 'custom', customMode: 'finished', customWidth: '50', customHeight: '50,0' });
    expect(resultSize(state, 'metric')).toEqual({ ok: true, cols: 79, rows: 89 });
    expect(resultSize(state, 'imperial')).toEqual({ ok: true, cols: 200, rows: 225 });
  });

  it('scales by yarn weight and clamps to the chart limit', () => {
    const lace = chartSizeFor(50, 60, 'graphghan', 0);
    const jumbo = chartSizeFor(50, 60, 'graphghan', 7);
    expect(jumbo).toEqual({ cols: 96, rows: 130 });
    expect(lace.cols).toBeGreaterThan(jumbo.cols * 6);
    expect(chartSizeFor(900, 0.01, 'crossStitch', 4, 18)).toEqual({ cols: 2000, rows: 1 });
    // Knit gauges scale by the knit factors; bead crafts ignore the yarn.
    expect(chartSizeFor(10, 10, 'knitStranded', 0)).toEqual({ cols: 91, rows: 122 });
    expect(chartSizeFor(4, 4, 'beadLoom', 0)).toEqual(chartSizeFor(4, 4, 'beadLoom', 7));
  });
});

describe('custom size checks', () => {
  it.each([
    ['count', '2001', '10', 'max', 'width'],
    ['count', '0', '10', 'min', 'width'],
    ['count', '12.5', '10', 'notNumber', 'width'],
    ['count', '10', '-3', 'notNumber', 'height'],
    ['count', '10', '', 'notNumber', 'height'],
    ['finished', '0', '10', 'min', 'width'],
    ['finished', '12.55', '10', 'notNumber', 'width'],
    ['finished', '1e3', '10', 'notNumber', 'width'],
    ['finished', '12,5', 'abc', 'notNumber', 'height'],
  ] as const)('%s %s × %s: %s in the %s', (mode, w, h, problem, field) => {
    expect(checkCustomSize(w, h, mode)).toMatchObject({ problem, field });
  });

  it('reports the first problem only, width first, and no size while one is open', () => {
    expect(checkCustomSize('0', '2001', 'count')).toMatchObject({ problem: 'min', field: 'width' });
    expect(resultSize(form({ size: 'custom', customWidth: '0', customHeight: '2001' }), 'imperial')).toEqual({ ok: false, problem: 'min', field: 'width' });
  });
});

describe('first values of the form', () => {
  it('restores the last kind, size, weight and custom fields of the project', () => {
    const s = initialState('crochet', { stitch: 'tapestry', sizeId: 'custom', yarnWeight: 6, custom: { width: 12.5, height: 30, by: 'finished' } }, 'graphghan');
    expect(s).toMatchObject({ kindId: 'tapestry', size: 'custom', weight: 6, customMode: 'finished', customWidth: '12.5', customHeight: '30' });
  });

  it('falls back when the memory names what the project does not offer', () => {
    const s = initialState('knit', { stitch: 'c2c', sizeId: 'queen', yarnWeight: 9 }, 'graphghan');
    expect(s).toMatchObject({ kindId: 'stranded', size: 'throw', weight: 4, customMode: 'count', customWidth: '50' });
    expect(initialState('crochet', { sizeId: 'templates' }, 'graphghan').size).toBe('throw');
  });

  it('opens the blank grid on the last craft, always by count', () => {
    const s = initialState('blank', { custom: { width: 5, height: 5, by: 'finished' } }, 'beadPeyote');
    expect(s).toMatchObject({ kindId: 'beadPeyote', size: 'custom', customMode: 'count' });
  });
});

describe('Start blank', () => {
  const settings = { ...defaultSettings('en-US'), editor: { ...defaultSettings('en-US').editor, terms: 'UK' as const } };

  it('makes a crochet throw covered in Cream with the four starter colours and their symbols', async () => {
    const start = (await blankStart(form({ kindId: 'graphghan', size: 'throw', weight: 4 }), settings, t))!;
    const p = start.pattern;
    expect(start.name).toBe('Throw');
    expect([p.grid.cols, p.grid.rows, p.meta.title]).toEqual([200, 270, 'Throw']);
    expect(p.palette.map((e) => [e.key, e.name, e.abbrev, e.order, e.nameAuto])).toEqual([
      [1, 'Cream', 'A', 0, true], [2, 'Navy', 'B', 1, true], [3, 'Rose', 'C', 2, true], [4, 'Sage', 'D', 3, true],
    ]);
    expect(new Set(p.palette.map((e) => e.symbolId)).size).toBe(4);
    expect(p.palette.every((e) => e.symbolId !== '')).toBe(true);
    expect(p.cells.every((c) => c === 1)).toBe(true);
    expect(p.instructions).toMatchObject({ terms: 'UK', rowNumbering: 'bottomUp' });
    expect(p.gauge).toMatchObject({ stitchesPer4in: 16, rowsPer4in: 18 });
    expect(start.memory).toEqual({ stitch: 'graphghan', sizeId: 'throw', yarnWeight: 4 });
  });

  it('makes cross stitch on bare fabric of its count, numbered from the top, without Cream', async () => {
    const state = { ...initialState('crossStitch', undefined, 'graphghan'), kindId: 'aida16', size: 'custom', customWidth: '30', customHeight: '20' };
    const start = (await blankStart(state, settings, t))!;
    expect(start.name).toBe('Cross stitch');
    expect(start.pattern.palette.map((e) => e.name)).toEqual(['Navy', 'Rose', 'Sage']);
    expect(start.pattern.cells.every((c) => c === 0)).toBe(true);
    expect(start.pattern.fabric?.count).toBe(16);
    expect(start.pattern.instructions.rowNumbering).toBe('topDown');
    expect(start.memory).toEqual({ stitch: 'aida16', sizeId: 'custom', yarnWeight: 4, custom: { width: 30, height: 20, by: 'count' } });
  });

  it('names blank grids "Chart", knit charts keep how they are worked, and no chart comes of an invalid size', async () => {
    expect((await blankStart({ ...initialState('blank', undefined, 'weaving'), customWidth: '10', customHeight: '10' }, settings, t))!.name).toBe('Chart');
    const knit = (await blankStart({ ...initialState('knit', undefined, 'graphghan'), knitWorking: 'inTheRound', size: 'custom' }, settings, t))!;
    expect([knit.name, knit.pattern.instructions.knitConstruction]).toEqual(['Fair Isle', 'inTheRound']);
    expect(await blankStart(form({ size: 'custom', customWidth: '2001' }), settings, t)).toBeNull();
  });
});

describe('the note under the size', () => {
  it.each([
    ['custom by count', form({ size: 'custom', customWidth: '100', customHeight: '90' }), 'imperial', 'About 25 × 20 in with Worsted (4) yarn'],
    ['custom by count, metric', form({ size: 'custom', customWidth: '100', customHeight: '90' }), 'metric', 'About 64 × 51 cm with Worsted (4) yarn'],
    ['a preset', form({ size: 'throw' }), 'imperial', 'Based on a standard Worsted (4) Graphghan block'],
    ['cross stitch', { ...initialState('crossStitch', undefined, 'graphghan'), size: 'card' }, 'imperial', 'On 14-count Aida'],
  ] as const)('%s', (_n, state, units, text) => {
    const s = state as NewChartState;
    expect(sizeNote(t, s, resultSize(s, units), units)).toBe(text);
  });
});
