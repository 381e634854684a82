/** The ponchos' draft: validation first, then the panels or the circle. */
import type { GarmentDraft, GarmentInput, GarmentWording } from '../model';
import { draftFamily } from '../family-draft';
import type { LetterNames } from '../finished-fields';
import { US_GARMENT_WORDING } from '../wording';
import { ponchoKind } from './geometry';
import { ponchoPieces } from './pieces';
import { ponchoGeometryOf, validatePoncho } from './validate';

export const PONCHO_NOTES = ['note.ponchoDraft', 'note.counts'];

const RECTANGLE_LETTERS: LetterNames = {
  A: ['neckWidth', 'Neck width'], B: ['frontNeckDepth', 'Front neck depth'], C: ['backNeckDepth', 'Back neck depth'], D: ['shoulderWidth', 'Shoulder width'],
  E: ['panelWidth', 'Panel width'], F: ['backDrop', 'Back drop'], G: ['frontDrop', 'Front drop'], H: ['panelLength', 'Panel length'],
  J: ['shoulderOverhang', 'Shoulder overhang'], K: ['neckEdgeLength', 'Neck edge length'],
};
const CIRCLE_LETTERS: LetterNames = {
  A: ['neckCircumference', 'Neck circumference'], B: ['neckDiameter', 'Neck diameter'], C: ['neckbandHeight', 'Neckband height'], D: ['drop', 'Drop'],
  E: ['outerRadius', 'Outer radius'], F: ['diameter', 'Diameter'], G: ['hemCircumference', 'Hem circumference'], H: ['sideRise', 'Side rise'],
};

export function draftPoncho(garmentId: string) {
  const validate = validatePoncho(garmentId);
  const geometry = ponchoGeometryOf(garmentId);
  const circular = ponchoKind(garmentId).construction === 'circular';
  return (input: GarmentInput, wording: GarmentWording = US_GARMENT_WORDING): GarmentDraft => {
    const draft = draftFamily(
      {
        id: garmentId, validate, geometry, pieces: ponchoPieces, notes: PONCHO_NOTES, measurements: (geo) => ({ ...geo.m }),
        letters: circular ? CIRCLE_LETTERS : RECTANGLE_LETTERS, defaultFit: 'open',
      },
      input, wording,
    );
    draft.stitch = input.stitch ?? 'dc';
    return draft;
  };
}
