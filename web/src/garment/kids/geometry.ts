/**
 * The children's pullover (and the base the children's jacket shares): a dropped
 * shoulder drafted from the children's block. Stitch counts round half up, the
 * row counts of armhole, cap, body and sleeve half to even.
 */
import type { FinishedRecord, GarmentGauge, GarmentInput } from '../model';
import { cosDeg, polylineLength, quarterArc, roundHalfEven, roundHalfUpTolerant, roundToHalfUp, sinDeg, type Point } from '../numeric';
import { KIDS_AGE_MONTHS, KIDS_BLOCKS, KIDS_BODY, KIDS_EASE, KIDS_FIELDS, KIDS_GROUP, KIDS_GROUP_DIMENSIONS, KIDS_HEAD_OPENING_FLOOR, KIDS_LENGTHS, kidsDefaults, rowOf, type KidsGroup } from '../sizes';
import { armholeFitter, halfCapSeamFor, jacketGauge, withOverrides, type JacketGauge } from '../jacket/geometry';
import { droppedShoulder } from '../shoulder';

export const KIDS_PULLOVER_ID = 'pullover-sweater-kids';

export type KidsField = (typeof KIDS_FIELDS)[number];
export type KidsMeasurements = Record<KidsField, number>;
export type KidsNeckKind = 'crew-strict' | 'crew-stretch' | 'envelope';

export const KIDS = {
  ribRowRatio: 22 / 18,
  strictRatio: 0.92,
  stretchRatio: 1.1,
  envelopeRatio: 1.05,
  stretchFromMonths: 48,
  hemRatio: 1.76,
  sleeveBottomCap: 1.76,
  cuffRoomRatio: 1.1,
  minCapRows: 3,
  pulloverCuffExtra: 0.5,
  jacketCuffExtra: 1,
  envelopeDropStart: 0.28,
  envelopeDropStep: 0.01,
  envelopeDropSteps: 22,
  envelopeFloorMargin: 0.1,
  envelopeFrontRatio: 0.4,
  minShoulderRun: 3,
  armholeAllowanceRows: 0.9,
} as const;

const stitchRound = roundHalfUpTolerant;
const rowRound = roundHalfEven;
const quarter = (x: number) => roundHalfEven(x * 4) / 4;

export const kidsMeasurements = (input: Pick<GarmentInput, 'size' | 'measurements'>): Record<string, unknown> => withOverrides(kidsDefaults(input.size), input, KIDS_FIELDS);

export const kidsGauge = (gauge: GarmentGauge | undefined): JacketGauge => {
  const g = gauge ?? { stitchesPer4in: 16, rowsPer4in: 18 };
  const base = jacketGauge(g);
  const ribRowsPer4in = g.rowsPer4in * KIDS.ribRowRatio;
  return { ...base, ribRowsPer4in, ribRpi: ribRowsPer4in / 4 };
};

export interface KidsRequest {
  size: string;
  m: KidsMeasurements;
  gauge: GarmentGauge | undefined;
  lengthAdjust: number;
  sleeveAdjust: number;
}

export interface KidsNeck {
  kind: KidsNeckKind;
  floor: number;
  backWidth: number;
  frontWidth: number;
  frontDrop: number;
  frontNeckRows: number;
  backArc: Point[];
  frontArc: Point[];
  backArcLength: number;
  frontArcLength: number;
  /** The ring the head passes: the crew, or the envelope's back, front and opened laps. */
  opening: number;
  /** The front's share of the opening: its arcs and the two laps. */
  frontOpening: number;
  lap: number;
  sewnShoulder: number;
}

/** The pullover: the shared body with its neck, neckband or trims, and hem rib. */
export type KidsGeometry = KidsBody & {
  A2: number;
  trimStitches: number;
  trimHeight: number;
  neck: KidsNeck;
  hemLength: number;
  neckbandLength: number;
};

/** Slope rows: from the slope's own count down to 2, the first that leaves a last shoulder run of 3 stitches. */
export function kidsSlopeRows(shoulderWidth: number, neckWidth: number, spi: number, rpi: number, degrees: number): number {
  const tan = sinDeg(degrees) / cosDeg(degrees);
  const start = Math.max(2, rowRound(((tan * (shoulderWidth - neckWidth)) / 2) * rpi));
  const shoulderStitches = stitchRound(((shoulderWidth - neckWidth) / 2) * spi);
  for (let s = start; s > 2; s--) if (Math.floor(shoulderStitches / s) >= KIDS.minShoulderRun) return s;
  return 2;
}

