import { describe, expect, it } from 'vitest';
import { createPattern, type Edit, type Pattern, finishedSize as statusBarSize, type PaletteEntry } from '../../../src/core';
import {
  BEAD_GRAMS, TYPICAL_METHOD, TYPICAL_YARN_USE, beadGrams, blanketPreset, chartYardage, crossStitchFloss, dyeLotAdvice,
  estimateYardage, finishedSize, flossYardsPerCell, gridForSize, mergeTypicalTable, ownedSkeins, projectCost, projectHours,
  readStashSettings, readTypicalOverride, setProjectHours, skeinsNeeded, typicalYardsPerCell, yardsPerCellFromSwatch,
} from '../../../src/yarn';

const applyEdit = (pattern: Pattern, edit: Edit) =>
  edit.apply({ pattern, selection: null }, { allocatePaletteKey: () => 99, notePaletteKey: () => undefined });
const round6 = (n: number) => Math.round(n * 1e6) / 1e6;
const gauge = { stitchesPer4in: 14, rowsPer4in: 16, cellStitches: 1, cellRows: 1 };

describe('yarn amounts', () => {
  it('works out the figures of the worked examples', () => {
    const est = estimateYardage(new Map([[1, 100], [0, 50], [2, 0]]), { yardsPerCell: 0.0584, yardsPerSkein: { 1: 220 }, gramsPerSkein: () => 100 });
    const cases: [string, unknown, unknown][] = [
      ['200/100', skeinsNeeded(200, 100), 2],
      ['a hair over', skeinsNeeded(200.0000000001, 100), 2],
      ['none', skeinsNeeded(0, 100), 0],
      ['yards', round6(est.perColor[0]!.yards), 6.424],
      ['metres', round6(est.perColor[0]!.meters), 5.874106],
      ['skeins', est.perColor[0]!.skeins, 1],
      ['keys', est.perColor.map((l) => l.key), [1]],
      ['floss 14/2', round6(flossYardsPerCell(14, 2)), 0.010875],
      ['floss 18/3', round6(flossYardsPerCell(18, 3)), 0.012688],
      ['grid 50 × 60', (({ cols, rows, clamped }) => [cols, rows, clamped])(gridForSize({ width: 50, length: 60, unit: 'in' }, gauge)), [175, 240, false]],
      ['bit left', ownedSkeins('bitLeft', readStashSettings(undefined)), 0.33],
      ['bit left setting', ownedSkeins('bitLeft', readStashSettings({ bitLeftPercent: 50 })), 0.5],
      ['bit left out of range', readStashSettings({ bitLeftPercent: 100 }).bitLeftPercent, 33],
      ['swatch metres', round6(yardsPerCellFromSwatch({ yarnUsed: 9.144, unit: 'meters', cells: 100 })), 0.1],
      ['beads', round6(beadGrams(BEAD_GRAMS, ' 11/0° ', 1000)!), 7.7],
      ['unknown beads', beadGrams(BEAD_GRAMS, '3mm', 10), null],
      ['preset', blanketPreset('throw'), { id: 'throw', width: 50, length: 60 }],
    ];
    for (const [name, got, want] of cases) expect([name, got]).toEqual([name, want]);
  });

  it('refuses bad numbers, NaN and infinities included, with their texts', () => {
    const refusals: [() => unknown, string][] = [
      [() => skeinsNeeded(10, 0), 'skeinsNeeded: yardsPerSkein must be > 0.'],
      [() => skeinsNeeded(10, NaN), 'skeinsNeeded: yardsPerSkein must be > 0.'],
      [() => skeinsNeeded(10, Infinity), 'skeinsNeeded: yardsPerSkein must be > 0.'],
      [() => skeinsNeeded(NaN, 10), 'skeinsNeeded: yards must be a finite number.'],
      [() => estimateYardage({ 1: 5 }, { yardsPerCell: NaN }), 'estimateYardage: yardsPerCell must be > 0.'],
      [() => estimateYardage({ 1: 5 }, { yardsPerCell: 1, wastePercent: -1 }), 'estimateYardage: wastePercent must be ≥ 0.'],
      [() => estimateYardage({ 1: 5 }, { yardsPerCell: 1, wastePercent: Infinity }), 'estimateYardage: wastePercent must be ≥ 0.'],
      [() => flossYardsPerCell(0, 2), 'flossYardsPerCell: fabricCount must be > 0 (got 0).'],
      [() => flossYardsPerCell(14, NaN), 'flossYardsPerCell: strands must be > 0 (got NaN).'],
      [() => yardsPerCellFromSwatch({ yarnUsed: Infinity, unit: 'yards', cells: 3 }), 'yardsPerCellFromSwatch: yarn used and cell count must both be > 0.'],
      [() => ownedSkeins(NaN, { bitLeftPercent: 33 }), 'owned skeins must be ≥ 0 (got NaN).'],
      [() => ownedSkeins(-1, { bitLeftPercent: 33 }), 'owned skeins must be ≥ 0 (got -1).'],
      [() => blanketPreset('hammock'), 'Unknown blanket preset "hammock".'],
      [() => finishedSize(10, 10, { ...gauge, rowsPer4in: Infinity }), 'Gauge rowsPer4in must be > 0 (got Infinity).'],
      [() => gridForSize({ width: NaN, length: 2, unit: 'in' }, gauge), 'gridForSize: width and length must be > 0.'],
      [() => projectCost({ currency: 'E1R', colors: [] }), 'Not an ISO 4217 currency code: "E1R".'],
      [() => projectCost({ currency: 'eur', colors: [{ key: 3, skeins: 1.5 }] }), 'skeins for colour 3 must be a whole number ≥ 0.'],
      [() => projectCost({ currency: 'eur', colors: [{ key: 3, skeins: 1, owned: NaN }] }), 'owned skeins for colour 3 must be ≥ 0.'],
      [() => projectCost({ currency: 'eur', colors: [], labour: { hours: Infinity, rate: { amount: 1, currency: 'EUR' } } }), 'hours must be ≥ 0.'],
      [() => projectCost({ currency: 'eur', colors: [], labour: { hours: 1, rate: { amount: NaN, currency: 'EUR' } } }), 'the hourly rate must be ≥ 0.'],
    ];
    for (const [call, text] of refusals) expect(call).toThrow(new RangeError(text));
  });

  it('gives dye-lot advice for split, short and unlabelled stashes', () => {
    const advise = (owned: { lot: string; skeins: number }[]) => dyeLotAdvice({ colorName: 'Red', skeinsNeeded: 4.2, owned });
    const split = advise([{ lot: 'B', skeins: 3 }, { lot: ' A ', skeins: 3 }]);
    expect([split.status, split.buyMore, split.bestLot]).toEqual(['splitLots', 2, 'A']);
    expect(split.message).toBe("Red: you have 3 skeins in lot A, 3 in lot B — buy 2 more from lot A if you can, or plan the lot change where it won't show.");
    const short = advise([{ lot: 'A', skeins: 3 }, { lot: '', skeins: 0 }]);
    expect([short.status, short.buyMore, short.message]).toEqual(['short', 2, 'Red: you have 3 skeins in lot A — buy 2 more from lot A if you can.']);
    const unknown = advise([{ lot: '', skeins: 6 }]);
    expect([unknown.status, unknown.buyMore]).toEqual(['unknownLots', 0]);
    expect(advise([]).message).toBe('Red: you need 5 skeins. Buy them all from one dye lot if you can.');
    expect(advise([{ lot: 'lot10', skeins: 5 }, { lot: 'lot9', skeins: 5 }]).bestLot).toBe('lot9');
  });

  it('costs a project in whole minor units, leaving out other currencies', () => {
    const cost = projectCost({
      currency: 'gbp',
      colors: [
        { key: 1, skeins: 3, owned: 1.33, price: { amount: 4.995, currency: 'GBP' } },
        { key: 2, skeins: 2, price: { amount: 3, currency: 'EUR' } },
        { key: 3 },
      ],
      labour: { hours: 2.5, rate: { amount: 12.5, currency: 'GBP' } },
    });
    expect(cost).toMatchObject({ currency: 'GBP', fractionDigits: 2, yarnMinor: 1500, spendMinor: 1000, labourMinor: 3125, totalMinor: 4625, otherCurrency: 1, noSkeinSize: 1, complete: false });
    expect(cost.lines[0]).toMatchObject({ toBuy: 2, priceMinor: 500 });
    expect(projectCost({ currency: 'JPY', colors: [{ key: 1, skeins: 2, price: { amount: 300.4, currency: 'jpy' } }] })).toMatchObject({ fractionDigits: 0, yarnMinor: 600, spendMinor: null, complete: true });
  });

  it('keeps the typical table beside the method that gives it, and merges the remote override', () => {
    const { crochetGaugeRange: cg, knitGaugeRange: kg, ratios } = TYPICAL_METHOD;
    for (const w of [1, 2, 3, 4, 5, 6]) {
      const sc = (TYPICAL_METHOD.crochetYarnPerStitchWidth * (4 / ((cg[w]![0] + cg[w]![1]) / 2))) / 36;
      expect(TYPICAL_YARN_USE.sc![w]).toBeCloseTo(sc, 4);
      expect(TYPICAL_YARN_USE.c2cDc![w]).toBeCloseTo(sc * ratios.c2cDc, 3);
    }
    for (const w of [0, 1, 2, 3, 4, 5, 6]) expect(TYPICAL_YARN_USE.knit![w]).toBeCloseTo(TYPICAL_METHOD.knitLoopLength / (((kg[w]![0] + kg[w]![1]) / 2) / 4) / 36, 4);
    const override = readTypicalOverride({ sc: { 4: 0.07, 8: 1, 3: 101 }, 'bad key': { 4: 1 }, c2cSc: { 4: 0.2 }, __proto__: { 4: 1 } });
    expect(JSON.parse(JSON.stringify(override))).toEqual({ sc: { 4: 0.07 }, c2cSc: { 4: 0.2 } });
    const table = mergeTypicalTable(TYPICAL_YARN_USE, override);
    expect([
      typicalYardsPerCell(table, 'graphghan', 4),
      typicalYardsPerCell(table, 'graphghan', 3),
      typicalYardsPerCell(table, 'tapestry', 4, { rowStitch: 'dc' }),
      typicalYardsPerCell(table, 'c2c', 4, { c2cTile: 'sc' }),
      typicalYardsPerCell(table, 'c2c', 4, { c2cTile: 'hdc' }),
      typicalYardsPerCell(table, 'c2c', 0),
      typicalYardsPerCell(table, 'knitStranded', 7),
      typicalYardsPerCell(table, 'crossStitch', 4),
    ]).toEqual([0.07, 0.0503, 0.1167, 0.2, null, null, null, null]);
  });

  it('counts floss from full, quarter and back stitches, skipping bad strand counts', () => {
    const palette = (strands: (number | undefined)[]): PaletteEntry[] => strands.map((s, i) => ({
      key: i + 1, name: `C${i + 1}`, abbrev: String(i + 1), rgb: { r: i, g: 0, b: 0 }, symbolId: '', order: i, ...(s === undefined ? {} : { yarn: { strands: s } }),
    }));
    const p = createPattern({ craft: 'crossStitch', cols: 10, rows: 10, palette: palette([undefined, 3, 2.5]), fabric: { count: 18, color: { r: 255, g: 255, b: 255 } } });
    p.cells.fill(1, 0, 40);
    p.cells.fill(2, 40, 60);
    p.cells.fill(3, 60, 70);
    const floss = crossStitchFloss(p);
    expect(floss.invalidStrandKeys).toEqual([3]);
    expect(floss.perColor.map((l) => [l.key, round6(l.yards)])).toEqual([
      [1, round6(40 * flossYardsPerCell(18, 2) * 1.1)],
      [2, round6(20 * flossYardsPerCell(18, 3) * 1.1)],
    ]);
    expect(chartYardage(p)?.yardsPerCell).toBe(flossYardsPerCell(18, 2));
    expect(chartYardage(createPattern({ craft: 'filet', cols: 5, rows: 5 }))).toBeNull();
  });

  it('shares the finished size with the status bar and clamps a grid to the chart limits', () => {
    const p = createPattern({ craft: 'graphghan', cols: 33, rows: 47, gauge: { stitchesPer4in: 13, rowsPer4in: 15, cellStitches: 1, cellRows: 1 } });
    const size = finishedSize(33, 47, p.gauge!);
    expect(statusBarSize(p, 'imperial')).toEqual({ width: Math.round(size.widthIn), height: Math.round(size.lengthIn), unit: 'in' });
    expect(statusBarSize(p, 'metric')).toEqual({ width: Math.round(size.widthCm), height: Math.round(size.lengthCm), unit: 'cm' });
    const huge = gridForSize({ width: 2000, length: 1, unit: 'cm' }, gauge, 'down');
    expect([huge.cols, huge.rows, huge.clamped]).toEqual([2000, 1, true]);
    expect(gridForSize({ width: 2.54, length: 2.54, unit: 'cm' }, { ...gauge, stitchesPer4in: 10 }, 'up').cols).toBe(3);
  });

  it('remembers the hours of a project as one undoable step', () => {
    const p = createPattern({ craft: 'graphghan', cols: 5, rows: 5 });
    expect(projectHours(p)).toBeNull();
    applyEdit(p, setProjectHours(12.5));
    expect([p.extensions['quillora.cost'], projectHours(p)]).toEqual([{ version: 1, hours: 12.5 }, 12.5]);
    p.extensions['quillora.cost'] = { version: 1, hours: 1e6 };
    expect(projectHours(p)).toBeNull();
    applyEdit(p, setProjectHours(null));
    expect(Object.hasOwn(p.extensions, 'quillora.cost')).toBe(false);
  });
});
