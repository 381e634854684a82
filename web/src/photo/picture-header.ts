/**
 * A picture's size read from its header bytes, before anything decodes it:
 * PNG, JPEG, GIF, BMP, WebP, TIFF and HEIF. Every read is bounds-checked, so
 * a truncated or hostile header gives null, never an exception or a wrong
 * offset; every walk moves forward, so it ends.
 */

export interface PictureSize {
  width: number;
  height: number;
}

const u16be = (b: Uint8Array, i: number) => (b[i]! << 8) | b[i + 1]!;
const u16le = (b: Uint8Array, i: number) => b[i]! | (b[i + 1]! << 8);
const u24le = (b: Uint8Array, i: number) => b[i]! | (b[i + 1]! << 8) | (b[i + 2]! << 16);
const u32be = (b: Uint8Array, i: number) => ((b[i]! << 24) >>> 0) + (b[i + 1]! << 16) + (b[i + 2]! << 8) + b[i + 3]!;
const u32le = (b: Uint8Array, i: number) => (b[i]! | (b[i + 1]! << 8) | (b[i + 2]! << 16) | (b[i + 3]! << 24)) >>> 0;
const i32le = (b: Uint8Array, i: number) => b[i]! | (b[i + 1]! << 8) | (b[i + 2]! << 16) | (b[i + 3]! << 24);
const ascii = (b: Uint8Array, i: number, n: number) => String.fromCharCode(...b.subarray(i, i + n));

/** Brands of HEIF files holding HEVC pictures (AVIF shares the container but not these). */
export const HEIC_BRANDS: readonly string[] = ['heic', 'heix', 'hevc', 'hevx', 'heim', 'heis', 'hevm', 'hevs', 'mif1', 'msf1'];

/** How far into a HEIF file its item sizes are looked for. */
const HEIF_SCAN_BYTES = 1_048_576;

function pngSize(b: Uint8Array): PictureSize | null {
  if (b.length < 24 || ascii(b, 12, 4) !== 'IHDR') return null;
  return { width: u32be(b, 16), height: u32be(b, 20) };
}

function gifSize(b: Uint8Array): PictureSize | null {
  return b.length >= 10 ? { width: u16le(b, 6), height: u16le(b, 8) } : null;
}

function bmpSize(b: Uint8Array): PictureSize | null {
  if (b.length < 18) return null;
  const headerSize = u32le(b, 14);
  if (headerSize === 12) return b.length >= 22 ? { width: u16le(b, 18), height: u16le(b, 20) } : null;
  if (b.length < 26) return null;
  return { width: Math.abs(i32le(b, 18)), height: Math.abs(i32le(b, 22)) };
}

function webpSize(b: Uint8Array): PictureSize | null {
  if (b.length < 30) return null;
  const chunk = ascii(b, 12, 4);
  if (chunk === 'VP8X') return { width: u24le(b, 24) + 1, height: u24le(b, 27) + 1 };
  if (chunk === 'VP8L' && b[20] === 0x2f) {
    const bits = u32le(b, 21);
    return { width: (bits & 0x3fff) + 1, height: ((bits >>> 14) & 0x3fff) + 1 };
  }
  if (chunk === 'VP8 ' && b[23] === 0x9d && b[24] === 0x01 && b[25] === 0x2a) {
    return { width: u16le(b, 26) & 0x3fff, height: u16le(b, 28) & 0x3fff };
  }
  return null;
}

function jpegSize(b: Uint8Array): PictureSize | null {
  let i = 2;
  while (i + 1 < b.length) {
    if (b[i] !== 0xff) return null;
    const marker = b[i + 1]!;
    if (marker === 0xff) {
      i++;
      continue;
    }
    if (marker === 0xda || marker === 0xd9) return null;
    if (marker === 0xd8 || marker === 0x01 || (marker >= 0xd0 && marker <= 0xd7)) {
      i += 2;
      continue;
    }
    const isFrame = marker >= 0xc0 && marker <= 0xcf && marker !== 0xc4 && marker !== 0xc8 && marker !== 0xcc;
    if (isFrame) return i + 9 <= b.length ? { width: u16be(b, i + 7), height: u16be(b, i + 5) } : null;
    if (i + 4 > b.length) return null;
    const length = u16be(b, i + 2);
    if (length < 2) return null;
    i += 2 + length;
  }
  return null;
}

