// A save's snapshot of an open layered chart: written it gives the chart's
// own bytes, it stays as it was when the chart changes after it, its packed
// runs move to the worker instead of being copied, and a job redone after the
// worker failed takes the chart again.
import { describe, expect, it } from 'vitest';
import { addLayer, ChartDocument, layersOfSnapshot, noStitchMark, plainExtensions, setCells, snapshotPattern, unpackedSnapshot } from '../../../src/core';
import { writeChartArchive } from '../../../src/format/chart-archive';
import { patternToJson } from '../../../src/format/document-codec';
import { SerializerClient, type SerializerWorker } from '../../../src/format/serialize-client';
import { runSerializerJob, type SerializerAnswer, type SerializerMessage } from '../../../src/format/serialize-jobs';
import { smallChart } from '../core/helpers';

function layeredDoc(): ChartDocument {
  const doc = new ChartDocument(smallChart({ craft: 'crossStitch', cols: 12, rows: 8 }));
  doc.execute(setCells([1, 2, 3, 50], 4));
  doc.execute(noStitchMark([10, 11]));
  doc.execute(addLayer());
  doc.execute(setCells([20, 21, 22], 5));
  return doc;
}

/** A worker stand-in that moves the transferred buffers as a real one does; it may fail instead of answering. */
class MovingWorker implements SerializerWorker {
  onmessage: ((event: MessageEvent<SerializerAnswer>) => void) | null = null;
  onerror: ((event: unknown) => void) | null = null;
  transferred = 0;
  constructor(private readonly fail: boolean) {}
  postMessage(message: SerializerMessage, transfer: ArrayBuffer[] = []): void {
    this.transferred += transfer.length;
    const copy = structuredClone(message, { transfer });
    setTimeout(() => {
      if (this.fail) return this.onerror?.(new Event('error'));
      const { answer, transfer: back } = runSerializerJob(copy);
      this.onmessage?.({ data: structuredClone(answer, { transfer: back }) } as MessageEvent<SerializerAnswer>);
    }, 0);
  }
  terminate(): void {}
}

describe('snapshot of an open chart for saving', () => {
  it('writes the same pattern text as the chart itself and keeps its state when the chart changes', () => {
    const doc = layeredDoc();
    const before = patternToJson(doc.pattern);
    const snapshot = snapshotPattern(doc.pattern);
    expect(patternToJson(snapshot)).toBe(before);
    expect(patternToJson({ ...doc.pattern, extensions: plainExtensions(doc.pattern) })).toBe(before);
    doc.execute(setCells([30, 31], 3));
    snapshot.meta.updatedAt = '2030-01-01T00:00:00.000Z';
    expect(doc.pattern.meta.updatedAt).not.toBe('2030-01-01T00:00:00.000Z');
    snapshot.meta.updatedAt = doc.pattern.meta.updatedAt;
    expect(patternToJson(snapshot)).toBe(before);
  });

  it('never takes a stored record that carries the marker for a snapshot', () => {
    const stored = JSON.parse(JSON.stringify({ 'quillora.layersSnapshot': 1, cols: 2, rows: 1, lastNumber: 1, nextId: 2, layers: [{ id: 'L1', kind: 'stitch', cells: { e: 'rle1', d: [0, 2] } }] }));
    expect(layersOfSnapshot(stored)).toBeUndefined();
    expect(layersOfSnapshot(unpackedSnapshot(snapshotPattern(layeredDoc().pattern)).extensions['quillora.layers'])).toBeDefined();
  });

  it.each([false, true])('hands its buffers to the worker (worker fails: %s) and answers the chart file', async (fail) => {
    const doc = layeredDoc();
    const expected = writeChartArchive(doc.pattern);
    const worker = new MovingWorker(fail);
    const client = new SerializerClient({ createWorker: () => worker });
    const result = await client.serialize({ pattern: snapshotPattern(doc.pattern) });
    // Values and counts of the flattened chart and of each of the two layers.
    expect(worker.transferred).toBe(6);
    expect(result.bytes).toEqual(expected);
  });
});
