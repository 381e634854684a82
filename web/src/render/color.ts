/** Colour helpers of the renderer: CSS text, parsing, contrast, ink, CIELAB distance. */
import { contrastRatio, relativeLuminance, rgbToHex, rgbToLab } from '../core/color';
import type { Rgb } from './types';

/** CSS hex text of a colour, e.g. "#1a2b3c". */
export const cssHex = (c: Rgb): string => rgbToHex(c);

export function cssRgba(c: Rgb, a: number): string {
  return `rgba(${Math.round(c.r)},${Math.round(c.g)},${Math.round(c.b)},${Math.max(0, Math.min(1, a))})`;
}

/** Parses #rgb, #rrggbb, #rrggbbaa, rgb()/rgba() and a few names; null when it cannot. */
export function parseCssColor(text: string | undefined | null): (Rgb & { a: number }) | null {
  if (typeof text !== 'string') return null;
  const t = text.trim().toLowerCase();
  const named: Record<string, string> = { white: '#ffffff', black: '#000000', transparent: '#00000000' };
  if (named[t]) return parseCssColor(named[t]);
  let m = /^#([0-9a-f]{3,8})$/.exec(t);
  if (m) {
    const h = m[1];
    if (h.length === 3 || h.length === 4) {
      const v = [...h].map((ch) => parseInt(ch + ch, 16));
      return { r: v[0], g: v[1], b: v[2], a: h.length === 4 ? v[3] / 255 : 1 };
    }
    if (h.length === 6 || h.length === 8) {
      const v = [0, 2, 4, 6].map((i) => parseInt(h.slice(i, i + 2), 16));
      return { r: v[0], g: v[1], b: v[2], a: h.length === 8 ? v[3] / 255 : 1 };
    }
    return null;
  }
  m = /^rgba?\(\s*([\d.]+)\s*[, ]\s*([\d.]+)\s*[, ]\s*([\d.]+)\s*(?:[,/]\s*([\d.]+%?)\s*)?\)$/.exec(t);
  if (m) {
    const a = m[4] === undefined ? 1 : m[4].endsWith('%') ? parseFloat(m[4]) / 100 : parseFloat(m[4]);
    const v = [m[1], m[2], m[3]].map(Number);
    if (v.some((x) => !Number.isFinite(x)) || !Number.isFinite(a)) return null;
    return { r: v[0], g: v[1], b: v[2], a };
  }
  return null;
}

export { relativeLuminance, contrastRatio };

export const BLACK: Rgb = Object.freeze({ r: 0, g: 0, b: 0 });
export const WHITE: Rgb = Object.freeze({ r: 255, g: 255, b: 255 });

/** Black or white, whichever contrasts more with the colour. */
export function inkFor(c: Rgb): Rgb {
  return contrastRatio(c, BLACK) >= contrastRatio(c, WHITE) ? BLACK : WHITE;
}

export function darker(c: Rgb, f: number): Rgb { return { r: c.r * f, g: c.g * f, b: c.b * f }; }
export function lighter(c: Rgb, f: number): Rgb {
  return { r: c.r + (255 - c.r) * f, g: c.g + (255 - c.g) * f, b: c.b + (255 - c.b) * f };
}

/** CIE76 colour difference (CIELAB, D65 white). */
export function deltaE76(a: Rgb, b: Rgb): number {
  const la = rgbToLab(a), lb = rgbToLab(b);
  return Math.hypot(la.L - lb.L, la.a - lb.a, la.b - lb.b);
}
