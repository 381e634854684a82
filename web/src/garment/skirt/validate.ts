/** The skirts' validation: style, length, measurements and gauge, then whether the skirt can be drafted. */
import { CATALOGUE } from '../catalogue';
import type { GarmentInput, GarmentWording, ValidationAnswer } from '../model';
import { SKIRT_GIRLS_BODY, SKIRT_SHARED, SKIRT_WOMENS_BODY } from '../sizes';
import { beginValidation, checkFitAndStitch, checkMeasurementValues, geometryStage } from '../jacket/validate';
import { SKIRT_FIELDS, SKIRT_LENGTHS, skirtFault, skirtGeometry, skirtLengthOf, skirtMeasurements, skirtStyleOf, type SkirtGeometry } from './geometry';

const MAX: Readonly<Record<(typeof SKIRT_FIELDS)[number], number>> = { waist: 80, hip: 80, hipDepth: 20 };
const GAUGE = { lo: 8, hi: 40 };
const MAX_HIP_OVER_WAIST = 1.65;
const finite = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v);

export const skirtGeometryOf = (garmentId: string) => (input: GarmentInput): SkirtGeometry => skirtGeometry(garmentId, input);

export function validateSkirt(garmentId: string) {
  const entry = CATALOGUE.find((c) => c.id === garmentId)!;
  const body = garmentId === 'skirt-girls' ? SKIRT_GIRLS_BODY : SKIRT_WOMENS_BODY;
  return (raw: unknown, wording?: GarmentWording): ValidationAnswer => {
    const begun = beginValidation(raw, wording, (size) => typeof size === 'string' && entry.sizes.includes(size) && Object.hasOwn(body, size));
    if (!('list' in begun)) return begun;
    const { list, input } = begun;
    checkFitAndStitch(list, entry, input);
    if (!(SKIRT_SHARED.styles as readonly string[]).includes(skirtStyleOf(input))) list.error({ code: 'skirtStyle', fields: ['skirtStyle'] });
    if (!(SKIRT_LENGTHS as readonly string[]).includes(skirtLengthOf(input))) list.error({ code: 'skirtLength', fields: ['skirtLength'] });
    const m = skirtMeasurements(garmentId === 'skirt-girls', input);
    checkMeasurementValues(list, m, SKIRT_FIELDS, MAX);
    if (input.gauge !== undefined) {
      const { stitchesPer4in: s, rowsPer4in: r } = input.gauge as unknown as Record<string, unknown>;
      if (!finite(s) || !finite(r) || s < GAUGE.lo || s > GAUGE.hi || r < GAUGE.lo || r > GAUGE.hi) list.error({ code: 'skirtGauge', fields: ['gauge'] });
    }
    if (list.errors.length > 0) return list.answer();
    return geometryStage(list, () => {
      const fault = skirtFault(skirtGeometry(garmentId, input));
      if (fault) return list.error({ code: fault, fields: ['waist', 'hip', 'gauge'] });
      const { waist, hip } = m as Record<string, number>;
      if (hip! < waist! || hip! / waist! > MAX_HIP_OVER_WAIST) list.warn({ code: 'skirtRatio', fields: ['hip', 'waist'] });
    });
  };
}
