// The drafts compared across engines: every men's jacket size, flat and as worn, and a few swept requests.
import { draftGarment, garmentTemplate, type GarmentInput } from '../../../src/garment';

export function draftJson(): { name: string; json: string }[] {
  const jacket = garmentTemplate('varsity-jacket-mens')!;
  const requests: GarmentInput[] = [
    ...jacket.sizes.map((size) => ({ size })),
    { size: 'M', measurements: { chest: 41.3, upperArm: 14.1 }, gauge: { stitchesPer4in: 17, rowsPer4in: 21 }, lengthAdjust: 1.7 },
    { size: '5X', gauge: { stitchesPer4in: 40, rowsPer4in: 48 }, separateRightSleeve: true, separateCollarLining: true, backNeckBand: { height: 1.3 } },
  ];
  const out: { name: string; json: string }[] = [];
  for (const input of requests) {
    for (const asWorn of [false, true]) {
      const { draft, patterns } = draftGarment(jacket, input, {}, { asWorn, now: new Date(0), idFor: (id) => id });
      const charts = patterns.pieces.map(({ pattern }) => ({ ...pattern, cells: Array.from(pattern.cells) }));
      out.push({ name: `${JSON.stringify(input)} asWorn=${asWorn}`, json: JSON.stringify({ draft, charts, assembly: patterns.assembly, colors: patterns.colors }) });
    }
  }
  return out;
}
