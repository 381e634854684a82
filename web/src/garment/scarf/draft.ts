/** The scarves' draft: validation first, then the one rectangle with its zones and fringe. */
import type { GarmentDraft, GarmentInput, GarmentWording } from '../model';
import { draftFamily } from '../family-draft';
import type { LetterNames } from '../finished-fields';
import { GARMENT_NOTES } from '../jacket/draft';
import type { ScarfKind } from '../sizes';
import { US_GARMENT_WORDING } from '../wording';
import { scarfPieces } from './pieces';
import { scarfGeometryOf, validateScarf } from './validate';

export const SCARF_NOTES = ['note.terms', ...GARMENT_NOTES, 'note.scarfSample', 'note.scarfSafety'];

const SCARF_LETTERS: LetterNames = {
  A: ['width', 'Width'], B: ['length', 'Length'], C: ['fringeLength', 'Fringe length'], D: ['lengthIncludingFringe', 'Length including fringe'],
  E: ['length', 'Length'], F: ['sideBorderWidth', 'Side border width'], G: ['endBorderLength', 'End border length'], H: ['endDesignLength', 'End design length'],
};

export function draftScarf(kind: ScarfKind) {
  const validate = validateScarf(kind);
  const geometry = scarfGeometryOf(kind);
  return (input: GarmentInput, wording: GarmentWording = US_GARMENT_WORDING): GarmentDraft =>
    draftFamily(
      {
        id: kind, validate, geometry, pieces: (geo) => scarfPieces(geo, input.exportMetadata === true), notes: SCARF_NOTES, letters: SCARF_LETTERS,
        measurements: (geo) => ({
          ...geo.m, fringe: geo.fringe?.length ?? 0, tassels: geo.fringe && geo.fringe.length > 0 ? geo.fringe.positions.length : 0,
          cutStrand: geo.fringe && geo.fringe.length > 0 ? geo.fringe.cutStrand : 0, fringeYards: geo.fringe && geo.fringe.length > 0 ? geo.fringe.yards : 0,
        }),
      },
      input, wording,
    );
}
