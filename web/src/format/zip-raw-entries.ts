// Entries moved between archives in their stored (still compressed) form, so
// pieces that could not be read are kept byte for byte.

import {
  CENTRAL_RECORD_SIZE,
  CENTRAL_SIGNATURE,
  END_RECORD_SIZE,
  END_SIGNATURE,
  FLAG_UTF8,
  LOCAL_HEADER_SIZE,
  LOCAL_SIGNATURE,
  decodeEntryName,
  findEndRecord,
  u16,
  u32,
} from './zip-reader';
import { ZipError } from './zip-error';

export interface RawEntry {
  method: number;
  flags: number;
  crc: number;
  compressedSize: number;
  uncompressedSize: number;
  /** DOS time and date fields. */
  time: number;
  date: number;
  /** The stored bytes, still compressed. */
  data: Uint8Array;
}

const NONE = 0xffffffff;
const MAX_CLASSIC_OFFSET = 4294967280;
const MAX_CLASSIC_ENTRIES = 65534;

/** Copies the named entries in their stored form, or gives null when any of them cannot be copied. */
export function copyRawEntries(bytes: Uint8Array, names: readonly string[]): Map<string, RawEntry> | null {
  const end = findEndRecord(bytes, (pos) => u32(bytes, pos + 16) + u32(bytes, pos + 12) <= pos);
  if (end < 0) return null;
  const total = u16(bytes, end + 10);
  const dirSize = u32(bytes, end + 12);
  const dirOffset = u32(bytes, end + 16);
  if (total === 0xffff || dirSize === NONE || dirOffset === NONE) return null;
  const records = new Map<string, number>();
  let p = dirOffset;
  for (let i = 0; i < total; i++) {
    if (p + CENTRAL_RECORD_SIZE > bytes.length || u32(bytes, p) !== CENTRAL_SIGNATURE) return null;
    const size = CENTRAL_RECORD_SIZE + u16(bytes, p + 28) + u16(bytes, p + 30) + u16(bytes, p + 32);
    if (p + size > bytes.length) return null;
    if (u32(bytes, p + 20) === NONE || u32(bytes, p + 24) === NONE || u32(bytes, p + 42) === NONE) return null;
    const nameStart = p + CENTRAL_RECORD_SIZE;
    const name = decodeEntryName(bytes.subarray(nameStart, nameStart + u16(bytes, p + 28)), u16(bytes, p + 8));
    if (!records.has(name)) records.set(name, p);
    p += size;
  }
  const out = new Map<string, RawEntry>();
  for (const name of names) {
    const rec = records.get(name);
    if (rec === undefined) return null;
    const lo = u32(bytes, rec + 42);
    if (lo + LOCAL_HEADER_SIZE > bytes.length || u32(bytes, lo) !== LOCAL_SIGNATURE) return null;
    const start = lo + LOCAL_HEADER_SIZE + u16(bytes, lo + 26) + u16(bytes, lo + 28);
    const compressedSize = u32(bytes, rec + 20);
    if (start + compressedSize > bytes.length) return null;
    out.set(name, {
      method: u16(bytes, rec + 10),
      flags: u16(bytes, rec + 8),
      crc: u32(bytes, rec + 16),
      compressedSize,
      uncompressedSize: u32(bytes, rec + 24),
      time: u16(bytes, rec + 12),
      date: u16(bytes, rec + 14),
      data: bytes.slice(start, start + compressedSize),
    });
  }
  return out;
}

function encodeName(name: string): { bytes: Uint8Array; utf8: boolean } {
  let plain = true;
  for (let i = 0; i < name.length; i++) if (name.charCodeAt(i) > 0x7e) plain = false;
  if (!plain) return { bytes: new TextEncoder().encode(name), utf8: true };
  const bytes = new Uint8Array(name.length);
  for (let i = 0; i < name.length; i++) bytes[i] = name.charCodeAt(i);
  return { bytes, utf8: false };
}

