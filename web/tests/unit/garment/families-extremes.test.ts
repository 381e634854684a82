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
