/** Dresses and the zip hoodie: their body tables, grading and style constants. */
import { bySize, fillBetween, gradeEvenly, rowOf } from './table';

export const UPPER_BODY_SOURCE_NOTE =
  'Bust, waist, hip, chest and lengths follow a published body-size standard for knitting and crochet; cross back, armhole depth and head measurements were checked against a published anthropometric survey of adults and a published growth chart for children; skirt lengths, bust-point spacing and the sizes between telling rows are the maker’s own estimates.';

// Dresses
export const DRESS_WOMENS_SIZES = ['XS', 'S', 'M', 'L', 'XL', '2XL', '3XL'] as const;
export const DRESS_GIRLS_SIZES = ['2', '4', '6', '8', '10', '12', '14', '16'] as const;
const DRESS_FIELDS = ['bust', 'waist', 'hips', 'crossBack', 'armholeDepth', 'backWaistLength', 'skirtLength', 'hipDepth', 'bustPointSpacing'] as const;

const dressTable = (sizes: readonly string[], given: Record<string, number[]>, step = 4) => {
  const cols = DRESS_FIELDS.map((f, j) => fillBetween(sizes, Object.fromEntries(Object.entries(given).map(([s, v]) => [s, v[j]!])), step));
  return bySize(sizes, sizes.map((s) => Object.fromEntries(DRESS_FIELDS.map((f, j) => [f, cols[j]![s]!])) as Record<(typeof DRESS_FIELDS)[number], number>));
};

export const DRESS_WOMENS_BODY = dressTable(DRESS_WOMENS_SIZES, {
  XS: [33, 25, 35, 14.5, 6.75, 16.5, 21, 7.5, 6.5],
  M: [37, 29, 39, 15.75, 7.25, 17.25, 22, 8, 7],
  '3XL': [53, 46, 55, 18.25, 9.25, 18.25, 24, 9, 9],
});
export const DRESS_GIRLS_BODY = dressTable(DRESS_GIRLS_SIZES, {
  '2': [21, 20, 21.5, 9.25, 4.25, 8.5, 11, 4, 4],
  '8': [26.5, 23.5, 28, 11, 5.5, 11.75, 17, 5.5, 5],
  '16': [33, 27, 36, 13.5, 6.75, 15, 23, 7.5, 6],
});

export const DRESS_STYLE = {
  womens: { bustEase: 1.5, waistEase: 1.5, hipEase: 2, hemFlare: 18, bellHemFlare: 30, backNeck: 1, frontNeck: 3, neckWidth: 0.46, shoulderSlope: 0.75, band: 0.375, cupExtra: { A: 0, B: 0, C: 0.5, D: 1 }, armholeInset: 0.75 },
  girls: { bustEase: 2, waistEase: 2, hipEase: 2, hemFlare: 10, bellHemFlare: 16, backNeck: 0.75, frontNeck: 2, neckWidth: 0.46, shoulderSlope: 0.5, band: 0.375, cupExtra: { A: 0, B: 0, C: 0.5, D: 1 }, armholeInset: 0.5 },
} as const;

export function dressDefaults(girls: boolean, size: string): Record<string, number> {
  return { ...rowOf(girls ? DRESS_GIRLS_BODY : DRESS_WOMENS_BODY, size) };
}

// Zip hoodie
export const HOODIE_SIZES = ['XS', 'S', 'M', 'L', 'XL', '2X', '3X', '4X', '5X'] as const;
const H = (xs: number, m: number, x5: number, step = 4) => fillBetween(HOODIE_SIZES, { XS: xs, M: m, '5X': x5 }, step);
const HOODIE_COLUMNS = {
  chest: H(31, 39, 63),
  hips: H(33, 40, 61),
  crossBack: H(15.25, 16.75, 22.25),
  upperArm: H(11, 13, 20),
  armholeDepth: H(8.5, 9.25, 12.5),
  neckToWrist: H(31.5, 33.25, 39.5),
  backWaistLength: H(16.5, 17, 19),
};

export const HOODIE_BODY: Readonly<Record<string, Record<string, number>>> = bySize(
  HOODIE_SIZES,
  HOODIE_SIZES.map((s) => ({
    ...Object.fromEntries(Object.entries(HOODIE_COLUMNS).map(([k, col]) => [k, col[s]!])),
    headCircumference: 23,
    maskHeight: 8,
    eyeGap: 1.5,
  })),
);

export const HOODIE_GRADE = {
  neckWidth: gradeEvenly(HOODIE_SIZES, 7, 9, 4),
  cuffCircumference: gradeEvenly(HOODIE_SIZES, 8, 10, 4),
};

export const HOODIE_STYLE = {
  ease: 6, armEase: 3, armholeEase: 0.75, hem: 2.5, cuff: 5.5, cuffEase: 2, hemRatio: 0.9, hipLength: 8, sleeveTopWidth: 4, ribRowRatio: 1.25, zipTrimAllowance: 2,
  hemStripes: { sections: ['hem', 'stripeA', 'stripeB', 'stripeA', 'hem', 'stripeB', 'stripeA', 'stripeB'], fractions: [0.25, 0.06, 0.08, 0.06, 0.25, 0.12, 0.12, 0.06] },
  zipColour: { r: 172, g: 137, b: 78 },
} as const;

export const hoodieDefaults = (size: string): Record<string, number> => ({ ...rowOf(HOODIE_BODY, size) });
