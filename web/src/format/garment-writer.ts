// Writing a garment file: the first piece at the root exactly as a plain chart
// file, the others in their own folders, garment.json, and last the stored
// entries of pieces that could not be read, copied unchanged.

import { zipSync, type ZipOptions } from 'fflate';
import { ASSETS, PATTERN_JSON, THUMBNAIL, entryDateTime, patternJsonLevel, stampEntries } from './chart-archive';
import { patternJsonBytes } from './document-codec';
import { isSafeEntryName } from './entry-names';
import { FormatError } from './format-error';
import { GARMENT_JSON, garmentManifestBytes, isPieceKey, pieceFolder } from './garment-manifest';
import {
  MAX_GARMENT_PIECES,
  isDamagedPieceInput,
  type GarmentDocument,
  type GarmentPieceInput,
  type ReadablePieceInput,
} from './garment-types';
import { defineOwn } from './json-text';
import { appendRawZipEntries, type RawEntry } from './zip-raw-entries';

const PIECES = 'pieces/';
const quoted = (name: string) => JSON.stringify(name);

function checkPieces(doc: GarmentDocument): void {
  const { pieces } = doc;
  if (pieces.length === 0) throw new FormatError('INVALID_PATTERN', 'A garment needs at least one piece.');
  if (pieces.length > MAX_GARMENT_PIECES) throw new FormatError('INVALID_PATTERN', 'A garment has at most 64 pieces.');
  if (isDamagedPieceInput(pieces[0]!)) {
    throw new FormatError('INVALID_PATTERN', 'The first piece of a garment must be readable (older builds open it).');
  }
  const keys = new Set<string>();
  for (const piece of pieces) {
    if (!isPieceKey(piece.key)) throw new FormatError('INVALID_ENTRY_NAME', `Unsafe piece key ${quoted(String(piece.key))}.`);
    if (keys.has(piece.key)) throw new FormatError('INVALID_PATTERN', `Two pieces share the key ${quoted(piece.key)}.`);
    keys.add(piece.key);
  }
  if (!keys.has(doc.activePiece)) throw new FormatError('INVALID_PATTERN', 'The piece in front is not one of the pieces.');
}

const isReservedAtRoot = (name: string): boolean => {
  const lower = name.toLowerCase();
  return lower === PATTERN_JSON || lower === THUMBNAIL || lower === GARMENT_JSON || name.startsWith(ASSETS) || name.startsWith(PIECES);
};

export function writeGarmentArchive(doc: GarmentDocument): Uint8Array {
  checkPieces(doc);
  const files: Record<string, [Uint8Array, ZipOptions]> = Object.create(null);
  const add = (name: string, data: Uint8Array, level: 0 | 1 | 6) => defineOwn(files, name, [data, { level }]);
  const raws: { name: string; raw: RawEntry }[] = [];
  const [first, ...others] = doc.pieces as [ReadablePieceInput, ...GarmentPieceInput[]];
  const otherKeys = new Set(others.map((p) => p.key));

  const addChart = (piece: ReadablePieceInput, prefix: string) => {
    const json = patternJsonBytes(piece.pattern);
    add(prefix + PATTERN_JSON, json, patternJsonLevel(json));
    for (const [name, data] of piece.assets ?? []) {
      if (!isSafeEntryName(name)) throw new FormatError('INVALID_ENTRY_NAME', `Unsafe asset name ${quoted(name)}.`);
      add(prefix + ASSETS + name, data, 0);
    }
  };
  const unsafeOrReserved = (name: string) =>
    new FormatError('INVALID_ENTRY_NAME', `Unsafe or reserved archive entry ${quoted(name)}.`);
  const unsafe = (name: string) => new FormatError('INVALID_ENTRY_NAME', `Unsafe archive entry ${quoted(name)}.`);

  addChart(first, '');
  for (const [name, data] of first.extraEntries ?? []) {
    if (typeof name === 'string' && name.toLowerCase() === GARMENT_JSON) continue;
    if (typeof name === 'string' && name.startsWith(PIECES)) {
      const key = name.slice(PIECES.length).split('/')[0]!;
      if (otherKeys.has(key)) continue;
      if (!isSafeEntryName(name)) throw unsafe(name);
      add(name, data, 6);
      continue;
    }
    if (!isSafeEntryName(name) || isReservedAtRoot(name)) throw unsafeOrReserved(String(name));
    add(name, data, 6);
  }
  if (doc.thumbnail) add(THUMBNAIL, doc.thumbnail, 0);

  for (const piece of others) {
    const prefix = pieceFolder(piece.key);
    if (isDamagedPieceInput(piece)) {
      const raw = piece.raw ?? new Map<string, RawEntry>();
      for (const name of [...raw.keys(), ...piece.damaged.keys()]) if (!isSafeEntryName(name)) throw unsafe(String(name));
      for (const [name, entry] of raw) raws.push({ name: prefix + name, raw: entry });
      for (const [name, data] of piece.damaged) if (!raw.has(name)) add(prefix + name, data, 6);
      continue;
    }
    addChart(piece, prefix);
    for (const [name, data] of piece.extraEntries ?? []) {
      if (!isSafeEntryName(name) || name.toLowerCase() === PATTERN_JSON || name.startsWith(ASSETS)) {
        throw unsafeOrReserved(String(name));
      }
      add(prefix + name, data, 6);
    }
  }

  try {
    add(
      GARMENT_JSON,
      garmentManifestBytes({
        id: doc.id,
        title: doc.title,
        activePiece: doc.activePiece,
        pieces: doc.pieces.map((p) => (isDamagedPieceInput(p) ? { key: p.key, name: p.name, damaged: true } : { key: p.key, name: p.name })),
        extensions: doc.extensions,
      }),
      6,
    );
    const archive = zipSync(files, { mtime: new Date(2000, 0, 1) });
    stampEntries(archive, entryDateTime(first.pattern.meta?.updatedAt));
    return appendRawZipEntries(archive, raws);
  } catch (err) {
    const reason = err instanceof Error && err.message ? err.message : String(err);
    throw new FormatError('INVALID_PATTERN', `The garment could not be written whole: ${reason}`, { cause: err });
  }
}
