import { describe, expect, it } from 'vitest';
import { familyHelpers } from './family-helpers';
import { assemblyRecipe, draftGarment, garmentTemplate, writtenVersusDrafted, type GarmentInput } from '../../../src/garment';
import { kidsPulloverGeometryOf, validateKidsPullover } from '../../../src/garment/kids/validate';
import { kidsPulloverNeck, kidsSlopeRows } from '../../../src/garment/kids/geometry';

const { template: pullover, byId, defaults, codes } = familyHelpers('pullover-sweater-kids', validateKidsPullover);

const GATE: [string, GarmentInput][] = [
  ...pullover.sizes.map((size): [string, GarmentInput] => [`${size} defaults`, defaults(size)]),
  ['14 finest gauge, longer', { size: '14', gauge: { stitchesPer4in: 32, rowsPer4in: 40 }, lengthAdjust: 6, sleeveAdjust: 6 }],
  ['10 coarse gauge, shorter', { size: '10', gauge: { stitchesPer4in: 12, rowsPer4in: 12 }, lengthAdjust: -2, sleeveAdjust: -2 }],
  ['12M finer gauge', { size: '12M', gauge: { stitchesPer4in: 20, rowsPer4in: 22 } }],
];

describe("children's pullover", () => {
  it.each(GATE)('%s: validates clean, charts every piece, and the written rows match the draft', (_name, input) => {
    expect(codes(input)).toEqual({ errors: [], warnings: [] });
    const { draft, patterns } = draftGarment(pullover, input, {}, { exportMetadata: true });
    const envelope = kidsPulloverGeometryOf(input).neck.kind === 'envelope';
    const neck = envelope ? ['neck_trim_front', 'neck_trim_back'] : ['neckband'];
    expect(draft.pieces.map((p) => p.id)).toEqual(['back', 'front', 'sleeve', 'hem_rib', 'cuff', ...neck]);
    expect(patterns.pieces).toHaveLength(draft.pieces.length);
    for (const { piece, pattern } of patterns.pieces) {
      expect(piece.cols <= 1000 && piece.rows <= 1000, piece.id).toBe(true);
      expect(writtenVersusDrafted(piece, pattern), piece.id).toEqual([]);
      if (piece.construction === 'band') expect(piece.rows % 2, piece.id).toBe(0);
    }
    expect(byId(draft, 'hem_rib').join!.edgeStitches).toBe(2 * byId(draft, 'back').baseStitches);
    expect(byId(draft, 'cuff').join!.edgeStitches).toBe(byId(draft, 'sleeve').baseStitches);
    expect(draft.finished.F).toBeCloseTo(1.76 * draft.finished.E!, 9);
    expect(draft.noteCodes).toEqual(expect.arrayContaining(['note.kidsGauge', 'note.kidsSafety', 'note.kidsNeckSwatch']));
    const steps = assemblyRecipe(draft).steps.map((s) => s.key);
    expect(steps).toContain(envelope ? 'assembly.kidsEnvelopeTrim' : 'assembly.kidsCrew');
    expect(steps).toContain(envelope ? 'assembly.kidsEnvelopeShoulders' : 'assembly.shoulders');
    expect(steps.at(-1)).toBe('assembly.kidsCheck');
  });

  it('picks the neck by the head floor: strict crew, stretch crew from four years, else an envelope with open trims', () => {
    const kinds = Object.fromEntries(pullover.sizes.map((s) => [s, kidsPulloverGeometryOf(defaults(s)).neck.kind]));
    expect(kinds).toMatchObject({ '3M': 'envelope', '3T': 'envelope', '4T': 'crew-stretch', '8': 'crew-stretch', '10': 'crew-strict', '14': 'crew-strict' });
    // A 2T crew misses its floor even stretched, and the child is too young to rely on stretch: an envelope.
    const small = kidsPulloverNeck('2T', 10, 12, 5, 4.5, 3 / 4.5);
    expect(small.kind).toBe('envelope');
    expect(1.05 * small.opening).toBeGreaterThanOrEqual(small.floor + 0.1);
    expect(small.lap).toBeCloseTo((small.backWidth - small.frontWidth) / 2, 9);
    const { draft } = draftGarment(pullover, defaults('2T'));
    expect(byId(draft, 'front').noteCodes).toContain('note.kidsEnvelope');
    for (const id of ['neck_trim_front', 'neck_trim_back']) expect(byId(draft, id).noteCodes).toContain('note.kidsOpenTrim');
    const shoulders = assemblyRecipe(draft).steps.find((s) => s.key === 'assembly.kidsEnvelopeShoulders')!;
    expect(shoulders.params).toEqual({ sewn: expect.any(Number), lap: expect.any(Number) });
    expect(shoulders.params.lap).toBeGreaterThan(0);
  });

  it('warns of a stretch crew only when the maker changes the size, and refuses what cannot pass the head', () => {
    expect(codes({ size: '6', measurements: { ...pullover.prefill('6'), chest: 24 } }).warnings).toContain('kidsNeckGive');
    expect(codes({ size: '6', gauge: { stitchesPer4in: 8, rowsPer4in: 8 } }).errors).toEqual([]);
    expect(codes({ size: '3M', gauge: { stitchesPer4in: 8, rowsPer4in: 8 } }).errors).toEqual(['kidsShoulderSeam']);
  });

  it('tapers the sleeve to the bicep at most 1.5 in, and 0.3 of the underarm length, below the underarm', () => {
    const tapers: number[] = [];
    for (const [size, jacket] of [['3M', false], ['14', false], ['NB', true]] as const) {
      const t = garmentTemplate(jacket ? 'varsity-jacket-kids' : 'pullover-sweater-kids')!;
      const { draft } = draftGarment(t, { size, sleeveAdjust: -3 });
      const sleeve = byId(draft, 'sleeve');
      const underarm = sleeve.finished.underarm_seam!;
      tapers.push(Math.min(1.5, 0.3 * underarm));
      expect(sleeve.outline![2]![1], size).toBeCloseTo(underarm - Math.min(1.5, 0.3 * underarm), 2);
    }
    expect(Math.min(...tapers)).toBeLessThan(1.5);
    expect(Math.max(...tapers)).toBe(1.5);
  });

  it('takes the first slope count from the top that leaves three stitches in the last shoulder run', () => {
    expect(kidsSlopeRows(20, 8, 4, 4.5, 18)).toBe(8);
    expect(kidsSlopeRows(10, 8, 4, 4.5, 18)).toBe(2);
    expect(kidsSlopeRows(12, 6, 3, 10, 18)).toBe(3);
  });

  it.each([
    ['newborn is held', { size: 'NB' }, ['kidsNewbornHeld']],
    ['unknown size', { size: 'XL' }, ['unknownSize']],
    ['a fit not ready', { size: '4', fit: 'roomy' }, ['kidsFitUnavailable']],
    ['an unknown fit', { size: '4', fit: 'baggy' }, ['fitUnknown']],
    ['gauge out of range', { size: '4', gauge: { stitchesPer4in: 33, rowsPer4in: 18 } }, ['kidsGaugeLimit']],
    ['a neck cord', { size: '4', neckCord: true }, ['kidsNeckCord']],
    ['a measurement over 60', { size: '4', measurements: { chest: 61 } }, ['absurd']],
    ['a shoulder wider than the chest', { size: '4', measurements: { crossBack: 20 } }, ['shoulderWiderThanChest']],
    ['an armhole deeper than the body', { size: '4', measurements: { armholeDepth: 40 } }, ['pulloverArmholeTooDeep']],
  ])('refuses %s', (_name, input, expected) => {
    expect(codes(input).errors).toEqual(expected);
  });

  it('keeps names every object inherits out of the measurements', () => {
    const input = JSON.parse('{"size":"4","measurements":{"__proto__":7,"constructor":5,"hasOwnProperty":3}}');
    expect(codes(input).errors).toEqual([]);
    expect(kidsPulloverGeometryOf(input).m.chest).toBe(pullover.prefill('4').chest);
  });
});
