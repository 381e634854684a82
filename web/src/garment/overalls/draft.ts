/** The overalls' draft: validation first, then the legs and the rectangles. */
import type { GarmentDraft, GarmentInput, GarmentWording } from '../model';
import { draftFamily } from '../family-draft';
import type { LetterNames } from '../finished-fields';
import { US_GARMENT_WORDING } from '../wording';
import { overallsPieces } from './pieces';
import { overallsGeometryOf, validateOveralls } from './validate';

export const OVERALLS_NOTES = ['note.overallsGauge', 'note.rowSides', 'note.counts'];

const OVERALLS_LETTERS: LetterNames = {
  waist: ['waistCircumference', 'Waist circumference'],
  hip: ['hipCircumference', 'Hip circumference'],
};

export function draftOveralls(garmentId: string) {
  const validate = validateOveralls(garmentId);
  const geometry = overallsGeometryOf(garmentId);
  return (input: GarmentInput, wording: GarmentWording = US_GARMENT_WORDING): GarmentDraft =>
    draftFamily({ id: garmentId, validate, geometry, pieces: overallsPieces, notes: OVERALLS_NOTES, measurements: (geo) => ({ ...geo.m }), letters: OVERALLS_LETTERS }, input, wording);
}
