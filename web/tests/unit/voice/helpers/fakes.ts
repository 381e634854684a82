// A hand-driven clock, speech service and row source for the voice objects.
import type { SpokenRow } from '../../../../src/instructions';
import type { Voice } from '../../../../src/services/voice';
import type { ReadAloudSettings } from '../../../../src/settings/types';
import type { RowSource } from '../../../../src/voice/reader';

export function manualClock() {
  let now = 0;
  let seq = 0;
  const due = new Map<number, { fn: () => void; at: number }>();
  return {
    now: () => now,
    setTimer: (fn: () => void, ms: number) => (due.set(++seq, { fn, at: now + ms }), seq),
    clearTimer: (id: unknown) => void due.delete(id as number),
    pending: () => due.size,
    advance(ms: number) {
      const until = now + ms;
      for (;;) {
        const next = [...due].filter(([, t]) => t.at <= until).sort((a, b) => a[1].at - b[1].at)[0];
        if (!next) break;
        due.delete(next[0]);
        now = next[1].at;
        next[1].fn();
      }
      now = until;
    },
  };
}

export const VOICES: Voice[] = [
  { id: 'native:a', name: 'A', lang: 'en-US', source: 'native', isDefault: true },
  { id: 'native:b', name: 'B', lang: 'en-GB', source: 'native', isDefault: false },
];

/** Speech whose sentences end when the test says so. */
export function fakeSpeech(voices: Voice[] = VOICES) {
  const said: string[] = [];
  const options: { voice: string | null; rate: number }[] = [];
  const pending: { text: string; settle: (answer: 'done' | 'stopped' | Error) => void }[] = [];
  let list = voices;
  return {
    said,
    options,
    setVoices: (v: Voice[]) => (list = v),
    voices: async () => list,
    speak(text: string, opts: { voice: string | null; rate: number }) {
      said.push(text);
      options.push(opts);
      return new Promise<'done' | 'stopped'>((resolve, reject) => {
        pending.push({ text, settle: (a) => (a instanceof Error ? reject(a) : resolve(a)) });
      });
    },
    stop() {
      for (const p of pending.splice(0)) p.settle('stopped');
    },
    /** Ends the sentence being spoken; lets the reader move on. */
    async finish(answer: 'done' | 'stopped' | Error = 'done') {
      pending.shift()?.settle(answer);
      await flush();
    },
    async finishAll() {
      for (let i = 0; i < 50 && pending.length; i++) await this.finish();
    },
    speaking: () => pending[0]?.text ?? null,
  };
}

export const flush = async () => {
  for (let i = 0; i < 5; i++) await Promise.resolve();
};

/** Rows of colour runs: each row an array of run sentences. */
export function rowSource(rows: string[][], start: number | null = null) {
  const state = { rows, current: start, failing: new Set<number>() };
  let onGoTo: (i: number) => void = () => {};
  const source: RowSource = {
    get count() {
      return state.rows.length;
    },
    get current() {
      return state.current;
    },
    goTo(i) {
      state.current = i;
      onGoTo(i);
    },
    spoken(i): SpokenRow {
      if (state.failing.has(i) || !state.rows[i]) throw new Error('unverified');
      const runs = state.rows[i]!;
      return { line: `Row ${i + 1}`, kind: 'row', number: i + 1, head: `Row ${i + 1}.`, steps: runs, tail: [`Total ${i + 1}.`] };
    },
    lastLine: 'That was the last row.',
    endOfLine: (line) => `End of ${line}.`,
    sample: 'This is how your rows will sound.',
  };
  return { source, state, follow: (fn: (i: number) => void) => (onGoTo = fn) };
}

export function prefsOf(patch: Partial<ReadAloudSettings> = {}) {
  const prefs: ReadAloudSettings = {
    voice: null,
    rate: 1,
    unit: 'row',
    colors: 'names',
    listenSensitivity: 'strict',
    listenMode: 'open',
    listenNoticeSeen: false,
    ...patch,
  };
  return prefs;
}
