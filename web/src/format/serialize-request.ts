// What a chart job asks the serialiser to write, and the walk over every
// chart it carries (the request's own and each garment piece's).

import type { Pattern } from '../core';
import { isDamagedPieceInput, type GarmentDocument } from './garment-types';

export interface SerializeRequest {
  pattern: Pattern;
  thumbnail?: Uint8Array | null;
  /** Draw a new thumbnail instead of keeping the given one. */
  renderThumbnail?: boolean;
  assets?: ReadonlyMap<string, Uint8Array>;
  extraEntries?: ReadonlyMap<string, Uint8Array>;
  /**
   * Writes a garment file instead: every piece, the first at the root. The
   * first piece's chart is `pattern`; the thumbnail is drawn from it.
   */
  garment?: Omit<GarmentDocument, 'thumbnail'>;
}

/** Every piece chart of a request, the request's own chart first. */
export function requestPatterns(request: SerializeRequest): Pattern[] {
  const pieces = request.garment?.pieces ?? [];
  return [request.pattern, ...pieces.flatMap((p) => (isDamagedPieceInput(p) || p.pattern === request.pattern ? [] : [p.pattern]))];
}

/**
 * The request with each of its charts put through `change` once (a piece
 * that is the request's own chart gets the same answer); the rest shared.
 */
export function mapRequestPatterns(request: SerializeRequest, change: (pattern: Pattern) => Pattern): SerializeRequest {
  const own = change(request.pattern);
  const garment = request.garment && {
    ...request.garment,
    pieces: request.garment.pieces.map((p) =>
      isDamagedPieceInput(p) ? p : { ...p, pattern: p.pattern === request.pattern ? own : change(p.pattern) },
    ),
  };
  return { ...request, pattern: own, ...(garment ? { garment } : {}) };
}
