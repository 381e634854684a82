import { unzlibSync } from 'fflate';
import { describe, expect, it, vi } from 'vitest';
import { writeChartArchive } from '../../../src/format/chart-archive';
import { renderChartThumbnail } from '../../../src/format/chart-thumbnail';
import { FormatError } from '../../../src/format/format-error';
import { SerializeError, SerializerClient, type SerializerWorker } from '../../../src/format/serialize-client';
import { serializerJobs, type SerializerAnswer, type SerializerMessage } from '../../../src/format/serialize-jobs';
import { makeChart } from './fixtures';

/** A stand-in for the module worker: the real job code, behind structured copies and a turn of the event loop. */
class FakeWorker implements SerializerWorker {
  onmessage: ((event: MessageEvent<SerializerAnswer>) => void) | null = null;
  onerror: ((event: unknown) => void) | null = null;
  private readonly run = serializerJobs();
  posted: SerializerMessage[] = [];
  /** The sizes of the buffers the last answer handed over, taken before they moved. */
  handedOver: number[] = [];
  terminated = false;
  constructor(private readonly behaviour: 'work' | 'failToLoad' | 'silent' = 'work') {}
  postMessage(message: SerializerMessage): void {
    const copy = structuredClone(message);
    this.posted.push(copy);
    setTimeout(() => {
      if (this.terminated) return;
      if (this.behaviour === 'failToLoad') this.onerror?.(new Event('error'));
      if (this.behaviour !== 'work') return;
      const { answer, transfer } = this.run(copy);
      this.handedOver = transfer.map((b) => b.byteLength);
      this.onmessage?.({ data: structuredClone(answer, { transfer }) } as MessageEvent<SerializerAnswer>);
    }, 0);
  }
  terminate(): void {
    this.terminated = true;
  }
}

const request = () => ({
  pattern: makeChart(20, 10),
  renderThumbnail: true,
  assets: new Map([['a.png', new Uint8Array([1, 2, 3])]]),
  extraEntries: new Map([['x/y.json', new Uint8Array([4])]]),
});

