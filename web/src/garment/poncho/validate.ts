/** The ponchos' validation: fit, stitch, measurements, gauge and band option, then the neck, edging, grid and circle checks. */
import type { IssueList } from '../issues';
import type { GarmentInput, GarmentWording, ValidationAnswer } from '../model';
import { roundTo } from '../numeric';
import { PONCHO_BODY, PONCHO_PARAMETERS as P, ponchoWindow } from '../sizes';
import { beginValidation, checkMeasurementValues, geometryStage } from '../jacket/validate';
import { EDGING_GAUGE, PONCHO_FIELDS, ponchoArea, ponchoGeometry, ponchoKind, ponchoMeasurements, type PonchoField, type PonchoGeometry } from './geometry';

const MAX: Readonly<Record<PonchoField, number>> = { head: 36, crossBack: 32, neckToWrist: 55, backWaistLength: 45, chest: 90 };
const GAUGE_LIMITS = { sLo: 8, sHi: 24, rLo: 4, rHi: 16 };
const MAX_GRID = 1000;
const MIN_PANEL_ROWS = 2;
const MIN_SHOULDER = 4;
/** How far past the head the neck opening may go before the poncho slides. */
const NECK_OVER_HEAD = 5;
const EDGING_RATIO = [0.9, 1] as const;

const finite = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v);

export const ponchoGeometryOf = (garmentId: string) => (input: GarmentInput): PonchoGeometry => ponchoGeometry(garmentId, input);

export function validatePoncho(garmentId: string) {
  const { shape } = ponchoKind(garmentId);
  return (raw: unknown, wording?: GarmentWording): ValidationAnswer => {
    const begun = beginValidation(raw, wording, (size) => typeof size === 'string' && Object.hasOwn(PONCHO_BODY[shape], size));
    if (!('list' in begun)) return begun;
    const { list, input } = begun;
    const fit = input.fit ?? 'open';
    if (fit !== 'open') list.error({ code: 'fitUnavailable', fields: ['fit'], params: { fit } });
    const stitch = input.stitch ?? 'dc';
    if (stitch !== 'dc') list.error({ code: 'stitchUnavailable', fields: ['stitch'], params: { stitch } });
    const m = ponchoMeasurements(shape, input);
    checkMeasurementValues(list, m, PONCHO_FIELDS, MAX);
    if (input.gauge !== undefined) {
      const { stitchesPer4in: s, rowsPer4in: r } = input.gauge as unknown as Record<string, unknown>;
      if (!finite(s) || !finite(r) || s < GAUGE_LIMITS.sLo || s > GAUGE_LIMITS.sHi || r < GAUGE_LIMITS.rLo || r > GAUGE_LIMITS.rHi) {
        list.error({ code: 'ponchoGaugeLimit', fields: ['gauge'], params: { ...GAUGE_LIMITS } });
      }
    }
    if (input.neckBand !== undefined && typeof input.neckBand !== 'boolean') list.error({ code: 'ponchoBandInvalid', fields: ['neckBand'] });
    if (list.errors.length > 0) return list.answer();
    const nums = m as Record<PonchoField, number>;
    if (nums.neckToWrist <= nums.crossBack / 2) list.error({ code: 'ponchoArmLength', fields: ['neckToWrist', 'crossBack'] });
    if (list.errors.length > 0) return list.answer();
    return geometryStage(list, () => {
      const geo = ponchoGeometry(garmentId, input);
      if (geo.panels ? panelChecks(list, geo) : circleChecks(list, geo)) return;
      for (const f of PONCHO_FIELDS) {
        const [lo, hi] = ponchoWindow(shape, f);
        if (nums[f] < lo || nums[f] > hi) list.warn({ code: 'unlikelyAbsolute', fields: [f], params: { value: nums[f], lo, hi } });
      }
      const area = ponchoArea(geo);
      if (area > P.heavyArea) list.warn({ code: 'ponchoHeavy', fields: ['backWaistLength', 'neckToWrist'], params: { area: Math.round(area) } });
    });
  };
}

/** The two panels' checks; true when one failed. */
function panelChecks(list: IssueList, geo: PonchoGeometry): boolean {
  const p = geo.panels!;
  const { spi, rpi } = geo.gauge;
  const neck = ['head', 'crossBack'];
  if (p.gap === 0 || p.frontNotch / rpi > P.frontNeckMax || p.shoulder / spi < MIN_SHOULDER || p.neckEdge > geo.head + NECK_OVER_HEAD) {
    list.error({ code: 'ponchoNeckLimits', fields: neck });
    return true;
  }
  const edging = p.edgingStitches / (EDGING_GAUGE.stitchesPer4in / 4);
  const ratio = edging / p.neckEdge;
  if (ratio < EDGING_RATIO[0] || ratio > EDGING_RATIO[1] || edging < geo.head + 1) {
    list.error({ code: 'ponchoEdgingGauge', fields: ['gauge'], params: { ratio: roundTo(ratio, 3) } });
    return true;
  }
  if (geo.panelWidth > MAX_GRID || p.rows > MAX_GRID || p.rows < MIN_PANEL_ROWS) {
    list.error({ code: 'ponchoGridLimit', fields: ['gauge', 'backWaistLength', 'lengthAdjust'] });
    return true;
  }
  return false;
}

/** The circle's checks; true when one failed. */
function circleChecks(list: IssueList, geo: PonchoGeometry): boolean {
  const c = geo.circle!;
  if (c.rounds > MAX_GRID || c.rounds < 1 || c.counts.some((n) => n > MAX_GRID) || (c.band && c.band.rows > MAX_GRID)) {
    list.error({ code: 'ponchoGridLimit', fields: ['gauge', 'backWaistLength', 'lengthAdjust'] });
    return true;
  }
  if (geo.m.crossBack / 2 - c.innerRadius < P.shoulderMarginMin || c.neck > geo.head + NECK_OVER_HEAD) {
    list.error({ code: 'ponchoNeckLimits', fields: ['head', 'crossBack'] });
    return true;
  }
  const grows = c.counts.map((n, i) => n - (i === 0 ? c.foundation : c.counts[i - 1]!));
  if (grows[0] !== 0 || grows.some((g) => g !== 0 && g !== P.increasesPerRound)) {
    list.error({ code: 'ponchoCircleGauge', fields: ['gauge'] });
    return true;
  }
  return false;
}
