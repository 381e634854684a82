import { describe, expect, it, vi } from 'vitest';
import { afterPaint, startLater } from '../../../src/app/start-later';

/** A timer queue run by hand. */
function timers() {
  const queue: (() => void)[] = [];
  return {
    setTimer: (run: () => void) => (queue.push(run), run),
    clearTimer: (handle: unknown) => {
      const at = queue.indexOf(handle as () => void);
      if (at >= 0) queue.splice(at, 1);
    },
    runAll: () => queue.splice(0).forEach((run) => run()),
    get size() { return queue.length; },
  };
}
const settle = () => new Promise((r) => setTimeout(r, 0));

describe('starting a part once its chunk is in', () => {
  it('logs a failed load, tries again and starts the part once it loads; stopping stops it', async () => {
    const clock = timers();
    const stopPart = vi.fn();
    const start = vi.fn(() => stopPart);
    const load = vi.fn().mockRejectedValueOnce(new TypeError('network')).mockResolvedValue({ part: 1 });
    const failed = vi.fn();
    const stop = startLater(load, start, { failed, ...clock, tries: 3 });
    await settle();
    expect(failed).toHaveBeenCalledWith(expect.any(TypeError), false);
    expect(start).not.toHaveBeenCalled();
    clock.runAll();
    await settle();
    expect(start).toHaveBeenCalledWith({ part: 1 });
    stop();
    expect(stopPart).toHaveBeenCalledTimes(1);
  });

  it('gives up after the last try, and a stop before the load ends starts nothing and cancels the retry', async () => {
    const clock = timers();
    const failed = vi.fn();
    startLater(() => Promise.reject(new Error('gone')), () => () => undefined, { failed, ...clock, tries: 2 });
    await settle();
    clock.runAll();
    await settle();
    expect(failed.mock.calls.map((call) => call[1])).toEqual([false, true]);
    expect(clock.size).toBe(0);

    const start = vi.fn(() => () => undefined);
    let finish: (value: number) => void = () => undefined;
    const stop = startLater(() => new Promise<number>((resolve) => (finish = resolve)), start, { failed, ...clock });
    stop();
    finish(1);
    await settle();
    expect(start).not.toHaveBeenCalled();

    const again = vi.fn().mockRejectedValue(new Error('gone'));
    const stopRetry = startLater(again, start, { failed: () => undefined, ...clock, tries: 3 });
    await settle();
    expect(clock.size).toBe(1);
    stopRetry();
    expect(clock.size).toBe(0);
  });
});

describe('waiting for the start screen to be painted', () => {
  it('goes after two painted frames, or after the wait a frame when the window draws none', async () => {
    vi.useFakeTimers();
    const frames: (() => void)[] = [];
    vi.stubGlobal('requestAnimationFrame', (run: () => void) => frames.push(run));
    try {
      let painted = false;
      void afterPaint(1000).then(() => (painted = true));
      frames.shift()!();
      await vi.advanceTimersByTimeAsync(1);
      frames.shift()!();
      await vi.advanceTimersByTimeAsync(1);
      expect(painted).toBe(true);
      // A hidden window: no frame ever comes.
      frames.length = 0;
      let hidden = false;
      void afterPaint(1000).then(() => (hidden = true));
      await vi.advanceTimersByTimeAsync(999);
      expect(hidden).toBe(false);
      await vi.advanceTimersByTimeAsync(1100);
      expect(hidden).toBe(true);
    } finally {
      vi.unstubAllGlobals();
      vi.useRealTimers();
    }
  });
});

