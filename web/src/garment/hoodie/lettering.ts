/**
 * The hoodie's letter patches: each character of an area's text is its own
 * patch, the block glyph scaled by a whole factor with a one-cell contour.
 */
import type { GarmentGauge } from '../model';
import { roundHalfEven } from '../numeric';
import { GLYPH_COLUMNS, GLYPH_ROWS, glyphOf, letteringText } from './glyphs';

export const LETTERING_AREAS = {
  chest: { field: 'letterChest', width: 10, height: 5 },
  hood: { field: 'letterHood', width: 6, height: 3.5 },
  hoodBack: { field: 'letterHoodBack', width: 6, height: 3.5 },
  sleeve: { field: 'letterSleeve', width: 3.5, height: 4 },
} as const;
export type LetteringArea = keyof typeof LETTERING_AREAS;

export const LETTERING_GAUGE = { lo: 8, hi: 60 } as const;

export type LetterCell = 'letteringFill' | 'letteringOutline' | null;

export interface LetterPatch {
  id: string;
  area: LetteringArea;
  /** 1-based place of the character in the area's text (spaces count but make no patch). */
  position: number;
  character: string;
  cols: number;
  rows: number;
  /** Rows from the top. */
  cells: LetterCell[][];
  /** Where the patch's top-left cell sits in the area, in stitches from the left and rows from the top. */
  at: [number, number];
}

export type LetteringResult = { ok: true; scale: number; patches: LetterPatch[] } | { ok: false; code: 'hoodieLetteringGauge' | 'hoodieLetteringOverflow' | 'hoodieLetters' };

/** The scale p for k characters in an area of the given columns and rows. */
export const letterScale = (columns: number, rows: number, k: number): number =>
  Math.min(Math.floor((columns - 3 * k + 1) / (GLYPH_COLUMNS * k)), Math.floor((rows - 2) / GLYPH_ROWS));

/** A glyph scaled by p with a one-cell contour around its fill: (5p + 2) × (7p + 2) cells. */
export function patchCells(glyph: readonly (readonly boolean[])[], p: number): LetterCell[][] {
  const cols = GLYPH_COLUMNS * p + 2;
  const rows = GLYPH_ROWS * p + 2;
  const filled = (r: number, c: number) => r >= 1 && c >= 1 && r <= rows - 2 && c <= cols - 2 && glyph[Math.floor((r - 1) / p)]![Math.floor((c - 1) / p)]!;
  const cells: LetterCell[][] = [];
  for (let r = 0; r < rows; r++) {
    const row: LetterCell[] = [];
    for (let c = 0; c < cols; c++) {
      if (filled(r, c)) row.push('letteringFill');
      else {
        let near = false;
        for (let dr = -1; dr <= 1 && !near; dr++) for (let dc = -1; dc <= 1 && !near; dc++) near = filled(r + dr, c + dc);
        row.push(near ? 'letteringOutline' : null);
      }
    }
    cells.push(row);
  }
  return cells;
}

/** The patches of one area's text at a gauge, or the code that refuses it. */
export function letterPatches(area: LetteringArea, text: string, gauge: GarmentGauge): LetteringResult {
  const { stitchesPer4in: s, rowsPer4in: r } = gauge;
  const g = LETTERING_GAUGE;
  if (!(s >= g.lo && s <= g.hi && r >= g.lo && r <= g.hi)) return { ok: false, code: 'hoodieLetteringGauge' };
  const chars = [...letteringText(text)];
  if (chars.length === 0) return { ok: true, scale: 0, patches: [] };
  const glyphs = chars.map(glyphOf);
  if (glyphs.some((glyph) => glyph === null)) return { ok: false, code: 'hoodieLetters' };
  const size = LETTERING_AREAS[area];
  const columns = roundHalfEven((size.width * s) / 4);
  const rows = roundHalfEven((size.height * r) / 4);
  const k = chars.length;
  const p = letterScale(columns, rows, k);
  if (p < 1) return { ok: false, code: 'hoodieLetteringOverflow' };
  const pitch = GLYPH_COLUMNS * p + 3;
  const patchCols = GLYPH_COLUMNS * p + 2;
  const patchRows = GLYPH_ROWS * p + 2;
  const left = Math.floor((columns - ((k - 1) * pitch + patchCols)) / 2);
  const top = Math.floor((rows - patchRows) / 2);
  const patches: LetterPatch[] = [];
  chars.forEach((character, i) => {
    if (character === ' ') return;
    patches.push({
      id: `hoodie_letter_${area}_${i + 1}`, area, position: i + 1, character, cols: patchCols, rows: patchRows, cells: patchCells(glyphs[i]!, p), at: [left + i * pitch, top],
    });
  });
  return { ok: true, scale: p, patches };
}
