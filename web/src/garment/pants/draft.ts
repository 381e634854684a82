/** The lounge pants' draft: validation first, then the legs, casing, cuffs and the drawstring. */
import type { GarmentDraft, GarmentInput, GarmentWording } from '../model';
import { draftFamily } from '../family-draft';
import type { LetterNames } from '../finished-fields';
import { US_GARMENT_WORDING } from '../wording';
import { pantsPieces } from './pieces';
import { pantsGeometryOf, validatePants } from './validate';

export const PANTS_NOTES = ['note.pantsGauge', 'note.rowSides', 'note.counts'];

const PANTS_LETTERS: LetterNames = {
  A: ['waistCircumference', 'Waist on the elastic'],
  B: ['waistCircumferenceOpen', 'Waist, open casing'],
  C: ['hipCircumference', 'Hip circumference'],
  D: ['frontRise', 'Front rise'],
  E: ['backRise', 'Back rise'],
  F: ['thighCircumference', 'Thigh circumference'],
  G: ['kneeCircumference', 'Knee circumference'],
  H: ['cuffCircumference', 'Cuff circumference'],
  I_cuffed: ['inseamIncludingCuff', 'Inseam including cuff'],
  J: ['waistbandHeight', 'Waistband height'],
  K: ['cuffHeight', 'Cuff height'],
};

export function draftPants(garmentId: string) {
  const validate = validatePants(garmentId);
  const geometry = pantsGeometryOf(garmentId);
  return (input: GarmentInput, wording: GarmentWording = US_GARMENT_WORDING): GarmentDraft =>
    draftFamily(
      {
        id: garmentId, validate, geometry,
        pieces: (geo) => pantsPieces(geo, { drawstring: input.drawstring === true && garmentId === 'lounge-pants-adult', metadata: input.exportMetadata === true }),
        notes: PANTS_NOTES, measurements: (geo) => ({ ...geo.m }), letters: PANTS_LETTERS,
      },
      input, wording,
    );
}
