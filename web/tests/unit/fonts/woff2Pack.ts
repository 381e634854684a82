// Builds WOFF2 files for the tests: either from tables given by hand or by
// unpacking a fixture made by Debian's woff2 tools and packing it again with
// an edit (a transform flag flipped, a table added or replaced).
import { brotliCompressSync, brotliDecompressSync } from 'node:zlib';
import { WOFF2_KNOWN_TAGS } from '../../../src/fonts/woff2';

export interface PackedTable {
  tag: string;
  /** The table's bytes as they go into the stream (already transformed when `transformed`). */
  data: Uint8Array;
  transformed?: boolean;
  /** The untransformed length written to the directory; defaults to data's length. */
  origLength?: number;
}


export function base128(n: number): number[] {
  const out = [n & 0x7f];
  for (n = Math.floor(n / 128); n > 0; n = Math.floor(n / 128)) out.unshift(0x80 | (n & 0x7f));
  return out;
}

export function woff2Header(flavor: string, numTables: number, compressedSize: number): number[] {
  const h = new Uint8Array(48);
  const v = new DataView(h.buffer);
  h.set([...'wOF2'].map((c) => c.charCodeAt(0)), 0);
  h.set([...flavor].map((c) => c.charCodeAt(0)), 4);
  v.setUint16(12, numTables);
  v.setUint32(20, compressedSize);
  return [...h];
}

export function directoryEntry(t: PackedTable): number[] {
  const found = WOFF2_KNOWN_TAGS.indexOf(t.tag);
  const index = found < 0 ? undefined : found;
  const glyfOrLoca = t.tag === 'glyf' || t.tag === 'loca';
  const version = glyfOrLoca ? (t.transformed ? 0 : 3) : t.transformed ? 1 : 0;
  const out = [(version << 6) | (index ?? 63)];
  if (index === undefined) out.push(...[...t.tag].map((c) => c.charCodeAt(0)));
  out.push(...base128(t.origLength ?? t.data.length));
  if (t.transformed) out.push(...base128(t.data.length));
  return out;
}

export function packWoff2(tables: PackedTable[], flavor = '\0\x01\0\0', stream?: Uint8Array): Uint8Array {
  const raw = stream ?? concat(tables.map((t) => t.data));
  const compressed = new Uint8Array(brotliCompressSync(raw));
  const dir = tables.flatMap(directoryEntry);
  return new Uint8Array([...woff2Header(flavor, tables.length, compressed.length), ...dir, ...compressed]);
}

export function unpackWoff2(file: Uint8Array): { flavor: string; tables: PackedTable[] } {
  const v = new DataView(file.buffer, file.byteOffset, file.byteLength);
  const flavor = String.fromCharCode(...file.subarray(4, 8));
  const n = v.getUint16(12);
  const compressedSize = v.getUint32(20);
  let p = 48;
  const readB128 = () => {
    let value = 0;
    for (;;) {
      const b = file[p++];
      value = value * 128 + (b & 0x7f);
      if (!(b & 0x80)) return value;
    }
  };
  const entries: { tag: string; transformed: boolean; orig: number; length: number }[] = [];
  for (let i = 0; i < n; i++) {
    const flags = file[p++];
    let tag: string;
    if ((flags & 63) === 63) {
      tag = String.fromCharCode(...file.subarray(p, p + 4));
      p += 4;
    } else tag = WOFF2_KNOWN_TAGS[flags & 63];
    const version = flags >> 6;
    const transformed = tag === 'glyf' || tag === 'loca' ? version === 0 : version !== 0;
    const orig = readB128();
    entries.push({ tag, transformed, orig, length: transformed ? readB128() : orig });
  }
  const stream = new Uint8Array(brotliDecompressSync(file.subarray(p, p + compressedSize)));
  let at = 0;
  const tables = entries.map((e) => {
    const data = stream.slice(at, at + e.length);
    at += e.length;
    return { tag: e.tag, data, transformed: e.transformed, origLength: e.orig };
  });
  return { flavor, tables };
}

export function concat(parts: Uint8Array[]): Uint8Array {
  const out = new Uint8Array(parts.reduce((n, p) => n + p.length, 0));
  let at = 0;
  for (const p of parts) {
    out.set(p, at);
    at += p.length;
  }
  return out;
}

/** The tables of a TrueType/OpenType file, by tag. */
export function sfntTables(file: Uint8Array): Map<string, Uint8Array> {
  const v = new DataView(file.buffer, file.byteOffset, file.byteLength);
  const tables = new Map<string, Uint8Array>();
  for (let i = 0; i < v.getUint16(4); i++) {
    const r = 12 + 16 * i;
    const tag = String.fromCharCode(...file.subarray(r, r + 4));
    tables.set(tag, file.subarray(v.getUint32(r + 8), v.getUint32(r + 8) + v.getUint32(r + 12)));
  }
  return tables;
}
