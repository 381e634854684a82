/** The men's varsity jacket's pieces, row by row, from its geometry. */
import { sidewaysAt, weltDirection } from '../direction';
import type { GarmentPiece, GarmentInput, Notch, RibJoin, Run, StripeEntry } from '../model';
import { clamp, cosDeg, distributeEvenly, inverseSmoothstep, polylineLength, roundCount, roundTo, type Point } from '../numeric';
import { buildPiece, mirrorRows, rectangleRows } from '../piece-builder';
import { DEFAULT_STRIPE_ORDER, JACKET, notchPoints, sleeveCap, type JacketGeometry } from './geometry';

/** The body's half width at height y: taper to the chest, armhole curve, straight shoulder slope. */
export type BodyShape = Pick<JacketGeometry, 'E2' | 'D2' | 'C2' | 'A2' | 'yUa' | 'ySp' | 'yHps' | 'inset' | 'step' | 'ahd'>;

export function bodyHalfWidth(geo: BodyShape, y: number): number {
  const { E2, D2, C2, A2, yUa, ySp, yHps, inset, step, ahd } = geo;
  if (y < yUa) return E2 + (D2 - E2) * Math.min(1, y / (yUa - 1));
  if (y < ySp) {
    const u = clamp((y - yUa) / ahd, 0, 1);
    return D2 - step - (inset - step) * (1 - (1 - u) * (1 - u));
  }
  return C2 - ((y - ySp) / (yHps - ySp)) * (C2 - A2);
}

/** Rows above the shoulder point sample at their bottom edge, the others at their middle. */
type RowFrame = Pick<JacketGeometry, 'bodyRows' | 'slopeRows' | 'gauge'>;
const aboveShoulder = (geo: RowFrame, r: number) => r > geo.bodyRows - geo.slopeRows;
export const sampleY = (geo: RowFrame, r: number) => (aboveShoulder(geo, r) ? (r - 1) / geo.gauge.rpi : (r - 0.5) / geo.gauge.rpi);
/** Rows from the sampling height up to the high shoulder point, counted in half rows so the test is exact. */
export const halfRowsBelowTop = (geo: RowFrame, r: number) => 2 * (geo.bodyRows - r) + (aboveShoulder(geo, r) ? 2 : 1);

export const mid = ([a, b]: Run) => Math.floor((a + b - 1) / 2);

export function notchAt(geo: Pick<JacketGeometry, 'gauge'>, piece: GarmentPiece, offset: number, spec: Omit<Notch, 'row' | 'col'>): Notch {
  const { spi, rpi } = geo.gauge;
  return {
    ...spec,
    at: [roundTo(spec.at[0], 3), roundTo(spec.at[1], 3)],
    row: clamp(roundCount(spec.at[1] * rpi), 1, piece.rows),
    col: clamp(Math.floor(offset + spec.at[0] * spi), 0, piece.cols - 1),
  };
}

export const round3 = (p: Point): Point => [roundTo(p[0], 3), roundTo(p[1], 3)];
/** Every tenth curve point and the last. */
export const everyTenth = (pts: readonly Point[], keepFirst = 0): Point[] => pts.filter((_, i) => i < keepFirst || i % 10 === 0 || i === pts.length - 1);

