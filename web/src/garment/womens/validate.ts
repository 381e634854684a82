/** The women's varsity jacket's validation, in the men's jacket's stage order. */
import { CATALOGUE } from '../catalogue';
import { IssueList } from '../issues';
import type { GarmentInput, GarmentWording, ValidationAnswer } from '../model';
import { roundCount, roundTo } from '../numeric';
import { WOMENS_POINTS, WOMENS_STYLE, WOMENS_WINDOWS, hasSize } from '../sizes';
import { draftFronts } from '../jacket/pieces';
import { MAX_CHART, beginValidation, chartSizes, checkFitAndStitch, checkMeasurementValues, geometryStage } from '../jacket/validate';
import { bustShapingOf, cupIndex } from './bust';
import { WOMENS_FIELDS, WOMENS_ID, womensGeometry, womensMeasurements, type WomensGeometry, type WomensMeasurements } from './geometry';

const ENTRY = CATALOGUE.find((c) => c.id === WOMENS_ID)!;
export const WOMENS_MAX_MEASUREMENT = 100;
const GAUGE_SUPPORTED = { sLo: 8, sHi: 40, rLo: 8, rHi: 48 };
const GAUGE_USUAL = { sLo: 8, sHi: 24, rLo: 8, rHi: 30 };
const STRIPES: ReadonlySet<unknown> = new Set(['MC', 'A', 'B']);
const finite = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v);

/** The cup of a request: B unless one is given. */
export const cupOf = (input: GarmentInput): string => input.cup ?? WOMENS_STYLE.bust.baseCup;

export function womensGeometryOf(input: GarmentInput): WomensGeometry {
  const fit = ENTRY.fits.find((f) => f.id === (input.fit ?? 'classic'))!;
  return womensGeometry({
    size: input.size, m: womensMeasurements(input) as WomensMeasurements, ease: fit.ease, gauge: input.gauge, lengthAdjust: input.lengthAdjust ?? 0, sleeveAdjust: input.sleeveAdjust ?? 0,
  });
}

export function validateWomensJacket(raw: unknown, wording?: GarmentWording): ValidationAnswer {
  const begun = beginValidation(raw, wording, (size) => hasSize(WOMENS_POINTS, size) && ENTRY.sizes.includes(size));
  if (!('list' in begun)) return begun;
  const { list, input } = begun;
  checkFitAndStitch(list, ENTRY, input);
  if (cupIndex(cupOf(input)) === 0) list.error({ code: 'womensCupUnavailable', fields: ['cup'] });
  if (input.stripeOrder !== undefined && (input.stripeOrder.length === 0 || !input.stripeOrder.every((e) => STRIPES.has(e)))) {
    list.error({ code: 'stripeOrderInvalid', fields: ['stripes'] });
  }
  const m = womensMeasurements(input);
  const measurementError = checkMeasurementValues(list, m, WOMENS_FIELDS, WOMENS_MAX_MEASUREMENT);
  if (input.gauge !== undefined) {
    const { stitchesPer4in: s, rowsPer4in: r } = input.gauge as unknown as Record<string, unknown>;
    const g = GAUGE_SUPPORTED;
    if (!finite(s) || !finite(r) || s <= 0 || r <= 0) list.error({ code: 'gaugeInvalid', fields: ['gauge'] });
    else if (s < g.sLo || s > g.sHi || r < g.rLo || r > g.rHi) list.error({ code: 'gaugeUnsupported', fields: ['gauge'] });
    else if (s > GAUGE_USUAL.sHi || r > GAUGE_USUAL.rHi) list.warn({ code: 'gaugeUnlikely', fields: ['gauge'], params: { stitches: s, rows: r, ...GAUGE_USUAL } });
  }
  if (measurementError) return list.answer();
  measurementWarnings(list, m as WomensMeasurements);
  if (list.errors.length > 0) return list.answer();
  return geometryStage(list, () => geometryChecks(list, input));
}

function measurementWarnings(list: IssueList, m: WomensMeasurements): void {
  const outside = (field: keyof WomensMeasurements, lo: number, hi: number) => {
    const value = m[field];
    if (value < lo || value > hi) list.warn({ code: 'unlikelyAbsolute', fields: [field], params: { value, lo: roundTo(lo, 2), hi: roundTo(hi, 2) } });
  };
  outside('bust', WOMENS_WINDOWS.bust[0], WOMENS_WINDOWS.bust[1]);
  for (const [f, [lo, hi]] of Object.entries(WOMENS_WINDOWS.ratio)) outside(f as keyof WomensMeasurements, lo * m.bust, hi * m.bust);
  for (const [f, [lo, hi]] of Object.entries(WOMENS_WINDOWS.absolute)) if (f in m) outside(f as keyof WomensMeasurements, lo, hi);
}

function geometryChecks(list: IssueList, input: GarmentInput): void {
  const geo = womensGeometryOf(input);
  const { fin, gauge } = geo;
  if (fin.C! < fin.A! || geo.inset < 0) return list.error({ code: 'shoulderWiderThanChest', fields: ['crossBack', 'bust'], textCode: 'womensShoulderWiderThanChest' });
  const tooLittle = geo.yUa < 1 || geo.sleeveUnderarm < 2 || geo.frontNeckDrop >= geo.yHps || 2 * geo.halfBicep < geo.womens.upperArm + WOMENS_STYLE.block.bicepEase;
  if (tooLittle) return list.error({ code: 'womensGeometryInvalid', fields: ['armholeDepth', 'upperArm'] });
  const tooLarge = chartSizes(geo).find(([, cols, rows]) => !(Number.isFinite(cols) && Number.isFinite(rows) && cols <= MAX_CHART && rows <= MAX_CHART));
  if (tooLarge) {
    return list.error({ code: 'chartTooLarge', fields: ['gauge', 'lengthAdjust', 'neckToWrist', 'bust'], params: { piece: list.wording.text(`piece.${tooLarge[0]}`), max: MAX_CHART } });
  }
  if (input.backNeckBand !== undefined) {
    const height = input.backNeckBand.height;
    const stitches = roundCount((height * gauge.stitchesPer4in) / 4);
    if (!(finite(height) && height > 0 && stitches >= 1 && stitches <= MAX_CHART && height < geo.yHps)) {
      return list.error({ code: 'backNeckBandInvalid', fields: ['backNeckBand', 'gauge'], textCode: 'backNeckBandLimits' });
    }
  }
  const cup = cupOf(input);
  if (cupIndex(cup) > 2) {
    const [left] = draftFronts(geo);
    if (bustShapingOf(geo, left, cup) === 'invalid') list.error({ code: 'bustWedgeInvalid', fields: ['bustPointSpacing', 'cup', 'gauge'] });
  }
}
