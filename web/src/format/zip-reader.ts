// Checked reading of ZIP archives: the central directory, then each entry
// handed out, verified down to its last byte before anything is trusted.
// Structures follow PKWARE's APPNOTE; all integers are little-endian.

import { crc32 } from './crc32';
import { inflateExact } from './inflate-exact';
import { AES_MESSAGE, ENCRYPTED_MESSAGE, ZipError } from './zip-error';

export interface SkippedSection {
  type: string;
  offset: number;
  size: number;
}

export interface DirectoryEntry {
  name: string;
  flags: number;
  method: number;
  crc: number;
  compressedSize: number;
  size: number;
  localOffset: number;
  /** Offset of this entry's directory record. */
  offset: number;
  directoryOffset: number;
  recordSize: number;
  disk: number;
}

export interface ZipDirectory {
  entries: DirectoryEntry[];
  skippedSections: SkippedSection[];
}

export const LOCAL_SIGNATURE = 0x04034b50;
export const CENTRAL_SIGNATURE = 0x02014b50;
export const END_SIGNATURE = 0x06054b50;
export const LOCAL_HEADER_SIZE = 30;
export const CENTRAL_RECORD_SIZE = 46;
export const END_RECORD_SIZE = 22;
const ENCRYPTION_FLAGS = 0x2041;
const FLAG_DATA_DESCRIPTOR = 0x0008;
export const FLAG_UTF8 = 0x0800;
const METHOD_AES = 99;
const EXTRA_AES = 0x9901;
const MAX_COMMENT = 65535;
const MAX_SECTIONS = 4096;
const MAX_EXTRA_BLOCKS_LISTED = 16;

export const u16 = (b: Uint8Array, p: number): number => b[p] | (b[p + 1] << 8);
export const u32 = (b: Uint8Array, p: number): number =>
  (b[p] | (b[p + 1] << 8) | (b[p + 2] << 16) | (b[p + 3] << 24)) >>> 0;

const lenientUtf8 = new TextDecoder('utf-8');
const strictUtf8 = new TextDecoder('utf-8', { fatal: true });

function latin1(bytes: Uint8Array): string {
  let s = '';
  for (let i = 0; i < bytes.length; i += 8192) {
    s += String.fromCharCode(...bytes.subarray(i, i + 8192));
  }
  return s;
}

/** An entry name as ZIP stores it: UTF-8 with flag bit 11, else one byte per character. */
export function decodeEntryName(bytes: Uint8Array, flags: number, strict = false): string {
  if (!(flags & FLAG_UTF8)) return latin1(bytes);
  return strict ? strictUtf8.decode(bytes) : lenientUtf8.decode(bytes);
}

/** Finds the end record searching back over the largest comment ZIP allows. */
export function findEndRecord(bytes: Uint8Array, accept: (pos: number) => boolean): number {
  const last = bytes.length - END_RECORD_SIZE;
  const lowest = Math.max(0, last - MAX_COMMENT);
  for (let pos = last; pos >= lowest; pos--) {
    if (bytes[pos] === 0x50 && bytes[pos + 1] === 0x4b && u32(bytes, pos) === END_SIGNATURE && accept(pos)) {
      return pos;
    }
  }
  return -1;
}

class SectionList {
  readonly list: SkippedSection[] = [];
  add(type: string, offset: number, size: number): void {
    this.list.push({ type: type.slice(0, 255), offset, size });
  }
}

function scanExtraFields(bytes: Uint8Array, start: number, end: number, sections: SectionList): void {
  if (end > bytes.length) {
    throw new ZipError(
      'incomplete',
      `The file is incomplete: ZIP extra fields at offset ${start} needs ${end - start} bytes.`,
    );
  }
  let q = start;
  let listed = 0;
  let restFrom = -1;
  while (q < end) {
    if (end - q < 4) {
      if (restFrom < 0) restFrom = q;
      break;
    }
    const id = u16(bytes, q);
    const size = u16(bytes, q + 2);
    if (q + 4 + size > end) {
      if (restFrom < 0) restFrom = q;
      break;
    }
    if (id === EXTRA_AES) throw new ZipError('encrypted', AES_MESSAGE);
    if (restFrom < 0) {
      if (listed < MAX_EXTRA_BLOCKS_LISTED && sections.list.length < MAX_SECTIONS) {
        sections.add(`unknown ZIP extra field 0x${id.toString(16)}`, q, size + 4);
        listed++;
      } else {
        restFrom = q;
      }
    }
    // Keep walking past the listed blocks: an AES marker further on still refuses the file.
    q += 4 + size;
  }
  if (restFrom >= 0) sections.add('unknown or incomplete ZIP extra fields', restFrom, end - restFrom);
}

