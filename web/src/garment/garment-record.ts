// The garment a chart tab holds: every piece of a made garment, the piece in
// front and the garment's own extension records. The pattern maker checks its
// record with `garmentRecordProblem` and hands it to the document manager's
// `createChart({ pattern: <the active piece's chart>, baseName, numbered: false,
// garment })`, which answers the new tab's id (null when refused); the manager
// keeps the garment while the tab is open and writes every piece on save.

import type { ChartDocument } from '../core';
// Constants and the key check from their own modules, not the format's front door (it would bring the
// archive writer into the boot script).
import { MAX_GARMENT_PIECES, type ReadablePieceInput } from '../format/garment-types';
import { isPieceKey } from '../format/garment-manifest';
import type { RawEntry } from '../format/zip-raw-entries';

/** The pattern maker's record in a garment's extensions. */
export interface GarmentMakerExtension {
  garmentId: string;
  size: string;
  setId?: string;
  /** Number of pieces combined, for a garment combined from separate files. */
  combinedFrom?: number;
}

export const GARMENT_MAKER_EXTENSION = 'quillora.patternMaker';

/** One piece as the pattern maker makes it: its key, name, chart and optional assets and carried-over entries. */
export type GarmentRecordPiece = ReadablePieceInput;

/** What `createChart` takes to create a garment file (with the active piece's chart as its `pattern`). */
export interface GarmentRecord {
  /** A new chart id. */
  id: string;
  /** Key of the piece in front. */
  activePiece: string;
  /** In draft order. */
  pieces: readonly GarmentRecordPiece[];
  extensions: { [GARMENT_MAKER_EXTENSION]?: GarmentMakerExtension } & Record<string, unknown>;
  /** The garment's title; the tab's name when absent. */
  title?: string;
}

/** A piece of an open garment tab: loaded with its document, or damaged and carried unread. */
export type GarmentTabPiece =
  | {
      key: string;
      name: string;
      status: 'ok';
      doc: ChartDocument;
    }
  | {
      key: string;
      name: string;
      status: 'damaged';
      doc: null;
      reason: string;
      /** Decoded entries (names inside the piece's folder). */
      damaged: ReadonlyMap<string, Uint8Array>;
      /** The stored entries, written back unchanged. */
      raw: ReadonlyMap<string, RawEntry> | null;
    };

/** The `garment` of a chart tab. */
export interface TabGarment {
  id: string;
  title: string;
  pieces: readonly GarmentTabPiece[];
  /** Key of the active piece. */
  active: string;
  extensions: Record<string, unknown>;
}

/** Pieces whose chart is loaded, in order. */
export const loadedPieces = (garment: TabGarment): GarmentTabPiece[] => garment.pieces.filter((p) => p.doc !== null);

/**
 * Why a garment file could not hold this garment, or null when it can: the
 * pattern maker checks this before making a tab, so a garment that could
 * never be saved is refused like a draft error.
 */
export function garmentRecordProblem(record: GarmentRecord): string | null {
  if (record.pieces.length === 0) return 'A garment needs at least one piece.';
  if (record.pieces.length > MAX_GARMENT_PIECES) return `A garment has at most ${MAX_GARMENT_PIECES} pieces.`;
  const keys = new Set<string>();
  for (const piece of record.pieces) {
    if (!isPieceKey(piece.key)) return `Unsafe piece key ${JSON.stringify(String(piece.key))}.`;
    if (keys.has(piece.key)) return `Two pieces share the key ${JSON.stringify(piece.key)}.`;
    keys.add(piece.key);
  }
  if (!keys.has(record.activePiece)) return 'The piece in front is not one of the pieces.';
  return null;
}
