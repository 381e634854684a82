/** Options that add or split pieces, applied after any template's draft. */
import { DraftError, type GarmentDraft, type GarmentInput, type GarmentPiece, type GarmentWording, type SectionDef } from './model';
import { makeIssue } from './issues';
import { polylineLength, roundCount, roundTo, type Point } from './numeric';
import { buildPiece, rectangleRows } from './piece-builder';
import { US_GARMENT_WORDING } from './wording';

const MAX_BAND = 1000;

function addSection(draft: GarmentDraft, section: SectionDef): void {
  if (!draft.sections.some((s) => s.id === section.id)) draft.sections.push(section);
}

const optionError = (code: string, fields: string[], wording: GarmentWording, textCode?: string) => {
  const issue = makeIssue('error', { code, fields, ...(textCode ? { textCode } : {}) }, wording);
  return new DraftError(code, issue.message, fields, [issue]);
};

const swapSide = (id: string) => (id.endsWith('_left') ? `${id.slice(0, -5)}_right` : id.endsWith('_right') ? `${id.slice(0, -6)}_left` : id);

/** One sleeve of quantity 2 becomes a left and a right sleeve of quantity 1. */
export function separateRightSleeve(draft: GarmentDraft): void {
  const sleeves = draft.pieces.filter((p) => p.id === 'sleeve');
  if (sleeves.length !== 1 || draft.pieces.some((p) => p.id === 'sleeve_right')) return;
  const left = sleeves[0]!;
  const oldSection = left.section;
  const right: GarmentPiece = structuredClone(left);
  right.constructionDirection = structuredClone(left.constructionDirection);
  left.qty = 1;
  left.sleeveSide = 'left';
  Object.assign(right, {
    id: 'sleeve_right',
    qty: 1,
    sleeveSide: 'right',
    section: 'sleeves_right',
    notches: right.notches.map((n) => ({ ...n, meets: swapSide(n.meets) })),
    sectionByColumn: right.sectionByColumn.map((s) => (s === oldSection ? 'sleeves_right' : s)),
  });
  draft.pieces.splice(draft.pieces.indexOf(left) + 1, 0, right);
  addSection(draft, { id: 'sleeves_right', fallback: 'sleeves' });
}

/** Each sleeve coloured in a back face (its first half of columns) and a front face. */
export function sleeveBackFaces(draft: GarmentDraft, wording: GarmentWording): void {
  for (const p of draft.pieces) {
    if (p.id !== 'sleeve' && p.id !== 'sleeve_right') continue;
    if (p.cols < 2) throw optionError('sleeveFacesTooNarrow', ['sleeveBackFaces'], wording);
    const n = Math.floor(p.cols / 2);
    const back = p.id === 'sleeve_right' ? 'sleeves_right_back' : 'sleeves_back';
    p.sectionByColumn = p.sectionByColumn.map((s, c) => (c < n ? back : s));
    p.sleeveFaces = { back: [0, n], front: [n, p.cols] };
    if (!p.noteCodes.includes('note.sleeveFaces')) p.noteCodes.push('note.sleeveFaces');
    addSection(draft, { id: back, fallback: p.id === 'sleeve_right' ? 'sleeves_right' : 'sleeves' });
  }
}

const collarOf = (draft: GarmentDraft, wording: GarmentWording) => {
  const collar = draft.pieces.find((p) => p.id === 'collar');
  if (!collar) throw optionError('collarRequired', ['collar'], wording);
  return collar;
};

/** A plain copy of the collar to line it. */
export function separateCollarLining(draft: GarmentDraft, wording: GarmentWording): void {
  const collar = collarOf(draft, wording);
  if (draft.pieces.some((p) => p.id === 'collar_lining')) return;
  const lining: GarmentPiece = structuredClone(collar);
  lining.constructionDirection = structuredClone(collar.constructionDirection);
  lining.id = 'collar_lining';
  lining.section = 'collar_lining';
  lining.sectionByColumn = lining.sectionByColumn.map(() => 'collar_lining');
  delete lining.join;
  lining.noteCodes = [...lining.noteCodes.filter((n) => n !== 'note.stripes' && n !== 'note.joinOn' && n !== 'note.joinOnGather'), 'note.collarLining'];
  draft.pieces.splice(draft.pieces.indexOf(collar) + 1, 0, lining);
  addSection(draft, { id: 'collar_lining', fallback: 'collar' });
}

const nearestIndex = (pts: readonly Point[], to: Point) => {
  let best = 0;
  let bestD = Infinity;
  pts.forEach(([x, y], i) => {
    const d = (x - to[0]) * (x - to[0]) + (y - to[1]) * (y - to[1]);
    if (d < bestD) {
      bestD = d;
      best = i;
    }
  });
  return best;
};

/** A plain sideways band along the back neckline, between the high shoulder points. */
export function addBackNeckBand(draft: GarmentDraft, height: number, wording: GarmentWording): void {
  collarOf(draft, wording);
  const back = draft.pieces.find((p) => p.id === 'back');
  const invalid = () => optionError('backNeckBandInvalid', ['backNeckBand', 'gauge'], wording, 'backNeckBandLimits');
  if (!back || back.outline.length < 2) throw invalid();
  const length = back.finished.length_hps ?? 0;
  const halfNeck = (draft.finished.A ?? 0) / 2;
  const a = nearestIndex(back.outline, [halfNeck, length]);
  const b = nearestIndex(back.outline, [-halfNeck, length]);
  const m = polylineLength(back.outline.slice(Math.min(a, b), Math.max(a, b) + 1));
  const spi = draft.gauge.stitchesPer4in / 4;
  const rpi = draft.gauge.rowsPer4in / 4;
  const stitches = roundCount(height * spi);
  const rows = roundCount(m * rpi);
  const ok = (n: number) => Number.isFinite(n) && n >= 1 && n <= MAX_BAND;
  if (!(Number.isFinite(height) && height > 0 && ok(stitches) && ok(rows) && height < length)) throw invalid();
  const { piece } = buildPiece({ id: 'back_neck_band', section: 'back_neck_band', construction: 'band', worked: 'sideways', gauge: { ...draft.gauge }, rows: rectangleRows(stitches, rows) });
  piece.noteCodes = ['note.bandSideways', 'note.backNeckBand'];
  piece.matchPoints = { centreBack: roundTo(m / 2, 3), ends: 'back neckline high shoulder points' };
  piece.finished = { height, length: m };
  piece.counts = { stitches, rows };
  draft.pieces.push(piece);
  addSection(draft, { id: 'back_neck_band', fallback: 'collar' });
}

/** Applies the piece options of a request, in order. */
export function applyPieceOptions(draft: GarmentDraft, input: GarmentInput, wording: GarmentWording = US_GARMENT_WORDING): void {
  if (input.separateRightSleeve) separateRightSleeve(draft);
  if (input.sleeveBackFaces) sleeveBackFaces(draft, wording);
  if (input.separateCollarLining) separateCollarLining(draft, wording);
  if (input.backNeckBand) addBackNeckBand(draft, input.backNeckBand.height, wording);
  draft.pieceCount = draft.pieces.reduce((s, p) => s + p.qty, 0);
}
