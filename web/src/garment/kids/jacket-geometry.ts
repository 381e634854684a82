/**
 * The children's varsity jacket: the children's body with a strict crew neck,
 * a collar, a waistband, folded snap bands with pressed snaps and, for toddlers
 * and children (or on request), welt pockets. Its geometry takes the shape the
 * jacket's pieces draft from.
 */
import type { GarmentInput, StripeEntry } from '../model';
import { cosDeg, polylineLength, quarterArc, roundHalfEven, roundHalfUpTolerant, roundTo, sinDeg, type Point } from '../numeric';
import { KIDS_COLLAR_HEIGHT, KIDS_GROUP, KIDS_GROUP_DIMENSIONS, KIDS_POCKET_RULES, KIDS_SNAP_DEFAULTS } from '../sizes';
import { JACKET, capCurve, type JacketGeometry, type JacketMeasurements } from '../jacket/geometry';
import { kidsBody, type KidsBody, type KidsRequest } from './geometry';

export const KIDS_JACKET_ID = 'varsity-jacket-kids';

const quarter = (x: number) => roundHalfEven(x * 4) / 4;
const stitchRound = roundHalfUpTolerant;

/** Rib stripes by the band's height in stitches; taller bands pad the nine-stitch pattern with the main colour. */
const RIB_STRIPES: Readonly<Record<number, readonly StripeEntry[]>> = {
  4: ['MC', 'A', 'A', 'MC'],
  5: ['MC', 'A', 'MC', 'A', 'MC'],
  6: ['MC', 'A', 'MC', 'MC', 'A', 'MC'],
  7: ['MC', 'A', 'MC', 'B', 'MC', 'A', 'MC'],
  8: ['MC', 'MC', 'A', 'MC', 'B', 'MC', 'A', 'MC'],
  9: ['MC', 'MC', 'A', 'MC', 'B', 'MC', 'A', 'MC', 'MC'],
};

export function ribStripesFor(stitches: number): readonly StripeEntry[] {
  if (stitches < 4) return new Array<StripeEntry>(Math.max(0, stitches)).fill('MC');
  return RIB_STRIPES[Math.min(stitches, 9)]!;
}

/** The neck's share of the shoulder: half for size 4 and toddlers, a little more for babies, less for children. */
export function kidsJacketNeckWidth(size: string, group: string, Cneck: number): number {
  const f = size === '4' || group === 'toddler' ? 0.5 : group === 'baby' ? 0.54 : 0.46;
  return quarter(f * Cneck);
}

export interface KidsPocket {
  angle: number;
  length: number;
  centre: number;
  bottom: number;
  top: number;
  weltWidth: number;
  pouchWidth: number | null;
  pouchHeight: number | null;
  /** Asked for by the request rather than given by the size group. */
  requested: boolean;
}

/** The welt pocket of a front, or null when the size has none. */
export function kidsPocketOf(body: KidsBody, band: number, input: Pick<GarmentInput, 'pockets' | 'smallPockets' | 'childPocket'>): KidsPocket | null {
  const given = input.childPocket;
  const requested = input.smallPockets === true || given !== undefined;
  const sized = KIDS_GROUP_DIMENSIONS[body.group].pockets === true;
  if (input.pockets === false || !(sized || requested)) return null;
  const rules = KIDS_POCKET_RULES;
  const angle = given?.angleDegrees ?? rules.angle;
  const cos = cosDeg(angle);
  const rowHeight = 1 / body.gauge.rpi;
  let length: number;
  let top: number;
  if (given?.openingLength !== undefined) {
    length = given.openingLength;
    top = given.bottom !== undefined ? given.bottom + length * cos : body.yUa - rules.topClearance;
  } else {
    top = given?.bottom !== undefined ? given.bottom : body.yUa - rules.topClearance;
    const room = Math.floor(((top - rules.minBottom) / cos) * 2) / 2;
    length = Math.min(roundHalfEven(rules.lengthOfFront * body.D * 2) / 2, room);
    if (given?.bottom !== undefined) top = given.bottom + length * cos;
  }
  if (!(length >= (requested ? rowHeight : rules.minLength))) return requested ? { angle, length, centre: 0, bottom: top - length * cos, top, weltWidth: rules.welt, pouchWidth: null, pouchHeight: null, requested } : null;
  const centre = given?.centreFromFrontEdge ?? rules.centre * (body.E / 2 - band / 2);
  return {
    angle, length, centre, bottom: top - length * cos, top, weltWidth: given?.weltWidth ?? rules.welt,
    pouchWidth: given?.pouchWidth ?? null, pouchHeight: given?.pouchHeight ?? null, requested,
  };
}

export interface KidsSnaps {
  positions: number[];
  diameter: number;
  clearance: number;
  minSpacing: number;
  topInset: number;
  bottomInset: number;
  bandLength: number;
  /** The count the request asked for, when it did. */
  count: number | null;
}

