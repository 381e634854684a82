/** The lounge pants' pieces: four legs, the casing worked in the round, two cuffs and the drawstring. */
import { sidewaysAt } from '../direction';
import { ribJoin } from '../jacket/pieces';
import type { GarmentPiece, Notch } from '../model';
import { distributeEvenly, polylineLength, roundHalfEven, roundHalfUpTolerant, roundTo, type Point } from '../numeric';
import { buildPiece, mirrorRows, rectangleRows } from '../piece-builder';
import { edgeLength, rowIndexAt, type PantsGeometry, type PantsLeg } from './geometry';

const half = roundHalfEven;
const three = (x: number) => roundTo(x, 3);
const DRAWSTRING_GAUGE = { stitchesPer4in: 16, rowsPer4in: 16 };
export const DRAWSTRING_EXTRA = 28;

export type LegId = 'front_right' | 'front_left' | 'back_left' | 'back_right';
const NOTCH_KINDS = ['knee_side', 'knee_inseam', 'hip_side'] as const;

function legPiece(geo: PantsGeometry, back: boolean): GarmentPiece {
  const { spi, rpi } = geo.gauge;
  const leg: PantsLeg = back ? geo.back : geo.front;
  const id: LegId = back ? 'back_left' : 'front_right';
  const { piece, shift } = buildPiece({ id, section: 'body', construction: 'shaped', worked: 'bottomUp', gauge: { stitchesPer4in: geo.gauge.stitchesPer4in, rowsPer4in: geo.gauge.rowsPer4in }, rows: leg.rows });
  const rows = piece.rows;
  const at = (y: number) => piece.rowCounts[rowIndexAt(y, rpi, rows)]!;
  piece.counts = {
    base_sts: piece.baseStitches, rows, hip_row_sts: at(leg.hipY + 0.5 / rpi), thigh_row_sts: at(geo.yth - 0.5 / rpi), knee_row_sts: at(geo.yk - 0.5 / rpi),
  };
  const width = (y: number) => leg.inseam(y) - leg.side(y);
  const sideLength = edgeLength(leg.side, leg.waistY);
  const inseamLength = edgeLength(leg.inseam, geo.yc);
  const crotch = polylineLength(leg.curve);
  piece.finished = {
    width_ankle: three(width(0)), width_knee: three(width(geo.yk)), width_thigh: three(width(geo.yth)), width_hip: three(geo.f.C / 4),
    height_side_seam: three(leg.waistY), height_centre_line: three(leg.top), side_seam_length: three(sideLength), inseam_length: three(inseamLength),
    crotch_seam_length: three(crotch), back_rise_higher_by: three(back ? geo.deltaRows / rpi : 0),
  };
  piece.noteCodes = ['note.chTurn', 'note.shaping', ...(back ? ['note.pantsBackRise'] : [])];
  const rowOf = (y: number) => rowIndexAt(y, rpi, rows) + 1;
  piece.landmarks = [{ id: 'knee', row: rowOf(geo.yk) }, { id: 'fork', row: rowOf(geo.yc) }, { id: 'seat', row: rowOf(leg.hipY) }];
  if (back) piece.landmarks.push({ id: 'backRise', row: geo.front.rows.length });
  const t = leg.side(0.5 / rpi);
  const col = (x: number) => half((x - t) * spi) + shift;
  const place: Record<(typeof NOTCH_KINDS)[number], { y: number; x: (y: number) => number }> = {
    knee_side: { y: geo.yk, x: leg.side }, knee_inseam: { y: geo.yk, x: leg.inseam }, hip_side: { y: leg.hipY, x: leg.side },
  };
  for (const kind of NOTCH_KINDS) {
    const { y, x } = place[kind];
    const distance = three(edgeLength(x, y));
    piece.notches.push({
      id: `${id}_${kind}`, kind: back ? 'double' : 'single', row: rowOf(y), col: col(x(y)), at: [three(x(y) - t), three(y)],
      meets: `${back ? 'front_left' : 'back_right'}_${kind}`, seamDistanceFromUnderarm: distance,
    });
    piece.matchPoints[`${kind}_notch`] = [three(x(y) - t), three(y)];
    piece.matchPoints[`${kind}_distance_from_ankle`] = distance;
  }
  const p = (x: number, y: number): Point => [three(x - t), three(y)];
  const curvePoints = leg.curve.filter((_, i) => i % 12 === 0);
  if (curvePoints[curvePoints.length - 1] !== leg.curve[leg.curve.length - 1]) curvePoints.push(leg.curve[leg.curve.length - 1]!);
  const waistCorner = leg.side(leg.waistY);
  piece.outline = [
    p(leg.side(0), 0), p(leg.inseam(0), 0), p(leg.inseam(geo.yk), geo.yk), p(leg.inseam(geo.yc), geo.yc),
    ...[...curvePoints].reverse().map(([x, y]) => p(x, y)),
    p(waistCorner, leg.waistY), p(leg.side(leg.hipY), leg.hipY), p(leg.side(geo.yc), geo.yc), p(leg.side(geo.yk), geo.yk),
  ];
  return piece;
}

