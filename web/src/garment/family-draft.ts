/** The draft every shaped family makes the same way: validation first, then the pieces from one geometry. */
import { CATALOGUE } from './catalogue';
import { measurementFields, type LetterNames } from './finished-fields';
import { makeIssue } from './issues';
import { DraftError, RowCollapseError, type FinishedRecord, type GarmentDraft, type GarmentInput, type GarmentPiece, type GarmentWording, type ValidationAnswer } from './model';

export interface FamilyGeometry {
  gauge: { stitchesPer4in: number; rowsPer4in: number; ribRowsPer4in: number };
  fin: FinishedRecord;
}

export interface FamilyDraftSpec<G extends FamilyGeometry> {
  id: string;
  validate(input: GarmentInput, wording: GarmentWording): ValidationAnswer;
  geometry(input: GarmentInput): G;
  pieces(geo: G): GarmentPiece[];
  notes: readonly string[];
  measurements(geo: G): Record<string, number>;
  /** The fit a request without one drafts at. */
  defaultFit?: string;
  /** The family's own names for its finished letters. */
  letters?: LetterNames;
  /** Keep only the sections the pieces use. */
  sectionsOfPiecesOnly?: boolean;
}

/** Throws the first validation error with the whole list; a row with no stitches becomes `rowsCollapse`. */
export function draftFamily<G extends FamilyGeometry>(spec: FamilyDraftSpec<G>, input: GarmentInput, wording: GarmentWording): GarmentDraft {
  const entry = CATALOGUE.find((c) => c.id === spec.id)!;
  const answer = spec.validate(input, wording);
  const first = answer.errors[0];
  if (first) throw new DraftError(first.code, first.message, first.fields, answer.errors);
  const geo = spec.geometry(input);
  let pieces: GarmentPiece[];
  try {
    pieces = spec.pieces(geo);
  } catch (e) {
    if (!(e instanceof RowCollapseError)) throw e;
    const issue = makeIssue('error', { code: 'rowsCollapse', fields: ['armholeDepth', 'crossBack'], params: { piece: wording.text(`piece.${e.pieceId}`) } }, wording);
    throw new DraftError('rowsCollapse', issue.message, issue.fields, [issue]);
  }
  const draft: GarmentDraft = {
    garmentId: spec.id,
    shape: entry.shape,
    size: input.size,
    fit: input.fit ?? spec.defaultFit ?? 'classic',
    stitch: input.stitch ?? 'sc',
    status: 'draft',
    gauge: { stitchesPer4in: geo.gauge.stitchesPer4in, rowsPer4in: geo.gauge.rowsPer4in },
    ribGauge: { stitchesPer4in: geo.gauge.stitchesPer4in, rowsPer4in: geo.gauge.ribRowsPer4in },
    finished: { ...geo.fin },
    pieces,
    pieceCount: pieces.reduce((s, p) => s + p.qty, 0),
    sections: entry.sections.filter((s) => !spec.sectionsOfPiecesOnly || pieces.some((p) => p.section === s.id)).map((s) => ({ ...s })),
    warnings: answer.warnings,
    noteCodes: [...spec.notes],
    measurements: spec.measurements(geo),
  };
  if (input.exportMetadata) draft.measurementFields = measurementFields(draft.finished, spec.letters);
  return draft;
}
