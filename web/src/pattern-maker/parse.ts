// Typed measurements read as numbers: decimals with a point or a comma,
// whole numbers with a fraction, and fractions.
export type LengthUnit = 'in' | 'cm';

const DECIMAL = /^(\d+(\.\d*)?|\.\d+)$/;
const MIXED = /^(\d+)\s+(\d+)\/(\d+)$/;
const FRACTION = /^(\d+)\/(\d+)$/;

/** The number a person typed, or null when it is not one (1/0 is not). */
export function parseTyped(text: string): number | null {
  const t = text.trim().replace(',', '.');
  if (DECIMAL.test(t)) return Number(t);
  const mixed = MIXED.exec(t);
  if (mixed) {
    const den = Number(mixed[3]);
    return den === 0 ? null : Number(mixed[1]) + Number(mixed[2]) / den;
  }
  const frac = FRACTION.exec(t);
  if (frac) {
    const den = Number(frac[2]);
    return den === 0 ? null : Number(frac[1]) / den;
  }
  return null;
}

export const roundTo = (value: number, digits: number): number => {
  const f = 10 ** digits;
  return Math.round(value * f) / f;
};

/** Inches from a typed value in the unit; centimetres to 12 decimals. */
export function typedInches(text: string, unit: LengthUnit): number | null {
  const v = parseTyped(text);
  if (v === null) return null;
  return unit === 'cm' ? roundTo(v / 2.54, 12) : v;
}

/** A length in inches shown in the unit: centimetres to 1 decimal, inches to 2. */
export function shownLength(inches: number, unit: LengthUnit): string {
  return unit === 'cm' ? String(roundTo(inches * 2.54, 1)) : String(roundTo(inches, 2));
}

/** A converted value as typed text: 2 decimals, no trailing zeros. */
export function convertedText(inches: number, unit: LengthUnit): string {
  return String(roundTo(unit === 'cm' ? inches * 2.54 : inches, 2));
}
