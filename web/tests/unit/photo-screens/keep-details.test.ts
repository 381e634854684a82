import { describe, expect, it } from 'vitest';
import { keptEyes, maskSize, protectMask, screenFaces, type ScreenFace } from '../../../src/photo-screens/keep-details';

// A face in the middle of a 1000 × 500 picture, eyes at a third of its height.
const face: ScreenFace = { score: 0.9, box: [0.4, 0.2, 0.6, 0.8], eyes: [[0.45, 0.4], [0.55, 0.4]] };
const at = (m: { width: number; data: Uint8Array }, x: number, y: number) => m.data[y * m.width + x];

describe('protect mask and eyes', () => {
  it('is made at 512 pixels on the longer side', () => {
    expect(maskSize(1000, 500)).toEqual({ width: 512, height: 256 });
    expect(maskSize(3, 3000)).toEqual({ width: 1, height: 512 });
  });

  it('covers a face with its ellipse, raised by 8 % of its height; strokes stamp and erase in order', () => {
    const m = protectMask([face], [], 1000, 500, false);
    expect(at(m, 256, 116)).toBe(255);
    expect(at(m, 256, 255)).toBe(0);
    expect(at(m, 100, 128)).toBe(0);
    const erased = protectMask([face], [{ x: 0.5, y: 0.45, r: 0.02, mode: 'erase' }, { x: 0.1, y: 0.5, r: 0.01, mode: 'protect' }], 1000, 500, false);
    expect([at(erased, 256, 116), at(erased, 51, 128)]).toEqual([0, 255]);
  });

  it('in a portrait protects lines along the eyes and the mouth only', () => {
    const m = protectMask([face], [], 1000, 500, true);
    expect(at(m, 256, Math.floor(0.4 * 256))).toBe(255);
    expect(at(m, 256, Math.floor((0.2 + 0.76 * 0.6) * 256))).toBe(255);
    expect(at(m, 256, Math.floor(0.55 * 256))).toBe(0);
  });

  it('keeps the eyes on protected pixels and drops an eye off the mask', () => {
    const m = protectMask([face], [{ x: 0.55, y: 0.4, r: 0.01, mode: 'erase' }], 1000, 500, false);
    const eyes = keptEyes([face], m, 1000, 500);
    expect(eyes).toHaveLength(1);
    expect(eyes[0]).toMatchObject({ x: 0.45, y: 0.4 });
    expect(eyes[0]!.r).toBeCloseTo((0.22 * 100) / 1000);
  });

  it('turns detector faces into fractions of the picture', () => {
    const faces = screenFaces([{ score: 0.8, box: [100, 50, 300, 250], keypoints: [[150, 100], [250, 100], [0, 0], [0, 0], [0, 0], [0, 0]] }], 1000, 500);
    expect(faces).toEqual([{ score: 0.8, box: [0.1, 0.1, 0.3, 0.5], eyes: [[0.15, 0.2], [0.25, 0.2]] }]);
  });
});
