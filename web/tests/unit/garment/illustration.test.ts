import { describe, expect, it } from 'vitest';
import { garmentIllustration, garmentTemplate, GARMENT_TEXT_US, type GarmentInput, type IllustrationAnswer } from '../../../src/garment';

type Poly = [number, number][];
const outlinesOf = (a: IllustrationAnswer): Poly[] => {
  if (a.status !== 'illustration') throw new Error(`refused: ${(a as { message: string }).message}`);
  return 'layers' in a ? a.layers.map((l) => l.polygon) : a.regions.flatMap((r) => [r.outline, ...(r.holes ?? [])]);
};
const idsOf = (a: IllustrationAnswer): string[] => [...new Set('layers' in a ? a.layers.map((l) => l.id) : 'regions' in a ? a.regions.map((r) => r.id) : [])];
const defaults = (id: string, size: string, extra: Partial<GarmentInput> = {}): GarmentInput => ({ size, measurements: garmentTemplate(id)!.prefill(size), ...extra });

const SLEEVES = ['sleeve_-1', 'cuff_-1', 'sleeve_1', 'cuff_1'];
const CASES: [string, string, GarmentInput, { hoodUp?: boolean; view?: 'front' | 'back' }, string[]][] = [
  ["men's pullover", 'pullover-sweater-mens', { size: 'M' }, {}, [...SLEEVES, 'body', 'hem', 'neckband']],
  ["children's pullover, crew", 'pullover-sweater-kids', { size: '8' }, {}, [...SLEEVES, 'body', 'neckband', 'hem']],
  ["children's pullover, envelope", 'pullover-sweater-kids', { size: '3M' }, {}, [...SLEEVES, 'body', 'lap_-1', 'lap_1', 'neck_trim_back', 'neck_trim_front', 'hem']],
  ["children's jacket with pockets", 'varsity-jacket-kids', { size: '4T' }, {}, [
    ...SLEEVES, 'body_-1', 'body_1', 'snap_band', 'welt_-1', 'welt_1', 'collar_inside', 'collar_back', 'collar_-1', 'collar_1', 'hem',
  ]],
  ["men's cardigan", 'cardigan-mens', { size: 'L' }, {}, [...SLEEVES, 'front_-1', 'front_1', 'v_band_-1', 'v_band_1', 'front_band', 'pocket_-1', 'pocket_1', 'hem']],
  ["men's cardigan without pockets", 'cardigan-mens', { size: 'L', pockets: false }, {}, [...SLEEVES, 'front_-1', 'front_1', 'v_band_-1', 'v_band_1', 'front_band', 'hem']],
  ["men's hooded cardigan", 'cardigan-mens-hood', { size: 'S' }, {}, [
    ...SLEEVES, 'front_-1', 'front_1', 'v_band_-1', 'v_band_1', 'front_band', 'pocket_-1', 'pocket_1', 'hem', 'hood_left', 'hood_right', 'hood_band',
  ]],
  ["women's jacket, front", 'varsity-jacket-womens', { size: 'M', cup: 'D' }, {}, [
    'sleeve_left', 'cuff_left', 'sleeve_right', 'cuff_right', 'body', 'waistband', 'snap_band', 'pocket_right', 'pocket_left', 'collar_inside', 'collar_0', 'collar_1',
  ]],
  ["women's jacket, back", 'varsity-jacket-womens', { size: 'M' }, { view: 'back' }, ['sleeve_left', 'cuff_left', 'sleeve_right', 'cuff_right', 'body', 'waistband', 'collar_0', 'collar_1']],
  ...[false, true].map((hoodUp): (typeof CASES)[number] => [`zip hoodie, hood ${hoodUp ? 'up' : 'down'}`, 'zip-hood-hoodie', { size: 'XL' }, { hoodUp }, [
    'back', 'back_inside', 'front_right', 'front_left', 'sleeve_right', 'cuff_right', 'sleeve_left', 'cuff_left', 'hem_right', 'hem_left', 'kangaroo_right', 'kangaroo_left',
    'pocket_edging_right', 'pocket_edging_left', 'zip_placket_right', 'zip_placket_left', 'hood_left', 'hood_right', 'hood_border',
  ]]),
];

