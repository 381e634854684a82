import { describe, expect, it } from 'vitest';
import { OVERALLS_IDS, draftGarment, garmentIllustration, ellipseOf, garmentTemplate, overallsGeometry, validateOveralls, writtenVersusDrafted, type GarmentInput } from '../../../src/garment';
import { familyHelpers } from './family-helpers';

const adult = familyHelpers('overalls-adult', validateOveralls('overalls-adult'));
const kids = familyHelpers('overalls-kids', validateOveralls('overalls-kids'));
const GATE: [string, string, GarmentInput][] = OVERALLS_IDS.flatMap((id) => garmentTemplate(id)!.sizes.map((size): [string, string, GarmentInput] => [`${id} ${size}`, id, { size, measurements: garmentTemplate(id)!.prefill(size) }]));

describe('overalls', () => {
  it.each(GATE)('%s: validates clean, charts every piece as drafted, and opens wide enough to step in', (_n, id, input) => {
    const h = id === 'overalls-kids' ? kids : adult;
    expect(h.codes(input)).toEqual({ errors: [], warnings: [] });
    const { draft, patterns } = draftGarment(h.template, input, {}, { exportMetadata: true });
    for (const { piece, pattern } of patterns.pieces) expect(writtenVersusDrafted(piece, pattern), piece.id).toEqual([]);
    expect(draft.finished.openEntry).toBeGreaterThanOrEqual(draft.finished.hip! + 1);
    expect(draft.finished.waist).toBeGreaterThanOrEqual(draft.finished.hip!);
    const [fr, bl] = [h.byId(draft, 'front_right'), h.byId(draft, 'back_left')];
    // The back rises by its lift and reaches further at the fork.
    expect(bl.rows - fr.rows).toBe(Math.round(draft.finished.backLift! * (draft.gauge.rowsPer4in / 4)));
    expect(h.byId(draft, 'back_right').mirrorOf).toBe('back_left');
    expect(patterns.assembly.steps.filter((s) => s.key === 'assembly.hipPatches').map((s) => s.pieceIds)).toEqual([
      ['hip_pocket_front', 'front_left', 'front_right', 'waistband_front'], ['hip_pocket_back', 'back_left', 'back_right', 'waistband_back'],
    ]);
  });

  it('gives a waist smaller than the hip the hip’s width, a straight waist', () => {
    const geo = overallsGeometry('overalls-adult', { size: 'M', measurements: { waist: 20 } });
    expect(geo.waist).toBe(geo.hip);
    expect(geo.front.rows.at(-1)![0]![0]).toBe(0);
  });

  it('lays the circumferences out as ellipses of the same length', () => {
    const { width, depth } = ellipseOf(44);
    expect(depth / width).toBeCloseTo(0.7, 12);
    // Ramanujan's perimeter of that ellipse, within the 128-gon's shortfall.
    const [a, b] = [width / 2, depth / 2];
    const ramanujan = Math.PI * (3 * (a + b) - Math.sqrt((3 * a + b) * (a + 3 * b)));
    expect(ramanujan / 44).toBeCloseTo(1, 3);
  });

  it('names the pockets in one step without export metadata', () => {
    const { patterns } = draftGarment(adult.template, adult.defaults('M'));
    expect(patterns.assembly.steps.map((s) => s.key)).toEqual([
      'assembly.block', 'assembly.overallsLegs', 'assembly.overallsCuffs', 'assembly.overallsWaist', 'assembly.overallsPockets', 'assembly.overallsBibs', 'assembly.overallsStraps',
      'assembly.overallsButtons', 'assembly.overallsCheck',
    ]);
  });

  it.each([
    ['a drawstring', { drawstring: true }, ['overallsCord']],
    ['an inseam over 45 in', { measurements: { inseam: 46 } }, ['overallsMeasurement']],
    ['a waist well over the hip', { measurements: { waist: 45, hip: 39 } }, ['overallsGeometry']],
    ['a rise over half the hip', { measurements: { rise: 21 } }, ['overallsGeometry']],
    ['an inseam shorter than the cuff allows', { measurements: { inseam: 3.5 } }, ['overallsGeometry']],
    ['a gauge past 40 rows', { gauge: { stitchesPer4in: 14, rowsPer4in: 41 } }, ['pantsGaugeLimit']],
    ['a size named like an inherited field', { size: 'constructor' }, ['unknownSize']],
  ])('refuses %s', (_n, extra, errors) => {
    expect(adult.codes({ size: 'M', ...extra }).errors).toEqual(errors);
  });

  it('pictures the overalls front and back, with the bib pocket and buttons in front only', () => {
    const input = adult.defaults('M');
    const front = garmentIllustration('overalls-adult', input);
    const back = garmentIllustration('overalls-adult', input, { view: 'back' });
    if (front.status !== 'illustration' || 'layers' in front || back.status !== 'illustration' || 'layers' in back) throw new Error('no picture');
    expect(front.regions.map((r) => r.id)).toEqual(['body', 'waistband', 'bib_front', 'bib_pocket', 'hip_pocket_-1', 'hip_pocket_1', 'strap_-1', 'strap_1', 'cuff_-1', 'cuff_1']);
    expect(back.regions.map((r) => r.id)).toEqual(['body', 'waistband', 'bib_back', 'hip_pocket_-1', 'hip_pocket_1', 'strap_-1', 'strap_1', 'cuff_-1', 'cuff_1']);
    expect(front.buttons).toHaveLength(4);
    expect(back.buttons).toBeUndefined();
    expect(front.landmarks!.map((l) => l.id)).toEqual(['top', 'waist', 'hip', 'fork', 'thigh', 'knee', 'ankle']);
  });
});
