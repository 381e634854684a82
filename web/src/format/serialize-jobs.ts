// The two jobs of the serialiser, shared by its worker and by the inline
// fallback so both give the same bytes.

import { readChartArchive, writeChartArchive, type ChartReadResult } from './chart-archive';
import { renderChartThumbnail } from './chart-thumbnail';
import { unpackedSnapshot, type Pattern } from '../core';

export interface SerializeRequest {
  pattern: Pattern;
  thumbnail?: Uint8Array | null;
  /** Draw a new thumbnail instead of keeping the given one. */
  renderThumbnail?: boolean;
  assets?: ReadonlyMap<string, Uint8Array>;
  extraEntries?: ReadonlyMap<string, Uint8Array>;
}

export interface SerializeResult {
  bytes: Uint8Array;
  /** The thumbnail written into the file, if any. */
  thumbnail: Uint8Array | null;
}

export function serializeChart(given: SerializeRequest): { result: SerializeResult; drewThumbnail: boolean } {
  const request = { ...given, pattern: unpackedSnapshot(given.pattern) };
  let thumbnail = request.thumbnail ?? null;
  let drewThumbnail = false;
  if (request.renderThumbnail) {
    const drawn = renderChartThumbnail(request.pattern);
    if (drawn) {
      thumbnail = drawn;
      drewThumbnail = true;
    }
  }
  const bytes = writeChartArchive(request.pattern, {
    thumbnail,
    assets: request.assets,
    extraEntries: request.extraEntries,
  });
  return { result: { bytes, thumbnail }, drewThumbnail };
}

export function deserializeChart(bytes: Uint8Array): ChartReadResult {
  return readChartArchive(bytes);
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
