/** The zip hoodie's draft: validation first, then every piece. */
import type { GarmentDraft, GarmentInput, GarmentWording } from '../model';
import { draftFamily } from '../family-draft';
import { US_GARMENT_WORDING } from '../wording';
import { GARMENT_NOTES } from '../jacket/draft';
import { HOODIE_ID } from './geometry';
import { hoodiePieces } from './pieces';
import { hoodieGeometryOf, validateHoodie } from './validate';

export const HOODIE_NOTES = ['note.hoodieDraft', 'note.hoodieSafety', 'note.hoodieRights'] as const;

export function draftHoodie(input: GarmentInput, wording: GarmentWording = US_GARMENT_WORDING): GarmentDraft {
  return draftFamily(
    { id: HOODIE_ID, validate: validateHoodie, geometry: hoodieGeometryOf, pieces: (geo) => hoodiePieces(geo, input), notes: [...GARMENT_NOTES, ...HOODIE_NOTES], measurements: (geo) => ({ ...geo.m }) },
    input, wording,
  );
}
