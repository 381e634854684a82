/** The men's pullover's draft: validation first, then every piece. */
import type { GarmentDraft, GarmentInput, GarmentWording } from '../model';
import { draftFamily } from '../family-draft';
import { US_GARMENT_WORDING } from '../wording';
import { GARMENT_NOTES } from '../jacket/draft';
import { PULLOVER_ID } from './geometry';
import { pulloverPieces } from './pieces';
import { pulloverGeometryOf, validatePullover } from './validate';

export const PULLOVER_NOTES = [...GARMENT_NOTES, 'note.pulloverDraft'];

export function draftPullover(input: GarmentInput, wording: GarmentWording = US_GARMENT_WORDING): GarmentDraft {
  return draftFamily(
    { id: PULLOVER_ID, validate: validatePullover, geometry: pulloverGeometryOf, pieces: (geo) => pulloverPieces(geo, wording), notes: PULLOVER_NOTES, measurements: (geo) => ({ ...geo.m }) },
    input, wording,
  );
}
