// The two jobs of the serialiser, shared by its worker and by the inline
// fallback so both give the same bytes.

import { writeChartArchive, type ChartReadResult } from './chart-archive';
import { readChartFile } from './garment-reader';
import { isDamagedPieceInput } from './garment-types';
import { writeGarmentArchive } from './garment-writer';
import { renderChartThumbnail } from './chart-thumbnail';
import { HeldBands } from './sent-bands';
import type { SerializeRequest } from './serialize-request';
import { unpackedSnapshot } from '../core';

export { requestPatterns, type SerializeRequest } from './serialize-request';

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

/**
 * Runs one job; answers the reply and the buffers to hand over with it.
 * `held`: the bands of charts sent before, which a job may name instead of
 * sending them again (without it, such a job fails with BANDS_MISSING).
 */
export function runSerializerJob(message: SerializerMessage, held: HeldBands = new HeldBands()): { answer: SerializerAnswer; transfer: ArrayBuffer[] } {
  try {
    if (message.kind === 'serialize') {
      const { result, drewThumbnail } = serializeChart(held.incoming(message.request));
      const transfer = [result.bytes.buffer as ArrayBuffer];
      if (drewThumbnail && result.thumbnail) transfer.push(result.thumbnail.buffer as ArrayBuffer);
      return { answer: { id: message.id, result }, transfer };
    }
    const result = deserializeChart(message.bytes);
    return { answer: { id: message.id, result }, transfer: readBuffers(result) };
  } catch (err) {
    return { answer: { id: message.id, error: errorRecord(err) }, transfer: [] };
  }
}

/**
 * The buffers of a chart that was read, handed over with the answer rather
 * than copied: the squares (8 MB at 2000 × 2000), the pieces' squares, the
 * assets, other entries and the thumbnail. A copy would leave the worker's
 * own as garbage its idle heap keeps for a long while.
 */
export function readBuffers(read: ChartReadResult): ArrayBuffer[] {
  const out = new Set<ArrayBuffer>();
  const add = (v: unknown) => {
    if (ArrayBuffer.isView(v) && v.buffer instanceof ArrayBuffer) out.add(v.buffer);
  };
  add(read.pattern.cells);
  for (const bytes of read.assets.values()) add(bytes);
  for (const bytes of read.extraEntries.values()) add(bytes);
  add(read.thumbnail);
  for (const piece of read.garment?.pieces ?? []) {
    if (piece.status !== 'ok') continue;
    add(piece.pattern.cells);
    for (const bytes of piece.assets.values()) add(bytes);
    for (const bytes of piece.extraEntries.values()) add(bytes);
  }
  return [...out];
}

/** A worker's job runner: keeps the bands it is sent between its jobs. */
export function serializerJobs(): (message: SerializerMessage) => { answer: SerializerAnswer; transfer: ArrayBuffer[] } {
  const held = new HeldBands();
  return (message) => runSerializerJob(message, held);
}
