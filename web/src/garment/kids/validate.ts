/** The children's pullover's validation, in the jacket's stage order. */
import { CATALOGUE } from '../catalogue';
import type { IssueList } from '../issues';
import type { GarmentInput, GarmentWording, ValidationAnswer } from '../model';
import { roundHalfUpTolerant, roundTo } from '../numeric';
import { KIDS_BLOCKS, KIDS_FIELDS, KIDS_GROUP, KIDS_WINDOWS, kidsDefaults } from '../sizes';
import { beginValidation, checkMeasurementValues, geometryStage, ratioWarning } from '../jacket/validate';
import { KIDS_PULLOVER_ID, kidsMeasurements, kidsPulloverGeometry, kidsRibRows, type KidsGeometry, type KidsMeasurements } from './geometry';

const ENTRY = CATALOGUE.find((c) => c.id === KIDS_PULLOVER_ID)!;
export const KIDS_MAX_MEASUREMENT = 60;
export const KIDS_MAX_CHART = 1000;
export const KIDS_MAX_RIB_ROWS = 998;
const GAUGE_LIMIT = { sLo: 8, sHi: 32, rLo: 8, rHi: 40 };
const KIDS_FITS = ['close', 'classic', 'roomy'];
/** Rib stretches this much over the head; the hem rib is checked against the hips the same way. */
const RIB_STRETCH = 1.25;
const finite = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v);

export function kidsPulloverGeometryOf(input: GarmentInput): KidsGeometry {
  return kidsPulloverGeometry({ size: input.size, m: kidsMeasurements(input) as KidsMeasurements, gauge: input.gauge, lengthAdjust: input.lengthAdjust ?? 0, sleeveAdjust: input.sleeveAdjust ?? 0 });
}

/** Fit and stitch of a children's garment: only the block's own fit is ready. */
function checkKidsFitAndStitch(list: IssueList, input: GarmentInput, readyFit: string): void {
  const fit = input.fit ?? readyFit;
  if (fit !== readyFit) {
    if (KIDS_FITS.includes(fit)) list.error({ code: 'kidsFitUnavailable', fields: ['fit'], params: { fit, readyFit } });
    else list.error({ code: 'fitUnknown', fields: ['fit'], params: { fit: String(fit) } });
  }
  const stitchId = input.stitch ?? 'sc';
  const stitch = ENTRY.stitches.find((s) => s.id === stitchId);
  if (!stitch) list.error({ code: 'stitchUnknown', fields: ['stitch'], params: { stitch: String(stitchId) } });
  else if (!stitch.available) list.error({ code: 'stitchUnavailable', fields: ['stitch'], params: { stitch: stitchId } });
}

export function validateKidsPullover(raw: unknown, wording?: GarmentWording): ValidationAnswer {
  const begun = beginValidation(raw, wording, (size) => size === 'NB' || ENTRY.sizes.includes(size));
  if (!('list' in begun)) return begun;
  const { list, input } = begun;
  if (input.size === 'NB') {
    list.error({ code: 'kidsNewbornHeld', fields: ['size'] });
    return list.answer();
  }
  checkKidsFitAndStitch(list, input, KIDS_BLOCKS.pullover.fit);
  const m = kidsMeasurements(input);
  const measurementError = checkMeasurementValues(list, m, KIDS_FIELDS, KIDS_MAX_MEASUREMENT);
  if (input.gauge !== undefined) {
    const { stitchesPer4in: s, rowsPer4in: r } = input.gauge as unknown as Record<string, unknown>;
    if (!finite(s) || !finite(r) || s <= 0 || r <= 0) list.error({ code: 'gaugeInvalid', fields: ['gauge'] });
    else if (s < GAUGE_LIMIT.sLo || s > GAUGE_LIMIT.sHi || r < GAUGE_LIMIT.rLo || r > GAUGE_LIMIT.rHi) list.error({ code: 'kidsGaugeLimit', fields: ['gauge'], params: { ...GAUGE_LIMIT } });
  }
  if (input.neckCord === true) list.error({ code: 'kidsNeckCord', fields: ['neckCord'] });
  if (measurementError) return list.answer();
  measurementWarnings(list, input.size, m as KidsMeasurements);
  if (list.errors.length > 0) return list.answer();
  return geometryStage(list, () => geometryChecks(list, input));
}

function measurementWarnings(list: IssueList, size: string, m: KidsMeasurements): void {
  const [lo, hi] = KIDS_WINDOWS.chestPlausible;
  if (m.chest < lo || m.chest > hi) list.warn({ code: 'unlikelyAbsolute', fields: ['chest'], params: { value: m.chest, lo, hi } });
  const window = KIDS_GROUP[size] === 'baby' ? KIDS_WINDOWS.baby : KIDS_WINDOWS.child;
  for (const [f, [wLo, wHi]] of Object.entries(window)) ratioWarning(list, f, m[f as keyof typeof window], wLo * m.chest, wHi * m.chest, m.chest);
}

