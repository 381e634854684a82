// A garment tab's pieces: built from a made garment or from a garment file read
// from disk, and the active piece switched between them.

import { ChartDocument } from '../core';
import type { GarmentRecord, TabGarment } from '../garment/garment-record';

/**
 * The tab garment for a made garment: every piece gets its own document; the
 * active piece uses `activeDoc`, the document the tab shows.
 */
export function garmentOfRecord(record: GarmentRecord, activeDoc: ChartDocument, title: string): TabGarment {
  const active = record.pieces.some((p) => p.key === record.activePiece) ? record.activePiece : record.pieces[0]?.key ?? '';
  return {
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
  };
}
