/**
 * The men's pullover: a dropped-shoulder body of two equal panels, drafted in
 * inches from a size's measurements. Its counts round exact halves up.
 */
import type { FinishedRecord, GarmentGauge, GarmentInput } from '../model';
import { cosDeg, polylineLength, quarterArc, roundHalfEven, roundHalfUp, roundToHalfUp, sinDeg, type Point } from '../numeric';
import { MENS_PULLOVER_GRADE, MENS_SIZES } from '../sizes';
import { armholeFitter, halfCapSeamFor, jacketGauge, jacketMeasurements, type JacketGauge, type JacketMeasurements } from '../jacket/geometry';
import { droppedShoulder } from '../shoulder';

export const PULLOVER_ID = 'pullover-sweater-mens';

export const PULLOVER = {
  hemStitches: 10,
  cuffStitches: 10,
  neckbandStitches: 5,
  backNeckRows: 3,
  capRatio: 0.1,
  bandRatio: 0.9,
  ribStretch: 1.25,
  slopeDegrees: 17,
  armholeAllowance: 0.5,
  armholeGrowthInches: 3,
  bicepRoom: 4,
  cuffGather: 0.85,
  sleeveAllowance: 0.5,
  dropMaxFraction: 0.16,
} as const;

const round = roundHalfUp;
const evenUp = (x: number) => 2 * round(x / 2);
const quarter = (x: number) => roundHalfEven(x * 4) / 4;

export interface PulloverGeometry {
  size: string;
  index: number;
  m: JacketMeasurements;
  ease: number;
  gauge: JacketGauge;
  fin: FinishedRecord;
  circumference: number;
  hemHeight: number;
  cuffHeight: number;
  neckbandHeight: number;
  bodyRows: number;
  slopeRows: number;
  armholeRows: number;
  yHps: number;
  ySp: number;
  yUa: number;
  ahd: number;
  D2: number;
  E2: number;
  C2: number;
  A2: number;
  inset: number;
  step: number;
  armholeCurve: Point[];
  armholeSeam: number;
  capRows: number;
  capHeight: number;
  halfBicep: number;
  halfCapSeam: number;
  sleeveRows: number;
  sleeveTop: number;
  sleeveUnderarm: number;
  halfSleeveBottom: number;
  cuffCircumference: number;
  backNeckDrop: number;
  frontNeckRows: number;
  frontNeckDrop: number;
  backArc: Point[];
  frontArc: Point[];
  backArcLength: number;
  frontArcLength: number;
  neckSeam: number;
  neckbandLength: number;
}

export interface PulloverRequest {
  size: string;
  m: JacketMeasurements;
  ease: number;
  gauge: GarmentGauge | undefined;
  lengthAdjust: number;
  sleeveAdjust: number;
}

export const pulloverMeasurements = (input: Pick<GarmentInput, 'size' | 'measurements'>): Record<string, unknown> => jacketMeasurements(input);

/** The underarm step: 1 to 3 stitches of the armhole inset o, never wider than o. */
export function underarmStep(o: number, spi: number): number {
  if (!(o > 0)) return 0;
  const stitches = Math.max(1, Math.min(o >= 2 ? 3 : 2, Math.trunc(o * spi)));
  return Math.min(stitches / spi, o);
}

