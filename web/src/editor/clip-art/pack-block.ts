// A pack drawing as a block the editor can float: each pack colour very close
// to a chart colour is placed with that chart colour (two such pack colours
// share it), the others come in as new colours under their own names.
import { assignSymbols, DEFAULT_CLOSENESS, deltaE2000Rgb, letterLabel, type ChartBlock, type PaletteEntry } from '../../core';
import { pickSymbols } from '../../render/symbols';
import { EMPTY_CELL, type PackColour } from '../../store';

export class PackInsertError extends Error {}

/** Places a drawing of cols × rows cells (255 empty) with the chart's palette at hand. */
export function packArtToBlock(
  drawing: { palette: readonly PackColour[]; cells: Uint8Array },
  cols: number,
  rows: number,
  chartPalette: readonly PaletteEntry[],
  threshold: number = DEFAULT_CLOSENESS.veryClose,
): ChartBlock {
  const { cells, palette: colours } = drawing;
  if (!Number.isInteger(cols) || !Number.isInteger(rows) || cols < 1 || rows < 1 || cells.length !== cols * rows) {
    throw new PackInsertError('The drawing does not hold cols × rows cells.');
  }
  const counts = new Map<number, number>();
  let empty = false;
  for (const v of cells) {
    if (v === EMPTY_CELL) empty = true;
    else counts.set(v, (counts.get(v) ?? 0) + 1);
  }
  const used = [...counts.keys()].sort((a, b) => a - b);
  const palette: PaletteEntry[] = [];
  const keyOf = new Map<number, number>();
  const chartKeyToBlock = new Map<number, number>();
  const blockCounts = new Map<number, number>();
  for (const index of used) {
    const colour = colours[index];
    if (colour === undefined) throw new PackInsertError(`The drawing uses colour ${index + 1}, which it does not have.`);
    let nearest: PaletteEntry | null = null;
    let distance = Infinity;
    for (const entry of chartPalette) {
      const d = deltaE2000Rgb(colour.rgb, entry.rgb);
      if (d < distance) {
        nearest = entry;
        distance = d;
      }
    }
    let key: number;
    if (nearest !== null && distance <= threshold) {
      const taken = chartKeyToBlock.get(nearest.key);
      if (taken !== undefined) key = taken;
      else {
        key = palette.length + 1;
        chartKeyToBlock.set(nearest.key, key);
        palette.push({ ...structuredClone(nearest), key, order: key - 1 });
      }
    } else {
      key = palette.length + 1;
      palette.push({ key, name: colour.name, abbrev: letterLabel(key - 1), rgb: { ...colour.rgb }, symbolId: '', order: key - 1 });
    }
    keyOf.set(index, key);
    blockCounts.set(key, (blockCounts.get(key) ?? 0) + counts.get(index)!);
  }
  const unsymbolled = palette.filter((e) => e.symbolId === '');
  if (unsymbolled.length > 0) {
    const locked = new Map(palette.filter((e) => e.symbolId !== '').map((e) => [e.key, e.symbolId]));
    const symbols = pickSymbols(palette.length).map((s) => ({ id: s.id, density: s.density }));
    const chosen = assignSymbols(
      palette.map((e) => ({ key: e.key, rgb: e.rgb, order: e.order, count: blockCounts.get(e.key) ?? 0 })),
      symbols,
      { locked },
    );
    for (const entry of unsymbolled) {
      const choice = chosen.get(entry.key);
      if (choice?.kind === 'symbol') entry.symbolId = choice.symbolId;
    }
  }
  const out = new Uint16Array(cols * rows);
  const mask = empty ? new Uint8Array(cols * rows) : null;
  cells.forEach((v, i) => {
    if (v === EMPTY_CELL) return;
    out[i] = keyOf.get(v)!;
    if (mask) mask[i] = 1;
  });
  return { cols, rows, cells: out, ...(mask ? { mask } : {}), palette };
}
