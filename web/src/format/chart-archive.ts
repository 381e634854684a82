// The chart file: a ZIP archive holding pattern.json, an optional thumbnail,
// the chart's assets and entries carried over from the file that was opened.

import { zipSync, type ZipOptions } from 'fflate';
import { damagedEntryError, isEncryptedFailure, openChartZip, reasonOf } from './archive-open';
import type { Pattern } from '../core';
import { parsePatternJson, patternJsonBytes, type ParseOptions } from './document-codec';
import { isSafeEntryName } from './entry-names';
import type { GarmentReadResult } from './garment-types';
import { FormatError, archiveLimits } from './format-error';
import { defineOwn } from './json-text';
import {
  readArchiveEntry,
  readZipDirectory,
  skippedSectionOf,
  type DirectoryEntry,
  type SkippedSection,
} from './zip-reader';

export interface ChartArchiveParts {
  thumbnail?: Uint8Array | null;
  assets?: ReadonlyMap<string, Uint8Array>;
  extraEntries?: ReadonlyMap<string, Uint8Array>;
}

export interface ChartReadResult {
  pattern: Pattern;
  /** Asset name (without "assets/") → bytes. */
  assets: Map<string, Uint8Array>;
  extraEntries: Map<string, Uint8Array>;
  thumbnail: Uint8Array | null;
  readOnly: boolean;
  hasDroppedEntries: boolean;
  fileFormatVersion: number;
  warnings: string[];
  skippedSections: SkippedSection[];
  /** The garment's manifest and pieces; null for a plain chart file. */
  garment: GarmentReadResult | null;
}

export const PATTERN_JSON = 'pattern.json';
export const THUMBNAIL = 'thumbnail.png';
export const ASSETS = 'assets/';
const FAST_DEFLATE_ABOVE = 4_194_304;

/** pattern.json's deflate level: a fast level for very large charts. */
export const patternJsonLevel = (json: Uint8Array): 1 | 6 => (json.length > FAST_DEFLATE_ABOVE ? 1 : 6);

// ---------------------------------------------------------------------------
// Writing

/** DOS date and time of the chart's `meta.updatedAt` (UTC); 1980-01-01 00:00:00 when unusable. */
export function entryDateTime(updatedAt: unknown): { date: number; time: number } {
  const earliest = { date: (1 << 5) | 1, time: 0 };
  if (typeof updatedAt !== 'string') return earliest;
  // A date-time without a zone is taken as UTC, so the bytes never depend on the machine's zone.
  const zoneless = /T\d{2}:\d{2}(:\d{2}(\.\d+)?)?$/.test(updatedAt);
  const ms = Date.parse(zoneless ? `${updatedAt}Z` : updatedAt);
  if (Number.isNaN(ms)) return earliest;
  const d = new Date(ms);
  const year = d.getUTCFullYear();
  if (year < 1980 || year > 2099) return earliest;
  return {
    date: ((year - 1980) << 9) | ((d.getUTCMonth() + 1) << 5) | d.getUTCDate(),
    time: (d.getUTCHours() << 11) | (d.getUTCMinutes() << 5) | (d.getUTCSeconds() >> 1),
  };
}

export function writeChartArchive(pattern: Pattern, parts: ChartArchiveParts = {}): Uint8Array {
  const json = patternJsonBytes(pattern);
  const files: Record<string, [Uint8Array, ZipOptions]> = Object.create(null);
  const add = (name: string, data: Uint8Array, level: 0 | 1 | 6) => defineOwn(files, name, [data, { level }]);
  add(PATTERN_JSON, json, patternJsonLevel(json));
  if (parts.thumbnail) add(THUMBNAIL, parts.thumbnail, 0);
  for (const [name, data] of parts.assets ?? []) {
    if (!isSafeEntryName(name)) {
      throw new FormatError('INVALID_ENTRY_NAME', `Unsafe asset name ${JSON.stringify(name)}.`);
    }
    add(ASSETS + name, data, 0);
  }
  for (const [name, data] of parts.extraEntries ?? []) {
    const lower = typeof name === 'string' ? name.toLowerCase() : '';
    if (!isSafeEntryName(name) || lower === PATTERN_JSON || lower === THUMBNAIL || name.startsWith(ASSETS)) {
      throw new FormatError('INVALID_ENTRY_NAME', `Unsafe or reserved archive entry ${JSON.stringify(name)}.`);
    }
    add(name, data, 6);
  }
  // fflate dates entries in local time; a fixed date is written and then
  // replaced by the chart's own UTC date in every header.
  const archive = zipSync(files, { mtime: new Date(2000, 0, 1) });
  stampEntries(archive, entryDateTime(pattern.meta?.updatedAt));
  return archive;
}

