import { bench, describe } from 'vitest';
import { addLayer, ChartDocument, createPattern, setCells } from '../src/core';

// The largest chart with five layers, the active one the topmost.
function layeredDocument(): ChartDocument {
  const doc = new ChartDocument(createPattern({ craft: 'c2c', cols: 2000, rows: 2000 }));
  for (let i = 0; i < 4; i++) doc.execute(addLayer());
  return doc;
}

// A 100,000-square edit: a band of 50 rows, spread the way a big fill or paste is.
const big = new Uint32Array(100_000);
for (let i = 0; i < big.length; i++) big[i] = (Math.floor(i / 2000) + 200) * 2000 + (i % 2000);

const doc = layeredDocument();
doc.execute(setCells(big, 1));

describe('history on a 2000 × 2000 chart with 5 layers', () => {
  bench('undo + redo of a 100,000-square edit', () => {
    doc.undo();
    doc.redo();
  });
});

// Retained memory of the history after 1,000 brush strokes of 40 squares each.
function historyBytes(strokes: number): { bytes: number; entries: number } {
  const collect = (globalThis as { gc?: () => void }).gc;
  const usage = () => {
    const m = process.memoryUsage();
    return m.heapUsed + m.arrayBuffers;
  };
  const d = layeredDocument();
  collect?.();
  const start = usage();
  for (let s = 0; s < strokes; s++) {
    const row = s % 2000;
    d.beginTransaction('Draw');
    for (let seg = 0; seg < 4; seg++) {
      const squares = Array.from({ length: 10 }, (_, k) => row * 2000 + seg * 10 + k + (s % 7));
      d.execute(setCells(squares, (s % 2) + 1));
    }
    d.commit();
  }
  collect?.();
  // Read the document after measuring, so that it is still alive when measured.
  return { bytes: usage() - start, entries: d.history.entries.length };
}

const { bytes, entries } = historyBytes(1000);
const how = (globalThis as { gc?: unknown }).gc ? '' : ' (run with NODE_OPTIONS=--expose-gc for a figure without garbage)';
console.log(`[bench] history of ${entries} strokes on 2000x2000 with 5 layers: ~${Math.round(bytes / 1024)} KiB, ~${Math.round(bytes / entries)} bytes per stroke${how}`);
