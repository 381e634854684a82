// The drafts compared across engines: every men's jacket size, flat and as worn, a few swept requests,
// and one size of each other family that drafts.
import { draftGarment, garmentTemplate, type GarmentInput } from '../../../src/garment';
import { generateInstructions, instructionsText } from '../../../src/instructions';
import type { Pattern } from '../../../src/core';

const JACKET = 'varsity-jacket-mens';

export function draftRequests(): { templateId: string; input: GarmentInput }[] {
  const jacket = (input: GarmentInput) => ({ templateId: JACKET, input });
  return [
    ...garmentTemplate(JACKET)!.sizes.map((size) => jacket({ size })),
    jacket({ size: 'M', measurements: { chest: 41.3, upperArm: 14.1 }, gauge: { stitchesPer4in: 17, rowsPer4in: 21 }, lengthAdjust: 1.7 }),
    jacket({ size: '5X', gauge: { stitchesPer4in: 40, rowsPer4in: 48 }, separateRightSleeve: true, separateCollarLining: true, backNeckBand: { height: 1.3 } }),
    { templateId: 'pullover-sweater-mens', input: { size: 'L', gauge: { stitchesPer4in: 15, rowsPer4in: 17 }, lengthAdjust: 0.3 } },
    { templateId: 'varsity-jacket-womens', input: { size: 'M', cup: 'D', gauge: { stitchesPer4in: 15, rowsPer4in: 17 } } },
    { templateId: 'cardigan-mens', input: { size: 'XL', gauge: { stitchesPer4in: 15, rowsPer4in: 17 }, sleeveAdjust: 0.4 } },
    { templateId: 'pullover-sweater-kids', input: { size: '2T', gauge: { stitchesPer4in: 17, rowsPer4in: 19 } } },
    { templateId: 'cardigan-mens-hood', input: { size: 'S', gauge: { stitchesPer4in: 15, rowsPer4in: 17 } } },
    { templateId: 'varsity-jacket-kids', input: { size: '12M', smallPockets: true, childClosure: { count: 4 } } },
    { templateId: 'zip-hood-hoodie', input: { size: 'L', gauge: { stitchesPer4in: 15, rowsPer4in: 17 }, letterChest: 'QZ', letterSleeve: '8' } },
    { templateId: 'beanie-hat', input: { size: 'M', crown: 'domed', brim: 'folded', gauge: { stitchesPer4in: 15, rowsPer4in: 17 } } },
    { templateId: 'earflap-hat', input: { size: 'L', fit: 'roomy' } },
    { templateId: 'slouchy-hat', input: { size: '5Y' } },
    { templateId: 'scarf', input: { size: 'teen', gauge: { stitchesPer4in: 15, rowsPer4in: 17 } } },
    { templateId: 'infinity', input: { size: 'adult-l' } },
    { templateId: 'wrap', input: { size: 'adult-s' } },
    { templateId: 'poncho-two-rectangle-womens', input: { size: 'L', lengthAdjust: 1.5 } },
    { templateId: 'poncho-circular-kids', input: { size: '8' } },
    { templateId: 'skirt-womens', input: { size: 'L', skirtStyle: 'tiered' } },
    { templateId: 'skirt-girls', input: { size: '10', skirtStyle: 'pencil', gauge: { stitchesPer4in: 15, rowsPer4in: 17 } } },
    { templateId: 'lounge-pants-adult', input: { size: 'M', drawstring: true, gauge: { stitchesPer4in: 15, rowsPer4in: 17 } } },
    { templateId: 'lounge-pants-kids', input: { size: '4T' } },
    { templateId: 'fit-flare-dress-womens', input: { size: 'L', cup: 'D', dressRevision: 2 } },
    { templateId: 'fit-flare-dress-girls', input: { size: '8', gauge: { stitchesPer4in: 17, rowsPer4in: 21 } } },
    { templateId: 'overalls-adult', input: { size: 'S', exportMetadata: true } },
    { templateId: 'overalls-kids', input: { size: '6' } },
  ];
}

/** The written rows of a chart, or the reason they cannot be written: garment wording must read the same in every engine. */
function writtenRows(pattern: Pattern): string {
  try {
    return instructionsText(generateInstructions(pattern));
  } catch (e) {
    return `refused: ${(e as Error).message}`;
  }
}

/** Whose written rows are compared too: the jacket in size M and one size of every other family. */
const comparesWording = (templateId: string, input: GarmentInput) => templateId !== JACKET || input.size === 'M';

/** One drafted garment as JSON: the draft, its charts (cells as plain numbers), assembly, colours, yarn estimate and written rows. */
export function draftAsJson(templateId: string, input: GarmentInput, asWorn: boolean): string {
  const { draft, patterns, yarn } = draftGarment(garmentTemplate(templateId)!, input, {}, { asWorn, now: new Date(0), idFor: (id) => id });
  const all = patterns.pieces.flatMap(({ pattern, bust }) => [pattern, ...(bust ? [bust.pattern] : [])]);
  const charts = all.map((pattern) => ({ ...pattern, cells: Array.from(pattern.cells) }));
  // Bust-pass charts are written too: their passes are garment rows of their own.
  const written = comparesWording(templateId, input) ? all.map(writtenRows) : [];
  return JSON.stringify({ draft, charts, assembly: patterns.assembly, colors: patterns.colors, yarn, written });
}

export function draftJson(): { name: string; templateId: string; input: GarmentInput; asWorn: boolean; json: string }[] {
  return draftRequests().flatMap(({ templateId, input }) =>
    [false, true].map((asWorn) => ({
      name: `${templateId === JACKET ? '' : `${templateId} `}${JSON.stringify(input)} asWorn=${asWorn}`, templateId, input, asWorn, json: draftAsJson(templateId, input, asWorn),
    })),
  );
}

/** Charts whose own construction is written in garment mode and compared word for word: the dress's bust passes and the pants' casing. */
const WORDING_SAMPLES: { templateId: string; input: GarmentInput; pieces: string[] }[] = [
  { templateId: 'fit-flare-dress-womens', input: { size: 'L', cup: 'D', dressRevision: 2 }, pieces: ['dress_front', 'dress_front_bust'] },
  { templateId: 'lounge-pants-adult', input: { size: 'M', drawstring: true }, pieces: ['casing'] },
];

/** The garment-mode text of each sample chart, keyed by its piece (a bust-pass chart by its front's id and "_bust"). */
export function garmentWordingSamples(): { name: string; templateId: string; input: GarmentInput; piece: string; text: string }[] {
  return WORDING_SAMPLES.flatMap(({ templateId, input, pieces }) => {
    const { patterns } = draftGarment(garmentTemplate(templateId)!, input, {}, { now: new Date(0), idFor: (id) => id, exportMetadata: true });
    const charts = new Map(patterns.pieces.flatMap(({ piece, pattern, bust }) => [[piece.id, pattern] as const, ...(bust ? [[`${piece.id}_bust`, bust.pattern] as const] : [])]));
    return pieces.map((piece) => ({ name: `${templateId} ${piece}`, templateId, input, piece, text: instructionsText(generateInstructions(charts.get(piece)!, { mode: 'garment' })) }));
  });
}
