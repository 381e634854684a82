// The two jobs of the serialiser, shared by its worker and by the inline
// fallback so both give the same bytes.

import { writeChartArchive, type ChartReadResult } from './chart-archive';
import { readChartFile } from './garment-reader';
import { isDamagedPieceInput, type GarmentDocument } from './garment-types';
import { writeGarmentArchive } from './garment-writer';
import { renderChartThumbnail } from './chart-thumbnail';
import { unpackedSnapshot, type Pattern } from '../core';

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

export interface SerializeResult {
  bytes: Uint8Array;
  /** The thumbnail written into the file, if any. */
  thumbnail: Uint8Array | null;
}

export function serializeChart(given: SerializeRequest): { result: SerializeResult; drewThumbnail: boolean } {
  const request = { ...given, pattern: unpackedSnapshot(given.pattern) };
  if (given.garment) {
    request.garment = {
      ...given.garment,
      pieces: given.garment.pieces.map((p, i) =>
        isDamagedPieceInput(p) ? p : { ...p, pattern: i === 0 ? request.pattern : unpackedSnapshot(p.pattern) },
      ),
    };
  }
  let thumbnail = request.thumbnail ?? null;
  let drewThumbnail = false;
  if (request.renderThumbnail) {
    const drawn = renderChartThumbnail(request.pattern);
    if (drawn) {
      thumbnail = drawn;
      drewThumbnail = true;
    }
  }
  const bytes = request.garment
    ? writeGarmentArchive({ ...request.garment, thumbnail })
    : writeChartArchive(request.pattern, {
        thumbnail,
        assets: request.assets,
        extraEntries: request.extraEntries,
      });
  return { result: { bytes, thumbnail }, drewThumbnail };
}

export function deserializeChart(bytes: Uint8Array): ChartReadResult {
  return readChartFile(bytes);
}

export type SerializerMessage =
  | { id: number; kind: 'serialize'; request: SerializeRequest }
  | { id: number; kind: 'deserialize'; bytes: Uint8Array };

export type SerializerAnswer =
  | { id: number; result: SerializeResult | ChartReadResult }
  | { id: number; error: { code: string; message: string } };

export function errorRecord(err: unknown): { code: string; message: string } {
  const code = (err as { code?: unknown } | null)?.code;
  const message = err instanceof Error ? err.message : '';
  return {
    code: typeof code === 'string' && code !== '' ? code : 'SERIALIZE_FAILED',
    message: message || String(err),
  };
}

/** Runs one job; answers the reply and the buffers to hand over with it. */
export function runSerializerJob(message: SerializerMessage): { answer: SerializerAnswer; transfer: ArrayBuffer[] } {
  try {
    if (message.kind === 'serialize') {
      const { result, drewThumbnail } = serializeChart(message.request);
      const transfer = [result.bytes.buffer as ArrayBuffer];
      if (drewThumbnail && result.thumbnail) transfer.push(result.thumbnail.buffer as ArrayBuffer);
      return { answer: { id: message.id, result }, transfer };
    }
    return { answer: { id: message.id, result: deserializeChart(message.bytes) }, transfer: [] };
  } catch (err) {
    return { answer: { id: message.id, error: errorRecord(err) }, transfer: [] };
  }
}
