import { createPattern, CoreError, highestKey, type EditContext, type Pattern } from '../../../src/core';

/** Small deterministic generator (mulberry32) so randomised tests repeat exactly. */
export function seededRandom(seed: number): () => number {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

/** The allocator a document would give edits: keys above the highest in use, never handed out twice. */
export function keyContext(pattern: Pattern): EditContext & { next: number } {
  const ctx = {
    next: highestKey(pattern) + 1,
    allocatePaletteKey: () => ctx.next++,
    notePaletteKey: (key: number) => {
      if (key >= ctx.next) ctx.next = key + 1;
    },
  };
  return ctx;
}

/** The chart as the file writer would see it, typed arrays as lists; byte-for-byte comparable. */
export function snapshot(pattern: Pattern): string {
  return JSON.stringify(pattern, (_k, v: unknown) => (v instanceof Uint16Array ? Array.from(v) : v));
}

/** A small chart with a palette of the given keys (names "c{key}", red channel = key). */
export function smallChart(options: { craft?: import('../../../src/core').CraftId; cols?: number; rows?: number; keys?: number[] } = {}): Pattern {
  return createPattern({
    craft: options.craft ?? 'graphghan',
    cols: options.cols ?? 4,
    rows: options.rows ?? 3,
    palette: (options.keys ?? [3, 4, 5, 7]).map((key, order) => ({ key, name: `c${key}`, abbrev: '', rgb: { r: key, g: 0, b: 0 }, symbolId: '', order })),
    id: 'chart',
    now: new Date(0),
  });
}

/** Runs a function and answers the CoreError it raised (fails when it raised none). */
export function coreErrorOf(run: () => unknown): CoreError {
  try {
    run();
  } catch (e) {
    if (e instanceof CoreError) return e;
    throw e;
  }
  throw new Error('expected a CoreError');
}