export function readZipDirectory(bytes: Uint8Array, maxEntries: number, maxBytes: number): ZipDirectory {
  const len = bytes.length;
  if (len > maxBytes) throw new ZipError('fileTooLarge', 'The file exceeds the safe import size limit.');
  const end = findEndRecord(bytes, (pos) => pos + END_RECORD_SIZE + u16(bytes, pos + 20) <= len);
  if (end < 0) throw new ZipError('missingDirectory', 'The archive directory is missing or incomplete.');

  const diskNumber = u16(bytes, end + 4);
  const directoryDisk = u16(bytes, end + 6);
  const onThisDisk = u16(bytes, end + 8);
  const total = u16(bytes, end + 10);
  const dirSize = u32(bytes, end + 12);
  const dirOffset = u32(bytes, end + 16);
  const commentLength = u16(bytes, end + 20);
  if (diskNumber !== 0 || directoryDisk !== 0 || onThisDisk !== total) {
    throw new ZipError('split', 'Split archives are not supported.');
  }
  if (total === 0xffff || dirSize === 0xffffffff || dirOffset === 0xffffffff) {
    throw new ZipError('zip64', 'ZIP64 archives are not supported.');
  }
  if (total > maxEntries) throw new ZipError('entryCount', `The file has an unsafe archive entry count: ${total}.`);
  if (dirOffset + dirSize > len) {
    throw new ZipError(
      'incomplete',
      `The file is incomplete: archive directory at offset ${dirOffset} needs ${dirSize} bytes.`,
    );
  }
  const dirEnd = dirOffset + dirSize;
  if (dirEnd > end || total > Math.floor(dirSize / CENTRAL_RECORD_SIZE)) {
    throw new ZipError('damaged', 'The archive directory has invalid lengths.');
  }

  const sections = new SectionList();
  const entries: DirectoryEntry[] = [];
  let p = dirOffset;
  for (let i = 0; i < total; i++) {
    if (dirEnd - p < CENTRAL_RECORD_SIZE || u32(bytes, p) !== CENTRAL_SIGNATURE) {
      throw new ZipError('damaged', 'The archive directory is damaged.');
    }
    const flags = u16(bytes, p + 8);
    const method = u16(bytes, p + 10);
    if (method === METHOD_AES) throw new ZipError('encrypted', AES_MESSAGE);
    if (flags & ENCRYPTION_FLAGS) throw new ZipError('encrypted', ENCRYPTED_MESSAGE);
    const nameLength = u16(bytes, p + 28);
    const extraLength = u16(bytes, p + 30);
    const entryComment = u16(bytes, p + 32);
    const recordSize = CENTRAL_RECORD_SIZE + nameLength + extraLength + entryComment;
    if (p + recordSize > dirEnd) {
      throw new ZipError('damaged', 'An archive entry has an incomplete name or extra section.');
    }
    const nameStart = p + CENTRAL_RECORD_SIZE;
    const name = decodeEntryName(bytes.subarray(nameStart, nameStart + nameLength), flags);
    scanExtraFields(bytes, nameStart + nameLength, nameStart + nameLength + extraLength, sections);
    const localOffset = u32(bytes, p + 42);
    if (localOffset + LOCAL_HEADER_SIZE <= len && u32(bytes, localOffset) === LOCAL_SIGNATURE) {
      if (u16(bytes, localOffset + 8) === METHOD_AES) throw new ZipError('encrypted', AES_MESSAGE);
      const localExtraStart = localOffset + LOCAL_HEADER_SIZE + u16(bytes, localOffset + 26);
      const localExtraEnd = localExtraStart + u16(bytes, localOffset + 28);
      if (localExtraEnd <= dirOffset) scanExtraFields(bytes, localExtraStart, localExtraEnd, sections);
      if (u16(bytes, localOffset + 6) & ENCRYPTION_FLAGS) throw new ZipError('encrypted', ENCRYPTED_MESSAGE);
    }
    entries.push({
      name,
      flags,
      method,
      crc: u32(bytes, p + 16),
      compressedSize: u32(bytes, p + 20),
      size: u32(bytes, p + 24),
      localOffset,
      offset: p,
      directoryOffset: dirOffset,
      recordSize,
      disk: u16(bytes, p + 34),
    });
    p += recordSize;
  }
  if (p < dirEnd) sections.add('unknown archive directory records', p, dirEnd - p);
  if (dirEnd < end) sections.add('unknown section after archive directory', dirEnd, end - dirEnd);
  const archiveEnd = end + END_RECORD_SIZE + commentLength;
  if (archiveEnd < len) sections.add('unknown section after archive end', archiveEnd, len - archiveEnd);
  return { entries, skippedSections: sections.list };
}