/** The pullover's neck: a crew when it passes the head (strictly, or with stretch from four years), else an envelope. */
export function kidsPulloverNeck(size: string, Cneck: number, C: number, ahd: number, rpi: number, backNeckDrop: number): KidsNeck {
  const group = KIDS_GROUP[size]!;
  const floor = KIDS_HEAD_OPENING_FLOOR[size]!;
  const width = crewWidthOf(Cneck);
  const frontNeckRows = Math.min(rowRound(0.5 * width * rpi), rowRound(KIDS.armholeAllowanceRows * ahd * rpi));
  const frontDrop = frontNeckRows / rpi;
  const arcs = (backWidth: number, frontWidth: number, drop: number) => {
    const backArc = quarterArc(backWidth / 2, backNeckDrop);
    const frontArc = quarterArc(frontWidth / 2, drop);
    return { backArc, frontArc, backArcLength: polylineLength(backArc), frontArcLength: polylineLength(frontArc) };
  };
  const crew = arcs(width, width, frontDrop);
  const opening = 2 * crew.frontArcLength + 2 * crew.backArcLength;
  const crewBase = { floor, backWidth: width, frontWidth: width, frontDrop, frontNeckRows, ...crew, opening, frontOpening: 2 * crew.frontArcLength, lap: 0, sewnShoulder: (C - width) / 2 };
  if (KIDS.strictRatio * opening >= floor) return { kind: 'crew-strict', ...crewBase };
  if (KIDS_AGE_MONTHS[size]! >= KIDS.stretchFromMonths && KIDS.stretchRatio * opening >= floor) return { kind: 'crew-stretch', ...crewBase };

  const trim = KIDS_GROUP_DIMENSIONS[group].neckTrim as number;
  const backWidth = quarter(Cneck - 2 * trim);
  const frontWidth = quarter(KIDS.envelopeFrontRatio * Cneck);
  const lap = (backWidth - frontWidth) / 2;
  const lapEdge = (2 * lap) / cosDeg(18);
  let drop = KIDS.envelopeDropStart * Cneck;
  let env = arcs(backWidth, frontWidth, drop);
  const ring = (e: typeof env) => 2 * e.backArcLength + 2 * e.frontArcLength + lapEdge;
  for (let i = 0; i < KIDS.envelopeDropSteps && KIDS.envelopeRatio * ring(env) < floor + KIDS.envelopeFloorMargin; i++) {
    const next = drop + KIDS.envelopeDropStep * Cneck;
    if (next > ahd) break;
    drop = next;
    env = arcs(backWidth, frontWidth, drop);
  }
  // The charted neck is never shallower than the searched drop, so the opening stays as large as found.
  const rows = Math.max(1, Math.ceil(drop * rpi - 1e-9));
  env = arcs(backWidth, frontWidth, rows / rpi);
  return {
    kind: 'envelope', floor, backWidth, frontWidth, frontDrop: rows / rpi, frontNeckRows: rows, ...env,
    opening: ring(env), frontOpening: 2 * env.frontArcLength + lapEdge, lap, sewnShoulder: (C - backWidth) / 2,
  };
}

