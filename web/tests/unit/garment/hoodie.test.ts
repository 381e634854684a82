import { describe, expect, it } from 'vitest';
import { familyHelpers } from './family-helpers';
import { assemblyRecipe, draftGarment, writtenVersusDrafted, type GarmentInput } from '../../../src/garment';
import { hoodieGeometryOf, validateHoodie } from '../../../src/garment/hoodie/validate';
import { cuffColumns, maskAdvances, maskShape } from '../../../src/garment/hoodie/pieces';

const { template: hoodie, byId, defaults, codes } = familyHelpers('zip-hood-hoodie', validateHoodie);
const with_ = (size: string, measurements: Record<string, unknown>, extra: Partial<GarmentInput> = {}): GarmentInput =>
  defaults(size, { measurements: { ...hoodie.prefill(size), ...measurements } as Record<string, number>, ...extra });

const BODY = ['back', 'front_left', 'front_right', 'sleeve', 'hem_rib', 'cuff', 'hood_left', 'hood_right', 'mask_left', 'mask_right', 'hood_border',
  'kangaroo_left', 'kangaroo_right', 'pocket_edging', 'zip_placket'];

const GATE: [string, GarmentInput][] = [
  ...hoodie.sizes.map((size): [string, GarmentInput] => [`${size} defaults`, defaults(size)]),
  ['5X at the finest gauge', { size: '5X', gauge: { stitchesPer4in: 30, rowsPer4in: 30 } }],
  ['XS at the coarsest gauge', { size: 'XS', gauge: { stitchesPer4in: 8, rowsPer4in: 8 } }],
  ['M lettered everywhere', defaults('M', { letterChest: 'No7', letterHood: 'AB', letterHoodBack: 'Z', letterSleeve: '9' })],
  ['L with a big head and a tall mask', with_('L', { headCircumference: 24, maskHeight: 10, eyeGap: 2 })],
];

