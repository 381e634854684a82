// A save's snapshot of an open layered chart: written it gives the chart's
// own bytes, it stays as it was when the chart changes after it, its packed
// runs move to the worker instead of being copied, and a job redone after the
// worker failed takes the chart again.
import { describe, expect, it } from 'vitest';
import {
  addLayer,
  bandsCopy,
  bandsDueOf,
  bytesHeld,
  ChartDocument,
  deleteLayer,
  duplicateLayer,
  flipH,
  layersOfSnapshot,
  layerStackOf,
  mapPackedLists,
  markGrownBytes,
  mergeAllLayers,
  mergeLayerDown,
  moveLayer,
  noStitchMark,
  noStitchUnmark,
  packCells,
  packAheadOf,
  packedCellsKeeperOf,
  pasteBlock,
  plainExtensions,
  recolorLayers,
  removePaletteEntry,
  replaceColor,
  resizeCanvas,
  setCellRuns,
  setCells,
  setLayersVisible,
  snapshotPattern,
  unpackedSnapshot,
  type Pattern,
} from '../../../src/core';
import { writeChartArchive } from '../../../src/format/chart-archive';
import { patternToJson } from '../../../src/format/document-codec';
import { SerializerClient, type SerializerWorker } from '../../../src/format/serialize-client';
import { HELD_CHARTS } from '../../../src/format/sent-bands';
import { serializerJobs, type SerializerAnswer, type SerializerMessage } from '../../../src/format/serialize-jobs';
import { smallChart } from '../core/helpers';

