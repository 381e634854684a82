/** The zip hoodie's validation, in the jacket's stage order. */
import { CATALOGUE } from '../catalogue';
import type { GarmentInput, GarmentWording, ValidationAnswer } from '../model';
import { HOODIE_BODY, hasSize } from '../sizes';
import type { IssueList } from '../issues';
import { beginValidation, checkFitAndStitch, checkMeasurementValues, geometryStage } from '../jacket/validate';
import { HOODIE_FACE_FIELDS, HOODIE_FIELDS, HOODIE_ID, countOf, hoodieGeometry, hoodieMeasurements, ribRowsOf, type HoodieGeometry, type HoodieMeasurements } from './geometry';
import { hoodSideCounts, maskShape } from './pieces';
import { LETTERING_AREAS, letterPatches, type LetteringArea } from './lettering';

const ENTRY = CATALOGUE.find((c) => c.id === HOODIE_ID)!;
export const HOODIE_MAX_MEASUREMENT = 100;
const GAUGE = { lo: 8, hi: 30 };
const HEAD = { lo: 20, hi: 26, usualLo: 21, usualHi: 24 };
const MASK = { lo: 4, hi: 12 };
const EYE_GAP = { lo: 1, hi: 3 };
const LIMITS = { shaped: 500, band: 1000, zipInches: 70, hood: [2, 1000] as const, sleeveUnderarm: 3, bodyBelowRaglan: 8 };
const finite = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v);

export function hoodieGeometryOf(input: GarmentInput): HoodieGeometry {
  return hoodieGeometry({
    size: input.size, m: hoodieMeasurements(input) as HoodieMeasurements, gauge: input.gauge, lengthAdjust: input.lengthAdjust ?? 0, sleeveAdjust: input.sleeveAdjust ?? 0,
  });
}

export function validateHoodie(raw: unknown, wording?: GarmentWording): ValidationAnswer {
  const begun = beginValidation(raw, wording, (size) => hasSize(HOODIE_BODY, size));
  if (!('list' in begun)) return begun;
  const { list, input } = begun;
  checkFitAndStitch(list, ENTRY, input);
  const m = hoodieMeasurements(input);
  const measurementError = checkMeasurementValues(list, m, [...HOODIE_FIELDS, ...HOODIE_FACE_FIELDS], HOODIE_MAX_MEASUREMENT);
  if (input.gauge !== undefined) {
    const { stitchesPer4in: s, rowsPer4in: r } = input.gauge as unknown as Record<string, unknown>;
    if (!finite(s) || !finite(r) || s < GAUGE.lo || s > GAUGE.hi || r < GAUGE.lo || r > GAUGE.hi) list.error({ code: 'hoodieGauge', fields: ['gauge'] });
  }
  if (!measurementError) {
    const face = m as HoodieMeasurements;
    if (face.headCircumference < HEAD.lo || face.headCircumference > HEAD.hi) list.error({ code: 'hoodieHead', fields: ['headCircumference'] });
    if (face.maskHeight < MASK.lo || face.maskHeight > MASK.hi) list.error({ code: 'hoodieFace', fields: ['maskHeight'] });
    if (face.eyeGap < EYE_GAP.lo || face.eyeGap > EYE_GAP.hi) list.error({ code: 'hoodieFace', fields: ['eyeGap'] });
  }
  if (measurementError || list.errors.length > 0) return list.answer();
  const head = (m as HoodieMeasurements).headCircumference;
  if (head < HEAD.usualLo || head > HEAD.usualHi) list.warn({ code: 'hoodieHeadEstimate', fields: ['headCircumference'], params: { value: head } });
  return geometryStage(list, () => geometryChecks(list, input));
}

/** Every shaped piece within 500 stitches and rows, every band within 1000, the zip within 70 in. */
export function hoodieFitsGrid(geo: HoodieGeometry): boolean {
  const { spi, rpi } = geo.gauge;
  const within = (n: number, hi: number) => Number.isFinite(n) && n >= 1 && n <= hi;
  const shaped = [geo.backStitches, geo.bodyRows, geo.bicepStitches, geo.sleeveRows, countOf(geo.pocketWidth, spi), countOf(6, rpi)];
  const bands = [geo.hemStitches, ribRowsOf(geo.hemLength, geo.gauge), geo.cuffStitches, ribRowsOf(geo.cuffCircumference, geo.gauge), countOf(geo.zipLength, spi)];
  return shaped.every((n) => within(n, LIMITS.shaped)) && bands.every((n) => within(n, LIMITS.band)) && geo.zipLength <= LIMITS.zipInches;
}

/** Every hood and mask count within 2–1000. */
export function hoodFitsGrid(geo: HoodieGeometry): boolean {
  const { spi, rpi, ribRpi } = geo.gauge;
  const [lo, hi] = LIMITS.hood;
  const within = (n: number) => Number.isFinite(n) && n >= lo && n <= hi;
  const counts = [
    countOf(geo.hood.height, rpi), countOf(geo.hood.neckline / 2, spi), countOf(geo.hood.depth, spi), countOf(0.75, spi), countOf(2 * geo.hood.height, rpi),
    countOf(geo.hood.maskHeight, spi), countOf(geo.hood.maskNeckline / 2, ribRpi),
  ];
  return counts.every(within) && within(maskShape(geo).rows.length) && hoodSideCounts(geo).every(within);
}

function geometryChecks(list: IssueList, input: GarmentInput): void {
  const geo = hoodieGeometryOf(input);
  const raglanImpossible = !(geo.capRows >= 1) || !(geo.sleeveUnderarm >= LIMITS.sleeveUnderarm) || geo.sleeveBottom >= geo.bicep || geo.neckWidth >= geo.bodyWidth
    || geo.bodyHeight - geo.raglanDepth < LIMITS.bodyBelowRaglan || geo.raglanRows < 1 || geo.sleeveRows - geo.capRows < 1;
  if (raglanImpossible) return list.error({ code: 'hoodieGeometry', fields: ['chest', 'armholeDepth', 'backWaistLength'] });
  if (!hoodieFitsGrid(geo)) return list.error({ code: 'hoodieGrid', fields: ['gauge', 'chest', 'backWaistLength', 'neckToWrist'] });
  if (geo.hood.maskNeckline > geo.hood.neckline) return list.error({ code: 'hoodieHeadNeckline', fields: ['headCircumference'] });
  if (geo.hood.maskHeight + geo.hood.eyeGap >= geo.hood.height) return list.error({ code: 'hoodieHeadEyeGap', fields: ['maskHeight', 'eyeGap'] });
  if (!hoodFitsGrid(geo)) return list.error({ code: 'hoodieHeadGrid', fields: ['headCircumference', 'gauge'] });
  for (const area of Object.keys(LETTERING_AREAS) as LetteringArea[]) {
    const field = LETTERING_AREAS[area].field;
    const text = input[field];
    if (typeof text !== 'string' || text.length === 0) continue;
    const result = letterPatches(area, text, geo.gauge);
    if (!result.ok) list.error({ code: result.code, fields: [field] });
  }
}
