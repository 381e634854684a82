import { describe, expect, it } from 'vitest';
import {
  DraftError, assemblyRecipe, draftGarment, garmentTemplate, pulloverGeometryOf, sizes, validatePullover, writtenVersusDrafted, type GarmentDraft, type GarmentInput,
} from '../../../src/garment';
import { pulloverFitsGrid } from '../../../src/garment/pullover/validate';
import { underarmStep } from '../../../src/garment/pullover/geometry';

const pullover = garmentTemplate('pullover-sweater-mens')!;
const byId = (d: GarmentDraft, id: string) => d.pieces.find((p) => p.id === id)!;
const defaults = (size: string): GarmentInput => ({ size, measurements: pullover.prefill(size) });
const codes = (input: unknown) => {
  const a = validatePullover(input);
  return { errors: a.errors.map((e) => e.code), warnings: a.warnings.map((w) => w.code) };
};

/** Every offered size with its defaults, and swept requests that pass validation. */
const GATE: [string, GarmentInput][] = [
  ...pullover.sizes.map((size): [string, GarmentInput] => [`${size} defaults`, defaults(size)]),
  ['XS finest usual stitch gauge', { size: 'XS', gauge: { stitchesPer4in: 24, rowsPer4in: 16 } }],
  ['5X finest usual stitch gauge, longer', { size: '5X', gauge: { stitchesPer4in: 24, rowsPer4in: 20 }, lengthAdjust: 6, sleeveAdjust: 6 }],
  ['M coarse gauge, shorter', { size: 'M', gauge: { stitchesPer4in: 9, rowsPer4in: 10 }, lengthAdjust: -6, sleeveAdjust: -6 }],
  ['L broad chest', { size: 'L', measurements: { chest: 50, upperArm: 16 } }],
];

