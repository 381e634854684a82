/**
 * The chart-read worker's message handling, apart from the worker itself: a
 * set of cancelled ids, one read per message in arrival order, and one answer
 * per read (a result with its large buffers transferred, or an error).
 */
import { readChartPicture } from './read-chart';
import { type ChartReadOptions, type ChartReadResult, type ReadStage, ChartImportError } from './read-types';

export interface ChartReadRequest {
  id: number;
  kind: 'read';
  width: number;
  height: number;
  rgba: ArrayBuffer;
  options?: ChartReadOptions;
}

export interface ChartCancelRequest { kind: 'cancel'; id: number }

export type ChartReadMessage = ChartReadRequest | ChartCancelRequest;

export type ChartReadAnswer =
  | { id: number; kind: 'progress'; stage: ReadStage; fraction: number }
  | { id: number; kind: 'result'; result: ChartReadResult }
  | { id: number; kind: 'error'; errorKind: string; message: string };

export type PostAnswer = (answer: ChartReadAnswer, transfer?: ArrayBuffer[]) => void;

function bytesOf(rgba: unknown): Uint8Array {
  if (rgba instanceof ArrayBuffer) return new Uint8Array(rgba);
  if (ArrayBuffer.isView(rgba)) return new Uint8Array(rgba.buffer, rgba.byteOffset, rgba.byteLength);
  return new Uint8Array(0);
}

/** The request's options as plain data: functions from the page are never called here. */
function plainOptions(options: unknown): ChartReadOptions {
  if (!options || typeof options !== 'object') return {};
  const out: ChartReadOptions = {};
  for (const [name, value] of Object.entries(options as Record<string, unknown>)) {
    if (name === 'shouldCancel' || name === 'onProgress' || name === '__proto__' || typeof value === 'function') continue;
    (out as Record<string, unknown>)[name] = value;
  }
  return out;
}

function failureText(e: unknown): string {
  if (e instanceof Error) return e.message;
  try {
    return String(e);
  } catch {
    return 'unknown failure';
  }
}

/** The handler for every message a chart-read worker receives. */
export function chartReadHandler(post: PostAnswer): (message: unknown) => void {
  const cancelled = new Set<unknown>();
  return (message) => {
    const m = (message && typeof message === 'object' ? message : {}) as Omit<Partial<ChartReadRequest>, 'kind'> & { kind?: unknown };
    if (m.kind === 'cancel') {
      cancelled.add(m.id);
      return;
    }
    const id = m.id as number;
    try {
      const result = readChartPicture(bytesOf(m.rgba), m.width as number, m.height as number, {
        ...plainOptions(m.options),
        shouldCancel: () => cancelled.has(id),
        onProgress: (stage, fraction) => post({ id, kind: 'progress', stage, fraction }),
      });
      cancelled.delete(id);
      post({ id, kind: 'result', result }, [result.cells.buffer, result.confidence.buffer, result.grid.mesh.buffer] as ArrayBuffer[]);
    } catch (e) {
      cancelled.delete(id);
      if (e instanceof ChartImportError) post({ id, kind: 'error', errorKind: e.kind, message: e.message });
      else post({ id, kind: 'error', errorKind: 'unexpected', message: failureText(e) });
    }
  };
}
