import { highestKey, type EditContext, type Pattern } from '../../../src/core';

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
