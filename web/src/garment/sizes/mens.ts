/** The adult men's block: men's jacket, pullover and cardigan. */
import { bySize, gradeEvenly, rowOf } from './table';

export const MENS_SIZES = ['XS', 'S', 'M', 'L', 'XL', '2X', '3X', '4X', '5X'] as const;

export type Range = readonly [number, number];

export interface MensBodyRow {
  chest: Range;
  neckToWrist: Range;
  crossBack: Range;
  upperArm: number;
  armholeDepth: Range;
  waist: Range;
  hips: Range;
}

export const MENS_SOURCE_NOTE =
  'Chest, waist, hip and neck-to-wrist ranges follow a published body-size standard for knitting and crochet; cross back and upper arm were checked against a published anthropometric survey of adults; XS and the cross back between the telling rows are the maker’s own estimates.';

const col = (...v: number[]) => v;
const ranges = (lo: number[], width: number[] | number): Range[] => lo.map((l, i) => [l, l + (Array.isArray(width) ? width[i]! : width)] as const);

/** The men's jacket table (XS is an estimate). */
export const MENS_JACKET_BODY: Readonly<Record<string, MensBodyRow>> = (() => {
  const chest = ranges(col(30, 34, 38, 42, 46, 50, 54, 58, 62), 2);
  const neckToWrist = ranges(col(31, 32, 33, 34, 35, 36, 37, 38, 39), 0.5);
  const crossBack = ranges(col(15, 15.75, 16.5, 17.5, 18.5, 19.25, 20, 21, 22), 0.5);
  const upperArm = col(11, 12, 13, 14, 15, 16.25, 17.5, 18.75, 20);
  const armholeDepth = ranges(col(8, 8.5, 9, 9.5, 10, 10.5, 11, 11.5, 12.5), col(0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0));
  const waist = ranges(col(24, 28, 32, 36, 40, 45, 49, 53, 58), 2);
  const hips = ranges(col(31, 35, 39, 43, 47, 50, 53, 55, 58), 2);
  return bySize(
    MENS_SIZES,
    MENS_SIZES.map((_, i) => ({ chest: chest[i]!, neckToWrist: neckToWrist[i]!, crossBack: crossBack[i]!, upperArm: upperArm[i]!, armholeDepth: armholeDepth[i]!, waist: waist[i]!, hips: hips[i]! })),
  );
})();

/** The pullover's table is the jacket's. */
export const MENS_PULLOVER_BODY = MENS_JACKET_BODY;

/** The cardigan's table: the jacket's rows except a narrower XS cross back. */
export const MENS_CARDIGAN_BODY: Readonly<Record<string, MensBodyRow>> = { ...MENS_JACKET_BODY, XS: { ...MENS_JACKET_BODY.XS!, crossBack: [14.5, 15] } };

const mid = (r: Range) => (r[0] + r[1]) / 2;

/** Defaults: chest and cross back at the middle of their range; neck to wrist, armhole depth, waist and hips at the upper end. */
export function mensDefaults(table: Readonly<Record<string, MensBodyRow>>, size: string): Record<string, number> {
  const row = rowOf(table, size);
  return {
    chest: mid(row.chest),
    waist: row.waist[1],
    hips: row.hips[1],
    crossBack: mid(row.crossBack),
    upperArm: row.upperArm,
    armholeDepth: row.armholeDepth[1],
    neckToWrist: row.neckToWrist[1],
  };
}

/** The men's jacket's grading, XS…5X. */
export const MENS_JACKET_GRADE = {
  neckWidth: col(7, 7.25, 7.5, 7.75, 8, 8.25, 8.5, 8.75, 9),
  length: col(24.5, 25.5, 26.5, 27.5, 28.5, 29, 29.5, 30, 30.5),
  pocketLength: col(6, 6, 6.5, 6.5, 6.5, 7, 7, 7, 7),
  cuffCircumference: col(8, 8.5, 8.5, 9, 9, 9.5, 9.5, 10, 10),
  sleeveBottomCircumference: col(12, 12.5, 13, 14, 14.5, 15, 15.5, 16, 16.5),
  shoulderSlopeRows: col(6, 6, 6, 7, 7, 7, 8, 8, 8),
  frontNeckRows: col(13, 13, 14, 14, 14, 15, 15, 15, 15),
} as const;

const graded = (first: number, last: number, step = 8) => MENS_SIZES.map((s) => gradeEvenly(MENS_SIZES, first, last, step)[s]!);

export const MENS_PULLOVER_GRADE = {
  neckWidth: graded(8, 9),
  frontNeckRows: col(13, 13, 14, 14, 15, 15, 16, 16, 16),
  cuffCircumference: col(8, 8.5, 8.5, 9, 9, 9.5, 9.5, 10, 10),
  length: graded(23.5, 31.5),
} as const;

export const MENS_CARDIGAN_GRADE = {
  neckWidth: graded(8.25, 11.25),
  length: graded(25.5, 31.5),
  vDepth: graded(7.5, 12, 16),
  cuffCircumference: col(8, 8.5, 8.5, 9, 9, 9.5, 9.5, 10, 10),
  sleeveBottomCircumference: col(12, 12.5, 13, 14, 14.5, 15, 15.5, 16, 16.5),
  shoulderSlopeRows: col(4, 4, 5, 5, 6, 6, 7, 7, 8),
  pocketWidth: graded(5, 7),
  pocketHeight: graded(5.5, 7.5),
} as const;