/** Gives every entry of a freshly written archive the same DOS date and time. */
export function stampEntries(archive: Uint8Array, { date, time }: { date: number; time: number }): void {
  const put16 = (p: number, v: number) => {
    archive[p] = v & 0xff;
    archive[p + 1] = v >>> 8;
  };
  const { entries } = readZipDirectory(archive, 65535, Number.MAX_SAFE_INTEGER);
  for (const e of entries) {
    put16(e.localOffset + 10, time);
    put16(e.localOffset + 12, date);
    put16(e.offset + 12, time);
    put16(e.offset + 14, date);
  }
}

// ---------------------------------------------------------------------------
// Reading

export const sectionWarning = (s: SkippedSection) => `skipped: ${s.type} at offset ${s.offset}, ${s.size} bytes`;
const preservedWarning = (n: number) =>
  n === 1 ? 'Preserved 1 unknown archive entry.' : `Preserved ${n} unknown archive entries.`;

export function decodePatternText(bytes: Uint8Array): string {
  try {
    return new TextDecoder('utf-8', { fatal: true }).decode(bytes);
  } catch {
    throw new FormatError('INVALID_JSON', 'pattern.json is not valid UTF-8.');
  }
}

export function readChartArchive(bytes: Uint8Array, options: ParseOptions = {}): ChartReadResult {
  const { entries, skippedSections: directorySections } = openChartZip(bytes);
  const patternEntries = entries.filter((e) => e.name.toLowerCase() === PATTERN_JSON);
  if (patternEntries.length === 0) throw new FormatError('MISSING_PATTERN_JSON', 'The archive has no pattern.json.');
  if (patternEntries.length > 1) {
    throw new FormatError(
      'CORRUPT_ARCHIVE',
      'The archive contains more than one pattern.json; the chart cannot be verified.',
    );
  }
  const patternEntry = patternEntries[0];
  if (patternEntry.size > archiveLimits.maxPatternJsonBytes) {
    throw new FormatError('TOO_LARGE', 'pattern.json exceeds the safe import size limit.');
  }
  let patternBytes: Uint8Array;
  try {
    patternBytes = readArchiveEntry(bytes, patternEntry, archiveLimits.maxPatternJsonBytes);
  } catch (err) {
    throw damagedEntryError(patternEntry.name, 'pattern.json', err);
  }
  const parsed = parsePatternJson(decodePatternText(patternBytes), options);
  const warnings = parsed.warnings;
  const skippedSections = parsed.skippedSections;
  const skip = (s: SkippedSection) => {
    skippedSections.push(s);
    warnings.push(sectionWarning(s));
  };
  directorySections.forEach(skip);

  const result: ChartReadResult = {
    pattern: parsed.pattern,
    assets: new Map(),
    extraEntries: new Map(),
    thumbnail: null,
    readOnly: false,
    hasDroppedEntries: parsed.hasDroppedEntries,
    fileFormatVersion: parsed.fileFormatVersion,
    warnings,
    skippedSections,
    garment: null,
  };
  const drop = (entry: DirectoryEntry, reason: string) => {
    skip(skippedSectionOf(bytes, entry, `${reason}: ${entry.name}`));
    result.hasDroppedEntries = true;
  };
  const archiveFailure = (err: unknown) =>
    new FormatError('CORRUPT_ARCHIVE', `The file is damaged or unsupported: archive: ${reasonOf(err)}`, { cause: err });
  const hasGarment = entries.some((e) => e.name.toLowerCase() === 'garment.json');

  let total = patternEntry.size;
  const taken = new Set<string>([PATTERN_JSON]);
  let thumbnailTaken = false;
  for (const entry of entries) {
    if (entry === patternEntry) continue;
    const name = entry.name;
    if (name.endsWith('/')) {
      try {
        readArchiveEntry(bytes, entry, 0);
      } catch (err) {
        if (isEncryptedFailure(err)) throw archiveFailure(err);
        drop(entry, 'unreadable or non-empty directory record');
      }
      continue;
    }
    if (!isSafeEntryName(name)) {
      drop(entry, 'unsafe archive entry name');
      continue;
    }
    const isThumbnail = name.toLowerCase() === THUMBNAIL;
    if (isThumbnail ? thumbnailTaken : taken.has(name)) {
      drop(entry, 'duplicate optional archive entry');
      continue;
    }
    let data: Uint8Array;
    try {
      data = readArchiveEntry(bytes, entry, Math.min(archiveLimits.maxEntryBytes, archiveLimits.maxTotalBytes - total));
    } catch (err) {
      if (isEncryptedFailure(err)) throw archiveFailure(err);
      if (hasGarment && name.startsWith('pieces/')) {
        throw damagedEntryError(name, JSON.stringify(name), err);
      }
      drop(entry, `unreadable optional archive section (${reasonOf(err)})`);
      continue;
    }
    total += data.length;
    taken.add(name);
    if (isThumbnail) {
      thumbnailTaken = true;
      result.thumbnail = data;
    } else if (name.startsWith(ASSETS)) {
      result.assets.set(name.slice(ASSETS.length), data);
    } else {
      result.extraEntries.set(name, data);
      skip(skippedSectionOf(bytes, entry, `unknown archive section (preserved): ${name}`));
    }
  }
  if (result.extraEntries.size > 0) warnings.push(preservedWarning(result.extraEntries.size));
  result.readOnly = parsed.readOnly || result.hasDroppedEntries;
  return result;
}

