import { describe, expect, it, vi } from 'vitest';
import { clipArtConverter, CONVERSION_FAILED, CONVERTER_CLOSED, WORKER_UNAVAILABLE, type ArtWorker } from '../../../src/clip-art/art-converter';
import { answerArtRequest, type ArtRequest } from '../../../src/clip-art/art-worker-handler';
import type { RgbaPicture } from '../../../src/photo';

const red = (): RgbaPicture => ({ width: 2, height: 2, data: new Uint8ClampedArray([200, 0, 0, 255, 200, 0, 0, 255, 200, 0, 0, 255, 200, 0, 0, 255]) });
const target = { craft: 'crossStitch', cellAspect: 1 };

/** A worker that answers through the real handler when told to, or crashes. */
function fakeWorker() {
  const posted: { message: ArtRequest; transfer: Transferable[] }[] = [];
  const worker: ArtWorker & { answerAll(): void; crash(): void; terminated: boolean } = {
    onmessage: null,
    onerror: null,
    terminated: false,
    postMessage(message, transfer) {
      posted.push({ message: message as ArtRequest, transfer });
    },
    terminate() {
      this.terminated = true;
    },
    answerAll() {
      for (const { message } of posted.splice(0)) this.onmessage?.({ data: answerArtRequest(message).answer } as MessageEvent);
    },
    crash() {
      this.onerror?.(new Event('error'));
    },
  };
  return { worker, posted };
}

describe('clipArtConverter', () => {
  it('converts one cache key once and transfers the picture buffer', async () => {
    const { worker, posted } = fakeWorker();
    const create = vi.fn(() => worker);
    const converter = clipArtConverter({ createWorker: create });
    const image = red();
    const first = converter.convert(image, target, { width: 2 }, 'k');
    expect(posted[0]!.transfer).toEqual([image.data.buffer]);
    expect(posted[0]!.message.id).toBe(1);
    worker.answerAll();
    const result = await first;
    expect(await converter.convert(red(), target, { width: 2 }, 'k')).toBe(result);
    expect(posted).toHaveLength(0);
    expect(create).toHaveBeenCalledTimes(1);
  });

  it('fails only the refused request among several pending', async () => {
    const { worker } = fakeWorker();
    const converter = clipArtConverter({ createWorker: () => worker });
    const a = converter.convert(red(), target, { width: 2 }, 'a');
    const b = converter.convert(red(), target, { width: 2, maxColors: 0 }, 'b');
    const c = converter.convert(red(), target, { width: 3 }, 'c');
    worker.answerAll();
    await expect(a).resolves.toMatchObject({ cols: 2 });
    await expect(b).rejects.toThrow('maxColors must be an integer 1..256 (got 0).');
    await expect(c).resolves.toMatchObject({ cols: 3 });
    expect(worker.terminated).toBe(false);
  });

  it('rejects every waiting request when the worker crashes, then starts a new worker', async () => {
    const workers = [fakeWorker(), fakeWorker()];
    let made = 0;
    const converter = clipArtConverter({ createWorker: () => workers[made++]!.worker });
    const waiting = [converter.convert(red(), target, { width: 2 }, 'a'), converter.convert(red(), target, { width: 2 }, 'b')];
    workers[0]!.worker.crash();
    for (const p of waiting) await expect(p).rejects.toThrow(CONVERSION_FAILED);
    expect(workers[0]!.worker.terminated).toBe(true);
    const next = converter.convert(red(), target, { width: 2 }, 'a');
    expect(made).toBe(2);
    workers[1]!.worker.answerAll();
    await expect(next).resolves.toMatchObject({ cols: 2 });
  });

  it('rejects waiting requests on dispose and stops the worker', async () => {
    const { worker } = fakeWorker();
    const converter = clipArtConverter({ createWorker: () => worker });
    const waiting = converter.convert(red(), target, { width: 2 }, 'a');
    converter.dispose();
    await expect(waiting).rejects.toThrow(CONVERTER_CLOSED);
    expect(worker.terminated).toBe(true);
    await expect(converter.convert(red(), target, { width: 2 }, 'a')).rejects.toThrow(CONVERTER_CLOSED);
  });

  it.each([
    ['a worker that cannot be made', () => { throw new Error('no workers'); }],
  ])('with %s converts inline, or refuses when a worker is required', async (_name, createWorker) => {
    const inline = clipArtConverter({ createWorker });
    await expect(inline.convert(red(), target, { width: 2 }, 'a')).resolves.toMatchObject({ cols: 2, rows: 2 });
    await expect(inline.convert(red(), target, { width: 2, maxColors: 0 }, 'b')).rejects.toThrow('maxColors must be');
    const strict = clipArtConverter({ createWorker, requireWorker: true });
    await expect(strict.convert(red(), target, { width: 2 }, 'a')).rejects.toThrow(WORKER_UNAVAILABLE);
  });

  it('converts inline when posting fails, unless a worker is required', async () => {
    const failing = (): ArtWorker => ({ onmessage: null, onerror: null, terminate() {}, postMessage() { throw new Error('cannot clone'); } });
    await expect(clipArtConverter({ createWorker: failing }).convert(red(), target, { width: 2 }, 'a')).resolves.toMatchObject({ cols: 2 });
    await expect(clipArtConverter({ createWorker: failing, requireWorker: true }).convert(red(), target, { width: 2 }, 'a')).rejects.toThrow('cannot clone');
  });
});
