/**
 * Borders: a corner and a side repeat drawn round a box. The corner is drawn
 * as given at the top left and turned clockwise at the other corners; the
 * side runs along the top as given, turned a half along the bottom and a
 * quarter either way down the sides.
 */
import type { Stamp } from '../core';
import type { BorderRecord } from '../motifs';
import { cellValue } from './stitch-font';

export type BorderFit = 'pad' | 'crop';

export interface BorderOptions {
  key: number;
  accentKey?: number | null;
  margin?: number;
  fit?: BorderFit;
}

export interface BuiltBorder {
  stamp: Stamp;
  margin: number;
  repeats: { horizontal: number; vertical: number };
  cornersOnly: boolean;
}

/** Where repeats of `period` start along an inner edge of `length`. */
export function repeatStarts(length: number, period: number, fit: BorderFit): number[] {
  if (length <= 0 || period <= 0) return [];
  if (fit === 'crop') {
    const out: number[] = [];
    for (let at = 0; at < length; at += period) out.push(at);
    return out;
  }
  const n = Math.floor(length / period);
  const first = Math.floor((length - n * period) / 2);
  return Array.from({ length: n }, (_, i) => first + i * period);
}

const finiteOr = (v: unknown, fallback: number) => (typeof v === 'number' && Number.isFinite(v) ? v : fallback);

/** A border of exactly width × height cells; below twice the pattern's width either way it is empty and corners only. */
export function buildBorder(pattern: BorderRecord, width: number, height: number, options: BorderOptions): BuiltBorder {
  const w = pattern.width;
  const p = pattern.period;
  const cols = Math.max(0, Math.floor(finiteOr(width, 0)));
  const rows = Math.max(0, Math.floor(finiteOr(height, 0)));
  const margin = Math.max(0, Math.round(finiteOr(options.margin, 0)));
  const cells = new Uint16Array(cols * rows);
  const stamp: Stamp = { cols, rows, cells };
  if (cols < 2 * w || rows < 2 * w) return { stamp, margin, repeats: { horizontal: 0, vertical: 0 }, cornersOnly: true };
  const main = options.key;
  const accent = options.accentKey ?? options.key;
  const put = (c: number, r: number, ch: string) => {
    const v = cellValue(ch);
    if (v !== 0 && c >= 0 && r >= 0 && c < cols && r < rows) cells[r * cols + c] = v === 2 ? accent : main;
  };
  // Corners: (i, j) is row i, column j of the top-left corner as drawn.
  for (let i = 0; i < w; i++) {
    for (let j = 0; j < w; j++) {
      const ch = pattern.corner[i]?.[j] ?? '.';
      put(j, i, ch);
      put(cols - 1 - i, j, ch);
      put(cols - 1 - j, rows - 1 - i, ch);
      put(i, rows - 1 - j, ch);
    }
  }
  const fit: BorderFit = options.fit === 'crop' ? 'crop' : 'pad';
  const across = cols - 2 * w;
  const down = rows - 2 * w;
  const hStarts = repeatStarts(across, p, fit);
  const vStarts = repeatStarts(down, p, fit);
  for (const start of hStarts) {
    for (let k = 0; k < p && start + k < across; k++) {
      for (let i = 0; i < w; i++) {
        const ch = pattern.side[i]?.[k] ?? '.';
        put(w + start + k, i, ch);
        put(cols - 1 - w - start - k, rows - 1 - i, ch);
      }
    }
  }
  for (const start of vStarts) {
    for (let k = 0; k < p && start + k < down; k++) {
      for (let i = 0; i < w; i++) {
        const ch = pattern.side[i]?.[k] ?? '.';
        put(cols - 1 - i, w + start + k, ch);
        put(i, rows - 1 - w - start - k, ch);
      }
    }
  }
  return {
    stamp,
    margin,
    repeats: { horizontal: hStarts.length, vertical: vStarts.length },
    cornersOnly: hStarts.length === 0 && vStarts.length === 0,
  };
}

export interface Box { col: number; row: number; cols: number; rows: number }

/** A border round a box, the margin and the pattern's width outside it. */
export function borderAround(pattern: BorderRecord, box: Box, options: BorderOptions): BuiltBorder & { col: number; row: number } {
  const r = Math.max(0, Math.round(finiteOr(options.margin, 0))) + pattern.width;
  const built = buildBorder(pattern, box.cols + 2 * r, box.rows + 2 * r, options);
  return { ...built, col: box.col - r, row: box.row - r };
}

/** One English line per thing wrong with a border pattern; none when it can be drawn. */
export function checkBorderPattern(raw: unknown): string[] {
  if (typeof raw !== 'object' || raw === null || Array.isArray(raw)) return ['the border is not a record'];
  const b = raw as Record<string, unknown>;
  const problems: string[] = [];
  const id = typeof b.id === 'string' && b.id !== '' ? b.id : '';
  if (!id) problems.push('border has no id');
  const who = id || '(no id)';
  const width = b.width;
  const period = b.period;
  const wOk = typeof width === 'number' && Number.isInteger(width) && width > 0;
  const pOk = typeof period === 'number' && Number.isInteger(period) && period > 0;
  if (!wOk) problems.push(`${who}: the width must be above 0`);
  if (!pOk) problems.push(`${who}: the period must be above 0`);
  const side = Array.isArray(b.side) ? b.side : null;
  const corner = Array.isArray(b.corner) ? b.corner : null;
  if (!side) problems.push(`${who}: the side rows are missing`);
  if (!corner) problems.push(`${who}: the corner rows are missing`);
  if (wOk && side) {
    if (side.length !== width) problems.push(`${who}: the side has ${side.length} rows, not ${width}`);
    side.forEach((row, i) => {
      if (pOk && (typeof row !== 'string' || row.length !== period)) problems.push(`${who}: side row ${i + 1} is not ${period} long`);
    });
  }
  if (wOk && corner) {
    if (corner.length !== width) problems.push(`${who}: the corner has ${corner.length} rows, not ${width}`);
    corner.forEach((row, i) => {
      if (typeof row !== 'string' || row.length !== width) problems.push(`${who}: corner row ${i + 1} is not ${width} long`);
    });
  }
  if (b.symmetric === true && side) {
    side.forEach((row, i) => {
      if (typeof row === 'string' && row !== [...row].reverse().join('')) problems.push(`${who}: side row ${i + 1} does not read the same mirrored`);
    });
  }
  return problems;
}
