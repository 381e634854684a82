/** The children's pullover's and jacket's drafts: validation first, then every piece. */
import type { GarmentDraft, GarmentInput, GarmentWording } from '../model';
import { draftFamily } from '../family-draft';
import { US_GARMENT_WORDING } from '../wording';
import { GARMENT_NOTES } from '../jacket/draft';
import { KIDS_PULLOVER_ID } from './geometry';
import { kidsPulloverPieces } from './pieces';
import { KIDS_JACKET_ID } from './jacket-geometry';
import { jacketPieces } from '../jacket/draft';
import { kidsJacketGeometryOf, kidsPulloverGeometryOf, validateKidsJacket, validateKidsPullover } from './validate';

export const KIDS_JACKET_NOTES = [...GARMENT_NOTES, 'note.kidsGauge', 'note.kidsSafety'];
export const KIDS_PULLOVER_NOTES = [...KIDS_JACKET_NOTES, 'note.kidsNeckSwatch'];

export function draftKidsPullover(input: GarmentInput, wording: GarmentWording = US_GARMENT_WORDING): GarmentDraft {
  return draftFamily(
    { id: KIDS_PULLOVER_ID, validate: validateKidsPullover, geometry: kidsPulloverGeometryOf, pieces: (geo) => kidsPulloverPieces(geo, wording), notes: KIDS_PULLOVER_NOTES, measurements: (geo) => ({ ...geo.m }) },
    input, wording,
  );
}

export function draftKidsJacket(input: GarmentInput, wording: GarmentWording = US_GARMENT_WORDING): GarmentDraft {
  return draftFamily(
    { id: KIDS_JACKET_ID, validate: validateKidsJacket, geometry: kidsJacketGeometryOf, pieces: (geo) => jacketPieces(geo, input), notes: KIDS_JACKET_NOTES, measurements: (geo) => ({ ...geo.body.m }), defaultFit: 'roomy' },
    input, wording,
  );
}
