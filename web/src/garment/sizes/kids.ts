/** The children's block: the children's jacket and pullover. */
import { roundTo } from '../numeric';
import { bySize, fillBetween, rowOf } from './table';

export const KIDS_SIZES = ['NB', '3M', '6M', '12M', '18M', '24M', '2T', '3T', '4T', '4', '6', '8', '10', '12', '14'] as const;

export const KIDS_SOURCE_NOTE =
  'Body values at NB, 2T and 14 follow a published body-size standard for knitting and crochet; head circumferences follow a published growth chart for children; the sizes between are the maker’s own estimates, interpolated.';

export const KIDS_FIELDS = ['chest', 'waist', 'hips', 'crossBack', 'armholeDepth', 'upperArm', 'sleeveToUnderarm', 'backWaistLength', 'neckToWrist'] as const;

const TELLING: Record<(typeof KIDS_FIELDS)[number], [number, number, number]> = {
  chest: [13.5, 21, 31.5],
  waist: [14.5, 21, 26.5],
  hips: [15.5, 22, 33],
  crossBack: [6, 9.25, 12.25],
  armholeDepth: [2.75, 4.25, 7],
  upperArm: [4.75, 7, 9.25],
  sleeveToUnderarm: [5, 8.5, 16],
  backWaistLength: [5, 8.5, 15.5],
  neckToWrist: [8.75, 18, 27],
};

export interface KidsBodyRow {
  chest: number;
  waist: number;
  hips: number;
  crossBack: number;
  armholeDepth: number;
  upperArm: number;
  sleeveToUnderarm: number;
  backWaistLength: number;
  neckToWrist: number;
  headP50: number | null;
  headP97: number | null;
}

const column = (field: (typeof KIDS_FIELDS)[number]) => fillBetween(KIDS_SIZES, { NB: TELLING[field][0], '2T': TELLING[field][1], '14': TELLING[field][2] });
const COLUMNS = Object.fromEntries(KIDS_FIELDS.map((f) => [f, column(f)])) as Record<(typeof KIDS_FIELDS)[number], Record<string, number>>;
const HEAD50 = fillBetween(KIDS_SIZES.slice(0, 7), { NB: 14.8, '2T': 19.2 }, 10);
const HEAD97 = fillBetween(KIDS_SIZES.slice(0, 7), { NB: 16.1, '2T': 20.5 }, 10);

export const KIDS_BODY: Readonly<Record<string, KidsBodyRow>> = bySize(
  KIDS_SIZES,
  KIDS_SIZES.map((s) => ({
    ...(Object.fromEntries(KIDS_FIELDS.map((f) => [f, COLUMNS[f][s]!])) as Record<(typeof KIDS_FIELDS)[number], number>),
    headP50: HEAD50[s] ?? null,
    headP97: HEAD97[s] ?? null,
  })),
);

export function kidsDefaults(size: string): Record<string, number> {
  const row = rowOf(KIDS_BODY, size);
  return Object.fromEntries(KIDS_FIELDS.map((f) => [f, row[f]]));
}

export type KidsGroup = 'baby' | 'toddler' | 'child';
export const KIDS_GROUP: Readonly<Record<string, KidsGroup>> = bySize(KIDS_SIZES, [
  'baby', 'baby', 'baby', 'baby', 'baby', 'baby', 'toddler', 'toddler', 'toddler', 'child', 'child', 'child', 'child', 'child', 'child',
]);

export const KIDS_AGE_MONTHS: Readonly<Record<string, number>> = bySize(KIDS_SIZES, [0.5, 3, 6, 12, 18, 24, 30, 42, 54, 60, 78, 102, 126, 141, 153]);

export type KidsFit = 'close' | 'classic' | 'roomy';
const EASE: Record<KidsGroup | 'newborn', Record<KidsFit, number>> = {
  newborn: { close: 0.5, classic: 1.5, roomy: 2.5 },
  baby: { close: 1, classic: 2, roomy: 4 },
  toddler: { close: 1.5, classic: 3, roomy: 5 },
  child: { close: 1.5, classic: 3, roomy: 5 },
};

export interface KidsEaseEntry {
  ease: number;
  finishedChest: number;
  finishedChestCm: number;
  easePercent: number;
  wearableUntil: string;
  growthSteps: number;
  reachesEnd: boolean;
  monthsUntil: number;
}

/** The least ease a child still wears the garment with, when growing into the next sizes. */
const MIN_WEARING_EASE = 0.5;

