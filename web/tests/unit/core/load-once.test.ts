import { describe, expect, it } from 'vitest';
import { loadOnce } from '../../../src/core/load-once';

/** A loader whose every start is counted and settled by hand. */
function gate() {
  const starts: { resolve: (value: string) => void; reject: (error: Error) => void }[] = [];
  const start = () => new Promise<string>((resolve, reject) => starts.push({ resolve, reject }));
  return { starts, start };
}

type Step = ['ask', number] | ['resolve', string] | ['reject', string];

// Each case: asks made in turn (how many at once), loads settled by hand; then the number of
// loads started, what every ask got, and the value at hand at the end.
const cases: { name: string; steps: Step[]; starts: number; got: string[]; current: string | undefined }[] = [
  { name: 'concurrent asks share one load', steps: [['ask', 3], ['resolve', 'a']], starts: 1, got: ['a', 'a', 'a'], current: 'a' },
  { name: 'an ask after the value is in starts nothing', steps: [['ask', 1], ['resolve', 'a'], ['ask', 2]], starts: 1, got: ['a', 'a', 'a'], current: 'a' },
  {
    name: 'a failure rejects every waiting ask, and the next ask loads again',
    steps: [['ask', 2], ['reject', 'gone'], ['ask', 2], ['resolve', 'b']],
    starts: 2,
    got: ['!gone', '!gone', 'b', 'b'],
    current: 'b',
  },
  { name: 'a failure leaves nothing at hand', steps: [['ask', 1], ['reject', 'gone']], starts: 1, got: ['!gone'], current: undefined },
  {
    name: 'failing twice, then in',
    steps: [['ask', 1], ['reject', 'x'], ['ask', 1], ['reject', 'y'], ['ask', 1], ['resolve', 'c']],
    starts: 3,
    got: ['!x', '!y', 'c'],
    current: 'c',
  },
];

describe('loadOnce', () => {
  it.each(cases)('$name', async ({ steps, starts, got, current }) => {
    const { starts: started, start } = gate();
    const once = loadOnce(start);
    const asks: Promise<string>[] = [];
    for (const [kind, arg] of steps) {
      if (kind === 'ask') for (let i = 0; i < arg; i++) asks.push(once.load().catch((error: Error) => `!${error.message}`));
      else if (kind === 'resolve') started.at(-1)!.resolve(arg);
      else started.at(-1)!.reject(new Error(arg));
      await Promise.resolve();
      await new Promise((done) => setTimeout(done, 0));
    }
    expect(started.length).toBe(starts);
    expect(await Promise.all(asks)).toEqual(got);
    expect(once.current()).toBe(current);
  });

  // A load started ahead of need fails for nobody: an ask that joined it starts a fresh load.
  type AheadStep = 'ahead' | 'ask' | 'resolve' | 'reject';
  const aheadCases: { name: string; steps: AheadStep[]; starts: number; got: string[]; aheads: boolean[] }[] = [
    { name: 'an ask joining a failed load-ahead loads again and gets that load', steps: ['ahead', 'ask', 'ask', 'reject', 'resolve'], starts: 2, got: ['ok', 'ok'], aheads: [true, false] },
    { name: 'the fresh load failing too is reported', steps: ['ahead', 'ask', 'reject', 'reject'], starts: 2, got: ['!gone'], aheads: [true, false] },
    { name: 'a load-ahead joining a real ask changes nothing: its failure is reported', steps: ['ask', 'ahead', 'reject'], starts: 1, got: ['!gone'], aheads: [false] },
    { name: 'an ask after a load-ahead is in gets its value', steps: ['ahead', 'resolve', 'ask'], starts: 1, got: ['ok'], aheads: [true] },
    { name: 'an ask after a load-ahead failed starts its own load', steps: ['ahead', 'reject', 'ask', 'resolve'], starts: 2, got: ['ok'], aheads: [true, false] },
  ];
  it.each(aheadCases)('$name', async ({ steps, starts, got, aheads }) => {
    const started: { ahead: boolean; resolve: (value: string) => void; reject: (error: Error) => void }[] = [];
    const once = loadOnce((ahead) => new Promise<string>((resolve, reject) => started.push({ ahead, resolve, reject })));
    const asks: Promise<string>[] = [];
    for (const step of steps) {
      if (step === 'ahead') void once.ahead().catch(() => undefined);
      else if (step === 'ask') asks.push(once.load().catch((error: Error) => `!${error.message}`));
      else if (step === 'resolve') started.at(-1)!.resolve('ok');
      else started.at(-1)!.reject(new Error('gone'));
      await new Promise((done) => setTimeout(done, 0));
    }
    expect(started.map((s) => s.ahead)).toEqual(aheads);
    expect(started.length).toBe(starts);
    expect(await Promise.all(asks)).toEqual(got);
  });

  it('has the value at hand synchronously once in, and runs an ask\'s own loader only when a load starts', async () => {
    const once = loadOnce<{ v: number }>(() => Promise.reject(new Error('default')));
    expect(once.current()).toBeUndefined();
    await expect(once.load()).rejects.toThrow('default');
    let own = 0;
    const value = { v: 1 };
    const first = once.load(async () => (own++, value));
    const second = once.load(async () => (own++, { v: 2 }));
    expect(first).toBe(second);
    expect(await first).toBe(value);
    expect(once.current()).toBe(value);
    expect(own).toBe(1);
  });
});