/** Columns and rows of the shaped pieces and the rows of the bands, from the geometry alone. */
export function kidsPulloverChartSizes(geo: KidsGeometry): { shaped: [string, number, number][]; bands: [string, number][] } {
  const { spi } = geo.gauge;
  const round = roundHalfUpTolerant;
  const neck = geo.neck;
  const neckBands: [string, number][] = neck.kind === 'envelope'
    ? [['neck_trim_front', kidsRibRows(geo, neck.frontOpening)], ['neck_trim_back', kidsRibRows(geo, 2 * neck.backArcLength + 2 * neck.lap)]]
    : [['neckband', kidsRibRows(geo, geo.neckbandLength)]];
  return {
    shaped: [
      ['back', round(2 * geo.E2 * spi), geo.bodyRows],
      ['front', round(2 * geo.E2 * spi), geo.bodyRows],
      ['sleeve', round(2 * Math.max(geo.halfBicep, geo.halfSleeveBottom) * spi), geo.sleeveRows],
    ],
    bands: [['hem_rib', kidsRibRows(geo, geo.hemLength)], ['cuff', kidsRibRows(geo, geo.cuff)], ...neckBands],
  };
}

function fitsGrid(geo: KidsGeometry): boolean {
  const sizes = kidsPulloverChartSizes(geo);
  const within = (n: number, lo: number, hi: number) => Number.isFinite(n) && n >= lo && n <= hi;
  return sizes.shaped.every(([, cols, rows]) => within(cols, 1, KIDS_MAX_CHART) && within(rows, 1, KIDS_MAX_CHART))
    && sizes.bands.every(([, rows]) => within(rows, 2, KIDS_MAX_RIB_ROWS));
}

/** True when the request drafts the size as it stands: the default gauge and no measurement changed. */
function sizeDefaults(input: GarmentInput): boolean {
  const own = input.gauge;
  if (own !== undefined && (own.stitchesPer4in !== ENTRY.defaultGauge.stitchesPer4in || own.rowsPer4in !== ENTRY.defaultGauge.rowsPer4in)) return false;
  const base = kidsDefaults(input.size);
  const m = kidsMeasurements(input);
  return KIDS_FIELDS.every((f) => m[f] === base[f]);
}

function geometryChecks(list: IssueList, input: GarmentInput): void {
  const geo = kidsPulloverGeometryOf(input);
  const block = KIDS_BLOCKS.pullover;
  const bicep = 2 * geo.halfBicep;
  const minimum = block.minBicep * geo.m.upperArm;
  if (bicep < minimum) return list.error({ code: 'sleeveRoomRequired', fields: ['upperArm', 'armholeDepth'], params: { bicep: roundTo(bicep, 2), minimum: roundTo(minimum, 2) } });
  if (2 * geo.halfSleeveBottom < 1.1 * geo.cuff) return list.error({ code: 'sleeveCuffRoomRequired', fields: ['upperArm', 'armholeDepth'] });
  if (!(geo.drop > 0)) return list.error({ code: 'shoulderWiderThanChest', fields: ['crossBack', 'chest'] });
  if (geo.bodyRows - geo.slopeRows - geo.armholeRows < 1 || geo.slopeRows < 1 || geo.armholeRows < 1) {
    return list.error({ code: 'pulloverArmholeTooDeep', fields: ['armholeDepth', 'lengthAdjust'] });
  }
  if (geo.sleeveRows - geo.capRows < 1) return list.error({ code: 'sleeveTooShort', fields: ['sleeveToUnderarm', 'armholeDepth'] });
  if (geo.capRows < 1 || !(Math.abs(geo.halfCapSeam - geo.armholeSeam) <= 0.001)) return list.error({ code: 'armholeTooShallow', fields: ['armholeDepth', 'gauge'] });
  if (!fitsGrid(geo)) return list.error({ code: 'pulloverGridLimit', fields: ['gauge', 'lengthAdjust', 'sleeveToUnderarm', 'chest'] });
  const neck = geo.neck;
  const envelope = neck.kind === 'envelope';
  if ((envelope ? 1.05 : 1.1) * neck.opening < neck.floor) return list.error({ code: 'kidsHeadOpening', fields: ['chest', 'gauge'] });
  if (envelope && Math.floor(neck.sewnShoulder * geo.gauge.spi) < 3) return list.error({ code: 'kidsShoulderSeam', fields: ['gauge'] });
  // From four years the drafted crew relies on stretch by design (the neck swatch note says so), so a size's
  // own defaults never warn; the maker's own gauge or measurements may.
  if (neck.kind === 'crew-stretch' && !sizeDefaults(input)) list.warn({ code: 'kidsNeckGive', fields: ['chest'] });
  if (geo.hemLength * RIB_STRETCH < geo.m.hips) list.warn({ code: 'pulloverHipPass', fields: ['hips'], params: { hips: geo.m.hips } });
}
