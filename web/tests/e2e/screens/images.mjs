// Pictures of the real window for the screenshot checks: the virtual X
// server's frame buffer (an XWD file) read into RGB, halved, written and read
// back as PNG, and two pictures compared with a small tolerance.
import { deflateSync, inflateSync } from 'node:zlib';

/** The screen of an XWD file (as Xvfb -fbdir keeps it): 32-bit BGRX pixels after the header and colour map. */
export function readXwd(bytes) {
  const u32 = (at) => bytes.readUInt32BE(at);
  const headerSize = u32(0), width = u32(16), height = u32(20), bitsPerPixel = u32(44), bytesPerLine = u32(48), colours = u32(76);
  if (bitsPerPixel !== 32) throw new Error(`XWD with ${bitsPerPixel} bits per pixel`);
  const start = headerSize + colours * 12;
  const rgb = Buffer.alloc(width * height * 3);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const p = start + y * bytesPerLine + x * 4, q = (y * width + x) * 3;
      rgb[q] = bytes[p + 2]; rgb[q + 1] = bytes[p + 1]; rgb[q + 2] = bytes[p];
    }
  }
  return { width, height, rgb };
}

/** The picture cut to a rectangle. */
export function crop(img, x0, y0, width, height) {
  const rgb = Buffer.alloc(width * height * 3);
  for (let y = 0; y < height; y++) img.rgb.copy(rgb, y * width * 3, ((y0 + y) * img.width + x0) * 3, ((y0 + y) * img.width + x0 + width) * 3);
  return { width, height, rgb };
}

/** Half the size, each pixel the mean of four: smaller files, and single-pixel noise averaged away. */
export function halve(img) {
  const width = img.width >> 1, height = img.height >> 1;
  const rgb = Buffer.alloc(width * height * 3);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      for (let c = 0; c < 3; c++) {
        const at = (yy, xx) => img.rgb[((2 * y + yy) * img.width + 2 * x + xx) * 3 + c];
        rgb[(y * width + x) * 3 + c] = (at(0, 0) + at(0, 1) + at(1, 0) + at(1, 1) + 2) >> 2;
      }
    }
  }
  return { width, height, rgb };
}

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc32(buf) {
  let c = 0xffffffff;
  for (const b of buf) c = CRC_TABLE[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}
export function chunk(type, data) {
  const out = Buffer.alloc(12 + data.length);
  out.writeUInt32BE(data.length, 0);
  out.write(type, 4, 'ascii');
  data.copy(out, 8);
  out.writeUInt32BE(crc32(out.subarray(4, 8 + data.length)), 8 + data.length);
  return out;
}

/** An 8-bit RGB PNG, every row unfiltered. */
export function writePng(img) {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(img.width, 0);
  header.writeUInt32BE(img.height, 4);
  header.set([8, 2, 0, 0, 0], 8);
  const raw = Buffer.alloc((img.width * 3 + 1) * img.height);
  for (let y = 0; y < img.height; y++) img.rgb.copy(raw, y * (img.width * 3 + 1) + 1, y * img.width * 3, (y + 1) * img.width * 3);
  return Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk('IHDR', header), chunk('IDAT', deflateSync(raw, { level: 9 })), chunk('IEND', Buffer.alloc(0))]);
}

/** Reads back a PNG this module wrote (8-bit RGB, not interlaced); any row filter. */
export function readPng(bytes) {
  let at = 8, width = 0, height = 0;
  const data = [];
  while (at < bytes.length) {
    const length = bytes.readUInt32BE(at), type = bytes.toString('ascii', at + 4, at + 8), body = bytes.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || body[9] !== 2 || body[12] !== 0) throw new Error('only 8-bit RGB pictures are read here');
    } else if (type === 'IDAT') data.push(body);
    at += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(data));
  const stride = width * 3, rgb = Buffer.alloc(stride * height);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)], line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; x++) {
      const a = x >= 3 ? rgb[y * stride + x - 3] : 0, b = y > 0 ? rgb[(y - 1) * stride + x] : 0, c = x >= 3 && y > 0 ? rgb[(y - 1) * stride + x - 3] : 0;
      const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
      const predictor = [0, a, b, (a + b) >> 1, pa <= pb && pa <= pc ? a : pb <= pc ? b : c][filter];
      rgb[y * stride + x] = (line[x] + predictor) & 0xff;
    }
  }
  return { width, height, rgb };
}

/** Pixels whose colour moved by more than `threshold` in any channel, and a picture marking them in red. */
export function compare(actual, expected, threshold = 40) {
  if (actual.width !== expected.width || actual.height !== expected.height) return { differing: Infinity, total: 0, marked: null };
  let differing = 0;
  const marked = { width: actual.width, height: actual.height, rgb: Buffer.from(actual.rgb) };
  for (let i = 0; i < actual.rgb.length; i += 3) {
    const far = Math.max(Math.abs(actual.rgb[i] - expected.rgb[i]), Math.abs(actual.rgb[i + 1] - expected.rgb[i + 1]), Math.abs(actual.rgb[i + 2] - expected.rgb[i + 2]));
    if (far > threshold) {
      differing++;
      marked.rgb[i] = 255; marked.rgb[i + 1] = 0; marked.rgb[i + 2] = 0;
    }
  }
  return { differing, total: actual.width * actual.height, marked };
}
