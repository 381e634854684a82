// The inks of printed pages.
import type { Rgb } from './page-surface';

export const INK = {
  ink: { r: 28, g: 25, b: 22 },
  muted: { r: 96, g: 90, b: 84 },
  hairline: { r: 200, g: 196, b: 190 },
  minor: { r: 160, g: 160, b: 160 },
  minorLight: { r: 238, g: 238, b: 238 },
  major: { r: 34, g: 34, b: 34 },
  white: { r: 255, g: 255, b: 255 },
  black: { r: 0, g: 0, b: 0 },
  band: { r: 90, g: 90, b: 90 },
  noStitchShade: { r: 228, g: 228, b: 228 },
  noStitchHatch: { r: 138, g: 138, b: 138 },
} as const satisfies Record<string, Rgb>;

export const BAND_WASH_ALPHA = 0.22;
