import { readFileSync } from 'node:fs';
import { describe, expect, it, vi } from 'vitest';
import { createFontMeasurer, WORKER_STOPPED, type MeasureWorker } from '../../../src/fonts/measureClient';
import { legibleAt, smallestLegible } from '../../../src/fonts/measureFont';
import { runMeasureJob, type MeasureAnswer, type MeasureRequest } from '../../../src/fonts/measureJob';
import { configuredReadableRows, measureTargetFor, readableRows, sizeBadge } from '../../../src/fonts/measureAdvice';
import { openOutlineFont } from '../../../src/fonts/outlineFont';
import { builtInPayload } from '../../../src/remote-config';

import { loadFontParser } from '../../../src/fonts/fontFile';

// The font reader is a chunk of its own, loaded before any font is read.
await loadFontParser();

const fixture = (name: string) => new Uint8Array(readFileSync(new URL(`../../fixtures/fonts/${name}`, import.meta.url)));
const bufferOf = (bytes: Uint8Array) => bytes.slice().buffer;

describe('smallestLegible', () => {
  const from = (legible: number[]) => smallestLegible((rows) => legible.includes(rows));
  const range = (a: number, b: number) => Array.from({ length: b - a + 1 }, (_, i) => a + i);
  it.each([
    ['legible at every size from 7 up', range(7, 24), 7],
    ['legible at 7 and 8, not 9, then from 10 up', [7, 8, ...range(10, 24)], 10],
    ['legible only at 23 and 24', [23, 24], 23],
    ['legible only at 24', [24], 24],
    ['legible at no size', [], null],
    ['legible from 5 up', range(5, 24), 5],
  ])('%s gives %s', (_, legible, expected) => {
    expect(from(legible)).toBe(expected);
  });
});

describe('legibility of one size', () => {
  // Every capital and digit of the pixel fixture is the same arch.
  const arches = openOutlineFont(fixture('pixel-7.ttf'), { id: 'p' });
  it.each([
    ['O and 0 looking the same is allowed', ['O', '0'], true],
    ['I and 1 looking the same is not', ['I', '1'], false],
    ['a third look-alike of O and 0 is not', ['O', '0', 'A'], false],
  ])('%s', (_, chars, expected) => {
    expect(legibleAt(arches, 7, chars)).toBe(expected);
  });
});

describe('runMeasureJob', () => {
  it.each([
    ['a pixel font', 'pixel-7.ttf', { pixel: true, minRows: null }],
    ['an ordinary font legible at small sizes', 'dejavu-sans.ttf', { pixel: false, minRows: 5 }],
    ['a font whose letters are empty', 'empty-letters.ttf', { pixel: false, minRows: null }],
  ])('measures %s', (_, file, facts) => {
    expect(runMeasureJob({ id: 4, bytes: bufferOf(fixture(file)) })).toEqual({ id: 4, facts });
  });

  it('answers the failure text, cut to 160 characters, for bytes that are no font', () => {
    const answer = runMeasureJob({ id: 9, bytes: bufferOf(new TextEncoder().encode('x'.repeat(500))) });
    expect(answer).toMatchObject({ id: 9, error: expect.stringMatching(/^Not a font file this app can read/) });
    expect((answer as { error: string }).error.length).toBeLessThanOrEqual(160);
  });
});

/** A worker that answers when the test says so. */
function fakeWorkers() {
  const made: (MeasureWorker & { sent: MeasureRequest[]; answer(a: MeasureAnswer): void; fail(): void; terminated: boolean })[] = [];
  const createWorker = vi.fn(() => {
    const worker = {
      sent: [] as MeasureRequest[],
      terminated: false,
      onmessage: null as MeasureWorker['onmessage'],
      onerror: null as MeasureWorker['onerror'],
      postMessage(message: MeasureRequest) {
        worker.sent.push(message);
      },
      terminate() {
        worker.terminated = true;
      },
      answer(a: MeasureAnswer) {
        worker.onmessage?.({ data: a } as MessageEvent<MeasureAnswer>);
      },
      fail() {
        worker.onerror?.(new Event('error'));
      },
    };
    made.push(worker);
    return worker;
  });
  return { made, createWorker };
}

