/** A clock and timers that move only when a test advances them. */
export interface ManualClock {
  now(): number;
  setTimeout(fn: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
  advance(ms: number): void;
}

export function manualClock(start = 1_000_000): ManualClock {
  let now = start;
  const pending: { fn: () => void; at: number }[] = [];
  return {
    now: () => now,
    setTimeout(fn, ms) {
      const timer = { fn, at: now + ms };
      pending.push(timer);
      return timer;
    },
    clearTimeout(handle) {
      const i = pending.indexOf(handle as (typeof pending)[number]);
      if (i >= 0) pending.splice(i, 1);
    },
    advance(ms) {
      now += ms;
      for (const timer of [...pending]) {
        if (timer.at <= now) {
          pending.splice(pending.indexOf(timer), 1);
          timer.fn();
        }
      }
    },
  };
}
