import { describe, expect, it, vi } from 'vitest';
import { voiceStrings } from '../../../src/strings';
import type { ListenEvent } from '../../../src/services/voice';
import { listenCommands, VoiceCommandListener } from '../../../src/voice/listener';
import type { ReaderPhase } from '../../../src/voice/reader';
import { flush, manualClock, prefsOf } from './helpers/fakes';

function setup(patch: Parameters<typeof prefsOf>[0] = {}) {
  const clock = manualClock();
  const prefs = prefsOf(patch);
  const sessions: { onEvent: (e: ListenEvent) => void; stop: ReturnType<typeof vi.fn>; flush: ReturnType<typeof vi.fn>; answer: (fail?: unknown) => void }[] = [];
  const listen = {
    start: vi.fn(
      (_lang: string, _commands: unknown, onEvent: (e: ListenEvent) => void) =>
        new Promise<{ stop: () => void; flush: () => Promise<void> }>((resolve, reject) => {
          const session = {
            onEvent,
            stop: vi.fn(),
            flush: vi.fn(async () => {}),
            answer: (fail?: unknown) => (fail === undefined ? resolve({ stop: session.stop, flush: session.flush }) : reject(fail)),
          };
          sessions.push(session);
        }),
    ),
    openSettings: vi.fn(),
  };
  const reader = {
    on: true,
    phase: 'idle' as ReaderPhase,
    busy: false,
    echo: false,
    acts: [] as string[],
    getState() {
      return { phase: this.phase };
    },
    voiceBusy() {
      return this.busy;
    },
    echoes() {
      return this.echo;
    },
    next() {
      this.acts.push('next');
    },
    back() {
      this.acts.push('back');
    },
    repeat() {
      this.acts.push('repeat');
    },
    togglePause() {
      this.acts.push('togglePause');
    },
  };
  const onListening = vi.fn();
  const listener = new VoiceCommandListener({
    listen,
    reader,
    prefs: () => prefs,
    phrases: (k) => voiceStrings[k],
    lang: 'en-US',
    quietMinutes: 10,
    onListening,
    ...clock,
  });
  const open = async () => {
    void listener.start();
    sessions.at(-1)!.answer();
    await flush();
  };
  const heard = (id: string, confidence: 'high' | 'medium' | 'low' = 'high') => sessions.at(-1)!.onEvent({ type: 'heard', id, phrase: id, confidence });
  return { clock, prefs, listen, sessions, reader, listener, onListening, open, heard };
}

