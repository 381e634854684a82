// The page's own PNG writer. `encodePngRgb` writes plain 8-bit RGB without
// filtering: the same bytes on every platform and in workers without a
// canvas (chart thumbnails). `encodePng` writes RGB or RGBA with each row's
// best filter and the platform's deflate stream, for large listing pictures.

import { zlibSync } from 'fflate';
import { crc32 } from './crc32';

const SIGNATURE = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];

function chunk(type: string, data: Uint8Array): Uint8Array {
  const out = new Uint8Array(12 + data.length);
  const view = new DataView(out.buffer);
  view.setUint32(0, data.length);
  for (let i = 0; i < 4; i++) out[4 + i] = type.charCodeAt(i);
  out.set(data, 8);
  view.setUint32(8 + data.length, crc32(out.subarray(4, 8 + data.length)));
  return out;
}

function joined(parts: Uint8Array[]): Uint8Array {
  const out = new Uint8Array(parts.reduce((n, p) => n + p.length, 0));
  let at = 0;
  for (const p of parts) {
    out.set(p, at);
    at += p.length;
  }
  return out;
}

/** `rgb` holds width × height pixels, three bytes each, row by row from the top. */
export function encodePngRgb(width: number, height: number, rgb: Uint8Array): Uint8Array {
  const header = new Uint8Array(13);
  const view = new DataView(header.buffer);
  view.setUint32(0, width);
  view.setUint32(4, height);
  header[8] = 8; // bit depth
  header[9] = 2; // colour type: RGB
  const stride = width * 3;
  const raw = new Uint8Array((stride + 1) * height);
  for (let y = 0; y < height; y++) raw.set(rgb.subarray(y * stride, y * stride + stride), y * (stride + 1) + 1);
  const parts = [
    new Uint8Array(SIGNATURE),
    chunk('IHDR', header),
    chunk('IDAT', zlibSync(raw, { level: 6 })),
    chunk('IEND', new Uint8Array(0)),
  ];
  return joined(parts);
}

/** A zlib stream of the bytes, or null where the platform has no compressor. */
export type ZlibCompress = (bytes: Uint8Array) => Promise<Uint8Array>;

/** The web platform's zlib ("deflate") compression stream, when it has one. */
export function platformZlib(): ZlibCompress | null {
  if (typeof CompressionStream === 'undefined') return null;
  return async (bytes) => {
    const stream = new Blob([bytes as BlobPart]).stream().pipeThrough(new CompressionStream('deflate'));
    return new Uint8Array(await new Response(stream).arrayBuffer());
  };
}

const STORED_BLOCK = 65_535;

/** A zlib stream of stored (uncompressed) blocks with its Adler-32 check. */
export function zlibStored(bytes: Uint8Array): Uint8Array {
  const blocks = Math.max(1, Math.ceil(bytes.length / STORED_BLOCK));
  const out = new Uint8Array(2 + bytes.length + 5 * blocks + 4);
  out[0] = 0x78;
  out[1] = 0x01;
  let at = 2;
  for (let b = 0; b < blocks; b++) {
    const start = b * STORED_BLOCK;
    const len = Math.min(STORED_BLOCK, bytes.length - start);
    out[at] = b === blocks - 1 ? 1 : 0;
    out[at + 1] = len & 0xff;
    out[at + 2] = len >>> 8;
    out[at + 3] = ~len & 0xff;
    out[at + 4] = (~len >>> 8) & 0xff;
    out.set(bytes.subarray(start, start + len), at + 5);
    at += 5 + len;
  }
  let a = 1, c = 0;
  for (let i = 0; i < bytes.length; ) {
    // 5,552 bytes is the most that can be summed before the sums must be reduced.
    const end = Math.min(bytes.length, i + 5552);
    for (; i < end; i++) {
      a += bytes[i];
      c += a;
    }
    a %= 65521;
    c %= 65521;
  }
  new DataView(out.buffer).setUint32(at, ((c << 16) | a) >>> 0);
  return out;
}

const paeth = (a: number, b: number, c: number): number => {
  const p = a + b - c;
  const pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
};

const signedAbs = (v: number) => (v < 128 ? v : 256 - v);

/** Row `f` filtered: byte i of the filtered row. */
function filtered(f: number, row: Uint8Array, prev: Uint8Array | null, bpp: number, i: number): number {
  const x = row[i];
  const left = i >= bpp ? row[i - bpp] : 0;
  const up = prev ? prev[i] : 0;
  switch (f) {
    case 0: return x;
    case 1: return (x - left) & 0xff;
    case 2: return (x - up) & 0xff;
    case 3: return (x - ((left + up) >> 1)) & 0xff;
    default: return (x - paeth(left, up, prev && i >= bpp ? prev[i - bpp] : 0)) & 0xff;
  }
}