/** Pressed snaps in the folded band, evenly from the bottom inset to the band's length less the top inset. */
export function kidsSnapsOf(body: KidsBody, bandLength: number, closure: Record<string, unknown> | undefined): KidsSnaps {
  const c = closure ?? {};
  const num = (k: string, fallback: number) => (typeof c[k] === 'number' ? (c[k] as number) : fallback);
  const dims = KIDS_GROUP_DIMENSIONS[body.group];
  const topInset = num('topInset', dims.topSnapBelow as number);
  const bottomInset = num('bottomInset', body.hemHeight / 2);
  const count = typeof c.count === 'number' ? c.count : null;
  let positions: number[];
  if (Array.isArray(c.positionsFromBottom)) positions = (c.positionsFromBottom as number[]).map((p) => roundTo(p, 2));
  else {
    const span = bandLength - topInset - bottomInset;
    const n = count ?? Math.max(2, Math.floor(span / (dims.snapGap as number) + 1e-9) + 1);
    positions = Array.from({ length: n }, (_, i) => roundTo(bottomInset + (n > 1 ? (i * span) / (n - 1) : 0), 2));
  }
  return {
    positions, diameter: num('snapDiameter', KIDS_SNAP_DEFAULTS.snapDiameter), clearance: num('clearance', KIDS_SNAP_DEFAULTS.clearance),
    minSpacing: num('minSpacing', KIDS_SNAP_DEFAULTS.minSpacing), topInset, bottomInset, bandLength, count,
  };
}

export interface KidsJacketGeometry extends JacketGeometry {
  body: KidsBody;
  pocket: KidsPocket | null;
  snaps: KidsSnaps;
  neckWidth: number;
}

export function kidsJacketGeometry(req: KidsRequest, input: Pick<GarmentInput, 'pockets' | 'smallPockets' | 'childPocket' | 'childClosure'>): KidsJacketGeometry {
  const body = kidsBody(req, 'jacket', (Cneck) => kidsJacketNeckWidth(req.size, KIDS_GROUP[req.size]!, Cneck));
  const { spi, rpi } = body.gauge;
  const dims = KIDS_GROUP_DIMENSIONS[body.group];
  const band = dims.band as number;
  const neckWidth = kidsJacketNeckWidth(req.size, body.group, body.Cneck);
  const A2 = neckWidth / 2;
  const frontNeckRows = roundHalfEven(0.5 * neckWidth * rpi);
  const frontNeckDrop = frontNeckRows / rpi;
  const backArc = quarterArc(A2, body.backNeckDrop);
  const frontArc = quarterArc(A2 - band / 2, frontNeckDrop);
  const neckSeam = 2 * polylineLength(backArc) + 2 * polylineLength(frontArc) + 2 * band;
  const collarLength = JACKET.collarRatio * neckSeam;
  const collarHeight = stitchRound(KIDS_COLLAR_HEIGHT[req.size]! * spi) / spi;
  const closedWaistband = Math.ceil(Math.max(0.8 * (2 * body.E - band) + band, (req.m.waist + req.m.hips) / 2) * 2) / 2;
  const frontHem = body.E2 - band / 2;
  const pocket = kidsPocketOf(body, band, input);
  const sin = sinDeg(pocket?.angle ?? 0);
  const L = pocket?.length ?? 0;
  const slitBottom: Point = pocket ? [pocket.centre + (L / 2) * sin, pocket.bottom] : [0, 0];
  const slitTop: Point = pocket ? [pocket.centre - (L / 2) * sin, pocket.top] : [0, 0];
  const cfEdge = body.yHps - frontNeckDrop;
  const snaps = kidsSnapsOf(body, stitchRound((cfEdge + body.hemHeight) * spi) / spi, input.childClosure);
  const fin = {
    ...body.fin, A: neckWidth, B: collarHeight, F: closedWaistband - band, K: frontNeckDrop, L,
    collarRelaxed: roundTo(collarLength, 3), waistbandClosedCircumference: closedWaistband,
  };
  const capCurveLength = polylineLength(capCurve(body.halfBicep, 0, body.capHeight));
  return {
    ...body, index: 0, m: req.m as unknown as JacketMeasurements, fin, A2, stepStitches: Math.round(body.step * spi), capCurveLength,
    frontNeckRows, frontNeckDrop, backArc, frontArc, neckSeam, collarLength, frontChest: body.D2 - band / 2, frontHem, slitBottom, slitTop, band, cfEdge,
    waistbandHeight: body.hemHeight, collarHeight, halfCuff: body.cuff / 2, F: closedWaistband - band, closedWaistband, cuffCircumference: body.cuff,
    sleeveBottomCircumference: 2 * body.halfSleeveBottom, stripeOrder: ribStripesFor(9), weltWidth: pocket?.weltWidth ?? KIDS_POCKET_RULES.welt, round: stitchRound,
    pockets: pocket !== null, pocketAngle: pocket?.angle ?? KIDS_POCKET_RULES.angle,
    ...(pocket && pocket.pouchWidth !== null && pocket.pouchHeight !== null ? { pouch: { width: pocket.pouchWidth, height: pocket.pouchHeight } } : {}), snapPositions: snaps.positions, stripeOrderFor: ribStripesFor,
    body, pocket, snaps, neckWidth,
  };
}
