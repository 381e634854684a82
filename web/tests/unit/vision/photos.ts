// Generated photos for the vision tools' tests.
import type { RgbaPhoto } from '../../../src/vision/photo';

export type Paint = (x: number, y: number) => [number, number, number];

export function photo(width: number, height: number, paint: Paint): RgbaPhoto {
  const data = new Uint8ClampedArray(width * height * 4);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const [r, g, b] = paint(x, y);
      const o = (y * width + x) * 4;
      data[o] = r;
      data[o + 1] = g;
      data[o + 2] = b;
      data[o + 3] = 255;
    }
  }
  return { width, height, data };
}

/** A repeatable noise in −1…1. */
export function noise(x: number, y: number): number {
  const s = Math.sin(x * 12.9898 + y * 78.233) * 43758.5453;
  return (s - Math.floor(s)) * 2 - 1;
}

/** Paper of one colour with a yarn patch in the middle third. */
export function skeinOnPaper(paper: [number, number, number], yarn: Paint, size = 240): RgbaPhoto {
  return photo(size, size, (x, y) => (x > size / 3 && x < (2 * size) / 3 && y > size / 3 && y < (2 * size) / 3 ? yarn(x, y) : paper));
}
