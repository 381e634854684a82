/** The men's pullover's validation, in the jacket's stage order. */
import { CATALOGUE } from '../catalogue';
import { IssueList } from '../issues';
import type { GarmentInput, GarmentWording, ValidationAnswer } from '../model';
import { roundHalfUp, roundTo } from '../numeric';
import { MENS_PULLOVER_BODY, hasSize } from '../sizes';
import { JACKET_FIELDS, type JacketMeasurements } from '../jacket/geometry';
import { beginValidation, checkFitAndStitch, geometryStage, checkMeasurementValues, ratioWarning } from '../jacket/validate';
import { PULLOVER, PULLOVER_ID, bandRows, pulloverGeometry, pulloverMeasurements, type PulloverGeometry } from './geometry';

const ENTRY = CATALOGUE.find((c) => c.id === PULLOVER_ID)!;
export const PULLOVER_MAX_MEASUREMENT = 100;
export const PULLOVER_MAX_GAUGE = 60;
export const PULLOVER_MAX_CHART = 1000;
/** Rib bands stop two rows short of the chart limit so an even count always fits. */
export const PULLOVER_MAX_RIB_ROWS = 998;
export const PULLOVER_MIN_RIB_ROWS = 2;
/** The head the neckband must pass, stretched. */
export const PULLOVER_HEAD = 24;

const GAUGE_USUAL = { sLo: 8, sHi: 24, rLo: 8, rHi: 30 };
const RATIOS = { upperArm: [0.27, 0.41], crossBack: [0.33, 0.5], armholeDepth: [0.18, 0.28] } as const;
const finite = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v);

export function pulloverGeometryOf(input: GarmentInput): PulloverGeometry {
  const fit = ENTRY.fits.find((f) => f.id === (input.fit ?? 'classic'))!;
  return pulloverGeometry({
    size: input.size, m: pulloverMeasurements(input) as JacketMeasurements, ease: fit.ease, gauge: input.gauge, lengthAdjust: input.lengthAdjust ?? 0, sleeveAdjust: input.sleeveAdjust ?? 0,
  });
}

export function validatePullover(raw: unknown, wording?: GarmentWording): ValidationAnswer {
  const begun = beginValidation(raw, wording, (size) => hasSize(MENS_PULLOVER_BODY, size));
  if (!('list' in begun)) return begun;
  const { list, input } = begun;
  checkFitAndStitch(list, ENTRY, input);
  const m = pulloverMeasurements(input);
  const measurementError = checkMeasurementValues(list, m, JACKET_FIELDS, PULLOVER_MAX_MEASUREMENT);
  if (input.gauge !== undefined) {
    const { stitchesPer4in: s, rowsPer4in: r } = input.gauge as unknown as Record<string, unknown>;
    if (!finite(s) || !finite(r) || s <= 0 || r <= 0) list.error({ code: 'gaugeInvalid', fields: ['gauge'] });
    else if (s > PULLOVER_MAX_GAUGE || r > PULLOVER_MAX_GAUGE) list.error({ code: 'pulloverGaugeLimit', fields: ['gauge'] });
    else if (s < GAUGE_USUAL.sLo || s > GAUGE_USUAL.sHi || r < GAUGE_USUAL.rLo || r > GAUGE_USUAL.rHi) list.warn({ code: 'gaugeUnlikely', fields: ['gauge'], params: { stitches: s, rows: r, ...GAUGE_USUAL } });
  }
  if (measurementError) return list.answer();
  measurementWarnings(list, m as JacketMeasurements);
  if (list.errors.length > 0) return list.answer();
  return geometryStage(list, () => geometryChecks(list, input));
}

function measurementWarnings(list: IssueList, m: JacketMeasurements): void {
  const absolute = (f: 'chest' | 'neckToWrist', lo: number, hi: number) => {
    if (m[f] < lo || m[f] > hi) list.warn({ code: 'unlikelyAbsolute', fields: [f], params: { value: m[f], lo, hi } });
  };
  absolute('chest', 30, 64);
  absolute('neckToWrist', 29, 42);
  for (const [f, [lo, hi]] of Object.entries(RATIOS)) ratioWarning(list, f, m[f as keyof typeof RATIOS], lo * m.chest, hi * m.chest, m.chest);
}