describe('serialiser client', () => {
  it('gives the same bytes and results through the worker and inline', async () => {
    const worker = new FakeWorker();
    const viaWorker = new SerializerClient({ createWorker: () => worker });
    const inline = new SerializerClient({ createWorker: null });
    expect(inline.inline).toBe(true);
    const [a, b] = await Promise.all([viaWorker.serialize(request()), inline.serialize(request())]);
    expect(a.bytes).toEqual(b.bytes);
    expect(a.thumbnail).toEqual(b.thumbnail);
    expect(worker.posted).toHaveLength(1);
    const [ra, rb] = await Promise.all([viaWorker.deserialize(a.bytes), inline.deserialize(b.bytes)]);
    expect(ra).toEqual(rb);
    expect(ra.pattern).toEqual(request().pattern);
    // The worker hands its squares, assets, entries and thumbnail over instead of copying them.
    expect(worker.handedOver).toContain(ra.pattern.cells.buffer.byteLength);
    expect(worker.handedOver.length).toBeGreaterThanOrEqual(2);
  });

  it('redoes waiting jobs inline when the worker fails to load, and never tries it again', async () => {
    const factory = vi.fn(() => new FakeWorker('failToLoad'));
    const client = new SerializerClient({ createWorker: factory });
    const bytes = writeChartArchive(makeChart());
    const jobs = [client.serialize(request()), client.deserialize(bytes)];
    const [serialized, read] = await Promise.all(jobs);
    expect((serialized as { bytes: Uint8Array }).bytes).toEqual((await new SerializerClient({ createWorker: null }).serialize(request())).bytes);
    expect((read as { pattern: unknown }).pattern).toEqual(makeChart());
    await client.deserialize(bytes);
    // One worker for writes and one for reads were made before the failure; neither is made again.
    expect(factory).toHaveBeenCalledTimes(2);
    expect(client.inline).toBe(true);
  });

  it('runs a job that cannot be copied into the worker inline, and falls back when the worker cannot be made', async () => {
    const worker = new FakeWorker();
    const client = new SerializerClient({ createWorker: () => worker });
    const req = request();
    (req.pattern.extensions as Record<string, unknown>)['quillora.tool'] = { run: () => 1 };
    const out = await client.serialize(req);
    expect(out.bytes.length).toBeGreaterThan(0);
    expect(worker.posted).toHaveLength(0);
    const broken = new SerializerClient({
      createWorker: () => {
        throw new Error('no workers here');
      },
    });
    await expect(broken.serialize(request())).resolves.toHaveProperty('bytes');
    expect(broken.inline).toBe(true);
  });

  it('reads in a worker of its own that ends once idle and comes again for the next read, while the writing worker stays', async () => {
    vi.useFakeTimers();
    try {
      const made: FakeWorker[] = [];
      const client = new SerializerClient({ createWorker: () => made[made.push(new FakeWorker()) - 1]!, readerIdleMs: 1000 });
      const settled = async <T>(job: Promise<T>): Promise<T> => {
        await vi.advanceTimersByTimeAsync(1);
        return job;
      };
      const bytes = (await settled(client.serialize(request()))).bytes;
      const bytes2 = (await settled(client.serialize(request()))).bytes;
      expect(bytes2).toEqual(bytes);
      const first = await settled(client.deserialize(bytes));
      // A second read within the idle time shares the reading worker.
      await vi.advanceTimersByTimeAsync(500);
      const second = await settled(client.deserialize(bytes));
      expect(made).toHaveLength(2);
      expect(client.readerRunning).toBe(true);
      await vi.advanceTimersByTimeAsync(1000);
      expect(client.readerRunning).toBe(false);
      expect(made.map((w) => w.terminated)).toEqual([false, true]);
      const third = await settled(client.deserialize(bytes));
      expect(made).toHaveLength(3);
      for (const read of [second, third]) expect(read).toEqual(first);
      // A read that fails lets its worker go the same way.
      await vi.advanceTimersByTimeAsync(1000);
      const failed = client.deserialize(new TextEncoder().encode('plain text')).catch((e: SerializeError) => e.code);
      await vi.advanceTimersByTimeAsync(1);
      expect(await failed).toBe('NOT_A_ZIP');
      expect(client.readerRunning).toBe(true);
      await vi.advanceTimersByTimeAsync(1000);
      expect(client.readerRunning).toBe(false);
      expect(made).toHaveLength(4);
      expect(first.pattern).toEqual(request().pattern);
      // The reading worker never saw a write, and the writing worker never saw a read.
      expect(made[0]!.posted.map((m) => m.kind)).toEqual(['serialize', 'serialize']);
      expect(made.slice(1).flatMap((w) => w.posted).map((m) => m.kind)).toEqual(['deserialize', 'deserialize', 'deserialize', 'deserialize']);
    } finally {
      vi.useRealTimers();
    }
  });

  it('fails with the chart file code on both paths, SERIALIZE_FAILED for an error without one', async () => {
    const viaWorker = new SerializerClient({ createWorker: () => new FakeWorker() });
    const inline = new SerializerClient({ createWorker: null });
    const notZip = new TextEncoder().encode('plain text');
    await expect(viaWorker.deserialize(notZip)).rejects.toEqual(
      new SerializeError('NOT_A_ZIP', 'Not a Quillora file (missing or unexpected ZIP signature).'),
    );
    await expect(viaWorker.deserialize(notZip)).rejects.toBeInstanceOf(SerializeError);
    await expect(inline.deserialize(notZip)).rejects.toBeInstanceOf(FormatError);
    const failure = await viaWorker.serialize({ pattern: null as never }).catch((e: SerializeError) => e);
    expect(failure).toBeInstanceOf(SerializeError);
    expect((failure as SerializeError).code).toBe('SERIALIZE_FAILED');
  });

  it('rejects every waiting job with a cancellation error when disposed', async () => {
    const worker = new FakeWorker('silent');
    const client = new SerializerClient({ createWorker: () => worker });
    const waiting = [client.serialize(request()), client.deserialize(new Uint8Array(4))];
    client.dispose();
    expect(worker.terminated).toBe(true);
    const inline = new SerializerClient({ createWorker: null });
    const deferred = inline.deserialize(writeChartArchive(makeChart()));
    inline.dispose();
    for (const job of [...waiting, client.serialize(request()), deferred]) {
      await expect(job).rejects.toMatchObject({ name: 'SerializeError', code: 'CANCELLED' });
    }
  });
});

describe('thumbnail', () => {
  function pngHeader(png: Uint8Array) {
    const view = new DataView(png.buffer, png.byteOffset);
    return { width: view.getUint32(16), height: view.getUint32(20) };
  }

  it('fits the longer side to 256 and keeps the proportions', () => {
    const tall = makeChart(1, 2000);
    expect(pngHeader(renderChartThumbnail(tall)!)).toEqual({ width: 1, height: 256 });
    tall.grid.cellAspect = 40;
    expect(pngHeader(renderChartThumbnail(tall)!)).toEqual({ width: 5, height: 256 });
    const wide = makeChart(100, 50);
    wide.grid.cellAspect = 0.5;
    expect(pngHeader(renderChartThumbnail(wide)!)).toEqual({ width: 256, height: 256 });
    const brick = makeChart(10, 4);
    brick.grid.offset = 'rows';
    expect(pngHeader(renderChartThumbnail(brick)!)).toEqual({ width: 269, height: 102 }); // the stagger adds half a square
  });

  it('fills each square with its colour on a white backdrop', () => {
    const chart = makeChart(2, 1);
    chart.cells = Uint16Array.from([2, 0]);
    const png = renderChartThumbnail(chart)!;
    // one IDAT chunk follows the 33 bytes of signature and header
    const view = new DataView(png.buffer, png.byteOffset);
    const idatLength = view.getUint32(33);
    const raw = unzlibSync(png.subarray(41, 41 + idatLength));
    const row = raw.subarray(1, 1 + 256 * 3);
    expect([...row.subarray(0, 3)]).toEqual([200, 20, 30]);
    expect([...row.subarray(255 * 3, 256 * 3)]).toEqual([255, 255, 255]);
    expect(raw.length).toBe(128 * (1 + 256 * 3));
  });
});
