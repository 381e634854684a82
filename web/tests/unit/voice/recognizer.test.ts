import { describe, expect, it, vi } from 'vitest';
import type { ListenEvent } from '../../../src/services/voice';
import { grammarOf, matchResult } from '../../../src/voice/command-match';
import { micFailure, openMic, type MicContext, type MicDeps, type MicNode } from '../../../src/voice/mic';
import { chunkLength, MicTap } from '../../../src/voice/mic-tap';
import {
  inPageListenService,
  modelLoader,
  VoskRecognizer,
  type MicHandle,
  type PageToWorker,
  type RecognizerWorker,
  type WorkerToPage,
} from '../../../src/voice/recognizer';
import { recognizerWorker, type GrammarRecognizer, type RecognizerModule } from '../../../src/voice/recognizer-worker';
import { flush, manualClock } from './helpers/fakes';

const COMMANDS = [
  { id: 'next', phrases: ['next', 'Next  Row', 'next color'] },
  { id: 'back', phrases: ['back', 'go back', ' '] },
  { id: 'pause', phrases: ['pause', 'NEXT'] },
];

describe('matching what the recognizer heard', () => {
  it('builds the grammar from the phrases once each, then [unk]', () => {
    expect(grammarOf(COMMANDS)).toEqual(['next', 'next row', 'next color', 'back', 'go back', 'pause', '[unk]']);
  });

  const w = (...pairs: [string, number][]) => pairs.map(([word, conf]) => ({ word, conf }));
  it.each([
    ['next row', w(['next', 1], ['row', 0.95]), { type: 'heard', id: 'next', phrase: 'next row', confidence: 'high' }],
    ['next row', w(['next', 0.95], ['row', 0.7]), { type: 'heard', id: 'next', phrase: 'next row', confidence: 'medium' }],
    ['go back', w(['go', 0.5], ['back', 1]), { type: 'heard', id: 'back', phrase: 'go back', confidence: 'low' }],
    ['um next row', w(['um', 1], ['next', 1], ['row', 1]), { type: 'heard', id: 'next', phrase: 'next row', confidence: 'medium' }],
    ['next next', w(['next', 1], ['next', 1]), { type: 'heard', id: 'next', phrase: 'next', confidence: 'medium' }],
    ['next row', w(['next row', 0.7]), { type: 'heard', id: 'next', phrase: 'next row', confidence: 'medium' }],
    ['next row go back', w(['next', 1], ['row', 1], ['go', 1], ['back', 1]), { type: 'missed' }],
    ['[unk] row', w(['[unk]', 1], ['row', 1]), { type: 'missed' }],
    ['[unk]', [], { type: 'missed' }],
    ['  ', [], null],
    ['back', [], { type: 'heard', id: 'back', phrase: 'back', confidence: 'high' }],
  ] as const)('%s %j', (text, words, event) => {
    expect(matchResult(text, words, COMMANDS)).toEqual(event);
  });
});

function fakeWorker(answers: { load?: boolean; open?: boolean; flush?: boolean } = {}) {
  const { load = true, open = true, flush: flushes = true } = answers;
  const posted: PageToWorker[] = [];
  const worker: RecognizerWorker & { reply(m: WorkerToPage): void; posted: PageToWorker[]; terminated: boolean } = {
    posted,
    terminated: false,
    onmessage: null,
    onerror: null,
    reply(m) {
      this.onmessage?.({ data: m });
    },
    postMessage(m) {
      posted.push(m);
      queueMicrotask(() => {
        if (m.type === 'load' && load) this.reply({ type: 'loaded' });
        if (m.type === 'open' && open) this.reply({ type: 'opened', session: m.session });
        if (m.type === 'flush' && flushes) this.reply({ type: 'flushed', session: m.session });
      });
    },
    terminate() {
      this.terminated = true;
    },
  };
  return worker;
}

function fakeMic(): MicHandle & { closed: boolean } {
  return { sampleRate: 16000, onChunk: null, onEnded: null, closed: false, close() {
    this.closed = true;
  } };
}

function setup(answers?: Parameters<typeof fakeWorker>[0]) {
  const clock = manualClock();
  const workers: ReturnType<typeof fakeWorker>[] = [];
  const mics: ReturnType<typeof fakeMic>[] = [];
  const recognizer = new VoskRecognizer({
    createWorker: () => (workers.push(fakeWorker(answers)), workers.at(-1)!),
    loadWasm: async () => new ArrayBuffer(4),
    loadModel: async () => new ArrayBuffer(8),
    openMic: async () => (mics.push(fakeMic()), mics.at(-1)!),
    setTimer: clock.setTimer,
    clearTimer: clock.clearTimer,
  });
  const events: ListenEvent[] = [];
  return { clock, workers, mics, recognizer, events, start: () => recognizer.start(COMMANDS, (e) => events.push(e)) };
}

