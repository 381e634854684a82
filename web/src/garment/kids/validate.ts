/** The children's pullover's and jacket's validation, in the jacket's stage order. */
import { CATALOGUE } from '../catalogue';
import type { IssueList } from '../issues';
import type { GarmentInput, GarmentWording, ValidationAnswer } from '../model';
import { roundHalfUpTolerant, roundTo, sinDeg } from '../numeric';
import { KIDS_BLOCKS, KIDS_FIELDS, KIDS_GROUP, KIDS_WINDOWS, kidsDefaults } from '../sizes';
import { beginValidation, checkMeasurementValues, geometryStage, ratioWarning } from '../jacket/validate';
import { KIDS, KIDS_PULLOVER_ID, kidsMeasurements, kidsPulloverGeometry, kidsRibRows, type KidsBody, type KidsGeometry, type KidsMeasurements, type KidsRequest } from './geometry';
import { KIDS_JACKET_ID, kidsJacketGeometry, type KidsJacketGeometry } from './jacket-geometry';

const ENTRY = CATALOGUE.find((c) => c.id === KIDS_PULLOVER_ID)!;
const JACKET_ENTRY = CATALOGUE.find((c) => c.id === KIDS_JACKET_ID)!;
export const KIDS_MAX_MEASUREMENT = 60;
export const KIDS_MAX_CHART = 1000;
export const KIDS_MAX_RIB_ROWS = 998;
const GAUGE_LIMIT = { sLo: 8, sHi: 32, rLo: 8, rHi: 40 };
const KIDS_FITS = ['close', 'classic', 'roomy'];
/** Rib stretches this much over the head; the hem rib is checked against the hips the same way. */
const RIB_STRETCH = 1.25;
const finite = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v);

const kidsRequest = (input: GarmentInput): KidsRequest => ({
  size: input.size, m: kidsMeasurements(input) as KidsMeasurements, gauge: input.gauge, lengthAdjust: input.lengthAdjust ?? 0, sleeveAdjust: input.sleeveAdjust ?? 0,
});

export const kidsPulloverGeometryOf = (input: GarmentInput): KidsGeometry => kidsPulloverGeometry(kidsRequest(input));
export const kidsJacketGeometryOf = (input: GarmentInput): KidsJacketGeometry => kidsJacketGeometry(kidsRequest(input), input);

/** Fit and stitch of a children's garment: only the block's own fit is ready. */
function checkKidsFitAndStitch(list: IssueList, input: GarmentInput, readyFit: string): void {
  const fit = input.fit ?? readyFit;
  if (fit !== readyFit) {
    if (KIDS_FITS.includes(fit)) list.error({ code: 'kidsFitUnavailable', fields: ['fit'], params: { fit, readyFit } });
    else list.error({ code: 'fitUnknown', fields: ['fit'], params: { fit: String(fit) } });
  }
  const stitchId = input.stitch ?? 'sc';
  const stitch = JACKET_ENTRY.stitches.find((s) => s.id === stitchId);
  if (!stitch) list.error({ code: 'stitchUnknown', fields: ['stitch'], params: { stitch: String(stitchId) } });
  else if (!stitch.available) list.error({ code: 'stitchUnavailable', fields: ['stitch'], params: { stitch: stitchId } });
}

