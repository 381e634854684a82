/** Making the new chart from a finished draft: its title, palette, squares, symbols and first edit. */
import { assignSymbols, createPattern, importChartCommand, letterLabel, type Edit, type PaletteEntry, type Pattern, type Units } from '../core';
import { pickSymbols } from '../render/symbols';
import { rowColour, type ChartDraft } from './draft';

export const BROUGHT_IN_RECORD = 'quillora.broughtIn';

/** The file name less its last extension; the untitled name when nothing is left. */
export function chartTitle(fileName: string, untitled: string): string {
  const dot = fileName.lastIndexOf('.');
  const base = (dot >= 0 ? fileName.slice(0, dot) : fileName).trim();
  return base || untitled;
}

export interface MadeChart {
  pattern: Pattern;
  command: Edit;
  title: string;
  notice: { kind: 'broughtIn'; from: string; fileName: string; cols: number; rows: number; colors: number; checked: number; craft: string };
}

export interface FinishTexts { untitled: string; editLabel: string }

/** The palette of the kept rows, numbered 1, 2, … without gaps, and each read entry's palette key (0: no stitch). */
export function draftPalette(draft: ChartDraft): { palette: PaletteEntry[]; keyOf: Uint16Array } {
  const palette: PaletteEntry[] = [];
  const keyOf = new Uint16Array(draft.key.length);
  for (const row of draft.key) {
    if (row.empty) continue;
    const position = palette.length;
    const entry: PaletteEntry = {
      key: position + 1,
      name: row.name,
      abbrev: letterLabel(position),
      rgb: { ...rowColour(row) },
      symbolId: '',
      order: position,
      nameAuto: !row.nameTouched && !row.yarn,
    };
    if (row.yarn) entry.yarn = { brand: '', colorName: row.yarn.name, colorCode: row.yarn.shadeId, lineId: row.yarn.lineId };
    palette.push(entry);
    keyOf[row.index] = position + 1;
  }
  return { palette, keyOf };
}

export function finishDraft(draft: ChartDraft, texts: FinishTexts, units: Units, now: Date = new Date()): MadeChart {
  const { cols, rows } = draft.result.grid;
  const title = chartTitle(draft.source.name, texts.untitled);
  const pattern = createPattern({ craft: draft.craft, cols, rows, palette: [], title, units, now });
  pattern.extensions[BROUGHT_IN_RECORD] = { version: 1, from: draft.source.kind, at: now.toISOString() };

  const { palette, keyOf } = draftPalette(draft);
  const cells = new Uint16Array(cols * rows);
  const counts = new Map<number, number>();
  draft.result.cells.forEach((v, i) => {
    const key = v >= 0 && v < keyOf.length ? keyOf[v]! : 0;
    cells[i] = key;
    if (key) counts.set(key, (counts.get(key) ?? 0) + 1);
  });
  const symbols = pickSymbols(palette.length).map((s) => ({ id: s.id, density: s.density }));
  const chosen = assignSymbols(palette.map((e) => ({ key: e.key, rgb: e.rgb, order: e.order, count: counts.get(e.key) ?? 0 })), symbols);
  for (const entry of palette) {
    const choice = chosen.get(entry.key);
    if (choice?.kind === 'symbol') entry.symbolId = choice.symbolId;
  }
  const command = importChartCommand(
    { cols, rows, cells, palette, ...(pattern.fabric ? { fabric: pattern.fabric } : {}), records: {} },
    texts.editLabel,
  );
  return {
    pattern,
    command,
    title,
    notice: { kind: 'broughtIn', from: draft.source.kind, fileName: draft.source.name, cols, rows, colors: palette.length, checked: draft.checked.size, craft: draft.craft },
  };
}
