import { describe, expect, it } from 'vitest';
import { garmentTemplate, jacketGeometrySummary } from '../../../src/garment';
import { jacketScene, ribSections, sleeveHang } from '../../../src/garment/illustration/jacket-scene';
import { toLayers } from '../../../src/garment/illustration/layers';
import { colourPicture } from '../../../src/garment/illustration/colour-picture';

const request = (size: string) => ({ size, fit: 'classic', stitch: 'sc', measurements: garmentTemplate('varsity-jacket-mens')!.prefill(size) });

describe("the men's jacket scene", () => {
  it.each(['XS', 'M', '5X'])('size %s: the cuff clears the body by the rule, within 8° to 42°', (size) => {
    const s = jacketGeometrySummary(request(size)) as { C2: number; D2: number; E2: number; sleeveTop: number; cuffHeight: number };
    const deg = sleeveHang(s);
    expect(deg).toBeGreaterThanOrEqual(8);
    expect(deg).toBeLessThanOrEqual(42);
    const clearance = s.C2 + Math.sin((deg * Math.PI) / 180) * (s.sleeveTop + s.cuffHeight / 2) - (Math.max(s.D2, s.E2) + 0.5);
    if (deg > 8 && deg < 42) expect(clearance).toBeCloseTo(0.24 * (s.sleeveTop + s.cuffHeight), 6);
  });

  it('pads the rib stripes to the band with its own colour', () => {
    expect(ribSections(['A', 'B', 'A'], 3, 'cuffs')).toEqual(['cuffs', 'stripeA', 'stripeB', 'stripeA', 'cuffs', 'cuffs']);
  });

  it('front: striped waistband, cuffs and collar, welts, five front snaps and two in the waistband; back: none', () => {
    const front = jacketScene(request('M'), 'front')!;
    const sections = (id: string) => front.regions.filter((r) => r.id === id).map((r) => r.section);
    expect(sections('waistband')).toContain('stripeA');
    expect(sections('cuff_left')).toEqual(sections('waistband').map((x) => (x === 'waistband' ? 'cuffs' : x)));
    expect(sections('collar')).toContain('stripeB');
    expect(front.snaps).toHaveLength(7);
    expect(front.snaps!.slice(5)).toEqual([[0, 1.75], [0, 0.75]]);
    expect(front.regions.filter((r) => r.id.startsWith('welt_'))).toHaveLength(2);
    const back = jacketScene(request('M'), 'back')!;
    expect([back.snaps, back.pocketSlits]).toEqual([[], []]);
    for (const p of [front, back]) for (const r of p.regions) for (const [x, y] of r.outline) expect(Number.isFinite(x) && Number.isFinite(y)).toBe(true);
    expect(colourPicture(toLayers('varsity-jacket-mens', front), { colourOf: () => '#181846' }).elements.length).toBeGreaterThan(20);
  });

  it('draws nothing for a request with errors', () => {
    expect(jacketScene({ ...request('M'), measurements: { chest: 400 } }, 'front')).toBeNull();
  });
});
