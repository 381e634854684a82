/**
 * The men's V-neck cardigan: a dropped-shoulder body with two fronts that meet
 * under a picked-up front and neck band. Counts round exact halves to even.
 */
import type { FinishedRecord, GarmentGauge, GarmentInput } from '../model';
import { polylineLength, quarterArc, roundCount, roundHalfEven, type Point } from '../numeric';
import { MENS_CARDIGAN_BODY, MENS_CARDIGAN_GRADE, MENS_SIZES, mensDefaults, rowOf } from '../sizes';
import { JACKET, JACKET_FIELDS, armholeFitter, capCurve, jacketGauge, withOverrides, type JacketGeometry, type JacketMeasurements } from '../jacket/geometry';
import { droppedShoulder } from '../shoulder';

export const CARDIGAN_ID = 'cardigan-mens';
export const HOOD_CARDIGAN_ID = 'cardigan-mens-hood';

/** The hood's own numbers: its V, the longer and wider sleeve, the buttons and the rim. */
export const HOOD = {
  vDepth: 2.5,
  sleeveExtra: 4,
  sleeveBottomExtra: 2.5,
  buttons: 5,
  button: 1,
  rim: 1.5,
  depthExtra: 1,
  heightExtra: 1,
  topShaping: 1.5,
  defaults: { head: 23, crownToNeck: 12 },
} as const;

export interface HoodShape {
  head: number;
  crownToNeck: number;
  depth: number;
  height: number;
  base: number;
}

export const CARDIGAN = {
  hem: 2.5,
  cuff: 2.5,
  band: 1.5,
  bandRows: 6,
  hemRatio: 0.9,
  armRoom: 2,
  pocketAboveRib: 2,
  pocketBand: 1,
  buttonEnds: 1.25,
  buttonSpacing: 3,
  minButtons: 5,
  holeStitches: 2,
  buttonDiameter: 0.625,
  dropMaxFraction: 0.16,
} as const;

const quarter = (x: number) => roundHalfEven(x * 4) / 4;

/** The size's measurements with the request's overrides of the seven fields. */
export const cardiganMeasurements = (input: Pick<GarmentInput, 'size' | 'measurements'>): Record<string, unknown> =>
  withOverrides(mensDefaults(MENS_CARDIGAN_BODY, input.size), input, JACKET_FIELDS);

export interface CardiganGeometry extends JacketGeometry {
  circumference: number;
  vRows: number;
  yV: number;
  vEdge: number;
  backNeckLength: number;
  frontEdge: number;
  pocketWidth: number;
  pocketHeight: number;
  hood: HoodShape | null;
}

export interface CardiganRequest {
  size: string;
  m: JacketMeasurements;
  ease: number;
  gauge: GarmentGauge | undefined;
  lengthAdjust: number;
  sleeveAdjust: number;
  /** The head and crown to neck of a hooded cardigan. */
  hood?: { head: number; crownToNeck: number };
}

