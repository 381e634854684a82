/** The men's cardigan's validation, in the jacket's stage order. */
import { CATALOGUE } from '../catalogue';
import type { GarmentInput, GarmentWording, ValidationAnswer } from '../model';
import { roundTo } from '../numeric';
import { MENS_CARDIGAN_BODY, hasSize } from '../sizes';
import type { IssueList } from '../issues';
import { JACKET_FIELDS, type JacketMeasurements } from '../jacket/geometry';
import { beginValidation, checkFitAndStitch, checkMeasurementValues, geometryStage, ratioWarning } from '../jacket/validate';
import { CARDIGAN, CARDIGAN_ID, cardiganGeometry, cardiganMeasurements, type CardiganGeometry } from './geometry';
import { cardiganBandOf, pocketEdge } from './pieces';

const ENTRY = CATALOGUE.find((c) => c.id === CARDIGAN_ID)!;
export const CARDIGAN_MAX_MEASUREMENT = 100;
const GAUGE = { sLo: 8, sHi: 24, rLo: 8, rHi: 30 };
const MAX_CHART = 1000;
const MAX_RIB_ROWS = 998;
const RATIOS = { upperArm: [0.27, 0.41], crossBack: [0.33, 0.5], armholeDepth: [0.18, 0.28] } as const;
const finite = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v);

export function cardiganGeometryOf(input: GarmentInput): CardiganGeometry {
  const fit = ENTRY.fits.find((f) => f.id === (input.fit ?? 'classic'))!;
  return cardiganGeometry({
    size: input.size, m: cardiganMeasurements(input) as JacketMeasurements, ease: fit.ease, gauge: input.gauge, lengthAdjust: input.lengthAdjust ?? 0, sleeveAdjust: input.sleeveAdjust ?? 0,
  });
}

export function validateCardigan(raw: unknown, wording?: GarmentWording): ValidationAnswer {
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
  if (measurementError) return list.answer();
  const mm = m as JacketMeasurements;
  if (mm.chest < 30 || mm.chest > 64) list.warn({ code: 'unlikelyAbsolute', fields: ['chest'], params: { value: mm.chest, lo: 30, hi: 64 } });
  for (const [f, [lo, hi]] of Object.entries(RATIOS)) ratioWarning(list, f, mm[f as keyof typeof RATIOS], lo * mm.chest, hi * mm.chest, mm.chest);
  if (list.errors.length > 0) return list.answer();
  return geometryStage(list, () => geometryChecks(list, input));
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

function geometryChecks(list: IssueList, input: GarmentInput): void {
  const geo = cardiganGeometryOf(input);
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
}
