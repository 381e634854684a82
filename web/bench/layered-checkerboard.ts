// The paste benchmarks' chart: 2000 × 2000 squares, 200 colours in the
// palette (or as many as asked), five layers: the bottom one a checkerboard of 20 colours, the
// others sparse.
import { addLayer, ChartDocument, createPattern, setCells } from '../src/core';

export const SIZE = 2000;
export const palette = Array.from({ length: 200 }, (_, i) => ({ key: i + 1, name: `c${i + 1}`, abbrev: '', rgb: { r: i, g: 0, b: 0 }, symbolId: '', order: i }));

/** `colors` palette entries (at least the 56 the layers use), 200 unless asked. */
export function layeredCheckerboard(colors = palette.length): ChartDocument {
  const entries = colors === palette.length ? palette
    : Array.from({ length: colors }, (_, i) => ({ key: i + 1, name: `c${i + 1}`, abbrev: '', rgb: { r: i % 256, g: i >> 8, b: 0 }, symbolId: '', order: i }));
  const doc = new ChartDocument(createPattern({ craft: 'graphghan', cols: SIZE, rows: SIZE, palette: entries }));
  const squares = Array.from({ length: SIZE * SIZE }, (_, i) => i);
  for (let k = 0; k < 20; k++) doc.execute(setCells(squares.filter((i) => ((i % SIZE >> 4) + (Math.floor(i / SIZE) >> 4)) % 20 === k), k + 10));
  for (let n = 1; n < 5; n++) {
    doc.execute(addLayer());
    doc.execute(setCells(squares.filter((i) => i % (97 + n) === 0), 50 + n));
  }
  return doc;
}
