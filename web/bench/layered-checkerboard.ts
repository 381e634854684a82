// The paste benchmarks' chart: 2000 × 2000 squares, 200 colours in the
// palette, five layers: the bottom one a checkerboard of 20 colours, the
// others sparse.
import { addLayer, ChartDocument, createPattern, setCells } from '../src/core';

export const SIZE = 2000;
export const palette = Array.from({ length: 200 }, (_, i) => ({ key: i + 1, name: `c${i + 1}`, abbrev: '', rgb: { r: i, g: 0, b: 0 }, symbolId: '', order: i }));

export function layeredCheckerboard(): ChartDocument {
  const doc = new ChartDocument(createPattern({ craft: 'graphghan', cols: SIZE, rows: SIZE, palette }));
  const squares = Array.from({ length: SIZE * SIZE }, (_, i) => i);
  for (let k = 0; k < 20; k++) doc.execute(setCells(squares.filter((i) => ((i % SIZE >> 4) + (Math.floor(i / SIZE) >> 4)) % 20 === k), k + 10));
  for (let n = 1; n < 5; n++) {
    doc.execute(addLayer());
    doc.execute(setCells(squares.filter((i) => i % (97 + n) === 0), 50 + n));
  }
  return doc;
}
