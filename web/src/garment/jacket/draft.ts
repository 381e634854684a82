/** The men's varsity jacket's draft: validation first, then every piece. */
import type { GarmentDraft, GarmentInput, GarmentPiece, GarmentWording } from '../model';
import { draftFamily } from '../family-draft';
import { US_GARMENT_WORDING } from '../wording';
import { JACKET_ID, type JacketGeometry } from './geometry';
import { draftBack, draftBands, draftFronts, draftSleeve } from './pieces';
import { geometryOf, validateJacket } from './validate';

export const GARMENT_NOTES = ['note.chTurn', 'note.rowSides', 'note.counts'];

/** All pieces of the jacket in draft order. */
export function jacketPieces(geo: JacketGeometry, input: GarmentInput): GarmentPiece[] {
  const back = draftBack(geo);
  const [left, right] = draftFronts(geo);
  const sleeve = draftSleeve(geo, geo.round);
  const bands = draftBands(geo, input, { backBase: back.baseStitches, frontBase: left.baseStitches, sleeveBase: sleeve.baseStitches });
  return [back, left, right, sleeve, ...bands];
}

export function draftJacket(input: GarmentInput, wording: GarmentWording = US_GARMENT_WORDING): GarmentDraft {
  return draftFamily(
    { id: JACKET_ID, validate: validateJacket, geometry: geometryOf, pieces: (geo) => jacketPieces(geo, input), notes: GARMENT_NOTES, measurements: (geo) => ({ ...geo.m }) },
    input, wording,
  );
}
