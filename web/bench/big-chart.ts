// The benchmarks' big chart: 2000 × 2000 squares in 200 colours with five
// stitch layers, the size the speed goals are stated for.
import type { Pattern } from '../src/core';

const SIZE = 2000;

export function bigChart(): Pattern {
  const cells = new Uint16Array(SIZE * SIZE);
  let seed = 7;
  for (let y = 0; y < SIZE; y++) {
    for (let x = 0; x < SIZE; x++) {
      seed = (Math.imul(seed, 1103515245) + 12345) >>> 0;
      const region = ((x >> 4) * 31 + (y >> 4) * 17) % 200;
      cells[y * SIZE + x] = (seed >>> 28 === 0 ? (region + 1) % 200 : region) + 1;
    }
  }
  const palette = Array.from({ length: 200 }, (_, i) => ({
    key: i + 1,
    name: `Colour ${i + 1}`,
    abbrev: '',
    rgb: { r: (i * 37) % 256, g: (i * 91) % 256, b: (i * 53) % 256 },
    symbolId: `s${i}`,
    order: i,
    yarn: { brand: 'Brand', line: 'Line', colorName: `Shade ${i}`, yardsPerSkein: 200 },
  }));
  const rle = (from: number) => {
    const d: number[] = [];
    for (let i = from; i < cells.length; i += 997) d.push(cells[i], 997);
    return { e: 'rle1', d };
  };
  const layers = Array.from({ length: 5 }, (_, i) => ({ id: `layer-${i}`, name: `Layer ${i + 1}`, kind: 'stitch', visible: true, cells: rle(i) }));
  return {
    formatVersion: 1,
    id: '0b7e5b4e-2a52-4c38-9a61-6f0d2a8f4c11',
    meta: { title: 'Big', designer: '', copyright: '', notes: '', createdAt: '2025-01-01T00:00:00.000Z', updatedAt: '2025-01-02T03:04:05.000Z' },
    craft: 'graphghan',
    grid: { cols: SIZE, rows: SIZE, cellAspect: 1 },
    palette,
    cells,
    instructions: { startCorner: 'bottomRight', leftHanded: false, rowOrder: 'alternating', rowNumbering: 'bottomUp', colorNaming: 'letters', terms: 'US', c2cTile: 'dc' },
    units: 'imperial',
    extensions: { 'quillora.layers': { version: 1, cols: SIZE, rows: SIZE, lastNumber: 5, composite: rle(0), layers } },
  };
}