export function draftBack(geo: JacketGeometry): GarmentPiece {
  const { spi, rpi } = geo.gauge;
  const base = geo.round(2 * geo.E2 * spi);
  const rows: Run[][] = [];
  for (let r = 1; r <= geo.bodyRows; r++) {
    const hw = bodyHalfWidth(geo, sampleY(geo, r));
    const l = geo.round((geo.E2 - hw) * spi);
    const halfRows = halfRowsBelowTop(geo, r);
    let runs: Run[] = [[l, base - l]];
    if (halfRows < 2 * JACKET.backNeckRows) {
      const depth = halfRows / 2 / rpi;
      const ratio = depth / geo.backNeckDrop;
      const n = geo.A2 * Math.sqrt(1 - ratio * ratio);
      const k = geo.round(base / 2 - n * spi);
      if (base - k > k) runs = [[l, k], [base - k, base - l]];
    }
    rows.push(runs);
  }
  const { piece, shift } = buildPiece({ id: 'back', section: 'body', construction: 'shaped', worked: 'bottomUp', gauge: geo.gauge, rows, baseStitches: base });
  const centre = piece.cols / 2;
  const notch = notchPoints(geo);
  piece.notches = [
    notchAt(geo, piece, centre, { id: 'armhole_back_left', kind: 'double', at: [-notch.body[0], notch.body[1]], meets: 'cap_back', seamDistanceFromUnderarm: roundTo(notch.distance, 3) }),
    notchAt(geo, piece, centre, { id: 'armhole_back_right', kind: 'double', at: notch.body, meets: 'cap_back', seamDistanceFromUnderarm: roundTo(notch.distance, 3) }),
  ];
  piece.landmarks = bodyLandmarks(geo);
  const top = piece.profile[piece.rows - 1]!;
  if (top.length === 2) piece.parts = [{ id: 'leftShoulder', row: piece.rows, col: mid(top[0]!) }, { id: 'rightShoulder', row: piece.rows, col: mid(top[1]!) }];
  piece.outline = backOutline(geo);
  const chestRow = clamp(geo.round((geo.yUa - 1) * rpi), 1, piece.rows);
  piece.finished = {
    width_hem: 2 * geo.E2, width_chest: 2 * geo.D2, width_shoulder: 2 * geo.C2, length_hps: geo.yHps, side_seam: geo.yUa, armhole_depth_vertical: geo.ahd,
    armhole_curve_length: roundTo(geo.armholeSeam, 3), shoulder_slope: geo.yHps - geo.ySp, back_neck_drop: geo.backNeckDrop,
  };
  piece.counts = { base_sts: base, rows: piece.rows, chest_sts: piece.rowCounts[chestRow - 1]! };
  piece.matchPoints = { nameZone: { id: 'nameNumber', centre: [0, roundTo(geo.yHps - 6.5, 3)], maxWidth: Math.min(2 * geo.C2 - 4, 18), height: 10 } };
  piece.noteCodes = ['note.shaping', 'note.neckSplit'];
  void shift;
  return piece;
}

export const bodyLandmarks = (geo: Pick<JacketGeometry, 'bodyRows' | 'slopeRows' | 'armholeRows'>) => [
  { id: 'underarm', row: geo.bodyRows - geo.slopeRows - geo.armholeRows },
  { id: 'armholeTop', row: geo.bodyRows - geo.slopeRows },
];

/** A whole panel's outline: hem, side, armhole, shoulder and neck on the right, mirrored on the left. */
export function backOutline(geo: BodyShape & Pick<JacketGeometry, 'armholeCurve' | 'backArc'>, arc: readonly Point[] = geo.backArc): Point[] {
  const curve = everyTenth(geo.armholeCurve, geo.step > 0 ? 2 : 0);
  const neck = arc.map(([x, y]): Point => [x, y + geo.yHps]).reverse();
  const mirror = (p: Point): Point => [-p[0], p[1]];
  const pts: Point[] = [
    [-geo.E2, 0], [geo.E2, 0], [geo.D2, geo.yUa - 1], ...curve, [geo.A2, geo.yHps], ...neck, ...neck.slice().reverse().map(mirror),
    [-geo.C2, geo.ySp], ...curve.slice().reverse().map(mirror), [-geo.D2, geo.yUa - 1],
  ];
  return pts.map(round3);
}

function frontOutline(geo: JacketGeometry): Point[] {
  const half = geo.band / 2;
  const curve = everyTenth(geo.armholeCurve, geo.step > 0 ? 2 : 0).map(([x, y]): Point => [x - half, y]);
  const neck = geo.frontArc.map(([x, y]): Point => [x, y + geo.yHps]).reverse();
  const pts: Point[] = [[0, 0], [geo.frontHem, 0], [geo.D2 - half, geo.yUa - 1], ...curve, [geo.A2 - half, geo.yHps], ...neck];
  return pts.map(round3);
}

export interface SlitRows {
  first: number;
  last: number;
}

export const slitRowsOf = (geo: JacketGeometry): SlitRows => ({
  first: geo.round(geo.slitBottom[1] * geo.gauge.rpi) + 1,
  last: geo.round(geo.slitTop[1] * geo.gauge.rpi),
});

