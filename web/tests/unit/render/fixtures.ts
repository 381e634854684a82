import type { RenderPaletteEntry, RenderSource } from '../../../src/render/types';

export const RED = { r: 220, g: 20, b: 20 };
export const BLUE = { r: 20, g: 40, b: 200 };
export const YELLOW = { r: 250, g: 230, b: 60 };

export const PALETTE: RenderPaletteEntry[] = [
  { key: 1, rgb: RED, symbolId: 'circle-filled', abbrev: 'A' },
  { key: 2, rgb: BLUE, symbolId: 'square-hollow', abbrev: 'B' },
  { key: 3, rgb: YELLOW, symbolId: '', abbrev: 'C' },
];

/** A chart from rows of digits ("12 0" → keys 1, 2, empty, 0). */
export function chart(rows: string[], extra: Partial<RenderSource> = {}): RenderSource {
  const cols = rows[0]?.length ?? 0;
  const cells = new Uint16Array(cols * rows.length);
  rows.forEach((line, r) => [...line].forEach((ch, c) => { cells[r * cols + c] = ch === '.' ? 0 : Number(ch); }));
  return { grid: { cols, rows: rows.length, cellAspect: 1 }, cells, palette: PALETTE, craft: 'graphghan', ...extra };
}

export function filled(cols: number, rows: number, key = 1, extra: Partial<RenderSource> = {}): RenderSource {
  return { grid: { cols, rows, cellAspect: 1 }, cells: new Uint16Array(cols * rows).fill(key), palette: PALETTE, craft: 'graphghan', ...extra };
}
