// Colour arithmetic for themes: WCAG 2 luminance and contrast, and mixing and
// lightness search in OKLab / OKLCh, back through linear sRGB to 8-bit hex.
// The sRGB transfer curves, hex parsing and contrast are the chart core's own.
import {
  channelToLinear,
  contrastRatio,
  fromLinear as linearToEncoded,
  parseHex as parseCoreHex,
  relativeLuminance,
} from '../core/color';
import type { Rgb } from '../core/model';

export type { Rgb };
export interface Oklab {
  L: number;
  a: number;
  b: number;
}

export const WHITE = '#FFFFFF';
export const BLACK = '#000000';

/** The colour of a theme token ("#RRGGBB", or "#RRGGBBAA" whose alpha is ignored). */
export function parseHex(hex: string): Rgb {
  return parseCoreHex(hex.slice(0, 7));
}

function hex2(n: number): string {
  return Math.round(Math.min(255, Math.max(0, n))).toString(16).toUpperCase().padStart(2, '0');
}

export function toHex({ r, g, b }: Rgb): string {
  return `#${hex2(r)}${hex2(g)}${hex2(b)}`;
}

/** The colour with an alpha suffix of round(alpha × 255). */
export function withAlpha(hex: string, alpha: number): string {
  return hex.slice(0, 7).toUpperCase() + hex2(alpha * 255);
}

const toLinear = channelToLinear;

/** An 8-bit channel (not yet rounded) from a linear value, clamped to the gamut. */
function fromLinear(l: number): number {
  return 255 * linearToEncoded(Math.min(1, Math.max(0, l)));
}

export function luminance(hex: string): number {
  return relativeLuminance(parseHex(hex));
}

export function contrast(a: string, b: string): number {
  return contrastRatio(parseHex(a), parseHex(b));
}

export function toOklab(hex: string): Oklab {
  const { r, g, b } = parseHex(hex);
  const lr = toLinear(r);
  const lg = toLinear(g);
  const lb = toLinear(b);
  const l = Math.cbrt(0.4122214708 * lr + 0.5363325363 * lg + 0.0514459929 * lb);
  const m = Math.cbrt(0.2119034982 * lr + 0.6806995451 * lg + 0.1073969566 * lb);
  const s = Math.cbrt(0.0883024619 * lr + 0.2817188376 * lg + 0.6299787005 * lb);
  return {
    L: 0.2104542553 * l + 0.793617785 * m - 0.0040720468 * s,
    a: 1.9779984951 * l - 2.428592205 * m + 0.4505937099 * s,
    b: 0.0259040371 * l + 0.7827717662 * m - 0.808675766 * s,
  };
}

export function fromOklab({ L, a, b }: Oklab): string {
  const l = (L + 0.3963377774 * a + 0.2158037573 * b) ** 3;
  const m = (L - 0.1055613458 * a - 0.0638541728 * b) ** 3;
  const s = (L - 0.0894841775 * a - 1.291485548 * b) ** 3;
  return toHex({
    r: fromLinear(4.0767416621 * l - 3.3077115913 * m + 0.2309699292 * s),
    g: fromLinear(-1.2684380046 * l + 2.6097574011 * m - 0.3413193965 * s),
    b: fromLinear(-0.0041960863 * l - 0.7034186147 * m + 1.707614701 * s),
  });
}

export function toOklch(hex: string): { L: number; C: number; h: number } {
  const { L, a, b } = toOklab(hex);
  return { L, C: Math.hypot(a, b), h: Math.atan2(b, a) };
}

export function fromOklch(L: number, C: number, h: number): string {
  return fromOklab({ L, a: C * Math.cos(h), b: C * Math.sin(h) });
}

/** t of the way from a to b, in OKLab. */
export function mix(a: string, b: string, t: number): string {
  const x = toOklab(a);
  const y = toOklab(b);
  return fromOklab({ L: x.L + (y.L - x.L) * t, a: x.a + (y.a - x.a) * t, b: x.b + (y.b - x.b) * t });
}