export function draftFronts(geo: JacketGeometry): [GarmentPiece, GarmentPiece] {
  const { spi, rpi } = geo.gauge;
  const half = geo.band / 2;
  const base = geo.round(geo.frontHem * spi);
  const pocket = geo.pockets !== false;
  const slit = pocket ? slitRowsOf(geo) : { first: geo.bodyRows + 1, last: 0 };
  const frontNeckHalf = geo.A2 - half;
  const rows: Run[][] = [];
  for (let r = 1; r <= geo.bodyRows; r++) {
    const hw = bodyHalfWidth(geo, sampleY(geo, r));
    const m = base - geo.round((geo.frontHem - (hw - half)) * spi);
    const halfRows = halfRowsBelowTop(geo, r);
    let g = 0;
    if (halfRows < 2 * geo.frontNeckRows) {
      const ratio = halfRows / 2 / rpi / geo.frontNeckDrop;
      g = geo.round(frontNeckHalf * Math.sqrt(1 - ratio * ratio) * spi);
    }
    if (r >= slit.first && r <= slit.last) {
      const f = (r - slit.first + 0.5) / (slit.last - slit.first + 1);
      const n = geo.round((geo.slitBottom[0] + (geo.slitTop[0] - geo.slitBottom[0]) * f) * spi);
      rows.push([[g, n], [n, m]]);
    } else rows.push([[g, m]]);
  }
  const slitRows: [number, number] | undefined = pocket ? [slit.first, slit.last] : undefined;
  const { piece: left, shift } = buildPiece({ id: 'front_left', section: 'body', construction: 'shaped', worked: 'bottomUp', gauge: geo.gauge, rows, baseStitches: base, ...(slitRows ? { slitRows } : {}) });
  const notch = notchPoints(geo);
  left.notches = [
    notchAt(geo, left, shift, { id: 'armhole_front', kind: 'single', at: [notch.body[0] - half, notch.body[1]], meets: 'cap_front', seamDistanceFromUnderarm: roundTo(notch.distance, 3) }),
  ];
  left.landmarks = bodyLandmarks(geo);
  const firstSlit = pocket ? left.profile[slit.first - 1] : undefined;
  if (firstSlit && firstSlit.length === 2) {
    left.parts.push({ id: 'frontCenterSection', row: slit.first, col: mid(firstSlit[0]!) }, { id: 'frontSideSection', row: slit.first, col: mid(firstSlit[1]!) });
  }
  const above = pocket ? left.profile[slit.last] : undefined;
  if (above) left.parts.push({ id: 'frontAbovePocket', row: slit.last + 1, col: mid([above[0]![0], above[above.length - 1]![1]]) });
  left.outline = frontOutline(geo);
  left.finished = { width_hem: geo.frontHem, width_chest: geo.frontChest, length_hps: geo.yHps, cf_edge_length: geo.cfEdge, front_neck_drop: geo.frontNeckDrop };
  left.counts = pocket ? { base_sts: base, rows: left.rows, slit_first_row: slit.first, slit_last_row: slit.last } : { base_sts: base, rows: left.rows };
  left.matchPoints = { letterZone: { id: 'letter', centre: [roundTo(0.5 * geo.frontChest, 3), roundTo(geo.yHps - 7, 3)], maxWidth: geo.frontChest - 3.5, height: 8 } };
  left.noteCodes = pocket ? ['note.shaping', 'note.slit'] : ['note.shaping'];
  left.noteValues = pocket ? { slitFirst: slit.first, slitLast: slit.last } : {};

  const cols = left.cols;
  const { piece: right } = buildPiece({
    id: 'front_right', section: 'body', construction: 'shaped', worked: 'bottomUp', gauge: geo.gauge, rows: mirrorRows(left.profile, cols), baseStitches: base, ...(slitRows ? { slitRows } : {}),
  });
  const flip = (c: number) => cols - 1 - c;
  right.notches = left.notches.map((n) => ({ ...n, col: flip(n.col) }));
  right.landmarks = left.landmarks.map((l) => ({ ...l }));
  // Mirrored, the side section comes first in the row: the ids swap places.
  right.parts = left.parts.map((p) => ({ ...p, col: flip(p.col) }));
  right.outline = left.outline.map((p) => [p[0], p[1]] as Point);
  right.finished = { ...left.finished };
  right.counts = { ...left.counts };
  right.matchPoints = structuredClone(left.matchPoints);
  right.noteCodes = [...left.noteCodes, 'note.mirror'];
  right.noteValues = { ...left.noteValues };
  right.mirrorOf = 'front_left';
  return [left, right];
}

export type SleeveShape = Pick<JacketGeometry, 'gauge' | 'halfSleeveBottom' | 'halfBicep' | 'sleeveRows' | 'sleeveUnderarm' | 'capHeight' | 'capRows' | 'armholeSeam' | 'armholeCurve' | 'sleeveTop' | 'halfCapSeam'> & {
  /** How far below the underarm the sleeve reaches the bicep; 1.5 in unless the family says. */
  sleeveTaper?: number;
};

