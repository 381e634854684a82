import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import opentype from 'opentype.js';
import { decompress } from 'brotli/decompress';
import { isWoff2, woff2ToSfnt, Woff2Error, type BrotliDecode } from '../../../src/fonts/woff2';
import { base128, concat, packWoff2, sfntTables, unpackWoff2, woff2Header, type PackedTable } from './woff2Pack';

const fixture = (name: string) => new Uint8Array(readFileSync(new URL(`../../fixtures/fonts/${name}`, import.meta.url)));
const ttf = fixture('dejavu-sans.ttf');
const woff2 = fixture('dejavu-sans.woff2');
const decode: BrotliDecode = (bytes, size) => decompress(bytes, size);

function failure(bytes: Uint8Array, dec: BrotliDecode = decode): Woff2Error {
  try {
    woff2ToSfnt(bytes, dec);
  } catch (e) {
    expect(e).toBeInstanceOf(Woff2Error);
    expect((e as Error).name).toBe('Woff2Error');
    return e as Woff2Error;
  }
  throw new Error('the conversion should have failed');
}

function wholeFileChecksum(file: Uint8Array): number {
  const v = new DataView(file.buffer, file.byteOffset, file.byteLength);
  let sum = 0;
  for (let i = 0; i < file.length; i += 4) sum = (sum + v.getUint32(i)) >>> 0;
  return sum;
}

function repack(edit: (tables: PackedTable[]) => PackedTable[]): Uint8Array {
  const { flavor, tables } = unpackWoff2(woff2);
  return packWoff2(edit(tables), flavor);
}

describe('woff2ToSfnt on fonts packed by the woff2 tools', () => {
  it('gives back the font glyph for glyph, every other table byte for byte, with a valid checksum', () => {
    const out = woff2ToSfnt(woff2, decode);
    const before = opentype.parse(ttf.slice().buffer);
    const after = opentype.parse(out.slice().buffer);
    expect(after.numGlyphs).toBe(before.numGlyphs);
    for (let i = 0; i < before.numGlyphs; i++) {
      const a = before.glyphs.get(i);
      const b = after.glyphs.get(i);
      expect([b.name, b.advanceWidth, b.leftSideBearing, b.path.commands]).toEqual([a.name, a.advanceWidth, a.leftSideBearing, a.path.commands]);
    }
    const original = sfntTables(ttf);
    const rebuilt = sfntTables(out);
    expect([...rebuilt.keys()]).toEqual([...original.keys()].filter((t) => t !== 'DSIG'));
    for (const [tag, data] of original) {
      if (tag === 'glyf' || tag === 'loca' || tag === 'head') continue;
      expect(rebuilt.get(tag), tag).toEqual(data);
    }
    expect(wholeFileChecksum(out)).toBe(0xb1b0afba);
  });

  it('drops a digital signature, which no longer matches, and keeps the checksum valid', () => {
    const withDsig = repack((tables) => [...tables, { tag: 'DSIG', data: new Uint8Array([0, 0, 0, 1, 0, 0, 0, 0]) }]);
    const out = woff2ToSfnt(withDsig, decode);
    expect(sfntTables(out).has('DSIG')).toBe(false);
    expect(wholeFileChecksum(out)).toBe(0xb1b0afba);
  });

  it('rebuilds every side bearing from the glyphs when the metrics transform elides them', () => {
    const original = sfntTables(ttf);
    const numberOfHMetrics = new DataView(original.get('hhea')!.slice().buffer).getUint16(34);
    const hmtx = original.get('hmtx')!;
    const advances: number[] = [];
    for (let i = 0; i < numberOfHMetrics; i++) advances.push(hmtx[i * 4], hmtx[i * 4 + 1]);
    const packed = repack((tables) =>
      tables.map((t) => (t.tag === 'hmtx' ? { ...t, transformed: true, data: new Uint8Array([3, ...advances]) } : t)),
    );
    expect(sfntTables(woff2ToSfnt(packed, decode)).get('hmtx')).toEqual(hmtx);
  });

  it('refuses a file cut short, and a stream that unpacks to more than its tables', () => {
    expect(failure(woff2.subarray(0, woff2.length - 10)).message).toBe('the WOFF2 file is cut short');
    const { flavor, tables } = unpackWoff2(woff2);
    const padded = packWoff2(tables, flavor, concat([...tables.map((t) => t.data), new Uint8Array(4096)]));
    // The real decoder stops at the expected size instead of unpacking everything.
    expect(failure(padded).message).toMatch(/^the font data could not be unpacked \(.+\)$/);
    const generous: BrotliDecode = (bytes) => decompress(bytes);
    expect(failure(padded, generous).message).toMatch(/^the font data could not be unpacked \(.+\)$/);
  });

  it('reports the decoder failing or stopping short', () => {
    expect(failure(woff2, () => { throw new Error('corrupt input'); }).message).toBe('the font data could not be unpacked (corrupt input)');
    expect(failure(woff2, (b, n) => decompress(b, n).subarray(0, n - 1)).message).toBe('the font data unpacked to less than it should');
  });

  it.each([
    ['cmap', 'table cmap uses a transform this reader does not know'],
    ['cvt ', 'table cvt uses a transform this reader does not know'],
  ])('refuses a transformed %s', (tag, message) => {
    const packed = repack((tables) => tables.map((t) => (t.tag === tag ? { ...t, transformed: true } : t)));
    expect(failure(packed).message).toBe(message);
  });

  it('needs loca beside a transformed glyf, and glyf transformed beside a transformed loca', () => {
    expect(failure(repack((tables) => tables.filter((t) => t.tag !== 'loca'))).message).toBe('the font has glyph outlines but no loca table');
    const { tables } = unpackWoff2(fixture('dejavu-sans.woff2'));
    const plain = sfntTables(ttf);
    const untransformedGlyf = tables.map((t) => (t.tag === 'glyf' ? { tag: 'glyf', data: plain.get('glyf')!.slice() } : t));
    expect(failure(packWoff2(untransformedGlyf)).message).toBe('the loca table is transformed but glyf is not');
  });
});

