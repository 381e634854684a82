// Saving and reopening a garment of 20 pieces (each 240 × 320 squares in 12
// colours, like a large garment's pieces): the garment file writer and the
// chart file reader, with the file's size printed once. Figures are printed,
// never asserted.
import { bench, describe } from 'vitest';
import { createPattern, type Pattern } from '../src/core';
import { readChartFile, writeGarmentArchive, type GarmentDocument } from '../src/format';

function piece(seed: number): Pattern {
  const cols = 240;
  const rows = 320;
  const palette = Array.from({ length: 12 }, (_, i) => ({ key: i + 1, name: `Colour ${i + 1}`, abbrev: '', rgb: { r: i * 20, g: 100, b: 200 - i * 10 }, symbolId: '', order: i }));
  const pattern = createPattern({ craft: 'graphghan', cols, rows, palette });
  for (let i = 0; i < pattern.cells.length; i++) pattern.cells[i] = ((((i % cols) >> 3) + ((i / cols) >> 4) + seed) % 12) + 1;
  return pattern;
}

const garment: GarmentDocument = {
  id: 'bench',
  title: 'Twenty pieces',
  activePiece: 'p0',
  extensions: {},
  pieces: Array.from({ length: 20 }, (_, i) => ({ key: `p${i}`, name: `Piece ${i + 1}`, pattern: piece(i) })),
};
const file = writeGarmentArchive(garment);
console.log(`garment file of 20 pieces: ${(file.byteLength / 2 ** 20).toFixed(2)} MB`);

describe('garment file, 20 pieces of 240 × 320', () => {
  bench('save (write the whole garment)', () => {
    writeGarmentArchive(garment);
  });
  bench('reopen (read every piece)', () => {
    readChartFile(file);
  });
});
