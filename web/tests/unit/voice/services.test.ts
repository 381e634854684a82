import { describe, expect, it, vi } from 'vitest';
import {
  appListen,
  createCombinedSpeech,
  createMicRegistry,
  type ListenService,
  type SpeechService,
  type WebSpeech,
  type WebUtterance,
  type WebVoice,
} from '../../../src/services/voice';

const webVoice = (uri: string, lang: string, extra: Partial<WebVoice> = {}): WebVoice => ({ voiceURI: uri, name: uri, lang, localService: true, default: false, ...extra });

function fakeWeb(initial: WebVoice[]) {
  let voices = initial;
  const announce = new Set<() => void>();
  const spoken: WebUtterance[] = [];
  const web: WebSpeech = {
    getVoices: () => voices,
    speak: (u) => void spoken.push(u),
    cancel: vi.fn(() => {
      const u = spoken[spoken.length - 1];
      u?.onerror?.({ error: 'interrupted' });
    }),
    addEventListener: (_t, l) => void announce.add(l),
    removeEventListener: (_t, l) => void announce.delete(l),
  };
  const utterance = (text: string): WebUtterance => ({ text, voice: null, lang: '', rate: 1, onend: null, onerror: null });
  return {
    web,
    utterance,
    spoken,
    announceLater(next: WebVoice[]) {
      voices = next;
      for (const l of [...announce]) l();
    },
    listeners: () => announce.size,
  };
}

function fakeNative(): SpeechService & { calls: unknown[][]; finishLast(answer: 'done' | 'stopped'): void } {
  const pending: ((a: 'done' | 'stopped') => void)[] = [];
  const calls: unknown[][] = [];
  return {
    calls,
    voices: async () => [
      { id: 'de', name: 'Anna', lang: 'de-DE' },
      { id: 'en', name: 'Alan', lang: 'en-GB' },
    ],
    speak: (text, voice, rate) => {
      calls.push([text, voice, rate]);
      return new Promise((r) => pending.push(r));
    },
    stop: vi.fn(async () => {}),
    finishLast: (answer) => pending.pop()?.(answer),
  };
}

/** Timers run by hand. */
function manualTimers() {
  let seq = 0;
  const due = new Map<number, { fn: () => void; at: number }>();
  let now = 0;
  return {
    setTimer: (fn: () => void, ms: number) => (due.set(++seq, { fn, at: now + ms }), seq),
    clearTimer: (id: unknown) => void due.delete(id as number),
    advance(ms: number) {
      now += ms;
      for (const [id, t] of [...due]) if (t.at <= now) (due.delete(id), t.fn());
    },
  };
}