/** Where an entry's stored data begins, when its local header is sound. */
function localDataStart(bytes: Uint8Array, entry: DirectoryEntry): number {
  const lo = entry.localOffset;
  if (lo + LOCAL_HEADER_SIZE > bytes.length || u32(bytes, lo) !== LOCAL_SIGNATURE) return -1;
  const start = lo + LOCAL_HEADER_SIZE + u16(bytes, lo + 26) + u16(bytes, lo + 28);
  return start <= bytes.length ? start : -1;
}

/** A skipped section for an entry: its stored data when that can be located, else its directory record. */
export function skippedSectionOf(bytes: Uint8Array, entry: DirectoryEntry, label: string): SkippedSection {
  const type = label.slice(0, 255);
  const start = localDataStart(bytes, entry);
  if (start >= 0 && start + entry.compressedSize <= entry.directoryOffset) {
    return { type, offset: start, size: entry.compressedSize };
  }
  return { type, offset: entry.offset, size: entry.recordSize };
}

export function readArchiveEntry(
  bytes: Uint8Array,
  entry: DirectoryEntry,
  maxSize: number,
  checkCrc = true,
): Uint8Array {
  if (entry.size > maxSize) {
    throw new ZipError('entryTooLarge', `The file has an unsafe uncompressed entry size: ${entry.size}.`);
  }
  if (entry.disk !== 0) throw new ZipError('split', 'Split archive entries are not supported.');
  const lo = entry.localOffset;
  if (lo + LOCAL_HEADER_SIZE > bytes.length) {
    throw new ZipError('incomplete', `The file is incomplete: local archive header at offset ${lo} needs 30 bytes.`);
  }
  if (u32(bytes, lo) !== LOCAL_SIGNATURE) throw new ZipError('damaged', 'The local archive header is damaged.');
  const flags = u16(bytes, lo + 6);
  if (flags & ENCRYPTION_FLAGS) throw new ZipError('encrypted', ENCRYPTED_MESSAGE);
  if (flags !== entry.flags || u16(bytes, lo + 8) !== entry.method) {
    throw new ZipError('disagree', 'The archive headers disagree.');
  }
  const nameLength = u16(bytes, lo + 26);
  const extraLength = u16(bytes, lo + 28);
  const nameStart = lo + LOCAL_HEADER_SIZE;
  if (nameStart + nameLength + extraLength > bytes.length) {
    throw new ZipError(
      'incomplete',
      `The file is incomplete: local archive name at offset ${nameStart} needs ${nameLength + extraLength} bytes.`,
    );
  }
  let localName: string;
  try {
    localName = decodeEntryName(bytes.subarray(nameStart, nameStart + nameLength), flags, true);
  } catch {
    throw new ZipError('disagree', 'The archive entry names disagree.');
  }
  if (localName !== entry.name) throw new ZipError('disagree', 'The archive entry names disagree.');
  if (
    !(flags & FLAG_DATA_DESCRIPTOR) &&
    (u32(bytes, lo + 14) !== entry.crc ||
      u32(bytes, lo + 18) !== entry.compressedSize ||
      u32(bytes, lo + 22) !== entry.size)
  ) {
    throw new ZipError('disagree', 'The archive entry lengths or checksums disagree.');
  }
  const start = nameStart + nameLength + extraLength;
  const stop = start + entry.compressedSize;
  if (stop > bytes.length) {
    throw new ZipError(
      'incomplete',
      `The file is incomplete: archive payload at offset ${start} needs ${entry.compressedSize} bytes.`,
    );
  }
  if (stop > entry.directoryOffset) throw new ZipError('damaged', 'The archive payload overlaps its directory.');
  const stored = bytes.subarray(start, stop);
  let out: Uint8Array;
  if (entry.method === 0) {
    if (entry.compressedSize !== entry.size) throw new ZipError('badData', 'The stored section has the wrong length.');
    out = stored.slice();
  } else if (entry.method === 8) {
    out = inflateExact(stored, entry.size);
  } else {
    throw new ZipError('unsupportedMethod', 'This section uses an unsupported compression method.');
  }
  if (checkCrc && crc32(out) !== entry.crc) throw new ZipError('checksum', 'The section does not match its checksum.');
  return out;
}
