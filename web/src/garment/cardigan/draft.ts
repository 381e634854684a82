/** The men's cardigan's draft: validation first, then every piece. */
import type { GarmentDraft, GarmentInput, GarmentWording } from '../model';
import { draftFamily } from '../family-draft';
import { US_GARMENT_WORDING } from '../wording';
import { GARMENT_NOTES } from '../jacket/draft';
import { CARDIGAN_ID } from './geometry';
import { cardiganPieces } from './pieces';
import { cardiganGeometryOf, validateCardigan } from './validate';

export function draftCardigan(input: GarmentInput, wording: GarmentWording = US_GARMENT_WORDING): GarmentDraft {
  const notes = [...GARMENT_NOTES, 'note.cardiganDraft', ...(input.size === '5X' ? ['note.cardigan5XYarn'] : [])];
  return draftFamily(
    { id: CARDIGAN_ID, validate: validateCardigan, geometry: cardiganGeometryOf, pieces: (geo) => cardiganPieces(geo, input), notes, measurements: (geo) => ({ ...geo.m }) },
    input, wording,
  );
}
