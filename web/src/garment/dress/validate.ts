/** The dress's validation: cup, measurements, gauge and proportions, then the drafted rows and bust passes. */
import { CATALOGUE } from '../catalogue';
import type { GarmentInput, GarmentWording, ValidationAnswer } from '../model';
import { DRESS_GIRLS_BODY, DRESS_STYLE, DRESS_WOMENS_BODY, rowOf } from '../sizes';
import { MAX_CHART, beginValidation, checkFitAndStitch, checkMeasurementValues, geometryStage } from '../jacket/validate';
import { buildPiece } from '../piece-builder';
import { DRESS_FIELDS, dressGeometry, dressMeasurements, type DressField, type DressGeometry } from './geometry';
import { dressBustOf, dressPieces } from './pieces';

const MAX_MEASUREMENT = 100;
const GAUGE = { sLo: 8, sHi: 40, rLo: 8, rHi: 48 };
const CUPS = ['A', 'B', 'C', 'D'];
/** How far a circumference may stray from the size's own before it is worth a second look. */
const SIZE_MARGIN = 6;
const finite = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v);

export const dressGeometryOf = (garmentId: string) => (input: GarmentInput): DressGeometry => dressGeometry(garmentId, input);

/** Whether every drafted piece has a stitch in each row and stays within the chart limit. */
function gridFits(geo: DressGeometry): boolean {
  if (geo.bodice.front.some((r) => r.length === 0) || geo.bodice.back.some((r) => r.length === 0) || geo.skirt.some((r) => r.length === 0)) return false;
  try {
    return dressPieces(geo, undefined).every((p) => p.rows >= 1 && p.rows <= MAX_CHART && p.cols >= 1 && p.cols <= MAX_CHART);
  } catch {
    return false;
  }
}

export function validateDress(garmentId: string) {
  const entry = CATALOGUE.find((c) => c.id === garmentId)!;
  const girls = garmentId === 'fit-flare-dress-girls';
  const body = girls ? DRESS_GIRLS_BODY : DRESS_WOMENS_BODY;
  const style = girls ? DRESS_STYLE.girls : DRESS_STYLE.womens;
  return (raw: unknown, wording?: GarmentWording): ValidationAnswer => {
    const begun = beginValidation(raw, wording, (size) => typeof size === 'string' && entry.sizes.includes(size) && Object.hasOwn(body, size));
    if (!('list' in begun)) return begun;
    const { list, input } = begun;
    checkFitAndStitch(list, entry, input);
    if (input.cup !== undefined && (girls || !CUPS.includes(input.cup))) list.error({ code: 'dressCup', fields: ['cup'] });
    const m = dressMeasurements(girls, input);
    const failed = checkMeasurementValues(list, m, DRESS_FIELDS, MAX_MEASUREMENT);
    if (input.gauge !== undefined) {
      const { stitchesPer4in: s, rowsPer4in: r } = input.gauge as unknown as Record<string, unknown>;
      if (!finite(s) || !finite(r) || s < GAUGE.sLo || s > GAUGE.sHi || r < GAUGE.rLo || r > GAUGE.rHi) list.error({ code: 'gaugeRange', fields: ['gauge'], params: { ...GAUGE } });
    }
    if (failed || list.errors.length > 0) return list.answer();
    const n = m as Record<DressField, number>;
    if (
      n.armholeDepth >= n.backWaistLength - 1 || n.hipDepth >= n.skirtLength - 1 || n.crossBack >= (n.bust + style.bustEase) / 2 || n.crossBack < 5 || n.armholeDepth < 3
      || n.backWaistLength < 7 || n.skirtLength < 7
    ) list.error({ code: 'dressProportion', fields: ['armholeDepth', 'backWaistLength', 'skirtLength'] });
    if (n.bustPointSpacing >= (n.bust + 1.5) / 2 - 2 || n.bustPointSpacing < 2) list.error({ code: 'dressApex', fields: ['bustPointSpacing'] });
    if (list.errors.length > 0) return list.answer();
    const own = rowOf(body, input.size);
    for (const f of ['bust', 'waist', 'hips'] as const) {
      const lo = own[f] - SIZE_MARGIN;
      const hi = own[f] + SIZE_MARGIN;
      if (n[f] < lo || n[f] > hi) list.warn({ code: 'unlikelyAbsolute', fields: [f], params: { value: n[f], lo, hi } });
    }
    return geometryStage(list, () => {
      const geo = dressGeometry(garmentId, input);
      if (!gridFits(geo)) return list.error({ code: 'dressGrid', fields: ['gauge'] });
      if (input.cup !== undefined) {
        const { piece } = buildPiece({ id: 'dress_front', section: 'body', construction: 'shaped', worked: 'bottomUp', gauge: geo.gauge, rows: geo.bodice.front });
        if (dressBustOf(geo, piece.profile, input.cup) === 'invalid') list.error({ code: 'dressApex', fields: ['bustPointSpacing', 'cup'] });
      }
    });
  };
}
