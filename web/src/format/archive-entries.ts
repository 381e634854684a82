// Reading every entry of an archive (garment files), strictly or leniently:
// a lenient read keeps what it can and lists the rest.

import { damagedEntryError, isEncryptedFailure, openChartZip, reasonOf } from './archive-open';
import { crc32 } from './crc32';
import { FormatError, archiveLimits } from './format-error';
import { readArchiveEntry, skippedSectionOf, type DirectoryEntry, type SkippedSection } from './zip-reader';

export interface ArchiveEntries {
  files: Map<string, Uint8Array>;
  mismatched: string[];
  unverified: false;
  undecodable: string[];
  dropped: string[];
  skippedSections: SkippedSection[];
}

const PATTERN = 'pattern.json';
const GARMENT = 'garment.json';

export function readAllArchiveEntries(
  bytes: Uint8Array,
  sizeLimitFor: ((lowerName: string) => number) | null,
  lenient: boolean,
  piecePathsOf: ((garmentJson: Uint8Array) => readonly string[]) | null,
): ArchiveEntries {
  const { entries, skippedSections } = openChartZip(bytes);
  const declared = entries.reduce((sum, e) => sum + e.size, 0);
  if (declared > archiveLimits.maxTotalBytes) {
    throw new FormatError('TOO_LARGE', 'Archive rejected: archive expands beyond the size limit.');
  }
  const essential = new Set<string>([PATTERN, GARMENT]);
  const isEssential = (name: string): boolean => {
    const lower = name.toLowerCase();
    if (lower === PATTERN || lower === GARMENT || essential.has(name)) return true;
    if (!lower.endsWith(PATTERN)) return false;
    const head = name.slice(0, -PATTERN.length);
    return essential.has(head + PATTERN);
  };
  const limitOf = (name: string): number => {
    const lower = name.toLowerCase();
    if (sizeLimitFor) return sizeLimitFor(lower);
    if (piecePathsOf && lower !== GARMENT && isEssential(name)) return archiveLimits.maxPatternJsonBytes;
    return lower === PATTERN ? archiveLimits.maxPatternJsonBytes : archiveLimits.maxEntryBytes;
  };

  let order: DirectoryEntry[] = entries;
  if (piecePathsOf) {
    const garment = entries.filter((e) => e.name.toLowerCase() === GARMENT);
    order = [...garment, ...entries.filter((e) => e.name.toLowerCase() !== GARMENT)];
  }

  const result: ArchiveEntries = {
    files: new Map(),
    mismatched: [],
    unverified: false,
    undecodable: [],
    dropped: [],
    skippedSections: [...skippedSections],
  };
  const drop = (entry: DirectoryEntry, label: string) => {
    result.dropped.push(entry.name);
    result.skippedSections.push(skippedSectionOf(bytes, entry, `${label}: ${entry.name}`));
  };
  const damaged = (entry: DirectoryEntry, err: unknown) => damagedEntryError(entry.name, JSON.stringify(entry.name), err);
  const seen = new Set<string>();

  for (const entry of order) {
    if (entry.name.endsWith('/')) {
      try {
        readArchiveEntry(bytes, entry, 0);
        continue;
      } catch (err) {
        if (!lenient || isEncryptedFailure(err)) throw damaged(entry, err);
        drop(entry, 'unreadable or non-empty directory record');
        continue;
      }
    }
    if (seen.has(entry.name)) throw new FormatError('CORRUPT_ARCHIVE', 'The archive contains duplicate entries.');
    seen.add(entry.name);
    if (entry.size > limitOf(entry.name)) {
      if (!lenient || isEssential(entry.name)) {
        throw new FormatError('TOO_LARGE', 'Archive rejected: archive expands beyond the size limit.');
      }
      drop(entry, 'optional archive section exceeds the safe size limit');
      continue;
    }
    let data: Uint8Array;
    try {
      data = readArchiveEntry(bytes, entry, limitOf(entry.name), false);
    } catch (err) {
      if (!lenient || isEncryptedFailure(err)) throw damaged(entry, err);
      result.undecodable.push(entry.name);
      result.skippedSections.push(skippedSectionOf(bytes, entry, `unreadable archive section: ${entry.name}`));
      continue;
    }
    result.files.set(entry.name, data);
    const matches = crc32(data) === entry.crc;
    if (!matches) {
      result.mismatched.push(entry.name);
      result.skippedSections.push(skippedSectionOf(bytes, entry, `checksum mismatch: ${entry.name}`));
    }
    if (piecePathsOf && matches && entry.name.toLowerCase() === GARMENT) {
      for (const path of piecePathsOf(data)) essential.add(path);
    }
  }
  return result;
}