describe('woff2ToSfnt header and directory checks', () => {
  const bytes = (...parts: number[][]) => new Uint8Array(parts.flat());
  it.each([
    ['not WOFF2', bytes([0, 1, 0, 0], new Array(60).fill(0)), 'not a WOFF2 file'],
    ['a short header', bytes(woff2Header('\0\x01\0\0', 1, 0).slice(0, 30)), 'the WOFF2 header ends too early'],
    ['a collection', bytes(woff2Header('ttcf', 2, 0)), 'this WOFF2 file holds a collection of fonts, not one font'],
    ['no tables', bytes(woff2Header('\0\x01\0\0', 0, 0)), 'the WOFF2 table directory is empty or damaged'],
    ['1001 tables', bytes(woff2Header('\0\x01\0\0', 1001, 0)), 'the WOFF2 table directory is empty or damaged'],
    ['a number starting 0x80', bytes(woff2Header('\0\x01\0\0', 1, 0), [0, 0x80, 1]), 'bad number in the table directory'],
    ['a six-byte number', bytes(woff2Header('\0\x01\0\0', 1, 0), [0, 0x81, 0x81, 0x81, 0x81, 0x81, 1]), 'number too long in the table directory'],
    ['a number past 32 bits', bytes(woff2Header('\0\x01\0\0', 1, 0), [0, 0x90, 0x80, 0x80, 0x80, 0]), 'number too large in the table directory'],
    ['a directory cut off', bytes(woff2Header('\0\x01\0\0', 2, 0), [0, 4]), 'the WOFF2 header ends too early'],
    ['a loca with transformed data', bytes(woff2Header('\0\x01\0\0', 1, 0), [11, 4, 4]), 'the loca table is damaged'],
    ['64 MiB of tables', bytes(woff2Header('\0\x01\0\0', 2, 0), [0, ...base128(40 << 20)], [1, ...base128(30 << 20)]), 'the font is too large'],
  ])('refuses %s', (_, file, message) => {
    expect(failure(file).message).toBe(message);
  });

  it('recognises WOFF2 by its signature only', () => {
    expect([isWoff2(woff2), isWoff2(ttf), isWoff2(new Uint8Array([0x77, 0x4f, 0x46]))]).toEqual([true, false, false]);
  });
});

