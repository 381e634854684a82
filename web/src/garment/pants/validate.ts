/** The lounge pants' validation: drawstring, measurements and gauge, the leg taper, then the solved legs and their chart size. */
import { CATALOGUE } from '../catalogue';
import type { IssueList } from '../issues';
import type { GarmentInput, GarmentWording, ValidationAnswer } from '../model';
import { roundHalfEven } from '../numeric';
import { PANTS_ADULT_BODY, PANTS_GUIDELINES, PANTS_KIDS_BODY, PANTS_KIDS_WAIST_WINDOWS } from '../sizes';
import { MAX_CHART, beginValidation, checkFitAndStitch, checkMeasurementValues, geometryStage } from '../jacket/validate';
import { PANTS_ADULT_EXTRA_FIELDS, PANTS_BODY_FIELDS, PANTS_CONSTANTS, PantsGeometryError, pantsFinishedRecord, pantsGeometry, pantsMeasurements, type PantsGeometry } from './geometry';

const MAX_MEASUREMENT = 80;
const MAX_HEIGHT = 90;
const GAUGE = { sLo: 8, sHi: 32, rLo: 8, rHi: 40 };
/** Eyelets sit in rounds 3 and 4, so the casing needs more rounds than this to keep them inside the fold. */
const MIN_EYELET_ROUNDS = 10;
const MIN_LEG_BELOW_CUFF = 4;
const finite = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v);

export const pantsGeometryOf = (garmentId: string) => (input: GarmentInput): PantsGeometry & { fin: Record<string, number> } => {
  const geo = pantsGeometry(garmentId, input);
  return { ...geo, fin: pantsFinishedRecord(geo) };
};

/** Whether every leg row has a stitch and every piece stays inside the chart limit. */
export function pantsGridFits(geo: PantsGeometry): boolean {
  for (const leg of [geo.front, geo.back]) {
    if (leg.rows.length < 1 || leg.rows.length > MAX_CHART) return false;
    let lo = Infinity;
    let hi = -Infinity;
    for (const [[a, b]] of leg.rows as [[number, number]][]) {
      if (!(b - a >= 1)) return false;
      lo = Math.min(lo, a);
      hi = Math.max(hi, b);
    }
    if (hi - lo > MAX_CHART) return false;
  }
  const f = geo.f;
  const casingStitches = 2 * roundHalfEven((f.B * geo.gauge.spi) / 2);
  const cuffRows = 2 * roundHalfEven((f.H * geo.gauge.ribRpi) / 2);
  return casingStitches <= MAX_CHART && cuffRows <= MAX_CHART && cuffRows >= 2;
}

export function validatePants(garmentId: string) {
  const entry = CATALOGUE.find((c) => c.id === garmentId)!;
  const kids = garmentId === 'lounge-pants-kids';
  const body = kids ? PANTS_KIDS_BODY : PANTS_ADULT_BODY;
  const k = kids ? PANTS_CONSTANTS.kids : PANTS_CONSTANTS.adult;
  return (raw: unknown, wording?: GarmentWording): ValidationAnswer => {
    const begun = beginValidation(raw, wording, (size) => typeof size === 'string' && entry.sizes.includes(size) && Object.hasOwn(body, size));
    if (!('list' in begun)) return begun;
    const { list, input } = begun;
    checkFitAndStitch(list, entry, input);
    if (kids && input.drawstring === true) list.error({ code: 'pantsKidsCord', fields: ['drawstring'] });
    const m = pantsMeasurements(kids, input);
    const fields = [...PANTS_BODY_FIELDS, ...(kids ? [] : PANTS_ADULT_EXTRA_FIELDS)];
    const maxOf = Object.fromEntries([...fields.map((f) => [f, MAX_MEASUREMENT]), ['height', MAX_HEIGHT]]);
    checkMeasurementValues(list, m, Object.hasOwn(m, 'height') ? [...fields, 'height'] : fields, maxOf);
    const gauge = input.gauge ?? entry.defaultGauge;
    if (input.gauge !== undefined) {
      const { stitchesPer4in: s, rowsPer4in: r } = input.gauge as unknown as Record<string, unknown>;
      if (!finite(s) || !finite(r) || s < GAUGE.sLo || s > GAUGE.sHi || r < GAUGE.rLo || r > GAUGE.rHi) list.error({ code: 'pantsGaugeLimit', fields: ['gauge'], params: { ...GAUGE } });
    }
    if (list.errors.length > 0) return list.answer();
    if (!kids && input.drawstring === true && 2 * roundHalfEven((k.J * gauge.rowsPer4in) / 4) <= MIN_EYELET_ROUNDS) list.error({ code: 'pantsEyeletGauge', fields: ['gauge', 'drawstring'] });
    const n = m as Record<string, number>;
    if (n.inseam! - k.K < MIN_LEG_BELOW_CUFF || n.thigh! <= n.knee! || n.knee! <= 1.3 * n.ankle! || n.thigh! <= n.hip! / 2) {
      list.error({ code: 'pantsGeometry', fields: ['inseam', 'thigh', 'knee', 'ankle'] });
    }
    if (list.errors.length > 0) return list.answer();
    warnings(list, kids, input, n);
    return geometryStage(list, () => {
      let geo: PantsGeometry;
      try {
        geo = pantsGeometry(garmentId, input);
      } catch (e) {
        if (e instanceof PantsGeometryError) return list.error({ code: 'pantsGeometry', fields: kids ? ['rise', 'hip'] : ['crotchFront', 'crotchBack'] });
        throw e;
      }
      if (!pantsGridFits(geo)) list.error({ code: 'pantsGridLimit', fields: ['gauge'] });
    });
  };
}

const RATIOS: readonly [field: string, other: string, range: keyof typeof PANTS_GUIDELINES.ratios][] = [
  ['hip', 'waist', 'hipOverWaist'], ['thigh', 'hip', 'thighOverHip'], ['knee', 'thigh', 'kneeOverThigh'], ['ankle', 'knee', 'ankleOverKnee'],
];

function warnings(list: IssueList, kids: boolean, input: GarmentInput, m: Record<string, number>): void {
  for (const [field, other, range] of RATIOS) {
    const [lo, hi] = PANTS_GUIDELINES.ratios[range];
    const ratio = m[field]! / m[other]!;
    if (ratio < lo || ratio > hi) list.warn({ code: 'pantsRatio', fields: [field, other], params: { lo, hi, other: list.wording.text(`field.${other}`) } });
  }
  if (!kids) {
    for (const field of ['inseam', 'rise', 'waist', 'hip'] as const) {
      const [lo, hi] = PANTS_GUIDELINES.adult[field];
      if (m[field]! < lo || m[field]! > hi) list.warn({ code: 'unlikelyAbsolute', fields: [field], params: { value: m[field]!, lo, hi } });
    }
  } else if (Object.hasOwn(PANTS_KIDS_WAIST_WINDOWS, input.size)) {
    const [lo, hi] = PANTS_KIDS_WAIST_WINDOWS[input.size]!;
    if (m.waist! < lo || m.waist! > hi) list.warn({ code: 'unlikelyAbsolute', fields: ['waist'], params: { value: m.waist!, lo, hi } });
  }
}
