/** The zip hoodie's pieces, row by row, from its geometry. */
import { sidewaysAt } from '../direction';
import type { GarmentInput, GarmentPiece, Run } from '../model';
import { distributeEvenly, roundHalfEven, roundTo } from '../numeric';
import { buildPiece, mirrorRows, rectangleRows } from '../piece-builder';
import { HOODIE_STYLE } from '../sizes';
import { sidewaysRibBand } from '../jacket/pieces';
import { HOODIE, countOf, ribRowsOf, type HoodieGeometry } from './geometry';
import { LETTERING_AREAS, letterPatches, type LetteringArea } from './lettering';

const round = roundHalfEven;

/** The fraction of the way up the raglan of body row r (1-based): 0 at and below the underarm. */
const raglanFraction = (geo: HoodieGeometry, r: number): number => Math.max(0, (r - (geo.bodyRows - geo.raglanRows)) / geo.raglanRows);

/** The back: straight to the underarm, then in along both raglan edges to the neck width. */
export function backRows(geo: HoodieGeometry): Run[][] {
  const W = geo.backStitches;
  const N = 2 * geo.frontNeckStitches;
  const left = Math.floor((W - N) / 2);
  const right = W - N - left;
  return Array.from({ length: geo.bodyRows }, (_, i): Run[] => {
    const t = raglanFraction(geo, i + 1);
    return [[round(t * left), W - round(t * right)]];
  });
}

/** The left front, centre front (the zip) at column 0: its side edge runs up the raglan to half the neck. */
export function leftFrontRows(geo: HoodieGeometry): Run[][] {
  const W = geo.frontStitches;
  const run = W - geo.frontNeckStitches;
  return Array.from({ length: geo.bodyRows }, (_, i): Run[] => [[0, W - round(raglanFraction(geo, i + 1) * run)]]);
}

/** The sleeve: out from the bottom to the bicep at the underarm, then in along the raglan to the sleeve top. */
export function sleeveRows(geo: HoodieGeometry): Run[][] {
  const { rpi } = geo.gauge;
  const B = geo.bicepStitches;
  const underarmRows = geo.sleeveRows - geo.capRows;
  const bottomInset = (B - geo.sleeveBottomStitches) / 2;
  const topInset = (B - geo.sleeveTopStitches) / 2;
  return Array.from({ length: geo.sleeveRows }, (_, i): Run[] => {
    const y = (i + 0.5) / rpi;
    const inset = i < underarmRows
      ? bottomInset * (1 - Math.min(1, y / (underarmRows / rpi)))
      : topInset * Math.min(1, (y - underarmRows / rpi) / (geo.capRows / rpi));
    const s = round(inset);
    return [[s, B - s]];
  });
}

/** Stitches of each hood-side row, bottom up: out from the base to the depth, then rounded over the crown. */
export function hoodSideCounts(geo: HoodieGeometry): number[] {
  const { spi, rpi } = geo.gauge;
  const o = countOf(geo.hood.height, rpi);
  const s = countOf(geo.hood.neckline / 2, spi);
  const c = countOf(geo.hood.depth, spi);
  const crown = Math.max(2, round(HOODIE.crownRatio * c));
  const bend = HOODIE.hoodBend;
  return Array.from({ length: o }, (_, k) => {
    const u = o > 1 ? k / (o - 1) : 0;
    const width = u <= bend ? s + ((c - s) * u) / bend : c - (c - crown) * ((u - bend) / (1 - bend)) ** 2;
    return Math.max(2, round(width));
  });
}

/** The hood's back-and-crown seam: along the row ends from the base, then across the crown. */
export function hoodSeamLength(geo: HoodieGeometry, counts: readonly number[]): number {
  const { spi, rpi } = geo.gauge;
  let length = 0;
  for (let k = 1; k < counts.length; k++) length += Math.hypot((counts[k]! - counts[k - 1]!) / spi, 1 / rpi);
  const crown = Math.max(2, round(HOODIE.crownRatio * countOf(geo.hood.depth, spi)));
  return length + crown / spi;
}

export interface MaskShape {
  /** Stitches across each row (the mask's height). */
  width: number;
  /** Full-width rows, the ones that join the front. */
  joinRows: number;
  rows: Run[][];
}

/**
 * The left mask, worked sideways from the front's neck: the first rows are full
 * width and join the front; the later ones start further in, shaping the chin
 * up to the fold stand. Rows that would keep no stitch end the piece.
 */
