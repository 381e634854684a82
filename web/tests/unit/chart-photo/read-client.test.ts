import { describe, expect, it } from 'vitest';
import { ChartImportError, type ChartReadWorker } from '../../../src/chart-reader';
import { chartReadClient } from '../../../src/chart-photo/read-client';
import { pageRead } from './reads';

function workers() {
  const made: (ChartReadWorker & { posted: unknown[]; ended: boolean })[] = [];
  const create = () => {
    const w = { posted: [] as unknown[], ended: false, onmessage: null, onerror: null,
      postMessage(m: unknown) { this.posted.push(m); }, terminate() { this.ended = true; } } as ChartReadWorker & { posted: unknown[]; ended: boolean };
    made.push(w);
    return w;
  };
  const answer = (w: ChartReadWorker, data: unknown) => w.onmessage?.({ data } as MessageEvent);
  return { made, create, answer };
}

describe('the reading client', () => {
  it('posts a copy of the picture, answers by id, maps unknown error kinds to invalid and ignores stale answers', async () => {
    const { made, create, answer } = workers();
    const client = chartReadClient(create);
    const rgba = new Uint8Array(16).fill(7);
    const first = client.read(rgba, 2, 2, { mode: 'color' });
    const second = client.read(rgba, 2, 2);
    expect([first.job, second.job]).toEqual([1, 2]);
    expect(made[0]!.posted[0]).toMatchObject({ id: 1, kind: 'read', width: 2, height: 2, options: { mode: 'color' } });
    expect(rgba[0]).toBe(7);
    const progress: unknown[] = [];
    const third = client.read(rgba, 2, 2, {}, (stage, f) => progress.push([stage, f]));
    answer(made[0]!, { id: 3, kind: 'progress', stage: 'grid', fraction: 0.5 });
    expect(progress).toEqual([['grid', 0.5]]);
    const result = pageRead(2, 2, new Int16Array(4));
    answer(made[0]!, { id: 1, kind: 'result', result });
    await expect(first.done).resolves.toBe(result);
    answer(made[0]!, { id: 2, kind: 'error', errorKind: 'unexpected', message: 'boom' });
    await expect(second.done).rejects.toMatchObject({ kind: 'invalid', message: 'boom' });
    answer(made[0]!, { id: 1, kind: 'result', result });
    client.cancel(3);
    await expect(third.done).rejects.toEqual(new ChartImportError('cancelled', 'cancelled'));
    expect(made[0]!.posted.at(-1)).toEqual({ kind: 'cancel', id: 3 });
  });

  it('fails every pending read when the worker stops, then answers later reads from a new worker', async () => {
    const { made, create, answer } = workers();
    const client = chartReadClient(create);
    const a = client.read(new Uint8Array(4), 1, 1);
    const b = client.read(new Uint8Array(4), 1, 1);
    made[0]!.onerror?.(new Event('error'));
    await expect(a.done).rejects.toThrow('The chart-read worker stopped.');
    await expect(b.done).rejects.toThrow('The chart-read worker stopped.');
    expect(made).toHaveLength(2);
    expect(made[0]!.ended).toBe(true);
    const c = client.read(new Uint8Array(4), 1, 1);
    expect(c.job).toBe(3);
    const result = pageRead(1, 1, new Int16Array(1));
    answer(made[1]!, { id: 1, kind: 'result', result });
    await expect(c.done).resolves.toBe(result);
    client.terminate();
    expect(made[1]!.ended).toBe(true);
  });

  it('reads on this thread when no worker can be made', async () => {
    const client = chartReadClient(() => { throw new Error('no workers here'); });
    await expect(client.read(new Uint8Array(4), 1, 1).done).rejects.toBeInstanceOf(ChartImportError);
  });
});
