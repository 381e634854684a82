import { describe, expect, it } from 'vitest';
import { planCloseLines, findOutlineColor } from '../../../src/chart-tools/close-lines';
import { traceBackstitch } from '../../../src/chart-tools/backstitch-trace';
import { artOf, gridFrom } from './grid-art';

const K = { k: 1, w: 2, n: 3, y: 4, g: 5 };
const CH = { 1: 'k', 2: 'w', 3: 'n', 4: 'y', 5: 'g' };
const palette = [
  { key: 1, rgb: { r: 0, g: 0, b: 0 } },
  { key: 2, rgb: { r: 255, g: 255, b: 255 } },
  { key: 3, rgb: { r: 60, g: 35, b: 20 } },
  { key: 4, rgb: { r: 250, g: 220, b: 40 } },
  { key: 5, rgb: { r: 200, g: 200, b: 200 } },
];

function close(art: string, options: Parameters<typeof planCloseLines>[2] = {}) {
  const g = gridFrom(art, K);
  const plan = planCloseLines(g, palette, { outlineKey: 1, ...options });
  return { plan, art: artOf(plan.cells, g.cols, CH) };
}

describe('planCloseLines', () => {
  it.each([
    ['a one-square gap between strokes that point at each other is filled', `
      wwwwwwwwwww
      wkkkkwkkkkw
      wwwwwwwwwww`, `
      wwwwwwwwwww
      wkkkkkkkkkw
      wwwwwwwwwww`],
    ['ends four squares apart stay apart', `
      wwwwwwwwwwwww
      wkkkwwwwkkkww
      wwwwwwwwwwwww`, null],
  ])('%s', (_name, before, after) => {
    const { plan, art } = close(before);
    if (after === null) expect(plan.changes).toEqual([]);
    else {
      expect(art).toBe(after.trim().split('\n').map((l) => l.trim()).join('\n'));
      expect(plan.report.gapsBridged).toBe(1);
      expect(plan.report.gapCells).toBe(1);
    }
  });

  it('never joins the two ends of one small loop', () => {
    const { plan } = close(`
      wwwwwww
      wkkkkkw
      wkwwwkw
      wkwwwww
      wwwwwww`);
    expect(plan.report.gapsBridged).toBe(0);
  });

  it('fills a diagonal-only step with the emptier-looking square, and leaves it on corner-to-corner charts', () => {
    const art = `
      wwwgww
      wkkwww
      wyykkw
      wyyyyw`;
    const { plan } = close(art);
    expect(plan.report.diagClosed).toBe(1);
    expect(plan.changes).toEqual([{ index: 6 + 3, from: 2, to: 1 }]);
    expect(close(art, { diagonals: 'corner' }).plan.changes).toEqual([]);
  });

  it('keeps the hole of a small letter o and a dot', () => {
    const { plan } = close(`
      wwwwwwwww
      wwkkkwwww
      wkwwwkwkw
      wwkkkwwww
      wwwwwwwww`);
    const changed = plan.changes.map((c) => c.index);
    expect(changed.length).toBeGreaterThan(0);
    for (const hole of [20, 21, 22]) expect(changed).not.toContain(hole);
    expect(changed).not.toContain(25);
    expect(plan.cells[25]).toBe(1);
  });

  it('merges a thin dark brown line beside the outline, but not a dark colour with a solid block', () => {
    const thin = close(`
      wwwwwwwww
      wkkkkkkkw
      wnnnnnnnw
      wwwwwwwww`, { mergeDarks: true });
    expect(thin.plan.report.merged).toBe(7);
    const solid = close(`
      wwwwwwwww
      wkkkkkkkw
      wnnnwwwww
      wnnnwwwww
      wnnnwwwww
      wwwwwwwww`, { mergeDarks: true });
    expect(solid.plan.report.merged).toBe(0);
  });

  it('finds no outline when the darkest colour is mostly solid, and changes nothing', () => {
    const g = gridFrom(`
      kkkkkkkk
      kkkkkkkk
      kkkkkkkk
      kkkkkkkk
      kkkkkkkk
      kkkkkkkk
      kkkkkkkk
      kkkkkkkk
      wwwwwwww`, K);
    expect(findOutlineColor(g, palette).key).not.toBe(1);
    const plan = planCloseLines(g, palette, {});
    expect(plan.changes).toEqual([]);
  });

  it('leaves frozen squares and squares outside the mask alone', () => {
    const g = gridFrom(`
      wwwwwwwwwww
      wkkkkwkkkkw
      wwwwwwwwwww`, K);
    const frozen = new Uint8Array(g.cells.length);
    frozen[16] = 1;
    expect(planCloseLines(g, palette, { outlineKey: 1, frozen }).changes).toEqual([]);
    expect(planCloseLines(g, palette, { outlineKey: 1, mask: new Uint8Array(g.cells.length) }).changes).toEqual([]);
  });

  it.each([
    ['cells that do not fill the grid', { cells: new Uint16Array(5), cols: 2, rows: 2 }],
    ['a side that is not whole', { cells: new Uint16Array(4), cols: 1.5, rows: 2 }],
  ])('refuses %s', (_name, grid) => {
    expect(() => planCloseLines(grid, palette, {})).toThrow(RangeError);
  });
});

describe('traceBackstitch', () => {
  it('traces a long straight edge as one line in the darkest contrasting colour, and skips lines already there', () => {
    const g = gridFrom(`
      wwwwww
      gkkkkg
      wwwwww`, K);
    const lineColors = [palette[0]!, palette[1]!, palette[4]!];
    const traced = traceBackstitch({ ...g, palette: lineColors, outlineKey: 1 });
    expect(traced.backstitchContrast).toBe(true);
    const top = { x0: 2, y0: 2, x1: 10, y1: 2, key: 5 };
    expect(traced.lines).toContainEqual(top);
    expect(traced.lines.filter((l) => l.y0 === 2 && l.y1 === 2)).toHaveLength(1);
    const again = traceBackstitch({ ...g, palette: lineColors, outlineKey: 1, existingLines: [{ ...top, x0: 10, x1: 2 }] });
    expect(again.lines).not.toContainEqual(top);
    expect(again.lines).toHaveLength(traced.lines.length - 1);
  });

  it('keeps the outline colour and says so when no palette colour contrasts', () => {
    const g = gridFrom('wkkw', K);
    const traced = traceBackstitch({ ...g, palette: [palette[0]!, { key: 2, rgb: { r: 10, g: 10, b: 10 } }], outlineKey: 1 });
    expect(traced.backstitchContrast).toBe(false);
    expect(traced.lines.every((l) => l.key === 1)).toBe(true);
  });
});