/**
 * Filters one row into `out` (1 + stride bytes) with the one of the five
 * filters whose bytes, read as signed, have the smallest sum of absolute
 * values; the first such filter on a tie. Each filter's sum is its own tight
 * loop, and only the chosen one is written.
 */
function filterRow(row: Uint8Array, prev: Uint8Array | null, bpp: number, out: Uint8Array): void {
  const n = row.length;
  const sums = [0, 0, 0, 0, 0];
  for (let i = 0; i < n; i++) sums[0] += signedAbs(row[i]);
  for (let i = 0; i < n; i++) sums[1] += signedAbs((row[i] - (i >= bpp ? row[i - bpp] : 0)) & 0xff);
  if (prev) {
    for (let i = 0; i < n; i++) sums[2] += signedAbs((row[i] - prev[i]) & 0xff);
    for (let i = 0; i < n; i++) sums[3] += signedAbs((row[i] - (((i >= bpp ? row[i - bpp] : 0) + prev[i]) >> 1)) & 0xff);
    for (let i = 0; i < n; i++) {
      const left = i >= bpp ? row[i - bpp] : 0, corner = i >= bpp ? prev[i - bpp] : 0;
      sums[4] += signedAbs((row[i] - paeth(left, prev[i], corner)) & 0xff);
    }
  } else {
    // Without a row above, up is none, average halves the left and Paeth is sub.
    sums[2] = sums[0];
    for (let i = 0; i < n; i++) sums[3] += signedAbs((row[i] - ((i >= bpp ? row[i - bpp] : 0) >> 1)) & 0xff);
    sums[4] = sums[1];
  }
  let best = 0;
  for (let f = 1; f < 5; f++) if (sums[f] < sums[best]) best = f;
  out[0] = best;
  if (best === 0) out.set(row, 1);
  else for (let i = 0; i < n; i++) out[i + 1] = filtered(best, row, prev, bpp, i);
}

export interface PngOptions {
  /** Pixel density in pixels per metre; no pHYs chunk when absent. */
  pixelsPerMetre?: number;
  /** The zlib compressor; the platform's when absent, stored blocks when it has none (or null is given). */
  compress?: ZlibCompress | null;
}

/**
 * Encodes `rgba` (width × height pixels, four bytes each, top row first) as
 * 8-bit RGB when every pixel is opaque, else RGBA.
 */
export async function encodePng(width: number, height: number, rgba: Uint8Array | Uint8ClampedArray, options: PngOptions = {}): Promise<Uint8Array> {
  if (!(Number.isInteger(width) && Number.isInteger(height) && width > 0 && height > 0) || rgba.length < width * height * 4) {
    throw new RangeError('png: the pixels do not match the size');
  }
  let opaque = true;
  for (let i = 3; i < width * height * 4; i += 4) {
    if (rgba[i] !== 255) {
      opaque = false;
      break;
    }
  }
  const bpp = opaque ? 3 : 4;
  const stride = width * bpp;
  const rows = new Uint8Array((stride + 1) * height);
  let row = new Uint8Array(stride), prev = new Uint8Array(stride);
  for (let y = 0; y < height; y++) {
    const src = y * width * 4;
    if (opaque) {
      for (let x = 0, o = 0; x < width; x++, o += 3) {
        row[o] = rgba[src + x * 4];
        row[o + 1] = rgba[src + x * 4 + 1];
        row[o + 2] = rgba[src + x * 4 + 2];
      }
    } else {
      row.set(rgba.subarray(src, src + stride));
    }
    filterRow(row, y > 0 ? prev : null, bpp, rows.subarray(y * (stride + 1), (y + 1) * (stride + 1)));
    [row, prev] = [prev, row];
  }
  const compress = options.compress === undefined ? platformZlib() : options.compress;
  let idat: Uint8Array;
  try {
    idat = compress ? await compress(rows) : zlibStored(rows);
  } catch {
    idat = zlibStored(rows);
  }
  const header = new Uint8Array(13);
  const view = new DataView(header.buffer);
  view.setUint32(0, width);
  view.setUint32(4, height);
  header[8] = 8;
  header[9] = opaque ? 2 : 6;
  const parts = [new Uint8Array(SIGNATURE), chunk('IHDR', header)];
  const ppm = options.pixelsPerMetre;
  if (ppm !== undefined && Number.isFinite(ppm) && ppm > 0) {
    const phys = new Uint8Array(9);
    const pv = new DataView(phys.buffer);
    pv.setUint32(0, Math.round(ppm));
    pv.setUint32(4, Math.round(ppm));
    phys[8] = 1; // the unit is the metre
    parts.push(chunk('pHYs', phys));
  }
  parts.push(chunk('IDAT', idat), chunk('IEND', new Uint8Array(0)));
  return joined(parts);
}
