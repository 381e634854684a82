/**
 * The compact, self-contained record of a chart sent to the sharing service:
 * its grid as run-length cells, the colours it uses and its checked written
 * rows, with a hash per row that later tells whether a row's text changed
 * since testers saw it.
 */
import { CoreError, type CraftId, type Grid, type PaletteEntry, type Rgb } from '../core';
import type { InstructionPlan, RowPlan } from '../instructions';
import { fnv1aUnits, hex8 } from '../core/fnv1a';
import { encodeBase64Url } from '../remote-config/base64url';

export const SNAPSHOT_LIMITS = {
  title: 120,
  designer: 80,
  note: 2000,
  headerLines: 40,
  headerLine: 400,
  rows: 20000,
  rowText: 4000,
  rowNote: 400,
  palette: 1024,
  colorName: 80,
  abbrev: 12,
  gridSide: 2000,
} as const;

export interface SnapshotColor {
  key: number;
  name: string;
  abbrev: string;
  hex: string;
}

export interface SnapshotRow {
  n: number;
  text: string;
  total: number;
  note?: string;
  chartRow?: number;
  first: [number, number];
  last: [number, number];
}

export interface ShareSnapshot {
  v: 1;
  title: string;
  designer: string | null;
  note: string | null;
  craft: CraftId;
  unit: 'rows' | 'diagonals';
  grid: { cols: number; rows: number; cellAspect: number; offset: string };
  palette: SnapshotColor[];
  cells: string;
  header: string[];
  rows: SnapshotRow[];
}

export interface SnapshotChart {
  craft: CraftId;
  grid: Grid;
  palette: readonly PaletteEntry[];
  cells: ArrayLike<number>;
}

export interface SnapshotInput {
  pattern: SnapshotChart;
  /** The written-instructions plan, given only for crafts worked in rows. */
  result: InstructionPlan | null;
  line: (row: RowPlan) => string;
  rowNote: (row: RowPlan) => string | undefined | null;
  header: readonly string[];
  title?: string | null;
  designer?: string | null;
  note?: string | null;
}

// eslint-disable-next-line no-control-regex
const CONTROLS = /[\u0000-\u0008\u000B\u000C\u000E-\u001F\u007F]/g;

/** Control characters out, trimmed, cut to the limit. */
export function cleanText(text: string | null | undefined, limit: number): string {
  if (typeof text !== 'string') return '';
  return text.replace(CONTROLS, '').trim().slice(0, limit);
}

const channel = (v: number): string => {
  const n = Number.isFinite(v) ? Math.min(255, Math.max(0, Math.round(v))) : 0;
  return n.toString(16).padStart(2, '0');
};

export const hexOf = (rgb: Rgb): string => `#${channel(rgb.r)}${channel(rgb.g)}${channel(rgb.b)}`;

/** Squares in row-major order as runs (length, value), each an unsigned LEB128 number, in unpadded base64url. */
export function encodeCells(cells: ArrayLike<number>): string {
  // A run takes at most 3 bytes for its length (≤ 4,000,000) and 3 for a 16-bit value.
  let bytes = new Uint8Array(Math.max(16, Math.min(cells.length * 6, 1 << 16)));
  let at = 0;
  const put = (value: number) => {
    if (at + 5 > bytes.length) {
      const grown = new Uint8Array(bytes.length * 2);
      grown.set(bytes);
      bytes = grown;
    }
    let v = value;
    while (v >= 0x80) {
      bytes[at++] = (v & 0x7f) | 0x80;
      v = Math.floor(v / 128);
    }
    bytes[at++] = v;
  };
  const n = cells.length;
  let i = 0;
  while (i < n) {
    const value = cells[i];
    let j = i + 1;
    while (j < n && cells[j] === value) j++;
    put(j - i);
    put(value);
    i = j;
  }
  return encodeBase64Url(bytes.subarray(0, at));
}

/** FNV-1a 32-bit over the total, U+0000 and the text, each UTF-16 unit taken whole; 8 hex digits. */
export function rowHash(row: { total: number; text: string }): string {
  return hex8(fnv1aUnits(`${row.total}\u0000${row.text}`));
}