export function maskShape(geo: HoodieGeometry): MaskShape {
  const { spi, ribRpi } = geo.gauge;
  const v = countOf(geo.hood.maskHeight, spi);
  const y = countOf(geo.hood.maskNeckline / 2, ribRpi);
  const b = Math.max(1, Math.min(v - 1, round(HOODIE.maskStandRatio * v)));
  const S = Math.max(y + 1, round(HOODIE.maskRowsRatio * geo.hood.head * ribRpi));
  const T = (x: number) => (x <= b / v ? y : y + ((S - y) * (x - b / v)) / (1 - b / v));
  const rows: Run[][] = [];
  for (let t = 0; t < S; t++) {
    let start = 0;
    while (start < v && !(t + 0.5 <= T((start + 0.5) / v))) start++;
    if (start >= v) break;
    rows.push([[start, v]]);
  }
  return { width: v, joinRows: y, rows };
}

/** Which mask rows join the front's last row and how far each advances along it (−1: no join). */
export function maskAdvances(rows: readonly Run[][], frontStitches: number): number[] {
  const joining = rows.map((runs) => runs[0]![0] === 0);
  const count = joining.filter(Boolean).length;
  const steps = count > 1 ? distributeEvenly(frontStitches - 1, count - 1) : [];
  let k = 0;
  return joining.map((joins) => (joins ? (k++ === 0 ? 1 : steps[k - 2]!) : -1));
}

/** The cuff's columns across its height, coloured by the stripe fractions. */
export function cuffColumns(stitches: number): string[] {
  const { sections, fractions } = HOODIE.cuffStripes;
  return Array.from({ length: stitches }, (_, c) => {
    const at = (c + 0.5) / stitches;
    let sum = 0;
    for (let i = 0; i < fractions.length; i++) {
      sum += fractions[i]!;
      if (at <= sum + 1e-12) return sections[i]!;
    }
    return sections[sections.length - 1]!;
  });
}

function kangarooPieces(geo: HoodieGeometry): GarmentPiece[] {
  const { spi, rpi } = geo.gauge;
  const O = countOf(geo.pocketWidth, spi);
  const k = countOf(HOODIE.pocketHeight, rpi);
  const rows = Array.from({ length: k }, (_, t): Run[] => [[0, O - round(HOODIE.pocketSlant * O * Math.max(0, (t / k - HOODIE.pocketSlantFrom) / (1 - HOODIE.pocketSlantFrom)))]]);
  const finished = { width: roundTo(geo.pocketWidth, 3), height: HOODIE.pocketHeight, above_hem: HOODIE.pocketAboveHem, zip_clear_rows: HOODIE.pocketZipClearRows };
  const { piece: left } = buildPiece({ id: 'kangaroo_left', section: 'pockets', construction: 'shaped', worked: 'bottomUp', gauge: geo.gauge, rows });
  Object.assign(left, { finished, counts: { stitches: O, rows: k } });
  left.noteCodes = ['note.shaping'];
  const { piece: right } = buildPiece({ id: 'kangaroo_right', section: 'pockets', construction: 'shaped', worked: 'bottomUp', gauge: geo.gauge, rows: mirrorRows(rows, O) });
  Object.assign(right, { finished: { ...finished }, counts: { stitches: O, rows: k }, mirrorOf: 'kangaroo_left' });
  right.noteCodes = ['note.shaping', 'note.mirror'];
  return [left, right];
}

/** A plain band worked sideways and sewn on along its left edge (pocket edgings, zip plackets). */
function sideBand(geo: HoodieGeometry, spec: { id: string; qty: number; section: string; stitches: number; rows: number; note: string; length: number }): GarmentPiece {
  const { piece } = buildPiece({ id: spec.id, qty: spec.qty, section: spec.section, construction: 'band', worked: 'sideways', gauge: geo.gauge, rows: rectangleRows(spec.stitches, spec.rows) });
  piece.constructionDirection = { ...sidewaysAt('left', 'vertical'), railReverse: true };
  piece.finished = { length: roundTo(spec.length, 3) };
  piece.counts = { stitches: spec.stitches, rows: spec.rows };
  piece.noteCodes = ['note.bandSideways', spec.note];
  return piece;
}

