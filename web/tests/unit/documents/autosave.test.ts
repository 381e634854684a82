import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { AutosaveScheduler, type AutosaveOptions } from '../../../src/documents';

/** A chart stand-in: edits make it dirty, a save writes it (after `saveMs`). */
function chart(o: { saveMs?: number; fail?: () => boolean } = {}) {
  const state = { dirty: false, busy: false, writes: [] as number[] };
  const options: AutosaveOptions = { now: () => Date.now() };
  const scheduler = new AutosaveScheduler(
    {
      isDirty: () => state.dirty,
      isBusy: () => state.busy,
      async save() {
        const wasDirty = state.dirty;
        state.dirty = false;
        if (o.saveMs) await new Promise((r) => setTimeout(r, o.saveMs));
        if (o.fail?.()) {
          state.dirty = state.dirty || wasDirty;
          return false;
        }
        state.writes.push(Date.now());
        return true;
      },
    },
    options,
  );
  const edit = () => {
    state.dirty = true;
    scheduler.notifyEdit();
  };
  return { state, scheduler, edit };
}

describe('the autosave scheduler', () => {
  beforeEach(() => vi.useFakeTimers({ now: 0 }));
  afterEach(() => vi.useRealTimers());

  it('writes about every 30 s while edits keep coming, and once 2 s after a single edit', async () => {
    const busy = chart();
    for (let s = 0; s < 60; s++) {
      busy.edit();
      await vi.advanceTimersByTimeAsync(1000);
    }
    expect(busy.state.writes).toEqual([30_000, 60_000]);

    const once = chart();
    once.edit();
    await vi.advanceTimersByTimeAsync(10_000);
    expect(once.state.writes).toEqual([62_000]);
  });

  it('waits for an open transaction and polls every 200 ms', async () => {
    const c = chart();
    c.state.busy = true;
    c.edit();
    await vi.advanceTimersByTimeAsync(5_000);
    expect(c.state.writes).toEqual([]);
    c.state.busy = false;
    await vi.advanceTimersByTimeAsync(200);
    expect(c.state.writes).toEqual([5_200]);
  });

  it('writes once more after edits during a save, and retries a failure after 15 s', async () => {
    const slow = chart({ saveMs: 1_000 });
    slow.edit();
    await vi.advanceTimersByTimeAsync(2_500);
    slow.edit();
    slow.edit();
    await vi.advanceTimersByTimeAsync(10_000);
    expect(slow.state.writes).toEqual([3_000, 6_000]);

    let failing = true;
    const flaky = chart({ fail: () => failing });
    flaky.edit();
    await vi.advanceTimersByTimeAsync(2_000);
    expect(flaky.scheduler.failedAt).toBe(14_500);
    failing = false;
    await vi.advanceTimersByTimeAsync(15_000);
    expect(flaky.state.writes).toEqual([29_500]);
    expect(flaky.scheduler.failedAt).toBeNull();
  });

  it('flushes now, gives up on a busy chart after 5 s, and does nothing once disposed', async () => {
    const c = chart();
    c.edit();
    expect(await c.scheduler.flush()).toBe(true);
    expect(c.state.writes).toEqual([0]);

    c.state.busy = true;
    c.edit();
    const flushed = c.scheduler.flush();
    await vi.advanceTimersByTimeAsync(5_000);
    expect(await flushed).toBe(false);

    c.state.busy = false;
    c.scheduler.dispose();
    c.edit();
    await vi.advanceTimersByTimeAsync(60_000);
    expect(c.state.writes).toEqual([0]);
  });
});
