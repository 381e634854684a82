/** The men's varsity jacket's draft: validation first, then every piece. */
import { DraftError, RowCollapseError, type GarmentDraft, type GarmentInput, type GarmentPiece, type GarmentWording } from '../model';
import { makeIssue } from '../issues';
import { CATALOGUE } from '../catalogue';
import { US_GARMENT_WORDING } from '../wording';
import { measurementFields } from '../finished-fields';
import { JACKET_ID, type JacketGeometry } from './geometry';
import { draftBack, draftBands, draftFronts, draftSleeve } from './pieces';
import { geometryOf, validateJacket } from './validate';

const ENTRY = CATALOGUE.find((c) => c.id === JACKET_ID)!;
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
  const answer = validateJacket(input, wording);
  const first = answer.errors[0];
  if (first) throw new DraftError(first.code, first.message, first.fields, answer.errors);
  const geo = geometryOf(input);
  let pieces: GarmentPiece[];
  try {
    pieces = jacketPieces(geo, input);
  } catch (e) {
    if (!(e instanceof RowCollapseError)) throw e;
    const issue = makeIssue('error', { code: 'rowsCollapse', fields: ['armholeDepth', 'crossBack'], params: { piece: wording.text(`piece.${e.pieceId}`) } }, wording);
    throw new DraftError('rowsCollapse', issue.message, issue.fields, [issue]);
  }
  const draft: GarmentDraft = {
    garmentId: JACKET_ID,
    shape: ENTRY.shape,
    size: input.size,
    fit: input.fit ?? 'classic',
    stitch: input.stitch ?? 'sc',
    status: 'draft',
    gauge: { stitchesPer4in: geo.gauge.stitchesPer4in, rowsPer4in: geo.gauge.rowsPer4in },
    ribGauge: { stitchesPer4in: geo.gauge.stitchesPer4in, rowsPer4in: geo.gauge.ribRowsPer4in },
    finished: { ...geo.fin },
    pieces,
    pieceCount: pieces.reduce((s, p) => s + p.qty, 0),
    sections: ENTRY.sections.map((s) => ({ ...s })),
    warnings: answer.warnings,
    noteCodes: [...GARMENT_NOTES],
    measurements: { ...geo.m },
  };
  if (input.exportMetadata) draft.measurementFields = measurementFields(draft.finished);
  return draft;
}
