import { execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { unzlibSync } from 'fflate';
import { afterAll, describe, expect, it } from 'vitest';
import { encodePng, encodePngRgb, zlibStored } from '../../../src/format';

const dir = mkdtempSync(join(tmpdir(), 'ql-png-'));
afterAll(() => rmSync(dir, { recursive: true, force: true }));

/** ImageMagick's reading of the file: its size and colour type, then its pixels as 8-bit RGBA. */
function readBack(bytes: Uint8Array, name: string): { size: string; pixels: Uint8Array } {
  const file = join(dir, name);
  writeFileSync(file, bytes);
  const size = execFileSync('identify', ['-format', '%w×%h %[channels]', file], { encoding: 'utf8' });
  const pixels = execFileSync('convert', [file, '-depth', '8', 'rgba:-'], { maxBuffer: 1 << 26 });
  return { size, pixels: new Uint8Array(pixels) };
}

/** The chunks of a PNG by name, and the rows' filter bytes of its pixels. */
function parse(png: Uint8Array, width: number, bpp: number) {
  const view = new DataView(png.buffer, png.byteOffset);
  const chunks: string[] = [];
  let idat: Uint8Array | null = null;
  for (let at = 8; at < png.length; ) {
    const len = view.getUint32(at);
    const type = String.fromCharCode(...png.subarray(at + 4, at + 8));
    chunks.push(type);
    if (type === 'IDAT') idat = png.subarray(at + 8, at + 8 + len);
    at += 12 + len;
  }
  const raw = unzlibSync(idat!);
  const filters: number[] = [];
  for (let at = 0; at < raw.length; at += width * bpp + 1) filters.push(raw[at]);
  return { chunks, filters };
}

let seed = 7;
const random = () => ((seed = (seed * 1_103_515_245 + 12_345) >>> 0) >>> 16) & 0xff;
const paeth = (a: number, b: number, c: number) => {
  const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
};

/** Opaque rows that each one filter brings to zeros: none, sub, up, then average and Paeth over noise. */
function filterRows(width: number): { rgba: Uint8Array; height: number } {
  const rows: number[][] = [];
  const stride = width * 3;
  rows.push(new Array(stride).fill(0));
  rows.push(Array.from({ length: stride }, (_, i) => Math.floor(i / 3) * 9));
  rows.push([...rows[1]]);
  rows.push(Array.from({ length: stride }, random));
  const avg: number[] = [];
  for (let i = 0; i < stride; i++) avg.push(((i >= 3 ? avg[i - 3] : 0) + rows[3][i]) >> 1);
  rows.push(avg);
  rows.push(Array.from({ length: stride }, random));
  const pa: number[] = [];
  const up = rows[5];
  for (let i = 0; i < stride; i++) pa.push(paeth(i >= 3 ? pa[i - 3] : 0, up[i], i >= 3 ? up[i - 3] : 0) ^ (i < 3 ? 0x55 : 0));
  rows.push(pa);
  const rgba = new Uint8Array(width * rows.length * 4);
  rows.forEach((row, y) => {
    for (let x = 0; x < width; x++) rgba.set([row[x * 3], row[x * 3 + 1], row[x * 3 + 2], 255], (y * width + x) * 4);
  });
  return { rgba, height: rows.length };
}

describe('the page PNG encoder', () => {
  it('keeps the thumbnail encoder byte for byte', () => {
    const rgb = new Uint8Array(5 * 4 * 3).map((_, i) => (i * 37) & 0xff);
    const png = encodePngRgb(5, 4, rgb);
    expect(createHash('sha256').update(png).digest('hex')).toBe(THUMBNAIL_SHA256);
  });

  it('picks each row its best filter; ImageMagick reads the RGB back', async () => {
    const width = 16;
    const { rgba, height } = filterRows(width);
    const png = await encodePng(width, height, rgba);
    const { chunks, filters } = parse(png, width, 3);
    expect(chunks).toEqual(['IHDR', 'IDAT', 'IEND']);
    expect(filters[0]).toBe(0);
    expect(filters[1]).toBe(1);
    expect(filters[2]).toBe(2);
    expect(filters[4]).toBe(3);
    expect(filters[6]).toBe(4);
    const back = readBack(png, 'rows.png');
    expect(back.size).toBe(`${width}×${height} srgb`);
    expect(back.pixels).toEqual(rgba);
  });

  it.each([
    ['the platform deflate', undefined],
    ['stored blocks', null],
  ] as const)('writes RGBA with %s when a pixel is not opaque, over several blocks', async (_, compress) => {
    const width = 150, height = 120;
    const rgba = new Uint8Array(width * height * 4).map((_, i) => (i % 4 === 3 ? (i >> 2) % 256 : (i * 7) % 251));
    const png = await encodePng(width, height, rgba, { compress, pixelsPerMetre: 11_811 });
    expect(parse(png, width, 4).chunks).toEqual(['IHDR', 'pHYs', 'IDAT', 'IEND']);
    expect(png[25]).toBe(6);
    const back = readBack(png, `rgba-${compress === null ? 'stored' : 'deflate'}.png`);
    expect(back.size).toBe(`${width}×${height} srgba`);
    expect(back.pixels).toEqual(rgba);
  });

  it('stores an empty stream and exact 65,535-byte blocks as zlib reads them', () => {
    for (const n of [0, 1, 65_535, 65_536]) {
      const bytes = new Uint8Array(n).map((_, i) => i * 13);
      expect(unzlibSync(zlibStored(bytes))).toEqual(bytes);
    }
  });

  it('refuses pixels that do not match the size', async () => {
    await expect(encodePng(4, 4, new Uint8Array(10))).rejects.toThrow(RangeError);
    await expect(encodePng(0, 4, new Uint8Array(0))).rejects.toThrow(RangeError);
  });
});

// The bytes chart thumbnails have always had for this picture.
const THUMBNAIL_SHA256 = '89930ad5c6c1379a24750b0a594296945a30d680e6f8edecd056ae242ae8a2a9';
