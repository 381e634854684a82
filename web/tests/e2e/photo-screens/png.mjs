// Small PNG files written in the test: RGBA pictures from a pixel function.
import { deflateSync } from 'node:zlib';

const table = new Uint32Array(256).map((_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc32(bytes) {
  let c = 0xffffffff;
  for (const b of bytes) c = table[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}
function chunk(type, data) {
  const out = Buffer.alloc(12 + data.length);
  out.writeUInt32BE(data.length, 0);
  out.write(type, 4, 'ascii');
  data.copy(out, 8);
  out.writeUInt32BE(crc32(out.subarray(4, 8 + data.length)), 8 + data.length);
  return out;
}

/** A PNG header (signature and IHDR) claiming a width and height. */
export function pngHeader(width, height) {
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(width, 0);
  ihdr.writeUInt32BE(height, 4);
  ihdr.set([8, 6, 0, 0, 0], 8);
  return Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk('IHDR', ihdr)]);
}

/** A whole PNG of width × height; at(x, y) gives [r, g, b, a]. */
export function png(width, height, at) {
  const raw = Buffer.alloc((width * 4 + 1) * height);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) raw.set(at(x, y), y * (width * 4 + 1) + 1 + x * 4);
  }
  return Buffer.concat([pngHeader(width, height), chunk('IDAT', deflateSync(raw)), chunk('IEND', Buffer.alloc(0))]);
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
