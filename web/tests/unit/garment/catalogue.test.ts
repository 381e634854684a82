import { describe, expect, it } from 'vitest';
import { familyOf, GARMENT_FAMILIES, garmentRegistry, garmentTemplate, sizes, UnknownSizeError, validateJacket } from '../../../src/garment';

describe('garment catalogue', () => {
  it('lists the thirty templates in order with their catalogue data', () => {
    expect(garmentRegistry.map((t) => t.id)).toEqual([
      'varsity-jacket-mens', 'varsity-jacket-womens', 'pullover-sweater-mens', 'varsity-jacket-kids', 'pullover-sweater-kids', 'pullover-sweater-kids-newborn',
      'cardigan-mens', 'cardigan-mens-hood', 'cardigan-womens', 'beanie-hat', 'slouchy-hat', 'earflap-hat', 'scarf', 'infinity', 'wrap',
      'poncho-two-rectangle-kids', 'poncho-two-rectangle-womens', 'poncho-two-rectangle-mens', 'poncho-circular-kids', 'poncho-circular-womens',
      'poncho-circular-mens', 'lounge-pants-adult', 'lounge-pants-kids', 'skirt-womens', 'skirt-girls', 'fit-flare-dress-womens', 'fit-flare-dress-girls',
      'overalls-adult', 'overalls-kids', 'zip-hood-hoodie',
    ]);
    const jacket = garmentTemplate('varsity-jacket-mens')!;
    expect(jacket.sizes).toEqual(['XS', 'S', 'M', 'L', 'XL', '2X', '3X', '4X', '5X']);
    expect(jacket.fits.map((f) => [f.id, f.ease, f.available])).toEqual([['classic', 9, true], ['snug', 5, false], ['roomy', 13, false]]);
    expect(jacket.bodyWorksheet).toMatchObject({ id: 'men', order: 1, widthScale: 0.5, lengthField: 'J' });
    expect(garmentTemplate('poncho-circular-mens')).toMatchObject({ sizes: ['S', 'M', 'L', 'XL', '2X', '3X', '4X', '5X'], defaultGauge: { stitchesPer4in: 13, rowsPer4in: 7 } });
    expect(garmentTemplate('earflap-hat')!.sizes[0]).toBe('12M');
    expect(garmentTemplate('pullover-sweater-kids')!.sizes).not.toContain('NB');
    expect(garmentTemplate('__proto__')).toBeNull();
  });

  it('places every garment of the wizard in a family, by list or by the fixed mapping', () => {
    expect(GARMENT_FAMILIES.map((f) => f.cardId)).toEqual(['varsity', 'pullover', 'cardigan', 'pants', 'poncho', 'hat', 'scarf']);
    expect(familyOf('cardigan-womens')!.id).toBe('cardigan');
    expect(familyOf('infinity')!.id).toBe('scarves-and-wraps');
    expect(familyOf('zip-hood-hoodie')).toBeNull();
  });
});

