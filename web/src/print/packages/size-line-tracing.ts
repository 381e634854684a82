/**
 * The outline of each size on a chart printed in several sizes: the cells a
 * size covers, row by row, traced along cell edges into line segments, with
 * a line style from a cycle of ten so neighbouring sizes stay apart.
 */
import type { PrintSizeLine } from '../paint-size-lines';

/** Cells lo to hi (inclusive) of one chart row. */
export interface SizeSpan { row: number; lo: number; hi: number }
export interface SizeArea { label: string; spans: readonly SizeSpan[]; offset?: { x: number; y: number } }

export const SIZE_LINE_STYLES: readonly { width: number; dash: readonly number[] }[] = [
  { width: 0.8, dash: [] }, { width: 0.8, dash: [5, 2.5] }, { width: 0.8, dash: [1, 2] }, { width: 0.8, dash: [5, 2, 1, 2] },
  { width: 1.6, dash: [] }, { width: 1.6, dash: [5, 2.5] }, { width: 1.6, dash: [1, 2] }, { width: 1.6, dash: [5, 2, 1, 2] },
  { width: 0.8, dash: [10, 3] }, { width: 1.6, dash: [10, 3] },
];

export class SizeLineError extends Error {}

type Interval = [number, number];

/** Runs of one row merged: overlapping or touching runs become one. */
function mergeRuns(runs: Interval[]): Interval[] {
  const sorted = [...runs].sort((a, b) => a[0] - b[0]);
  const out: Interval[] = [];
  for (const [lo, hi] of sorted) {
    const last = out[out.length - 1];
    if (last && lo <= last[1]) last[1] = Math.max(last[1], hi);
    else out.push([lo, hi]);
  }
  return out;
}

/** Where exactly one of two interval lists covers: the horizontal edges between two rows. */
function difference(a: Interval[], b: Interval[]): Interval[] {
  const points = [...new Set([...a.flat(), ...b.flat()])].sort((x, y) => x - y);
  const covers = (list: Interval[], x: number) => list.some(([lo, hi]) => x >= lo && x < hi);
  const out: Interval[] = [];
  for (let i = 0; i + 1 < points.length; i++) {
    const mid = (points[i] + points[i + 1]) / 2;
    if (covers(a, mid) === covers(b, mid)) continue;
    const last = out[out.length - 1];
    if (last && last[1] === points[i]) last[1] = points[i + 1];
    else out.push([points[i], points[i + 1]]);
  }
  return out;
}

/** One size's outline as cell-edge segments (x0, y0, x1, y1). */
export function traceSizeArea(spans: readonly SizeSpan[], offset = { x: 0, y: 0 }): [number, number, number, number][] {
  if (!Number.isFinite(offset.x) || !Number.isFinite(offset.y)) throw new SizeLineError('Invalid size-line offset');
  const rows = new Map<number, Interval[]>();
  for (const span of spans) {
    const { row, lo, hi } = span;
    if (![row, lo, hi].every(Number.isInteger) || lo < 0 || hi < lo || row < 0) throw new SizeLineError('Invalid size-line span');
    const list = rows.get(row) ?? [];
    list.push([lo, hi + 1]);
    rows.set(row, list);
  }
  const merged = new Map([...rows].map(([row, runs]) => [row, mergeRuns(runs)]));
  const segments: [number, number, number, number][] = [];
  const at = (x: number, y: number): [number, number] => [x + offset.x, y + offset.y];
  // Vertical edges at run ends, joined down consecutive rows.
  const open = new Map<number, number>();
  const order = [...merged.keys()].sort((a, b) => a - b);
  let previous = -2;
  const flush = (keep: Set<number>, y: number) => {
    for (const [x, from] of open) if (!keep.has(x)) { segments.push([...at(x, from), ...at(x, y)]); open.delete(x); }
  };
  for (const row of order) {
    const ends = new Set(merged.get(row)!.flat());
    flush(row === previous + 1 ? ends : new Set(), previous + 1);
    for (const x of ends) if (!open.has(x)) open.set(x, row);
    previous = row;
  }
  flush(new Set(), previous + 1);
  // Horizontal edges where a row's runs differ from the row above.
  const boundaries = new Set(order.flatMap((row) => [row, row + 1]));
  for (const y of [...boundaries].sort((a, b) => a - b)) {
    for (const [x0, x1] of difference(merged.get(y - 1) ?? [], merged.get(y) ?? [])) segments.push([...at(x0, y), ...at(x1, y)]);
  }
  return segments;
}

/** Every size's outline, each with the next style of the cycle. */
export function sizeLinesFor(areas: readonly SizeArea[]): PrintSizeLine[] {
  return areas.map((area, i) => {
    const style = SIZE_LINE_STYLES[i % SIZE_LINE_STYLES.length];
    return { label: area.label, segments: traceSizeArea(area.spans, area.offset), width: style.width, dash: style.dash };
  });
}
