import { describe, expect, it } from 'vitest';
import { ChartToolPlanner, runJob, tidySettingsFor, type ChartToolAnswer, type ChartToolJob, type ChartToolWorker } from '../../../src/chart-tools';

/** A worker stand-in: answers by running the job on a structured copy, when told to. */
function fakeWorker(options: { fail?: boolean } = {}) {
  const posted: ChartToolJob[] = [];
  const worker: ChartToolWorker & { answerAll(): void; posted: ChartToolJob[] } = {
    posted, onmessage: null, onerror: null,
    postMessage: (job) => void posted.push(structuredClone(job)),
    terminate: () => {},
    answerAll() {
      for (const job of posted.splice(0)) {
        if (options.fail) worker.onerror?.(new Error('boom'));
        else worker.onmessage?.({ data: runJob(job) } as MessageEvent<ChartToolAnswer>);
      }
    },
  };
  return worker;
}

const cells = () => {
  const c = new Uint16Array(200 * 200).fill(1);
  c[20201] = 2;
  return c;
};
const palette = [{ key: 1, rgb: { r: 0, g: 0, b: 200 } }, { key: 2, rgb: { r: 200, g: 0, b: 0 } }];
const tidyJob = (id: number): ChartToolJob => ({ kind: 'tidy', request: { id, cols: 200, rows: 200, cells: cells(), palette, settings: tidySettingsFor('gentle'), craft: 'tapestry' } });

describe('chart tools planner', () => {
  it('gives the worker\'s answer, equal to the inline one, for the latest job only', () => {
    const worker = fakeWorker();
    const planner = new ChartToolPlanner({ createWorker: () => worker, inlineAfterFailure: false });
    const got: ChartToolAnswer[] = [];
    const first = planner.takeId();
    expect(planner.request(tidyJob(first), false, (a) => got.push(a))).toBe(false);
    const second = planner.takeId();
    planner.request(tidyJob(second), false, (a) => got.push(a));
    worker.answerAll();
    expect(got).toHaveLength(1);
    const inline = runJob(tidyJob(second));
    expect(got[0]!.kind).toBe('tidy');
    if (got[0]!.kind === 'tidy' && inline.kind === 'tidy') {
      expect({ ...got[0]!.answer, ms: 0 }).toEqual({ ...inline.answer, ms: 0 });
      expect(Array.from(got[0]!.answer.indices)).toEqual([20201]);
    }
  });

  it.each([
    ['reports the error', false, 'error'],
    ['runs the job here instead', true, 'tidy'],
  ] as const)('when the worker fails it %s', (_name, inlineAfterFailure, kind) => {
    const worker = fakeWorker({ fail: true });
    const planner = new ChartToolPlanner({ createWorker: () => worker, inlineAfterFailure });
    const got: ChartToolAnswer[] = [];
    planner.request(tidyJob(planner.takeId()), false, (a) => got.push(a));
    worker.answerAll();
    expect(got.map((a) => a.kind)).toEqual([kind]);
  });

  it('runs small jobs at once and turns a refused request into an error answer', () => {
    const planner = new ChartToolPlanner({ createWorker: null, inlineAfterFailure: false });
    const got: ChartToolAnswer[] = [];
    const bad: ChartToolJob = { kind: 'tidy', request: { id: 7, cols: 2001, rows: 1, cells: new Uint16Array(3), palette, settings: tidySettingsFor('gentle') } };
    expect(planner.request(bad, true, (a) => got.push(a))).toBe(true);
    expect(got[0]).toMatchObject({ kind: 'error', id: 7 });
  });
});
