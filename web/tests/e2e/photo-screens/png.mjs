// Small PNG files written in the tests: pictures from a pixel function, and a bare header.
import { chunk, writePng } from '../screens/images.mjs';

/** A PNG header (signature and IHDR) claiming a width and height. */
export function pngHeader(width, height) {
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(width, 0);
  ihdr.writeUInt32BE(height, 4);
  ihdr.set([8, 6, 0, 0, 0], 8);
  return Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk('IHDR', ihdr)]);
}

/** A whole opaque PNG of width × height; at(x, y) gives [r, g, b, a] (alpha is left out). */
export function png(width, height, at) {
  const rgb = Buffer.alloc(width * height * 3);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) rgb.set(at(x, y).slice(0, 3), (y * width + x) * 3);
  }
  return writePng({ width, height, rgb });
}

/** A red disc on a pale blue ground with a soft shading, as a photo would have. */
export const discPicture = (w = 120, h = 80) =>
  png(w, h, (x, y) => {
    const inside = (x - w / 2) ** 2 + (y - h / 2) ** 2 < (h / 3) ** 2;
    return inside ? [200 - (y % 7), 30, 40, 255] : [180, 210, 240 - (x % 5), 255];
  });

/** A photo-like picture of many colours: a warm disc on a cool, noisy ground. */
export const photoPicture = (w = 160, h = 120) =>
  png(w, h, (x, y) => {
    const inside = (x - w / 2) ** 2 + (y - h / 2) ** 2 < (h / 3) ** 2;
    const n = (x * 7 + y * 13) % 24;
    return inside ? [190 + (n % 12), 40 + n, 40, 255] : [150 + n, 190 + (n % 9), 230 - n, 255];
  });

// Run as a script: writes the photo-like picture to the path given.
if (process.argv[1] && import.meta.url.endsWith(process.argv[1].split('/').pop()) && process.argv[2]) {
  const { writeFileSync } = await import('node:fs');
  writeFileSync(process.argv[2], photoPicture());
}
