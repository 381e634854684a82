/**
 * The zip hoodie: a raglan body of a back and two fronts meeting at a zip,
 * raglan sleeves, a hood of two sides with a border, the mask that carries the
 * fronts up over the chin, kangaroo pockets and striped cuffs. Lengths in inches;
 * every count rounds half to even.
 */
import type { FinishedRecord, GarmentGauge, GarmentInput } from '../model';
import { roundHalfEven, roundTo } from '../numeric';
import { HOODIE_GRADE, HOODIE_STYLE, hoodieDefaults } from '../sizes';
import { jacketGauge, withOverrides, type JacketGauge } from '../jacket/geometry';

export const HOODIE_ID = 'zip-hood-hoodie';

export const HOODIE_FIELDS = ['chest', 'hips', 'crossBack', 'upperArm', 'armholeDepth', 'neckToWrist', 'backWaistLength'] as const;
export const HOODIE_FACE_FIELDS = ['headCircumference', 'maskHeight', 'eyeGap'] as const;

export const HOODIE = {
  pocketWidthRatio: 0.36,
  pocketWidthMax: 8,
  pocketHeight: 6,
  pocketAboveHem: 1,
  pocketZipClearRows: 3,
  pocketSlant: 0.35,
  pocketSlantFrom: 0.3,
  hoodHeightRatio: 0.53,
  /** Above the mask and eye gap: forehead, border and ease. */
  hoodAboveEyes: [3, 0.75, 0.25],
  hoodDepthRatio: 1 / 3,
  hoodDepthAllowance: 1,
  hoodBorder: 0.75,
  hoodBend: 0.72,
  crownRatio: 0.55,
  maskStandRatio: 0.4,
  maskRowsRatio: 0.34,
  placketRows: 3,
  edgingRows: 2,
  cuffStripes: {
    sections: ['cuffs', 'stripeA', 'stripeB', 'stripeA', 'cuffs', 'stripeB', 'stripeA', 'stripeB'],
    fractions: HOODIE_STYLE.hemStripes.fractions,
  },
} as const;

export type HoodieMeasurements = Record<(typeof HOODIE_FIELDS)[number] | (typeof HOODIE_FACE_FIELDS)[number], number>;

export interface HoodieRequest {
  size: string;
  m: HoodieMeasurements;
  gauge: GarmentGauge | undefined;
  lengthAdjust: number;
  sleeveAdjust: number;
}

export interface HoodieGeometry {
  size: string;
  m: HoodieMeasurements;
  gauge: JacketGauge;
  fin: FinishedRecord;
  circumference: number;
  bodyWidth: number;
  bodyLength: number;
  bodyHeight: number;
  neckWidth: number;
  raglanDepth: number;
  raglanRun: number;
  raglanSeam: number;
  bicep: number;
  /** NaN when the raglan seam is too short for any cap. */
  capHeight: number;
  sleeveLength: number;
  sleeveUnderarm: number;
  cuffCircumference: number;
  sleeveBottom: number;
  hemLength: number;
  pocketWidth: number;
  /** Counts of the body and sleeves. */
  bodyRows: number;
  raglanRows: number;
  backStitches: number;
  frontStitches: number;
  frontNeckStitches: number;
  sleeveRows: number;
  capRows: number;
  bicepStitches: number;
  sleeveBottomStitches: number;
  sleeveTopStitches: number;
  hemStitches: number;
  cuffStitches: number;
  /** The zip: body centre front, hem and unfolded mask, each as charted. */
  zipLength: number;
  zipBuyLength: number;
  hood: HoodGeometry;
}

export interface HoodGeometry {
  /** The hood's neckline: the front neck and both sleeve tops, as charted. */
  neckline: number;
  /** The mask's neckline: the front neck alone. */
  maskNeckline: number;
  height: number;
  depth: number;
  head: number;
  maskHeight: number;
  eyeGap: number;
}

/** The size's measurements with the request's overrides (unchecked: validation reads them). */
export const hoodieMeasurements = (input: Pick<GarmentInput, 'size' | 'measurements'>): Record<string, unknown> =>
  withOverrides(hoodieDefaults(input.size), input, [...HOODIE_FIELDS, ...HOODIE_FACE_FIELDS]);

export const hoodieGaugeOf = (gauge: GarmentGauge | undefined): JacketGauge => jacketGauge(gauge);

/** Whole stitches or rows of a length: half to even. */
export const countOf = (inches: number, perInch: number): number => roundHalfEven(inches * perInch);

/** Rows of a sideways rib band: always even. */
export const ribRowsOf = (length: number, gauge: JacketGauge): number => 2 * roundHalfEven((length * gauge.ribRpi) / 2);

