/** Lounge pants, skirts and overalls: lower-body tables, guidelines and constants. */
import { bySize, fillBetween, rowOf, toStep } from './table';

export const LOWER_BODY_SOURCE_NOTE =
  'Waist, hip and inseam follow a published body-size standard for knitting and crochet; thigh, knee, ankle, rise and crotch lengths were fitted to a published anthropometric survey of adults (2X to 5X extrapolated beyond it); children’s values follow a published growth chart for children; garment lengths are the maker’s own estimates.';

// Lounge pants
export const PANTS_ADULT_SIZES = ['XS', 'S', 'M', 'L', 'XL', '2X', '3X', '4X', '5X'] as const;
export const PANTS_KIDS_SIZES = ['2T', '3T', '4T', '5T', '6', '7', '8', '10', '12', '14'] as const;

export interface PantsRow {
  waist: number;
  hip: number;
  rise: number;
  inseam: number;
  thigh: number;
  knee: number;
  ankle: number;
}

const legRow = (waist: number, hip: number, rise: number, inseam: number): PantsRow => {
  const thigh = toStep(hip * 0.6125, 8);
  const knee = toStep(thigh * (16 / 24.5), 8);
  return { waist, hip, rise, inseam, thigh, knee, ankle: toStep(knee * (9 / 16), 8) };
};

export const PANTS_ADULT_BODY: Readonly<Record<string, PantsRow>> = bySize(PANTS_ADULT_SIZES, [
  legRow(27, 33, 7.5, 29.5), legRow(30, 36.5, 7.875, 30), legRow(33, 40, 8.25, 30.5), legRow(37, 43.5, 8.5, 30.75), legRow(41, 47, 8.75, 31),
  legRow(45, 50.5, 9, 31), legRow(49, 54, 9.25, 31), legRow(53, 57, 9.5, 31), legRow(57, 60, 9.625, 31),
]);

export interface PantsCheck {
  heel: number;
  crotchTotal: number;
  crotchFront: number;
  crotchBack: number;
  status: 'fitted' | 'extrapolated';
}

export const PANTS_ADULT_CHECKS: Readonly<Record<string, PantsCheck>> = bySize(
  PANTS_ADULT_SIZES,
  PANTS_ADULT_SIZES.map((s, i) => {
    const f = PANTS_ADULT_BODY[s]!.hip / 40;
    const front = toStep(10.5 * f, 8);
    const back = toStep(14 * f, 8);
    return { heel: toStep(13.5 * (0.9 + 0.1 * f), 8), crotchTotal: front + back, crotchFront: front, crotchBack: back, status: i >= 5 ? 'extrapolated' : 'fitted' };
  }),
);

/** The finished lounge measurements A–I (flat widths and lengths, inches). */
export const PANTS_ADULT_FINISHED: Readonly<Record<string, Record<string, number>>> = bySize(
  PANTS_ADULT_SIZES,
  PANTS_ADULT_SIZES.map((s) => {
    const b = PANTS_ADULT_BODY[s]!;
    return {
      A: b.waist, B: (b.hip + 6) / 2, C: b.rise + 1.5, D: b.inseam, E: (b.thigh + 4) / 2, F: (b.knee + 4) / 2, G: (b.ankle + 4) / 2, H: 2, I: 1.5,
    };
  }),
);

const KIDS_WAIST = fillBetween(PANTS_KIDS_SIZES, { '2T': 19.5, '14': 27 }, 4);
const KIDS_HIP = fillBetween(PANTS_KIDS_SIZES, { '2T': 20.5, '14': 31.5 }, 4);
const KIDS_RISE = fillBetween(PANTS_KIDS_SIZES, { '2T': 5.5, '14': 7.5 }, 8);
const KIDS_INSEAM = fillBetween(PANTS_KIDS_SIZES, { '2T': 12, '14': 27 }, 4);

export const PANTS_KIDS_BODY: Readonly<Record<string, PantsRow>> = bySize(
  PANTS_KIDS_SIZES,
  PANTS_KIDS_SIZES.map((s) => legRow(KIDS_WAIST[s]!, KIDS_HIP[s]!, KIDS_RISE[s]!, KIDS_INSEAM[s]!)),
);

