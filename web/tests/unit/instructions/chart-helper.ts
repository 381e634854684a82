export { seededRandom as seeded } from '../core/helpers';
import { createPattern, type CraftId, type PaletteEntry, type Pattern } from '../../../src/core';

/**
 * A chart from text lines: digits are palette keys, "." is a No stitch
 * square (returned as a mask), "0" a square without colour.
 */
export function chartOf(lines: string[], craft: CraftId = 'graphghan', palette?: PaletteEntry[]): { chart: Pattern; mask: Uint8Array } {
  const rows = lines.length;
  const cols = lines[0]!.length;
  const chart = createPattern({ craft, cols, rows, palette: palette ?? paletteOf(9) });
  const mask = new Uint8Array(cols * rows);
  lines.forEach((line, r) =>
    [...line].forEach((ch, c) => {
      if (ch === '.') mask[r * cols + c] = 1;
      else chart.cells[r * cols + c] = Number(ch);
    }),
  );
  return { chart, mask };
}

export function paletteOf(n: number): PaletteEntry[] {
  return Array.from({ length: n }, (_, i) => ({
    key: i + 1,
    name: `Colour ${i + 1}`,
    abbrev: String.fromCharCode(65 + i),
    rgb: { r: i * 20, g: 0, b: 0 },
    symbolId: '',
    order: i,
  }));
}