describe("men's pullover", () => {
  it.each(GATE)('%s: validates clean, charts every piece, and the written rows match the draft', (_name, input) => {
    expect(codes(input)).toEqual({ errors: [], warnings: [] });
    const { draft, patterns } = draftGarment(pullover, input, {}, { exportMetadata: true });
    expect(draft.pieces.map((p) => p.id)).toEqual(['back', 'front', 'sleeve', 'hem_rib', 'cuff', 'neckband']);
    expect(draft.pieceCount).toBe(9);
    expect(patterns.pieces).toHaveLength(draft.pieces.length);
    for (const { piece, pattern } of patterns.pieces) {
      expect(piece.cols <= 1000 && piece.rows <= 1000, piece.id).toBe(true);
      expect(writtenVersusDrafted(piece, pattern), piece.id).toEqual([]);
    }
    for (const id of ['back', 'front']) {
      const p = byId(draft, id);
      const last = p.profile[p.rows - 1]!;
      expect(last, `${id} last row splits at the neck`).toHaveLength(2);
      const split = Math.floor(p.baseStitches / 2 + 0.5 - draft.finished.A! / 2 * draft.gauge.stitchesPer4in / 4);
      expect(last[0]![1]).toBe(split);
      expect(p.noteCodes).toEqual(['note.shaping', 'note.pulloverNeckSplit']);
    }
    expect(byId(draft, 'hem_rib').join!.edgeStitches).toBe(byId(draft, 'back').baseStitches);
    expect(byId(draft, 'cuff').join!.edgeStitches).toBe(byId(draft, 'sleeve').baseStitches);
    for (const id of ['hem_rib', 'cuff', 'neckband']) expect(byId(draft, id).rows % 2, id).toBe(0);
    expect(2 * draft.finished.L!).toBeGreaterThanOrEqual(draft.measurements.upperArm! + 4);
  });

  it('drafts the M by its formulas: panels, band heights from stitch counts, letters and notes', () => {
    const { draft } = draftGarment(pullover, defaults('M'));
    const spi = 3.5;
    expect(draft.finished).toMatchObject({ A: 8.25, C: 21, D: 21, E: 21, H: 10 / spi, B: 5 / spi, M: 4.25, chestCircumference: 42, armholeDepth: 10 });
    expect(draft.finished.F).toBeCloseTo(0.9 * 21, 9);
    const rows = Math.floor((sizes.MENS_PULLOVER_GRADE.length[2]! - 10 / spi) * 4 + 0.5);
    expect(byId(draft, 'back').rows).toBe(rows);
    expect(draft.finished.J).toBeCloseTo(rows / 4 + 10 / spi, 9);
    expect(draft.finished.neckbandStretched).toBeCloseTo(draft.finished.neckbandRelaxed! * 1.25, 2);
    expect(byId(draft, 'back').baseStitches).toBe(74);
    expect([byId(draft, 'hem_rib').cols, byId(draft, 'cuff').cols, byId(draft, 'neckband').cols]).toEqual([10, 10, 5]);
    expect(draft.noteCodes).toEqual(['note.chTurn', 'note.rowSides', 'note.counts', 'note.pulloverDraft']);
    const band = byId(draft, 'neckband');
    const mp = band.matchPoints as Record<string, number>;
    expect(mp.centreBack).toBe(0);
    expect(mp.rightShoulder! < mp.centreFront! && mp.centreFront! < mp.leftShoulder!).toBe(true);
    expect(mp.leftShoulder! - mp.centreFront!).toBeCloseTo(mp.centreFront! - mp.rightShoulder!, 2);
    expect(byId(draft, 'hem_rib').matchPoints).toEqual({ ends: 'to the side seams', centre: 'to the center of the panel' });
    expect(byId(draft, 'front').profile.filter((r) => r.length === 2).length).toBeGreaterThan(byId(draft, 'back').profile.filter((r) => r.length === 2).length);
  });

  it('steps the underarm by 1 to 3 stitches, never wider than the inset', () => {
    expect([0, -1, 0.1, 0.5, 1.9, 2, 5].map((o) => underarmStep(o, 3.5))).toEqual([0, 0, 0.1, 1 / 3.5, 2 / 3.5, 3 / 3.5, 3 / 3.5]);
  });

  it('deepens the armhole until the sleeve has room for the upper arm', () => {
    const plain = pulloverGeometryOf(defaults('M'));
    const roomy = pulloverGeometryOf({ size: 'M', measurements: { upperArm: 17 } });
    expect(roomy.armholeRows).toBeGreaterThan(plain.armholeRows);
    expect(2 * roomy.halfBicep).toBeGreaterThanOrEqual(21);
    expect(2 * pulloverGeometryOf({ size: 'M', measurements: { upperArm: 15.5 } }).halfBicep).toBeGreaterThanOrEqual(19.5);
  });

  it.each([
    ['gauge over 60', { size: 'M', gauge: { stitchesPer4in: 61, rowsPer4in: 20 } }, ['pulloverGaugeLimit'], []],
    ['gauge of no rows', { size: 'M', gauge: { stitchesPer4in: 14, rowsPer4in: 0 } }, ['gaugeInvalid'], []],
    ['a measurement over 100', { size: 'M', measurements: { chest: 101 } }, ['absurd'], []],
    ['unknown size', { size: '6X' }, ['unknownSize'], []],
    ['a fit coming later', { size: 'M', fit: 'roomy' }, ['fitUnavailable'], []],
    ['cross back wider than the chest', { size: 'M', measurements: { crossBack: 30 } }, ['shoulderWiderThanChest'], ['unlikelyHigh']],
    ['an arm no armhole can fit', { size: 'M', measurements: { upperArm: 30 } }, ['sleeveRoomRequired'], ['unlikelyHigh']],
    ['an armhole deeper than the body', { size: 'XS', measurements: { armholeDepth: 25 }, lengthAdjust: -6 }, ['pulloverArmholeTooDeep'], ['unlikelyHigh']],
    ['unusual numbers', { size: 'M', measurements: { chest: 66, neckToWrist: 28 } }, [], ['unlikelyAbsolute', 'unlikelyAbsolute', 'unlikelyLow', 'unlikelyLow', 'unlikelyLow']],
    ['a hem too small for the hips', { size: 'M', measurements: { hips: 60 } }, [], ['pulloverHipPass']],
    ['a fine row gauge on a small neck', { size: 'S', gauge: { stitchesPer4in: 14, rowsPer4in: 24 } }, [], ['pulloverHeadPass']],
    ['an unusual gauge', { size: 'M', gauge: { stitchesPer4in: 30, rowsPer4in: 16 } }, [], ['gaugeUnlikely']],
  ] as const)('%s', (_name, input, errors, warnings) => {
    expect(codes(input)).toEqual({ errors, warnings });
  });

  it('refuses a draft with the first error and the whole list, and never blocks on a warning', () => {
    let error: unknown;
    try {
      draftGarment(pullover, { size: 'M', gauge: { stitchesPer4in: 61, rowsPer4in: 20 } });
    } catch (e) {
      error = e;
    }
    expect(error).toBeInstanceOf(DraftError);
    expect((error as DraftError).code).toBe('pulloverGaugeLimit');
    const { draft } = draftGarment(pullover, { size: 'M', measurements: { hips: 60 } });
    expect(draft.warnings.map((w) => w.code)).toEqual(['pulloverHipPass']);
  });

  it('holds every band to 2–998 rows and every piece to the chart limit', () => {
    const geo = pulloverGeometryOf(defaults('M'));
    expect(pulloverFitsGrid(geo)).toBe(true);
    expect(pulloverFitsGrid({ ...geo, cuffCircumference: 0.1 })).toBe(false);
    expect(pulloverFitsGrid({ ...geo, bodyRows: 1001 })).toBe(false);
    expect(pulloverFitsGrid({ ...geo, neckbandLength: 2000 })).toBe(false);
  });

  it('gives the recipe of shoulders in pairs, one-line seams, cuffs, hem and neck', () => {
    const { draft } = draftGarment(pullover, { size: 'L', exportMetadata: true });
    const recipe = assemblyRecipe(draft, undefined, true);
    expect(recipe.steps.map((s) => s.key)).toEqual([
      'assembly.block', 'assembly.shoulderPairs', 'assembly.sleeves', 'assembly.seams', 'assembly.cuffs', 'assembly.pulloverHem', 'assembly.pulloverNeck',
    ]);
    const back = byId(draft, 'back');
    const top = back.profile[back.rows - 1]![0]!;
    expect(recipe.steps[1]!.params).toEqual({ back: 'Back', shoulder: top[1] - top[0] });
    expect(recipe.steps[5]!.params).toEqual({ hem: back.baseStitches });
    expect(recipe.steps[6]!.params).toEqual({ neck: byId(draft, 'neckband').join!.edgeStitches });
    expect(recipe.steps[6]!.pieceIds).toEqual(['front', 'back', 'neckband']);
    expect(recipe.pieces.map((p) => [p.name, p.qty])).toEqual([['Back', 1], ['Front', 1], ['Sleeve', 2], ['Hem rib', 2], ['Cuff', 2], ['Neckband', 1]]);
  });
});