/** Ease per size and fit, with the growth room it leaves. */
export const KIDS_EASE: Readonly<Record<string, Record<KidsFit, KidsEaseEntry>>> = bySize(
  KIDS_SIZES,
  KIDS_SIZES.map((size, i) => {
    const group = size === 'NB' ? 'newborn' : KIDS_GROUP[size]!;
    const entry = (fit: KidsFit): KidsEaseEntry => {
      const ease = EASE[group][fit];
      const chest = KIDS_BODY[size]!.chest;
      const finishedChest = chest + ease;
      let until = i;
      while (until + 1 < KIDS_SIZES.length && KIDS_BODY[KIDS_SIZES[until + 1]!]!.chest + MIN_WEARING_EASE <= finishedChest) until++;
      const wearableUntil = KIDS_SIZES[until]!;
      return {
        ease,
        finishedChest,
        finishedChestCm: roundTo(finishedChest * 2.54, 1),
        easePercent: roundTo((ease / chest) * 100, 1),
        wearableUntil,
        growthSteps: until - i,
        reachesEnd: until === KIDS_SIZES.length - 1,
        monthsUntil: KIDS_AGE_MONTHS[wearableUntil]! - KIDS_AGE_MONTHS[size]!,
      };
    };
    return { close: entry('close'), classic: entry('classic'), roomy: entry('roomy') };
  }),
);

/** Garment lengths per size: to the waist, to the hip, and (from 2T) tunic length. */
export const KIDS_LENGTHS: Readonly<Record<string, { waist: number; hip: number; tunic: number | null }>> = bySize(
  KIDS_SIZES,
  KIDS_SIZES.map((s, i) => {
    const waist = KIDS_BODY[s]!.backWaistLength;
    return { waist, hip: waist + (i < 6 ? 2 : i < 9 ? 3 : 4.5), tunic: i >= 6 ? waist + (i < 9 ? 5 : 7) : null };
  }),
);

/** The least neck opening that passes the head, per size. */
export const KIDS_HEAD_OPENING_FLOOR: Readonly<Record<string, number>> = (() => {
  const baby = fillBetween(KIDS_SIZES.slice(0, 7), { NB: 16.6, '2T': 20.8 }, 10);
  return bySize(KIDS_SIZES, KIDS_SIZES.map((s, i) => (i < 7 ? baby[s]! : 21.2)));
})();

export const KIDS_GROUP_DIMENSIONS: Readonly<Record<KidsGroup, Record<string, number | boolean>>> = {
  baby: { waistband: 1.5, hem: 1.5, cuff: 1.5, band: 1, cuffRatio: 1, snapGap: 2, topSnapBelow: 0.5, pockets: false, neckTrim: 0.75 },
  toddler: { waistband: 1.75, hem: 1.75, cuff: 1.75, band: 1, cuffRatio: 0.92, snapGap: 2.5, topSnapBelow: 0.75, pockets: true, neckTrim: 1 },
  child: { waistband: 2.25, hem: 2, cuff: 2.25, band: 1.25, cuffRatio: 0.88, snapGap: 3, topSnapBelow: 0.75, pockets: true, neckTrim: 1.25 },
};

export const KIDS_BLOCKS = {
  jacket: { fit: 'roomy', shoulderRatio: 0.8, minDrop: 0.4, dropMax: 0.16, armholeFactor: 1.2, armFactor: 1.45, minBicep: 1.4, capRatio: 0.1, flatTop: 0.25, slope: 18, blouse: 0.5, backNeckRows: 3, sleeveGather: 1.3 },
  pullover: { fit: 'classic', shoulderRatio: 0.86, minDrop: 0.25, dropMax: 0.16, armholeFactor: 1.1, armFactor: 1.3, minBicep: 1.25, capRatio: 0.1, flatTop: 0.25, slope: 18, blouse: 0.25, backNeckRows: 3, sleeveGather: 1.15 },
} as const;

export const KIDS_COLLAR_HEIGHT: Readonly<Record<string, number>> = bySize(KIDS_SIZES, KIDS_SIZES.map((_, i) => (i <= 8 ? 1.25 : i <= 11 ? 1.75 : 2)));

export const KIDS_POCKET_RULES = { angle: 18, welt: 1, centre: 0.45, lengthOfFront: 0.27, topClearance: 0.5, minBottom: 1, minLength: 3 } as const;

export const KIDS_SNAP_DEFAULTS = { snapDiameter: 0.56, clearance: 0, minSpacing: 1 } as const;

/** Amber windows: ratios to the typed chest per size group (toddlers use the child window). */
export const KIDS_WINDOWS = {
  baby: { upperArm: [0.29, 0.43], crossBack: [0.36, 0.52], armholeDepth: [0.17, 0.26], waist: [0.9, 1.15], hips: [0.95, 1.25] },
  child: { upperArm: [0.25, 0.38], crossBack: [0.33, 0.5], armholeDepth: [0.17, 0.26], waist: [0.78, 1.1], hips: [0.95, 1.2] },
  chestPlausible: [8, 40],
} as const;