/** The sleeve, bottom up: a taper to the bicep below the underarm, then the cap; `round` is the family's count rounding. */
export function draftSleeve(geo: SleeveShape, round: (x: number) => number = roundCount): GarmentPiece {
  const taper = geo.sleeveTaper ?? 1.5;
  const { spi, rpi } = geo.gauge;
  const hb = geo.halfSleeveBottom;
  const W = geo.halfBicep;
  const base = round(2 * hb * spi);
  const rows: Run[][] = [];
  for (let r = 1; r <= geo.sleeveRows; r++) {
    const y = (r - 0.5) / rpi;
    const w = y < geo.sleeveUnderarm
      ? hb + (W - hb) * Math.min(1, y / (geo.sleeveUnderarm - taper))
      : W - inverseSmoothstep((y - geo.sleeveUnderarm) / geo.capHeight) * (W - JACKET.capFlatFraction * W);
    const l = round((hb - w) * spi);
    rows.push([[l, base - l]]);
  }
  const { piece } = buildPiece({ id: 'sleeve', qty: 2, section: 'sleeves', construction: 'shaped', worked: 'bottomUp', gauge: geo.gauge, rows, baseStitches: base });
  const centre = piece.cols / 2;
  const notch = notchPoints(geo);
  piece.notches = [
    notchAt(geo, piece, centre, { id: 'cap_front', kind: 'single', at: notch.cap, meets: 'armhole_front', seamDistanceFromUnderarm: roundTo(notch.distance, 3) }),
    notchAt(geo, piece, centre, { id: 'cap_back', kind: 'double', at: [-notch.cap[0], notch.cap[1]], meets: 'armhole_back_right', seamDistanceFromUnderarm: roundTo(notch.distance, 3) }),
  ];
  piece.landmarks = [{ id: 'underarm', row: geo.sleeveRows - geo.capRows }];
  const cap = everyTenth(sleeveCap(geo));
  const mirror = (p: Point): Point => [-p[0], p[1]];
  const outline: Point[] = [[-hb, 0], [hb, 0], [W, geo.sleeveUnderarm - taper], ...cap, ...cap.slice().reverse().map(mirror), [-W, geo.sleeveUnderarm - taper]];
  piece.outline = outline.map(round3);
  const bicepRow = clamp(roundCount(geo.sleeveUnderarm * rpi), 1, piece.rows);
  piece.finished = {
    width_bottom: 2 * hb, bicep: roundTo(2 * W, 3), cap_height: geo.capHeight, cap_flat_top: roundTo(2 * JACKET.capFlatFraction * W, 3), length_center: geo.sleeveTop,
    underarm_seam: roundTo(geo.sleeveUnderarm, 3), cap_seam_length_total: roundTo(2 * geo.halfCapSeam, 3),
  };
  piece.counts = { base_sts: base, rows: piece.rows, bicep_sts: piece.rowCounts[bicepRow - 1]! };
  piece.noteCodes = ['note.shaping', 'note.sleeveGather'];
  return piece;
}

// ---------------------------------------------------------------------------
// Bands

/** The rib join of a band of R rows onto an edge of N stitches. */
export function ribJoin(edgeStitches: number, ribRows: number, rounding: (x: number) => number = roundCount): RibJoin {
  const rowPairs = Math.floor(ribRows / 2);
  const advances = distributeEvenly(edgeStitches, rowPairs, rounding);
  return {
    edgeStitches, ribRows, rowPairs,
    advance1: advances.filter((a) => a === 1).length,
    advance2: advances.filter((a) => a === 2).length,
    advance3plus: advances.filter((a) => a >= 3).length,
    ratio: roundTo(edgeStitches / Math.max(rowPairs, 1), 3),
    advances,
  };
}

/** How much shorter the band is than its edge, in whole per cent (never negative). */
export function joinShortfall(gauge: Pick<JacketGeometry['gauge'], 'ribRowsPer4in' | 'stitchesPer4in'>, edgeStitches: number, ribRows: number): number {
  const bandLength = (ribRows * 4) / gauge.ribRowsPer4in;
  const edgeLength = (edgeStitches * 4) / gauge.stitchesPer4in;
  return Math.max(0, roundCount((1 - bandLength / edgeLength) * 100));
}

export const GATHER_NOTE_ABOVE = 12;

