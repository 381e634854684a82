/** Colour helpers of the renderer: CSS text, parsing, contrast, ink, CIELAB distance. */
import type { Rgb } from './types';

const hex2 = (v: number) => Math.max(0, Math.min(255, Math.round(v))).toString(16).padStart(2, '0');

/** CSS hex text of a colour, e.g. "#1a2b3c". */
export function cssHex(c: Rgb): string { return `#${hex2(c.r)}${hex2(c.g)}${hex2(c.b)}`; }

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

function channel(v: number): number {
  const s = v / 255;
  return s <= 0.03928 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4;
}

export function relativeLuminance(c: Rgb): number {
  return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b);
}

/** WCAG contrast ratio (1…21). */
export function contrastRatio(a: Rgb, b: Rgb): number {
  const la = relativeLuminance(a), lb = relativeLuminance(b);
  return (Math.max(la, lb) + 0.05) / (Math.min(la, lb) + 0.05);
}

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

/** CIELAB (D65) of an sRGB colour. */
export function toLab(c: Rgb): [number, number, number] {
  const r = channel(c.r), g = channel(c.g), b = channel(c.b);
  const x = (0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047;
  const y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
  const z = (0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883;
  const f = (t: number) => (t > 216 / 24389 ? Math.cbrt(t) : (24389 / 27 * t + 16) / 116);
  const fx = f(x), fy = f(y), fz = f(z);
  return [116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)];
}

/** CIE76 colour difference. */
export function deltaE76(a: Rgb, b: Rgb): number {
  const la = toLab(a), lb = toLab(b);
  return Math.hypot(la[0] - lb[0], la[1] - lb[1], la[2] - lb[2]);
}