/** The number of rows a follower works through: the written rows, else the grid's rows. */
export function snapshotRowCount(snapshot: Pick<ShareSnapshot, 'rows' | 'grid'>): number {
  return snapshot.rows.length > 0 ? snapshot.rows.length : snapshot.grid.rows;
}

const square = (s: { row: number; col: number }): [number, number] => [s.row, s.col];

export function buildSnapshot(input: SnapshotInput): ShareSnapshot {
  const { pattern, result } = input;
  const { cols, rows } = pattern.grid;
  const side = SNAPSHOT_LIMITS.gridSide;
  if (!Number.isInteger(cols) || !Number.isInteger(rows) || cols < 1 || rows < 1 || cols > side || rows > side) {
    throw new CoreError('LIMIT_EXCEEDED', `share: chart is ${cols}×${rows}; the most is ${side} on a side`);
  }
  if (pattern.cells.length !== cols * rows) throw new CoreError('INVALID_ARGUMENT', 'share: cells do not match the grid');

  const used = new Uint8Array(65536);
  for (let i = 0; i < pattern.cells.length; i++) used[pattern.cells[i]] = 1;
  used[0] = 0;
  const palette: SnapshotColor[] = [];
  const listed = new Set<number>();
  for (const entry of pattern.palette) {
    if (!used[entry.key] || listed.has(entry.key)) continue;
    listed.add(entry.key);
    palette.push({
      key: entry.key,
      name: cleanText(entry.name, SNAPSHOT_LIMITS.colorName),
      abbrev: cleanText(entry.abbrev, SNAPSHOT_LIMITS.abbrev),
      hex: hexOf(entry.rgb),
    });
  }
  let usedCount = 0;
  for (let k = 1; k < used.length; k++) if (used[k]) usedCount++;
  if (palette.length > SNAPSHOT_LIMITS.palette || usedCount > SNAPSHOT_LIMITS.palette) {
    throw new CoreError('LIMIT_EXCEEDED', `share: ${Math.max(palette.length, usedCount)} colours; the most is ${SNAPSHOT_LIMITS.palette}`);
  }
  if (palette.length < usedCount) {
    for (let k = 1; k < used.length; k++) {
      if (used[k] && !listed.has(k)) throw new CoreError('UNKNOWN_PALETTE_KEY', `share: cell key ${k} is not in the palette`);
    }
  }

  const planRows = result?.rows ?? [];
  if (planRows.length > SNAPSHOT_LIMITS.rows) {
    throw new CoreError('LIMIT_EXCEEDED', `share: ${planRows.length} rows; the most is ${SNAPSHOT_LIMITS.rows}`);
  }
  for (const row of planRows) {
    if (row.total !== row.expectedTotal) throw new CoreError('INVALID_ARGUMENT', `share: row ${row.number} is not verified`);
  }

  const snapshotRows = planRows.map((row): SnapshotRow => {
    const text = cleanText(input.line(row), SNAPSHOT_LIMITS.rowText);
    const entry = { n: row.number, text: text === '' ? `Row ${row.number}` : text, total: row.total } as SnapshotRow;
    const note = cleanText(input.rowNote(row), SNAPSHOT_LIMITS.rowNote);
    if (note !== '') entry.note = note;
    if (row.chartRow !== undefined) entry.chartRow = row.chartRow;
    entry.first = square(row.first);
    entry.last = square(row.last);
    return entry;
  });

  const title = cleanText(input.title, SNAPSHOT_LIMITS.title);
  const designer = cleanText(input.designer, SNAPSHOT_LIMITS.designer);
  const note = cleanText(input.note, SNAPSHOT_LIMITS.note);
  return {
    v: 1,
    title: title === '' ? 'Untitled pattern' : title,
    designer: designer === '' ? null : designer,
    note: note === '' ? null : note,
    craft: pattern.craft,
    unit: pattern.craft === 'c2c' ? 'diagonals' : 'rows',
    grid: { cols, rows, cellAspect: pattern.grid.cellAspect, offset: pattern.grid.offset ?? 'none' },
    palette,
    cells: encodeCells(pattern.cells),
    header: input.header.slice(0, SNAPSHOT_LIMITS.headerLines).map((l) => cleanText(l, SNAPSHOT_LIMITS.headerLine)),
    rows: snapshotRows,
  };
}
