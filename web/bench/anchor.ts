// Figures measured against an anchor: plain code doing the same amount of
// work in the same run, so that a loaded machine moves both alike. Each line
// prints the figure, its anchor, their ratio and the load average.
import { loadavg } from 'node:os';

/** The median time of `runs` calls, in milliseconds. */
export function medianMs(run: () => unknown, runs = 5): number {
  const times: number[] = [];
  for (let i = 0; i < runs; i++) {
    const t0 = performance.now();
    run();
    times.push(performance.now() - t0);
  }
  times.sort((a, b) => a - b);
  return times[Math.floor(times.length / 2)]!;
}

/** The same for work that answers a promise. */
export async function medianMsAsync(run: () => Promise<unknown>, runs = 5): Promise<number> {
  const times: number[] = [];
  for (let i = 0; i < runs; i++) {
    const t0 = performance.now();
    await run();
    times.push(performance.now() - t0);
  }
  times.sort((a, b) => a - b);
  return times[Math.floor(times.length / 2)]!;
}

/**
 * Median times of a figure and its anchor, run in turns so that a change of
 * load during the run falls on both alike.
 */
export function pairedMedians(figure: () => unknown, anchor: () => unknown, runs = 7): { figureMs: number; anchorMs: number } {
  const f: number[] = [];
  const a: number[] = [];
  // One untimed turn each, so that neither is measured while still being compiled.
  anchor();
  figure();
  for (let i = 0; i < runs; i++) {
    let t0 = performance.now();
    anchor();
    a.push(performance.now() - t0);
    t0 = performance.now();
    figure();
    f.push(performance.now() - t0);
  }
  const median = (xs: number[]) => xs.sort((x, y) => x - y)[Math.floor(xs.length / 2)]!;
  return { figureMs: median(f), anchorMs: median(a) };
}

const fixed = (v: number, unit: 'ms' | 'bytes') =>
  unit === 'bytes' ? `${(v / 2 ** 20).toFixed(1)} MiB` : `${v < 10 ? v.toFixed(2) : v.toFixed(0)} ms`;

/** One line: the figure, its anchor, the ratio against the goal and the load average. */
export function reportRatio(label: string, ms: number, anchorLabel: string, anchorMs: number, goal: number, unit: 'ms' | 'bytes' = 'ms'): string {
  const ratio = ms / Math.max(anchorMs, 1e-6);
  const load = loadavg().map((l) => l.toFixed(2)).join(' ');
  const line =
    `[bench] ${label}: ${fixed(ms, unit)}; anchor (${anchorLabel}): ${fixed(anchorMs, unit)}; ` +
    `ratio ${ratio.toFixed(2)}× (goal ≤ ${goal}×, ${ratio <= goal ? 'met' : 'not met'}); load average ${load}`;
  process.stderr.write(`${line}\n`);
  return line;
}