function layeredDoc(cols = 12, rows = 8): ChartDocument {
  const doc = new ChartDocument(smallChart({ craft: 'crossStitch', cols, rows }));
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
  private run = serializerJobs();
  transferred = 0;
  movedBytes = 0;
  /** Bytes of assets and carried entries the messages carried (a view carries its whole buffer). */
  entryBytes = 0;
  constructor(private readonly fail: boolean) {}
  /** The worker forgets every band it holds, as one made again would. */
  forget(): void {
    this.run = serializerJobs();
  }
  postMessage(message: SerializerMessage, transfer: ArrayBuffer[] = []): void {
    this.transferred += transfer.length;
    this.movedBytes += transfer.reduce((sum, b) => sum + b.byteLength, 0);
    if (message.kind === 'serialize') {
      for (const v of [...(message.request.assets?.values() ?? []), ...(message.request.extraEntries?.values() ?? [])]) {
        const bytes = v instanceof Uint8Array ? v : (v as { bytes?: Uint8Array }).bytes;
        this.entryBytes += bytes?.buffer.byteLength ?? 0;
      }
    }
    const copy = structuredClone(message, { transfer });
    setTimeout(() => {
      if (this.fail) return this.onerror?.(new Event('error'));
      const { answer, transfer: back } = this.run(copy);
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

  it.each([
    // A chart record on its own: values and counts of the flattened chart and of each of the two layers move.
    { fail: false, ofDocument: false, moved: 6 },
    { fail: true, ofDocument: false, moved: 6 },
    // A document's chart keeps its packed bands: a copy of every band moves in one buffer, and nothing of the chart is lost when the worker fails.
    { fail: false, ofDocument: true, moved: 1 },
    { fail: true, ofDocument: true, moved: 1 },
  ])('hands its buffers to the worker %o and answers the chart file', async ({ fail, ofDocument, moved }) => {
    const doc = layeredDoc();
    const expected = writeChartArchive(doc.pattern);
    const worker = new MovingWorker(fail);
    const client = new SerializerClient({ createWorker: () => worker });
    const pattern = ofDocument ? doc.pattern : { ...doc.pattern };
    const result = await client.serialize({ pattern: snapshotPattern(pattern) });
    expect(worker.transferred).toBe(moved);
    expect(result.bytes).toEqual(expected);
    // Saved again without a change between: the same bytes from the forms kept.
    expect((await client.serialize({ pattern: snapshotPattern(pattern) })).bytes).toEqual(expected);
  });
});

describe('the worker keeps the bands it was sent', () => {
  // 400 × 200 squares: each list has two bands, the second from square 65,536.
  const COLS = 400, ROWS = 200;
  const lists = (doc: ChartDocument) => [doc.pattern.cells, ...layerStackOf(doc.pattern)!.layers.flatMap((l) => (l.kind === 'stitch' ? [l.cells] : []))];
  /** The bytes moved to send bands `which` of every list (all of them when absent). */
  const bandBytes = (doc: ChartDocument, which?: (list: number, band: number) => boolean) =>
    bandsCopy(lists(doc).flatMap((cells, l) => packCells(cells).bands.filter((_, b) => which?.(l, b) ?? true))).buffer.byteLength;

  it('sends only the bands written since, and every save is the chart as it stands', async () => {
    const doc = layeredDoc(COLS, ROWS);
    const worker = new MovingWorker(false);
    const client = new SerializerClient({ createWorker: () => worker });
    const save = async () => (await client.serialize({ pattern: snapshotPattern(doc.pattern) })).bytes;
    expect(await save()).toEqual(writeChartArchive(doc.pattern));
    expect(worker.movedBytes).toBe(bandBytes(doc));
    worker.movedBytes = 0;
    expect(await save()).toEqual(writeChartArchive(doc.pattern));
    expect(worker.movedBytes).toBe(0);
    // Squares of the second band of the active (top) layer: that band moves, and the flattened chart's second band.
    doc.execute(setCells([70_000, 70_001, 70_002], 3));
    expect(await save()).toEqual(writeChartArchive(doc.pattern));
    const top = lists(doc).length - 1;
    expect(worker.movedBytes).toBe(bandBytes(doc, (l, b) => b === 1 && (l === 0 || l === top)));
    doc.undo();
    expect(await save()).toEqual(writeChartArchive(doc.pattern));
  });

  it.each([
    // A chart without layers has one list; a layered one the flattened chart and the active layer's, of the same square.
    { layered: false, lists: 1 },
    { layered: true, lists: 2 },
  ])('reads one band of each list a one-square edit wrote before a copy %o', async ({ layered, lists }) => {
    const doc = layered ? layeredDoc(COLS, ROWS) : new ChartDocument(smallChart({ cols: COLS, rows: ROWS }));
    const keeper = packedCellsKeeperOf(doc.pattern)!;
    const client = new SerializerClient({ createWorker: () => new MovingWorker(false) });
    const save = async () => (await client.serialize({ pattern: snapshotPattern(doc.pattern) })).bytes;
    await save();
    const packed = () => keeper.bandsPacked;
    let before = packed();
    expect(await save()).toEqual(writeChartArchive(doc.pattern));
    expect(packed() - before).toBe(0);
    for (const edit of [() => doc.execute(setCells([70_000], 3)), () => doc.undo(), () => doc.execute(setCells([COLS * ROWS - 1], 4))]) {
      edit();
      before = packed();
      expect(await save()).toEqual(writeChartArchive(doc.pattern));
      expect(packed() - before).toBe(lists);
    }
  });

  it('answers the chart as it stands when the worker lost its bands, sending the job again whole', async () => {
    const doc = layeredDoc(COLS, ROWS);
    const worker = new MovingWorker(false);
    const client = new SerializerClient({ createWorker: () => worker });
    await client.serialize({ pattern: snapshotPattern(doc.pattern) });
    doc.execute(setCells([COLS * ROWS - 1], 7));
    worker.forget();
    expect((await client.serialize({ pattern: snapshotPattern(doc.pattern) })).bytes).toEqual(writeChartArchive(doc.pattern));
    // Known again afterwards: nothing moves for a save without a change.
    worker.movedBytes = 0;
    expect((await client.serialize({ pattern: snapshotPattern(doc.pattern) })).bytes).toEqual(writeChartArchive(doc.pattern));
    expect(worker.movedBytes).toBe(0);
  });

  it('sends an asset or entry once, and one grown from it as its new bytes alone', async () => {
    const doc = layeredDoc(COLS, ROWS);
    const worker = new MovingWorker(false);
    const client = new SerializerClient({ createWorker: () => worker });
    const picture = new Uint8Array(new ArrayBuffer(9000), 1000, 5000).fill(9);
    let entry = new Uint8Array(3000).fill(1);
    markGrownBytes(entry);
    const grow = (keep: number, more: number) => {
      const next = new Uint8Array(keep + more).fill(more % 250);
      next.set(entry.subarray(0, keep));
      markGrownBytes(next, entry, keep);
      entry = next;
    };
    const parts = () => ({ assets: new Map([['p.png', picture]]), extraEntries: new Map([['timelapse/journal.json', entry]]) });
    const sent = async () => {
      worker.entryBytes = 0;
      expect((await client.serialize({ pattern: snapshotPattern(doc.pattern), ...parts() })).bytes).toEqual(writeChartArchive(doc.pattern, parts()));
      return worker.entryBytes;
    };
    // The picture is a view into a larger buffer: only its own bytes go.
    expect(await sent()).toBe(5000 + 3000);
    expect(await sent()).toBe(0);
    grow(3000, 120);
    expect(await sent()).toBe(120);
    // Grown again from fewer shared bytes (its last part written again).
    grow(3050, 200);
    expect(await sent()).toBe(200);
    // Bytes unmarked, or grown from bytes the worker never had, go whole.
    entry = entry.slice();
    expect(await sent()).toBe(3250);
    grow(3250, 10);
    expect(await sent()).toBe(3260);
    // A worker that forgot what it held: the job goes again whole.
    grow(3260, 5);
    worker.forget();
    expect(await sent()).toBe(5 + 5000 + 3265);
    expect(await sent()).toBe(0);
    // Grown twice between two copies: the rest past what it shares with the bytes the worker holds.
    grow(3265, 10);
    grow(3270, 20);
    expect(await sent()).toBe(3290 - 3265);
  });

  it.each([
    { how: 'answered', fail: false, forget: false },
    { how: 'sent again whole after the worker forgot', fail: false, forget: true },
    { how: 'redone here after the worker failed', fail: true, forget: false },
  ])('holds a job’s entries until it is answered ($how)', async ({ fail, forget }) => {
    const doc = layeredDoc(COLS, ROWS);
    const worker = new MovingWorker(fail);
    const client = new SerializerClient({ createWorker: () => worker });
    const entry = new Uint8Array(100).fill(5);
    const picture = new Uint8Array(10).fill(6);
    const parts = { assets: new Map([['p.png', picture]]), extraEntries: new Map([['timelapse/journal.json', entry]]) };
    await client.serialize({ pattern: snapshotPattern(doc.pattern), ...parts });
    if (forget) {
      doc.execute(setCells([1], 3));
      worker.forget();
    }
    const job = client.serialize({ pattern: snapshotPattern(doc.pattern), ...parts });
    expect([bytesHeld(entry), bytesHeld(picture)]).toEqual([true, true]);
    expect((await job).bytes).toEqual(writeChartArchive(doc.pattern, parts));
    expect([bytesHeld(entry), bytesHeld(picture)]).toEqual([false, false]);
  });

  it('packs a big edit’s bands ahead a few at a time, and the save then packs none and is the chart', async () => {
    const doc = layeredDoc(COLS, ROWS);
    const keeper = packedCellsKeeperOf(doc.pattern)!;
    const client = new SerializerClient({ createWorker: () => new MovingWorker(false) });
    const save = async () => (await client.serialize({ pattern: snapshotPattern(doc.pattern) })).bytes;
    // Never saved: every band of the flattened chart and both layers is due.
    expect(bandsDueOf(doc.pattern)).toBe(6);
    await save();
    doc.execute(setCells(Array.from({ length: COLS * ROWS }, (_, i) => i), 3));
    expect(bandsDueOf(doc.pattern)).toBe(4);
    const goes: boolean[] = [];
    for (let go = 0; go < 5 && bandsDueOf(doc.pattern) > 0; go++) {
      let budget = 3;
      goes.push(packAheadOf(doc.pattern, () => budget-- > 0));
    }
    expect(goes).toEqual([false, true]);
    const before = keeper.bandsPacked;
    expect(await save()).toEqual(writeChartArchive(doc.pattern));
    expect(keeper.bandsPacked - before).toBe(0);
  });

  it('keeps each of many charts apart, saved in turns and while jobs are waiting', async () => {
    const worker = new MovingWorker(false);
    const client = new SerializerClient({ createWorker: () => worker });
    const docs = Array.from({ length: HELD_CHARTS + 2 }, (_, i) => {
      const doc = layeredDoc(COLS, ROWS);
      doc.execute(setCells([i, 70_000 + i], [3, 4, 5, 7][i % 4]!));
      return doc;
    });
    for (let round = 0; round < 3; round++) {
      // All saves of a round sent before any answer comes back.
      const jobs = docs.map((doc, i) => {
        doc.execute(setCells([round * 400 + i], [3, 4, 5][round]!));
        return client.serialize({ pattern: snapshotPattern(doc.pattern) });
      });
      const answers = await Promise.all(jobs);
      answers.forEach((a, i) => expect(a.bytes).toEqual(writeChartArchive(docs[i]!.pattern)));
    }
  });
});

describe('the page keeps no copy of what the worker holds', () => {
  const COLS = 400, ROWS = 200;
  /** Bytes of packed bands the page still holds for the chart (a snapshot shares the chart's kept bands). */
  const pageBandBytes = (doc: ChartDocument) => {
    let bytes = 0;
    mapPackedLists(snapshotPattern(doc.pattern), (p) => {
      for (const band of p.bands) if (band) bytes += band.values.byteLength + (band.counts?.byteLength ?? 0);
      return p;
    });
    return bytes;
  };

  it('holds no band once a copy went, whatever was written before it', async () => {
    const doc = layeredDoc(COLS, ROWS);
    const client = new SerializerClient({ createWorker: () => new MovingWorker(false) });
    const save = async () => (await client.serialize({ pattern: snapshotPattern(doc.pattern) })).bytes;
    expect(pageBandBytes(doc)).toBeGreaterThan(0);
    expect(await save()).toEqual(writeChartArchive(doc.pattern));
    expect(pageBandBytes(doc)).toBe(0);
    doc.execute(setCells([70_000, 70_001], 3));
    expect(await save()).toEqual(writeChartArchive(doc.pattern));
    expect(pageBandBytes(doc)).toBe(0);
  });

  it('takes the chart again when a band it let go was written before the worker asked for it', async () => {
    const doc = layeredDoc(COLS, ROWS);
    const worker = new MovingWorker(false);
    const client = new SerializerClient({ createWorker: () => worker });
    await client.serialize({ pattern: snapshotPattern(doc.pattern) });
    // The worker forgets its bands: the job comes back and goes again whole, after the chart's first band was written.
    worker.forget();
    const job = client.serialize({ pattern: snapshotPattern(doc.pattern) });
    doc.execute(setCells([5], 7));
    expect((await job).bytes).toEqual(writeChartArchive(doc.pattern));
    // A worker that fails has every band put back from the chart for the job redone here.
    const failing = new SerializerClient({ createWorker: () => new MovingWorker(true) });
    expect((await failing.serialize({ pattern: snapshotPattern(doc.pattern) })).bytes).toEqual(writeChartArchive(doc.pattern));
    expect((await failing.serialize({ pattern: snapshotPattern(doc.pattern) })).bytes).toEqual(writeChartArchive(doc.pattern));
  });
});

/** The chart as its file would hold it, read from the live chart itself. */
const liveText = (pattern: Pattern) => patternToJson({ ...pattern, extensions: plainExtensions(pattern) });
const topLayer = (doc: ChartDocument) => layerStackOf(doc.pattern)!.layers.at(-1)!.id;

describe('a save never writes a cell list as it was before it was written', () => {
  // 400 × 200 squares: the packed lists kept between saves have two bands, the second from square 65,536 (row 163, column 336).
  const COLS = 400, ROWS = 200, EDGE = 65_536;
  // Every kind of edit that writes cells of the flattened chart or of a layer, in place or by putting new lists there.
  const edits: [string, (doc: ChartDocument) => unknown][] = [
    ['squares on the active layer', (d) => d.execute(setCells([0, 13, EDGE - 1, EDGE, COLS * ROWS - 1], 3))],
    ['runs painted on what is seen', (d) => d.execute(setCellRuns(Uint32Array.of(24, 30, EDGE - 40, EDGE + 44), 7, 'floodFill'))],
    ['erasing runs', (d) => d.execute(setCellRuns(Uint32Array.of(0, 60, EDGE + 5, EDGE + 9), 0))],
    ['a pasted block', (d) => d.execute(pasteBlock({ cols: 3, rows: 2, cells: Uint16Array.of(3, 4, 0, 5, 7, 3), palette: [] }, { col: 2, row: 3 }))],
    ['a pasted block across the bands', (d) => d.execute(pasteBlock({ cols: 3, rows: 2, cells: Uint16Array.of(3, 4, 0, 5, 7, 3), palette: [] }, { col: 335, row: 163 }))],
    ['a colour replaced', (d) => d.execute(replaceColor(4, 7))],
    ['a colour removed with its squares', (d) => d.execute(removePaletteEntry(5, true))],
    ['layers recoloured', (d) => d.execute(recolorLayers(4, { bottom: 3, above: 7 }))],
    ['squares marked and unmarked no-stitch', (d) => (d.execute(noStitchMark([20, 21, EDGE + 3])), d.execute(noStitchUnmark([20])))],
    ['a layer moved', (d) => d.execute(moveLayer(topLayer(d), 2, 1))],
    ['a layer hidden', (d) => d.execute(setLayersVisible({ [topLayer(d)]: false }))],
    ['a layer duplicated', (d) => d.execute(duplicateLayer(topLayer(d)))],
    ['a layer merged down', (d) => d.execute(mergeLayerDown(topLayer(d)))],
    ['all layers merged', (d) => d.execute(mergeAllLayers())],
    ['a layer deleted', (d) => d.execute(deleteLayer(topLayer(d)))],
    ['the selection flipped', (d) => (d.setSelection({ col: 0, row: 0, cols: 6, rows: 4, mask: new Uint8Array(24).fill(1) }), d.execute(flipH()))],
    ['the canvas grown', (d) => d.execute(resizeCanvas({ left: 1, bottom: 2 }))],
    ['a step inside a transaction, then cancelled', (d) => (d.beginTransaction('t'), d.execute(setCells([5, 6], 7)), d.cancel())],
  ];

  it.each(edits)('%s: done, undone and redone', (_name, edit) => {
    const doc = layeredDoc(COLS, ROWS);
    doc.execute(setCells([EDGE + 1, EDGE + 2, COLS * ROWS - 2], 4));
    const steps: (() => unknown)[] = [() => edit(doc), () => doc.undo(), () => doc.redo()];
    for (const step of steps) {
      const before = liveText(doc.pattern);
      // Taken before the step: its lists are packed, and the chart keeps their forms.
      const earlier = snapshotPattern(doc.pattern);
      step();
      expect(patternToJson(earlier)).toBe(before);
      expect(patternToJson(snapshotPattern(doc.pattern))).toBe(liveText(doc.pattern));
    }
  });
});
