/** The men's varsity jacket's validation, after the common check. */
import { commonCheckIssue } from '../common-check';
import { IssueList } from '../issues';
import type { GarmentInput, GarmentWording, ValidationAnswer } from '../model';
import { roundTo, roundHalfEven, roundCount } from '../numeric';
import { MENS_JACKET_BODY, hasSize } from '../sizes';
import { JACKET_FIELDS, jacketGeometry, jacketMeasurements, type JacketGeometry, type JacketMeasurements } from './geometry';
import { slitRowsOf } from './pieces';
import { CATALOGUE } from '../catalogue';

const ENTRY = CATALOGUE.find((c) => c.id === 'varsity-jacket-mens')!;
export const JACKET_MAX_MEASUREMENT = 100;
export const MAX_CHART = 1000;

const GAUGE_RANGE = { sLo: 6, sHi: 40, rLo: 4, rHi: 48 };
const GAUGE_USUAL = { sLo: 8, sHi: 24, rLo: 8, rHi: 30 };
const RATIOS = {
  upperArm: { lo: 0.27, hi: 0.41, suggest: 0.333 },
  crossBack: { lo: 0.34, hi: 0.5, suggest: 0.43 },
  armholeDepth: { lo: 0.19, hi: 0.28, suggest: 0.2375 },
} as const;

const quarter = (x: number) => roundHalfEven(x * 4) / 4;
const finite = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v);

export interface JacketRequest {
  m: JacketMeasurements;
  ease: number;
  lengthAdjust: number;
  sleeveAdjust: number;
}

/** The request's own numbers, once validation has passed its measurement stage. */
export function jacketRequest(input: GarmentInput): JacketRequest {
  const fit = ENTRY.fits.find((f) => f.id === (input.fit ?? 'classic'))!;
  return { m: jacketMeasurements(input) as JacketMeasurements, ease: fit.ease, lengthAdjust: input.lengthAdjust ?? 0, sleeveAdjust: input.sleeveAdjust ?? 0 };
}

export const geometryOf = (input: GarmentInput): JacketGeometry => {
  const r = jacketRequest(input);
  return jacketGeometry({ size: input.size, m: r.m, ease: r.ease, gauge: input.gauge, lengthAdjust: r.lengthAdjust, sleeveAdjust: r.sleeveAdjust });
};

/**
 * The first stages of every family's validation: the common check, then the size.
 * Gives the answer to return at once, or the list to go on with.
 */
export function beginValidation(
  raw: unknown, wording: GarmentWording | undefined, offers: (size: string) => boolean, unknownSizeCode = 'unknownSize',
): ValidationAnswer | { list: IssueList; input: GarmentInput } {
  const common = commonCheckIssue(raw, wording);
  if (common) return { errors: [common], warnings: [] };
  const list = new IssueList(wording);
  const input = raw as GarmentInput;
  if (!offers(input.size)) {
    list.error({ code: unknownSizeCode, fields: ['size'], params: { size: String(input.size) } });
    return list.answer();
  }
  return { list, input };
}

/** The geometry stage: a failure inside it keeps what was found so far. */
export function geometryStage(list: IssueList, checks: () => void): ValidationAnswer {
  try {
    checks();
  } catch {
    /* the answer keeps the findings so far */
  }
  return list.answer();
}