function hoodPieces(geo: HoodieGeometry, fronts: { left: GarmentPiece; right: GarmentPiece }): GarmentPiece[] {
  const { spi, rpi } = geo.gauge;
  const counts = hoodSideCounts(geo);
  const finished = { height: roundTo(geo.hood.height, 3), depth: roundTo(geo.hood.depth, 3), back_crown_seam: roundTo(hoodSeamLength(geo, counts), 3) };
  const { piece: left } = buildPiece({ id: 'hood_left', section: 'hood', construction: 'shaped', worked: 'bottomUp', gauge: geo.gauge, rows: counts.map((c): Run[] => [[0, c]]) });
  Object.assign(left, { finished, counts: { base_sts: counts[0]!, rows: left.rows, depth_sts: Math.max(...counts), crown_sts: counts.at(-1)! } });
  left.noteCodes = ['note.shaping', 'note.hoodieHood'];
  const { piece: right } = buildPiece({ id: 'hood_right', section: 'hood', construction: 'shaped', worked: 'bottomUp', gauge: geo.gauge, rows: mirrorRows(left.profile, left.cols) });
  Object.assign(right, { finished: { ...finished }, counts: { ...left.counts }, mirrorOf: 'hood_left' });
  right.noteCodes = ['note.shaping', 'note.hoodieHood', 'note.mirror'];

  const ribGauge = { stitchesPer4in: geo.gauge.stitchesPer4in, rowsPer4in: geo.gauge.ribRowsPer4in };
  const shape = maskShape(geo);
  const mask = (id: string, rows: Run[][], front: GarmentPiece): GarmentPiece => {
    const { piece } = buildPiece({ id, section: 'mask', construction: 'band', worked: 'sideways', gauge: ribGauge, rows });
    piece.constructionDirection = sidewaysAt('bottom');
    piece.backLoopOnly = true;
    const edge = front.rowCounts[front.rows - 1]!;
    piece.frontNeckAttachment = { frontPieceId: front.id, edgeStitches: edge, advances: maskAdvances(piece.profile, edge) };
    piece.finished = { height: geo.hood.maskHeight, neckline: roundTo(geo.hood.maskNeckline / 2, 3) };
    piece.counts = { stitches: shape.width, rows: piece.rows, join_rows: shape.joinRows };
    piece.noteCodes = ['note.hoodieMaskSideways', 'note.backLoop', 'note.hoodieMask'];
    return piece;
  };
  const maskLeft = mask('mask_left', shape.rows, fronts.left);
  const maskRight = mask('mask_right', [...shape.rows].reverse(), fronts.right);
  maskRight.mirrorOf = 'mask_left';

  const borderStitches = countOf(HOODIE.hoodBorder, spi);
  const borderRows = countOf(2 * geo.hood.height, rpi);
  const { piece: border } = buildPiece({ id: 'hood_border', section: 'hood', construction: 'band', worked: 'sideways', gauge: geo.gauge, rows: rectangleRows(borderStitches, borderRows) });
  border.constructionDirection = sidewaysAt('bottom');
  border.finished = { width: HOODIE.hoodBorder, length: roundTo(2 * geo.hood.height, 3) };
  border.counts = { stitches: borderStitches, rows: borderRows };
  border.noteCodes = ['note.bandSideways', 'note.hoodieHoodBorder'];
  return [left, right, maskLeft, maskRight, border];
}

/** Every area's letter patches; validation has already refused texts that do not chart. */
export function letterPieces(geo: HoodieGeometry, input: GarmentInput): GarmentPiece[] {
  const out: GarmentPiece[] = [];
  for (const area of Object.keys(LETTERING_AREAS) as LetteringArea[]) {
    const text = input[LETTERING_AREAS[area].field];
    if (typeof text !== 'string' || text.length === 0) continue;
    const result = letterPatches(area, text, geo.gauge);
    if (!result.ok) continue;
    for (const patch of result.patches) {
      const fromBottom = [...patch.cells].reverse();
      const rows = fromBottom.map((cells): Run[] => {
        const runs: Run[] = [];
        cells.forEach((cell, c) => {
          if (cell === null) return;
          const last = runs[runs.length - 1];
          if (last && last[1] === c) last[1] = c + 1;
          else runs.push([c, c + 1]);
        });
        return runs;
      });
      const { piece } = buildPiece({ id: patch.id, section: 'letteringFill', construction: 'shaped', worked: 'bottomUp', gauge: geo.gauge, rows });
      // Cells outside the letter are no-stitch squares; they carry the fill's section only to keep the grid whole.
      piece.sectionByCell = fromBottom.map((cells) => cells.map((cell) => cell ?? 'letteringFill'));
      piece.sectionByColumn = new Array<string>(piece.cols).fill('letteringFill');
      piece.finished = { scale: result.scale };
      piece.counts = { cols: patch.cols, rows: patch.rows, area_col: patch.at[0], area_row: patch.at[1] };
      piece.matchPoints = { letter: { area, character: patch.character, position: patch.position, at: [...patch.at] } };
      piece.noteCodes = ['note.hoodieLettering', 'note.hoodieLetteringContour'];
      out.push(piece);
    }
  }
  return out;
}

