/**
 * The women's varsity jacket: the men's jacket's pieces on a women's block.
 * The geometry has the men's shape so the men's piece builders serve both;
 * its counts round exact halves up.
 */
import type { FinishedRecord, GarmentGauge, GarmentInput, StripeEntry } from '../model';
import { clamp, cosDeg, polylineLength, quarterArc, roundHalfUp, roundToHalfUp, sinDeg, type Point } from '../numeric';
import { WOMENS_GRADE, WOMENS_POINTS, WOMENS_RANGES, WOMENS_SIZES, WOMENS_STYLE, rowOf, womensDefaults } from '../sizes';
import { JACKET, armholeFitter, capCurve, jacketGauge, withOverrides, type JacketGeometry } from '../jacket/geometry';
import { droppedShoulder } from '../shoulder';

export const WOMENS_ID = 'varsity-jacket-womens';

export const WOMENS_FIELDS = ['bust', 'waist', 'hips', 'crossBack', 'upperArm', 'armholeDepth', 'neckToWrist', 'backWaistLength', 'bustPointSpacing'] as const;
export type WomensField = (typeof WOMENS_FIELDS)[number];
export type WomensMeasurements = Record<WomensField, number>;

export const WOMENS_STRIPE_ORDER: readonly StripeEntry[] = ['MC', 'MC', 'A', 'MC', 'B', 'MC', 'A', 'MC', 'MC'];

const round = roundHalfUp;
const roundToStep = (x: number, step: number) => round(x / step) * step;

/** The size's measurements with the request's overrides of the nine fields. */
export const womensMeasurements = (input: Pick<GarmentInput, 'size' | 'measurements'>): Record<string, unknown> =>
  withOverrides(womensDefaults(input.size), input, WOMENS_FIELDS);

export interface WomensRequest {
  size: string;
  m: WomensMeasurements;
  ease: number;
  gauge: GarmentGauge | undefined;
  lengthAdjust: number;
  sleeveAdjust: number;
}

export interface WomensGeometry extends JacketGeometry {
  womens: WomensMeasurements;
  /** The bust point on the left front: stitches from the centre-front edge, height above the waistband. */
  bustPoint: Point;
}