describe('garment illustrations', () => {
  it.each(CASES)('%s: the region ids, every outline inside the bounds, every section one of the garment’s', (_name, id, input, options, ids) => {
    const picture = garmentIllustration(id, { ...defaults(id, input.size), ...input }, options);
    expect(idsOf(picture)).toEqual(ids);
    const bounds = (picture as { bounds: { minX: number; minY: number; maxX: number; maxY: number } }).bounds;
    for (const poly of outlinesOf(picture)) {
      expect(poly.length).toBeGreaterThanOrEqual(3);
      for (const [x, y] of poly) {
        expect(Number.isFinite(x) && Number.isFinite(y)).toBe(true);
        expect(x >= bounds.minX && x <= bounds.maxX && y >= bounds.minY && y <= bounds.maxY).toBe(true);
      }
    }
    expect(bounds.minY).toBeLessThanOrEqual(0);
    const sections = new Set(garmentTemplate(id)!.sections.map((s) => s.id));
    const used = 'layers' in picture ? picture.layers.map((l) => l.section) : (picture as { regions: { section: string }[] }).regions.map((r) => r.section);
    for (const s of used) expect(sections.has(s), s).toBe(true);
  });

  it('draws the pullover in inches from its finished sizes: the hem band from 0.9 × E to E, the neckband ring with its hole', () => {
    const picture = garmentIllustration('pullover-sweater-mens', { size: 'M' });
    if (picture.status !== 'illustration' || 'layers' in picture) throw new Error('no picture');
    const hem = picture.regions.find((r) => r.id === 'hem')!;
    const xs = hem.outline.map(([x]) => Math.abs(x));
    expect(Math.min(...xs)).toBeCloseTo(picture.finished.F! / 2, 3);
    expect(Math.max(...xs)).toBeCloseTo(picture.finished.E! / 2, 3);
    const ring = picture.regions.find((r) => r.id === 'neckband')!;
    expect(ring.outline).toHaveLength(81);
    expect(ring.holes![0]!).toHaveLength(81);
    expect(Math.max(...ring.outline.map(([x]) => x))).toBeCloseTo(picture.finished.A! / 2, 3);
    expect(picture.bounds.maxY).toBeGreaterThanOrEqual(Math.max(...ring.outline.map(([, y]) => y)));
    expect(picture.seams).toHaveLength(2);
  });

  it.each([
    [29, false], [30, true], [60, true], [80, true], [81, false], [Number.NaN, false],
  ])("hangs the women's sleeves at %d° only within 30–80°", (angle, ok) => {
    const picture = garmentIllustration('varsity-jacket-womens', { size: 'M' }, { sleeveAngle: angle });
    if (!ok) {
      expect(picture).toEqual({ status: 'error', code: 'sleeveAngle', message: GARMENT_TEXT_US['illustration.sleeveAngle'] });
      return;
    }
    if (!('layers' in picture)) throw new Error('no layered picture');
    const sleeve = picture.layers.find((l) => l.id === 'sleeve_right')!.polygon;
    // The sleeve's length axis, from the middle of its top to the middle of its bottom, falls at the angle.
    const [a, b, c, d] = sleeve as [number, number][];
    const top = [(a![0] + d![0]) / 2, (a![1] + d![1]) / 2];
    const bottom = [(b![0] + c![0]) / 2, (b![1] + c![1]) / 2];
    expect(Math.atan2(top[1]! - bottom[1]!, bottom[0]! - top[0]!) * (180 / Math.PI)).toBeCloseTo(angle, 1);
  });

  it("records the women's layers' seams, snaps, slits, the bust's extra height and the lap", () => {
    const picture = garmentIllustration('varsity-jacket-womens', { size: 'M', cup: 'D' });
    if (!('layers' in picture)) throw new Error('no layered picture');
    expect(picture.kind).toBe('finishedGarment');
    expect(picture.units).toBe('in');
    expect(picture.frontLap).toBe('rightOverLeft');
    expect(picture.bustExtraHeightIn).toBe(4 / (picture.gauge.rowsPer4in / 4));
    expect(picture.snaps.length).toBeGreaterThan(0);
    expect(picture.pocketSlits).toHaveLength(2);
    expect(picture.layers.find((l) => l.id === 'cuff_left')!.joins).toBe('sleeve_left.bottom');
    expect(picture.layers.find((l) => l.id === 'sleeve_left')!.joins).toBe('body.armhole');
    expect(new Set(picture.layers.filter((l) => l.id === 'waistband').map((l) => l.section)).size).toBeGreaterThan(1);
  });

  it('places the extras: cardigan buttons at the buttonholes, children’s snaps and collar ribs, the hoodie’s zip', () => {
    const cardigan = garmentIllustration('cardigan-mens', { size: 'L' });
    const kids = garmentIllustration('varsity-jacket-kids', { size: '4T' });
    const hoodie = garmentIllustration('zip-hood-hoodie', { size: 'M' });
    if (!('regions' in cardigan) || !('regions' in kids) || !('regions' in hoodie)) throw new Error('no picture');
    expect(cardigan.buttons!.length).toBeGreaterThanOrEqual(5);
    expect(cardigan.buttons!.every((b) => b.diameter === 0.625 && b.centre[0] === 0)).toBe(true);
    expect(kids.snaps!.length).toBeGreaterThan(0);
    expect(kids.ribs!.length).toBeGreaterThan(0);
    expect(hoodie.zippers![0]!.path.at(-1)![1]).toBeCloseTo(hoodie.finished.zipLength!, 1);
    expect(hoodie.zippers![0]!.colour).toMatch(/^#[0-9a-f]{6}$/);
  });

  it('refuses a request the draft refuses, with its first error', () => {
    expect(garmentIllustration('zip-hood-hoodie', { size: 'M', letterChest: 'É' })).toMatchObject({ status: 'error', code: 'hoodieLetters' });
    expect(garmentIllustration('pullover-sweater-mens', { size: 'Q' })).toMatchObject({ status: 'error', code: 'unknownSize' });
    expect(garmentIllustration('cardigan-mens', null as unknown as GarmentInput)).toMatchObject({ status: 'error' });
  });
});
