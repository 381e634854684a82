// Where the window's one tooltip goes and when it shows.

export const TOOLTIP_DELAY_MS = 500;
export const TOOLTIP_RESHOW_MS = 300;
export const LONG_PRESS_MS = 500;
export const LONG_PRESS_SLOP_PX = 10;
const GAP_PX = 6;
const ROOM_BELOW_PX = 40;
const EDGE_PX = 4;
const RIGHT_RESERVE_PX = 244;

export interface TooltipPlace {
  left: number;
  /** Top edge when below the control, else the bottom edge's distance from the window top. */
  top: number;
  below: boolean;
}

export function placeTooltip(control: { left: number; top: number; bottom: number }, windowWidth: number, windowHeight: number): TooltipPlace {
  const below = control.bottom + GAP_PX + ROOM_BELOW_PX <= windowHeight;
  const left = Math.max(EDGE_PX, Math.min(control.left, windowWidth - RIGHT_RESERVE_PX));
  return { left, top: below ? control.bottom + GAP_PX : control.top - GAP_PX, below };
}

/** At once when another tooltip was hidden moments ago, else after the resting delay. */
export function tooltipDelay(now: number, lastHiddenAt: number | null): number {
  return lastHiddenAt !== null && now - lastHiddenAt < TOOLTIP_RESHOW_MS ? 0 : TOOLTIP_DELAY_MS;
}