export function pulloverGeometry(req: PulloverRequest): PulloverGeometry {
  const index = (MENS_SIZES as readonly string[]).indexOf(req.size);
  const m = req.m;
  const gauge = jacketGauge(req.gauge);
  const { spi, rpi } = gauge;
  const circumference = m.chest + req.ease;
  const D2 = circumference / 4;
  const E2 = D2;
  const D = 2 * D2;
  const { drop, dropCap, C } = droppedShoulder(D, m.crossBack, PULLOVER.dropMaxFraction, m.neckToWrist - m.crossBack / 2);
  const A = MENS_PULLOVER_GRADE.neckWidth[index]!;
  const C2 = C / 2;
  const A2 = A / 2;
  const hemHeight = PULLOVER.hemStitches / spi;
  const cuffHeight = PULLOVER.cuffStitches / spi;
  const neckbandHeight = PULLOVER.neckbandStitches / spi;

  const bodyRows = round((MENS_PULLOVER_GRADE.length[index]! + req.lengthAdjust - hemHeight) * rpi);
  const tan = sinDeg(PULLOVER.slopeDegrees) / cosDeg(PULLOVER.slopeDegrees);
  const slopeRows = Math.min(round((m.crossBack / 2 - A / 2) * tan * rpi), Math.floor(((C2 - A2) * spi) / 3));
  const inset = D2 - C2;
  const step = underarmStep(inset, spi);
  const ySp = (bodyRows - slopeRows) / rpi;

  // The armhole deepens a row at a time until the sleeve it gives has room for the upper arm.
  const fitArmhole = armholeFitter({ bodyRows, slopeRows, D2, inset, step, rpi, capRows: (ahd) => round(PULLOVER.capRatio * ahd * rpi) });
  const firstRows = round((m.armholeDepth + PULLOVER.armholeAllowance) * rpi);
  const lastRows = firstRows + round(PULLOVER.armholeGrowthInches * rpi);
  let arm = fitArmhole(firstRows);
  while (2 * arm.halfBicep < m.upperArm + PULLOVER.bicepRoom && arm.armholeRows < lastRows) arm = fitArmhole(arm.armholeRows + 1);

  const cuffCircumference = MENS_PULLOVER_GRADE.cuffCircumference[index]!;
  const halfSleeveBottom = quarter(cuffCircumference / PULLOVER.cuffGather) / 2;
  const sleeveRows = round((m.neckToWrist + PULLOVER.sleeveAllowance - C / 2 + req.sleeveAdjust - cuffHeight) * rpi);
  const sleeveTop = sleeveRows / rpi;

  const backNeckDrop = PULLOVER.backNeckRows / rpi;
  const frontNeckRows = MENS_PULLOVER_GRADE.frontNeckRows[index]!;
  const frontNeckDrop = frontNeckRows / rpi;
  const backArc = quarterArc(A2, backNeckDrop);
  const frontArc = quarterArc(A2, frontNeckDrop);
  const backArcLength = polylineLength(backArc);
  const frontArcLength = polylineLength(frontArc);
  const neckSeam = 2 * backArcLength + 2 * frontArcLength;
  const neckbandLength = PULLOVER.bandRatio * neckSeam;
  const yHps = bodyRows / rpi;

  const fin: FinishedRecord = {
    A, B: neckbandHeight, C, D, E: 2 * E2, F: PULLOVER.bandRatio * 2 * E2, G: sleeveTop + cuffHeight, H: cuffHeight,
    I: roundToHalfUp(Math.sqrt(arm.ahd * arm.ahd + inset * inset), 2), J: yHps + hemHeight, K: frontNeckDrop, L: roundToHalfUp(arm.halfBicep, 3), M: cuffCircumference / 2,
    chestCircumference: circumference,
    cuffCircumference,
    sleeveBottomCircumference: 2 * halfSleeveBottom,
    centreBackNeckToCuff: C / 2 + sleeveTop + cuffHeight,
    armholeDepth: arm.ahd,
    armholeOffset: inset,
    shoulderDrop: drop,
    shoulderDropCap: dropCap,
    neckbandRelaxed: roundToHalfUp(neckbandLength, 3),
    neckbandStretched: roundToHalfUp(neckbandLength * PULLOVER.ribStretch, 3),
    hemRibRelaxed: roundToHalfUp(PULLOVER.bandRatio * circumference, 3),
  };

  return {
    size: req.size, index, m, ease: req.ease, gauge, fin, circumference, hemHeight, cuffHeight, neckbandHeight, bodyRows, slopeRows,
    armholeRows: arm.armholeRows, yHps, ySp, yUa: arm.yUa, ahd: arm.ahd, D2, E2, C2, A2, inset, step, armholeCurve: arm.armholeCurve, armholeSeam: arm.armholeSeam,
    capRows: arm.capRows, capHeight: arm.capHeight, halfBicep: arm.halfBicep, halfCapSeam: halfCapSeamFor(arm.halfBicep, arm.capHeight),
    sleeveRows, sleeveTop, sleeveUnderarm: sleeveTop - arm.capHeight, halfSleeveBottom, cuffCircumference, backNeckDrop, frontNeckRows, frontNeckDrop,
    backArc, frontArc, backArcLength, frontArcLength, neckSeam, neckbandLength,
  };
}

/** Rows of a rib band of the given length, always even. */
export const ribRowsFor = (geo: PulloverGeometry, length: number): number => evenUp(length * geo.gauge.ribRpi);

/** The three bands' rows, from the geometry alone. */
export const bandRows = (geo: PulloverGeometry) => ({
  hem_rib: ribRowsFor(geo, PULLOVER.bandRatio * 2 * geo.E2),
  cuff: ribRowsFor(geo, geo.cuffCircumference),
  neckband: ribRowsFor(geo, geo.neckbandLength),
});