export function validateJacket(raw: unknown, wording?: GarmentWording): ValidationAnswer {
  const begun = beginValidation(raw, wording, (size) => hasSize(MENS_JACKET_BODY, size));
  if (!('list' in begun)) return begun;
  const { list, input } = begun;
  checkFitAndStitch(list, ENTRY, input);
  const m = jacketMeasurements(input);
  let measurementError = checkMeasurementValues(list, m, JACKET_FIELDS, JACKET_MAX_MEASUREMENT);
  if (!measurementError) {
    const chest = m.chest as number;
    for (const f of ['upperArm', 'crossBack', 'armholeDepth'] as const) {
      if ((m[f] as number) >= chest) {
        list.error({ code: 'biggerThanChest', fields: [f, 'chest'], params: { value: m[f] as number, chest } });
        measurementError = true;
      }
    }
  }
  if (input.gauge !== undefined) {
    const { stitchesPer4in: s, rowsPer4in: r } = input.gauge as unknown as Record<string, unknown>;
    if (!finite(s) || !finite(r) || s <= 0 || r <= 0) list.error({ code: 'gaugeInvalid', fields: ['gauge'] });
    else if (s < GAUGE_RANGE.sLo || s > GAUGE_RANGE.sHi || r < GAUGE_RANGE.rLo || r > GAUGE_RANGE.rHi) list.error({ code: 'gaugeRange', fields: ['gauge'], params: { ...GAUGE_RANGE } });
    else if (s < GAUGE_USUAL.sLo || s > GAUGE_USUAL.sHi || r < GAUGE_USUAL.rLo || r > GAUGE_USUAL.rHi) list.warn({ code: 'gaugeUnlikely', fields: ['gauge'], params: { stitches: s, rows: r, ...GAUGE_USUAL } });
  }
  if (measurementError) return list.answer();

  const mm = m as JacketMeasurements;
  measurementWarnings(list, mm);
  if (list.errors.length > 0) return list.answer();

  // Geometry, chart size and the last checks.
  return geometryStage(list, () => geometryChecks(list, input));
}

/** Fit and stitch: unknown, or known and not ready yet. */
export function checkFitAndStitch(list: IssueList, entry: Pick<(typeof CATALOGUE)[number], 'fits' | 'stitches'>, input: GarmentInput): void {
  const fitId = input.fit ?? 'classic';
  const fit = entry.fits.find((f) => f.id === fitId);
  if (!fit) list.error({ code: 'fitUnknown', fields: ['fit'], params: { fit: fitId } });
  else if (!fit.available) list.error({ code: 'fitUnavailable', fields: ['fit'], params: { fit: fitId } });
  const stitchId = input.stitch ?? 'sc';
  const stitch = entry.stitches.find((s) => s.id === stitchId);
  if (!stitch) list.error({ code: 'stitchUnknown', fields: ['stitch'], params: { stitch: stitchId } });
  else if (!stitch.available) list.error({ code: 'stitchUnavailable', fields: ['stitch'], params: { stitch: stitchId } });
}

/** Each field a positive finite number no larger than `max`; true when any is not. */
export function checkMeasurementValues(list: IssueList, m: Record<string, unknown>, fields: readonly string[], maxOf: number | Readonly<Record<string, number>>): boolean {
  let failed = false;
  for (const f of fields) {
    const v = m[f];
    const max = typeof maxOf === 'number' ? maxOf : maxOf[f]!;
    if (!finite(v)) list.error({ code: 'notANumber', fields: [f] });
    else if (v <= 0) list.error({ code: 'notPositive', fields: [f] });
    else if (v > max) list.error({ code: 'absurd', fields: [f], params: { value: v, max } });
    else continue;
    failed = true;
  }
  return failed;
}

/** A value outside [lo, hi] of a chest's usual range: `unlikelyLow` or `unlikelyHigh`. */
export function ratioWarning(list: IssueList, field: string, value: number, lo: number, hi: number, chest: number, suggested?: number): void {
  if (value >= lo && value <= hi) return;
  list.warn({ code: value < lo ? 'unlikelyLow' : 'unlikelyHigh', fields: [field], params: { value, lo: roundTo(lo, 2), hi: roundTo(hi, 2), chest }, ...(suggested !== undefined ? { suggested } : {}) });
}

function measurementWarnings(list: IssueList, m: JacketMeasurements): void {
  const absolute = (f: 'chest' | 'neckToWrist', lo: number, hi: number) => {
    if (m[f] < lo || m[f] > hi) list.warn({ code: 'unlikelyAbsolute', fields: [f], params: { value: m[f], lo, hi } });
  };
  absolute('chest', 26, 70);
  absolute('neckToWrist', 27, 42);
  const chest = m.chest;
  const window = (f: string, value: number, lo: number, hi: number, suggested: number) => ratioWarning(list, f, value, lo, hi, chest, suggested);
  for (const [f, r] of Object.entries(RATIOS)) window(f, m[f as keyof typeof RATIOS], r.lo * chest, r.hi * chest, quarter(r.suggest * chest));
  window('waist', m.waist, chest - 8, chest + 4, chest - 6);
  window('hips', m.hips, chest - 5, chest + 6, chest + 1);
}