/** The mirrored leg: runs reflected across the first row's end, the outline's x negated. */
export function mirrorLeg(of: GarmentPiece, id: LegId, partner: LegId): GarmentPiece {
  const base = of.profile[0]![0]![1];
  const { piece } = buildPiece({ id, section: of.section, construction: 'shaped', worked: 'bottomUp', gauge: of.gauge, rows: mirrorRows(of.profile, base) });
  const shift = piece.profile[0]![0]![0] - (base - of.profile[0]![0]![1]);
  Object.assign(piece, {
    counts: { ...of.counts }, finished: { ...of.finished }, matchPoints: structuredClone(of.matchPoints), landmarks: of.landmarks.map((l) => ({ ...l })), noteCodes: [...of.noteCodes], mirrorOf: of.id,
    outline: of.outline.map(([x, y]): Point => [x === 0 ? 0 : -x, y]),
  });
  piece.notches = of.notches.map((n): Notch => ({
    ...n, id: n.id.replace(of.id, id), meets: `${partner}_${n.id.slice(of.id.length + 1)}`, col: base - n.col + shift, at: [n.at[0] === 0 ? 0 : -n.at[0], n.at[1]],
  }));
  return piece;
}

function casing(geo: PantsGeometry, front: GarmentPiece, drawstring: boolean): GarmentPiece {
  const { spi, rpi } = geo.gauge;
  const f = geo.f;
  const stitches = 2 * half((f.B * spi) / 2);
  const rounds = 2 * half(f.J * rpi);
  const { piece } = buildPiece({ id: 'casing', section: 'casing', construction: 'band', worked: 'round', gauge: { stitchesPer4in: geo.gauge.stitchesPer4in, rowsPer4in: geo.gauge.rowsPer4in }, rows: rectangleRows(stitches, rounds) });
  piece.constructionDirection = { kind: 'inRound', rowsFrom: 'bottom', startLabel: 'attach', endLabel: 'free', fold: { axis: 'rows', at: 0.5, visible: 'last', turn: false } };
  const c = front.rowCounts[front.rows - 1]!;
  const l = half(geo.topB * spi);
  const frontPickup = half(((stitches / 2) * c) / (c + l));
  piece.finished = { height_finished: three(f.J), height_worked: three(2 * f.J), circumference_open: three(f.B), circumference_on_elastic: three(f.A), elastic_width: three(f.J - 0.25) };
  piece.counts = { stitches, rounds };
  piece.matchPoints = { front_pickup: frontPickup, back_pickup: stitches / 2 - frontPickup, elastic_cut: three(f.A + 1), elastic_loop: three(f.A) };
  piece.noteCodes = ['note.pantsCasing'];
  piece.landmarks = [{ id: 'fold', row: rounds / 2 }];
  if (drawstring) piece.roundEyelets = [3, 4];
  return piece;
}

function cuff(geo: PantsGeometry, frontBase: number, backBase: number): GarmentPiece {
  const f = geo.f;
  const stitches = roundHalfUpTolerant(f.K * geo.gauge.spi);
  const rows = 2 * half((f.H * geo.gauge.ribRpi) / 2);
  const pairs = rows / 2;
  const edge = frontBase + backBase;
  const h = Math.max(1, half((pairs * frontBase) / edge));
  const advances = [...distributeEvenly(frontBase, h), ...distributeEvenly(backBase, pairs - h)];
  const ribGauge = { stitchesPer4in: geo.gauge.stitchesPer4in, rowsPer4in: geo.gauge.ribRowsPer4in };
  const { piece } = buildPiece({ id: 'cuff', qty: 2, section: 'cuffs', construction: 'band', worked: 'sideways', gauge: ribGauge, rows: rectangleRows(stitches, rows) });
  piece.constructionDirection = sidewaysAt('top');
  piece.backLoopOnly = true;
  piece.ribAttachment = { edgeStitches: edge, advances };
  piece.join = {
    ...ribJoin(edge, rows), advances,
    advance1: advances.filter((a) => a === 1).length, advance2: advances.filter((a) => a === 2).length, advance3plus: advances.filter((a) => a >= 3).length,
  };
  piece.matchPoints = { front_pairs: h, back_pairs: pairs - h, side_seam_row: 2 * h, front_edge_stitches: frontBase, back_edge_stitches: backBase };
  piece.finished = { height: three(f.K), circumference_relaxed: three(f.H), circumference_stretched: three(1.25 * f.H) };
  piece.counts = { stitches, rows };
  piece.noteCodes = ['note.ribSideways', 'note.backLoop', 'note.pantsCuff'];
  piece.noteValues = { cols: stitches, rows };
  return piece;
}

function drawstringPiece(geo: PantsGeometry, metadata: boolean): GarmentPiece {
  const length = geo.f.A + DRAWSTRING_EXTRA;
  const stitches = half(4 * length);
  const { piece } = buildPiece({ id: 'drawstring', section: 'drawstring', construction: 'band', worked: 'bottomUp', gauge: DRAWSTRING_GAUGE, rows: rectangleRows(stitches, 1) });
  piece.finished = { length: three(length) };
  piece.counts = { stitches, rows: 1 };
  if (metadata) piece.materialExtras = { foundationRow: true };
  piece.noteCodes = ['note.pantsCord'];
  return piece;
}

export function pantsPieces(geo: PantsGeometry, options: { drawstring: boolean; metadata: boolean }): GarmentPiece[] {
  const frontRight = legPiece(geo, false);
  const backLeft = legPiece(geo, true);
  const frontLeft = mirrorLeg(frontRight, 'front_left', 'back_left');
  const backRight = mirrorLeg(backLeft, 'back_right', 'front_right');
  const pieces = [frontRight, frontLeft, backLeft, backRight, casing(geo, frontRight, options.drawstring), cuff(geo, frontRight.baseStitches, backLeft.baseStitches)];
  if (options.drawstring) pieces.push(drawstringPiece(geo, options.metadata));
  return pieces;
}