describe('woff2ToSfnt glyph reconstruction', () => {
  /** One font of `head`, a transformed glyf built from the given streams, and its loca. */
  function glyphFont(g: { numGlyphs: number; contours: number[]; points?: number[]; flags?: number[]; glyphs?: number[]; boxes?: number[]; overlap?: number[] }) {
    const u16 = (v: number) => [(v >> 8) & 0xff, v & 0xff];
    const u32 = (v: number) => [0, 0, ...u16(v)];
    const streams = [g.contours.flatMap(u16), g.points ?? [], g.flags ?? [], g.glyphs ?? [], [], g.boxes ?? [], []];
    const glyf = new Uint8Array([...u16(0), ...u16(g.overlap ? 1 : 0), ...u16(g.numGlyphs), ...u16(0), ...streams.flatMap((s) => u32(s.length)), ...streams.flat(), ...(g.overlap ?? [])]);
    return packWoff2([
      { tag: 'head', data: new Uint8Array(54) },
      { tag: 'glyf', data: glyf, transformed: true, origLength: 100 },
      { tag: 'loca', data: new Uint8Array(0), transformed: true, origLength: 4 },
    ]);
  }

  it('writes unchanged coordinates as flags alone, marking overlap on the first point', () => {
    const glyph = { numGlyphs: 1, contours: [1], points: [2], flags: [0x00, 0x80], glyphs: [0, 0, 0], boxes: [0, 0, 0, 0] };
    const plain = sfntTables(woff2ToSfnt(glyphFont(glyph), decode));
    expect([...plain.get('glyf')!]).toEqual([0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0x31, 0x30]);
    expect([...plain.get('loca')!]).toEqual([0, 0, 0, 8]);
    const overlapping = sfntTables(woff2ToSfnt(glyphFont({ ...glyph, overlap: [0x80] }), decode));
    expect(overlapping.get('glyf')!.subarray(14)).toEqual(new Uint8Array([0x71, 0x30]));
  });

  it.each([
    ['an empty glyph with a box', { numGlyphs: 1, contours: [0], boxes: [0x80, 0, 0, 0] }, 'an empty glyph has a box'],
    ['a composite without a box', { numGlyphs: 1, contours: [-1], boxes: [0, 0, 0, 0] }, 'a composite glyph has no box'],
    ['a contour count of -2', { numGlyphs: 1, contours: [0xfffe], boxes: [0, 0, 0, 0] }, 'a glyph has an impossible contour count'],
    ['a short box bitmap', { numGlyphs: 1, contours: [0], boxes: [0] }, 'the glyph boxes are damaged'],
    ['missing contour counts', { numGlyphs: 2, contours: [0], boxes: [0, 0, 0, 0] }, 'the contour counts ends too early'],
    ['a huge point count', { numGlyphs: 1, contours: [1], points: [253, 0xff, 0xff], flags: [0], boxes: [0, 0, 0, 0] }, 'the point flags ends too early'],
    ['missing coordinates', { numGlyphs: 1, contours: [1], points: [1], flags: [0x7f], glyphs: [1], boxes: [0, 0, 0, 0] }, 'the glyph data ends too early'],
  ])('refuses %s', (_, glyph, message) => {
    expect(failure(glyphFont(glyph)).message).toBe(message);
  });
});