describe('createFontMeasurer', () => {
  it('starts one worker on first use, numbers requests from 1 and sends a copy of the bytes', async () => {
    const { made, createWorker } = fakeWorkers();
    const measurer = createFontMeasurer({ createWorker });
    expect(createWorker).not.toHaveBeenCalled();
    const bytes = Uint8Array.from([1, 2, 3]);
    const first = measurer.measure(bytes);
    const second = measurer.measure(bytes);
    const worker = made[0]!;
    expect(worker.sent.map((m) => m.id)).toEqual([1, 2]);
    expect(worker.sent[0]!.bytes).not.toBe(bytes.buffer);
    expect(Array.from(bytes)).toEqual([1, 2, 3]);
    worker.answer({ id: 2, error: '' });
    worker.answer({ id: 1, facts: { minRows: 8, pixel: false } });
    await expect(first).resolves.toEqual({ minRows: 8, pixel: false });
    await expect(second).rejects.toThrow('unreadable');
    expect(createWorker).toHaveBeenCalledTimes(1);
  });

  it('rejects every measurement in flight when the worker fails, and starts a new worker next time', async () => {
    const { made, createWorker } = fakeWorkers();
    const measurer = createFontMeasurer({ createWorker });
    const pending = [measurer.measure(new Uint8Array(4)), measurer.measure(new Uint8Array(4))];
    made[0]!.fail();
    for (const p of pending) await expect(p).rejects.toThrow(WORKER_STOPPED);
    expect(made[0]!.terminated).toBe(true);
    const again = measurer.measure(new Uint8Array(4));
    expect(made).toHaveLength(2);
    made[1]!.answer({ id: 3, error: 'Font has no units per em.' });
    await expect(again).rejects.toThrow('Font has no units per em.');
  });

  it('gives no facts at all where there are no workers', async () => {
    const measurer = createFontMeasurer({ createWorker: null });
    expect(measurer.available).toBe(false);
    await expect(measurer.measure(fixture('pixel-7.ttf'))).resolves.toBeNull();
  });
});

describe('readable sizes and badges', () => {
  const measured = new Map([
    ['sys:a', { minRows: 9, pixel: false }],
    ['sys:none', { minRows: null, pixel: false }],
  ]);
  const measures = { get: (key: string) => measured.get(key) };
  const config = builtInPayload();

  it.each([
    ['a stitch font uses its height', { kind: 'stitch', height: 7 }, 7],
    ['a shipped font uses its catalogue', { kind: 'shipped', minReadableRows: 15 }, 15],
    ['a measured font uses its minimum', { kind: 'outline', key: 'sys:a' }, 9],
    ['a font legible at no size reads as 24', { kind: 'outline', key: 'sys:none' }, 24],
    ['a font not yet measured uses the configured rows for other fonts', { kind: 'outline', key: 'sys:later' }, 12],
  ] as const)('%s', (_, font, expected) => {
    expect(readableRows(font, measures, config)).toBe(expected);
  });

  it('reads the configured rows defensively', () => {
    const withRows = (other: unknown) => ({ ...config, flags: { ...config.flags, lettering: { readableRowsByCategory: { other } } } }) as never;
    expect([configuredReadableRows(withRows(20)), configuredReadableRows(withRows(2)), configuredReadableRows(withRows('9'))]).toEqual([20, 12, 12]);
  });

  it.each([
    [{ kind: 'stitch', height: 7 }, 7, 'clear'],
    [{ kind: 'stitch', height: 7 }, 6, 'big'],
    [{ kind: 'outline', key: 'sys:later' }, 30, 'checking'],
    [{ kind: 'outline', key: 'sys:none' }, 30, 'big'],
    [{ kind: 'outline', key: 'sys:a' }, 8, 'big'],
    [{ kind: 'outline', key: 'sys:a' }, 9, 'clear'],
  ] as const)('badge of %o at %i rows is %s', (font, size, badge) => {
    expect(sizeBadge(font, size, measures)).toBe(badge);
  });

  it('finds the key and bytes the text tool measures a font by', async () => {
    const face = { key: 'face-regular', style: 'normal' as const, weight: 400, stretch: 5 };
    const bold = { key: 'face-bold', style: 'normal' as const, weight: 700, stretch: 5 };
    const sources = {
      isShipped: (id: string) => id === 'google:tiny5',
      systemFonts: {
        family: (name: string) => (name === 'Sans' ? { family: 'Sans', kind: 'ttf', embedding: '', variable: false, faces: [bold, face] } : null),
        bytes: vi.fn(async (key: string) => new TextEncoder().encode(key)),
      },
      userFontBytes: vi.fn(async () => null),
      downloadedRegular: vi.fn(async () => Uint8Array.of(7)),
    };
    expect(measureTargetFor('google:tiny5', sources)).toBeNull();
    expect(measureTargetFor('block-7', sources)).toBeNull();
    expect(measureTargetFor('system:Unknown', sources)).toBeNull();
    const system = measureTargetFor('system:Sans', sources)!;
    expect(system.key).toBe('sys:face-regular');
    expect(new TextDecoder().decode((await system.produce())!)).toBe('face-regular');
    expect(measureTargetFor('google:lobstertwo', sources)!.key).toBe('dl:lobstertwo');
    const user = 'user:' + 'a'.repeat(32);
    expect(measureTargetFor(user, sources)!.key).toBe(user);
  });
});
