/**
 * The two roundings the chart core uses. Half to even is the default for
 * counts and derived values; half up is used only where a rule asks for it
 * (symbol spreading, angle snapping).
 */

/** Rounds to the nearest integer; an exact half goes to the even neighbour. */
export function roundHalfEven(x: number): number {
  if (!Number.isFinite(x)) return x;
  const floor = Math.floor(x);
  const diff = x - floor;
  let result: number;
  if (diff > 0.5) result = floor + 1;
  else if (diff < 0.5) result = floor;
  else result = floor % 2 === 0 ? floor : floor + 1;
  return result === 0 ? 0 : result; // never -0
}

/** Rounds to the nearest integer; an exact half goes up (towards +∞). */
export function roundHalfUp(x: number): number {
  if (!Number.isFinite(x)) return x;
  const result = Math.floor(x + 0.5);
  return result === 0 ? 0 : result;
}
