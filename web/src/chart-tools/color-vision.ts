/**
 * How colours look to red-weak, green-weak and blue-weak eyes and in gray:
 * the simulations behind the colour check and the on-screen lens.
 */
import { fromLinear, rgbToLab, toLinear, type Lab } from '../core/color';
import type { Rgb } from '../core/model';

export type VisionKind = 'protan' | 'deutan' | 'tritan' | 'gray';
export const VISION_KINDS: readonly VisionKind[] = ['protan', 'deutan', 'tritan', 'gray'];
export type Lens = 'normal' | VisionKind;
export const LENSES: readonly Lens[] = ['normal', 'protan', 'deutan', 'tritan', 'gray'];

const MATRICES: Record<Exclude<VisionKind, 'gray'>, readonly number[]> = {
  protan: [0.152286, 1.052583, -0.204868, 0.114503, 0.786281, 0.099216, -0.003882, -0.048116, 1.051998],
  deutan: [0.367322, 0.860646, -0.227968, 0.280085, 0.672501, 0.047413, -0.01182, 0.04294, 0.968881],
  tritan: [1.255528, -0.076749, -0.178779, -0.078411, 0.930809, 0.147602, 0.004733, 0.691367, 0.3039],
};

const byte = (linear: number) => Math.round(Math.min(255, Math.max(0, fromLinear(Math.min(1, Math.max(0, linear))) * 255)));

/** The colour as the kind of eyes may see it, as sRGB bytes (gray: the neutral of the same lightness). */
export function simulateRgb(rgb: Rgb, kind: VisionKind): Rgb {
  if (kind === 'gray') {
    const lab = rgbToLab(rgb);
    const y = lab.L > 8 ? ((lab.L + 16) / 116) ** 3 : lab.L / (24389 / 27);
    const v = byte(y);
    return { r: v, g: v, b: v };
  }
  const m = MATRICES[kind];
  const r = toLinear(rgb.r / 255);
  const g = toLinear(rgb.g / 255);
  const b = toLinear(rgb.b / 255);
  return {
    r: byte(m[0]! * r + m[1]! * g + m[2]! * b),
    g: byte(m[3]! * r + m[4]! * g + m[5]! * b),
    b: byte(m[6]! * r + m[7]! * g + m[8]! * b),
  };
}

/** The colour's CIELAB value as the kind of eyes may see it. */
export function simulateLab(rgb: Rgb, kind: VisionKind): Lab {
  if (kind === 'gray') return { L: rgbToLab(rgb).L, a: 0, b: 0 };
  return rgbToLab(simulateRgb(rgb, kind));
}

/** The palette as shown through a lens: unchanged for normal eyes, else each colour replaced by its simulation. */
export function lensPalette<T extends { rgb: Rgb }>(palette: readonly T[], lens: Lens): readonly T[] {
  if (lens === 'normal') return palette;
  return palette.map((e) => ({ ...e, rgb: simulateRgb(e.rgb, lens) }));
}

const LENS_FUNCTIONS: Readonly<Record<VisionKind, (rgb: Rgb) => Rgb>> = Object.freeze({
  protan: (rgb: Rgb) => simulateRgb(rgb, 'protan'),
  deutan: (rgb: Rgb) => simulateRgb(rgb, 'deutan'),
  tritan: (rgb: Rgb) => simulateRgb(rgb, 'tritan'),
  gray: (rgb: Rgb) => simulateRgb(rgb, 'gray'),
});

/**
 * The screen's colour lookup through a lens: null for normal eyes, else one
 * function per kind (the same each time, so choosing it again changes nothing).
 */
export function lensColor(lens: Lens): ((rgb: Rgb) => Rgb) | null {
  return lens === 'normal' ? null : LENS_FUNCTIONS[lens];
}
