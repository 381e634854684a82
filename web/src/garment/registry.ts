/** The thirty garment templates in catalogue order, with the operations each engine offers. */
import { CATALOGUE } from './catalogue';
import { draftJacket } from './jacket/draft';
import { JACKET_ID } from './jacket/geometry';
import { geometryOf, validateJacket } from './jacket/validate';
import type { FinishedRecord, GarmentInput, GarmentTemplate } from './model';
import { prefillFor } from './prefill';
import { draftCardigan, draftHoodCardigan } from './cardigan/draft';
import { CARDIGAN_ID, HOOD_CARDIGAN_ID } from './cardigan/geometry';
import { cardiganGeometryOf, hoodCardiganGeometryOf, validateCardigan, validateHoodCardigan } from './cardigan/validate';
import { draftKidsJacket, draftKidsPullover } from './kids/draft';
import { KIDS_JACKET_ID } from './kids/jacket-geometry';
import { KIDS_PULLOVER_ID } from './kids/geometry';
import { kidsJacketGeometryOf, kidsPulloverGeometryOf, validateKidsJacket, validateKidsPullover } from './kids/validate';
import { draftPullover } from './pullover/draft';
import { PULLOVER_ID } from './pullover/geometry';
import { pulloverGeometryOf, validatePullover } from './pullover/validate';
import { draftWomensJacket } from './womens/draft';
import { WOMENS_ID } from './womens/geometry';
import { validateWomensJacket, womensGeometryOf } from './womens/validate';
import { draftHoodie } from './hoodie/draft';
import { HOODIE_ID } from './hoodie/geometry';
import { hoodieGeometryOf, validateHoodie } from './hoodie/validate';
import { draftHat } from './hat/draft';
import { HAT_IDS } from './hat/geometry';
import { hatGeometryOf, validateHat } from './hat/validate';
import { draftScarf } from './scarf/draft';
import { SCARF_IDS } from './scarf/geometry';
import { scarfGeometryOf, validateScarf } from './scarf/validate';
import { draftSkirt } from './skirt/draft';
import { SKIRT_IDS } from './skirt/geometry';
import { skirtGeometryOf, validateSkirt } from './skirt/validate';
import { draftDress } from './dress/draft';
import { DRESS_IDS } from './dress/geometry';
import { dressGeometryOf, validateDress } from './dress/validate';
import { draftOveralls } from './overalls/draft';
import { OVERALLS_IDS } from './overalls/geometry';
import { overallsGeometryOf, validateOveralls } from './overalls/validate';
import { draftPants } from './pants/draft';
import { PANTS_IDS } from './pants/geometry';
import { pantsGeometryOf, validatePants } from './pants/validate';
import { draftPoncho } from './poncho/draft';
import { PONCHO_IDS } from './poncho/geometry';
import { ponchoGeometryOf, validatePoncho } from './poncho/validate';

interface Engine {
  validate: NonNullable<GarmentTemplate['validate']>;
  geometry: (input: GarmentInput) => { fin: FinishedRecord };
  draft: NonNullable<GarmentTemplate['draft']>;
}

/** The templates that draft, each with its validation, geometry and draft. */
const ENGINES: Readonly<Record<string, Engine>> = {
  [JACKET_ID]: { validate: validateJacket, geometry: geometryOf, draft: draftJacket },
  [PULLOVER_ID]: { validate: validatePullover, geometry: pulloverGeometryOf, draft: draftPullover },
  [WOMENS_ID]: { validate: validateWomensJacket, geometry: womensGeometryOf, draft: draftWomensJacket },
  [CARDIGAN_ID]: { validate: validateCardigan, geometry: cardiganGeometryOf, draft: draftCardigan },
  [HOOD_CARDIGAN_ID]: { validate: validateHoodCardigan, geometry: hoodCardiganGeometryOf, draft: draftHoodCardigan },
  [KIDS_PULLOVER_ID]: { validate: validateKidsPullover, geometry: kidsPulloverGeometryOf, draft: draftKidsPullover },
  [KIDS_JACKET_ID]: { validate: validateKidsJacket, geometry: kidsJacketGeometryOf, draft: draftKidsJacket },
  [HOODIE_ID]: { validate: validateHoodie, geometry: hoodieGeometryOf, draft: draftHoodie },
  ...Object.fromEntries(HAT_IDS.map((id) => [id, { validate: validateHat(id), geometry: hatGeometryOf(id), draft: draftHat(id) }])),
  ...Object.fromEntries(SKIRT_IDS.map((id) => [id, { validate: validateSkirt(id), geometry: skirtGeometryOf(id), draft: draftSkirt(id) }])),
  ...Object.fromEntries(PONCHO_IDS.map((id) => [id, { validate: validatePoncho(id), geometry: ponchoGeometryOf(id), draft: draftPoncho(id) }])),
  ...Object.fromEntries(PANTS_IDS.map((id) => [id, { validate: validatePants(id), geometry: pantsGeometryOf(id), draft: draftPants(id) }])),
  ...Object.fromEntries(DRESS_IDS.map((id) => [id, { validate: validateDress(id), geometry: dressGeometryOf(id), draft: draftDress(id) }])),
  ...Object.fromEntries(OVERALLS_IDS.map((id) => [id, { validate: validateOveralls(id), geometry: overallsGeometryOf(id), draft: draftOveralls(id) }])),
  ...Object.fromEntries(SCARF_IDS.map((id) => [id, { validate: validateScarf(id), geometry: scarfGeometryOf(id), draft: draftScarf(id) }])),
};

function template(entry: (typeof CATALOGUE)[number]): GarmentTemplate {
  const t: GarmentTemplate = { ...entry, prefill: prefillFor(entry.id, entry.sizes) };
  const engine = Object.hasOwn(ENGINES, entry.id) ? ENGINES[entry.id]! : null;
  if (engine) {
    t.validate = engine.validate;
    t.finishedMeasurements = (input: GarmentInput) => ({ ...engine.geometry(input).fin });
    t.draft = engine.draft;
  }
  return Object.freeze(t);
}

export const garmentRegistry: readonly GarmentTemplate[] = Object.freeze(CATALOGUE.map(template));

export function garmentTemplate(id: string): GarmentTemplate | null {
  return garmentRegistry.find((t) => t.id === id) ?? null;
}
