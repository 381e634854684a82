import { describe, expect, it } from 'vitest';
import { adjustPicture, checkPicture } from '../../../src/photo';
import { oklabToRgb, rgbToOklab } from '../../../src/core/color';

describe('picture checks', () => {
  it.each([
    [{ width: 2, height: 1, data: new Uint8Array(8) }, null],
    [{ width: 0, height: 1, data: new Uint8Array(0) }, /^Image must be at least 1x1 with integer size \(got 0x1\)/],
    [{ width: 1.5, height: 2, data: new Uint8Array(12) }, /^Image must be at least 1x1 with integer size/],
    [{ width: Number.NaN, height: 2, data: new Uint8Array(0) }, /^Image must be at least 1x1 with integer size/],
    [{ width: 2, height: 2, data: new Uint8Array(15) }, /^Image data length 15 does not equal width\*height\*4 \(16\)/],
    [{ width: 2, height: 2, data: null as unknown as Uint8Array }, /^Image data length undefined does not equal/],
  ])('%#', (picture, message) => {
    if (message) expect(() => checkPicture(picture)).toThrow(message);
    else expect(() => checkPicture(picture)).not.toThrow();
  });

  it('returns the same picture without brightness or contrast, and a new one with them, alpha kept', () => {
    const p = { width: 2, height: 1, data: new Uint8Array([0, 128, 255, 7, 100, 100, 100, 200]) };
    expect(adjustPicture(p, {})).toBe(p);
    expect(adjustPicture(p, { brightness: Number.POSITIVE_INFINITY, contrast: Number.NaN })).toBe(p);
    const brighter = adjustPicture(p, { brightness: 20 });
    expect(Array.from(brighter.data)).toEqual([51, 179, 255, 7, 151, 151, 151, 200]);
    const flat = adjustPicture(p, { contrast: -100 });
    expect(Array.from(flat.data)).toEqual([128, 128, 128, 7, 128, 128, 128, 200]);
    const clamped = adjustPicture(p, { brightness: 1000 });
    expect(Array.from(clamped.data)).toEqual([255, 255, 255, 7, 255, 255, 255, 200]);
    expect(Array.from(p.data)).toEqual([0, 128, 255, 7, 100, 100, 100, 200]);
  });
});

describe('OKLab', () => {
  it('puts white at L 1 with no colour, and comes back to the same bytes', () => {
    const white = rgbToOklab(255, 255, 255, [0, 0, 0]);
    expect(white[0]).toBeCloseTo(1, 4);
    expect(Math.abs(white[1]) + Math.abs(white[2])).toBeLessThan(1e-4);
    for (const [r, g, b] of [[0, 0, 0], [200, 40, 45], [40, 110, 200], [245, 200, 40], [1, 254, 128]]) {
      const [L, a, bb] = rgbToOklab(r, g, b, [0, 0, 0]);
      expect(oklabToRgb(L, a, bb)).toEqual({ r, g, b });
    }
    expect(oklabToRgb(Number.NaN, 0, 0)).toEqual({ r: 0, g: 0, b: 0 });
    expect(oklabToRgb(2, 0, 0)).toEqual({ r: 255, g: 255, b: 255 });
  });
});