describe('zip hoodie', () => {
  it.each(GATE)('%s: validates clean, charts every piece, and the written rows match', (_name, input) => {
    expect(codes(input)).toEqual({ errors: [], warnings: [] });
    const { draft, patterns } = draftGarment(hoodie, input, {}, { exportMetadata: true });
    const ids = draft.pieces.map((p) => p.id);
    expect(ids.slice(0, BODY.length)).toEqual(BODY);
    expect(ids.slice(BODY.length).every((id) => id.startsWith('hoodie_letter_'))).toBe(true);
    expect(patterns.pieces).toHaveLength(draft.pieces.length);
    for (const { piece, pattern } of patterns.pieces) {
      expect(piece.cols >= 1 && piece.cols <= 1000 && piece.rows >= 1 && piece.rows <= 1000, piece.id).toBe(true);
      expect(writtenVersusDrafted(piece, pattern), piece.id).toEqual([]);
    }
    expect(draft.noteCodes).toEqual(expect.arrayContaining(['note.hoodieDraft', 'note.hoodieSafety', 'note.hoodieRights']));
  });

  it('meets the raglan at the neck: the fronts end at half the neck each, the back at the whole, the mask joins take the whole front edge', () => {
    const geo = hoodieGeometryOf(defaults('M'));
    const { draft } = draftGarment(hoodie, defaults('M'));
    const [back, left, right] = ['back', 'front_left', 'front_right'].map((id) => byId(draft, id));
    expect(left!.rowCounts.at(-1)).toBe(geo.frontNeckStitches);
    expect(back!.rowCounts.at(-1)).toBe(2 * geo.frontNeckStitches);
    expect(left!.rows).toBe(back!.rows);
    expect(right!.profile).toEqual(left!.profile.map((row) => row.map(([a, b]) => [left!.cols - b, left!.cols - a])));
    expect(byId(draft, 'hem_rib').join!.edgeStitches).toBe(back!.baseStitches + 2 * left!.baseStitches);
    for (const [id, front] of [['mask_left', 'front_left'], ['mask_right', 'front_right']] as const) {
      const join = byId(draft, id).frontNeckAttachment as { frontPieceId: string; edgeStitches: number; advances: number[] };
      expect(join.frontPieceId).toBe(front);
      const joined = join.advances.filter((a) => a >= 0);
      expect(joined.reduce((s, a) => s + a, 0)).toBe(join.edgeStitches);
      expect(joined[0]).toBe(1);
    }
    expect(byId(draft, 'mask_right').profile).toEqual([...byId(draft, 'mask_left').profile].reverse());
  });

  it('sizes the zip from the charted body, hem and mask, and buys it to the next even inch with 2 in to spare', () => {
    const geo = hoodieGeometryOf(defaults('M'));
    const { spi, rpi } = geo.gauge;
    const zip = geo.bodyRows / rpi + Math.round(2.5 * spi) / spi + Math.round(8 * spi) / spi;
    expect(geo.zipLength).toBeCloseTo(zip, 9);
    expect(geo.zipBuyLength).toBe(Math.ceil((zip + 2) / 2) * 2);
    const recipe = assemblyRecipe(draftGarment(hoodie, defaults('M')).draft);
    expect(recipe.steps.map((s) => s.key)).toEqual([
      'assembly.block', 'assembly.hoodieRaglan', 'assembly.hoodiePocket', 'assembly.hoodieBands', 'assembly.hoodieHead', 'assembly.hoodieZip', 'assembly.hoodieCheck',
    ]);
    expect(recipe.steps[5]!.params).toEqual({ length: Math.round(zip * 100) / 100, buy: geo.zipBuyLength });
  });

  it('shapes the mask: full-width rows that join the front, then rows starting further in', () => {
    const geo = hoodieGeometryOf(defaults('M'));
    const shape = maskShape(geo);
    const starts = shape.rows.map((r) => r[0]![0]);
    expect(starts.slice(0, shape.joinRows).every((s) => s === 0)).toBe(true);
    expect(starts[shape.joinRows]).toBeGreaterThan(0);
    for (let i = 1; i < starts.length; i++) expect(starts[i]).toBeGreaterThanOrEqual(starts[i - 1]!);
    expect(maskAdvances([[[0, 4]], [[0, 4]], [[0, 4]], [[2, 4]]], 9)).toEqual([1, 4, 4, -1]);
    expect(maskAdvances([[[0, 4]]], 9)).toEqual([1]);
  });

  it('stripes the cuff by the fractions of its height and leaves the hem plain', () => {
    expect(cuffColumns(8)).toEqual(['cuffs', 'cuffs', 'stripeB', 'stripeA', 'cuffs', 'cuffs', 'stripeB', 'stripeA']);
    const { draft } = draftGarment(hoodie, defaults('M'));
    const cuff = byId(draft, 'cuff');
    expect(cuff.sectionByColumn).toEqual(cuffColumns(cuff.cols));
    expect(new Set(byId(draft, 'hem_rib').sectionByColumn)).toEqual(new Set(['hem']));
  });

  it('slants the kangaroo pocket over its upper 70 % and mirrors the right one', () => {
    const { draft } = draftGarment(hoodie, defaults('M'));
    const left = byId(draft, 'kangaroo_left');
    const O = left.baseStitches;
    const k = left.rows;
    expect(left.rowCounts.slice(0, Math.floor(0.3 * k) + 1).every((n) => n === O)).toBe(true);
    expect(left.rowCounts.at(-1)).toBe(O - Math.round(0.35 * O * (((k - 1) / k - 0.3) / 0.7)));
    expect(byId(draft, 'kangaroo_right').profile).toEqual(left.profile.map((row) => row.map(([a, b]) => [O - b, O - a])));
  });

  it.each([
    ['a head outside 20–26', with_('M', { headCircumference: 27 }), ['hoodieHead'], []],
    ['a mask under 4 in', with_('M', { maskHeight: 3 }), ['hoodieFace'], []],
    ['an eye gap over 3 in', with_('M', { eyeGap: 3.5 }), ['hoodieFace'], []],
    ['a gauge over 30', { size: 'M', gauge: { stitchesPer4in: 31, rowsPer4in: 16 } }, ['hoodieGauge'], []],
    ['a measurement over 100', with_('M', { chest: 101 }), ['absurd'], []],
    ['an upper arm that leaves the sleeve bottom wider than the bicep', with_('M', { upperArm: 6 }), ['hoodieGeometry'], []],
    ['a body too short below the raglan', with_('M', { backWaistLength: 8 }), ['hoodieGeometry'], []],
    ['a chest text too long for its area', defaults('M', { letterChest: 'ABCDEFGHIJKLMNOPQRSTUVWXYZ012345' }), ['hoodieLetteringOverflow'], []],
    ['a text of 33 characters', defaults('M', { letterSleeve: 'A'.repeat(33) }), ['hoodieLetters'], []],
    ['a letter without a glyph', defaults('M', { letterHood: 'É' }), ['hoodieLetters'], []],
    ['a head outside the usual 21–24', with_('M', { headCircumference: 20.5 }), [], ['hoodieHeadEstimate']],
  ])('%s', (_name, input, errors, warnings) => {
    expect(codes(input)).toEqual({ errors, warnings });
  });

  it('gives each letter patch its own step in metadata mode, and one step otherwise', () => {
    const input = defaults('M', { letterChest: 'A B', letterHoodBack: 'Z', letterSleeve: '7' });
    const plain = assemblyRecipe(draftGarment(hoodie, input).draft).steps.map((s) => s.key);
    expect(plain.filter((k) => k === 'assembly.hoodieLetters')).toHaveLength(1);
    const { draft, patterns } = draftGarment(hoodie, input, {}, { exportMetadata: true });
    const patches = patterns.assembly.steps.filter((s) => s.key === 'assembly.appliquePatch');
    expect(patches.map((s) => s.params)).toEqual([
      { character: 'A', target: 'Left front, Right front', area: 'chest' },
      { character: 'B', target: 'Left front, Right front', area: 'chest' },
      { character: 'Z', target: 'Left hood side, Right hood side', area: 'hood back' },
      { character: '7', target: 'Sleeve', area: 'sleeve' },
    ]);
    expect(patches[2]!.pieceIds).toEqual(['hoodie_letter_hoodBack_1', 'hood_left', 'hood_right']);
    expect(patches[0]!.sewnPieceIds).toEqual(patches[0]!.pieceIds);
    expect(draft.pieces.filter((p) => p.id.startsWith('hoodie_letter_')).map((p) => p.id)).toEqual(['hoodie_letter_chest_1', 'hoodie_letter_chest_3', 'hoodie_letter_hoodBack_1', 'hoodie_letter_sleeve_1']);
  });
});