export const PANTS_GUIDELINES = {
  ratios: { hipOverWaist: [0.98, 1.28], thighOverHip: [0.578, 0.646], kneeOverThigh: [0.602, 0.703], ankleOverKnee: [0.5, 0.616] },
  adult: { inseam: [27.638, 33.425], rise: [6.929, 9.685], waist: [24, 60], hip: [31, 60] },
} as const;

/** Children's waist windows per size. */
export const PANTS_KIDS_WAIST_WINDOWS: Readonly<Record<string, readonly [number, number]>> = (() => {
  const lo = fillBetween(PANTS_KIDS_SIZES, { '2T': 17.1, '14': 24.3 }, 10);
  const hi = fillBetween(PANTS_KIDS_SIZES, { '2T': 21.5, '14': 42.5 }, 10);
  return bySize(PANTS_KIDS_SIZES, PANTS_KIDS_SIZES.map((s) => [lo[s]!, hi[s]!] as const));
})();

export function pantsDefaults(kids: boolean, size: string): Record<string, number> {
  const row = rowOf(kids ? PANTS_KIDS_BODY : PANTS_ADULT_BODY, size);
  const out: Record<string, number> = { ...row };
  if (!kids) {
    const c = rowOf(PANTS_ADULT_CHECKS, size);
    out.crotchFront = c.crotchFront;
    out.crotchBack = c.crotchBack;
    out.heel = c.heel;
  }
  return out;
}

// Skirts
export const SKIRT_WOMENS_SIZES = ['XS', 'S', 'M', 'L', 'XL', '2XL', '3XL'] as const;
export const SKIRT_GIRLS_SIZES = ['2', '4', '6', '8', '10', '12', '14', '16'] as const;

export const SKIRT_WOMENS_BODY: Readonly<Record<string, { waist: number; hip: number; hipDepth: number }>> = bySize(SKIRT_WOMENS_SIZES, [
  { waist: 25, hip: 35, hipDepth: 7.5 }, { waist: 27, hip: 37, hipDepth: 7.75 }, { waist: 29, hip: 39, hipDepth: 8 }, { waist: 32, hip: 42, hipDepth: 8.25 },
  { waist: 35.5, hip: 45.5, hipDepth: 8.5 }, { waist: 39, hip: 49, hipDepth: 8.75 }, { waist: 43, hip: 53, hipDepth: 9 },
]);

const G_WAIST = fillBetween(SKIRT_GIRLS_SIZES, { '2': 20, '8': 23.5, '16': 27 }, 4);
const G_HIP = fillBetween(SKIRT_GIRLS_SIZES, { '2': 21, '8': 28, '16': 36 }, 4);
const G_DEPTH = fillBetween(SKIRT_GIRLS_SIZES, { '2': 4, '8': 5.5, '16': 7.5 }, 4);
export const SKIRT_GIRLS_BODY: Readonly<Record<string, { waist: number; hip: number; hipDepth: number }>> = bySize(
  SKIRT_GIRLS_SIZES,
  SKIRT_GIRLS_SIZES.map((s) => ({ waist: G_WAIST[s]!, hip: G_HIP[s]!, hipDepth: G_DEPTH[s]! })),
);

const lengthsAt = (mini: number, knee: number, midi: number, maxi: number) => ({ mini, knee, midi, maxi });
const G_LEN = (['mini', 'knee', 'midi', 'maxi'] as const).map((k, j) =>
  fillBetween(SKIRT_GIRLS_SIZES, { '2': [8, 12, 16, 20][j]!, '8': [13, 19, 26, 33][j]!, '16': [17, 25, 31, 38][j]! }, 2),
);
export const SKIRT_GIRLS_LENGTHS: Readonly<Record<string, ReturnType<typeof lengthsAt>>> = bySize(
  SKIRT_GIRLS_SIZES,
  SKIRT_GIRLS_SIZES.map((s) => lengthsAt(G_LEN[0]![s]!, G_LEN[1]![s]!, G_LEN[2]![s]!, G_LEN[3]![s]!)),
);

