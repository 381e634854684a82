import { describe, expect, it } from 'vitest';
import { DraftError, draftGarment, estimateYarn, garmentTemplate, outlineArea, resolveColours, yarnFamily, type GarmentDraft, type GarmentInput } from '../../../src/garment';

const drafted = (id: string, input: Partial<GarmentInput> & { size: string }, yarn?: unknown) => {
  const t = garmentTemplate(id)!;
  return draftGarment(t, { measurements: t.prefill(input.size), ...input }, {}, yarn === undefined ? {} : { yarn });
};

describe('yarn estimate', () => {
  it('buys the skeins-at-least count up to 0.6 of a skein over, one more past it (men\'s jacket)', () => {
    const { draft, patterns } = drafted('varsity-jacket-mens', { size: 'M' });
    const colours = patterns.colors;
    const key = colours.keyOfSection.body!;
    const stitchesFor = (yards: number) => (yards * 36) / (2.4 * 1.15);
    // A colour whose high estimate is 200 yd (0.55 of a skein) and one at 230 yd (0.63).
    for (const [high, extra] of [[200, 0], [230, 1]] as const) {
      const body = draft.pieces.find((p) => p.id === 'back')!;
      const profile: [number, number][][] = [[[0, Math.round(stitchesFor(high))]]];
      const one: GarmentDraft = { ...draft, pieces: [{ ...body, qty: 1, profile, sectionByColumn: [], sectionByCell: undefined, bustShaping: undefined }] };
      const c = estimateYarn(one, colours).perColor.find((p) => p.color === key)!;
      expect(c.yardsHigh).toBeCloseTo(high, 0);
      expect(c.skeinsToBuy - c.skeinsAtLeast).toBe(extra);
    }
  });

  it('counts every drafted stitch of every piece into its colour, times the quantity', () => {
    const { draft, yarn } = drafted('pullover-sweater-mens', { size: 'M' });
    expect(yarn.totalStitches).toBe(draft.pieces.reduce((s, p) => s + p.qty * p.totalStitches, 0));
    expect(yarn.assumptions).toMatchObject({ inchesPerStitchLow: 1.9, inchesPerStitchHigh: 2.5, wastePercent: 15, gaugeAreaFactor: 1 });
    for (const c of yarn.perColor) expect(c.skeinsToBuy).toBe(Math.ceil(c.yardsHigh / 364 - 1e-9));
  });

  it('halving the gauge quadruples the area factor of the jacket and doubles the hat\'s', () => {
    expect(drafted('varsity-jacket-mens', { size: 'M', gauge: { stitchesPer4in: 7, rowsPer4in: 8 } }).yarn.assumptions.gaugeAreaFactor).toBe(4);
    const hat = (s: number, r: number) => drafted('beanie-hat', { size: 'M', gauge: { stitchesPer4in: s, rowsPer4in: r } }).yarn.assumptions.gaugeAreaFactor;
    expect(hat(8, 8) / hat(16, 16)).toBe(2);
  });

  it('a one-colour hat below its size\'s published minimum still buys the minimum', () => {
    const { yarn } = drafted('beanie-hat', { size: 'M' }, { skein: { yards: 100, grams: 50 } });
    expect(yarn.perColor).toHaveLength(1);
    expect(yarn.totalYardsHigh).toBeLessThan(150);
    expect(yarn.shoppingYards).toBe(150);
    expect(yarn.skeinsToBuy).toBe(2);
    expect(yarn.perColor[0]!.yardsHigh % 5).toBe(0);
  });

  it('a child\'s colour without stitches buys nothing; the others area-counted, to the next 10 yd, with a spare skein', () => {
    const { draft, patterns } = drafted('pullover-sweater-kids', { size: '4' });
    const extra = resolveColours([...patterns.colors.colors.flatMap((c) => c.sections), 'spare'], [...draft.sections, { id: 'spare', fallback: null, default: { name: 'Red', hex: '#cc0000' } }]);
    const yarn = estimateYarn(draft, extra);
    const spare = yarn.perColor.find((c) => c.color === extra.keyOfSection.spare)!;
    expect([spare.stitches, spare.skeinsToBuy]).toEqual([0, 0]);
    for (const c of yarn.perColor.filter((c) => c.stitches > 0)) {
      expect(c.yardsHigh % 10).toBe(0);
      expect(c.skeinsToBuy).toBe(Math.ceil(c.yardsHigh / 100 - 1e-9) + 1);
    }
  });

  it.each([
    ['scarf', 'scarf', { size: 'adult-m' }],
    ['ponchos', 'poncho-circular-mens', { size: 'L' }],
    ['cardigans', 'cardigan-mens', { size: 'M' }],
    ['hoodie (the spare-skein rule)', 'zip-hood-hoodie', { size: 'M' }],
    ['lounge pants with a drawstring (one spare skein)', 'lounge-pants-adult', { size: 'L', drawstring: true }],
    ['children’s lounge pants', 'lounge-pants-kids', { size: '6' }],
    ['a dress with bust passes', 'fit-flare-dress-womens', { size: 'M', cup: 'D' }],
    ['overalls', 'overalls-kids', { size: '4T' }],
  ] as const)('%s: skeins to buy follow their family\'s rule', (_n, id, input) => {
    const { yarn } = drafted(id, input);
    const family = yarnFamily(id);
    for (const c of yarn.perColor) {
      const skein = yarn.assumptions.skein.yards;
      const whole = Math.ceil(c.yardsHigh / skein - 1e-9);
      if (family === 'adult') expect(c.skeinsToBuy).toBe(c.yardsHigh <= 0.6 * skein ? c.skeinsAtLeast : c.skeinsAtLeast + 1);
      else if (family === 'pants') expect(c.skeinsToBuy).toBe(whole + 1);
      else expect(c.skeinsToBuy).toBe(whole);
    }
    expect(yarn.skeinsToBuy).toBe(yarn.perColor.reduce((s, c) => s + c.skeinsToBuy, 0));
  });

  it('a scarf counts by area and adds the fringe yarn to the body colour; ponchos count by stitch type', () => {
    const scarf = drafted('scarf', { size: 'adult-m' });
    const plain = drafted('scarf', { size: 'adult-m', measurements: { fringe: 0 } });
    expect(scarf.yarn.totalYardsHigh - plain.yarn.totalYardsHigh).toBeCloseTo(scarf.draft.measurements.fringeYards!, 9);
    expect(Number.isInteger(plain.yarn.totalYardsHigh)).toBe(true);
    const poncho = drafted('poncho-two-rectangle-womens', { size: 'M' });
    expect(poncho.yarn.assumptions).toMatchObject({ method: 'ponchoMixedStitches', bodyYardsPerSquareInch: { low: 0.65, high: 0.8 }, skein: { yards: 200, grams: 100 } });
  });

  it('a colour with its own yarn record counts in that yarn\'s skeins', () => {
    const t = garmentTemplate('beanie-hat')!;
    const { yarn } = draftGarment(t, { size: 'M' }, { body: { name: 'Navy', hex: '#243447', yarn: { yardsPerSkein: 50, gramsPerSkein: 25 } } });
    expect(yarn.perColor[0]!.skeinsToBuy).toBe(3);
    expect(yarn.perColor[0]!.gramsHigh).toBeCloseTo(yarn.perColor[0]!.yardsHigh / 2, 9);
  });

  it('refuses malformed overrides before drafting', () => {
    for (const bad of [5, { wastePercent: -1 }, { inchesPerStitchLow: 0 }, { skein: { yards: Number.NaN, grams: 1 } }, { skein: 'big' }]) {
      expect(() => drafted('beanie-hat', { size: 'M' }, bad)).toThrow(DraftError);
    }
  });

  it('measures an outline by the shoelace formula', () => {
    expect(outlineArea([[0, 0], [4, 0], [4, 3], [0, 3]])).toBe(12);
  });
});