/** A chart from entries that were already unpacked (by the lenient archive reader). */
export function chartFromEntries(
  files: ReadonlyMap<string, Uint8Array>,
  unverified: boolean,
  options: ParseOptions = {},
): ChartReadResult {
  const names = [...files.keys()];
  const patternNames = names.filter((n) => n.toLowerCase() === PATTERN_JSON);
  if (patternNames.length > 1) {
    throw new FormatError('CORRUPT_ARCHIVE', 'The archive contains more than one pattern.json.');
  }
  const patternName = files.has(PATTERN_JSON) ? PATTERN_JSON : patternNames[0];
  if (patternName === undefined) throw new FormatError('MISSING_PATTERN_JSON', 'The archive has no pattern.json.');
  const parsed = parsePatternJson(decodePatternText(files.get(patternName)!), options);
  const warnings = parsed.warnings;
  if (unverified) warnings.push("Could not verify this file's checksums.");
  const thumbnailNames = names.filter((n) => n.toLowerCase() === THUMBNAIL);
  const thumbnailName = files.has(THUMBNAIL) ? THUMBNAIL : thumbnailNames[0];
  const result: ChartReadResult = {
    pattern: parsed.pattern,
    assets: new Map(),
    extraEntries: new Map(),
    thumbnail: thumbnailName === undefined ? null : files.get(thumbnailName)!,
    readOnly: false,
    hasDroppedEntries: parsed.hasDroppedEntries || thumbnailNames.length > 1,
    fileFormatVersion: parsed.fileFormatVersion,
    warnings,
    skippedSections: parsed.skippedSections,
    garment: null,
  };
  for (const [name, data] of files) {
    if (name === patternName || name === thumbnailName || thumbnailNames.includes(name)) continue;
    if (name.startsWith(ASSETS)) {
      const rest = name.slice(ASSETS.length);
      if (isSafeEntryName(rest)) result.assets.set(rest, data);
      else {
        warnings.push(`Skipped asset with unsafe name ${JSON.stringify(rest)}.`);
        if (!name.endsWith('/')) result.hasDroppedEntries = true;
      }
    } else if (isSafeEntryName(name)) {
      result.extraEntries.set(name, data);
    } else {
      warnings.push(`Skipped archive entry with unsafe name ${JSON.stringify(name)}.`);
      if (!name.endsWith('/')) result.hasDroppedEntries = true;
    }
  }
  if (result.extraEntries.size > 0) warnings.push(preservedWarning(result.extraEntries.size));
  result.readOnly = parsed.readOnly || result.hasDroppedEntries;
  return result;
}
