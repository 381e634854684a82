import { bench, describe } from 'vitest';
import { createPattern, type PaletteEntry } from '../src/core';
import { generateInstructions, spokenEndOf, spokenRow, SPOKEN_LAST_ROW } from '../src/instructions';
import type { ReadAloudSettings } from '../src/settings/types';
import type { RowSource } from '../src/voice/reader';
import { VoiceHost } from '../src/voice-ui/voice-host';

// Key press and Space tap to the next row's first speak call, each against
// working out that row's spoken form alone, on a 2000-row chart.
const palette: PaletteEntry[] = Array.from({ length: 60 }, (_, i) => ({
  key: i + 1, name: `Colour ${i + 1}`, abbrev: '', rgb: { r: i * 4, g: 255 - i * 4, b: (i * 7) % 256 }, symbolId: '', order: i,
}));
const chart = createPattern({ craft: 'graphghan', cols: 300, rows: 2000, palette });
for (let r = 0; r < 2000; r++) for (let c = 0; c < 300; c++) chart.cells[r * 300 + c] = ((Math.floor(r / 20) * 7 + Math.floor(c / 6)) % 60) + 1;
const plan = generateInstructions(chart);

const prefs: ReadAloudSettings = { voice: null, rate: 1, unit: 'row', colors: 'names', listenSensitivity: 'strict', listenMode: 'open', listenNoticeSeen: false };
let firstSpeak: number | null = null;
let reader: VoiceHost['reader'] | null = null;
let current: number | null = 0;
const source: RowSource = {
  count: plan.rows.length,
  get current() {
    return current;
  },
  goTo(i) {
    current = i;
    reader!.onCurrentChanged(i);
  },
  spoken: (i, colors) => spokenRow(plan, plan.rows[i]!, { colors }),
  lastLine: SPOKEN_LAST_ROW,
  endOfLine: (line) => spokenEndOf(line),
  sample: '',
};
const win = new EventTarget();
const host = new VoiceHost({
  services: {
    speech: {
      voices: async () => [{ id: 'native:a', name: 'A', lang: 'en', source: 'native', isDefault: true }],
      speak: () => {
        firstSpeak ??= performance.now();
        return new Promise(() => undefined);
      },
      stop: () => undefined,
    },
    prefs: () => prefs,
    onPrefs: () => undefined,
    os: 'linux',
    voice: { enabled: false, quietMinutes: 10 },
    onListening: () => undefined,
  },
  source,
  text: () => undefined,
  key: 'bench',
  win,
});
reader = host.reader;
reader.start();
await new Promise((r) => setTimeout(r, 0));

const keyEvent = (type: string) =>
  Object.defineProperties(new Event(type), { key: { value: ' ' }, code: { value: 'Space' }, repeat: { value: false }, ctrlKey: { value: false }, altKey: { value: false }, metaKey: { value: false } });

/** Milliseconds from the action to the next row's first sentence going to the voice. */
function toFirstSpeak(act: () => void): number {
  if (current !== null && current >= plan.rows.length - 2) source.goTo(0);
  firstSpeak = null;
  const start = performance.now();
  act();
  return (firstSpeak ?? performance.now()) - start;
}
const alone = (): number => {
  const i = Math.min((current ?? 0) + 1, plan.rows.length - 1);
  const start = performance.now();
  spokenRow(plan, plan.rows[i]!, { colors: 'names' });
  return performance.now() - start;
};
const median = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)]!;
const runs = 200;
const keyTimes: number[] = [];
const tapTimes: number[] = [];
const aloneTimes: number[] = [];
for (let i = 0; i < runs; i++) {
  aloneTimes.push(alone());
  keyTimes.push(toFirstSpeak(() => reader!.next()));
  aloneTimes.push(alone());
  tapTimes.push(toFirstSpeak(() => {
    win.dispatchEvent(keyEvent('keydown'));
    win.dispatchEvent(keyEvent('keyup'));
  }));
}
const base = median(aloneTimes);
console.log(
  `[bench] read aloud: key press to first speak ${median(keyTimes).toFixed(3)} ms (ratio ${(median(keyTimes) / base).toFixed(2)}), ` +
    `Space tap to first speak ${median(tapTimes).toFixed(3)} ms (ratio ${(median(tapTimes) / base).toFixed(2)}), spoken row alone ${base.toFixed(3)} ms`,
);

describe('reading the next row aloud', () => {
  bench('spoken row alone', () => void alone());
  bench('key press to first speak', () => void toFirstSpeak(() => reader!.next()));
  bench('Space tap to first speak', () => void toFirstSpeak(() => {
    win.dispatchEvent(keyEvent('keydown'));
    win.dispatchEvent(keyEvent('keyup'));
  }));
});