describe('the voice command listener', () => {
  it('listens for the English phrases, a command without phrases left out', () => {
    expect(listenCommands((k) => voiceStrings[k])[0]).toEqual({ id: 'next', phrases: ['next', 'next row', 'next color'] });
    const texts: Record<string, string> = { 'readAloud.listen.words.next': ' Weiter |  | NÄCHSTE ', 'readAloud.listen.words.back': ' | ' };
    expect(listenCommands((k) => texts[k])).toEqual([{ id: 'next', phrases: ['weiter', 'nächste'] }]);
  });

  it.each([
    [false, 'strict', 'next', 'high', ['next']],
    [false, 'strict', 'next', 'medium', []],
    [false, 'relaxed', 'next', 'medium', ['next']],
    [false, 'relaxed', 'next', 'low', []],
    [true, 'relaxed', 'next', 'medium', []],
    [true, 'strict', 'next', 'high', ['next']],
    [true, 'strict', 'pause', 'medium', ['togglePause']],
    [true, 'strict', 'pause', 'low', []],
    [true, 'relaxed', 'repeat', 'medium', []],
    [false, 'strict', 'sing', 'high', []],
  ] as const)('busy %s, %s: "%s" heard with %s confidence acts %j', async (busy, sensitivity, id, confidence, acts) => {
    const { reader, open, heard } = setup({ listenSensitivity: sensitivity });
    await open();
    reader.busy = busy;
    reader.phase = busy ? 'speaking' : 'idle';
    heard(id, confidence);
    expect(reader.acts).toEqual(acts);
  });

  it('ignores its own voice, and acts on go on and stop listening by the reader\'s phase', async () => {
    const { reader, open, heard, listener, onListening, sessions } = setup();
    await open();
    reader.busy = true;
    reader.echo = true;
    heard('next');
    expect(reader.acts).toEqual([]);
    reader.busy = false;
    reader.echo = false;
    reader.phase = 'paused';
    heard('resume');
    reader.phase = 'idle';
    heard('resume');
    heard('pause');
    expect(reader.acts).toEqual(['togglePause', 'repeat']);
    expect(listener.getState().heard?.id).toBe('pause');
    heard('stopListening');
    expect(listener.getState().phase).toBe('off');
    expect(sessions[0]!.stop).toHaveBeenCalledTimes(1);
    expect(onListening.mock.calls.map(([stop]) => typeof stop)).toEqual(['function', 'object']);
  });

  it('shows the miss hint once for three misses in 30 s, again only after a command', async () => {
    const { open, sessions, listener, clock, heard, reader } = setup();
    await open();
    const miss = () => sessions[0]!.onEvent({ type: 'missed' });
    miss();
    clock.advance(20_000);
    miss();
    clock.advance(10_000);
    miss();
    expect(listener.getState().notice).toBeNull();
    miss();
    expect(listener.getState().notice).toBe('miss');
    listener.dismissNotice();
    miss();
    heard('next', 'medium');
    expect(listener.getState().notice).toBeNull();
    reader.busy = true;
    miss();
    reader.busy = false;
    heard('next');
    miss();
    miss();
    expect(listener.getState().notice).toBeNull();
    miss();
    expect(listener.getState().notice).toBe('miss');
  });

  it('stops after the quiet minutes, re-armed by each command; never in hold mode', async () => {
    const { open, listener, clock, heard } = setup();
    await open();
    clock.advance(9 * 60_000);
    heard('next');
    clock.advance(9 * 60_000);
    expect(listener.getState().phase).toBe('listening');
    clock.advance(60_000);
    expect(listener.getState()).toMatchObject({ phase: 'off', notice: 'quiet' });

    const hold = setup({ listenMode: 'hold' });
    hold.listener.holdStart();
    hold.sessions[0]!.answer();
    await flush();
    hold.clock.advance(60 * 60_000);
    expect(hold.listener.getState()).toMatchObject({ phase: 'listening', holding: true });
  });

  it('in hold mode keeps the session for a press again within 800 ms, then flushes and stops', async () => {
    const { listener, sessions, clock, listen } = setup({ listenMode: 'hold' });
    listener.holdStart();
    sessions[0]!.answer();
    await flush();
    listener.holdEnd();
    clock.advance(799);
    listener.holdStart();
    clock.advance(5000);
    expect(listen.start).toHaveBeenCalledTimes(1);
    listener.holdEnd();
    clock.advance(800);
    await flush();
    expect(sessions[0]!.flush).toHaveBeenCalledTimes(1);
    expect(sessions[0]!.stop).toHaveBeenCalledTimes(1);
    expect(listener.getState().phase).toBe('off');
  });

  it('drops a start that answers after a stop, and the events of a stopped session', async () => {
    const { listener, sessions, reader } = setup();
    void listener.start();
    listener.stop();
    sessions[0]!.answer();
    await flush();
    expect(sessions[0]!.stop).toHaveBeenCalledTimes(1);
    sessions[0]!.onEvent({ type: 'heard', id: 'next', phrase: 'next', confidence: 'high' });
    expect(reader.acts).toEqual([]);
    expect(listener.getState().phase).toBe('off');
  });

  it('fails with the reason word of a start or an ended session, anything else unavailable', async () => {
    const { listener, sessions, open } = setup();
    void listener.start();
    sessions[0]!.answer('micDenied');
    await flush();
    expect(listener.getState()).toMatchObject({ phase: 'failed', failure: 'micDenied' });
    listener.retry();
    sessions[1]!.answer({ kind: 'odd' });
    await flush();
    expect(listener.getState().failure).toBe('unavailable');
    listener.stop();
    await open();
    sessions[2]!.onEvent({ type: 'ended', reason: 'noMic' });
    expect(listener.getState()).toMatchObject({ phase: 'failed', failure: 'noMic' });
    expect(sessions[2]!.stop).toHaveBeenCalledTimes(1);
  });
});