/** The stages both children's garments share; the geometry checks are each garment's own. */
function validateKids(raw: unknown, wording: GarmentWording | undefined, kind: 'jacket' | 'pullover', geometryChecks: (list: IssueList, input: GarmentInput) => void): ValidationAnswer {
  const entry = kind === 'jacket' ? JACKET_ENTRY : ENTRY;
  const begun = beginValidation(raw, wording, (size) => (kind === 'pullover' && size === 'NB') || entry.sizes.includes(size));
  if (!('list' in begun)) return begun;
  const { list, input } = begun;
  if (kind === 'pullover' && input.size === 'NB') {
    list.error({ code: 'kidsNewbornHeld', fields: ['size'] });
    return list.answer();
  }
  checkKidsFitAndStitch(list, input, KIDS_BLOCKS[kind].fit);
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

export const validateKidsPullover = (raw: unknown, wording?: GarmentWording): ValidationAnswer => validateKids(raw, wording, 'pullover', pulloverChecks);
export const validateKidsJacket = (raw: unknown, wording?: GarmentWording): ValidationAnswer => validateKids(raw, wording, 'jacket', jacketChecks);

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

/** The checks of the shared body: room in the sleeve, a dropped shoulder, an armhole that fits, a cap that matches. True when all pass. */
function bodyChecks(list: IssueList, geo: KidsBody, kind: 'jacket' | 'pullover'): boolean {
  const bicep = 2 * geo.halfBicep;
  const minimum = KIDS_BLOCKS[kind].minBicep * geo.m.upperArm;
  const fail = (code: string, fields: string[], params?: Record<string, number>) => {
    list.error({ code, fields, ...(params ? { params } : {}) });
    return false;
  };
  if (bicep < minimum) return fail('sleeveRoomRequired', ['upperArm', 'armholeDepth'], { bicep: roundTo(bicep, 2), minimum: roundTo(minimum, 2) });
  if (2 * geo.halfSleeveBottom < KIDS.cuffRoomRatio * geo.cuff) return fail('sleeveCuffRoomRequired', ['upperArm', 'armholeDepth']);
  if (!(geo.drop > 0)) return fail('shoulderWiderThanChest', ['crossBack', 'chest']);
  if (geo.bodyRows - geo.slopeRows - geo.armholeRows < 1 || geo.slopeRows < 1 || geo.armholeRows < 1) return fail('pulloverArmholeTooDeep', ['armholeDepth', 'lengthAdjust']);
  if (geo.sleeveRows - geo.capRows < 1) return fail('sleeveTooShort', ['sleeveToUnderarm', 'armholeDepth']);
  if (geo.capRows < 1 || !(Math.abs(geo.halfCapSeam - geo.armholeSeam) <= 0.001)) return fail('armholeTooShallow', ['armholeDepth', 'gauge']);
  return true;
}

const within = (n: number, lo: number, hi: number) => Number.isFinite(n) && n >= lo && n <= hi;

function pulloverChecks(list: IssueList, input: GarmentInput): void {
  const geo = kidsPulloverGeometryOf(input);
  if (!bodyChecks(list, geo, 'pullover')) return;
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

/** The jacket's charts stay within the limit: body, fronts, sleeve and every band. */
function jacketFitsGrid(geo: KidsJacketGeometry): boolean {
  const { spi, ribRpi } = geo.gauge;
  const round = roundHalfUpTolerant;
  const ribRows = (length: number) => 2 * geo.round((length * ribRpi) / 2);
  const shaped: [number, number][] = [[round(2 * geo.E2 * spi), geo.bodyRows], [round(2 * Math.max(geo.halfBicep, geo.halfSleeveBottom) * spi), geo.sleeveRows]];
  const bands = [ribRows(geo.collarLength), ribRows(geo.cuffCircumference), ribRows(geo.closedWaistband - geo.band), round((geo.cfEdge + geo.waistbandHeight) * spi)];
  return shaped.every(([c, r]) => within(c, 1, KIDS_MAX_CHART) && within(r, 1, KIDS_MAX_CHART)) && bands.every((r) => within(r, 2, KIDS_MAX_RIB_ROWS));
}

/** The welt's slit above the first row and below the underarm, inside the front with its welt; the pouch covers it. */
function pocketFits(geo: KidsJacketGeometry): boolean {
  const p = geo.pocket;
  if (!p) return true;
  const { spi, rpi } = geo.gauge;
  const rowHeight = 1 / rpi;
  const xs = [geo.slitBottom[0], geo.slitTop[0]];
  const rise = p.top - p.bottom;
  const pouchWidth = geo.pouch?.width ?? p.length + 1;
  const pouchHeight = geo.pouch?.height ?? rise + 1.75;
  return p.length >= (p.requested ? rowHeight : 3) && p.bottom >= rowHeight && p.top < geo.yUa
    && Math.min(...xs) - p.weltWidth / 2 >= 0 && Math.max(...xs) + p.weltWidth / 2 <= geo.frontHem
    && pouchWidth >= p.length * sinDeg(p.angle) && pouchHeight >= rise
    && within(roundHalfUpTolerant(pouchWidth * spi), 1, KIDS_MAX_CHART) && within(roundHalfUpTolerant(pouchHeight * rpi), 1, KIDS_MAX_CHART);
}

/** Snaps fit the folded band, clear its ends and keep their spacing, in ascending order. */
function snapsFit(geo: KidsJacketGeometry): boolean {
  const s = geo.snaps;
  const size = s.diameter + 2 * s.clearance;
  const edge = s.diameter / 2 + s.clearance;
  const spacing = Math.max(s.minSpacing, size);
  if (size > geo.band || s.topInset < edge || s.bottomInset < edge) return false;
  if (s.count !== null && s.count !== s.positions.length) return false;
  return s.positions.every((p, i) => p >= edge && p <= s.bandLength - edge && (i === 0 || p - s.positions[i - 1]! >= spacing - 1e-9));
}

function jacketChecks(list: IssueList, input: GarmentInput): void {
  const geo = kidsJacketGeometryOf(input);
  if (!bodyChecks(list, geo.body, 'jacket')) return;
  if (!jacketFitsGrid(geo)) return list.error({ code: 'pulloverGridLimit', fields: ['gauge', 'lengthAdjust', 'sleeveToUnderarm', 'chest'] });
  if (!pocketFits(geo)) return list.error({ code: 'kidsPocketInvalid', fields: ['childPocket'] });
  if (!snapsFit(geo)) return list.error({ code: 'kidsClosureInvalid', fields: ['childClosure'] });
}
