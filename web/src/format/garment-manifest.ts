// garment.json: the list of a garment file's pieces, read strictly and then
// normalised, and written with its keys in a fixed order.

import { defineOwn, isPlainRecord } from './json-text';
import {
  GARMENT_FORMAT,
  GARMENT_VERSION,
  MAX_GARMENT_PIECES,
  type GarmentManifest,
  type GarmentManifestPiece,
} from './garment-types';

export const GARMENT_JSON = 'garment.json';
const TEXT_LIMIT = 200;
const PIECE_KEY = /^[a-z0-9][a-z0-9_-]{0,63}$/;

export const isPieceKey = (key: unknown): key is string => typeof key === 'string' && PIECE_KEY.test(key);

/** The folder of a piece after the first. */
export const pieceFolder = (key: string): string => `pieces/${key}/`;

/** A garment.json that cannot be used; the message says which rule it breaks. */
export class GarmentManifestError extends Error {
  override readonly name = 'GarmentManifestError';
}

/** A free-form record copied key by key as own properties, so "__proto__" stays a plain key. */
export function copyOwnRecord(record: Record<string, unknown>): Record<string, unknown> {
  const out: Record<string, unknown> = {};
  for (const key of Object.keys(record)) defineOwn(out, key, record[key]);
  return out;
}

const cut = (text: string) => text.slice(0, TEXT_LIMIT);

export function readGarmentManifest(bytes: Uint8Array): { manifest: GarmentManifest; newerVersion: boolean } {
  let json: unknown;
  try {
    json = JSON.parse(new TextDecoder('utf-8', { fatal: true }).decode(bytes));
  } catch {
    throw new GarmentManifestError('garment.json is not valid JSON');
  }
  if (!isPlainRecord(json)) throw new GarmentManifestError('garment.json is not an object');
  if (json.format !== GARMENT_FORMAT) throw new GarmentManifestError('garment.json has an unknown format');
  const version = json.version;
  if (typeof version !== 'number' || !Number.isInteger(version) || version < 1) {
    throw new GarmentManifestError('garment.json has no version');
  }
  const listed = json.pieces;
  if (!Array.isArray(listed) || listed.length < 1 || listed.length > MAX_GARMENT_PIECES) {
    throw new GarmentManifestError('garment.json lists no pieces');
  }
  const seen = new Set<string>();
  const pieces: GarmentManifestPiece[] = listed.map((item: unknown) => {
    if (!isPlainRecord(item) || !isPieceKey(item.key) || seen.has(item.key)) {
      throw new GarmentManifestError('garment.json has a bad piece key');
    }
    seen.add(item.key);
    const piece: GarmentManifestPiece = { key: item.key, name: typeof item.name === 'string' ? cut(item.name) : item.key };
    if (item.damaged === true) piece.damaged = true;
    return piece;
  });
  const id = typeof json.id === 'string' && json.id !== '' ? cut(json.id) : 'garment';
  const active = json.activePiece;
  const manifest: GarmentManifest = {
    format: GARMENT_FORMAT,
    version,
    id,
    title: typeof json.title === 'string' ? cut(json.title) : '',
    activePiece: typeof active === 'string' && seen.has(active) ? active : pieces[0]!.key,
    pieces,
    extensions: isPlainRecord(json.extensions) ? copyOwnRecord(json.extensions) : {},
  };
  return { manifest, newerVersion: version > GARMENT_VERSION };
}

/** The text of garment.json: two-space indentation, a final line feed. */
export function garmentManifestBytes(manifest: Omit<GarmentManifest, 'format' | 'version'>): Uint8Array {
  const ordered = {
    format: GARMENT_FORMAT,
    version: GARMENT_VERSION,
    id: manifest.id,
    title: manifest.title,
    activePiece: manifest.activePiece,
    pieces: manifest.pieces.map((p) => (p.damaged ? { key: p.key, name: p.name, damaged: true } : { key: p.key, name: p.name })),
    extensions: manifest.extensions,
  };
  return new TextEncoder().encode(`${JSON.stringify(ordered, null, 2)}\n`);
}

/** The pattern.json paths of the pieces after the first, for a manifest that can be read; none otherwise. */
export function piecePatternPaths(garmentJson: Uint8Array): string[] {
  try {
    return readGarmentManifest(garmentJson).manifest.pieces.slice(1).map((p) => `${pieceFolder(p.key)}pattern.json`);
  } catch {
    return [];
  }
}
