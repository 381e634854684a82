/** The women's varsity jacket's draft: the men's pieces on the women's geometry, with bust short rows. */
import { draftFamily } from '../family-draft';
import { RowCollapseError, type GarmentDraft, type GarmentInput, type GarmentPiece, type GarmentWording } from '../model';
import { US_GARMENT_WORDING } from '../wording';
import { GARMENT_NOTES, jacketPieces } from '../jacket/draft';
import { bustNoteValues, bustShapingOf, mirrorBustShaping } from './bust';
import { WOMENS_ID, type WomensGeometry } from './geometry';
import { cupOf, validateWomensJacket, womensGeometryOf } from './validate';

export const WOMENS_NOTES = [...GARMENT_NOTES, 'note.womensDraft'];

function womensPieces(geo: WomensGeometry, input: GarmentInput): GarmentPiece[] {
  const pieces = jacketPieces(geo, input);
  const left = pieces.find((p) => p.id === 'front_left')!;
  const right = pieces.find((p) => p.id === 'front_right')!;
  // The right front is the left worked the same way and turned over.
  right.noteCodes = right.noteCodes.map((n) => (n === 'note.mirror' ? 'note.womensMirror' : n));
  right.leftHanded = true;
  const shaping = bustShapingOf(geo, left, cupOf(input));
  if (shaping === 'invalid') throw new RowCollapseError('front_left');
  if (shaping) {
    for (const [piece, own] of [[left, shaping], [right, mirrorBustShaping(shaping, right.cols)]] as const) {
      piece.bustShaping = own;
      piece.landmarks.push({ id: 'bustShortRows', row: own.rowsAfter + 1 });
      piece.noteCodes.push('note.bustShortRows');
      piece.noteValues = { ...piece.noteValues, ...bustNoteValues(own) };
    }
  }
  return pieces;
}

export function draftWomensJacket(input: GarmentInput, wording: GarmentWording = US_GARMENT_WORDING): GarmentDraft {
  return draftFamily(
    { id: WOMENS_ID, validate: validateWomensJacket, geometry: womensGeometryOf, pieces: (geo) => womensPieces(geo, input), notes: WOMENS_NOTES, measurements: (geo) => ({ ...geo.womens }) },
    input, wording,
  );
}
