import { describe, expect, it } from 'vitest';
import { PANTS_IDS, draftGarment, garmentIllustration, garmentTemplate, isDraftError, pantsGeometry, pantsMemoSize, renderAssembly, validatePants, writtenVersusDrafted, type GarmentInput } from '../../../src/garment';
import { roundHalfEven } from '../../../src/garment/numeric';
import { familyHelpers } from './family-helpers';

const adult = familyHelpers('lounge-pants-adult', validatePants('lounge-pants-adult'));
const kids = familyHelpers('lounge-pants-kids', validatePants('lounge-pants-kids'));
const GATE: [string, string, GarmentInput][] = PANTS_IDS.flatMap((id) => {
  const t = garmentTemplate(id)!;
  const options = id === 'lounge-pants-adult' ? [{}, { drawstring: true }] : [{}];
  return t.sizes.flatMap((size) => options.map((o): [string, string, GarmentInput] => [`${id} ${size} ${JSON.stringify(o)}`, id, { size, measurements: t.prefill(size), ...o }]));
});

describe('lounge pants', () => {
  it.each(GATE)('%s: validates clean, charts every piece as drafted, and the legs, casing and cuffs fit together', (_n, id, input) => {
    const h = id === 'lounge-pants-adult' ? adult : kids;
    expect(h.codes(input)).toEqual({ errors: [], warnings: [] });
    const { draft, patterns } = draftGarment(h.template, input, {}, { exportMetadata: true });
    for (const { piece, pattern } of patterns.pieces) expect(writtenVersusDrafted(piece, pattern), piece.id).toEqual([]);
    const [fr, fl, bl, br] = ['front_right', 'front_left', 'back_left', 'back_right'].map((p) => h.byId(draft, p));
    // The backs rise above the fronts by one to one and a half inches of rows (children exactly one).
    const rpi = draft.gauge.rowsPer4in / 4;
    const extra = bl!.rows - fr!.rows;
    expect(extra).toBeGreaterThanOrEqual(roundHalfEven(rpi));
    expect(extra).toBeLessThanOrEqual(id === 'lounge-pants-kids' ? roundHalfEven(rpi) : roundHalfEven(1.5 * rpi));
    expect(bl!.landmarks.find((l) => l.id === 'backRise')!.row).toBe(fr!.rows);
    // Mirrors count the same stitches row by row, and each notch meets its partner on the same side.
    expect(fl!.rowCounts).toEqual(fr!.rowCounts);
    expect(br!.rowCounts).toEqual(bl!.rowCounts);
    expect(fr!.notches.map((n) => n.meets)).toEqual(['back_right_knee_side', 'back_right_knee_inseam', 'back_right_hip_side']);
    expect(br!.notches.map((n) => [n.id, n.meets, n.kind])).toEqual(['knee_side', 'knee_inseam', 'hip_side'].map((k) => [`back_right_${k}`, `front_right_${k}`, 'double']));
    const casing = h.byId(draft, 'casing');
    expect((casing.matchPoints.front_pickup as number) + (casing.matchPoints.back_pickup as number)).toBe(casing.cols / 2);
    const cuff = h.byId(draft, 'cuff');
    expect((cuff.ribAttachment as { advances: number[] }).advances.reduce((a, b) => a + b, 0)).toBe(fr!.baseStitches + bl!.baseStitches);
    expect(draft.pieces.some((p) => p.id === 'drawstring')).toBe(input.drawstring === true);
    expect(patterns.assembly.steps.at(-1)!.key).toBe(input.drawstring ? 'assembly.pantsCord' : 'assembly.pantsCuffs');
  });

  it('outlines each leg from the ankle up the inseam and crotch curve to the centre top, then down from the waist corner', () => {
    const { draft } = draftGarment(adult.template, adult.defaults('L'));
    for (const id of ['front_right', 'back_left']) {
      const leg = adult.byId(draft, id);
      const ys = leg.outline.map(([, y]) => y);
      expect(Math.max(...ys)).toBeCloseTo(leg.finished.height_centre_line!, 3);
      // After the curve's top comes the side's waist corner, at the side seam's height.
      const top = ys.indexOf(Math.max(...ys));
      expect(leg.outline[top + 1]![1]).toBeCloseTo(leg.finished.height_side_seam!, 3);
      expect(leg.outline[0]![1]).toBe(0);
    }
    expect(adult.byId(draft, 'back_left').finished.height_centre_line! - adult.byId(draft, 'back_left').finished.height_side_seam!).toBeCloseTo(adult.byId(draft, 'back_left').finished.back_rise_higher_by!, 3);
  });

  it('writes the casing and cuff steps with the drafted counts', () => {
    const { draft, patterns } = draftGarment(adult.template, adult.defaults('M', { drawstring: true }));
    const casing = adult.byId(draft, 'casing');
    const text = renderAssembly(patterns.assembly);
    expect(text).toContain(`work the casing (${casing.cols} sts, ${casing.rows} rounds); fold it at round ${casing.rows / 2} over 1.5 in elastic cut 31 in long, for a 30 in waist.`);
    expect(casing.roundEyelets).toEqual([3, 4]);
    expect(adult.byId(draft, 'drawstring').cols).toBe(roundHalfEven(4 * (30 + 28)));
  });

  it.each([
    ['typed crotch lengths no split can meet', adult, { measurements: { crotchFront: 30, crotchBack: 4 } }, ['pantsGeometry']],
    ['a thigh no wider than the knee', adult, { measurements: { thigh: 16, knee: 16 } }, ['pantsGeometry']],
    ['an inseam too short for the cuff', kids, { size: '6', measurements: { inseam: 5 } }, ['pantsGeometry']],
    ['a drawstring on children’s pants', kids, { size: '6', drawstring: true }, ['pantsKidsCord']],
    ['a gauge past 32 stitches', adult, { gauge: { stitchesPer4in: 33, rowsPer4in: 16 } }, ['pantsGaugeLimit']],
    ['eyelets in a casing of 8 rounds', adult, { drawstring: true, gauge: { stitchesPer4in: 14, rowsPer4in: 9 } }, ['pantsEyeletGauge']],
    ['a hip typed in centimetres', adult, { measurements: { hip: 102 } }, ['absurd']],
    ['a size named like an inherited field', adult, { size: '__proto__' }, ['unknownSize']],
  ])('refuses %s', (_n, h, extra, errors) => {
    const input = { size: 'M', ...extra } as GarmentInput;
    expect(h.codes(input).errors).toEqual(errors);
    if (errors[0] === 'pantsGeometry') {
      let thrown: unknown;
      try {
        draftGarment(h.template, input);
      } catch (e) {
        thrown = e;
      }
      expect(isDraftError(thrown) && thrown.code).toBe(errors[0]);
    }
  });

  it('warns about unusual proportions without refusing', () => {
    expect(adult.codes(adult.defaults('M', { measurements: { ...adult.template.prefill('M'), ankle: 12 } })).warnings).toEqual(['pantsRatio']);
    expect(kids.codes({ size: '6', measurements: { waist: 40 } }).warnings).toContain('unlikelyAbsolute');
  });

  it('keeps at most 16 solved pants, and a repeated request gives the same legs', () => {
    const first = pantsGeometry('lounge-pants-adult', { size: 'M' });
    for (let i = 0; i < 17; i++) pantsGeometry('lounge-pants-adult', { size: 'M', measurements: { waist: 30 + i / 2 } });
    expect(pantsMemoSize()).toBe(16);
    expect(pantsGeometry('lounge-pants-adult', { size: 'M' }).front.rows).toEqual(first.front.rows);
  });

  it('pictures the pants in inches from the finished sizes, with the drawstring only when asked for', () => {
    for (const drawstring of [false, true]) {
      const input = adult.defaults('M', { drawstring });
      const { draft } = draftGarment(adult.template, input);
      const p = garmentIllustration('lounge-pants-adult', input);
      if (p.status !== 'illustration' || 'layers' in p) throw new Error('no picture');
      const ids = p.regions.map((r) => r.id);
      expect(ids.slice(0, 4)).toEqual(['body', 'casing', 'cuff_-1', 'cuff_1']);
      expect(ids.includes('drawstring_knot')).toBe(drawstring);
      expect(p.bounds.maxY).toBeCloseTo(draft.finished.outseam!, 2);
      expect(p.bounds.minY).toBe(0);
      expect(p.landmarks!.map((l) => l.id)).toEqual(['top', 'waist', 'hip', 'fork', 'thigh', 'knee', 'ankle']);
      expect(p.landmarks!.find((l) => l.id === 'fork')!.y).toBe(draft.finished.I_cuffed);
    }
  });
});
