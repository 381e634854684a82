/** The skirts' draft: validation first, then the panels, tiers and waistband. */
import type { GarmentDraft, GarmentInput, GarmentWording } from '../model';
import { draftFamily } from '../family-draft';
import { US_GARMENT_WORDING } from '../wording';
import { skirtPieces } from './pieces';
import { skirtGeometryOf, validateSkirt } from './validate';

export const SKIRT_NOTES = ['note.skirtGauge', 'note.rowSides', 'note.counts'];

export function draftSkirt(garmentId: string) {
  const validate = validateSkirt(garmentId);
  const geometry = skirtGeometryOf(garmentId);
  return (input: GarmentInput, wording: GarmentWording = US_GARMENT_WORDING): GarmentDraft =>
    draftFamily({ id: garmentId, validate, geometry, pieces: skirtPieces, notes: SKIRT_NOTES, measurements: (geo) => ({ ...geo.m }) }, input, wording);
}
