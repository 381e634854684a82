/** The fit-and-flare dress's draft: validation first, then bodices, skirts and bands. */
import type { GarmentDraft, GarmentInput, GarmentWording } from '../model';
import { draftFamily } from '../family-draft';
import type { LetterNames } from '../finished-fields';
import { US_GARMENT_WORDING } from '../wording';
import { dressPieces } from './pieces';
import { dressGeometryOf, validateDress } from './validate';

export const DRESS_NOTES = ['note.dressGauge', 'note.rowSides', 'note.counts'];

const DRESS_LETTERS: LetterNames = {
  J: ['totalLength', 'Total length'],
  C: ['shoulderWidth', 'Shoulder width'],
};

export function draftDress(garmentId: string) {
  const validate = validateDress(garmentId);
  const geometry = dressGeometryOf(garmentId);
  return (input: GarmentInput, wording: GarmentWording = US_GARMENT_WORDING): GarmentDraft =>
    draftFamily(
      { id: garmentId, validate, geometry, pieces: (geo) => dressPieces(geo, input.cup), notes: DRESS_NOTES, measurements: (geo) => ({ ...geo.m }), letters: DRESS_LETTERS },
      input, wording,
    );
}
