import { bench, describe } from 'vitest';
import { addLayer, ChartDocument, createPattern, deleteRows, layerSummaries, noStitchMark, renameLayer, setCells } from '../src/core';
import { patternToJson } from '../src/format/document-codec';
import { usedAfterGc } from './gc';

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
  const d = layeredDocument();
  const start = usedAfterGc();
  for (let s = 0; s < strokes; s++) {
    const row = s % 2000;
    d.beginTransaction('Draw');
    for (let seg = 0; seg < 4; seg++) {
      const squares = Array.from({ length: 10 }, (_, k) => row * 2000 + seg * 10 + k + (s % 7));
      d.execute(setCells(squares, (s % 2) + 1));
    }
    d.commit();
  }
  const used = usedAfterGc() - start;
  // Read the document after measuring, so that it is still alive when measured.
  return { bytes: used, entries: d.history.entries.length };
}

const { bytes, entries } = historyBytes(1000);
console.log(`[bench] history of ${entries} strokes on 2000x2000 with 5 layers: ~${Math.round(bytes / 1024)} KiB, ~${Math.round(bytes / entries)} bytes per stroke`);

// Saving encodes the layer stack (megabytes on this chart); renaming a layer
// then makes a new stack, and the history keeps the old one. What is kept
// after 20 such cycles (the current stack's encoding included) is what a long
// session keeps.
function saveAndRenameBytes(cycles: number): number {
  const d = layeredDocument();
  // One layer holds a busy picture over half the chart, so that the stored form is megabytes.
  const id = layerSummaries(d.pattern)[0]!.id;
  d.setActiveLayer(id);
  const squares: number[] = [];
  for (let i = 0; i < 1000 * 2000; i += 3) squares.push(i);
  d.execute(setCells(squares, 1));
  const start = usedAfterGc();
  for (let i = 0; i < cycles; i++) {
    patternToJson(d.pattern);
    d.execute(renameLayer(id, `Layer ${i}`));
  }
  const used = usedAfterGc() - start;
  return d.history.entries.length > 0 ? used : 0;
}
console.log(`[bench] history after 20 save-and-rename cycles on 2000x2000 with 5 layers: ~${(saveAndRenameBytes(20) / 2 ** 20).toFixed(1)} MiB`);

// A one-square edit on the largest chart with no, 100 and 1,000,000 no-stitch
// marks elsewhere: the guard's work should follow the edit, not the marks.
function markedDocument(marks: number): ChartDocument {
  const d = new ChartDocument(createPattern({ craft: 'c2c', cols: 2000, rows: 2000 }));
  if (marks > 0) {
    const step = Math.floor((2000 * 2000) / marks);
    d.execute(noStitchMark(Uint32Array.from({ length: marks }, (_, k) => k * step + 1)));
  }
  return d;
}
const square = 1000 * 2000 + 1000;
describe('one-square edit on 2000 × 2000 with no-stitch marks', () => {
  for (const marks of [0, 100, 1_000_000]) {
    const d = markedDocument(marks);
    let key = 0;
    bench(`${marks.toLocaleString('en')} marks`, () => {
      key = key === 1 ? 0 : 1;
      d.execute(setCells([square], key));
    });
  }
});

// What the history keeps for each deleted row of the largest chart with five
// layers, every layer holding squares in every row. The first grid change
// after the layer operations pays for new lists of the layers (the layer
// operations' records still hold the former ones); each later one should
// cost about the row it removes (5 layers × 2000 squares × 2 bytes).
async function rowDeletionBytes(deletions: number): Promise<{ first: number; each: number }> {
  // Each edit runs in a task of its own, as in the editor: lists held only
  // weakly by the history may go once the task that made them is over.
  const nextTask = () => new Promise((resolve) => setTimeout(resolve, 0));
  const d = layeredDocument();
  for (const l of layerSummaries(d.pattern)) {
    d.setActiveLayer(l.id);
    const squares: number[] = [];
    for (let r = 0; r < 2000; r++) squares.push(r * 2000 + (r % 2000));
    d.execute(setCells(squares, 1));
  }
  await nextTask();
  const start = usedAfterGc();
  d.execute(deleteRows(0));
  await nextTask();
  const afterFirst = usedAfterGc();
  for (let i = 0; i < deletions; i++) {
    d.execute(deleteRows(0));
    await nextTask();
  }
  const end = usedAfterGc();
  return d.history.entries.length > 0 ? { first: afterFirst - start, each: (end - afterFirst) / deletions } : { first: 0, each: 0 };
}
const rows = await rowDeletionBytes(20);
console.log(`[bench] deleting one row of 2000x2000 with 5 layers: history grows ~${Math.round(rows.each / 1024)} KiB per row (first deletion after layer operations ~${(rows.first / 2 ** 20).toFixed(1)} MiB)`);
