/**
 * A progress record: how many units a chart (or a PDF) has, which are done
 * and where the maker is. Every operation answers a new record, or the same
 * record when nothing changes, so callers can compare by identity.
 */

export type ProgressUnit = 'rows' | 'diagonals' | 'pages';

export interface ProgressRecord {
  readonly unit: ProgressUnit;
  readonly total: number;
  readonly current: number | null;
  /** Sorted, without repeats, each below the total. */
  readonly done: readonly number[];
  readonly updatedAt: number;
}

export const MAX_PROGRESS_TOTAL = 20000;

export const isProgressUnit = (v: unknown): v is ProgressUnit => v === 'rows' || v === 'diagonals' || v === 'pages';

export class ProgressTotalError extends Error {
  constructor(value: unknown) {
    super(`progress total must be an integer 0…${MAX_PROGRESS_TOTAL} (got ${String(value)}).`);
    this.name = 'ProgressTotalError';
  }
}

export function validTotal(total: unknown): total is number {
  return Number.isInteger(total) && (total as number) >= 0 && (total as number) <= MAX_PROGRESS_TOTAL;
}

function checkTotal(total: number): void {
  if (!validTotal(total)) throw new ProgressTotalError(total);
}

export function emptyRecord(unit: ProgressUnit, total: number, now = Date.now()): ProgressRecord {
  checkTotal(total);
  return { unit, total, current: null, done: [], updatedAt: now };
}

/** Integers 0 … total − 1, each once, in order. */
export function cleanDone(done: readonly unknown[], total: number): number[] {
  const kept = new Set<number>();
  for (const i of done) if (Number.isInteger(i) && (i as number) >= 0 && (i as number) < total) kept.add(i as number);
  return [...kept].sort((a, b) => a - b);
}

export function clamp(r: ProgressRecord, i: unknown): number | null {
  if (!Number.isInteger(i) || r.total <= 0) return null;
  return Math.max(0, Math.min(r.total - 1, i as number));
}

export function isDone(r: ProgressRecord, i: number): boolean {
  return binaryHas(r.done, i);
}

function binaryHas(list: readonly number[], i: number): boolean {
  let lo = 0;
  let hi = list.length - 1;
  while (lo <= hi) {
    const mid = (lo + hi) >> 1;
    const v = list[mid]!;
    if (v === i) return true;
    if (v < i) lo = mid + 1;
    else hi = mid - 1;
  }
  return false;
}

/** The place the maker is at: the current unit, else the first not done, else the last. */
export function place(r: ProgressRecord): number | null {
  if (r.total <= 0) return null;
  if (r.current !== null) return clamp(r, r.current);
  for (let i = 0; i < r.total; i++) if (!binaryHas(r.done, i)) return i;
  return r.total - 1;
}

export function fraction(r: ProgressRecord): number {
  return r.total <= 0 ? 0 : Math.min(1, r.done.length / r.total);
}

export const percent = (r: ProgressRecord): number => Math.round(fraction(r) * 100);

export const complete = (r: ProgressRecord): boolean => r.total > 0 && r.done.length >= r.total;

const touched = (r: ProgressRecord, patch: Partial<ProgressRecord>, now: number): ProgressRecord => ({ ...r, ...patch, updatedAt: now });

export function goTo(r: ProgressRecord, i: number, now = Date.now()): ProgressRecord {
  const current = clamp(r, i);
  return current === r.current ? r : touched(r, { current }, now);
}

export function mark(r: ProgressRecord, i: number, done: boolean, now = Date.now()): ProgressRecord {
  const at = clamp(r, i);
  if (at === null || binaryHas(r.done, at) === done) return r;
  const list = done ? [...r.done, at].sort((a, b) => a - b) : r.done.filter((d) => d !== at);
  return touched(r, { done: list }, now);
}

/** Marks the place done and moves on to the following unit (staying on the last). */
export function next(r: ProgressRecord, now = Date.now()): ProgressRecord {
  const at = place(r);
  if (at === null) return r;
  const marked = mark(r, at, true, now);
  const current = Math.min(at + 1, r.total - 1);
  return marked.current === current ? marked : touched(marked, { current }, now);
}

/** One unit back: from a place not done, the unit above; a done place stays. The unit moved to is unmarked. */
export function back(r: ProgressRecord, now = Date.now()): ProgressRecord {
  const at = place(r);
  if (at === null) return r;
  const to = at > 0 && !binaryHas(r.done, at) ? at - 1 : at;
  const unmarked = mark(r, to, false, now);
  return unmarked.current === to ? unmarked : touched(unmarked, { current: to }, now);
}

export function reset(r: ProgressRecord, now = Date.now()): ProgressRecord {
  return r.current === null && r.done.length === 0 ? r : touched(r, { current: null, done: [] }, now);
}

/** A new total: done units past it go and the place is kept inside. */
export function retotal(r: ProgressRecord, n: number, now = Date.now()): ProgressRecord {
  checkTotal(n);
  if (n === r.total) return r;
  const done = r.done.filter((d) => d < n);
  const current = r.current === null || n <= 0 ? null : Math.min(r.current, n - 1);
  return touched(r, { total: n, done, current }, now);
}

/** Every done unit and the place through `f` (null drops it), onto a new total. */
export function remap(r: ProgressRecord, f: (i: number) => number | null, n: number, now = Date.now()): ProgressRecord {
  checkTotal(n);
  const done = cleanDone(r.done.map(f), n);
  const mapped = r.current === null ? null : f(r.current);
  const current = mapped !== null && Number.isInteger(mapped) && mapped >= 0 && mapped < n ? mapped : null;
  return { ...r, total: n, done, current, updatedAt: now };
}

/** Nothing worth keeping: no place and nothing done. */
export const isBlank = (r: ProgressRecord): boolean => r.current === null && r.done.length === 0;
