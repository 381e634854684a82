/** The hats' validation: size, fit, stitch, crown, brim, head and gauge, then the drafted geometry. */
import { IssueList } from '../issues';
import type { GarmentInput, GarmentWording, ValidationAnswer } from '../model';
import { roundToHalfUp } from '../numeric';
import { HAT_RULES, hatFitsFor, hatSize } from '../sizes';
import { CATALOGUE } from '../catalogue';
import { beginValidation, geometryStage } from '../jacket/validate';
import { MAX_CROWN_ROUNDS, hatFitsOffered, hatGeometry, hatHead, hatRequest, type HatFit, type HatGeometry } from './geometry';

const HEAD_LIMITS = { lo: 8, hi: 30 };
const HEAD_USUAL = { lo: 9, hi: 26 };
const GAUGE_LIMITS = { sLo: 8, sHi: 40, rLo: 8, rHi: 48 };
const BODY_STITCHES = { lo: 12, hi: 500 };
const MIN_FLAP_STITCHES = 4;
const MIN_BACK_GAP = 4;
/** A head further than this outside its size's band is worth a second look. */
const BAND_MARGIN = 1;
const MAX_STRETCH = 1 + HAT_RULES.bodyStretch;
/**
 * A snug hat is sized to the middle of its band, so the top of the band always
 * stretches it a little past 20%; only past the amber limit is that worth a
 * warning, or every snug size would warn on its own defaults.
 */
const MAX_SNUG_BAND_STRETCH = 1 + HAT_RULES.stretchAmber;

const finite = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v);

export function hatGeometryOf(garmentId: string) {
  return (input: GarmentInput): HatGeometry => hatGeometry(hatRequest(garmentId, input));
}

/** The reason the drafted hat cannot be made, or null. */
export function hatGeometryFault(geo: HatGeometry): string | null {
  const crownRounds = geo.crownCounts.length;
  if (!geo.crownComplete || crownRounds > MAX_CROWN_ROUNDS) return 'crown';
  if (geo.bodyRounds - crownRounds < 1 || geo.bodyCounts.length <= crownRounds) return 'body';
  if (geo.stitches < BODY_STITCHES.lo || geo.stitches > BODY_STITCHES.hi || geo.bodyCounts.length > MAX_CROWN_ROUNDS) return 'stitches';
  if (geo.flaps) {
    const f = geo.flaps;
    if (f.gap < MIN_BACK_GAP || f.width < MIN_FLAP_STITCHES) return 'flaps';
    for (let i = 1; i < f.widths.length; i++) if (f.widths[i - 1]! - f.widths[i]! > 2 || f.widths[i]! < 1) return 'flaps';
  }
  if (geo.brim && geo.brim.advances.some((a) => a < 1 || a > 3)) return 'brim';
  return null;
}

export function validateHat(garmentId: string) {
  const entry = CATALOGUE.find((c) => c.id === garmentId)!;
  return (raw: unknown, wording?: GarmentWording): ValidationAnswer => {
    const begun = beginValidation(raw, wording, (size) => typeof size === 'string' && entry.sizes.includes(size), 'hatSize');
    if (!('list' in begun)) return begun;
    const { list, input } = begun;
    const fit = (input.fit ?? 'classic') as HatFit;
    const fitOffered = hatFitsOffered(garmentId, input.size, hatFitsFor(input.size)).includes(fit);
    if (!fitOffered) list.error({ code: 'hatFit', fields: ['fit'], params: { fit } });
    if ((input.stitch ?? 'sc') !== 'sc') list.error({ code: 'hatStitch', fields: ['stitch'], params: { stitch: String(input.stitch) } });
    if (input.crown !== undefined && input.crown !== 'flat' && input.crown !== 'domed') list.error({ code: 'hatCrown', fields: ['crown'] });
    if (input.brim !== undefined && (garmentId !== 'beanie-hat' || (input.brim !== 'ribbed' && input.brim !== 'folded'))) list.error({ code: 'hatBrim', fields: ['brim'] });
    const head = hatHead(input);
    const headValid = finite(head) && head >= HEAD_LIMITS.lo && head <= HEAD_LIMITS.hi;
    if (!headValid) list.error({ code: 'hatHead', fields: ['headCircumference'], params: { ...HEAD_LIMITS } });
    else if (fitOffered && fit === 'snug' && head < HAT_RULES.snugMinHead) list.error({ code: 'hatFit', fields: ['fit', 'headCircumference'], params: { fit } });
    if (input.gauge !== undefined) {
      const { stitchesPer4in: s, rowsPer4in: r } = input.gauge as unknown as Record<string, unknown>;
      if (!finite(s) || !finite(r) || s < GAUGE_LIMITS.sLo || s > GAUGE_LIMITS.sHi || r < GAUGE_LIMITS.rLo || r > GAUGE_LIMITS.rHi) {
        list.error({ code: 'hatGauge', fields: ['gauge'], params: { ...GAUGE_LIMITS } });
      }
    }
    if (list.errors.length > 0) return list.answer();
    return geometryStage(list, () => {
      const geo = hatGeometryOf(garmentId)(input);
      if (hatGeometryFault(geo)) return list.error({ code: 'hatGeometry', fields: ['gauge', 'headCircumference'] });
      warnings(list, geo, input);
    });
  };
}

function warnings(list: IssueList, geo: HatGeometry, input: GarmentInput): void {
  const h = geo.request.head;
  const band = hatSize(input.size);
  if (h < HEAD_USUAL.lo || h > HEAD_USUAL.hi) list.warn({ code: 'hatHeadRange', fields: ['headCircumference'], params: { value: h, ...HEAD_USUAL } });
  if (h < band.lo - BAND_MARGIN || h > band.hi + BAND_MARGIN) list.warn({ code: 'hatBand', fields: ['headCircumference', 'size'], params: { value: h, lo: band.lo, hi: band.hi } });
  const worked = geo.stitches / geo.gauge.spi;
  const stretch = h / worked;
  const snugStretch = geo.request.fit === 'snug' ? band.hi / worked : 0;
  if (stretch > MAX_STRETCH || snugStretch > MAX_SNUG_BAND_STRETCH) {
    list.warn({ code: 'hatStretch', fields: ['fit', 'headCircumference'], params: { ratio: roundToHalfUp(Math.max(stretch, snugStretch), 2) } });
  }
}