/** Column sections of a striped rib: one stripe entry per stitch of the band height, padded with the main colour. */
export function stripeColumns(section: string, stitches: number, input: Pick<GarmentInput, 'stripes' | 'stripeOrder'>, defaultOrder: readonly StripeEntry[] = DEFAULT_STRIPE_ORDER): string[] {
  if (input.stripes === 'plain') return new Array<string>(stitches).fill(section);
  const order: readonly unknown[] = Array.isArray(input.stripeOrder) ? input.stripeOrder : defaultOrder;
  const of = (e: unknown) => (e === 'A' ? 'stripeA' : e === 'B' ? 'stripeB' : section);
  return Array.from({ length: stitches }, (_, i) => (i < order.length ? of(order[i] as StripeEntry) : section));
}

export interface SidewaysRibSpec {
  id: string;
  qty: number;
  section: string;
  stitches: number;
  rows: number;
  edge: number;
  height: number;
  length: number;
  attach?: 'top';
  columns?: string[];
  striped?: boolean;
}

/** A rib band worked sideways through the back loop, joined to an edge of `edge` stitches by the rib join. */
export function sidewaysRibBand(gauge: JacketGeometry['gauge'], spec: SidewaysRibSpec): GarmentPiece {
  const ribGauge = { stitchesPer4in: gauge.stitchesPer4in, rowsPer4in: gauge.ribRowsPer4in };
  const { piece } = buildPiece({ id: spec.id, qty: spec.qty, section: spec.section, construction: 'band', worked: 'sideways', gauge: ribGauge, rows: rectangleRows(spec.stitches, spec.rows) });
  if (spec.attach) piece.constructionDirection = sidewaysAt(spec.attach);
  piece.backLoopOnly = true;
  if (spec.columns) piece.sectionByColumn = spec.columns;
  piece.join = ribJoin(spec.edge, spec.rows);
  const pct = joinShortfall(gauge, spec.edge, spec.rows);
  piece.noteCodes = ['note.ribSideways', 'note.backLoop', ...(spec.striped ? ['note.stripes'] : []), pct > GATHER_NOTE_ABOVE ? 'note.joinOnGather' : 'note.joinOn'];
  piece.noteValues = { cols: spec.stitches, rows: spec.rows, edge: spec.edge, pct };
  piece.finished = { height: spec.height, length: roundTo(spec.length, 3) };
  piece.counts = { stitches: spec.stitches, rows: spec.rows, edge_sts: spec.edge };
  return piece;
}

function ribBandPiece(geo: JacketGeometry, input: GarmentInput, spec: { id: string; qty: number; section: string; height: number; length: number; edge: number; attach?: 'top' }): GarmentPiece {
  const stitches = geo.round(spec.height * geo.gauge.spi);
  // A family that stripes each band by its height makes plain ribs on request; the others take the request's stripes.
  const plain = geo.stripeOrderFor ? input.plainRibs === true : input.stripes === 'plain';
  const columns = geo.stripeOrderFor
    ? stripeColumns(spec.section, stitches, { stripes: plain ? 'plain' : 'striped', stripeOrder: [...geo.stripeOrderFor(stitches)] })
    : stripeColumns(spec.section, stitches, input, geo.stripeOrder);
  return sidewaysRibBand(geo.gauge, { ...spec, stitches, rows: 2 * geo.round((spec.length * geo.gauge.ribRpi) / 2), columns, striped: !plain });
}

