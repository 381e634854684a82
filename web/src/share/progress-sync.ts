/**
 * The progress diff between this computer and a followed chart's phone: what
 * to send, what came from elsewhere, and the record to keep. Pure; the share
 * store runs the calls around it.
 */
import { cleanDone, retotal, type ProgressRecord, type ProgressUnit } from '../progress';
import type { CurrentRow, Mark, ShareProgress } from './answers';

export interface SyncRecord {
  unit: ProgressUnit;
  total: number;
  current: number | null;
  done: number[];
  updatedAt: number;
}

/** The latest mark of each row decides it: positive is done. */
export function doneRows(marks: readonly Mark[]): number[] {
  const latest = new Map<number, number>();
  for (const [row, stamp] of marks) {
    const seen = latest.get(row);
    if (seen === undefined || Math.abs(stamp) >= Math.abs(seen)) latest.set(row, stamp);
  }
  const done: number[] = [];
  for (const [row, stamp] of latest) if (stamp > 0) done.push(row);
  return done.sort((a, b) => a - b);
}

/** The service's progress as a progress record. */
export function recordOf(progress: ShareProgress): SyncRecord {
  let updatedAt = progress.currentAt;
  for (const [, stamp] of progress.marks) updatedAt = Math.max(updatedAt, Math.abs(stamp));
  return {
    unit: progress.unit,
    total: progress.total,
    current: progress.current?.index ?? null,
    done: doneRows(progress.marks),
    updatedAt,
  };
}

export interface Outgoing {
  marks: Mark[];
  current?: CurrentRow;
}

/** The changes since the base, or null when there is nothing to send (no record, a record of pages, no change). */
export function changesToSend(local: ProgressRecord | null, base: SyncRecord | null): Outgoing | null {
  if (!local || local.unit === 'pages') return null;
  const stamp = Math.max(1, Math.floor(local.updatedAt));
  const baseDone = new Set(base?.done ?? []);
  const localDone = new Set(local.done);
  const marks: Mark[] = [];
  for (const row of localDone) if (!baseDone.has(row)) marks.push([row, stamp]);
  for (const row of baseDone) if (!localDone.has(row)) marks.push([row, -stamp]);
  marks.sort((a, b) => a[0] - b[0]);
  const out: Outgoing = { marks };
  if (local.current !== (base?.current ?? null)) out.current = { index: local.current, at: stamp };
  return marks.length === 0 && out.current === undefined ? null : out;
}

export interface Elsewhere {
  markedElsewhere: number[];
  movedElsewhere: boolean;
}

export function elsewhere(answer: SyncRecord, base: SyncRecord | null, sent: Outgoing | null): Elsewhere {
  const before = new Set(base?.done ?? []);
  const sentDone = new Set((sent?.marks ?? []).filter((m) => m[1] > 0).map((m) => m[0]));
  return {
    markedElsewhere: answer.done.filter((row) => !before.has(row) && !sentDone.has(row)),
    movedElsewhere: base !== null && sent?.current === undefined && answer.current !== base.current,
  };
}

/** The record to keep: the service's, moved onto the chart's row count and unit when either differs. */
export function keptRecord(answer: SyncRecord, chartTotal: number, chartUnit: ProgressUnit): ProgressRecord {
  const raw: ProgressRecord = { ...answer, done: [...answer.done] };
  if (answer.total === chartTotal && answer.unit === chartUnit) {
    return { ...raw, done: cleanDone(raw.done, chartTotal), current: raw.current !== null && raw.current < chartTotal ? raw.current : null };
  }
  const moved = retotal({ ...raw, total: Math.min(Math.max(0, answer.total), 20000) }, chartTotal, answer.updatedAt);
  const current = moved.current !== null && moved.current < chartTotal ? moved.current : null;
  return { ...moved, unit: chartUnit, total: chartTotal, done: cleanDone(moved.done, chartTotal), current, updatedAt: answer.updatedAt };
}

export function sameRecord(a: ProgressRecord | null, b: ProgressRecord): boolean {
  return (
    a !== null &&
    a.total === b.total &&
    a.current === b.current &&
    a.done.length === b.done.length &&
    a.done.every((d, i) => d === b.done[i])
  );
}
