// A garment tab's pieces: built from a made garment or from a garment file that
// was read, and turned back into what the garment file writer takes.

import { ChartDocument, type Pattern } from '../core';
// The garment file's constants from their own small module: the format's front door would bring the
// archive writer and its compressor into the boot script.
import { GARMENT_FORMAT, GARMENT_VERSION, type GarmentDocument, type GarmentPieceInput, type GarmentReadPiece, type GarmentReadResult } from '../format/garment-types';
import type { GarmentRecord, GarmentTabPiece, TabGarment } from '../garment/garment-record';
import { patternCopy, patternSnapshot } from './pattern-copy';
import { isChartTab, type TabsSnapshot } from './tabs';

/** The assets and carried-over entries of a piece after the first (the first piece's are the tab's own). */
export interface PieceParts {
  assets: Map<string, Uint8Array>;
  extraEntries: Map<string, Uint8Array>;
}

export interface OpenedGarment {
  garment: TabGarment;
  /** The document of the active piece: the one the tab shows. */
  activeDoc: ChartDocument;
  parts: Map<string, PieceParts>;
  assets: Map<string, Uint8Array>;
  extraEntries: Map<string, Uint8Array>;
}

const copied = (entries: ReadonlyMap<string, Uint8Array> | undefined) =>
  new Map([...(entries ?? [])].map(([name, bytes]) => [name, bytes.slice()]));

/**
 * The tab garment for a made garment: every piece gets its own document; the
 * active piece uses `activeDoc`, the document the tab shows.
 */
export function garmentOfRecord(record: GarmentRecord, activeDoc: ChartDocument, title: string): OpenedGarment {
  const active = record.pieces.some((p) => p.key === record.activePiece) ? record.activePiece : (record.pieces[0]?.key ?? '');
  const parts = new Map<string, PieceParts>();
  record.pieces.slice(1).forEach((p) => parts.set(p.key, { assets: copied(p.assets), extraEntries: copied(p.extraEntries) }));
  return {
    garment: {
      id: record.id,
      title: record.title ?? title,
      active,
      extensions: { ...record.extensions },
      pieces: record.pieces.map((piece) => ({
        key: piece.key,
        name: piece.name,
        status: 'ok' as const,
        doc: piece.key === active ? activeDoc : new ChartDocument(piece.pattern),
      })),
    },
    activeDoc,
    parts,
    assets: copied(record.pieces[0]?.assets),
    extraEntries: copied(record.pieces[0]?.extraEntries),
  };
}

/**
 * The tab garment for a garment file that was read. `rootPattern` is the first
 * piece's chart (the reader's chart); a damaged active piece gives way to the first.
 */
export function garmentOfRead(read: GarmentReadResult, rootPattern: Pattern, readOnly: boolean): OpenedGarment {
  const parts = new Map<string, PieceParts>();
  let assets = new Map<string, Uint8Array>();
  let extraEntries = new Map<string, Uint8Array>();
  const pieces: GarmentTabPiece[] = read.pieces.map((piece, i) => {
    if (piece.status === 'damaged') {
      return { key: piece.key, name: piece.name, status: 'damaged', doc: null, reason: piece.reason, damaged: piece.damaged, raw: piece.raw };
    }
    if (i === 0) {
      assets = piece.assets;
      extraEntries = piece.extraEntries;
    } else parts.set(piece.key, { assets: piece.assets, extraEntries: piece.extraEntries });
    const pattern = i === 0 ? rootPattern : piece.pattern;
    return { key: piece.key, name: piece.name, status: 'ok', doc: new ChartDocument(pattern, { readOnly }) };
  });
  const wanted = pieces.find((p) => p.key === read.manifest.activePiece && p.doc !== null) ?? pieces[0]!;
  return {
    garment: {
      id: read.manifest.id,
      title: read.manifest.title,
      active: wanted.key,
      extensions: read.manifest.extensions,
      pieces,
    },
    activeDoc: wanted.doc!,
    parts,
    assets,
    extraEntries,
  };
}

/** The documents of a garment's loaded pieces, in piece order. */
export const garmentDocs = (garment: TabGarment): ChartDocument[] =>
  garment.pieces.flatMap((p) => (p.doc ? [p.doc] : []));

/**
 * What the writer takes for the garment as it stands: `rootPattern` is the
 * first piece's snapshot (stamped by the caller); other changed pieces are
 * stamped with `updatedAt`.
 */
export function garmentWriteInput(
  garment: TabGarment,
  rootPattern: Pattern,
  root: PieceParts,
  parts: ReadonlyMap<string, PieceParts>,
  updatedAt: string | null,
): Omit<GarmentDocument, 'thumbnail'> {
  const pieces: GarmentPieceInput[] = garment.pieces.map((piece, i) => {
    if (piece.status === 'damaged') return { key: piece.key, name: piece.name, damaged: piece.damaged, raw: piece.raw };
    const own = i === 0 ? root : (parts.get(piece.key) ?? { assets: new Map(), extraEntries: new Map() });
    let pattern = rootPattern;
    if (i > 0) {
      pattern = patternSnapshot(piece.doc.pattern);
      if (updatedAt && piece.doc.dirty) pattern.meta.updatedAt = updatedAt;
    }
    return { key: piece.key, name: piece.name, pattern, assets: own.assets, extraEntries: own.extraEntries };
  });
  return { id: garment.id, title: garment.title, activePiece: garment.active, extensions: garment.extensions, pieces };
}

/**
 * A garment tab as a read garment with its own copies of every piece, for a
 * duplicate that owns its charts; `partsOf` gives each readable piece's
 * assets and entries as the copy should carry them.
 */
export function garmentCopy(garment: TabGarment, partsOf: (key: string, index: number) => PieceParts, id: string): GarmentReadResult {
  const pieces: GarmentReadPiece[] = garment.pieces.map((piece, i) => {
    if (piece.status === 'damaged') {
      return { status: 'damaged', key: piece.key, name: piece.name, damaged: new Map(piece.damaged), raw: piece.raw && new Map(piece.raw), reason: piece.reason };
    }
    const { assets, extraEntries } = partsOf(piece.key, i);
    const pattern = patternCopy(piece.doc.pattern);
    return { status: 'ok', key: piece.key, name: piece.name, pattern, assets, extraEntries, readOnly: false, fileFormatVersion: 1, warnings: [] };
  });
  const listed = garment.pieces.map((p) => (p.status === 'damaged' ? { key: p.key, name: p.name, damaged: true as const } : { key: p.key, name: p.name }));
  return {
    manifest: { format: GARMENT_FORMAT, version: GARMENT_VERSION, id, title: garment.title, activePiece: garment.active, pieces: listed, extensions: { ...garment.extensions } },
    pieces,
    newerVersion: false,
  };
}