export const SKIRT_WOMENS_STYLE = { lengths: lengthsAt(18, 27, 32, 38), hipEase: 2, band: 2, flare: 10, taper: 2, slit: 8 } as const;
export const SKIRT_GIRLS_STYLE = { hipEase: 1.5, band: 1.5, flare: 6, taper: 1, slit: 5 } as const;
export const SKIRT_SHARED = {
  styles: ['aLine', 'tiered', 'pencil'],
  defaultLength: { aLine: 'mini', tiered: 'maxi', pencil: 'knee' },
  gauge: { stitchesPer4in: 14, rowsPer4in: 16 }, ribRowRatio: 1.25, waistEase: 0.5, tierGather: 1.35, visibleTierFullness: 0.6,
} as const;

export function skirtDefaults(girls: boolean, size: string): Record<string, number> {
  return { ...rowOf(girls ? SKIRT_GIRLS_BODY : SKIRT_WOMENS_BODY, size) };
}

// Overalls
export const OVERALLS_ADULT_SIZES = ['XS', 'S', 'M', 'L', 'XL', '2XL', '3XL'] as const;
export const OVERALLS_KIDS_SIZES = ['2T', '3T', '4T', '5T', '6', '7', '8', '10'] as const;

type OverallsRow = { waist: number; hip: number; rise: number; inseam: number };
export const OVERALLS_ADULT_BODY: Readonly<Record<string, OverallsRow>> = bySize(OVERALLS_ADULT_SIZES, [
  { waist: 25, hip: 35, rise: 10, inseam: 29.5 }, { waist: 27, hip: 37, rise: 10.25, inseam: 29.75 }, { waist: 29, hip: 39, rise: 10.5, inseam: 30 },
  { waist: 32, hip: 42, rise: 10.75, inseam: 30 }, { waist: 35.5, hip: 45.5, rise: 11, inseam: 30 }, { waist: 39, hip: 49, rise: 11.5, inseam: 30 },
  { waist: 43, hip: 53, rise: 12, inseam: 30 },
]);
const OK_W = fillBetween(OVERALLS_KIDS_SIZES, { '2T': 20, '6': 22.5, '10': 25 }, 4);
const OK_H = fillBetween(OVERALLS_KIDS_SIZES, { '2T': 21.5, '6': 25, '10': 29 }, 4);
const OK_R = fillBetween(OVERALLS_KIDS_SIZES, { '2T': 6.75, '6': 7.75, '10': 8.75 }, 8);
const OK_I = fillBetween(OVERALLS_KIDS_SIZES, { '2T': 12, '6': 19, '10': 24 }, 4);
export const OVERALLS_KIDS_BODY: Readonly<Record<string, OverallsRow>> = bySize(
  OVERALLS_KIDS_SIZES,
  OVERALLS_KIDS_SIZES.map((s) => ({ waist: OK_W[s]!, hip: OK_H[s]!, rise: OK_R[s]!, inseam: OK_I[s]! })),
);

/** Draft constants, adult and child. */
export const OVERALLS_CONSTANTS = {
  adult: { waistEase: 4, hipEase: 6, riseEase: 1.5, cuffDepth: 2, waistband: 1.5, sideOpening: 5, buttonOverlap: 1, strapWidth: 1.75, backLift: 0.75, shoulderTravel: 10, button: 0.9, fabricThickness: 0.12 },
  child: { waistEase: 2, hipEase: 4, riseEase: 1, cuffDepth: 1.25, waistband: 1, sideOpening: 3, buttonOverlap: 0.75, strapWidth: 1.25, backLift: 0.5, shoulderTravel: 6, button: 0.65, fabricThickness: 0.1 },
  shared: { bibOverHip: 0.27, bibOverRise: 1.1, frontFork: 1 / 24, backFork: 1 / 12, seatDepth: 0.7 },
} as const;

export function overallsDefaults(kids: boolean, size: string): Record<string, number> {
  return { ...rowOf(kids ? OVERALLS_KIDS_BODY : OVERALLS_ADULT_BODY, size) };
}
