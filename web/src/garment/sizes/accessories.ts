/** Hats and scarves: head sizes, design sizes and their usual ranges. */
import { roundTo } from '../numeric';
import { rowOf } from './table';

export const ACCESSORIES_SOURCE_NOTE =
  'Head circumferences follow a published body-size standard for knitting and crochet and a published growth chart for children; statures follow a published anthropometric survey of adults and a published growth chart for children; scarf design sizes are the maker’s own.';

export interface HatSize {
  code: string;
  name: string;
  group: 'baby' | 'kids' | 'adult';
  nominal: number;
  lo: number;
  hi: number;
}

export const HAT_SIZES: readonly HatSize[] = [
  { code: 'PRE-S', name: 'Preemie, small', group: 'baby', nominal: 9.75, lo: 9, hi: 10.5 },
  { code: 'PRE', name: 'Preemie', group: 'baby', nominal: 11.25, lo: 10.5, hi: 12 },
  { code: 'NB', name: 'Newborn', group: 'baby', nominal: 14, lo: 12, hi: 14.75 },
  { code: '3M', name: 'Baby 2-3 months', group: 'baby', nominal: 15.5, lo: 14.75, hi: 16.125 },
  { code: '6M', name: 'Baby 4-7 months', group: 'baby', nominal: 16.75, lo: 16.125, hi: 17.25 },
  { code: '12M', name: 'Baby 8-14 months', group: 'baby', nominal: 17.75, lo: 17.25, hi: 18.125 },
  { code: '2Y', name: 'Toddler 15-25 months', group: 'kids', nominal: 18.5, lo: 18.125, hi: 18.875 },
  { code: '3Y', name: 'Preschool 2-4 years', group: 'kids', nominal: 19.25, lo: 18.875, hi: 19.625 },
  { code: '5Y', name: 'Child 4-8 years', group: 'kids', nominal: 20, lo: 19.625, hi: 20.5 },
  { code: 'XS', name: 'Tween 8-13 years / adult XS', group: 'adult', nominal: 21, lo: 20.5, hi: 21.5 },
  { code: 'S', name: 'Adult S (teen / women’s average)', group: 'adult', nominal: 22, lo: 21.5, hi: 22.5 },
  { code: 'M', name: 'Adult M', group: 'adult', nominal: 23, lo: 22.5, hi: 23.5 },
  { code: 'L', name: 'Adult L', group: 'adult', nominal: 24, lo: 23.5, hi: 24.5 },
  { code: 'XL', name: 'Adult XL', group: 'adult', nominal: 25, lo: 24.5, hi: 25.5 },
];

const HAT_BY_CODE: Readonly<Record<string, HatSize>> = Object.fromEntries(HAT_SIZES.map((h) => [h.code, h]));
export const hatSize = (code: string): HatSize => rowOf(HAT_BY_CODE, code);

/** Negative ease as a fraction of the head. */
export const HAT_FIT_EASE = { roomy: 0.05, classic: 0.1, snug: 0.15 } as const;

/** The fits a hat size offers: none for preemies, relaxed and standard from NB, snug from 6M. */
export function hatFitsFor(code: string): ('roomy' | 'classic' | 'snug')[] {
  const i = HAT_SIZES.findIndex((h) => h.code === code);
  if (i < 0) return [];
  if (i < 2) return [];
  return i >= 4 ? ['roomy', 'classic', 'snug'] : ['roomy', 'classic'];
}

export const HEAD_PROPORTIONS = { tragion: 0.22684408523547805, earLength: 0.10881614233680459, earBreadth: 0.06100883895988233 } as const;

export const HAT_RULES = {
  crownSpokes: 6, brimRatio: 0.85, brimMin: 1, brimMax: 2.5, brimHeightOfHead: 0.1, slouchBody: 1.1, slouchExtra: 0.11, earDrop: 0.5,
  flapLengthMargin: 0.5, flapWidthMargin: 1.5, flapOffset: 3, snugMinHead: 16.5, bodyStretch: 0.2, ribStretch: 0.25, stretchAmber: 0.22,
} as const;

export const hatDefaults = (code: string): Record<string, number> => ({ head: hatSize(code).nominal });

// Scarves
export const SCARF_SIZES = ['child', 'youth', 'teen', 'adult-s', 'adult-m', 'adult-l'] as const;
export const WRAP_SIZES = ['teen', 'adult-s', 'adult-m', 'adult-l'] as const;
export type ScarfKind = 'scarf' | 'infinity' | 'wrap';

