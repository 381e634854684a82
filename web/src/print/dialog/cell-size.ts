/**
 * The custom square size, counted as squares per inch in steps of a half
 * from 1 to 10: where it starts when the maker leaves a named size, and the
 * square size in millimetres a count gives.
 */
export const PER_INCH = { min: 1, max: 10, step: 0.5 } as const;
const MM_PER_INCH = 25.4;

const roundHalf = (value: number) => Math.round(value * 2) / 2;
const clampPerInch = (value: number) => Math.min(PER_INCH.max, Math.max(PER_INCH.min, roundHalf(value)));

/** Squares per inch of a square size, as the custom control shows it. */
export const perInchOf = (cellMm: number) => clampPerInch(MM_PER_INCH / cellMm);

/** The square size of a count of squares per inch (rounded to a half, kept within 1 to 10). */
export function cellMmForPerInch(value: number): number | null {
  if (!Number.isFinite(value)) return null;
  return MM_PER_INCH / clampPerInch(value);
}

/**
 * Where the custom count starts from a named size: its squares per inch
 * rounded to a half, one half more when that count is itself a named size,
 * so choosing "custom" always changes the size.
 */
export function customStart(cellMm: number, named: readonly number[]): number {
  const start = perInchOf(cellMm);
  const isNamed = named.some((mm) => Math.abs(mm - MM_PER_INCH / start) < 1e-6);
  return isNamed ? Math.min(PER_INCH.max, start + PER_INCH.step) : start;
}
