/** The hats' draft: validation first, then the body with its brim or its earflaps and edge round. */
import type { GarmentDraft, GarmentInput, GarmentWording } from '../model';
import { draftFamily } from '../family-draft';
import type { LetterNames } from '../finished-fields';
import { US_GARMENT_WORDING } from '../wording';
import { hatPieces } from './pieces';
import { hatGeometryOf, validateHat } from './validate';

export const HAT_NOTES = ['note.hatSwatch', 'note.hatYarn'];

const HAT_LETTERS: LetterNames = {
  A: ['bodyHeadCircumference', 'Body head circumference', true],
  B: ['headCircumference', 'Head circumference'],
  C: ['height', 'Height'],
  D: ['brimHeight', 'Brim height'],
  E: ['brimLength', 'Brim length'],
  F: ['crownDiameter', 'Crown diameter'],
  G: ['crownRounds', 'Crown rounds', true],
  H: ['slouchAllowance', 'Slouch allowance'],
  I: ['earflapLength', 'Earflap length'],
  J: ['earflapWidth', 'Earflap width'],
};

export function draftHat(garmentId: string) {
  const validate = validateHat(garmentId);
  const geometry = hatGeometryOf(garmentId);
  return (input: GarmentInput, wording: GarmentWording = US_GARMENT_WORDING): GarmentDraft =>
    draftFamily(
      {
        id: garmentId, validate, geometry, pieces: hatPieces, notes: HAT_NOTES, measurements: (geo) => ({ headCircumference: geo.request.head }),
        letters: HAT_LETTERS, sectionsOfPiecesOnly: true,
      },
      input, wording,
    );
}
