/** Ponchos: body rows per shape (children, women, men) and the drafting parameters. */
import { bySize, rowOf } from './table';

export const PONCHO_SOURCE_NOTE =
  'Chest, neck to wrist, back waist length and cross back follow a published body-size standard for knitting and crochet; head classes follow a published anthropometric survey of adults and a published growth chart for children; garment lengths are the maker’s own estimates.';

export type PonchoShape = 'kids' | 'womens' | 'mens';
export const PONCHO_SIZES: Readonly<Record<PonchoShape, readonly string[]>> = {
  kids: ['2', '4', '6', '8', '10', '12', '14', '16'],
  womens: ['XS', 'S', 'M', 'L', 'XL', '2X', '3X', '4X', '5X'],
  mens: ['S', 'M', 'L', 'XL', '2X', '3X', '4X', '5X'],
};

export interface PonchoRow {
  chest: number;
  neckToWrist: number;
  backWaistLength: number;
  crossBack: number;
  headClass: 'child' | 'adult';
  chestRange: readonly [number, number];
  head: readonly [number, number];
  shoulderToWrist: number;
  lengths: { hip: number; tunic: number };
}

function rows(shape: PonchoShape, chest: number[], ntw: number[], bwl: number[], cross: number[], head: [number, number][], hip: number[], tunic: number[]) {
  return bySize(
    PONCHO_SIZES[shape],
    PONCHO_SIZES[shape].map((_, i) => ({
      chest: chest[i]!,
      neckToWrist: ntw[i]!,
      backWaistLength: bwl[i]!,
      crossBack: cross[i]!,
      headClass: shape === 'kids' ? ('child' as const) : ('adult' as const),
      chestRange: [chest[i]! - 1, chest[i]! + 1] as const,
      head: head[i]!,
      shoulderToWrist: ntw[i]! - cross[i]! / 2,
      lengths: { hip: hip[i]!, tunic: tunic[i]! },
    })),
  );
}

export const PONCHO_BODY: Readonly<Record<PonchoShape, Readonly<Record<string, PonchoRow>>>> = {
  kids: rows(
    'kids',
    [21, 23, 25, 27, 28.5, 30, 32, 33.5],
    [18, 20.5, 23, 25, 26.5, 27.5, 28, 28.5],
    [8.5, 9.5, 10.5, 12.5, 14, 15, 15.5, 16],
    [9.25, 9.75, 10.25, 10.75, 11.5, 12, 12.5, 13.5],
    [[19, 20.5], [19.5, 21], [20, 21.5], [20, 22], [20.5, 22], [20.5, 22.5], [21, 23], [21, 23]],
    [13, 14.5, 16, 18, 19.5, 21, 22, 23],
    [16, 17.5, 19.5, 22, 24, 25.5, 27, 28],
  ),
  womens: rows(
    'womens',
    [31, 34, 37, 41, 45, 49, 53, 57, 61],
    [27.25, 27.75, 28.25, 28.75, 29.25, 29.75, 30.25, 30.75, 31.25],
    [16.5, 17, 17.25, 17.5, 17.75, 18, 18.25, 18.5, 18.75],
    [14.5, 15, 15.75, 16.5, 17.25, 17.75, 18.25, 18.75, 19.25],
    [[20.5, 22.5], [21, 23], [21, 23], [21.5, 23.5], [21.5, 23.5], [22, 24], [22, 24], [22, 24], [22, 24]],
    [22, 22.75, 23.25, 23.75, 24.25, 24.75, 25.25, 25.5, 25.75],
    [27, 27.75, 28.25, 28.75, 29.25, 29.75, 30.25, 30.5, 30.75],
  ),
  mens: rows(
    'mens',
    [35, 39, 43, 47, 51, 55, 59, 63],
    [32.5, 33.5, 34.5, 35.5, 36.5, 37.5, 38.5, 39.5],
    [17.5, 18, 18.5, 19, 19.25, 19.5, 19.75, 20],
    [16, 16.75, 17.75, 18.75, 19.5, 20.25, 21.25, 22.25],
    [[22, 23.5], [22.5, 24], [22.5, 24], [23, 24.5], [23, 24.5], [23, 25], [23, 25], [23, 25]],
    [25.5, 26.5, 27.5, 28, 28.5, 29, 29.5, 30],
    [29.5, 30.5, 31.5, 32, 32.5, 33, 33.5, 34],
  ),
};

export function ponchoDefaults(shape: PonchoShape, size: string): Record<string, number> {
  const row = rowOf(PONCHO_BODY[shape], size);
  return { head: row.head[1], crossBack: row.crossBack, neckToWrist: row.neckToWrist, backWaistLength: row.backWaistLength, chest: row.chest };
}

export const PONCHO_PARAMETERS = {
  armCover: 0.5, armCoverRange: [0.25, 0.75], chestClearance: 3, headEase: 2, headEaseRange: [1, 5], edgeDrawIn: 0.95, backNeckRows: 1,
  notchAspect: 0.3, frontNeckMax: 4, bandRatio: 0.95, bandHeight: { kids: 1.75, adults: 2.25 }, bandHeightTolerance: 0.25, heavyArea: 2500,
  shoulderSlope: 15, shoulderMarginMin: 1, increasesPerRound: 12, quarters: 4,
} as const;

/** Which length each style uses. */
export const PONCHO_STYLE_LENGTH = {
  twoRectangle: { kids: 'tunic', womens: 'tunic', mens: 'hip' },
  circular: { kids: 'hip', womens: 'hip', mens: 'hip' },
} as const;

/** A measurement is usual when it lies within the range of the shape's own sizes. */
export function ponchoWindow(shape: PonchoShape, field: 'head' | 'crossBack' | 'neckToWrist' | 'backWaistLength' | 'chest'): [number, number] {
  const values = PONCHO_SIZES[shape].map((s) => ponchoDefaults(shape, s)[field]!);
  return [Math.min(...values), Math.max(...values)];
}
