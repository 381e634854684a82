/** The men's cardigan's validation, in the jacket's stage order. */
import { CATALOGUE } from '../catalogue';
import type { GarmentInput, GarmentWording, ValidationAnswer } from '../model';
import { roundHalfEven, roundTo } from '../numeric';
import { MENS_CARDIGAN_BODY, hasSize } from '../sizes';
import type { IssueList } from '../issues';
import { JACKET_FIELDS, withOverrides, type JacketMeasurements } from '../jacket/geometry';
import { beginValidation, checkFitAndStitch, checkMeasurementValues, geometryStage, ratioWarning } from '../jacket/validate';
import { CARDIGAN, CARDIGAN_ID, HOOD, cardiganGeometry, cardiganMeasurements, type CardiganGeometry } from './geometry';
import { cardiganBandOf, hoodPanelCounts, pocketEdge } from './pieces';

const ENTRY = CATALOGUE.find((c) => c.id === CARDIGAN_ID)!;
const HOOD_LIMITS = { head: [18, 28], crownToNeck: [9, 18] } as const;

/** The hood's two measurements, the size's defaults unless the request gives them (unchecked: validation reads them). */
const hoodMeasurements = (input: GarmentInput): Record<string, unknown> => withOverrides({ ...HOOD.defaults }, input, Object.keys(HOOD.defaults));
export const CARDIGAN_MAX_MEASUREMENT = 100;
const GAUGE = { sLo: 8, sHi: 24, rLo: 8, rHi: 30 };
const MAX_CHART = 1000;
const MAX_RIB_ROWS = 998;
const RATIOS = { upperArm: [0.27, 0.41], crossBack: [0.33, 0.5], armholeDepth: [0.18, 0.28] } as const;
const finite = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v);

function geometryFor(input: GarmentInput, hooded: boolean): CardiganGeometry {
  const fit = ENTRY.fits.find((f) => f.id === (input.fit ?? 'classic'))!;
  return cardiganGeometry({
    size: input.size, m: cardiganMeasurements(input) as JacketMeasurements, ease: fit.ease, gauge: input.gauge, lengthAdjust: input.lengthAdjust ?? 0, sleeveAdjust: input.sleeveAdjust ?? 0,
    ...(hooded ? { hood: hoodMeasurements(input) as { head: number; crownToNeck: number } } : {}),
  });
}

export const cardiganGeometryOf = (input: GarmentInput): CardiganGeometry => geometryFor(input, false);
export const hoodCardiganGeometryOf = (input: GarmentInput): CardiganGeometry => geometryFor(input, true);

export const validateCardigan = (raw: unknown, wording?: GarmentWording): ValidationAnswer => validateCardiganOf(raw, wording, false);
export const validateHoodCardigan = (raw: unknown, wording?: GarmentWording): ValidationAnswer => validateCardiganOf(raw, wording, true);

function validateCardiganOf(raw: unknown, wording: GarmentWording | undefined, hooded: boolean): ValidationAnswer {
  const begun = beginValidation(raw, wording, (size) => hasSize(MENS_CARDIGAN_BODY, size));
  if (!('list' in begun)) return begun;
  const { list, input } = begun;
  checkFitAndStitch(list, ENTRY, input);
  const m = cardiganMeasurements(input);
  const measurementError = checkMeasurementValues(list, m, JACKET_FIELDS, CARDIGAN_MAX_MEASUREMENT);
  if (input.gauge !== undefined) {
    const { stitchesPer4in: s, rowsPer4in: r } = input.gauge as unknown as Record<string, unknown>;
    if (!finite(s) || !finite(r) || s < GAUGE.sLo || s > GAUGE.sHi || r < GAUGE.rLo || r > GAUGE.rHi) list.error({ code: 'cardiganGaugeLimit', fields: ['gauge'] });
  }
  if (hooded) {
    if (input.hood !== undefined && typeof input.hood !== 'boolean') list.error({ code: 'hoodInvalid', fields: ['hood'] });
    const hood = hoodMeasurements(input);
    for (const [f, [lo, hi]] of Object.entries(HOOD_LIMITS)) {
      const v = hood[f];
      if (!finite(v) || v < lo || v > hi) list.error({ code: 'hoodMeasurementLimit', fields: [f], params: { lo, hi } });
    }
  }
  if (measurementError || list.errors.length > 0) return list.answer();
  const mm = m as JacketMeasurements;
  if (mm.chest < 30 || mm.chest > 64) list.warn({ code: 'unlikelyAbsolute', fields: ['chest'], params: { value: mm.chest, lo: 30, hi: 64 } });
  for (const [f, [lo, hi]] of Object.entries(RATIOS)) ratioWarning(list, f, mm[f as keyof typeof RATIOS], lo * mm.chest, hi * mm.chest, mm.chest);
  if (list.errors.length > 0) return list.answer();
  return geometryStage(list, () => geometryChecks(list, input, hooded));
}