export function hoodieGeometry(req: HoodieRequest): HoodieGeometry {
  const style = HOODIE_STYLE;
  const m = req.m;
  const gauge = hoodieGaugeOf(req.gauge);
  const { spi, rpi } = gauge;

  const circumference = Math.max(m.chest, m.hips) + style.ease;
  const bodyWidth = circumference / 2;
  const bodyLength = m.backWaistLength + style.hipLength + req.lengthAdjust;
  const bodyHeight = bodyLength - style.hem;
  const neckWidth = HOODIE_GRADE.neckWidth[req.size]!;
  const raglanDepth = m.armholeDepth + style.armholeEase;
  const raglanRun = (bodyWidth - neckWidth) / 2;
  const raglanSeam = Math.sqrt(raglanDepth * raglanDepth + raglanRun * raglanRun);
  const bicep = m.upperArm + style.armEase;
  const capSquared = raglanSeam * raglanSeam - ((bicep - style.sleeveTopWidth) / 2) ** 2;
  const capHeight = capSquared > 0 ? Math.sqrt(capSquared) : Number.NaN;
  const sleeveLength = m.neckToWrist - neckWidth / 2 + req.sleeveAdjust;
  const sleeveUnderarm = sleeveLength - capHeight - style.cuff;
  const cuffCircumference = HOODIE_GRADE.cuffCircumference[req.size]!;
  const sleeveBottom = cuffCircumference + style.cuffEase;
  const hemLength = style.hemRatio * circumference;
  const pocketWidth = Math.min(HOODIE.pocketWidthRatio * bodyWidth, HOODIE.pocketWidthMax);

  const bodyRows = countOf(bodyHeight, rpi);
  const raglanRows = countOf(raglanDepth, rpi);
  const backStitches = countOf(bodyWidth, spi);
  const frontStitches = countOf(bodyWidth / 2, spi);
  const frontNeckStitches = countOf(neckWidth / 2, spi);
  const sleeveRows = countOf(sleeveLength - style.cuff, rpi);
  const capRows = Number.isFinite(capHeight) ? countOf(capHeight, rpi) : 0;
  const hemStitches = countOf(style.hem, spi);
  const cuffStitches = countOf(style.cuff, spi);
  const maskStitches = countOf(m.maskHeight, spi);
  const zipLength = bodyRows / rpi + hemStitches / spi + maskStitches / spi;

  const sleeveTopStitches = countOf(style.sleeveTopWidth, spi);
  const neckline = (2 * frontNeckStitches + 2 * sleeveTopStitches) / spi;
  const maskNeckline = (2 * frontNeckStitches) / spi;
  const head = m.headCircumference;
  const [forehead, border, ease] = HOODIE.hoodAboveEyes;
  const hoodHeight = Math.max(HOODIE.hoodHeightRatio * head, m.maskHeight + m.eyeGap + forehead + border + ease);
  const hoodDepth = head * HOODIE.hoodDepthRatio + HOODIE.hoodDepthAllowance;

  const fin: FinishedRecord = {
    chestCircumference: circumference,
    bodyWidth,
    totalLength: bodyLength,
    neckWidth,
    raglanDepth,
    raglanSeam: roundTo(raglanSeam, 3),
    bicepCircumference: bicep,
    sleeveLength,
    sleeveCapHeight: roundTo(capHeight, 3),
    sleeveUnderarm: roundTo(sleeveUnderarm, 3),
    cuffCircumference,
    sleeveBottomCircumference: sleeveBottom,
    cuffHeight: style.cuff,
    hemHeight: style.hem,
    hemRibRelaxed: roundTo(hemLength, 3),
    pocketWidth: roundTo(pocketWidth, 3),
    pocketHeight: HOODIE.pocketHeight,
    zipLength: roundTo(zipLength, 2),
    zipBuyLength: Math.ceil((zipLength + style.zipTrimAllowance) / 2) * 2,
    hoodHeight: roundTo(hoodHeight, 3),
    hoodDepth: roundTo(hoodDepth, 3),
    maskHeight: m.maskHeight,
  };

  return {
    size: req.size, m, gauge, fin, circumference, bodyWidth, bodyLength, bodyHeight, neckWidth, raglanDepth, raglanRun, raglanSeam, bicep, capHeight,
    sleeveLength, sleeveUnderarm, cuffCircumference, sleeveBottom, hemLength, pocketWidth, bodyRows, raglanRows, backStitches, frontStitches, frontNeckStitches,
    sleeveRows, capRows, bicepStitches: countOf(bicep, spi), sleeveBottomStitches: countOf(sleeveBottom, spi), sleeveTopStitches, hemStitches, cuffStitches,
    zipLength, zipBuyLength: fin.zipBuyLength!,
    hood: { neckline, maskNeckline, height: hoodHeight, depth: hoodDepth, head, maskHeight: m.maskHeight, eyeGap: m.eyeGap },
  };
}
