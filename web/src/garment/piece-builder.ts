/**
 * The one builder of garment pieces: raw rows of runs become a piece record
 * with its columns, counts, shaping events and dividers.
 */
import { defaultDirection } from './direction';
import { RowCollapseError, type GarmentGauge, type GarmentPiece, type Run, type ShapingEvent, type Worked } from './model';

/** One event per row that differs from the row below (rows are 1-based, the upper row named). */
export function shapingEvents(rows: readonly (readonly Run[])[]): ShapingEvent[] {
  const out: ShapingEvent[] = [];
  for (let i = 1; i < rows.length; i++) {
    const lower = rows[i - 1]!;
    const upper = rows[i]!;
    if (lower.length === 0 || upper.length === 0) continue;
    const from = total(lower);
    const to = total(upper);
    const leftEdge = upper[0]![0] - lower[0]![0];
    const rightEdge = lower[lower.length - 1]![1] - upper[upper.length - 1]![1];
    let kind: ShapingEvent['kind'] | null = null;
    if (upper.length > lower.length) kind = 'split';
    else if (upper.length < lower.length) kind = 'join';
    else if (from !== to || leftEdge !== 0 || rightEdge !== 0) kind = 'shape';
    if (kind) out.push({ row: i + 1, from, to, leftEdge, rightEdge, kind });
  }
  return out;
}

/** Where a two-run row inside the slit rows is divided: the start of its second run. */
export function slitDividers(rows: readonly (readonly Run[])[], slit: readonly [number, number] | undefined): { row: number; col: number }[] {
  if (!slit) return [];
  const out: { row: number; col: number }[] = [];
  for (let r = Math.max(1, slit[0]); r <= Math.min(rows.length, slit[1]); r++) {
    const runs = rows[r - 1]!;
    if (runs.length === 2) out.push({ row: r, col: runs[1]![0] });
  }
  return out;
}

/** The rows mirrored across a base width: [a, b] becomes [base − b, base − a], runs in reverse order. */
export function mirrorRows(rows: readonly (readonly Run[])[], base: number): Run[][] {
  return rows.map((runs) => runs.map(([a, b]): Run => [base - b, base - a]).reverse());
}

const total = (runs: readonly Run[]): number => runs.reduce((s, [a, b]) => s + (b - a), 0);

export interface RawPiece {
  id: string;
  qty?: number;
  section: string;
  construction: 'shaped' | 'band';
  worked: Worked;
  gauge: GarmentGauge;
  rows: Run[][];
  baseStitches?: number;
  slitRows?: [number, number];
  extra?: Partial<GarmentPiece>;
}

/**
 * Builds a piece: refuses any run of no width (the row-collapse error), shifts
 * the runs so the leftmost column is 0, and fills the derived fields and defaults.
 * Returns the piece and the shift applied (for placing notches and parts).
 */
export function buildPiece(raw: RawPiece): { piece: GarmentPiece; shift: number } {
  let min = Infinity;
  let max = -Infinity;
  for (const runs of raw.rows) {
    if (runs.length === 0) throw new RowCollapseError(raw.id);
    for (const [a, b] of runs) {
      if (!(b - a > 0) || !Number.isFinite(a) || !Number.isFinite(b)) throw new RowCollapseError(raw.id);
      if (a < min) min = a;
      if (b > max) max = b;
    }
  }
  if (raw.rows.length === 0) throw new RowCollapseError(raw.id);
  const shift = -min;
  const profile = raw.rows.map((runs) => runs.map(([a, b]): Run => [a + shift, b + shift]));
  const cols = max + shift;
  const rowCounts = profile.map(total);
  const slitRows = raw.slitRows;
  const piece: GarmentPiece = {
    id: raw.id,
    qty: raw.qty ?? 1,
    section: raw.section,
    construction: raw.construction,
    worked: raw.worked,
    constructionDirection: defaultDirection(raw.worked),
    backLoopOnly: false,
    cols,
    rows: profile.length,
    baseStitches: raw.baseStitches ?? rowCounts[0]!,
    gauge: { ...raw.gauge },
    profile,
    intervals: profile,
    rowCounts,
    totalStitches: rowCounts.reduce((s, n) => s + n, 0),
    shaping: shapingEvents(profile),
    dividers: slitDividers(profile, slitRows),
    landmarks: [],
    sectionByColumn: new Array<string>(cols).fill(raw.section),
    outline: [],
    finished: {},
    counts: {},
    matchPoints: {},
    notches: [],
    parts: [],
    noteCodes: [],
    ...(slitRows ? { slitRows } : {}),
    ...raw.extra,
  };
  return { piece, shift };
}

/** A rectangle of `stitches` across and `rows` up. */
export const rectangleRows = (stitches: number, rows: number): Run[][] => Array.from({ length: rows }, (): Run[] => [[0, stitches]]);
