/** The children's pullover's draft: validation first, then every piece. */
import type { GarmentDraft, GarmentInput, GarmentWording } from '../model';
import { draftFamily } from '../family-draft';
import { US_GARMENT_WORDING } from '../wording';
import { GARMENT_NOTES } from '../jacket/draft';
import { KIDS_PULLOVER_ID } from './geometry';
import { kidsPulloverPieces } from './pieces';
import { kidsPulloverGeometryOf, validateKidsPullover } from './validate';

export const KIDS_PULLOVER_NOTES = [...GARMENT_NOTES, 'note.kidsGauge', 'note.kidsSafety', 'note.kidsNeckSwatch'];

export function draftKidsPullover(input: GarmentInput, wording: GarmentWording = US_GARMENT_WORDING): GarmentDraft {
  return draftFamily(
    { id: KIDS_PULLOVER_ID, validate: validateKidsPullover, geometry: kidsPulloverGeometryOf, pieces: (geo) => kidsPulloverPieces(geo, wording), notes: KIDS_PULLOVER_NOTES, measurements: (geo) => ({ ...geo.m }) },
    input, wording,
  );
}