describe('the combined speech service', () => {
  it('lists only local web voices when there are any; a stored native id speaks with the default web voice', async () => {
    const page = fakeWeb([webVoice('w-de', 'de-DE'), webVoice('w-en', 'en-US'), webVoice('remote', 'en-US', { localService: false })]);
    const native = fakeNative();
    const speech = createCombinedSpeech({ web: page.web, utterance: page.utterance, native, language: 'en-GB' });
    const voices = await speech.voices();
    expect(voices.map((v) => [v.id, v.source, v.isDefault])).toEqual([
      ['web:w-de', 'web', false],
      ['web:w-en', 'web', true],
    ]);
    const said = speech.speak('Row 1.', { voice: 'native:en', rate: 3 });
    const u = page.spoken[0]!;
    expect([u.voice?.voiceURI, u.lang, u.rate]).toEqual(['w-en', 'en-US', 2]);
    u.onend?.({});
    expect(await said).toBe('done');
    expect(native.calls).toEqual([]);
  });

  it('takes the voices after a late announcement, or none after 1,500 ms', async () => {
    const timers = manualTimers();
    const late = fakeWeb([]);
    const speech = createCombinedSpeech({ web: late.web, utterance: late.utterance, native: null, language: 'en', ...timers });
    const listing = speech.voices();
    late.announceLater([webVoice('w', 'en-US', { default: true })]);
    expect((await listing).map((v) => v.id)).toEqual(['web:w']);
    expect(late.listeners()).toBe(0);

    const never = fakeWeb([]);
    const silent = createCombinedSpeech({ web: never.web, utterance: never.utterance, native: null, language: 'en', ...timers });
    const waiting = silent.voices();
    let settled = false;
    void waiting.then(() => (settled = true));
    timers.advance(1499);
    await Promise.resolve();
    expect(settled).toBe(false);
    timers.advance(1);
    expect(await waiting).toEqual([]);
    const speaking = silent.speak('x');
    await Promise.resolve();
    timers.advance(1500);
    await expect(speaking).rejects.toBe('no voices');
  });

  it('falls back to the native voices: default by language, clamped rates, stop answers at once', async () => {
    const native = fakeNative();
    const speech = createCombinedSpeech({ web: null, utterance: null, native, language: 'en-US' });
    expect((await speech.voices()).map((v) => [v.id, v.source, v.isDefault])).toEqual([
      ['native:de', 'native', false],
      ['native:en', 'native', true],
    ]);
    const first = speech.speak('one', { voice: 'native:de', rate: Number.NaN });
    speech.stop();
    expect(await first).toBe('stopped');
    expect(native.stop).toHaveBeenCalledTimes(1);
    const second = speech.speak('two', { voice: 'web:gone', rate: 0.1 });
    const third = speech.speak('three', { rate: 1.5 });
    expect(await second).toBe('stopped');
    native.finishLast('done');
    expect(await third).toBe('done');
    expect(native.calls).toEqual([
      ['one', 'de', 1],
      ['two', null, 0.5],
      ['three', null, 1.5],
    ]);
  });

  it('web errors: interruption is stopped, others fail with their code', async () => {
    const page = fakeWeb([webVoice('w', 'en-US')]);
    const speech = createCombinedSpeech({ web: page.web, utterance: page.utterance, native: null, language: 'en' });
    const a = speech.speak('a');
    await vi.waitFor(() => expect(page.spoken).toHaveLength(1));
    page.spoken[0]!.onerror?.({ error: 'canceled' });
    expect(await a).toBe('stopped');
    const b = speech.speak('b');
    await vi.waitFor(() => expect(page.spoken).toHaveLength(2));
    page.spoken[1]!.onerror?.({ error: 'synthesis-failed' });
    await expect(b).rejects.toBe('synthesis-failed');
    const c = speech.speak('c');
    await vi.waitFor(() => expect(page.spoken).toHaveLength(3));
    page.spoken[2]!.onerror?.({});
    await expect(c).rejects.toBe('speech failed');
  });
});

describe('the application listen wrapper', () => {
  const service = (start: ListenService['start']): ListenService => ({ available: async () => null, start, openSettings: vi.fn(async () => {}) });

  it('passes reason words, makes anything else unavailable, and offers flush only when the session has one', async () => {
    const failures: unknown[] = ['noMic', 'boom', { kind: 'x' }];
    const failing = appListen(service(async () => Promise.reject(failures.shift())))!;
    for (const want of ['noMic', 'unavailable', 'unavailable']) await expect(failing.start('en', [], () => {})).rejects.toBe(want);

    const flush = vi.fn(async () => {});
    const stop = vi.fn();
    const withFlush = await appListen(service(async () => ({ engine: 'vosk', stop, flush })))!.start('en', [], () => {});
    await withFlush.flush!();
    withFlush.stop();
    expect([flush.mock.calls.length, stop.mock.calls.length]).toEqual([1, 1]);
    const without = await appListen(service(async () => ({ engine: 'linuxOnDevice', stop })))!.start('en', [], () => {});
    expect('flush' in without).toBe(false);
    expect(appListen(undefined)).toBeUndefined();
  });
});

describe('the open-microphone registry', () => {
  it('stops every open session, tells subscribers of each change', () => {
    const registry = createMicRegistry();
    const seen: boolean[] = [];
    const off = registry.subscribe(() => seen.push(registry.snapshot()));
    const a = vi.fn(() => registry.set('a', null));
    registry.set('a', a);
    registry.set('b', () => registry.set('b', null));
    expect(registry.on).toBe(true);
    registry.stop();
    expect(registry.on).toBe(false);
    expect(a).toHaveBeenCalledTimes(1);
    registry.set('c', null);
    off();
    expect(seen).toEqual([true, true, true, false]);
  });
});