function put16(b: Uint8Array, p: number, v: number): void {
  b[p] = v & 0xff;
  b[p + 1] = (v >>> 8) & 0xff;
}
function put32(b: Uint8Array, p: number, v: number): void {
  put16(b, p, v & 0xffff);
  put16(b, p + 2, (v >>> 16) & 0xffff);
}

/**
 * Appends stored entries to an archive whose end record has no comment (as
 * fflate writes them). Old entries keep their offsets and bytes.
 */
export function appendRawZipEntries(
  archive: Uint8Array,
  entries: readonly { name: string; raw: RawEntry }[],
): Uint8Array {
  const end = archive.length - END_RECORD_SIZE;
  if (end < 0 || u32(archive, end) !== END_SIGNATURE || u16(archive, end + 20) !== 0) {
    throw new ZipError('notOurArchive', 'not an archive this writer made');
  }
  if (entries.length === 0) return archive;
  const oldTotal = u16(archive, end + 10);
  const dirSize = u32(archive, end + 12);
  const dirOffset = u32(archive, end + 16);
  if (dirOffset + dirSize > end) throw new ZipError('notOurArchive', 'not an archive this writer made');
  if (oldTotal + entries.length > MAX_CLASSIC_ENTRIES) {
    throw new ZipError('archiveTooLarge', 'too many entries for a classic ZIP');
  }

  const prepared = entries.map(({ name, raw }) => {
    const { bytes, utf8 } = encodeName(name);
    const flags = (raw.flags & ~(0x0008 | FLAG_UTF8)) | (utf8 ? FLAG_UTF8 : 0);
    return { name: bytes, raw, flags };
  });
  let offset = dirOffset;
  const offsets: number[] = [];
  for (const e of prepared) {
    if (offset > MAX_CLASSIC_OFFSET) throw new ZipError('archiveTooLarge', 'archive too large for a classic ZIP');
    offsets.push(offset);
    offset += LOCAL_HEADER_SIZE + e.name.length + e.raw.data.length;
  }
  const newDirOffset = offset;
  if (newDirOffset > MAX_CLASSIC_OFFSET) throw new ZipError('archiveTooLarge', 'archive too large for a classic ZIP');
  const newRecordsSize = prepared.reduce((s, e) => s + CENTRAL_RECORD_SIZE + e.name.length, 0);
  const out = new Uint8Array(newDirOffset + dirSize + newRecordsSize + END_RECORD_SIZE);
  out.set(archive.subarray(0, dirOffset), 0);

  const writeCommon = (p: number, e: (typeof prepared)[number]): number => {
    put16(out, p, e.flags);
    put16(out, p + 2, e.raw.method);
    put16(out, p + 4, e.raw.time);
    put16(out, p + 6, e.raw.date);
    put32(out, p + 8, e.raw.crc);
    put32(out, p + 12, e.raw.data.length);
    put32(out, p + 16, e.raw.uncompressedSize);
    put16(out, p + 20, e.name.length);
    put16(out, p + 22, 0);
    return p + 24;
  };

  prepared.forEach((e, i) => {
    let p = offsets[i];
    put32(out, p, LOCAL_SIGNATURE);
    put16(out, p + 4, 20);
    p = writeCommon(p + 6, e);
    out.set(e.name, p);
    out.set(e.raw.data, p + e.name.length);
  });
  out.set(archive.subarray(dirOffset, dirOffset + dirSize), newDirOffset);
  let p = newDirOffset + dirSize;
  prepared.forEach((e, i) => {
    put32(out, p, CENTRAL_SIGNATURE);
    put16(out, p + 4, 20);
    put16(out, p + 6, 20);
    const q = writeCommon(p + 8, e);
    // comment length, disk start, internal and external attributes stay 0
    put32(out, q + 10, offsets[i]);
    out.set(e.name, p + CENTRAL_RECORD_SIZE);
    p += CENTRAL_RECORD_SIZE + e.name.length;
  });
  put32(out, p, END_SIGNATURE);
  const total = oldTotal + entries.length;
  put16(out, p + 8, total);
  put16(out, p + 10, total);
  put32(out, p + 12, dirSize + newRecordsSize);
  put32(out, p + 16, newDirOffset);
  return out;
}
