/** The children's pullover's pieces, row by row, from its geometry. */
import type { GarmentPiece, GarmentWording } from '../model';
import { clamp, roundHalfUpTolerant, roundTo } from '../numeric';
import { buildPiece } from '../piece-builder';
import { notchPoints } from '../jacket/geometry';
import { backOutline, bodyLandmarks, draftSleeve, mid, notchAt, sidewaysRibBand } from '../jacket/pieces';
import { panelBase, panelRows } from '../pullover/pieces';
import { KIDS_BLOCKS } from '../sizes';
import { kidsRibRows, type KidsGeometry } from './geometry';

const round = roundHalfUpTolerant;

/** Stitches across a panel: half the body. */
export const kidsPanelBase = (geo: KidsGeometry): number => panelBase(geo, round);

function panel(geo: KidsGeometry, id: 'back' | 'front'): GarmentPiece {
  const back = id === 'back';
  const neck = geo.neck;
  const shape = { ...geo, A2: (back ? neck.backWidth : neck.frontWidth) / 2 };
  const neckRows = back ? KIDS_BLOCKS.pullover.backNeckRows : neck.frontNeckRows;
  const neckDrop = back ? geo.backNeckDrop : neck.frontDrop;
  const base = kidsPanelBase(geo);
  const { piece } = buildPiece({ id, section: 'body', construction: 'shaped', worked: 'bottomUp', gauge: geo.gauge, rows: panelRows(shape, neckRows, neckDrop, round), baseStitches: base });
  const centre = piece.cols / 2;
  const notch = notchPoints(geo);
  const spec = back
    ? { ids: ['armhole_back_left', 'armhole_back_right'], kind: 'double' as const, meets: 'cap_back' }
    : { ids: ['armhole_front_left', 'armhole_front_right'], kind: 'single' as const, meets: 'cap_front' };
  piece.notches = spec.ids.map((nid, i) => notchAt(geo, piece, centre, {
    id: nid, kind: spec.kind, at: i === 0 ? [-notch.body[0], notch.body[1]] : notch.body, meets: spec.meets, seamDistanceFromUnderarm: roundTo(notch.distance, 3),
  }));
  piece.landmarks = bodyLandmarks(geo);
  const top = piece.profile[piece.rows - 1]!;
  if (top.length === 2) piece.parts = [{ id: 'leftShoulder', row: piece.rows, col: mid(top[0]!) }, { id: 'rightShoulder', row: piece.rows, col: mid(top[1]!) }];
  piece.outline = backOutline({ ...shape, backArc: back ? neck.backArc : neck.frontArc });
  const chestRow = clamp(round((geo.yUa - 1) * geo.gauge.rpi), 1, piece.rows);
  piece.finished = {
    width_hem: 2 * geo.E2, width_chest: 2 * geo.D2, width_shoulder: 2 * geo.C2, length_hps: geo.yHps, side_seam: geo.yUa, armhole_depth_vertical: geo.ahd,
    armhole_curve_length: roundTo(geo.armholeSeam, 3), shoulder_slope: geo.yHps - geo.ySp, [back ? 'back_neck_drop' : 'front_neck_drop']: neckDrop,
    neck_width: back ? neck.backWidth : neck.frontWidth,
    ...(neck.kind === 'envelope' && !back ? { sewn_shoulder: roundTo(neck.sewnShoulder, 3), lap: roundTo(neck.lap, 3) } : {}),
  };
  piece.counts = { base_sts: base, rows: piece.rows, chest_sts: piece.rowCounts[chestRow - 1]! };
  piece.noteCodes = ['note.shaping', ...(neck.kind === 'envelope' ? ['note.kidsEnvelope'] : [])];
  return piece;
}

/** Hem rib, cuffs, and the crew's neckband or the envelope's two open trims. */
function bands(geo: KidsGeometry, wording: GarmentWording, edges: { backBase: number; sleeveBase: number }): GarmentPiece[] {
  const { spi } = geo.gauge;
  const hem = sidewaysRibBand(geo.gauge, {
    id: 'hem_rib', qty: 1, section: 'hem', stitches: geo.hemStitches, rows: kidsRibRows(geo, geo.hemLength), edge: 2 * edges.backBase, height: geo.hemHeight, length: geo.hemLength, attach: 'top',
  });
  hem.noteCodes.push('note.ring');
  hem.matchPoints = { ends: wording.text('match.hemEnds'), centre: wording.text('match.hemCentre') };
  const cuff = sidewaysRibBand(geo.gauge, {
    id: 'cuff', qty: 2, section: 'cuffs', stitches: geo.cuffStitches, rows: kidsRibRows(geo, geo.cuff), edge: edges.sleeveBase, height: geo.cuffHeight, length: geo.cuff, attach: 'top',
  });
  cuff.noteCodes.push('note.ring');
  cuff.matchPoints = { seam: wording.text('match.cuffSeam') };
  const neck = geo.neck;
  if (neck.kind !== 'envelope') {
    const neckband = sidewaysRibBand(geo.gauge, {
      id: 'neckband', qty: 1, section: 'neckband', stitches: geo.trimStitches, rows: kidsRibRows(geo, geo.neckbandLength), edge: round(neck.opening * spi), height: geo.trimHeight, length: geo.neckbandLength,
    });
    neckband.noteCodes.push('note.ring');
    return [hem, cuff, neckband];
  }
  const frontLength = neck.frontOpening;
  const backLength = 2 * neck.backArcLength + 2 * neck.lap;
  const trim = (id: 'neck_trim_front' | 'neck_trim_back', length: number, edgeLength: number) => {
    const p = sidewaysRibBand(geo.gauge, { id, qty: 1, section: 'neckband', stitches: geo.trimStitches, rows: kidsRibRows(geo, length), edge: round(edgeLength * spi), height: geo.trimHeight, length });
    p.noteCodes.push('note.kidsOpenTrim');
    return p;
  };
  return [hem, cuff, trim('neck_trim_front', frontLength, frontLength), trim('neck_trim_back', backLength, backLength)];
}

/** All pieces of the children's pullover in draft order. */
export function kidsPulloverPieces(geo: KidsGeometry, wording: GarmentWording): GarmentPiece[] {
  const back = panel(geo, 'back');
  const front = panel(geo, 'front');
  const sleeve = draftSleeve(geo, round);
  return [back, front, sleeve, ...bands(geo, wording, { backBase: back.baseStitches, sleeveBase: sleeve.baseStitches })];
}
