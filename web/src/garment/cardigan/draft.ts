/** The men's cardigan's draft: validation first, then every piece. */
import type { GarmentDraft, GarmentInput, GarmentWording } from '../model';
import { draftFamily } from '../family-draft';
import { US_GARMENT_WORDING } from '../wording';
import { GARMENT_NOTES } from '../jacket/draft';
import { CARDIGAN_ID, HOOD_CARDIGAN_ID } from './geometry';
import { cardiganPieces } from './pieces';
import { cardiganGeometryOf, hoodCardiganGeometryOf, validateCardigan, validateHoodCardigan } from './validate';

export function draftCardigan(input: GarmentInput, wording: GarmentWording = US_GARMENT_WORDING): GarmentDraft {
  const notes = [...GARMENT_NOTES, 'note.cardiganDraft', ...(input.size === '5X' ? ['note.cardigan5XYarn'] : [])];
  return draftFamily(
    { id: CARDIGAN_ID, validate: validateCardigan, geometry: cardiganGeometryOf, pieces: (geo) => cardiganPieces(geo, input), notes, measurements: (geo) => ({ ...geo.m }) },
    input, wording,
  );
}

export function draftHoodCardigan(input: GarmentInput, wording: GarmentWording = US_GARMENT_WORDING): GarmentDraft {
  const notes = [...GARMENT_NOTES, 'note.cardiganDraft', 'note.hoodDraft', ...(input.size === '5X' ? ['note.cardigan5XYarn'] : [])];
  return draftFamily(
    {
      id: HOOD_CARDIGAN_ID, validate: validateHoodCardigan, geometry: hoodCardiganGeometryOf, pieces: (geo) => cardiganPieces(geo, input), notes,
      measurements: (geo) => ({ ...geo.m, head: geo.hood!.head, crownToNeck: geo.hood!.crownToNeck }),
    },
    input, wording,
  );
}