/** Every piece within the chart limit and every band within its rows. */
export function cardiganFitsGrid(geo: CardiganGeometry): boolean {
  const { spi, rpi, ribRpi } = geo.gauge;
  const within = (n: number, hi: number) => Number.isFinite(n) && n >= 1 && n <= hi;
  const band = cardiganBandOf(geo);
  const shaped = [
    [2 * Math.max(geo.D2, geo.E2) * spi, geo.bodyRows], [2 * Math.max(geo.halfBicep, geo.halfSleeveBottom) * spi, geo.sleeveRows],
    [band.total, CARDIGAN.bandRows], [geo.pocketWidth * spi, geo.pocketHeight * rpi],
  ];
  const ribs = [2 * geo.fin.F! * ribRpi, geo.cuffCircumference * ribRpi];
  return shaped.every(([c, r]) => within(c!, MAX_CHART) && within(r!, MAX_CHART)) && ribs.every((r) => within(r, MAX_RIB_ROWS));
}

function geometryChecks(list: IssueList, input: GarmentInput, hooded: boolean): void {
  const geo = geometryFor(input, hooded);
  const { fin } = geo;
  if (fin.shoulderDrop! < 0) return list.error({ code: 'shoulderWiderThanChest', fields: ['crossBack', 'chest'] });
  if (!(fin.A! < fin.C!)) return list.error({ code: 'neckWiderThanShoulder', fields: ['crossBack', 'chest'] });
  if (geo.bodyRows - geo.slopeRows - geo.armholeRows < 1 || geo.slopeRows < 1 || geo.vRows < 1 || geo.capRows < 1) {
    return list.error({ code: 'cardiganBodyLimit', fields: ['armholeDepth', 'lengthAdjust'] });
  }
  if (geo.sleeveRows - geo.capRows < 1) return list.error({ code: 'sleeveTooShort', fields: ['neckToWrist', 'crossBack'] });
  if (input.pockets !== false) {
    const top = CARDIGAN.pocketAboveRib + geo.pocketHeight;
    const edge = pocketEdge(geo);
    if (!(top < geo.yUa && edge >= 0 && edge + geo.pocketWidth <= geo.frontHem)) return list.error({ code: 'cardiganPocketLimit', fields: ['armholeDepth', 'pockets'] });
  }
  if (!(Math.abs(geo.halfCapSeam - geo.armholeSeam) <= 0.001)) return list.error({ code: 'armholeTooShallow', fields: ['armholeDepth', 'gauge'] });
  const bicep = 2 * geo.halfBicep;
  if (geo.m.upperArm + CARDIGAN.armRoom > bicep) return list.error({ code: 'cardiganArmLimit', fields: ['upperArm', 'armholeDepth'], params: { bicep: roundTo(bicep, 2) } });
  if (!cardiganFitsGrid(geo)) return list.error({ code: 'cardiganGridLimit', fields: ['gauge', 'lengthAdjust', 'neckToWrist', 'chest'] });
  if (geo.hood && !hoodFits(geo)) return list.error({ code: 'hoodJoinLimit', fields: ['head', 'crownToNeck', 'gauge'] });
}

/** The hood's base no wider than its depth, its panels and rim within the chart limits. */
function hoodFits(geo: CardiganGeometry): boolean {
  const hood = geo.hood!;
  const { spi, rpi, ribRpi } = geo.gauge;
  const counts = hoodPanelCounts(geo);
  return roundHalfEven(hood.base * spi) <= roundHalfEven(hood.depth * spi) && counts.length >= 1 && counts.length <= MAX_CHART
    && counts.every((c) => c >= 1 && c <= MAX_CHART) && 2 * hood.height * ribRpi <= MAX_RIB_ROWS && hood.height * rpi >= 3;
}
