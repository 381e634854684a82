/** The men's cardigan's pieces, row by row, from its geometry. */
import type { GarmentInput, GarmentPiece, Run } from '../model';
import { distributeEvenly, roundCount, roundHalfEven } from '../numeric';
import { buildPiece, mirrorRows } from '../piece-builder';
import { bodyHalfWidth, bodyLandmarks, draftBack, draftSleeve, halfRowsBelowTop, sampleY, sidewaysRibBand } from '../jacket/pieces';
import { CARDIGAN, type CardiganGeometry } from './geometry';

const round = roundCount;

/** The left front, centre front at column 0: the V's edge moves in linearly from its start to the neck. */
export function leftFrontRows(geo: CardiganGeometry): Run[][] {
  const { spi, rpi } = geo.gauge;
  const half = geo.band / 2;
  const base = round(geo.frontHem * spi);
  const neckHalf = geo.A2 - half;
  const rows: Run[][] = [];
  for (let r = 1; r <= geo.bodyRows; r++) {
    const m = base - round((geo.frontHem - (bodyHalfWidth(geo, sampleY(geo, r)) - half)) * spi);
    const depth = halfRowsBelowTop(geo, r) / 2 / rpi;
    const vDepth = geo.vRows / rpi;
    const g = depth < vDepth ? round(neckHalf * (1 - depth / vDepth) * spi) : 0;
    rows.push([[g, m]]);
  }
  return rows;
}

/** The last row whose side edge moved in by fewer than 3 stitches, less one: where the shoulder is measured from. */
function shoulderRow(rows: readonly Run[][]): number {
  let last = 1;
  for (let i = 1; i < rows.length; i++) {
    const below = rows[i - 1]!;
    const row = rows[i]!;
    if (below[below.length - 1]![1] - row[row.length - 1]![1] < 3) last = i + 1;
  }
  return Math.max(1, last - 1);
}

/**
 * Makes the back and front shoulders equal. The one farther from the drafted
 * shoulder width moves to the other (the back is kept on a tie): the front by
 * its last row's start, the back by the inner ends of its last row's runs.
 */
export function equalShoulders(geo: CardiganGeometry, back: Run[][], front: Run[][]): { back: Run[][]; front: Run[][]; shoulder: number } {
  const backBase = back[0]![0]![1] + back[0]![0]![0];
  const a = shoulderRow(front);
  const lastFront = front[front.length - 1]!;
  const frontShoulder = front[a - 1]![0]![1] - lastFront[0]![0];
  const lastBack = back[back.length - 1]!;
  const backShoulder = lastBack[0]![1] - back[a - 1]![0]![0];
  if (frontShoulder === backShoulder) return { back, front, shoulder: backShoulder };
  const drafted = (geo.C2 - geo.A2) * geo.gauge.spi;
  const moveFront = Math.abs(frontShoulder - drafted) > Math.abs(backShoulder - drafted) || Math.abs(frontShoulder - drafted) === Math.abs(backShoulder - drafted);
  if (moveFront) {
    const f = front.map((runs) => runs.map((run): Run => [run[0], run[1]]));
    const top = f[f.length - 1]![0]!;
    top[0] = front[a - 1]![0]![1] - backShoulder;
    return { back, front: f, shoulder: backShoulder };
  }
  const b = back.map((runs) => runs.map((run): Run => [run[0], run[1]]));
  const start = back[a - 1]![0]![0];
  const top = b[b.length - 1]!;
  top[0]![1] = start + frontShoulder;
  if (top.length === 2) top[1]![0] = backBase - (start + frontShoulder);
  return { back: b, front, shoulder: frontShoulder };
}

export interface CardiganBand {
  pickupSections: number[];
  holeStarts: number[];
  holeStitches: number;
  counts: number[];
}

/** The six-row band: pick-up sections, row counts, buttonholes. */
export function cardiganBandOf(geo: CardiganGeometry): { band: CardiganBand; buttons: number; straight: number; v: number; backNeck: number; total: number } {
  const spi = geo.gauge.spi;
  const straight = roundHalfEven(geo.frontEdge * spi);
  const v = roundHalfEven(geo.vEdge * spi);
  const backNeck = roundHalfEven(geo.backNeckLength * spi);
  const total = 2 * straight + 2 * v + backNeck;
  const half = Math.floor(backNeck / 2);
  const counts = [total, total - 2, total, total - 2, total, total - 2];
  const hole = CARDIGAN.holeStitches;
  const ends = CARDIGAN.buttonEnds;
  const buttons = Math.max(CARDIGAN.minButtons, roundHalfEven((geo.frontEdge - ends - ends) / CARDIGAN.buttonSpacing) + 1);
  const first = roundHalfEven(ends * spi - hole / 2);
  const last = Math.min(roundHalfEven((geo.frontEdge - ends) * spi - hole / 2), straight - 3 - hole);
  const holeStarts = [first];
  for (const stepBy of distributeEvenly(last - first, buttons - 1)) holeStarts.push(holeStarts[holeStarts.length - 1]! + stepBy);
  return { band: { pickupSections: [straight, v, half, backNeck - half, v, straight], holeStarts, holeStitches: hole, counts }, buttons, straight, v, backNeck, total };
}

