/** The thirty garment templates in catalogue order, with the operations each engine offers. */
import { CATALOGUE } from './catalogue';
import { draftJacket } from './jacket/draft';
import { JACKET_ID } from './jacket/geometry';
import { geometryOf, validateJacket } from './jacket/validate';
import type { GarmentInput, GarmentTemplate } from './model';
import { prefillFor } from './prefill';
import { draftCardigan } from './cardigan/draft';
import { CARDIGAN_ID } from './cardigan/geometry';
import { cardiganGeometryOf, validateCardigan } from './cardigan/validate';
import { draftPullover } from './pullover/draft';
import { PULLOVER_ID } from './pullover/geometry';
import { pulloverGeometryOf, validatePullover } from './pullover/validate';
import { draftWomensJacket } from './womens/draft';
import { WOMENS_ID } from './womens/geometry';
import { validateWomensJacket, womensGeometryOf } from './womens/validate';

function template(entry: (typeof CATALOGUE)[number]): GarmentTemplate {
  const t: GarmentTemplate = { ...entry, prefill: prefillFor(entry.id, entry.sizes) };
  if (entry.id === JACKET_ID) {
    t.validate = validateJacket;
    t.finishedMeasurements = (input: GarmentInput) => ({ ...geometryOf(input).fin });
    t.draft = draftJacket;
  } else if (entry.id === PULLOVER_ID) {
    t.validate = validatePullover;
    t.finishedMeasurements = (input: GarmentInput) => ({ ...pulloverGeometryOf(input).fin });
    t.draft = draftPullover;
  } else if (entry.id === WOMENS_ID) {
    t.validate = validateWomensJacket;
    t.finishedMeasurements = (input: GarmentInput) => ({ ...womensGeometryOf(input).fin });
    t.draft = draftWomensJacket;
  } else if (entry.id === CARDIGAN_ID) {
    t.validate = validateCardigan;
    t.finishedMeasurements = (input: GarmentInput) => ({ ...cardiganGeometryOf(input).fin });
    t.draft = draftCardigan;
  }
  return Object.freeze(t);
}

export const garmentRegistry: readonly GarmentTemplate[] = Object.freeze(CATALOGUE.map(template));

export function garmentTemplate(id: string): GarmentTemplate | null {
  return garmentRegistry.find((t) => t.id === id) ?? null;
}