describe('the in-page recognizer', () => {
  it('loads once, opens a session with the grammar, passes audio and matched results', async () => {
    const { recognizer, workers, mics, events, start } = setup();
    const session = await start();
    await start().then((s) => s.stop());
    expect(workers).toHaveLength(1);
    expect(workers[0]!.posted.map((m) => m.type)).toEqual(['load', 'open', 'close', 'open', 'close']);
    expect(workers[0]!.posted[1]).toMatchObject({ session: 1, sampleRate: 16000, grammar: grammarOf(COMMANDS) });
    expect(mics[0]!.closed && mics[1]!.closed).toBe(true);
    expect(events).toEqual([]);
    session.stop();

    const third = await start();
    mics[2]!.onChunk!(new Float32Array(3));
    expect(workers[0]!.posted.at(-1)).toMatchObject({ type: 'audio', session: 3 });
    workers[0]!.reply({ type: 'result', session: 2, text: 'next', words: [] });
    workers[0]!.reply({ type: 'result', session: 3, text: 'go back', words: [{ word: 'go', conf: 1 }, { word: 'back', conf: 1 }] });
    expect(events).toEqual([{ type: 'heard', id: 'back', phrase: 'go back', confidence: 'high' }]);
    mics[2]!.onEnded!();
    expect(events.at(-1)).toEqual({ type: 'ended', reason: 'noMic' });
    third.stop();
    expect(recognizer.loaded).toBe(true);
  });

  it('a newer start closes the older session without an ended event, and wins over a slow one', async () => {
    const { events, start, mics, workers } = setup();
    const first = await start();
    const slow = start();
    const newest = start();
    await expect(slow).rejects.toBe('unavailable');
    await newest;
    expect(events).toEqual([]);
    first.stop();
    expect(mics.filter((m) => !m.closed)).toHaveLength(1);
    expect(workers[0]!.posted.filter((m) => m.type === 'close').map((m) => (m as { session: number }).session)).toEqual([1]);
  });

  it('gives up a load after 60 s and loads afresh on the next start', async () => {
    const { clock, start, workers } = setup({ load: false });
    const starting = start();
    await flush();
    clock.advance(59_999);
    await flush();
    clock.advance(1);
    await expect(starting).rejects.toBe('unavailable');
    expect(workers[0]!.terminated).toBe(true);
    void start().catch(() => undefined);
    await flush();
    expect(workers).toHaveLength(2);
  });

  it('unloads 300 s after the last session closes, only when no session is active', async () => {
    const { clock, start, workers, recognizer } = setup();
    (await start()).stop();
    clock.advance(299_000);
    const again = await start();
    clock.advance(10_000);
    expect(recognizer.loaded).toBe(true);
    again.stop();
    clock.advance(300_000);
    expect([recognizer.loaded, workers[0]!.terminated]).toEqual([false, true]);
  });

  it('lets a flush go on after 1,500 ms without an answer', async () => {
    const { clock, start } = setup({ flush: false });
    const session = await start();
    let done = false;
    void session.flush().then(() => (done = true));
    clock.advance(1499);
    await flush();
    expect(done).toBe(false);
    clock.advance(1);
    await flush();
    expect(done).toBe(true);
  });

  it('turns worker errors into unavailable', async () => {
    const { start, workers, events, recognizer } = setup({ open: false });
    const opening = start();
    await vi.waitFor(() => expect(workers[0]?.posted.map((m) => m.type)).toEqual(['load', 'open']));
    workers[0]!.reply({ type: 'error', stage: 'open', message: 'bad grammar', session: 1 });
    await expect(opening).rejects.toBe('unavailable');
    const fine = setup();
    await fine.start();
    fine.workers[0]!.reply({ type: 'error', stage: 'audio', message: 'x', session: 1 });
    expect(fine.events).toEqual([{ type: 'ended', reason: 'unavailable' }]);
    await fine.start();
    fine.workers[0]!.onerror!(new Event('error'));
    expect(fine.events.at(-1)).toEqual({ type: 'ended', reason: 'unavailable' });
    expect(fine.recognizer.loaded).toBe(false);
    expect([events, recognizer.loaded]).toEqual([[], true]);
  });

  it('as a listen service: English only, a missing model asks for a reinstall', async () => {
    const { recognizer } = setup();
    const service = inPageListenService(recognizer, async () => {});
    await expect(service.start('de-DE', COMMANDS, () => {})).rejects.toBe('languageMissing');
    const session = await service.start('EN-gb', COMMANDS, () => {});
    expect(session.engine).toBe('vosk');
    session.stop();
    for (const [failure, reason] of [['missing', 'reinstall'], ['damaged', 'reinstall'], ['failed', 'unavailable'], [{}, 'unavailable']] as const) {
      await expect(modelLoader(async () => Promise.reject(failure))()).rejects.toBe(reason);
    }
    expect((await modelLoader(async () => new Uint8Array([1, 2]))()).byteLength).toBe(2);
  });
});

