/** The women's block: the women's jacket, and the women's cardigan's own table. */
import { bySize, rowOf } from './table';

export const WOMENS_SIZES = ['XS', 'S', 'M', 'L', 'XL', '2X', '3X', '4X'] as const;

export const WOMENS_SOURCE_NOTE =
  'Bust, waist and hip follow a published body-size standard for knitting and crochet; back waist length, cross back, armhole depth and arm lengths were checked against a published anthropometric survey of adults; sizes between the M row and the ends are the maker’s own estimates.';

export interface WomensPointRow {
  bust: number;
  waist: number;
  hip: number;
  backWaistLength: number;
  crossBack: number;
  armholeDepth: number;
  upperArm: number;
  neckToWrist: number;
  armToUnderarm: number;
  highBust: number;
  highHipEstimate: number;
}

const v = (...n: number[]) => n;
const BUST = v(33, 35, 37, 41, 45, 49, 53, 57);
const WAIST = v(25, 27, 29, 33, 37, 41.5, 46, 50.5);
const HIP = v(35, 37, 39, 43, 47, 51, 55, 59);
const BWL = v(16.5, 17, 17.25, 17.5, 17.75, 18, 18.25, 18.5);
const CROSS = v(14.5, 15, 15.75, 16.5, 17.25, 17.75, 18.25, 18.75);
const ARMHOLE = v(6.75, 7, 7.25, 7.75, 8.25, 8.75, 9.25, 9.75);
const UPPER_ARM = v(9.75, 10.25, 11, 12.25, 13.5, 15, 16.5, 18);
const NECK_TO_WRIST = v(27.25, 27.75, 28.25, 28.75, 29.25, 29.75, 30.25, 30.75);
const ARM = v(16.5, 16.75, 17, 17.25, 17.5, 17.75, 18, 18);

export const WOMENS_POINTS: Readonly<Record<string, WomensPointRow>> = bySize(
  WOMENS_SIZES,
  WOMENS_SIZES.map((_, i) => ({
    bust: BUST[i]!,
    waist: WAIST[i]!,
    hip: HIP[i]!,
    backWaistLength: BWL[i]!,
    crossBack: CROSS[i]!,
    armholeDepth: ARMHOLE[i]!,
    upperArm: UPPER_ARM[i]!,
    neckToWrist: NECK_TO_WRIST[i]!,
    armToUnderarm: ARM[i]!,
    highBust: BUST[i]! - 2,
    highHipEstimate: (WAIST[i]! + HIP[i]!) / 2,
  })),
);

/** The range table: the point values with the published spreads; neck to wrist spans half an inch up to its point. */
export const WOMENS_RANGES: Readonly<Record<string, Record<string, number | readonly [number, number]>>> = bySize(
  WOMENS_SIZES,
  WOMENS_SIZES.map((_, i) => ({
    bust: [BUST[i]! - 1, BUST[i]! + 1] as const,
    neckToWrist: [NECK_TO_WRIST[i]! - 0.5, NECK_TO_WRIST[i]!] as const,
    backWaistLength: BWL[i]!,
    crossBack: CROSS[i]!,
    armToUnderarm: ARM[i]!,
    upperArm: UPPER_ARM[i]!,
    armholeDepth: ARMHOLE[i]!,
    waist: WAIST[i]!,
    hip: HIP[i]!,
  })),
);

/** Warning windows: ratios of the typed bust, and absolute windows in inches. */
export const WOMENS_WINDOWS = {
  ratio: { upperArm: [0.234, 0.403], waist: [0.624, 1.084], hips: [0.823, 1.386] },
  absolute: { crossBack: [12.11, 21.27], armholeDepth: [5.31, 11.21], backWaistLength: [14.03, 21.27], neckToWrist: [22.31, 36.51], armToUnderarm: [14.03, 21.27] },
  bust: [28, 58],
} as const;

export function womensDefaults(size: string): Record<string, number> {
  const p = rowOf(WOMENS_POINTS, size);
  const r = rowOf(WOMENS_RANGES, size);
  return {
    bust: p.bust,
    waist: p.waist,
    hips: p.hip,
    backWaistLength: p.backWaistLength,
    crossBack: p.crossBack,
    armholeDepth: p.armholeDepth,
    upperArm: p.upperArm,
    neckToWrist: (r.neckToWrist as readonly [number, number])[1],
    bustPointSpacing: 2 * 0.1 * p.bust,
  };
}

export const WOMENS_GRADE = {
  neckWidth: v(6.5, 6.75, 7, 7.25, 7.5, 7.75, 8, 8.25),
  frontNeckRows: v(12, 12, 13, 13, 14, 14, 14, 14),
  backNeckRows: 3,
  pocketLength: v(5.5, 5.5, 6, 6, 6, 6.5, 6.5, 6.5),
  cuffCircumference: v(7.5, 7.75, 8, 8.5, 8.75, 9, 9.25, 9.5),
} as const;

export const WOMENS_STYLE = {
  collar: 2.25, cuff: 2.5, waistband: 2.5, welt: 1.5, snapBand: 1.25, collarRatio: 0.92, waistbandMinRatio: 0.8,
  pocketBottom: 2.5, pocketAngle: 18, pocketCentre: 0.45, bodySnaps: 5, bandSnaps: 2, blousing: 1, waistToHip: 8, lowerEdgeBelowWaist: 6,
  block: { shape: 'rectangle', dropMax: 0.16, armholeBelowTop: 0.5, shoulderSlopeTangent: 0.27, slopeRows: [6, 8], capRatio: 0.1, flatTop: 0.25, bicepEase: 4, capRange: [0.75, 1.5] },
  bust: { baseCup: 'B', cups: { A: 1, B: 2, C: 3, D: 4 }, rowsPerCup: 2, apexHalfFraction: 0.1, apexBelowArmpit: 1, plateau: 1, step: 3, margin: 2 },
} as const;

// The women's cardigan: XS…3X, point values written as equal ranges.
export const WOMENS_CARDIGAN_SIZES = ['XS', 'S', 'M', 'L', 'XL', '2X', '3X'] as const;
const CARDIGAN_BWL = v(16.5, 16.75, 17, 17.25, 17.5, 17.75, 18);

export const WOMENS_CARDIGAN_BODY: Readonly<Record<string, Record<string, readonly [number, number]>>> = bySize(
  WOMENS_CARDIGAN_SIZES,
  WOMENS_CARDIGAN_SIZES.map((_, i) => {
    const same = (x: number) => [x, x] as const;
    return {
      bust: same(BUST[i]!), waist: same(WAIST[i]!), hips: same(HIP[i]!), crossBack: same(CROSS[i]!), upperArm: same(UPPER_ARM[i]!),
      armholeDepth: same(ARMHOLE[i]!), neckToWrist: same(NECK_TO_WRIST[i]!), backWaistLength: same(CARDIGAN_BWL[i]!),
    };
  }),
);

export function womensCardiganDefaults(size: string): Record<string, number> {
  const row = rowOf(WOMENS_CARDIGAN_BODY, size);
  const out: Record<string, number> = {};
  for (const [k, r] of Object.entries(row)) out[k] = r[1];
  out.head = 22;
  out.crownToNeck = 12;
  return out;
}

