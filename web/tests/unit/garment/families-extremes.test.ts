import { describe, expect, it } from 'vitest';
import { DraftError, draftGarment, garmentIllustration, garmentTemplate, ILLUSTRATED_TEMPLATES, type GarmentInput } from '../../../src/garment';

const FAMILIES = ['pullover-sweater-mens', 'varsity-jacket-womens', 'cardigan-mens', 'zip-hood-hoodie'];
const field = (id: string) => (id === 'varsity-jacket-womens' ? 'bust' : 'chest');

/** Requests at and past the edges of what the checks allow. */
const extremes = (id: string): GarmentInput[] => [
  { size: 'XS', measurements: { [field(id)]: 100 }, gauge: { stitchesPer4in: 8, rowsPer4in: 8 }, lengthAdjust: 6, sleeveAdjust: 6 },
  { size: 'M', measurements: { [field(id)]: 100, upperArm: 100, armholeDepth: 100, neckToWrist: 100, crossBack: 100 } },
  { size: 'M', measurements: { [field(id)]: 0.5, upperArm: 0.5, armholeDepth: 0.5, neckToWrist: 0.5, crossBack: 0.5, waist: 0.5, hips: 0.5 } },
  { size: 'L', gauge: { stitchesPer4in: 60, rowsPer4in: 60 }, lengthAdjust: -6 },
  { size: 'L', gauge: { stitchesPer4in: 0.5, rowsPer4in: 0.5 } },
  { size: 'S', cup: 'D', measurements: { bustPointSpacing: 0.1 } },
  { size: '__proto__' },
  { size: 'constructor', cup: '__proto__' },
  { size: 'XL', measurements: { headCircumference: 26, maskHeight: 12, eyeGap: 3 }, gauge: { stitchesPer4in: 30, rowsPer4in: 8 }, letterChest: 'W', letterHood: 'M' },
  { size: '5X', measurements: JSON.parse('{"__proto__": {"chest": 1}, "constructor": 3, "backWaistLength": 100}') as Record<string, number> },
];

describe('the new families at the edges', () => {
  it.each(FAMILIES)('%s drafts or refuses with a clear error, never a crash', (id) => {
    const template = garmentTemplate(id)!;
    for (const input of extremes(id)) {
      try {
        const { draft, patterns } = draftGarment(template, input);
        for (const p of draft.pieces) expect(p.cols <= 1000 && p.rows <= 1000, `${JSON.stringify(input)} ${p.id}`).toBe(true);
        expect(patterns.pieces).toHaveLength(draft.pieces.length);
      } catch (e) {
        expect(e, JSON.stringify(input)).toBeInstanceOf(DraftError);
        expect((e as DraftError).message.length).toBeGreaterThan(10);
      }
    }
  });
});

describe('the pictures at the edges', () => {
  it.each(ILLUSTRATED_TEMPLATES)('%s pictures or refuses with a clear error, never a crash', (id) => {
    for (const input of extremes(id)) {
      const picture = garmentIllustration(id, input, { sleeveAngle: 80, hoodUp: true });
      if (picture.status === 'error') expect(picture.message.length, JSON.stringify(input)).toBeGreaterThan(10);
      else expect(Object.values(picture.bounds).every(Number.isFinite), JSON.stringify(input)).toBe(true);
    }
  });
});

/** Lower-body requests at and past the edges: every field at its top, at a sliver, the finest and coarsest gauges, inherited names. */
const LOWER_BODY: Readonly<Record<string, readonly GarmentInput[]>> = {
  'lounge-pants-adult': [
    { size: '5X', drawstring: true, gauge: { stitchesPer4in: 32, rowsPer4in: 40 }, measurements: { waist: 80, hip: 80, thigh: 80, knee: 40, ankle: 20, inseam: 80, crotchFront: 80, crotchBack: 80, heel: 80 } },
    { size: 'XS', gauge: { stitchesPer4in: 8, rowsPer4in: 8 }, measurements: { waist: 0.5, hip: 0.5, thigh: 0.5, knee: 0.4, ankle: 0.1, inseam: 7, crotchFront: 0.5, crotchBack: 0.5, heel: 0.5 } },
    { size: 'M', measurements: JSON.parse('{"__proto__": {"hip": 1}, "constructor": 3, "inseam": 1e308}') as Record<string, number> },
  ],
  'lounge-pants-kids': [{ size: '14', gauge: { stitchesPer4in: 32, rowsPer4in: 40 }, measurements: { inseam: 80, hip: 80, waist: 80, thigh: 60, knee: 30, ankle: 10, rise: 80 } }],
  'fit-flare-dress-womens': [
    { size: '3XL', cup: 'D', dressRevision: 2, gauge: { stitchesPer4in: 40, rowsPer4in: 48 }, measurements: { bust: 100, waist: 100, hips: 100, skirtLength: 80, hipDepth: 70, backWaistLength: 40, armholeDepth: 30, crossBack: 40 } },
    { size: 'XS', cup: 'C', gauge: { stitchesPer4in: 8, rowsPer4in: 8 }, measurements: { bust: 10, waist: 0.5, hips: 0.5, crossBack: 5, armholeDepth: 3, backWaistLength: 7, skirtLength: 7, hipDepth: 1, bustPointSpacing: 2 } },
  ],
  'overalls-adult': [
    { size: '3XL', gauge: { stitchesPer4in: 32, rowsPer4in: 40 }, measurements: { waist: 80, hip: 80, rise: 40, inseam: 45 } },
    { size: 'XS', gauge: { stitchesPer4in: 8, rowsPer4in: 8 }, measurements: { waist: 0.5, hip: 8, rise: 4, inseam: 4 } },
  ],
};

describe('lounge pants, dresses and overalls at the edges', () => {
  it.each(Object.keys(LOWER_BODY))('%s drafts and pictures or refuses with a clear error, never a crash', (id) => {
    for (const input of LOWER_BODY[id]!) {
      try {
        const { draft } = draftGarment(garmentTemplate(id)!, input);
        for (const p of draft.pieces) expect(p.cols <= 1000 && p.rows <= 1000, `${JSON.stringify(input)} ${p.id}`).toBe(true);
      } catch (e) {
        expect(e, JSON.stringify(input)).toBeInstanceOf(DraftError);
      }
      const picture = garmentIllustration(id, input);
      if (picture.status === 'error') expect(picture.message.length).toBeGreaterThan(10);
      else if ('regions' in picture) for (const r of picture.regions) for (const [x, y] of r.outline) expect(Number.isFinite(x) && Number.isFinite(y)).toBe(true);
    }
  });
});
