/** The women's varsity jacket's draft: the men's pieces on the women's geometry, with bust short rows. */
import { CATALOGUE } from '../catalogue';
import { measurementFields } from '../finished-fields';
import { makeIssue } from '../issues';
import { DraftError, RowCollapseError, type GarmentDraft, type GarmentInput, type GarmentPiece, type GarmentWording } from '../model';
import { US_GARMENT_WORDING } from '../wording';
import { GARMENT_NOTES, jacketPieces } from '../jacket/draft';
import { bustNoteValues, bustShapingOf, mirrorBustShaping } from './bust';
import { WOMENS_ID, type WomensGeometry } from './geometry';
import { cupOf, validateWomensJacket, womensGeometryOf } from './validate';

const ENTRY = CATALOGUE.find((c) => c.id === WOMENS_ID)!;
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
  const answer = validateWomensJacket(input, wording);
  const first = answer.errors[0];
  if (first) throw new DraftError(first.code, first.message, first.fields, answer.errors);
  const geo = womensGeometryOf(input);
  let pieces: GarmentPiece[];
  try {
    pieces = womensPieces(geo, input);
  } catch (e) {
    if (!(e instanceof RowCollapseError)) throw e;
    const issue = makeIssue('error', { code: 'rowsCollapse', fields: ['armholeDepth', 'crossBack'], params: { piece: wording.text(`piece.${e.pieceId}`) } }, wording);
    throw new DraftError('rowsCollapse', issue.message, issue.fields, [issue]);
  }
  const draft: GarmentDraft = {
    garmentId: WOMENS_ID,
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
    noteCodes: [...WOMENS_NOTES],
    measurements: { ...geo.womens },
  };
  if (input.exportMetadata) draft.measurementFields = measurementFields(draft.finished);
  return draft;
}
