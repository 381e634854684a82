// The drafts compared across engines: every men's jacket size, flat and as worn, and a few swept requests.
import { draftGarment, garmentTemplate, type GarmentInput } from '../../../src/garment';

export function draftRequests(): GarmentInput[] {
  return [
    ...garmentTemplate('varsity-jacket-mens')!.sizes.map((size) => ({ size })),
    { size: 'M', measurements: { chest: 41.3, upperArm: 14.1 }, gauge: { stitchesPer4in: 17, rowsPer4in: 21 }, lengthAdjust: 1.7 },
    { size: '5X', gauge: { stitchesPer4in: 40, rowsPer4in: 48 }, separateRightSleeve: true, separateCollarLining: true, backNeckBand: { height: 1.3 } },
  ];
}

/** One drafted garment as JSON: the draft, its charts (cells as plain numbers), assembly and colours. */
export function draftAsJson(input: GarmentInput, asWorn: boolean): string {
  const { draft, patterns } = draftGarment(garmentTemplate('varsity-jacket-mens')!, input, {}, { asWorn, now: new Date(0), idFor: (id) => id });
  const charts = patterns.pieces.map(({ pattern }) => ({ ...pattern, cells: Array.from(pattern.cells) }));
  return JSON.stringify({ draft, charts, assembly: patterns.assembly, colors: patterns.colors });
}

export function draftJson(): { name: string; input: GarmentInput; asWorn: boolean; json: string }[] {
  return draftRequests().flatMap((input) =>
    [false, true].map((asWorn) => ({ name: `${JSON.stringify(input)} asWorn=${asWorn}`, input, asWorn, json: draftAsJson(input, asWorn) })),
  );
}