export function hoodiePieces(geo: HoodieGeometry, input: GarmentInput): GarmentPiece[] {
  const { spi } = geo.gauge;
  const { piece: back } = buildPiece({ id: 'back', section: 'body', construction: 'shaped', worked: 'bottomUp', gauge: geo.gauge, rows: backRows(geo) });
  back.finished = { width: geo.bodyWidth, height: roundTo(geo.bodyRows / geo.gauge.rpi, 3), raglan_depth: geo.raglanDepth };
  back.counts = { base_sts: back.baseStitches, rows: back.rows, raglan_first_row: geo.bodyRows - geo.raglanRows + 1, neck_sts: back.rowCounts.at(-1)! };
  back.noteCodes = ['note.shaping'];
  const frontRows = leftFrontRows(geo);
  const { piece: left } = buildPiece({ id: 'front_left', section: 'body', construction: 'shaped', worked: 'bottomUp', gauge: geo.gauge, rows: frontRows });
  left.finished = { width: geo.bodyWidth / 2, height: roundTo(geo.bodyRows / geo.gauge.rpi, 3) };
  left.counts = { base_sts: left.baseStitches, rows: left.rows, raglan_first_row: back.counts.raglan_first_row!, neck_sts: left.rowCounts.at(-1)! };
  left.noteCodes = ['note.shaping'];
  const { piece: right } = buildPiece({ id: 'front_right', section: 'body', construction: 'shaped', worked: 'bottomUp', gauge: geo.gauge, rows: mirrorRows(frontRows, geo.frontStitches) });
  Object.assign(right, { finished: { ...left.finished }, counts: { ...left.counts }, mirrorOf: 'front_left' });
  right.noteCodes = ['note.shaping', 'note.mirror'];
  const { piece: sleeve } = buildPiece({ id: 'sleeve', qty: 2, section: 'sleeves', construction: 'shaped', worked: 'bottomUp', gauge: geo.gauge, rows: sleeveRows(geo) });
  sleeve.finished = { bicep: geo.bicep, bottom: geo.sleeveBottom, top: HOODIE_STYLE.sleeveTopWidth, cap_height: roundTo(geo.capRows / geo.gauge.rpi, 3) };
  sleeve.counts = { base_sts: sleeve.baseStitches, rows: sleeve.rows, bicep_sts: geo.bicepStitches, cap_first_row: geo.sleeveRows - geo.capRows + 1 };
  sleeve.noteCodes = ['note.shaping'];

  const hem = sidewaysRibBand(geo.gauge, {
    id: 'hem_rib', qty: 1, section: 'hem', stitches: geo.hemStitches, rows: ribRowsOf(geo.hemLength, geo.gauge), edge: back.baseStitches + 2 * left.baseStitches,
    height: HOODIE_STYLE.hem, length: geo.hemLength, attach: 'top',
  });
  const cuff = sidewaysRibBand(geo.gauge, {
    id: 'cuff', qty: 2, section: 'cuffs', stitches: geo.cuffStitches, rows: ribRowsOf(geo.cuffCircumference, geo.gauge), edge: sleeve.baseStitches,
    height: HOODIE_STYLE.cuff, length: geo.cuffCircumference, attach: 'top', columns: cuffColumns(geo.cuffStitches), striped: true,
  });
  cuff.constructionDirection = { ...cuff.constructionDirection, stitchesFrom: 'bottom' };
  cuff.noteCodes.push('note.ring');

  const edgingLength = Math.hypot(HOODIE.pocketSlant * geo.pocketWidth, (1 - HOODIE.pocketSlantFrom) * HOODIE.pocketHeight);
  const edging = sideBand(geo, { id: 'pocket_edging', qty: 2, section: 'stripeB', stitches: countOf(edgingLength, spi), rows: HOODIE.edgingRows, note: 'note.hoodiePocketEdge', length: edgingLength });
  const placket = sideBand(geo, { id: 'zip_placket', qty: 2, section: 'placket', stitches: countOf(geo.zipLength, spi), rows: HOODIE.placketRows, note: 'note.hoodieZip', length: geo.zipLength });

  return [back, left, right, sleeve, hem, cuff, ...hoodPieces(geo, { left, right }), ...kangarooPieces(geo), edging, placket, ...letterPieces(geo, input)];
}
