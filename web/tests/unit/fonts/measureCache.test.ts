import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  createFontMeasureCache,
  MAX_SAVED_MEASURES,
  MEASURES_FILE,
  readMeasuresFile,
  writeMeasuresFile,
} from '../../../src/fonts/measureCache';
import { createFontMeasurer } from '../../../src/fonts/measureClient';
import type { FontMeasure } from '../../../src/fonts/measureFont';

/** A measurer whose answers the test releases one at a time. */
function heldMeasurer() {
  const calls: { bytes: Uint8Array; resolve(f: FontMeasure): void; reject(e: Error): void }[] = [];
  return {
    calls,
    measurer: {
      available: true,
      measure: (bytes: Uint8Array) => new Promise<FontMeasure | null>((resolve, reject) => calls.push({ bytes, resolve, reject })),
    },
  };
}

function setup(fileText: string | null = null, measurer = heldMeasurer().measurer) {
  const writes: string[] = [];
  const storage = {
    readText: vi.fn(async () => fileText),
    writeText: vi.fn(async (_root: string, _path: string, text: string) => {
      writes.push(text);
    }),
  };
  const log = { warn: vi.fn() };
  const cache = createFontMeasureCache({ storage, log, measurer });
  return { cache, storage, writes, log };
}

const bytesOf = (text: string) => () => new TextEncoder().encode(text);
const nameOf = (bytes: Uint8Array) => new TextDecoder().decode(bytes);
const flush = () => vi.advanceTimersByTimeAsync(0);

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
});

describe('the measures file', () => {
  it('keeps only entries of the known shape, in file order', () => {
    const text = JSON.stringify({
      v: 1,
      fonts: {
        'sys:a': { m: 7, p: 1 },
        'sys:b': { m: null, p: 0 },
        'sys:half': { m: 7.5, p: 0 },
        'sys:text': { m: '7', p: 0 },
        'sys:huge': { m: 1e9, p: 0 },
        ['k'.repeat(301)]: { m: 7, p: 0 },
        ['__proto__']: { m: 9, p: 2 },
        constructor: { m: 10, p: 0 },
      },
    });
    expect([...readMeasuresFile(text)]).toEqual([
      ['sys:a', { minRows: 7, pixel: true }],
      ['sys:b', { minRows: null, pixel: false }],
      ['__proto__', { minRows: 9, pixel: false }],
      ['constructor', { minRows: 10, pixel: false }],
    ]);
  });

  it.each([
    ['another version', JSON.stringify({ v: 2, fonts: { a: { m: 7, p: 0 } } })],
    ['no fonts', JSON.stringify({ v: 1 })],
    ['a list of fonts', JSON.stringify({ v: 1, fonts: [{ m: 7, p: 0 }] })],
    ['damaged JSON', '{"v":1,"fonts":{'],
    ['no file', null],
  ])('ignores a file with %s', (_, text) => {
    expect(readMeasuresFile(text).size).toBe(0);
  });

  it('writes compact JSON that reads back the same, the last 5000 facts only', () => {
    const facts = new Map(Array.from({ length: MAX_SAVED_MEASURES + 2 }, (_, i) => [`k${i}`, { minRows: i % 2 ? null : 7, pixel: i % 3 === 0 }] as const));
    const text = writeMeasuresFile(facts);
    expect(text.startsWith('{"v":1,"fonts":{"k2":{"m":7,"p":0}')).toBe(true);
    const back = readMeasuresFile(text);
    expect(back.size).toBe(MAX_SAVED_MEASURES);
    expect([...back].at(-1)).toEqual([`k${MAX_SAVED_MEASURES + 1}`, { minRows: null, pixel: true }]);
  });
});

