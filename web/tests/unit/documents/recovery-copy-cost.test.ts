// What a recovery copy after a small edit sends the serialisation worker: the
// bands of squares the edit wrote and the journal's new bytes, never the
// chart's other bands, layers or the journal it already holds; and the copy
// is still the whole chart with its whole journal.
import { describe, expect, it } from 'vitest';
import { addLayer, bandsDueOf, packedCellsKeeperOf, setCells } from '../../../src/core';
import { DocumentManager } from '../../../src/documents';
import { readChartArchive, SerializerClient, type SerializerWorker } from '../../../src/format';
import { serializerJobs, type SerializerAnswer, type SerializerMessage } from '../../../src/format/serialize-jobs';
import { RecoveryJournal } from '../../../src/recovery';
import { createFakeServices } from '../../../src/services/fake/fakeServices';
import { createLookup, shellStrings } from '../../../src/strings';
import { encodeJournal, TIMELAPSE_JOURNAL } from '../../../src/timelapse';
import { smallChart } from '../core/helpers';
import { watchCopyTask } from './copy-task';

const same = (a: ArrayBufferView, b: ArrayBufferView) =>
  Buffer.from(a.buffer, a.byteOffset, a.byteLength).equals(Buffer.from(b.buffer, b.byteOffset, b.byteLength));

/** A worker on this thread that counts the bytes each message carries (moved or copied). */
class CountingWorker implements SerializerWorker {
  onmessage: ((event: MessageEvent<SerializerAnswer>) => void) | null = null;
  onerror: ((event: unknown) => void) | null = null;
  private readonly run = serializerJobs();
  carried = 0;
  postMessage(message: SerializerMessage, transfer: ArrayBuffer[] = []): void {
    const buffers = new Set<ArrayBuffer>(transfer);
    const walk = (v: unknown, depth: number): void => {
      if (depth > 12 || typeof v !== 'object' || v === null) return;
      if (ArrayBuffer.isView(v)) return void buffers.add(v.buffer as ArrayBuffer);
      for (const item of v instanceof Map ? v.values() : Object.values(v)) walk(item, depth + 1);
    };
    walk(message, 0);
    for (const b of buffers) this.carried += b.byteLength;
    const copy = structuredClone(message, { transfer });
    setTimeout(() => {
      const { answer, transfer: back } = this.run(copy);
      this.onmessage?.({ data: structuredClone(answer, { transfer: back }) } as MessageEvent<SerializerAnswer>);
    }, 0);
  }
  terminate(): void {}
}

/** A noisy chart of `cols` × `rows` opened in a manager whose serialiser counts what it is sent. */
async function openChart(cols: number, rows: number) {
  const services = createFakeServices();
  const copies: Uint8Array[] = [];
  const journal = new RecoveryJournal({ storage: services.storage, instanceId: 'cost', sleep: async () => undefined });
  const write = journal.writeSnapshot.bind(journal);
  journal.writeSnapshot = (id, bytes, keepTrying) => (copies.push(bytes), write(id, bytes, keepTrying));
  const worker = new CountingWorker();
  const manager = new DocumentManager({
    files: services.files,
    os: 'linux',
    t: createLookup(shellStrings),
    log: { info() {}, warn() {}, error() {} },
    serializer: new SerializerClient({ createWorker: () => worker }),
    recovery: journal,
    autosave: { debounceMs: 3_600_000, maxIntervalMs: 3_600_000 },
  });
  const chart = smallChart({ craft: 'crossStitch', cols, rows, keys: [1, 2, 3, 4] });
  // Noise in every square, so that each band packs into many runs.
  for (let i = 0; i < chart.cells.length; i++) chart.cells[i] = 1 + ((i * 2654435761) >>> 29) % 4;
  const id = (await manager.createChart({ pattern: chart, baseName: 'Cost', newPattern: false }))!;
  const tab = manager.getSnapshot().tabs.find((t) => t.id === id);
  if (tab?.kind !== 'chart' || !tab.doc) throw new Error('no chart');
  return { manager, id, doc: tab.doc, worker, copies };
}

