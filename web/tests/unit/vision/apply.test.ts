import { describe, expect, it } from 'vitest';
import { ChartDocument, createPattern } from '../../../src/core';
import { gaugeFromCounts, skeinColorEdit, useGaugeEdit } from '../../../src/vision/apply';

function chart() {
  return createPattern({
    craft: 'knitStranded', cols: 10, rows: 10, id: 't', now: new Date(0),
    palette: [{ key: 1, name: 'Rose', abbrev: 'A', rgb: { r: 200, g: 80, b: 90 }, symbolId: '', order: 0, yarn: { brand: 'Knotty', line: 'Soft', lineId: 'knotty-soft', colorName: 'Rose' } }],
  });
}

describe('what the photo tools change', () => {
  it('gauge from counts: per 10 cm and per 4 inches', () => {
    const g = gaugeFromCounts(22, 100, 30, 100);
    expect(g.per10cm).toEqual({ stitches: 22, rows: 30 });
    expect(g.per4in.stitches).toBeCloseTo(22.352, 6);
  });

  it('"Use this gauge" is one undo step restoring the gauge and the yarn per square', () => {
    const doc = new ChartDocument(chart());
    const before = structuredClone(doc.pattern.gauge);
    // 10 × 10 cm swatch at 20 stitches and 28 rows per 4 inches, 30 m of yarn.
    doc.execute(useGaugeEdit(doc.pattern, { stitches: 20.004, rows: 28 }, { yarnUsed: 30, width: 10, height: 10, unit: 'cm' }, 'Use this gauge'));
    const g = doc.pattern.gauge!;
    expect([g.stitchesPer4in, g.rowsPer4in]).toEqual([20, 28]);
    const squares = ((10 / 2.54) * 20) / 4 / g.cellStitches * (((10 / 2.54) * 28) / 4 / g.cellRows);
    expect(g.yardsPerCell).toBeCloseTo(30 / 0.9144 / squares, 9);
    expect(doc.history.entries.map((e) => e.label)).toEqual(['Use this gauge']);
    doc.undo();
    expect(doc.pattern.gauge).toEqual(before);
  });

  it('without the swatch\'s yarn the yarn per square is left as it was', () => {
    const doc = new ChartDocument(chart());
    const had = doc.pattern.gauge?.yardsPerCell;
    doc.execute(useGaugeEdit(doc.pattern, { stitches: 18, rows: 24 }, { yarnUsed: 0, width: 4, height: 4, unit: 'in' }, 'Use this gauge'));
    expect(doc.pattern.gauge?.yardsPerCell).toBe(had);
  });

  it('"Set this color" keeps the yarn record but not its line; without a chosen colour it adds "My skein"', () => {
    const doc = new ChartDocument(chart());
    doc.execute(skeinColorEdit(doc.pattern, 1, { r: 180, g: 70, b: 85 }, 'My skein', 'Matched to my skein'));
    const rose = doc.pattern.palette.find((e) => e.key === 1)!;
    expect(rose.rgb).toEqual({ r: 180, g: 70, b: 85 });
    expect(rose.yarn).toEqual({ brand: 'Knotty', line: 'Soft', colorName: 'Rose' });
    doc.undo();
    expect(doc.pattern.palette[0]!.yarn?.lineId).toBe('knotty-soft');
    doc.execute(skeinColorEdit(doc.pattern, null, { r: 1, g: 2, b: 3 }, 'My skein', 'Matched to my skein'));
    expect(doc.pattern.palette.at(-1)).toMatchObject({ name: 'My skein', rgb: { r: 1, g: 2, b: 3 } });
  });
});