function geometryChecks(list: IssueList, input: GarmentInput): void {
  const geo = geometryOf(input);
  const { fin, gauge } = geo;
  if (fin.C! > fin.D! || fin.shoulderDrop! < 0) return list.error({ code: 'shoulderWiderThanChest', fields: ['crossBack', 'chest'] });
  if (!(fin.A! < fin.C!)) return list.error({ code: 'neckWiderThanShoulder', fields: ['crossBack', 'chest'] });
  if (geo.bodyRows - geo.slopeRows - geo.armholeRows < gauge.rpi) return list.error({ code: 'armholeTooDeep', fields: ['armholeDepth', 'lengthAdjust'] });
  if (geo.sleeveRows - geo.capRows < 2 * gauge.rpi) return list.error({ code: 'sleeveTooShort', fields: ['neckToWrist', 'crossBack'] });
  if (geo.capRows < 1) return list.error({ code: 'armholeTooShallow', fields: ['armholeDepth', 'gauge'] });

  const tooLarge = chartSizes(geo).find(([, cols, rows]) => !(Number.isFinite(cols) && Number.isFinite(rows) && cols <= MAX_CHART && rows <= MAX_CHART));
  if (tooLarge) {
    return list.error({ code: 'chartTooLarge', fields: ['gauge', 'lengthAdjust', 'neckToWrist', 'chest'], params: { piece: pieceNameFor(tooLarge[0], list), max: MAX_CHART } });
  }
  if (input.backNeckBand !== undefined) {
    const height = input.backNeckBand.height;
    const stitches = roundCount((height * gauge.stitchesPer4in) / 4);
    if (!(finite(height) && height > 0 && stitches >= 1 && stitches <= MAX_CHART && height < geo.yHps)) {
      list.error({ code: 'backNeckBandInvalid', fields: ['backNeckBand', 'gauge'], textCode: 'backNeckBandLimits' });
    }
  }
  const bicep = 2 * geo.halfBicep;
  if (bicep < geo.m.upperArm + 5) list.error({ code: 'sleeveRoomRequired', fields: ['upperArm', 'armholeDepth'], params: { bicep: roundTo(bicep, 2), minimum: roundTo(geo.m.upperArm + 5, 2) } });
}

/** The display name of a piece in issue texts, in the wording of the answer. */
const pieceNameFor = (id: string, list: IssueList) => list.wording.text(`piece.${id}`);

/** Columns and rows of every piece chart, from the geometry alone. */
export function chartSizes(geo: JacketGeometry): [string, number, number][] {
  const { spi, rpi, ribRpi } = geo.gauge;
  const slit = slitRowsOf(geo);
  const even = (x: number) => 2 * geo.round(x / 2);
  const width = (w: number) => geo.round(w * spi) + 1;
  return [
    ['back', width(2 * Math.max(geo.D2, geo.E2)), geo.bodyRows],
    ['front_left', width(Math.max(geo.frontChest, geo.frontHem)), Math.max(geo.bodyRows, slit.last)],
    ['sleeve', width(2 * Math.max(geo.halfBicep, geo.halfSleeveBottom)), geo.sleeveRows],
    ['collar', geo.round(geo.collarHeight * spi), even(geo.collarLength * ribRpi)],
    ['cuff', geo.round(geo.cuffHeight * spi), even(geo.cuffCircumference * ribRpi)],
    ['waistband', geo.round(geo.waistbandHeight * spi), even((geo.closedWaistband - geo.band) * ribRpi)],
    ['snap_band', geo.round((geo.cfEdge + geo.waistbandHeight) * spi), geo.round(2 * geo.band * rpi)],
    ['pocket_welt', geo.round(geo.weltWidth * spi), geo.round(geo.fin.L! * ribRpi)],
    ['pocket_pouch', geo.round((geo.fin.L! + 1) * spi), geo.round((geo.fin.L! + 1.75) * rpi)],
  ];
}
