import { describe, expect, it } from 'vitest';
import { familyHelpers } from './family-helpers';
import { assemblyRecipe, draftGarment, writtenVersusDrafted, type GarmentInput } from '../../../src/garment';
import { hoodCardiganGeometryOf, validateHoodCardigan } from '../../../src/garment/cardigan/validate';
import { hoodPanelCounts } from '../../../src/garment/cardigan/pieces';

const { template: hooded, byId, defaults, codes } = familyHelpers('cardigan-mens-hood', validateHoodCardigan);

const GATE: [string, GarmentInput][] = [
  ...hooded.sizes.map((size): [string, GarmentInput] => [`${size} defaults`, defaults(size)]),
  ['M without pockets, big head', defaults('M', { pockets: false, measurements: { ...hooded.prefill('M'), head: 26, crownToNeck: 15 } })],
  ['L finest gauge', { size: 'L', gauge: { stitchesPer4in: 24, rowsPer4in: 30 } }],
];

describe("men's hooded cardigan", () => {
  it.each(GATE)('%s: validates clean, charts every piece with its hood, and the written rows match', (_name, input) => {
    expect(codes(input)).toEqual({ errors: [], warnings: [] });
    const { draft, patterns } = draftGarment(hooded, input, {}, { exportMetadata: true });
    const pocket = input.pockets === false ? [] : ['patch_pocket'];
    expect(draft.pieces.map((p) => p.id)).toEqual(['back', 'front_left', 'front_right', 'sleeve', 'hem_rib', 'cuff', 'front_neck_band', ...pocket, 'hood_left', 'hood_right', 'hood_rib']);
    for (const { piece, pattern } of patterns.pieces) {
      expect(piece.cols <= 1000 && piece.rows <= 1000, piece.id).toBe(true);
      expect(writtenVersusDrafted(piece, pattern), piece.id).toEqual([]);
    }
    const band = byId(draft, 'front_neck_band');
    expect(band.counts.buttons).toBe(5);
    expect((band.cardiganBand as { holeStitches: number }).holeStitches).toBe(Math.max(2, Math.round(draft.gauge.stitchesPer4in / 4)));
    expect(draft.noteCodes).toContain('note.hoodDraft');
    const steps = assemblyRecipe(draft).steps.map((s) => s.key);
    expect(steps).toContain('assembly.cardiganHood');
    expect(steps.at(-1)).toBe('assembly.cardiganHoodButtons');
  });

  it('grows each hood side from its base to the head depth over the first third and rounds off the top', () => {
    const geo = hoodCardiganGeometryOf(defaults('M'));
    const { spi, rpi } = geo.gauge;
    const counts = hoodPanelCounts(geo);
    const hood = geo.hood!;
    expect(hood.depth).toBe(23 / 2 + 1);
    expect(hood.height).toBe(12 + 1);
    expect(counts).toHaveLength(Math.round(hood.height * rpi));
    expect(counts[0]).toBe(Math.round(hood.base * spi));
    expect(Math.max(...counts)).toBe(Math.round(hood.depth * spi));
    expect(counts.at(-1)!).toBeLessThan(Math.max(...counts));
    const { draft } = draftGarment(hooded, defaults('M'));
    expect(byId(draft, 'hood_right').profile).toEqual(byId(draft, 'hood_left').profile.map((row) => row.map(([a, b]) => [byId(draft, 'hood_left').cols - b, byId(draft, 'hood_left').cols - a])));
    expect(byId(draft, 'hood_rib').join!.edgeStitches).toBe(2 * Math.round(hood.height * spi));
    expect(geo.vRows).toBe(Math.round(2.5 * rpi));
  });

  it.each([
    ['a head outside 18–28', { head: 30 }, 'hoodMeasurementLimit'],
    ['a crown to neck outside 9–18', { crownToNeck: 8 }, 'hoodMeasurementLimit'],
    ['a head that is not a number', { head: 'big' }, 'notANumber'],
  ])('refuses %s', (_name, hood, expected) => {
    expect(codes(defaults('5X', { measurements: { ...hooded.prefill('5X'), ...hood } as Record<string, number> })).errors).toEqual([expected]);
  });

  it('refuses a hood option that is not yes or no', () => {
    expect(codes(defaults('M', { hood: 'yes' as unknown as boolean })).errors).toHaveLength(1);
  });
});