function bandPiece(geo: CardiganGeometry): GarmentPiece {
  const { band, buttons, straight, v, backNeck, total } = cardiganBandOf(geo);
  const rows = band.counts.map((n): Run[] => [[0, n]]);
  const { piece } = buildPiece({ id: 'front_neck_band', section: 'frontBand', construction: 'band', worked: 'bottomUp', gauge: geo.gauge, rows, baseStitches: total });
  piece.cardiganBand = band;
  piece.counts = { pickup_sts: total, straight_each_side: straight, v_each_side: v, back_neck: backNeck, buttons };
  piece.finished = { width: CARDIGAN.band, buttons };
  let sum = 0;
  piece.matchPoints = { markers: band.pickupSections.map((n) => (sum += n)) };
  piece.noteCodes = ['note.cardiganBand'];
  return piece;
}

function pocketPiece(geo: CardiganGeometry): GarmentPiece {
  const { spi, rpi, ribRpi } = geo.gauge;
  const stitches = round(geo.pocketWidth * spi);
  const bodyRows = round((geo.pocketHeight - CARDIGAN.pocketBand) * rpi);
  const bandRows = round(CARDIGAN.pocketBand * ribRpi);
  const rows = Array.from({ length: bodyRows + bandRows }, (): Run[] => [[0, stitches]]);
  const { piece } = buildPiece({ id: 'patch_pocket', qty: 2, section: 'pockets', construction: 'shaped', worked: 'bottomUp', gauge: geo.gauge, rows });
  piece.backLoopFromRow = bodyRows + 1;
  piece.finished = { width: geo.pocketWidth, height: geo.pocketHeight, above_rib: CARDIGAN.pocketAboveRib, from_front_edge: pocketEdge(geo) };
  piece.counts = { stitches, rows: piece.rows, band_from_row: bodyRows + 1 };
  piece.noteCodes = ['note.cardiganPocket'];
  return piece;
}

/** Where the pocket's edge sits, in inches from the front edge. */
export const pocketEdge = (geo: CardiganGeometry): number => ((geo.E2 - geo.pocketWidth) * 2) / 3 - geo.band / 2;

export function cardiganPieces(geo: CardiganGeometry, input: GarmentInput): GarmentPiece[] {
  const drafted = draftBack(geo);
  const shoulders = equalShoulders(geo, drafted.profile, leftFrontRows(geo));
  const frontBase = round(geo.frontHem * geo.gauge.spi);
  const { piece: back } = buildPiece({ id: 'back', section: 'body', construction: 'shaped', worked: 'bottomUp', gauge: geo.gauge, rows: shoulders.back, baseStitches: drafted.baseStitches });
  Object.assign(back, { notches: drafted.notches, landmarks: drafted.landmarks, parts: drafted.parts, outline: drafted.outline, finished: drafted.finished, noteCodes: drafted.noteCodes });
  back.counts = { ...drafted.counts, shoulder_sts: shoulders.shoulder };
  const { piece: left } = buildPiece({ id: 'front_left', section: 'body', construction: 'shaped', worked: 'bottomUp', gauge: geo.gauge, rows: shoulders.front, baseStitches: frontBase });
  left.landmarks = bodyLandmarks(geo);
  left.counts = { base_sts: frontBase, rows: left.rows, v_first_row: geo.bodyRows - geo.vRows + 1 };
  left.finished = { width_hem: geo.frontHem, length_hps: geo.yHps, front_edge: geo.yV, v_depth: geo.vRows / geo.gauge.rpi };
  left.noteCodes = ['note.shaping', 'note.cardiganLeft'];
  const { piece: right } = buildPiece({ id: 'front_right', section: 'body', construction: 'shaped', worked: 'bottomUp', gauge: geo.gauge, rows: mirrorRows(left.profile, left.cols), baseStitches: frontBase });
  Object.assign(right, { landmarks: left.landmarks.map((l) => ({ ...l })), counts: { ...left.counts }, finished: { ...left.finished }, mirrorOf: 'front_left' });
  right.noteCodes = ['note.shaping', 'note.cardiganRight'];
  const sleeve = draftSleeve(geo, round);
  const hemLength = 2 * geo.fin.F!;
  const ribRows = (length: number) => 2 * round((length * geo.gauge.ribRpi) / 2);
  const ribStitches = (height: number) => round(height * geo.gauge.spi);
  const hem = sidewaysRibBand(geo.gauge, {
    id: 'hem_rib', qty: 1, section: 'hem', stitches: ribStitches(CARDIGAN.hem), rows: ribRows(hemLength), edge: back.baseStitches + 2 * frontBase, height: CARDIGAN.hem, length: hemLength, attach: 'top',
  });
  const cuff = sidewaysRibBand(geo.gauge, {
    id: 'cuff', qty: 2, section: 'cuffs', stitches: ribStitches(CARDIGAN.cuff), rows: ribRows(geo.cuffCircumference), edge: sleeve.baseStitches, height: CARDIGAN.cuff, length: geo.cuffCircumference, attach: 'top',
  });
  cuff.noteCodes.push('note.ring');
  const pieces = [back, left, right, sleeve, hem, cuff, bandPiece(geo)];
  if (input.pockets !== false) pieces.push(pocketPiece(geo));
  return pieces;
}
