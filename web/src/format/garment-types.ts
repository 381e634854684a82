// The shapes of a garment file: what the writer takes and what the reader gives.
// A garment keeps several charts (its pieces) in one chart file.

import type { Pattern } from '../core';
import type { RawEntry } from './zip-raw-entries';

export const GARMENT_FORMAT = 'quillora.garment';
export const GARMENT_VERSION = 1;
export const MAX_GARMENT_PIECES = 64;

export interface ReadablePieceInput {
  key: string;
  name: string;
  pattern: Pattern;
  assets?: ReadonlyMap<string, Uint8Array>;
  extraEntries?: ReadonlyMap<string, Uint8Array>;
}

export interface DamagedPieceInput {
  key: string;
  name: string;
  /** Entry names inside the piece's folder → the bytes that could be decoded. */
  damaged: ReadonlyMap<string, Uint8Array>;
  /** Entry names inside the piece's folder → the stored entry, copied unchanged. */
  raw?: ReadonlyMap<string, RawEntry> | null;
  pattern?: undefined;
}

export type GarmentPieceInput = ReadablePieceInput | DamagedPieceInput;

export interface GarmentDocument {
  id: string;
  title: string;
  activePiece: string;
  extensions: Record<string, unknown>;
  thumbnail?: Uint8Array | null;
  pieces: readonly GarmentPieceInput[];
}

export interface GarmentManifestPiece {
  key: string;
  name: string;
  damaged?: true;
}

export interface GarmentManifest {
  format: string;
  version: number;
  id: string;
  title: string;
  activePiece: string;
  pieces: GarmentManifestPiece[];
  extensions: Record<string, unknown>;
}

export interface ReadGarmentPiece {
  status: 'ok';
  key: string;
  name: string;
  pattern: Pattern;
  assets: Map<string, Uint8Array>;
  extraEntries: Map<string, Uint8Array>;
  readOnly: boolean;
  fileFormatVersion: number;
  warnings: string[];
}

export interface DamagedGarmentPiece {
  status: 'damaged';
  key: string;
  name: string;
  damaged: Map<string, Uint8Array>;
  raw: Map<string, RawEntry> | null;
  reason: string;
}

export type GarmentReadPiece = ReadGarmentPiece | DamagedGarmentPiece;

export interface GarmentReadResult {
  manifest: GarmentManifest;
  pieces: GarmentReadPiece[];
  newerVersion: boolean;
}

export const isDamagedPieceInput = (piece: GarmentPieceInput): piece is DamagedPieceInput =>
  piece.pattern === undefined && (piece as DamagedPieceInput).damaged !== undefined;