export function draftBands(geo: JacketGeometry, input: GarmentInput, edges: { backBase: number; frontBase: number; sleeveBase: number }): GarmentPiece[] {
  const { spi, rpi, ribRpi } = geo.gauge;
  const band = geo.band;
  const frontArcLength = polylineLength(geo.frontArc);

  const collar = ribBandPiece(geo, input, { id: 'collar', qty: 1, section: 'collar', height: geo.collarHeight, length: geo.collarLength, edge: geo.round(geo.neckSeam * spi) });
  const collarLen = geo.collarLength;
  const shoulderAt = JACKET.collarRatio * (band + frontArcLength);
  collar.matchPoints = { centreBack: roundTo(collarLen / 2, 3), shoulderSeams: [roundTo(shoulderAt, 3), roundTo(collarLen - shoulderAt, 3)], ends: 'outer edges of the snap bands' };

  const cuff = ribBandPiece(geo, input, { id: 'cuff', qty: 2, section: 'cuffs', height: geo.cuffHeight, length: geo.cuffCircumference, edge: edges.sleeveBase, attach: 'top' });
  cuff.noteCodes.push('note.ring');
  cuff.matchPoints = { seam: 'to the sleeve underarm seam', half: 'to the cap-top line of the sleeve' };

  const wbLength = geo.closedWaistband - band;
  const waistband = ribBandPiece(geo, input, {
    id: 'waistband', qty: 1, section: 'waistband', height: geo.waistbandHeight, length: wbLength, edge: edges.backBase + 2 * edges.frontBase, attach: 'top',
  });
  const around = 2 * geo.E2 + 2 * geo.frontHem;
  const side = (geo.frontHem * wbLength) / around;
  waistband.matchPoints = { centreBack: roundTo(wbLength / 2, 3), sideSeams: [roundTo(side, 3), roundTo(wbLength - side, 3)], ends: 'front edges, under the snap bands', gatherRatio: roundTo(wbLength / around, 3) };

  // Snap band: foundation single crochet the length of the front edge and the waistband, through both loops, folded.
  const fsc = geo.round((geo.cfEdge + geo.waistbandHeight) * spi);
  const snapRows = geo.round(2 * band * rpi);
  const { piece: snap } = buildPiece({ id: 'snap_band', qty: 2, section: 'body', construction: 'band', worked: 'folded', gauge: { stitchesPer4in: geo.gauge.stitchesPer4in, rowsPer4in: geo.gauge.rowsPer4in }, rows: rectangleRows(fsc, snapRows) });
  const positions = snapPositions(geo);
  snap.noteCodes = ['note.folded', 'note.snaps'];
  snap.noteValues = {
    cols: fsc, rows: snapRows, across: (fsc / spi).toFixed(2), depth: (snapRows / rpi).toFixed(2), foldedDepth: (snapRows / rpi / 2).toFixed(2),
    positions: positions.map((p) => `${p} in`).join(', '),
  };
  snap.finished = { length: roundTo(fsc / spi, 3), width: band, snaps: positions.length };
  snap.counts = { fsc, rows: snapRows };
  snap.matchPoints = { snapPositions: positions };

  if (geo.pockets === false) return [collar, cuff, waistband, snap];
  const welt = buildPiece({
    id: 'pocket_welt', qty: 2, section: 'pockets', construction: 'band', worked: 'bottomUp', gauge: { stitchesPer4in: geo.gauge.stitchesPer4in, rowsPer4in: geo.gauge.ribRowsPer4in },
    rows: rectangleRows(geo.round(geo.weltWidth * spi), geo.round(geo.fin.L! * ribRpi)),
  }).piece;
  welt.constructionDirection = weltDirection();
  welt.backLoopOnly = true;
  welt.noteCodes = ['note.backLoop', 'note.welt'];
  welt.finished = { width: geo.weltWidth, length: geo.fin.L! };
  welt.counts = { stitches: welt.cols, rows: welt.rows };

  const pouch = buildPiece({
    id: 'pocket_pouch', qty: 2, section: 'body', construction: 'band', worked: 'bottomUp', gauge: { stitchesPer4in: geo.gauge.stitchesPer4in, rowsPer4in: geo.gauge.rowsPer4in },
    rows: rectangleRows(
      geo.round((geo.pouch?.width ?? geo.fin.L! + 1) * spi),
      geo.round((geo.pouch?.height ?? geo.fin.L! * cosDeg(geo.pocketAngle ?? JACKET.pocketAngle) + 1.75) * rpi),
    ),
  }).piece;
  pouch.noteCodes = ['note.pouch'];
  pouch.finished = { width: roundTo(pouch.cols / spi, 3), height: roundTo(pouch.rows / rpi, 3) };
  pouch.counts = { fsc: pouch.cols, rows: pouch.rows };

  return [collar, cuff, waistband, snap, welt, pouch];
}

/** The seven snap heights from the bottom of the waistband, ascending. */
export function snapPositions(geo: JacketGeometry): number[] {
  if (geo.snapPositions) return [...geo.snapPositions];
  const edge = geo.cfEdge;
  const body: number[] = [];
  for (let k = 0; k < JACKET.bodySnaps; k++) body.push(roundTo(edge - 0.75 - (k * (edge - 0.75 - 1)) / 4, 2));
  return [...body.map((p) => roundTo(geo.waistbandHeight + p, 2)), 1.75, 0.75].sort((a, b) => a - b);
}
