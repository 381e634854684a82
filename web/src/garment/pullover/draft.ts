/** The men's pullover's draft: validation first, then every piece. */
import { CATALOGUE } from '../catalogue';
import { measurementFields } from '../finished-fields';
import { makeIssue } from '../issues';
import { DraftError, RowCollapseError, type GarmentDraft, type GarmentInput, type GarmentPiece, type GarmentWording } from '../model';
import { US_GARMENT_WORDING } from '../wording';
import { GARMENT_NOTES } from '../jacket/draft';
import { PULLOVER_ID } from './geometry';
import { pulloverPieces } from './pieces';
import { pulloverGeometryOf, validatePullover } from './validate';

const ENTRY = CATALOGUE.find((c) => c.id === PULLOVER_ID)!;
export const PULLOVER_NOTES = [...GARMENT_NOTES, 'note.pulloverDraft'];

export function draftPullover(input: GarmentInput, wording: GarmentWording = US_GARMENT_WORDING): GarmentDraft {
  const answer = validatePullover(input, wording);
  const first = answer.errors[0];
  if (first) throw new DraftError(first.code, first.message, first.fields, answer.errors);
  const geo = pulloverGeometryOf(input);
  let pieces: GarmentPiece[];
  try {
    pieces = pulloverPieces(geo, wording);
  } catch (e) {
    if (!(e instanceof RowCollapseError)) throw e;
    const issue = makeIssue('error', { code: 'rowsCollapse', fields: ['armholeDepth', 'crossBack'], params: { piece: wording.text(`piece.${e.pieceId}`) } }, wording);
    throw new DraftError('rowsCollapse', issue.message, issue.fields, [issue]);
  }
  const draft: GarmentDraft = {
    garmentId: PULLOVER_ID,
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
    noteCodes: [...PULLOVER_NOTES],
    measurements: { ...geo.m },
  };
  if (input.exportMetadata) draft.measurementFields = measurementFields(draft.finished);
  return draft;
}