export function womensGeometry(req: WomensRequest): WomensGeometry {
  const index = (WOMENS_SIZES as readonly string[]).indexOf(req.size);
  const m = req.m;
  const style = WOMENS_STYLE;
  const gauge = jacketGauge(req.gauge);
  const { spi, rpi } = gauge;
  const band = style.snapBand;

  const D = (m.bust + req.ease) / 2;
  const E = D - 0.5;
  const { drop, dropCap, C } = droppedShoulder(D, m.crossBack, style.block.dropMax, m.neckToWrist - m.crossBack / 2);
  const A = WOMENS_GRADE.neckWidth[index]!;
  const J = roundToStep(m.backWaistLength + 3 / rpi + 6, 0.5) + req.lengthAdjust;
  const G = roundToStep(m.neckToWrist + 1 - C / 2, 0.25) + req.sleeveAdjust;
  const cuffCircumference = WOMENS_GRADE.cuffCircumference[index]!;
  const sleeveBottomCircumference = roundToStep(1.5 * cuffCircumference, 0.5);
  const L = WOMENS_GRADE.pocketLength[index]!;

  const bodyRows = round((J - style.waistband) * rpi);
  const slopeRows = clamp(round(((style.block.shoulderSlopeTangent * (m.crossBack - A)) / 2) * rpi), style.block.slopeRows[0], style.block.slopeRows[1]);
  const D2 = D / 2;
  const E2 = E / 2;
  const C2 = C / 2;
  const A2 = A / 2;
  const inset = D2 - C2;
  const stepStitches = inset >= 1.5 ? 2 : 1;
  const step = Math.min(stepStitches / spi, inset);

  // The armhole deepens a row at a time until the sleeve has room for the upper arm.
  const rangeTop = WOMENS_RANGES[req.size]!.armholeDepth!;
  const top = typeof rangeTop === 'number' ? rangeTop : rangeTop[1];
  const firstRows = round((m.armholeDepth + (top - rowOf(WOMENS_POINTS, req.size).armholeDepth) + style.block.armholeBelowTop) * rpi);
  const lastRows = firstRows + round(3 * rpi);
  const fitArmhole = armholeFitter({ bodyRows, slopeRows, D2, inset, step, rpi, capRows: (ahd) => Math.max(1, round(style.block.capRatio * ahd * rpi)) });
  let arm = fitArmhole(firstRows);
  while (2 * arm.halfBicep < m.upperArm + style.block.bicepEase && arm.armholeRows < lastRows) arm = fitArmhole(arm.armholeRows + 1);
  const { armholeRows, ahd, yUa, armholeCurve, armholeSeam, capRows, capHeight, halfBicep } = arm;

  const yHps = bodyRows / rpi;
  const ySp = (bodyRows - slopeRows) / rpi;
  const backNeckDrop = WOMENS_GRADE.backNeckRows / rpi;
  const frontNeckRows = WOMENS_GRADE.frontNeckRows[index]!;
  const frontNeckDrop = frontNeckRows / rpi;
  const capCurveLength = polylineLength(capCurve(halfBicep, 0, capHeight));
  const sleeveRows = round((G - style.cuff) * rpi);
  const sleeveTop = sleeveRows / rpi;

  const backArc = quarterArc(A2, backNeckDrop);
  const frontArc = quarterArc(A2 - band / 2, frontNeckDrop);
  const neckSeam = 2 * polylineLength(backArc) + 2 * polylineLength(frontArc) + 2 * band;
  const frontChest = D2 - band / 2;
  const frontHem = E2 - band / 2;
  const centre = style.pocketCentre * frontHem;
  const sin = sinDeg(style.pocketAngle);
  const cos = cosDeg(style.pocketAngle);
  const slitBottom: Point = [centre + (L / 2) * sin, style.pocketBottom];
  const slitTop: Point = [centre - (L / 2) * sin, style.pocketBottom + L * cos];

  const bandCentreBody = m.waist + ((style.lowerEdgeBelowWaist - style.waistband / 2) / style.waistToHip) * (m.hips - m.waist);
  const closed = Math.ceil(Math.max(style.waistbandMinRatio * (2 * E - band) + band, bandCentreBody) * 2) / 2;
  const armholeOffset = inset;
  const fin: FinishedRecord = {
    A, B: style.collar, C, D, E, F: closed / 2, G, H: style.cuff, I: roundToHalfUp(Math.sqrt(ahd * ahd + armholeOffset * armholeOffset), 2), J, K: style.welt, L,
    bustCircumference: 2 * D,
    cuffCircumference,
    sleeveBottomCircumference,
    centreBackNeckToCuff: C / 2 + G,
    armholeDepth: ahd,
    waistbandClosedCircumference: closed,
    armholeOffset,
    shoulderDrop: drop,
    shoulderDropCap: dropCap,
  };

  const spacing = m.bustPointSpacing;
  const bustPoint: Point = [spacing / 2 - band / 2, yHps - (ahd + slopeRows / rpi + 1)];

  return {
    size: req.size, index, m: { chest: m.bust, waist: m.waist, hips: m.hips, crossBack: m.crossBack, upperArm: m.upperArm, armholeDepth: m.armholeDepth, neckToWrist: m.neckToWrist },
    womens: { ...m }, ease: req.ease, gauge, fin, bodyRows, slopeRows, armholeRows, yHps, ySp, yUa, ahd, backNeckDrop, frontNeckRows, frontNeckDrop,
    D2, E2, C2, A2, inset, stepStitches, step, armholeCurve, armholeSeam, capRows, capHeight, halfBicep, capCurveLength, halfCapSeam: capCurveLength + JACKET.capFlatFraction * halfBicep,
    sleeveRows, sleeveTop, sleeveUnderarm: sleeveTop - capHeight, halfSleeveBottom: sleeveBottomCircumference / 2, backArc, frontArc, neckSeam,
    collarLength: style.collarRatio * neckSeam, frontChest, frontHem, slitBottom, slitTop, band, cfEdge: yHps - frontNeckDrop, waistbandHeight: style.waistband,
    cuffHeight: style.cuff, collarHeight: style.collar, halfCuff: cuffCircumference / 2, F: closed / 2, closedWaistband: closed, cuffCircumference, sleeveBottomCircumference,
    stripeOrder: WOMENS_STRIPE_ORDER, weltWidth: style.welt, round, bustPoint,
  };
}
