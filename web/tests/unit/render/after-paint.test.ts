import { afterEach, describe, expect, it, vi } from 'vitest';
import { afterNextPaint } from '../../../src/render/after-paint';

describe('work put off until the page has drawn', () => {
  afterEach(() => {
    vi.unstubAllGlobals();
    vi.useRealTimers();
  });

  it.each([
    ['a frame comes first', true],
    ['no frame comes (a hidden window)', false],
  ])('runs once, in a task of its own, when %s', (_name, frames) => {
    vi.useFakeTimers();
    const frame: (() => void)[] = [];
    vi.stubGlobal('requestAnimationFrame', (cb: () => void) => frame.push(cb));
    const runs: number[] = [];
    afterNextPaint(() => runs.push(Date.now()), 250);
    vi.advanceTimersByTime(100);
    expect(runs).toEqual([]);
    if (frames) {
      frame[0]!();
      // Not inside the frame callback: the paint goes first.
      expect(runs).toEqual([]);
      vi.advanceTimersByTime(1);
      expect(runs).toHaveLength(1);
    } else {
      vi.advanceTimersByTime(151);
      expect(runs).toHaveLength(1);
      frame[0]!();
    }
    vi.advanceTimersByTime(1_000);
    expect(runs).toHaveLength(1);
  });
});