export function cardiganGeometry(req: CardiganRequest): CardiganGeometry {
  const index = (MENS_SIZES as readonly string[]).indexOf(req.size);
  const grade = MENS_CARDIGAN_GRADE;
  const m = req.m;
  const gauge = jacketGauge(req.gauge);
  const { spi, rpi } = gauge;
  const round = roundCount;
  const band = CARDIGAN.band;
  const circumference = m.chest + req.ease;
  const D2 = circumference / 4;
  const E2 = D2;
  const D = 2 * D2;
  const { drop, dropCap, C } = droppedShoulder(D, m.crossBack, CARDIGAN.dropMaxFraction, m.neckToWrist - m.crossBack / 2);
  const A = grade.neckWidth[index]!;
  const C2 = C / 2;
  const A2 = A / 2;
  const inset = D2 - C2;
  const stepStitches = inset >= 1.5 ? 2 : 1;
  const step = Math.min(stepStitches / spi, inset);

  const bodyRows = round((grade.length[index]! + req.lengthAdjust - CARDIGAN.hem) * rpi);
  const slopeRows = round((grade.shoulderSlopeRows[index]! * rpi) / 4);
  const fitArmhole = armholeFitter({ bodyRows, slopeRows, D2, inset, step, rpi, capRows: (ahd) => round(JACKET.capRatio * ahd * rpi) });
  let arm = fitArmhole(round((m.armholeDepth + 0.25) * rpi));
  // A typed upper arm bigger than the size's may need a deeper armhole: the first row count, up to the shoulder, that gives the room.
  const need = m.upperArm + CARDIGAN.armRoom;
  if (m.upperArm > rowOf(MENS_CARDIGAN_BODY, req.size).upperArm && need > 2 * arm.halfBicep) {
    let lo = arm.armholeRows;
    let hi = bodyRows - slopeRows - 1;
    if (hi > lo && 2 * fitArmhole(hi).halfBicep >= need) {
      while (hi - lo > 1) {
        const mid = Math.floor((lo + hi) / 2);
        if (2 * fitArmhole(mid).halfBicep >= need) hi = mid;
        else lo = mid;
      }
      arm = fitArmhole(hi);
    }
  }
  const { armholeRows, ahd, yUa, armholeCurve, armholeSeam, capRows, capHeight, halfBicep } = arm;

  const yHps = bodyRows / rpi;
  const ySp = (bodyRows - slopeRows) / rpi;
  const vRows = round((req.hood ? HOOD.vDepth : grade.vDepth[index]!) * rpi);
  const yV = (bodyRows - vRows) / rpi;
  const backNeckDrop = JACKET.backNeckRows / rpi;
  const backArc = quarterArc(A2, backNeckDrop);
  const backNeckLength = 2 * polylineLength(backArc);
  const vEdge = Math.sqrt((A2 - band / 2) ** 2 + (vRows / rpi) ** 2);
  const G = quarter(m.neckToWrist + 1 + (req.hood ? HOOD.sleeveExtra : 0) - C / 2 + req.sleeveAdjust);
  const sleeveRows = round((G - CARDIGAN.cuff) * rpi);
  const sleeveTop = sleeveRows / rpi;
  const capCurveLength = polylineLength(capCurve(halfBicep, 0, capHeight));
  const cuffCircumference = grade.cuffCircumference[index]!;
  const sleeveBottomCircumference = grade.sleeveBottomCircumference[index]! + (req.hood ? HOOD.sleeveBottomExtra : 0);
  const hemLength = CARDIGAN.hemRatio * (circumference - band);
  const frontHem = E2 - band / 2;

  const fin: FinishedRecord = {
    A, B: band, C, D, E: 2 * E2, F: hemLength / 2, G, H: CARDIGAN.cuff, I: Math.sqrt(ahd * ahd + inset * inset), J: yHps + CARDIGAN.hem, K: vRows / rpi,
    chestCircumference: circumference, cuffCircumference, sleeveBottomCircumference, centreBackNeckToCuff: C / 2 + G, armholeDepth: ahd, armholeOffset: inset,
    shoulderDrop: drop, shoulderDropCap: dropCap,
  };
  const none: Point = [0, 0];
  return {
    size: req.size, index, m, ease: req.ease, gauge, fin, bodyRows, slopeRows, armholeRows, yHps, ySp, yUa, ahd, backNeckDrop, frontNeckRows: vRows, frontNeckDrop: vRows / rpi,
    D2, E2, C2, A2, inset, stepStitches, step, armholeCurve, armholeSeam, capRows, capHeight, halfBicep, capCurveLength, halfCapSeam: capCurveLength + JACKET.capFlatFraction * halfBicep,
    sleeveRows, sleeveTop, sleeveUnderarm: sleeveTop - capHeight, halfSleeveBottom: sleeveBottomCircumference / 2, backArc, frontArc: [], neckSeam: backNeckLength + 2 * vEdge,
    collarLength: 0, frontChest: D2 - band / 2, frontHem, slitBottom: none, slitTop: none, band, cfEdge: yV, waistbandHeight: CARDIGAN.hem, cuffHeight: CARDIGAN.cuff,
    collarHeight: band, halfCuff: cuffCircumference / 2, F: hemLength / 2, closedWaistband: hemLength + band, cuffCircumference, sleeveBottomCircumference, stripeOrder: [],
    weltWidth: 0, round, circumference, vRows, yV, vEdge, backNeckLength, frontEdge: yV + CARDIGAN.hem,
    pocketWidth: grade.pocketWidth[index]!, pocketHeight: grade.pocketHeight[index]!,
    hood: req.hood
      ? { ...req.hood, depth: req.hood.head / 2 + HOOD.depthExtra, height: req.hood.crownToNeck + HOOD.heightExtra, base: vEdge + backNeckLength / 2 }
      : null,
  };
}