function tiffSize(b: Uint8Array): PictureSize | null {
  const little = b[0] === 0x49;
  const u16 = little ? u16le : u16be;
  const u32 = little ? u32le : u32be;
  if (b.length < 8) return null;
  const dir = u32(b, 4);
  if (dir < 8 || dir + 2 > b.length) return null;
  const entries = u16(b, dir);
  let width = 0, height = 0;
  for (let k = 0; k < entries; k++) {
    const at = dir + 2 + k * 12;
    if (at + 12 > b.length) return null;
    const tag = u16(b, at);
    if (tag !== 256 && tag !== 257) continue;
    const type = u16(b, at + 2);
    const value = type === 3 ? u16(b, at + 8) : type === 4 ? u32(b, at + 8) : 0;
    if (tag === 256) width = value;
    else height = value;
  }
  return width > 0 && height > 0 ? { width, height } : null;
}

/** The major and compatible brands of an ISO media file's leading `ftyp` box, or null. */
export function isoBrands(b: Uint8Array): string[] | null {
  if (b.length < 16 || ascii(b, 4, 4) !== 'ftyp') return null;
  const size = Math.min(u32be(b, 0), b.length, 4096);
  const brands = [ascii(b, 8, 4)];
  for (let i = 16; i + 4 <= size; i += 4) brands.push(ascii(b, i, 4));
  return brands;
}

function heifSize(b: Uint8Array): PictureSize | null {
  // Item sizes sit in `ispe` boxes deep inside `meta`; the largest is the picture (the rest are thumbnails and tiles).
  const end = Math.min(b.length, HEIF_SCAN_BYTES);
  let best: PictureSize | null = null;
  for (let i = 4; i + 16 <= end; i++) {
    if (b[i] !== 0x69 || b[i + 1] !== 0x73 || b[i + 2] !== 0x70 || b[i + 3] !== 0x65) continue;
    if (u32be(b, i - 4) < 20) continue;
    const width = u32be(b, i + 8), height = u32be(b, i + 12);
    if (width > 0 && height > 0 && (!best || width * height > best.width * best.height)) best = { width, height };
  }
  return best;
}

/** Width and height from the header, or null when the bytes are no picture this reads. */
export function pictureSize(b: Uint8Array): PictureSize | null {
  if (b.length < 4) return null;
  if (b[0] === 0x89 && ascii(b, 1, 3) === 'PNG') return pngSize(b);
  if (b.length >= 6 && (ascii(b, 0, 6) === 'GIF87a' || ascii(b, 0, 6) === 'GIF89a')) return gifSize(b);
  if (ascii(b, 0, 2) === 'BM') return bmpSize(b);
  if (b.length >= 12 && ascii(b, 0, 4) === 'RIFF' && ascii(b, 8, 4) === 'WEBP') return webpSize(b);
  if (b[0] === 0xff && b[1] === 0xd8) return jpegSize(b);
  if (ascii(b, 0, 4) === 'II*\0' || ascii(b, 0, 4) === 'MM\0*') return tiffSize(b);
  if (isoBrands(b)) return heifSize(b);
  return null;
}

/** Whether a picture nothing here can size is a HEIC photo (by its brand or its name), which gets its own answer. */
export function looksLikeHeic(b: Uint8Array, name = ''): boolean {
  const brands = isoBrands(b);
  const avif = brands?.some((brand) => brand === 'avif' || brand === 'avis');
  if (brands && !avif && brands.some((brand) => HEIC_BRANDS.includes(brand))) return true;
  return /\.hei[cf]$/i.test(name);
}