/** Columns and rows of the three shaped pieces and the rows of the bands, from the geometry alone. */
export function pulloverChartSizes(geo: PulloverGeometry): { shaped: [string, number, number][]; bands: [string, number][] } {
  const { spi } = geo.gauge;
  const rows = bandRows(geo);
  return {
    shaped: [
      ['back', roundHalfUp(2 * geo.E2 * spi), geo.bodyRows],
      ['front', roundHalfUp(2 * geo.E2 * spi), geo.bodyRows],
      ['sleeve', roundHalfUp(2 * Math.max(geo.halfBicep, geo.halfSleeveBottom) * spi), geo.sleeveRows],
    ],
    bands: [['hem_rib', rows.hem_rib], ['cuff', rows.cuff], ['neckband', rows.neckband]],
  };
}

/** True when every piece fits the chart limit and every band has 2 to 998 rows. */
export function pulloverFitsGrid(geo: PulloverGeometry): boolean {
  const sizes = pulloverChartSizes(geo);
  const within = (n: number, lo: number, hi: number) => Number.isFinite(n) && n >= lo && n <= hi;
  return sizes.shaped.every(([, cols, rows]) => within(cols, 1, PULLOVER_MAX_CHART) && within(rows, 1, PULLOVER_MAX_CHART))
    && sizes.bands.every(([, rows]) => within(rows, PULLOVER_MIN_RIB_ROWS, PULLOVER_MAX_RIB_ROWS));
}

function geometryChecks(list: IssueList, input: GarmentInput): void {
  const geo = pulloverGeometryOf(input);
  const { fin } = geo;
  if (fin.shoulderDrop! < 0) return list.error({ code: 'shoulderWiderThanChest', fields: ['crossBack', 'chest'] });
  if (!(fin.A! < fin.C!)) return list.error({ code: 'neckWiderThanShoulder', fields: ['crossBack', 'chest'] });
  if (geo.bodyRows - geo.slopeRows - geo.armholeRows < 1 || geo.slopeRows < 1 || geo.armholeRows < 1) {
    return list.error({ code: 'pulloverArmholeTooDeep', fields: ['armholeDepth', 'lengthAdjust'] });
  }
  if (geo.sleeveRows - geo.capRows < 1) return list.error({ code: 'sleeveTooShort', fields: ['neckToWrist', 'crossBack'] });
  if (geo.capRows < 1 || !(Math.abs(geo.halfCapSeam - geo.armholeSeam) <= 0.001)) return list.error({ code: 'armholeTooShallow', fields: ['armholeDepth', 'gauge'] });
  if (!pulloverFitsGrid(geo)) return list.error({ code: 'pulloverGridLimit', fields: ['gauge', 'lengthAdjust', 'neckToWrist', 'chest'] });
  const bicep = 2 * geo.halfBicep;
  const minimum = geo.m.upperArm + PULLOVER.bicepRoom;
  if (bicep < minimum) return list.error({ code: 'sleeveRoomRequired', fields: ['upperArm', 'armholeDepth'], params: { bicep: roundTo(bicep, 2), minimum: roundTo(minimum, 2) } });

  // The neckband depends on the size and the row gauge only. At the default row gauge the smaller sizes
  // are drafted that way on purpose, and a size's own defaults never warn; the maker's own row gauge may.
  const head = geo.neckbandLength * PULLOVER.ribStretch;
  const ownRows = input.gauge !== undefined && input.gauge.rowsPer4in !== ENTRY.defaultGauge.rowsPer4in;
  if (ownRows && head < PULLOVER_HEAD) list.warn({ code: 'pulloverHeadPass', fields: ['chest'], params: { head: roundTo(head, 2) } });
  if (PULLOVER.bandRatio * geo.circumference * PULLOVER.ribStretch < geo.m.hips) list.warn({ code: 'pulloverHipPass', fields: ['hips'], params: { hips: geo.m.hips } });
}