describe('the recognizer worker', () => {
  function fakeModule() {
    const heap = new Float32Array(1024);
    const fed: number[][] = [];
    let next = 16;
    const results = ['{"text":"  "}', '{"text":" next ","result":[{"word":"next","conf":0.8}]}'];
    const recognizer: GrammarRecognizer = {
      setWords: vi.fn(),
      acceptWaveform: (pointer, count) => (fed.push([...heap.slice(pointer >> 2, (pointer >> 2) + count)]), fed.length >= 2),
      result: () => results.shift() ?? '{}',
      finalResult: () => '{"text":"back","result":[]}',
      free: vi.fn(),
    };
    const lib: RecognizerModule = {
      writeFile: vi.fn(),
      unlink: vi.fn(),
      extractArchive: vi.fn(),
      createModel: () => ({ createRecognizer: vi.fn(() => recognizer) }),
      malloc: vi.fn((bytes: number) => ((next += bytes), next - bytes)),
      free: vi.fn(),
      heapF32: () => heap,
    };
    return { lib, fed, recognizer };
  }

  it('loads, opens, feeds audio into one growing buffer, answers results, flushes and closes', async () => {
    const { lib, fed, recognizer } = fakeModule();
    const out: WorkerToPage[] = [];
    const handle = recognizerWorker((m) => out.push(m), async (_wasm, options) => (expect(options.logLevel).toBe(-1), lib));
    await handle({ type: 'open', session: 1, sampleRate: 16000, grammar: [] });
    await handle({ type: 'load', wasm: new ArrayBuffer(1), model: new ArrayBuffer(3) });
    await handle({ type: 'open', session: 2, sampleRate: 16000, grammar: ['next', '[unk]'] });
    await handle({ type: 'audio', session: 1, samples: new Float32Array([9]) });
    await handle({ type: 'audio', session: 2, samples: new Float32Array([1, 2]) });
    await handle({ type: 'audio', session: 2, samples: new Float32Array([3]) });
    await handle({ type: 'audio', session: 2, samples: new Float32Array([4, 5, 6]) });
    await handle({ type: 'flush', session: 2 });
    await handle({ type: 'close', session: 2 });
    expect(out).toEqual([
      { type: 'error', stage: 'open', message: 'model not loaded', session: 1 },
      { type: 'loaded' },
      { type: 'opened', session: 2 },
      { type: 'result', session: 2, text: 'next', words: [{ word: 'next', conf: 0.8 }] },
      { type: 'result', session: 2, text: 'back', words: [] },
      { type: 'flushed', session: 2 },
    ]);
    expect(fed).toEqual([[1, 2], [3], [4, 5, 6]]);
    expect((lib.malloc as ReturnType<typeof vi.fn>).mock.calls).toEqual([[8], [12]]);
    expect(lib.extractArchive).toHaveBeenCalledWith('/model.zip', '/model');
    expect(lib.unlink).toHaveBeenCalledWith('/model.zip');
    expect(recognizer.setWords).toHaveBeenCalledWith(true);
    expect(recognizer.free).toHaveBeenCalledTimes(1);
    await handle({ type: 'flush', session: 3 });
    expect(out.at(-1)).toEqual({ type: 'flushed', session: 3 });
  });
});

