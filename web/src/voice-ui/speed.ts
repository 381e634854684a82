// The speed slider: eleven positions from -5 to 5, slower in tenths below
// normal and faster in fifths above it.
export const SPEED_MIN = -5;
export const SPEED_MAX = 5;

export const rateAt = (position: number): number => {
  const p = Math.max(SPEED_MIN, Math.min(SPEED_MAX, Math.round(position)));
  return Math.round((p < 0 ? 1 + 0.1 * p : 1 + 0.2 * p) * 100) / 100;
};

/** The position nearest a rate; halfway rates go to the one nearer normal speed. */
export function positionOf(rate: number): number {
  let best = 0;
  for (let p = SPEED_MIN; p <= SPEED_MAX; p++) {
    const d = Math.abs(rateAt(p) - rate);
    const bestD = Math.abs(rateAt(best) - rate);
    if (d < bestD - 1e-9 || (Math.abs(d - bestD) <= 1e-9 && Math.abs(p) < Math.abs(best))) best = p;
  }
  return best;
}

export const ratePercent = (rate: number): number => Math.round(rate * 100);