describe('a recovery copy after a small edit', () => {
  it('sends the worker the written bands and the journal’s new bytes alone, and writes the whole chart', async () => {
    const COLS = 400, ROWS = 400;
    const { manager, id, doc, worker, copies } = await openChart(COLS, ROWS);
    for (let l = 0; l < 4; l++) doc.execute(addLayer());
    // The first copy sends everything; a big edit writes a whole-chart step into the journal.
    doc.execute(setCells(Array.from({ length: COLS * 300 }, (_, i) => i), 2));
    await manager.flushAll();
    const keeper = packedCellsKeeperOf(doc.pattern)!;
    for (const square of [5, COLS * ROWS - 1, 70_000, 140_001]) {
      doc.execute(setCells([square], 3));
      worker.carried = 0;
      const packed = keeper.bandsPacked;
      await manager.flushAll();
      // One band of the active layer and one of the flattened chart, packed and sent; of the journal a few steps.
      expect(keeper.bandsPacked - packed).toBe(2);
      expect(worker.carried).toBeLessThan(2 * 65_536 * 2 + 1_000);
      const written = readChartArchive(copies.at(-1)!);
      expect(same(written.pattern.cells, doc.pattern.cells)).toBe(true);
      // Encoded afresh from a copy, so that the manager's journal keeps writing its bytes in place.
      const current = manager.timelapseRecorder(id)!.current;
      expect(same(written.extraEntries.get(TIMELAPSE_JOURNAL)!, encodeJournal({ ...current, steps: current.steps.map((s) => ({ ...s })) }))).toBe(true);
    }
  });

  it('finds a big edit’s bands packed ahead once the page was idle, and writes the whole chart', async () => {
    // 1000 × 600: ten bands a list, the fill writing all of the layer's and the flattened chart's.
    const { manager, doc, copies } = await openChart(1000, 600);
    doc.execute(addLayer());
    await manager.flushAll();
    const keeper = packedCellsKeeperOf(doc.pattern)!;
    doc.execute(setCells(Array.from({ length: 600_000 }, (_, i) => i), 3));
    expect(bandsDueOf(doc.pattern)).toBe(20);
    // Packed after the next frame (a timer here), a few bands a task.
    for (let wait = 0; wait < 100 && bandsDueOf(doc.pattern) > 0; wait++) await new Promise((r) => setTimeout(r, 20));
    expect(bandsDueOf(doc.pattern)).toBe(0);
    const packed = keeper.bandsPacked;
    await manager.flushAll();
    expect(keeper.bandsPacked - packed).toBe(0);
    expect(same(readChartArchive(copies.at(-1)!).pattern.cells, doc.pattern.cells)).toBe(true);
  });

  it('taken right after a big edit, leaves its comparison and packing to tasks before its own, and writes the same', async () => {
    const { manager, id, doc, copies } = await openChart(1000, 600);
    doc.execute(addLayer());
    await manager.flushAll();
    const keeper = packedCellsKeeperOf(doc.pattern)!;
    const recorder = manager.timelapseRecorder(id)!;
    const { inCopy, flushed } = watchCopyTask(keeper, recorder);
    doc.execute(setCells(Array.from({ length: 600_000 }, (_, i) => i), 3));
    const packed = keeper.bandsPacked;
    await manager.flushAll();
    expect(keeper.bandsPacked - packed).toBe(20);
    expect(inCopy()).toBe(0);
    expect(flushed).toEqual([0]);
    const written = readChartArchive(copies.at(-1)!);
    expect(same(written.pattern.cells, doc.pattern.cells)).toBe(true);
    const current = recorder.current;
    expect(current.steps.length).toBeGreaterThan(0);
    expect(same(written.extraEntries.get(TIMELAPSE_JOURNAL)!, encodeJournal({ ...current, steps: current.steps.map((s) => ({ ...s })) }))).toBe(true);
  });
});
