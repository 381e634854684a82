/** The picture of a finished garment, from the same request as its draft. */
import { isDraftError, type GarmentDraft, type GarmentInput, type GarmentWording } from '../model';
import { US_GARMENT_WORDING } from '../wording';
import { commonCheckIssue } from '../common-check';
import { draftCardigan, draftHoodCardigan } from '../cardigan/draft';
import { CARDIGAN_ID, HOOD_CARDIGAN_ID } from '../cardigan/geometry';
import { cardiganGeometryOf, hoodCardiganGeometryOf } from '../cardigan/validate';
import { draftHoodie } from '../hoodie/draft';
import { HOODIE_ID } from '../hoodie/geometry';
import { hoodieGeometryOf } from '../hoodie/validate';
import { draftKidsJacket, draftKidsPullover } from '../kids/draft';
import { KIDS_PULLOVER_ID } from '../kids/geometry';
import { KIDS_JACKET_ID } from '../kids/jacket-geometry';
import { kidsJacketGeometryOf, kidsPulloverGeometryOf } from '../kids/validate';
import { draftPullover } from '../pullover/draft';
import { PULLOVER_ID } from '../pullover/geometry';
import { pulloverGeometryOf } from '../pullover/validate';
import { draftWomensJacket } from '../womens/draft';
import { WOMENS_ID } from '../womens/geometry';
import { womensGeometryOf } from '../womens/validate';
import { draftHat } from '../hat/draft';
import { HAT_IDS } from '../hat/geometry';
import { hatGeometryOf } from '../hat/validate';
import { hatPicture } from './hats';
import { draftSkirt } from '../skirt/draft';
import { SKIRT_IDS } from '../skirt/geometry';
import { skirtPicture } from './skirts';
import { draftPants } from '../pants/draft';
import { PANTS_IDS } from '../pants/geometry';
import { draftDress } from '../dress/draft';
import { DRESS_IDS } from '../dress/geometry';
import { draftOveralls } from '../overalls/draft';
import { OVERALLS_IDS } from '../overalls/geometry';
import { dressPicture, overallsPicture, pantsPicture } from './lower-body';
import { draftScarf } from '../scarf/draft';
import { SCARF_IDS } from '../scarf/geometry';
import { scarfGeometryOf } from '../scarf/validate';
import { draftPoncho } from '../poncho/draft';
import { PONCHO_IDS } from '../poncho/geometry';
import { ponchoGeometryOf } from '../poncho/validate';
import { ponchoPicture, scarfPicture } from './wraps';
import type { IllustrationAnswer, IllustrationOptions, IllustrationRefusal } from './model';
import { hoodiePicture } from './hoodie';
import { cardiganPicture, kidsJacketPicture, kidsPulloverPicture, pulloverPicture } from './tops';
import { SLEEVE_ANGLE, sleeveAngleAllowed, womensPicture } from './womens';

type Picture = (input: GarmentInput, draft: GarmentDraft, options: IllustrationOptions) => IllustrationAnswer;

const PICTURES: Readonly<Record<string, { draft: (input: GarmentInput, wording: GarmentWording) => GarmentDraft; picture: Picture }>> = {
  [PULLOVER_ID]: { draft: draftPullover, picture: (input, draft) => pulloverPicture(pulloverGeometryOf(input), draft) },
  [KIDS_PULLOVER_ID]: { draft: draftKidsPullover, picture: (input, draft) => kidsPulloverPicture(kidsPulloverGeometryOf(input), draft) },
  [KIDS_JACKET_ID]: { draft: draftKidsJacket, picture: (input, draft) => kidsJacketPicture(kidsJacketGeometryOf(input), draft) },
  [CARDIGAN_ID]: { draft: draftCardigan, picture: (input, draft) => cardiganPicture(cardiganGeometryOf(input), draft, input) },
  [HOOD_CARDIGAN_ID]: { draft: draftHoodCardigan, picture: (input, draft) => cardiganPicture(hoodCardiganGeometryOf(input), draft, input) },
  [HOODIE_ID]: { draft: draftHoodie, picture: (input, draft, o) => hoodiePicture(hoodieGeometryOf(input), draft, o.hoodUp ?? input.hoodUp === true) },
  [WOMENS_ID]: {
    draft: draftWomensJacket,
    picture: (input, draft, o) => womensPicture(womensGeometryOf(input), draft, input, o.view === 'back' ? 'back' : 'front', o.sleeveAngle ?? SLEEVE_ANGLE.preset),
  },
  ...Object.fromEntries(SKIRT_IDS.map((id) => [id, { draft: draftSkirt(id), picture: (_i: GarmentInput, draft: GarmentDraft, o: IllustrationOptions) => skirtPicture(draft, o.view === 'back' ? 'back' : 'front') }])),
  ...Object.fromEntries(SCARF_IDS.map((id) => [id, { draft: draftScarf(id), picture: (input: GarmentInput, draft: GarmentDraft) => scarfPicture(scarfGeometryOf(id)(input), draft) }])),
  ...Object.fromEntries(PONCHO_IDS.map((id) => [id, { draft: draftPoncho(id), picture: (input: GarmentInput, draft: GarmentDraft) => ponchoPicture(ponchoGeometryOf(id)(input), draft) }])),
  ...Object.fromEntries(PANTS_IDS.map((id) => [id, { draft: draftPants(id), picture: (_i: GarmentInput, draft: GarmentDraft) => pantsPicture(draft) }])),
  ...Object.fromEntries(DRESS_IDS.map((id) => [id, { draft: draftDress(id), picture: (_i: GarmentInput, draft: GarmentDraft, o: IllustrationOptions) => dressPicture(draft, o.view === 'back' ? 'back' : 'front') }])),
  ...Object.fromEntries(OVERALLS_IDS.map((id) => [id, { draft: draftOveralls(id), picture: (_i: GarmentInput, draft: GarmentDraft, o: IllustrationOptions) => overallsPicture(draft, o.view === 'back' ? 'back' : 'front') }])),
  ...Object.fromEntries(HAT_IDS.map((id) => [id, { draft: draftHat(id), picture: (input: GarmentInput, draft: GarmentDraft) => hatPicture(hatGeometryOf(id)(input), draft) }])),
};

/** The templates that have a picture. */
export const ILLUSTRATED_TEMPLATES: readonly string[] = Object.keys(PICTURES);

const refuse = (code: string, message: string): IllustrationRefusal => ({ status: 'error', code, message });

/**
 * The garment's picture, or a refusal: a sleeve angle outside 30–80°, or the
 * request's first error (the draft's own check). A template without a picture
 * is a programming error.
 */
export function garmentIllustration(templateId: string, input: GarmentInput, options: IllustrationOptions = {}, wording: GarmentWording = US_GARMENT_WORDING): IllustrationAnswer {
  if (!Object.hasOwn(PICTURES, templateId)) throw new Error(`No illustration for ${templateId}`);
  if (templateId === WOMENS_ID && options.sleeveAngle !== undefined && !sleeveAngleAllowed(options.sleeveAngle)) {
    return refuse('sleeveAngle', wording.text('illustration.sleeveAngle'));
  }
  const common = commonCheckIssue(input, wording);
  if (common) return refuse(common.code, common.message);
  const family = PICTURES[templateId]!;
  let draft: GarmentDraft;
  try {
    draft = family.draft(input, wording);
  } catch (e) {
    if (isDraftError(e)) return refuse(e.code, e.message);
    throw e;
  }
  return family.picture(input, draft, options);
}
