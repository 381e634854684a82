// Reading a chart file that may be a garment: the first piece as the chart,
// the other pieces beside it. Damage confined to a later piece opens that piece
// as damaged and keeps its stored entries for writing back unchanged.

import { readAllArchiveEntries, type ArchiveEntries } from './archive-entries';
import {
  ASSETS,
  PATTERN_JSON,
  THUMBNAIL,
  chartFromEntries,
  decodePatternText,
  readChartArchive,
  sectionWarning,
  type ChartReadResult,
} from './chart-archive';
import { MAX_EDITABLE_DEPTH, parsePatternJson, type ParseOptions } from './document-codec';
import { isSafeEntryName } from './entry-names';
import { FormatError } from './format-error';
import { exceedsJsonDepth } from './json-depth';
import { GARMENT_JSON, pieceFolder, piecePatternPaths, readGarmentManifest } from './garment-manifest';
import type { GarmentManifest, GarmentReadPiece } from './garment-types';
import { copyRawEntries } from './zip-raw-entries';
import { readZipDirectory } from './zip-reader';

const PIECES = 'pieces/';

/** Yes when the bytes are a ZIP archive whose directory lists garment.json (in any case). */
export function isGarmentFile(bytes: Uint8Array): boolean {
  if (bytes.length < 4 || bytes[0] !== 0x50 || bytes[1] !== 0x4b) return false;
  try {
    const { entries } = readZipDirectory(bytes, 65535, Number.MAX_SAFE_INTEGER);
    return entries.some((e) => e.name.toLowerCase() === GARMENT_JSON);
  } catch {
    return false;
  }
}

const checksumError = (name: string) =>
  new FormatError('CORRUPT_ARCHIVE', `The file is damaged: ${name} does not match its checksum.`);

/** The chart file reader: a plain chart, or a garment with its first piece as the chart. */
export function readChartFile(bytes: Uint8Array, options: ParseOptions = {}): ChartReadResult {
  if (!isGarmentFile(bytes)) return readChartArchive(bytes, options);
  const read = readAllArchiveEntries(bytes, null, true, piecePatternPaths);
  const garmentNames = [...read.files.keys(), ...read.undecodable].filter((n) => n.toLowerCase() === GARMENT_JSON);
  if (garmentNames.length === 0) return readChartArchive(bytes, options);

  const bad = [...read.mismatched, ...read.undecodable];
  const rootBad = bad.find((n) => n.toLowerCase() === PATTERN_JSON || n.toLowerCase() === GARMENT_JSON);
  if (rootBad !== undefined) throw checksumError(rootBad);

  const manifestName = read.files.has(GARMENT_JSON) ? GARMENT_JSON : garmentNames[0]!;
  let manifest: GarmentManifest;
  let newerVersion: boolean;
  try {
    ({ manifest, newerVersion } = readGarmentManifest(read.files.get(manifestName)!));
  } catch (err) {
    if (bad.length > 0) throw checksumError(bad[0]!);
    return viewOnlyWithoutManifest(read, err, options);
  }
  return readGarment(bytes, read, bad, garmentNames.length, manifest, newerVersion, options);
}

function addSkipped(result: ChartReadResult, read: ArchiveEntries): void {
  for (const section of read.skippedSections) {
    result.skippedSections.push(section);
    result.warnings.push(sectionWarning(section));
  }
}

function viewOnlyWithoutManifest(read: ArchiveEntries, err: unknown, options: ParseOptions): ChartReadResult {
  const result = chartFromEntries(read.files, false, options);
  result.warnings.push(`Opened view-only: ${err instanceof Error ? err.message : String(err)}.`);
  if (read.dropped.length > 0) result.hasDroppedEntries = true;
  addSkipped(result, read);
  result.readOnly = true;
  return result;
}

/** The key of the piece folder a name lies in, or null outside "pieces/". */
function folderKeyOf(name: string): string | null {
  if (!name.startsWith(PIECES)) return null;
  const slash = name.indexOf('/', PIECES.length);
  return slash < 0 ? null : name.slice(PIECES.length, slash);
}