describe('size data', () => {
  it('pre-fills the telling rows', () => {
    expect(garmentTemplate('varsity-jacket-mens')!.prefill('M')).toEqual({ chest: 39, waist: 34, hips: 41, crossBack: 16.75, upperArm: 13, armholeDepth: 9.5, neckToWrist: 33.5 });
    expect(garmentTemplate('varsity-jacket-womens')!.prefill('M').bustPointSpacing).toBeCloseTo(7.4, 12);
    expect(garmentTemplate('scarf')!.prefill('adult-m')).toMatchObject({ height: 66.9, head: 24, width: 7.5, length: 66 });
    expect(garmentTemplate('varsity-jacket-kids')!.prefill('2T')).toEqual({
      chest: 21, waist: 21, hips: 22, crossBack: 9.25, armholeDepth: 4.25, upperArm: 7, sleeveToUnderarm: 8.5, backWaistLength: 8.5, neckToWrist: 18,
    });
    expect(garmentTemplate('beanie-hat')!.prefill('M')).toEqual({ head: 23 });
    expect(garmentTemplate('poncho-two-rectangle-womens')!.prefill('M')).toEqual({ head: 23, crossBack: 15.75, neckToWrist: 28.25, backWaistLength: 17.25, chest: 37 });
  });

  it('refuses sizes a template does not offer, even where the table holds them', () => {
    for (const [id, size] of [['varsity-jacket-mens', 'XXL'], ['beanie-hat', 'PRE'], ['earflap-hat', 'NB'], ['scarf', '__proto__'], ['wrap', 'child']] as const) {
      expect(() => garmentTemplate(id)!.prefill(size)).toThrow(UnknownSizeError);
    }
    expect(() => garmentTemplate('scarf')!.prefill('giant')).toThrow('Unknown size "giant".');
  });

  it('pre-fills every size of every template with positive numbers', () => {
    for (const t of garmentRegistry) {
      for (const size of t.sizes) {
        const values = Object.values(t.prefill(size));
        expect(values.length, `${t.id} ${size}`).toBeGreaterThan(0);
        for (const v of values) expect(Number.isFinite(v) && v >= 0, `${t.id} ${size}`).toBe(true);
      }
    }
  });

  it("keeps every size's defaults inside its family's windows", () => {
    const jacket = garmentTemplate('varsity-jacket-mens')!;
    for (const size of jacket.sizes) expect(validateJacket({ size }), size).toEqual({ errors: [], warnings: [] });

    const within = (v: number, [lo, hi]: readonly [number, number] | readonly number[]) => v >= lo! && v <= hi!;
    for (const size of garmentTemplate('varsity-jacket-womens')!.sizes) {
      const d = garmentTemplate('varsity-jacket-womens')!.prefill(size);
      const w = sizes.WOMENS_WINDOWS;
      expect(within(d.bust!, w.bust), size).toBe(true);
      for (const [f, r] of Object.entries(w.ratio)) expect(within(d[f]! / d.bust!, r), `${size} ${f}`).toBe(true);
      for (const [f, r] of Object.entries(w.absolute)) if (d[f] !== undefined) expect(within(d[f]!, r), `${size} ${f}`).toBe(true);
    }
    for (const id of ['pullover-sweater-mens', 'cardigan-mens']) {
      for (const size of garmentTemplate(id)!.sizes) {
        const d = garmentTemplate(id)!.prefill(size);
        expect(within(d.chest!, [30, 64]) && within(d.neckToWrist!, [29, 42]), `${id} ${size}`).toBe(true);
        expect(within(d.upperArm! / d.chest!, [0.27, 0.41]) && within(d.crossBack! / d.chest!, [0.33, 0.5]) && within(d.armholeDepth! / d.chest!, [0.18, 0.28])).toBe(true);
      }
    }
    for (const size of garmentTemplate('varsity-jacket-kids')!.sizes) {
      const d = garmentTemplate('varsity-jacket-kids')!.prefill(size);
      const w = sizes.KIDS_GROUP[size] === 'baby' ? sizes.KIDS_WINDOWS.baby : sizes.KIDS_WINDOWS.child;
      for (const [f, r] of Object.entries(w)) expect(within(d[f]! / d.chest!, r), `${size} ${f}`).toBe(true);
      expect(within(d.chest!, sizes.KIDS_WINDOWS.chestPlausible)).toBe(true);
    }
    for (const kind of ['scarf', 'infinity', 'wrap'] as const) {
      for (const size of garmentTemplate(kind)!.sizes) {
        const d = garmentTemplate(kind)!.prefill(size);
        const [wr, lr] = sizes.SCARF_RANGES[kind][size]!;
        expect(within(d.width!, wr) && within(d.length!, lr) && d.length! > 2 * d.width!, `${kind} ${size}`).toBe(true);
        expect(within(d.length! / d.height!, kind === 'infinity' ? [0.7, 1.1] : [0.75, 1.15]), `${kind} ${size}`).toBe(true);
        if (kind === 'infinity') expect(d.length! / 2 >= d.head!).toBe(true);
      }
    }
    const g = sizes.PANTS_GUIDELINES;
    for (const size of garmentTemplate('lounge-pants-adult')!.sizes) {
      const d = garmentTemplate('lounge-pants-adult')!.prefill(size);
      expect(
        within(d.hip! / d.waist!, g.ratios.hipOverWaist) && within(d.thigh! / d.hip!, g.ratios.thighOverHip) && within(d.knee! / d.thigh!, g.ratios.kneeOverThigh) &&
          within(d.ankle! / d.knee!, g.ratios.ankleOverKnee) && within(d.inseam!, g.adult.inseam) && within(d.rise!, g.adult.rise) && within(d.waist!, g.adult.waist) &&
          within(d.hip!, g.adult.hip),
        size,
      ).toBe(true);
    }
    for (const size of garmentTemplate('lounge-pants-kids')!.sizes) {
      const d = garmentTemplate('lounge-pants-kids')!.prefill(size);
      expect(within(d.waist!, sizes.PANTS_KIDS_WAIST_WINDOWS[size]!) && within(d.hip! / d.waist!, g.ratios.hipOverWaist), size).toBe(true);
    }
    for (const size of garmentTemplate('beanie-hat')!.sizes) {
      const h = sizes.hatSize(size);
      expect(within(h.nominal, [h.lo, h.hi]) && within(h.nominal, [9, 26])).toBe(true);
    }
  });
});