describe('the microphone', () => {
  it.each([
    ['NotAllowedError', 'micDenied'],
    ['SecurityError', 'micDenied'],
    ['NotReadableError', 'micDenied'],
    ['NotFoundError', 'noMic'],
    ['OverconstrainedError', 'noMic'],
    ['AbortError', 'unavailable'],
    [undefined, 'unavailable'],
  ])('%s gives %s', (name, reason) => {
    expect(micFailure(name === undefined ? 'odd' : Object.assign(new Error('x'), { name }))).toBe(reason);
  });

  it('taps chunks of a tenth of a second, at least 128 samples, in the 16-bit range', () => {
    expect([chunkLength(16000), chunkLength(44100), chunkLength(500)]).toEqual([1600, 4410, 128]);
    const chunks: Float32Array[] = [];
    const tap = new MicTap(1000, (c) => chunks.push(c));
    tap.push(new Float32Array(100).fill(0.5));
    tap.push(new Float32Array(60).fill(-1));
    expect(chunks).toHaveLength(1);
    expect([chunks[0]!.length, chunks[0]![0], chunks[0]![127]]).toEqual([128, 16384, -32768]);
  });

  function micDeps(options: { rate16k?: boolean; addModuleFails?: boolean } = {}) {
    const track = { stop: vi.fn(), listeners: [] as (() => void)[], addEventListener(_t: string, l: () => void) {
      this.listeners.push(l);
    } };
    const tap: MicNode = { connect: vi.fn(), disconnect: vi.fn(), port: { onmessage: null } };
    const contexts: (MicContext & { closed: boolean; asked?: { sampleRate: number } })[] = [];
    const deps: MicDeps = {
      getUserMedia: vi.fn(async () => ({ getTracks: () => [track] })),
      createContext(asked) {
        if (asked && options.rate16k === false) throw new Error('rate not supported');
        const context = {
          sampleRate: asked?.sampleRate ?? 48000,
          state: 'suspended',
          closed: false,
          asked,
          audioWorklet: { addModule: async () => (options.addModuleFails ? Promise.reject(new Error('x')) : undefined) },
          createMediaStreamSource: () => ({ connect: vi.fn(), disconnect: vi.fn() }),
          resume: vi.fn(async () => {}),
          close: vi.fn(async function (this: { closed: boolean }) {
            this.closed = true;
          }),
        };
        contexts.push(context);
        return context;
      },
      createTap: () => tap,
      workletUrl: 'tap.js',
    };
    return { deps, track, tap, contexts };
  }

  it('opens at 16 kHz, else the default rate; chunks and track ends reach the handle until it closes', async () => {
    const { deps, track, tap, contexts } = micDeps();
    const mic = await openMic(deps);
    expect(mic.sampleRate).toBe(16000);
    expect(contexts[0]!.resume).toHaveBeenCalled();
    const chunks: Float32Array[] = [];
    const ended = vi.fn();
    mic.onChunk = (c) => chunks.push(c);
    mic.onEnded = ended;
    tap.port!.onmessage!({ data: new Float32Array(2) });
    track.listeners[0]!();
    mic.close();
    mic.close();
    track.listeners[0]!();
    expect([chunks.length, ended.mock.calls.length, track.stop.mock.calls.length, tap.port!.onmessage]).toEqual([1, 1, 1, null]);
    expect(await openMic(micDeps({ rate16k: false }).deps).then((m) => m.sampleRate)).toBe(48000);
  });

  it('stops the tracks and closes the context when the tap cannot be set up', async () => {
    const { deps, track, contexts } = micDeps({ addModuleFails: true });
    await expect(openMic(deps)).rejects.toBe('unavailable');
    expect([track.stop.mock.calls.length, contexts[0]!.closed]).toEqual([1, true]);
    await expect(openMic({ ...deps, getUserMedia: null })).rejects.toBe('unavailable');
    await expect(openMic({ ...deps, getUserMedia: async () => Promise.reject(Object.assign(new Error(), { name: 'NotFoundError' })) })).rejects.toBe('noMic');
  });
});

describe('the choice of listen service', () => {
  it('is the native one unless the system is Windows, where the in-page one reports its missing parts', async () => {
    const { chooseListenService } = await import('../../../src/voice/listen-choice');
    const native = { available: async () => 'linuxOnDevice', start: vi.fn(), openSettings: vi.fn(async () => {}) };
    expect(chooseListenService({ os: 'linux', native, readModel: async () => new Uint8Array() })).toBe(native);
    const inPage = chooseListenService({ os: 'windows', native, readModel: async () => Promise.reject('missing') });
    expect(await inPage.available('en')).toBe('vosk');
    await expect(inPage.start('en-US', COMMANDS, () => {})).rejects.toBe('reinstall');
    await inPage.openSettings('microphone');
    expect(native.openSettings).toHaveBeenCalledWith('microphone');
  });
});
