// The review step's yarn figures: lengths rounded for reading, skein words and weights.
export const LB_PER_KG = 2.20462;

/** A length rounded to the nearest 50 from 200 up, else to the nearest 10, and never below that step. */
export function roundYarnLength(value: number): number {
  const step = value >= 200 ? 50 : 10;
  return Math.max(step, Math.round(value / step) * step);
}

export type SkeinWords =
  | { kind: 'plenty' }
  | { kind: 'exact'; count: number }
  | { kind: 'range'; least: number; buy: number };

export function skeinWords(least: number, buy: number): SkeinWords {
  if (least === buy && least <= 1) return { kind: 'plenty' };
  if (least === buy) return { kind: 'exact', count: least };
  return { kind: 'range', least, buy };
}

/** Kilograms and pounds to one decimal. */
export function weights(kgLow: number, kgHigh: number): { kgLow: string; kgHigh: string; lbLow: string; lbHigh: string } {
  const one = (v: number) => (Math.round(v * 10) / 10).toFixed(1);
  return { kgLow: one(kgLow), kgHigh: one(kgHigh), lbLow: one(kgLow * LB_PER_KG), lbHigh: one(kgHigh * LB_PER_KG) };
}
