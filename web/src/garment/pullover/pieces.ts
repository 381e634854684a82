/** The men's pullover's pieces, row by row, from its geometry. */
import type { GarmentPiece, GarmentWording, Run } from '../model';
import { clamp, roundHalfUp, roundTo } from '../numeric';
import { buildPiece } from '../piece-builder';
import { notchPoints } from '../jacket/geometry';
import { backOutline, bodyHalfWidth, bodyLandmarks, draftSleeve, halfRowsBelowTop, mid, notchAt, sampleY, sidewaysRibBand } from '../jacket/pieces';
import { PULLOVER, bandRows, type PulloverGeometry } from './geometry';

const round = roundHalfUp;

/** Stitches across a panel: half the body. */
export const panelBase = (geo: PulloverGeometry): number => round(2 * geo.E2 * geo.gauge.spi);

/**
 * One panel's rows: a centred run per row, split by the neck (an ellipse of the
 * given drop) and always split on the last row at the neck's half width.
 */
export function panelRows(geo: PulloverGeometry, neckRows: number, neckDrop: number): Run[][] {
  const { spi, rpi } = geo.gauge;
  const base = panelBase(geo);
  const rows: Run[][] = [];
  for (let r = 1; r <= geo.bodyRows; r++) {
    const l = round((geo.E2 - bodyHalfWidth(geo, sampleY(geo, r))) * spi);
    const halfRows = halfRowsBelowTop(geo, r);
    let neckHalf: number | null = null;
    if (r === geo.bodyRows) neckHalf = geo.A2;
    else if (halfRows < 2 * neckRows) {
      const ratio = halfRows / 2 / rpi / neckDrop;
      neckHalf = geo.A2 * Math.sqrt(1 - ratio * ratio);
    }
    if (neckHalf === null) {
      rows.push([[l, base - l]]);
      continue;
    }
    const k = round(base / 2 - neckHalf * spi);
    rows.push(base - k > k ? [[l, k], [base - k, base - l]] : [[l, base - l]]);
  }
  return rows;
}

function panel(geo: PulloverGeometry, id: 'back' | 'front'): GarmentPiece {
  const back = id === 'back';
  const neckRows = back ? PULLOVER.backNeckRows : geo.frontNeckRows;
  const neckDrop = back ? geo.backNeckDrop : geo.frontNeckDrop;
  const base = panelBase(geo);
  const { piece } = buildPiece({ id, section: 'body', construction: 'shaped', worked: 'bottomUp', gauge: geo.gauge, rows: panelRows(geo, neckRows, neckDrop), baseStitches: base });
  const centre = piece.cols / 2;
  const notch = notchPoints(geo);
  const spec = back
    ? { ids: ['armhole_back_left', 'armhole_back_right'], kind: 'double' as const, meets: 'cap_back' }
    : { ids: ['armhole_front_left', 'armhole_front_right'], kind: 'single' as const, meets: 'cap_front' };
  piece.notches = [
    notchAt(geo, piece, centre, { id: spec.ids[0]!, kind: spec.kind, at: [-notch.body[0], notch.body[1]], meets: spec.meets, seamDistanceFromUnderarm: roundTo(notch.distance, 3) }),
    notchAt(geo, piece, centre, { id: spec.ids[1]!, kind: spec.kind, at: notch.body, meets: spec.meets, seamDistanceFromUnderarm: roundTo(notch.distance, 3) }),
  ];
  piece.landmarks = bodyLandmarks(geo);
  const top = piece.profile[piece.rows - 1]!;
  if (top.length === 2) piece.parts = [{ id: 'leftShoulder', row: piece.rows, col: mid(top[0]!) }, { id: 'rightShoulder', row: piece.rows, col: mid(top[1]!) }];
  piece.outline = backOutline(geo, back ? geo.backArc : geo.frontArc);
  const chestRow = clamp(round((geo.yUa - 1) * geo.gauge.rpi), 1, piece.rows);
  piece.finished = {
    width_hem: 2 * geo.E2, width_chest: 2 * geo.D2, width_shoulder: 2 * geo.C2, length_hps: geo.yHps, side_seam: geo.yUa, armhole_depth_vertical: geo.ahd,
    armhole_curve_length: roundTo(geo.armholeSeam, 3), shoulder_slope: geo.yHps - geo.ySp, [back ? 'back_neck_drop' : 'front_neck_drop']: neckDrop,
  };
  piece.counts = { base_sts: base, rows: piece.rows, chest_sts: piece.rowCounts[chestRow - 1]! };
  piece.noteCodes = ['note.shaping', 'note.pulloverNeckSplit'];
  return piece;
}

export function draftBands(geo: PulloverGeometry, wording: GarmentWording, edges: { backBase: number; sleeveBase: number }): GarmentPiece[] {
  const rows = bandRows(geo);
  const hem = sidewaysRibBand(geo.gauge, {
    id: 'hem_rib', qty: 2, section: 'hem', stitches: PULLOVER.hemStitches, rows: rows.hem_rib, edge: edges.backBase, height: geo.hemHeight, length: PULLOVER.bandRatio * 2 * geo.E2, attach: 'top',
  });
  hem.matchPoints = { ends: wording.text('match.hemEnds'), centre: wording.text('match.hemCentre') };
  const cuff = sidewaysRibBand(geo.gauge, {
    id: 'cuff', qty: 2, section: 'cuffs', stitches: PULLOVER.cuffStitches, rows: rows.cuff, edge: edges.sleeveBase, height: geo.cuffHeight, length: geo.cuffCircumference, attach: 'top',
  });
  cuff.noteCodes.push('note.ring');
  cuff.matchPoints = { seam: wording.text('match.cuffSeam') };
  const neckband = sidewaysRibBand(geo.gauge, {
    id: 'neckband', qty: 1, section: 'neckband', stitches: PULLOVER.neckbandStitches, rows: rows.neckband, edge: round(geo.neckSeam * geo.gauge.spi), height: geo.neckbandHeight, length: geo.neckbandLength,
  });
  neckband.noteCodes.push('note.ring');
  const r = PULLOVER.bandRatio;
  neckband.matchPoints = {
    centreBack: 0,
    rightShoulder: roundTo(r * geo.backArcLength, 3),
    centreFront: roundTo(r * (geo.backArcLength + geo.frontArcLength), 3),
    leftShoulder: roundTo(r * (geo.backArcLength + 2 * geo.frontArcLength), 3),
  };
  return [hem, cuff, neckband];
}

/** All pieces of the pullover in draft order. */
export function pulloverPieces(geo: PulloverGeometry, wording: GarmentWording): GarmentPiece[] {
  const back = panel(geo, 'back');
  const front = panel(geo, 'front');
  const sleeve = draftSleeve(geo, round);
  return [back, front, sleeve, ...draftBands(geo, wording, { backBase: back.baseStitches, sleeveBase: sleeve.baseStitches })];
}