function readGarment(
  bytes: Uint8Array,
  read: ArchiveEntries,
  bad: readonly string[],
  garmentNameCount: number,
  manifest: GarmentManifest,
  newerVersion: boolean,
  options: ParseOptions,
): ChartReadResult {
  const laterKeys = new Set(manifest.pieces.slice(1).map((p) => p.key));
  const listedKeys = new Set(manifest.pieces.map((p) => p.key));
  const badSet = new Set(bad);

  // Sort every name: the root's, or a later piece's (relative to its folder).
  const rootFiles = new Map<string, Uint8Array>();
  const pieceFiles = new Map<string, Map<string, Uint8Array>>(manifest.pieces.slice(1).map((p) => [p.key, new Map()]));
  const pieceNames = new Map<string, string[]>(manifest.pieces.slice(1).map((p) => [p.key, []]));
  const pieceBad = new Set<string>();
  const rootBad: string[] = [];
  for (const name of [...read.files.keys(), ...read.undecodable, ...read.dropped]) {
    const key = folderKeyOf(name);
    if (key !== null && laterKeys.has(key)) {
      pieceNames.get(key)!.push(name.slice(pieceFolder(key).length));
      const data = read.files.get(name);
      if (data !== undefined) pieceFiles.get(key)!.set(name.slice(pieceFolder(key).length), data);
      if (badSet.has(name)) pieceBad.add(key);
      continue;
    }
    if (badSet.has(name)) {
      if (key !== null && !listedKeys.has(key)) throw checksumError(name);
      rootBad.push(name);
    }
    const data = read.files.get(name);
    if (data !== undefined) rootFiles.set(name, data);
  }

  const result = chartFromEntries(rootFiles, false, options);
  for (const name of rootBad) {
    if (name.toLowerCase() === THUMBNAIL) result.thumbnail = null;
    else if (name.startsWith(ASSETS)) result.assets.delete(name.slice(ASSETS.length));
    else result.extraEntries.delete(name);
  }
  const anyUnsafe = [...read.files.keys(), ...read.undecodable, ...read.dropped].some((n) => !isSafeEntryName(n) && !n.endsWith('/'));
  if (read.dropped.length > 0 || garmentNameCount > 1 || rootBad.length > 0 || anyUnsafe) result.hasDroppedEntries = true;
  addSkipped(result, read);
  const preservedAt = result.warnings.findIndex((w) => w.startsWith('Preserved '));
  if (preservedAt >= 0) result.warnings.splice(preservedAt, 1);

  let viewOnly = result.readOnly || result.hasDroppedEntries || newerVersion;
  // What could not be written again is never offered for editing.
  if (exceedsJsonDepth(manifest.extensions, MAX_EDITABLE_DEPTH)) {
    viewOnly = true;
    result.warnings.push(`garment.json is nested more than ${MAX_EDITABLE_DEPTH} levels deep; opened view-only.`);
  }
  let rawCopyFailed = false;
  const first = manifest.pieces[0]!;
  const pieces: GarmentReadPiece[] = [
    {
      status: 'ok',
      key: first.key,
      name: first.name,
      pattern: result.pattern,
      assets: result.assets,
      extraEntries: result.extraEntries,
      readOnly: result.readOnly,
      fileFormatVersion: result.fileFormatVersion,
      warnings: [],
    },
  ];
  for (const entry of manifest.pieces.slice(1)) {
    const files = pieceFiles.get(entry.key)!;
    const damagedAs = (reason: string): GarmentReadPiece => {
      const names = pieceNames.get(entry.key)!.map((n) => pieceFolder(entry.key) + n);
      const copied = copyRawEntries(bytes, names);
      if (copied === null) rawCopyFailed = true;
      const raw = copied && new Map([...copied].map(([name, rawEntry]) => [name.slice(pieceFolder(entry.key).length), rawEntry]));
      return { status: 'damaged', key: entry.key, name: entry.name, damaged: new Map(files), raw, reason };
    };
    const patternNames = [...pieceNames.get(entry.key)!].filter((n) => n.toLowerCase() === PATTERN_JSON);
    if (entry.damaged) pieces.push(damagedAs('marked damaged when it was saved'));
    else if (pieceBad.has(entry.key)) pieces.push(damagedAs('does not match its checksum'));
    else if (patternNames.length !== 1 || !files.has(patternNames[0]!)) pieces.push(damagedAs('missing or duplicate pattern.json'));
    else {
      try {
        const parsed = parsePatternJson(decodePatternText(files.get(patternNames[0]!)!), options);
        const assets = new Map<string, Uint8Array>();
        const extraEntries = new Map<string, Uint8Array>();
        for (const [name, data] of files) {
          if (name === patternNames[0]) continue;
          if (name.startsWith(ASSETS)) {
            if (isSafeEntryName(name.slice(ASSETS.length))) assets.set(name.slice(ASSETS.length), data);
          } else if (isSafeEntryName(name)) extraEntries.set(name, data);
        }
        result.warnings.push(...parsed.warnings);
        for (const section of parsed.skippedSections) result.skippedSections.push(section);
        if (parsed.readOnly || parsed.hasDroppedEntries) {
          viewOnly = true;
          if (parsed.hasDroppedEntries) result.hasDroppedEntries = true;
        }
        pieces.push({
          status: 'ok',
          key: entry.key,
          name: entry.name,
          pattern: parsed.pattern,
          assets,
          extraEntries,
          readOnly: parsed.readOnly,
          fileFormatVersion: parsed.fileFormatVersion,
          warnings: parsed.warnings,
        });
      } catch (err) {
        pieces.push(damagedAs(err instanceof FormatError ? err.code : 'INVALID_JSON'));
      }
    }
  }

  const damagedCount = pieces.filter((p) => p.status === 'damaged').length;
  if (damagedCount === 1) result.warnings.push('1 piece could not be read and was kept as it was.');
  else if (damagedCount > 1) result.warnings.push(`${damagedCount} pieces could not be read and were kept as they were.`);
  if (newerVersion) result.warnings.push(`Garment from a newer version (${manifest.version}); opened view-only.`);
  if (rawCopyFailed) {
    viewOnly = true;
    result.warnings.push('A damaged piece cannot be copied exactly; opened view-only so no save can lose it.');
  }
  result.readOnly = viewOnly;
  result.garment = { manifest, pieces, newerVersion };
  return result;
}
