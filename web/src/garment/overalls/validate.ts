/** The overalls' validation: no drawstring, measurements and gauge, the proportions, then the drafted pieces and the way in. */
import { CATALOGUE } from '../catalogue';
import type { GarmentInput, GarmentWording, ValidationAnswer } from '../model';
import { OVERALLS_ADULT_BODY, OVERALLS_CONSTANTS, OVERALLS_KIDS_BODY } from '../sizes';
import { MAX_CHART, beginValidation, checkFitAndStitch, geometryStage } from '../jacket/validate';
import { OVERALLS_FIELDS, overallsGeometry, overallsMeasurements, type OverallsGeometry } from './geometry';
import { overallsRectanglesFit } from './pieces';

const GAUGE = { sLo: 8, sHi: 32, rLo: 8, rHi: 40 };
const MAX: Readonly<Record<(typeof OVERALLS_FIELDS)[number], number>> = { waist: 80, hip: 80, rise: 45, inseam: 45 };
const finite = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v);

export const overallsGeometryOf = (garmentId: string) => (input: GarmentInput): OverallsGeometry => overallsGeometry(garmentId, input);

function legsFit(geo: OverallsGeometry): boolean {
  return [geo.front, geo.back].every((leg) => leg.rows.length >= 1 && leg.rows.length <= MAX_CHART && leg.rows.every(([[a, b]]) => b - a >= 1 && b - a <= MAX_CHART));
}

export function validateOveralls(garmentId: string) {
  const entry = CATALOGUE.find((c) => c.id === garmentId)!;
  const kids = garmentId === 'overalls-kids';
  const body = kids ? OVERALLS_KIDS_BODY : OVERALLS_ADULT_BODY;
  const k = kids ? OVERALLS_CONSTANTS.child : OVERALLS_CONSTANTS.adult;
  return (raw: unknown, wording?: GarmentWording): ValidationAnswer => {
    const begun = beginValidation(raw, wording, (size) => typeof size === 'string' && entry.sizes.includes(size) && Object.hasOwn(body, size));
    if (!('list' in begun)) return begun;
    const { list, input } = begun;
    checkFitAndStitch(list, entry, input);
    if (input.drawstring === true) list.error({ code: 'overallsCord', fields: ['drawstring'] });
    const m = overallsMeasurements(kids, input);
    const bad = OVERALLS_FIELDS.filter((f) => !finite(m[f]) || (m[f] as number) <= 0 || (m[f] as number) > MAX[f]);
    if (bad.length > 0) list.error({ code: 'overallsMeasurement', fields: bad });
    if (input.gauge !== undefined) {
      const { stitchesPer4in: s, rowsPer4in: r } = input.gauge as unknown as Record<string, unknown>;
      if (!finite(s) || !finite(r) || s < GAUGE.sLo || s > GAUGE.sHi || r < GAUGE.rLo || r > GAUGE.rHi) list.error({ code: 'pantsGaugeLimit', fields: ['gauge'], params: { ...GAUGE } });
    }
    if (list.errors.length > 0) return list.answer();
    const n = m as Record<(typeof OVERALLS_FIELDS)[number], number>;
    if (n.waist > n.hip + 4 || n.rise < 4 || n.rise > n.hip / 2 || n.inseam < k.cuffDepth + 2) list.error({ code: 'overallsGeometry', fields: ['waist', 'hip', 'rise', 'inseam'] });
    if (list.errors.length > 0) return list.answer();
    return geometryStage(list, () => {
      const geo = overallsGeometry(garmentId, input);
      if (!legsFit(geo) || !overallsRectanglesFit(geo)) return list.error({ code: 'pantsGridLimit', fields: ['gauge'] });
      if (geo.bib.width > geo.waist / 2) return list.error({ code: 'overallsGeometry', fields: ['hip', 'waist'] });
      if (geo.openEntry < geo.hip + 1) list.error({ code: 'overallsEntry', fields: ['hip'] });
    });
  };
}