type Pair = readonly [number, number];
export const SCARF_DESIGN: Readonly<Record<ScarfKind, Readonly<Record<string, Pair>>>> = {
  scarf: { child: [4.5, 40], youth: [5.5, 52], teen: [6.5, 58], 'adult-s': [7, 60], 'adult-m': [7.5, 66], 'adult-l': [8, 72] },
  infinity: { child: [5, 40], youth: [7, 50], teen: [8, 56], 'adult-s': [8, 58], 'adult-m': [9, 62], 'adult-l': [10, 66] },
  wrap: { teen: [16, 60], 'adult-s': [18, 64], 'adult-m': [20, 68], 'adult-l': [22, 72] },
};

/** Usual [[width lo, hi], [length lo, hi]] per size. */
export const SCARF_RANGES: Readonly<Record<ScarfKind, Readonly<Record<string, readonly [Pair, Pair]>>>> = {
  scarf: {
    child: [[3, 6], [36, 44]], youth: [[4, 7], [44, 60]], teen: [[5, 9], [50, 70]],
    'adult-s': [[6, 10], [55, 80]], 'adult-m': [[6, 10], [55, 80]], 'adult-l': [[6, 10], [55, 80]],
  },
  infinity: {
    child: [[4, 7], [36, 48]], youth: [[5, 9], [40, 60]], teen: [[6, 10], [44, 66]],
    'adult-s': [[6, 12], [48, 72]], 'adult-m': [[6, 12], [48, 72]], 'adult-l': [[6, 12], [48, 72]],
  },
  wrap: { teen: [[12, 30], [60, 84]], 'adult-s': [[12, 30], [60, 84]], 'adult-m': [[12, 30], [60, 84]], 'adult-l': [[12, 30], [60, 84]] },
};

export interface ScarfSizeInfo {
  label: string;
  ages: readonly [number, number] | null;
  statureCm: readonly number[];
  headRange: Pair;
  headMax: number;
  age: number;
}

export const SCARF_INFO: Readonly<Record<string, ScarfSizeInfo>> = {
  child: { label: 'Child (ages 4-7)', ages: [4, 7], statureCm: [104, 122], headRange: [19.5, 20], headMax: 20, age: 6 },
  youth: { label: 'Youth (ages 8-12)', ages: [8, 12], statureCm: [128, 152], headRange: [20, 22], headMax: 22, age: 10.5 },
  teen: { label: 'Teen (ages 13-17)', ages: [13, 17], statureCm: [157, 170], headRange: [21, 24], headMax: 24, age: 15.5 },
  'adult-s': { label: 'Adult S (about 5 ft 3 in)', ages: null, statureCm: [160], headRange: [21, 23], headMax: 23, age: 20 },
  'adult-m': { label: 'Adult M (about 5 ft 7 in)', ages: null, statureCm: [163.3, 176.8], headRange: [22, 24], headMax: 24, age: 20 },
  'adult-l': { label: 'Adult L (about 5 ft 11½ in)', ages: null, statureCm: [182.2], headRange: [23, 24], headMax: 24, age: 20 },
};

export const SCARF_FRINGES: Readonly<Record<ScarfKind, Readonly<Record<string, readonly number[]>>>> = {
  scarf: { child: [0, 3], youth: [0, 3, 5], teen: [0, 3, 5, 8], 'adult-s': [0, 3, 5, 8], 'adult-m': [0, 3, 5, 8], 'adult-l': [0, 3, 5, 8] },
  infinity: Object.fromEntries(SCARF_SIZES.map((s) => [s, [0]])),
  wrap: Object.fromEntries(WRAP_SIZES.map((s) => [s, [0, 5, 8, 10]])),
};

export const defaultFringe = (kind: ScarfKind, size: string): number => (kind === 'infinity' ? 0 : kind === 'wrap' ? 8 : size === 'child' || size === 'youth' ? 3 : 5);

export function scarfDefaults(kind: ScarfKind, size: string): Record<string, number> {
  const [width, length] = rowOf(SCARF_DESIGN[kind], size);
  const info = rowOf(SCARF_INFO, size);
  const mean = info.statureCm.reduce((s, v) => s + v, 0) / info.statureCm.length;
  return { width, length, height: roundTo(mean / 2.54, 1), head: info.headMax, age: info.age, fringe: defaultFringe(kind, size) };
}
