/**
 * Sprites: a stitch mask coloured for one colour and tint, lit in linear
 * light, premultiplied, carrying the mask's shadow; and their blitting.
 */
import type { PixelBuffer, Rgb } from '../pixels';
import type { StitchMask } from './masks';

export interface Sprite {
  width: number;
  height: number;
  offsetX: number;
  offsetY: number;
  /** Premultiplied RGBA. */
  rgba: Uint8ClampedArray;
  shadow: Uint8Array;
}

const TO_LINEAR = new Float32Array(256);
for (let i = 0; i < 256; i++) {
  const c = i / 255;
  TO_LINEAR[i] = c <= 0.04045 ? c / 12.92 : Math.pow((c + 0.055) / 1.055, 2.4);
}
export const SRGB_STEPS = 4096;
/** Linear 0…1 to sRGB bytes, 4,097 entries. */
const TO_SRGB = new Uint8Array(SRGB_STEPS + 1);
for (let i = 0; i <= SRGB_STEPS; i++) {
  const c = i / SRGB_STEPS;
  TO_SRGB[i] = Math.round(255 * (c <= 0.0031308 ? c * 12.92 : 1.055 * Math.pow(c, 1 / 2.4) - 0.055));
}

export const toLinear = (byte: number): number => TO_LINEAR[Math.max(0, Math.min(255, Math.round(byte)))];
export function toSrgb(linear: number): number {
  const v = linear <= 0 ? 0 : linear >= 1 ? 1 : linear;
  return TO_SRGB[Math.round(v * SRGB_STEPS)];
}

/** Highlights roll off above 0.8 instead of clipping hard. */
export function softClip(x: number): number {
  return x <= 0.8 ? x : 0.8 + 0.2 * (1 - Math.exp(-(x - 0.8) / 0.2));
}

export function makeSprite(mask: StitchMask, colour: Rgb, tint = 1): Sprite {
  const n = mask.width * mask.height;
  const rgba = new Uint8ClampedArray(n * 4);
  const lr = toLinear(colour.r) * tint, lg = toLinear(colour.g) * tint, lb = toLinear(colour.b) * tint;
  for (let i = 0; i < n; i++) {
    const a = mask.coverage[i];
    if (a <= 0) continue;
    const l = mask.light[i], s = mask.specular[i];
    const o = i * 4;
    rgba[o] = toSrgb(softClip(lr * l + s)) * a;
    rgba[o + 1] = toSrgb(softClip(lg * l + s)) * a;
    rgba[o + 2] = toSrgb(softClip(lb * l + s)) * a;
    rgba[o + 3] = a * 255;
  }
  return { width: mask.width, height: mask.height, offsetX: mask.offsetX, offsetY: mask.offsetY, rgba, shadow: mask.shadow };
}

export const spriteBytes = (s: Sprite): number => s.rgba.length + s.shadow.length;

/**
 * Blits a sprite with its square's top-left at (x, y): the destination is
 * darkened by the shadow, then the sprite composites over it. `light`
 * multiplies the sprite's colour, a number or a function of the destination pixel.
 */
export function blitSprite(dst: PixelBuffer, sprite: Sprite, x: number, y: number, light: number | ((px: number, py: number) => number) = 1): void {
  const ox = Math.round(x) + sprite.offsetX, oy = Math.round(y) + sprite.offsetY;
  const x0 = Math.max(0, ox), y0 = Math.max(0, oy);
  const x1 = Math.min(dst.width, ox + sprite.width), y1 = Math.min(dst.height, oy + sprite.height);
  const d = dst.data, s = sprite.rgba, sh = sprite.shadow;
  const flat = typeof light === 'number' ? light : 1;
  for (let py = y0; py < y1; py++) {
    let si = (py - oy) * sprite.width + (x0 - ox);
    let di = (py * dst.width + x0) * 4;
    for (let px = x0; px < x1; px++, si++, di += 4) {
      const shadow = sh[si];
      const sa = s[si * 4 + 3];
      if (shadow === 0 && sa === 0) continue;
      let da = d[di + 3] / 255;
      let r = d[di] * da, g = d[di + 1] * da, b = d[di + 2] * da;
      if (shadow > 0) {
        // Darkening is a layer of black at the shadow's strength.
        const k = 1 - shadow / 255;
        r *= k; g *= k; b *= k;
        da = 1 - (1 - da) * k;
      }
      if (sa > 0) {
        const lf = typeof light === 'number' ? flat : light(px, py);
        const a = sa / 255, inv = 1 - a;
        r = s[si * 4] * lf + r * inv; g = s[si * 4 + 1] * lf + g * inv; b = s[si * 4 + 2] * lf + b * inv;
        da = a + da * inv;
      }
      if (da <= 0) { d[di + 3] = 0; continue; }
      d[di] = r / da; d[di + 1] = g / da; d[di + 2] = b / da; d[di + 3] = da * 255;
    }
  }
}
