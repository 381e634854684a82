// Timing of the start-up splash, in seconds.

export type Playback = 'full' | 'short' | 'still';

export interface Span {
  start: number;
  end: number;
}

export interface Timeline {
  phases: Record<string, Span>;
  letters: { start: number; stagger: number; duration: number };
  fadeOut: Span;
  total: number;
  /** Where skipping can jump to at the earliest. */
  skipFloor: number;
}

const LETTER_COUNT = 8;

function lettersEnd(l: Timeline['letters']): number {
  return l.start + (LETTER_COUNT - 1) * l.stagger + l.duration;
}

export function timeline(playback: Playback): Timeline {
  if (playback === 'still') {
    const phases = { symbol: { start: 0, end: 0.12 } };
    return { phases, letters: { start: 0, stagger: 0, duration: 0 }, fadeOut: { start: 0.82, end: 0.94 }, total: 0.94, skipFloor: 0.12 };
  }
  if (playback === 'short') {
    const letters = { start: 0.14, stagger: 0.046, duration: 0.186 };
    const fadeOut = { start: 0.96, end: 1.2 };
    return {
      phases: { symbol: { start: 0, end: 0.3 } },
      letters,
      fadeOut,
      total: 1.2,
      skipFloor: Math.max(fadeOut.start - 0.3, lettersEnd(letters)),
    };
  }
  const letters = { start: 3.64, stagger: 0.066, duration: 0.19 };
  const fadeOut = { start: 4.95, end: 5.2 };
  return {
    phases: {
      grid: { start: 0, end: 0.3 },
      hook: { start: 0.1, end: 0.5 },
      stitching: { start: 0.5, end: 2.4 },
      pullOut: { start: 2.42, end: 2.78 },
      tail: { start: 2.5, end: 3 },
      resolve: { start: 2.8, end: 3.3 },
      move: { start: 3.3, end: 3.82 },
    },
    letters,
    fadeOut,
    total: 5.2,
    skipFloor: Math.max(fadeOut.start - 0.3, lettersEnd(letters)),
  };
}

/** Linear progress of `t` within a span, clamped to 0..1. */
export function progress(t: number, span: Span): number {
  if (span.end <= span.start) return t >= span.end ? 1 : 0;
  return Math.min(1, Math.max(0, (t - span.start) / (span.end - span.start)));
}

/** Progress of letter i. */
export function letterProgress(t: number, tl: Timeline, i: number): number {
  const start = tl.letters.start + i * tl.letters.stagger;
  return progress(t, { start, end: start + tl.letters.duration });
}

export const smoothstep = (x: number) => x * x * (3 - 2 * x);
export const easeOutCubic = (x: number) => 1 - (1 - x) ** 3;

/** Cubic Bézier easing with control points (x1, y1), (x2, y2), solved for x by bisection. */
export function cubicBezier(x1: number, y1: number, x2: number, y2: number): (x: number) => number {
  const coord = (t: number, a: number, b: number) => 3 * a * t * (1 - t) ** 2 + 3 * b * t * t * (1 - t) + t ** 3;
  return (x) => {
    if (x <= 0) return 0;
    if (x >= 1) return 1;
    let lo = 0;
    let hi = 1;
    for (let i = 0; i < 40; i++) {
      const mid = (lo + hi) / 2;
      if (coord(mid, x1, x2) < x) lo = mid;
      else hi = mid;
    }
    return coord((lo + hi) / 2, y1, y2);
  };
}

export const moveEase = cubicBezier(0.35, 0, 0.15, 1);

/** Frame step: real time between frames, but a gap over 0.25 s counts as 1/60 s. */
export function frameStep(seconds: number): number {
  return seconds > 0.25 ? 1 / 60 : Math.max(0, seconds);
}

/** Wall-clock seconds past its total that the splash may take when frames come slowly. */
export const SPLASH_SLACK_S = 1;

/**
 * Whether the splash is over: its time reached the total, or the wall clock
 * passed the total and the slack. Slow frames count as a 60th of a second
 * each, so on a busy machine the time alone could keep the splash (and the
 * input it takes) over the window for minutes.
 */
export function splashOver(tl: Timeline, t: number, elapsedSeconds: number): boolean {
  return t >= tl.total || elapsedSeconds >= tl.total + SPLASH_SLACK_S;
}

/** Where a skip jumps to: never backwards. */
export function skipTo(tl: Timeline, now: number): number {
  return Math.max(now, tl.skipFloor);
}

const MODIFIER_KEYS = new Set(['Shift', 'Control', 'Alt', 'Meta', 'AltGraph', 'CapsLock', 'Fn', 'OS', 'Hyper', 'Super']);

/** Any key but a bare modifier skips the splash. */
export function isSkipKey(key: string): boolean {
  return !MODIFIER_KEYS.has(key);
}

/** Keys the splash swallows so that they don't reach the interface behind it. */
export function isSwallowedKey(key: string): boolean {
  return key === 'Escape' || key === 'Enter' || key === ' ' || key === 'Spacebar';
}