describe('createFontMeasureCache', () => {
  it('loads the file before measuring and never measures a font it knows', async () => {
    const held = heldMeasurer();
    const { cache } = setup(JSON.stringify({ v: 1, fonts: { 'sys:a': { m: 7, p: 1 } } }), held.measurer);
    const produce = vi.fn(bytesOf('a'));
    cache.request('sys:a', produce);
    await flush();
    expect(cache.get('sys:a')).toEqual({ minRows: 7, pixel: true });
    expect(produce).not.toHaveBeenCalled();
    expect(held.calls).toHaveLength(0);
  });

  it('measures the newest request first, one at a time, and tells listeners as facts arrive', async () => {
    const held = heldMeasurer();
    const { cache } = setup(null, held.measurer);
    const listener = vi.fn();
    cache.subscribe(listener);
    cache.request('a', bytesOf('a'));
    await flush();
    cache.request('b', bytesOf('b'));
    cache.request('c', bytesOf('c'));
    cache.request('b', bytesOf('b'));
    await flush();
    expect(held.calls.map((c) => nameOf(c.bytes))).toEqual(['a']);
    held.calls[0]!.resolve({ minRows: 6, pixel: false });
    await flush();
    expect(held.calls.map((c) => nameOf(c.bytes))).toEqual(['a', 'b']);
    held.calls[1]!.resolve({ minRows: 8, pixel: true });
    await flush();
    held.calls[2]!.resolve({ minRows: null, pixel: false });
    await flush();
    expect(held.calls.map((c) => nameOf(c.bytes))).toEqual(['a', 'b', 'c']);
    expect([cache.get('a'), cache.get('b'), cache.get('c')]).toEqual([
      { minRows: 6, pixel: false },
      { minRows: 8, pixel: true },
      { minRows: null, pixel: false },
    ]);
    expect(listener).toHaveBeenCalledTimes(3);
    expect(cache.getRevision()).toBe(3);
  });

  it('marks a font unreadable when it has no bytes or fails, logs the failure and does not ask again', async () => {
    const held = heldMeasurer();
    const { cache, log } = setup(null, held.measurer);
    const noBytes = vi.fn(() => null);
    cache.request('gf:notdownloaded', noBytes);
    await flush();
    cache.request('bad', bytesOf('bad'));
    await flush();
    held.calls[0]!.reject(new Error('Not a font file this app can read (' + 'x'.repeat(300) + ').'));
    await flush();
    expect([cache.unreadable('gf:notdownloaded'), cache.unreadable('bad'), cache.get('bad')]).toEqual([true, true, undefined]);
    expect(log.warn).toHaveBeenCalledTimes(1);
    expect(log.warn).toHaveBeenCalledWith('fonts.measure.failed', { message: expect.stringMatching(/^Not a font file/) });
    expect((log.warn.mock.calls[0]![1] as { message: string }).message).toHaveLength(120);
    cache.request('gf:notdownloaded', noBytes);
    cache.request('bad', bytesOf('bad'));
    await flush();
    expect(noBytes).toHaveBeenCalledTimes(1);
    expect(held.calls).toHaveLength(1);
  });

  it('saves once, 1.5 s after the first new fact, with every fact known by then; failures are not written', async () => {
    const held = heldMeasurer();
    const { cache, storage, writes } = setup(JSON.stringify({ v: 1, fonts: { old: { m: 12, p: 0 } } }), held.measurer);
    cache.request('a', bytesOf('a'));
    await flush();
    held.calls[0]!.resolve({ minRows: 7, pixel: true });
    await vi.advanceTimersByTimeAsync(1000);
    cache.request('bad', () => {
      throw new Error('gone');
    });
    cache.request('b', bytesOf('b'));
    await flush();
    held.calls[1]!.resolve({ minRows: null, pixel: false });
    await vi.advanceTimersByTimeAsync(499);
    expect(writes).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(storage.writeText).toHaveBeenCalledWith('local', MEASURES_FILE, expect.any(String));
    expect(writes).toEqual(['{"v":1,"fonts":{"old":{"m":12,"p":0},"a":{"m":7,"p":1},"b":{"m":null,"p":0}}}']);
    await vi.advanceTimersByTimeAsync(10_000);
    expect(writes).toHaveLength(1);
  });

  it('logs a failed save and keeps its facts', async () => {
    const held = heldMeasurer();
    const { cache, storage, log } = setup(null, held.measurer);
    storage.writeText.mockRejectedValueOnce(new Error('disk full'));
    cache.request('a', bytesOf('a'));
    await flush();
    held.calls[0]!.resolve({ minRows: 7, pixel: false });
    await vi.advanceTimersByTimeAsync(1500);
    expect(log.warn).toHaveBeenCalledWith('fonts.measure.failed', { message: 'disk full' });
    expect(cache.get('a')).toEqual({ minRows: 7, pixel: false });
  });

  it('without workers gives no facts, asks for no bytes and writes nothing', async () => {
    const { cache, storage } = setup(null, createFontMeasurer({ createWorker: null }));
    const produce = vi.fn(bytesOf('a'));
    cache.request('sys:a', produce);
    await vi.advanceTimersByTimeAsync(5000);
    expect([cache.get('sys:a'), cache.unreadable('sys:a')]).toEqual([undefined, false]);
    expect(produce).not.toHaveBeenCalled();
    expect(storage.writeText).not.toHaveBeenCalled();
  });
});
