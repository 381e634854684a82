/**
 * How a progress record follows a change of the chart: rows named by what
 * they are (a chart row or column, its pass and column parity, a piece's
 * span) rather than by their number, so that rows put in or taken out above
 * the worked ones leave those marked. Pure: no document, no store.
 */
import type { RowPlan } from '../instructions';
import { remap, type ProgressRecord } from '../progress';

export interface LineMapping {
  row(i: number): number | null;
  col(i: number): number | null;
}

const SAME: LineMapping = { row: (i) => i, col: (i) => i };

/** A row's identity; null when a line it stands on was taken out. */
export function rowIdentity(row: RowPlan, map: LineMapping = SAME, withSpan = false): string | null {
  const line = row.chartCol !== undefined ? map.col(row.chartCol) : row.chartRow !== undefined ? map.row(row.chartRow) : row.number;
  if (line === null) return null;
  const head = `${row.chartCol !== undefined ? 'c' : 'r'}${line}:${row.pass}:${row.columnParity ?? ''}`;
  if (!withSpan) return head;
  const corner = (s: { row: number; col: number }) => {
    const r = map.row(s.row);
    const c = map.col(s.col);
    return r === null || c === null ? '?' : `${r},${c}`;
  };
  return `${head}:${corner(row.first)}-${corner(row.last)}`;
}

export type FollowAnswer = { kind: 'keep' } | { kind: 'remap'; record: ProgressRecord } | { kind: 'clear' };

export interface FollowInput {
  record: ProgressRecord;
  before: readonly RowPlan[];
  after: readonly RowPlan[];
  /** The craft, the work direction and the turned grid stayed as they were. */
  sameShape: boolean;
  /** The edit only put in or took out rows and columns: how lines moved. Null for any other edit. */
  lines: LineMapping | null;
  /** Garment pieces name rows by their span too. */
  pieces: boolean;
  now: number;
}

function sameRows(before: readonly RowPlan[], after: readonly RowPlan[], pieces: boolean): boolean {
  if (before.length !== after.length) return false;
  for (let i = 0; i < before.length; i++) if (rowIdentity(before[i]!, SAME, pieces) !== rowIdentity(after[i]!, SAME, pieces)) return false;
  return true;
}

/** Keep the record, carry it over to the new rows, or clear it. */
export function followEdit(input: FollowInput): FollowAnswer {
  const { record, before, after, pieces } = input;
  if (input.sameShape && sameRows(before, after, pieces)) return { kind: 'keep' };
  if (!input.lines || !input.sameShape || record.unit !== 'rows') return { kind: 'clear' };
  const index = new Map<string, number>();
  for (let i = 0; i < after.length; i++) {
    const id = rowIdentity(after[i]!, SAME, pieces)!;
    if (index.has(id)) return { kind: 'clear' };
    index.set(id, i);
  }
  const seen = new Set<string>();
  const moved: (number | null)[] = [];
  for (let i = 0; i < before.length; i++) {
    const own = rowIdentity(before[i]!, SAME, pieces)!;
    if (seen.has(own)) return { kind: 'clear' };
    seen.add(own);
    const id = rowIdentity(before[i]!, input.lines, pieces);
    moved.push(id === null ? null : index.get(id) ?? -1);
  }
  const needed = [...record.done, ...(record.current === null ? [] : [record.current])];
  if (needed.some((i) => moved[i] === -1 || moved[i] === undefined)) return { kind: 'clear' };
  return { kind: 'remap', record: remap(record, (i) => moved[i] ?? null, after.length, input.now) };
}
