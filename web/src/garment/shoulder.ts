/**
 * The dropped shoulder every set-in top shares: the drop past the cross back is
 * the body's spare half width, capped to a fraction of the arm's length floored
 * to an eighth of an inch, and the shoulder C is the cross back plus both drops.
 */
export interface DroppedShoulder {
  /** The largest drop the arm allows, floored to an eighth. */
  dropCap: number;
  /** The drop on each side. */
  drop: number;
  /** The shoulder width: cross back + 2 × drop. */
  C: number;
}

export const DROP_STEP = 0.125;

/** D is the body's finished width across; the cap is `fraction` of `armLength`, floored to an eighth. */
export function droppedShoulder(D: number, crossBack: number, fraction: number, armLength: number): DroppedShoulder {
  const dropCap = Math.floor((fraction * armLength) / DROP_STEP) * DROP_STEP;
  const drop = Math.min((D - crossBack) / 2, dropCap);
  return { dropCap, drop, C: crossBack + 2 * drop };
}
