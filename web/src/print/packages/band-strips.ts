/**
 * A band's repeat: a band the pattern maker drafts is the same few rows (or
 * columns) again and again along its length, so a size package prints one
 * repeat as a small sample strip instead of the whole long chart.
 */
import type { Pattern } from '../../core';

/**
 * The shortest period of a sequence: the smallest p with item i equal to
 * item i + p wherever both exist (the prefix function, linear in length).
 */
export function shortestPeriod(items: readonly number[]): number {
  const n = items.length;
  if (n === 0) return 0;
  const prefix = new Int32Array(n);
  for (let i = 1; i < n; i++) {
    let k = prefix[i - 1]!;
    while (k > 0 && items[i] !== items[k]) k = prefix[k - 1]!;
    if (items[i] === items[k]) k++;
    prefix[i] = k;
  }
  return n - prefix[n - 1]!;
}

/** Each row (or column) as a number: equal lines of cells get equal numbers. */
function lineIds(pattern: Pattern, byRow: boolean): number[] {
  const { cols, rows } = pattern.grid;
  const ids = new Map<string, number>();
  const count = byRow ? rows : cols;
  const length = byRow ? cols : rows;
  const out: number[] = [];
  const line = new Array<number>(length);
  for (let i = 0; i < count; i++) {
    for (let j = 0; j < length; j++) line[j] = pattern.cells[byRow ? i * cols + j : j * cols + i] ?? 0;
    const key = line.join(',');
    let id = ids.get(key);
    if (id === undefined) { id = ids.size; ids.set(key, id); }
    out.push(id);
  }
  return out;
}

/** Where the repeat sits in the band's chart, and its size. */
export interface BandRepeat { col0: number; row0: number; cols: number; rows: number }

/**
 * The band's repeat: one row period of rows (those the work starts with, the
 * bottom ones for a chart read from the bottom), or one column period of
 * columns, whichever holds fewer cells; null when neither repeats at least
 * twice within the chart (the chart is then the design itself).
 */
export function bandRepeat(pattern: Pattern): BandRepeat | null {
  const { cols, rows } = pattern.grid;
  if (!(cols > 0 && rows > 0)) return null;
  const rowPeriod = shortestPeriod(lineIds(pattern, true));
  const colPeriod = shortestPeriod(lineIds(pattern, false));
  const choices: BandRepeat[] = [];
  const fromBottom = pattern.instructions.rowNumbering === 'bottomUp';
  // A repeat is one only when the band holds it at least twice.
  if (2 * rowPeriod <= rows) choices.push({ col0: 0, row0: fromBottom ? rows - rowPeriod : 0, cols, rows: rowPeriod });
  if (2 * colPeriod <= cols) choices.push({ col0: 0, row0: 0, cols: colPeriod, rows });
  if (choices.length === 0) return null;
  return choices.reduce((a, b) => (b.cols * b.rows < a.cols * a.rows ? b : a));
}

/**
 * The repeat as a chart of its own: the band's cells there, its colours and
 * craft; the band's records (its outline, no-stitch squares, pattern-maker
 * record) are left behind, since they describe the whole band.
 */
export function repeatChart(pattern: Pattern, repeat: BandRepeat): Pattern {
  const { cols } = pattern.grid;
  const cells = new Uint16Array(repeat.cols * repeat.rows);
  for (let r = 0; r < repeat.rows; r++) {
    for (let c = 0; c < repeat.cols; c++) cells[r * repeat.cols + c] = pattern.cells[(repeat.row0 + r) * cols + repeat.col0 + c] ?? 0;
  }
  return { ...pattern, grid: { ...pattern.grid, cols: repeat.cols, rows: repeat.rows }, cells, extensions: {} };
}
