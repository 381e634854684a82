/** Helpers shared by the size tables: lookups that refuse unknown sizes, and rows filled between telling rows. */
import { roundHalfEven } from '../numeric';

/** "Unknown size" for any lookup of a size a table does not hold. */
export class UnknownSizeError extends Error {
  override readonly name = 'UnknownSizeError';
  readonly code = 'unknownSize';
  constructor(readonly size: string) {
    super(`Unknown size "${size}".`);
  }
}

/** The row of a size, own keys only (a size named "__proto__" is just unknown). */
export function rowOf<T>(table: Readonly<Record<string, T>>, size: string): T {
  if (typeof size !== 'string' || !Object.hasOwn(table, size)) throw new UnknownSizeError(String(size));
  return table[size]!;
}

export const hasSize = (table: Readonly<Record<string, unknown>>, size: unknown): size is string => typeof size === 'string' && Object.hasOwn(table, size);

/** Rounded to a fraction of an inch (1/step), half to even. */
export const toStep = (x: number, step = 4): number => roundHalfEven(x * step) / step;

/**
 * Values for every size from telling rows: sizes between two given rows are
 * interpolated linearly, rounded to the step.
 */
export function fillBetween(sizes: readonly string[], given: Readonly<Record<string, number>>, step = 4): Record<string, number> {
  const known = sizes.map((s, i) => [i, given[s]] as const).filter((e): e is readonly [number, number] => e[1] !== undefined);
  const out: Record<string, number> = {};
  sizes.forEach((s, i) => {
    let a = known[0]!;
    let b = known[known.length - 1]!;
    for (let k = 0; k < known.length - 1; k++) {
      if (known[k]![0] <= i && i <= known[k + 1]![0]) {
        a = known[k]!;
        b = known[k + 1]!;
        break;
      }
    }
    const exact = given[s];
    out[s] = exact !== undefined ? exact : a[0] === b[0] ? a[1] : toStep(a[1] + ((b[1] - a[1]) * (i - a[0])) / (b[0] - a[0]), step);
  });
  return out;
}

/** A list graded evenly from first to last over the sizes, rounded to the step. */
export function gradeEvenly(sizes: readonly string[], first: number, last: number, step = 8): Record<string, number> {
  return fillBetween(sizes, { [sizes[0]!]: first, [sizes[sizes.length - 1]!]: last }, step);
}

/** A table from per-size lists in size order. */
export const bySize = <T>(sizes: readonly string[], values: readonly T[]): Record<string, T> => Object.fromEntries(sizes.map((s, i) => [s, values[i]!]));