/** The body, armhole and sleeve both children's garments share; the neck width sets the shoulder slope. */
export function kidsBody(req: KidsRequest, kind: 'jacket' | 'pullover', neckWidthFor: (Cneck: number) => number) {
  const block = KIDS_BLOCKS[kind];
  const group = KIDS_GROUP[req.size]!;
  const dims = KIDS_GROUP_DIMENSIONS[group];
  const m = req.m;
  const gauge = kidsGauge(req.gauge);
  const { spi, rpi } = gauge;
  const ease = rowOf(KIDS_EASE, req.size)[block.fit].ease;
  const circumference = m.chest + ease;
  const D = circumference / 2;
  const E = Math.max(D, quarter((m.hips + 0.5) / 2));
  const Cneck = quarter(Math.max(block.shoulderRatio * D, m.crossBack + 2 * block.minDrop));
  const { drop, dropCap, C } = droppedShoulder(D, m.crossBack, block.dropMax, m.sleeveToUnderarm + m.armholeDepth);
  const D2 = D / 2;
  const E2 = E / 2;
  const C2 = C / 2;
  const inset = D2 - C2;
  const step = Math.min((inset < 1.25 ? 1 : 2) / spi, inset);

  const hemStitches = stitchRound(((kind === 'jacket' ? dims.waistband : dims.hem) as number) * spi);
  const cuffStitches = stitchRound((dims.cuff as number) * spi);
  const hemHeight = hemStitches / spi;
  const cuffHeight = cuffStitches / spi;
  const backNeckDrop = block.backNeckRows / rpi;
  const sizeRow = rowOf(KIDS_BODY, req.size);
  const bodyRows = rowRound((KIDS_LENGTHS[req.size]!.hip + m.backWaistLength - sizeRow.backWaistLength + backNeckDrop + req.lengthAdjust - hemHeight) * rpi);

  const neckWidth = neckWidthFor(Cneck);
  const slopeRows = kidsSlopeRows(Cneck, neckWidth, spi, rpi, block.slope);
  const ySp = (bodyRows - slopeRows) / rpi;

  const cuff = quarter(m.upperArm * (dims.cuffRatio as number));
  const cuffExtra = kind === 'jacket' ? KIDS.jacketCuffExtra : KIDS.pulloverCuffExtra;
  const fitArmhole = armholeFitter({ bodyRows, slopeRows, D2, inset, step, rpi, capRows: (ahd) => Math.max(KIDS.minCapRows, rowRound(block.capRatio * ahd * rpi)) });
  const bottomFor = (halfBicep: number) => quarter(Math.min(Math.max(cuff * block.sleeveGather, cuff + cuffExtra), KIDS.sleeveBottomCap * halfBicep));
  const firstRows = rowRound(Math.max(m.armholeDepth * block.armholeFactor, (m.upperArm * block.armFactor) / 2) * rpi);
  const lastRows = firstRows + rowRound(rpi);
  let arm = fitArmhole(firstRows);
  const roomy = (a: typeof arm) => 2 * a.halfBicep >= block.minBicep * m.upperArm && bottomFor(a.halfBicep) >= KIDS.cuffRoomRatio * cuff;
  while (!roomy(arm) && arm.armholeRows < lastRows) arm = fitArmhole(arm.armholeRows + 1);
  const sleeveBottom = bottomFor(arm.halfBicep);

  const G = m.sleeveToUnderarm + m.armholeDepth + block.blouse - drop + req.sleeveAdjust;
  const sleeveRows = rowRound((G - cuffHeight) * rpi);
  const sleeveTop = sleeveRows / rpi;
  const sleeveUnderarm = sleeveTop - arm.capHeight;
  const yHps = bodyRows / rpi;
  const fin: FinishedRecord = {
    C, D, E, G: sleeveTop + cuffHeight, H: cuffHeight,
    I: roundToHalfUp(Math.sqrt(arm.ahd * arm.ahd + inset * inset), 2), J: yHps + hemHeight, L: roundToHalfUp(arm.halfBicep, 3), M: cuff / 2,
    chestCircumference: circumference,
    cuffCircumference: cuff,
    sleeveBottomCircumference: sleeveBottom,
    centreBackNeckToCuff: C / 2 + sleeveTop + cuffHeight,
    armholeDepth: arm.ahd,
    armholeOffset: inset,
    shoulderDrop: drop,
    shoulderDropCap: dropCap,
  };
  return {
    size: req.size, group, m, ease, gauge, fin, circumference, D, E, Cneck, C, D2, E2, C2, drop, dropCap, inset, step,
    hemStitches, cuffStitches, hemHeight, cuffHeight, bodyRows, slopeRows, armholeRows: arm.armholeRows,
    yHps, ySp, yUa: arm.yUa, ahd: arm.ahd, armholeCurve: arm.armholeCurve, armholeSeam: arm.armholeSeam, capRows: arm.capRows, capHeight: arm.capHeight,
    halfBicep: arm.halfBicep, halfCapSeam: halfCapSeamFor(arm.halfBicep, arm.capHeight), cuff, halfSleeveBottom: sleeveBottom / 2,
    sleeveRows, sleeveTop, sleeveUnderarm, sleeveTaper: Math.min(1.5, 0.3 * sleeveUnderarm), backNeckDrop,
  };
}

export type KidsBody = ReturnType<typeof kidsBody>;

/** The crew's width before the neck kind is chosen. */
const crewWidthOf = (Cneck: number) => quarter(Cneck - 2 * Math.max(1.25, 0.16 * Cneck));

export function kidsPulloverGeometry(req: KidsRequest): KidsGeometry {
  const body = kidsBody(req, 'pullover', crewWidthOf);
  const dims = KIDS_GROUP_DIMENSIONS[body.group];
  const trimStitches = stitchRound((dims.neckTrim as number) * body.gauge.spi);
  const trimHeight = trimStitches / body.gauge.spi;
  const neck = kidsPulloverNeck(req.size, body.Cneck, body.C, body.ahd, body.gauge.rpi, body.backNeckDrop);
  const hemLength = KIDS.hemRatio * body.E;
  const neckbandLength = KIDS.strictRatio * neck.opening;
  const fin: FinishedRecord = { ...body.fin, A: neck.backWidth, B: trimHeight, F: hemLength, K: neck.frontDrop, neckOpening: roundToHalfUp(neck.opening, 3) };
  return { ...body, fin, A2: neck.backWidth / 2, trimStitches, trimHeight, neck, hemLength, neckbandLength };
}

/** Rows of a rib band of the given length, always even. */
export const kidsRibRows = (geo: KidsGeometry, length: number): number => 2 * rowRound((length * geo.gauge.ribRpi) / 2);
