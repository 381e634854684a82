import { bench, describe } from 'vitest';
import {
  createNearestColorFinder,
  createPattern,
  highestKey,
  setCells,
  type ChangeRecord,
  type EditContext,
  type EditState,
} from '../src/core';
import { usedAfterGc } from './gc';

let nextKey = 0;
const context: EditContext = {
  allocatePaletteKey: () => nextKey++,
  notePaletteKey: (k) => {
    if (k >= nextKey) nextKey = k + 1;
  },
};

// A 10,000-square brush stroke on the largest chart: a diagonal band so the
// squares are spread over many rows, as a real stroke is.
const state: EditState = { pattern: createPattern({ craft: 'c2c', cols: 2000, rows: 2000 }), selection: null };
nextKey = highestKey(state.pattern) + 1;
const stroke = new Uint32Array(10_000);
for (let i = 0; i < stroke.length; i++) {
  const row = Math.floor(i / 5);
  stroke[i] = row * 2000 + ((row + (i % 5)) % 2000);
}
let key = 1;

function heapPerStroke(count: number): number {
  const kept: (ChangeRecord | null)[] = [];
  const start = usedAfterGc();
  for (let i = 0; i < count; i++) {
    key = key === 1 ? 2 : 1;
    kept.push(setCells(stroke, key).apply(state, context));
  }
  const used = usedAfterGc() - start;
  return kept.length ? used / count : 0;
}

// Retained bytes of one stroke's change record (what the history keeps per step).
console.log(`[bench] setCells 10,000 squares on 2000x2000: ~${Math.round(heapPerStroke(200))} bytes retained per edit`);

describe('chart edits', () => {
  bench('setCells: 10,000-square stroke on 2000 × 2000', () => {
    key = key === 1 ? 2 : 1;
    setCells(stroke, key).apply(state, context);
  });
});

// Nearest colour against a 500-entry palette, each lookup a colour not seen before (no cache hits),
// and the same with repeats, as photo conversion sees them.
let seed = 12345;
const rand = () => {
  seed = (Math.imul(seed, 1103515245) + 12345) & 0x7fffffff;
  return seed / 0x80000000;
};
const randomRgb = () => ({ r: Math.floor(rand() * 256), g: Math.floor(rand() * 256), b: Math.floor(rand() * 256) });
const palette = Array.from({ length: 500 }, (_, i) => ({ key: i + 1, rgb: randomRgb() }));
const finder = createNearestColorFinder(palette);
const queries = Array.from({ length: 1000 }, randomRgb);
let next = 0;
const repeated = createNearestColorFinder(palette);
for (const q of queries) repeated.nearest(q);

describe('nearest colour, 500-entry palette', () => {
  bench('lookup, cache miss', () => {
    finder.clearCache();
    finder.nearest(queries[next++ % queries.length]!);
  });
  bench('lookup, cache hit', () => {
    repeated.nearest(queries[next++ % queries.length]!);
  });
});
