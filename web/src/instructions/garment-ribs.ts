/**
 * Ribs worked sideways and joined to the body as they go: a hat brim that
 * slip-stitches into the body every second row, and a pants cuff that does
 * the same into the leg edge. The join schedule must fit the planned rows
 * exactly before a word is written.
 */
import { InstructionVerificationError } from './errors';
import type { Construction } from './garment-mode';
import { capitalFirst, colorListApplies, countText, runsText, type ConstructionWriter, type GarmentLine } from './garment-rows';
import type { InstructionPlan, RowPlan } from './plan';

const fail = (n: number, detail: string): never => {
  throw new InstructionVerificationError('shapingMismatch', n, detail);
};

const shaped = (r: RowPlan) => {
  const s = r.shaping;
  return (s !== undefined && s.startDec + s.startInc + s.endDec + s.endInc > 0) || (r.gaps?.length ?? 0) > 0 || (r.overGaps?.length ?? 0) > 0;
};

const readAdvances = (v: unknown, lo: number, hi: number): number[] | null =>
  Array.isArray(v) && v.length <= 5000 && v.every((a) => Number.isInteger(a) && a >= lo && a <= hi) ? (v as number[]) : null;

/** A hat-style rib: the same width on every row and one join for each pair of rows. */
export function checkJoinedRib(plan: InstructionPlan, value: unknown): Construction {
  const message = 'Joined rib must keep a constant stitch width and one join per pair of rows.';
  const advances = readAdvances(value, 0, 1000);
  const rows = plan.rows;
  if (!advances || rows.length === 0 || (plan.pieces?.length ?? 0) > 1 || rows.length !== 2 * advances.length) return fail(rows.length, message);
  const width = rows[0]!.total;
  for (const r of rows) if (r.total !== width || shaped(r)) fail(r.number, message);
  return { kind: 'joinedRib', advances: [...advances] };
}

/** A cuff-style rib: two rows per advance, advances adding up to the edge, every row the chart's full width. */
export function checkAttachedRib(plan: InstructionPlan, value: unknown): Construction {
  const message = 'Attached rib grid and join schedule disagree';
  const rec = typeof value === 'object' && value !== null ? (value as Record<string, unknown>) : {};
  const advances = readAdvances(rec.advances, 0, 1000);
  const edge = rec.edgeStitches;
  const rows = plan.rows;
  if (!advances || !Number.isInteger(edge) || rows.length !== 2 * advances.length || (plan.pieces?.length ?? 0) > 1) return fail(rows.length, message);
  if (advances.reduce((a, b) => a + b, 0) !== edge) return fail(rows.length, message);
  for (const r of rows) if (r.total !== plan.header.chartCols || shaped(r)) fail(r.number, message);
  return { kind: 'attachedRib', advances: [...advances] };
}

function withCount(w: ConstructionWriter, row: RowPlan, text: string): string {
  const count = countText(row, w.ctx);
  return count ? `${text} ${count}` : text;
}

/** Every row of a joined rib, then the fastening line. */
export function joinedRibLines(plan: InstructionPlan, w: ConstructionWriter, advances: readonly number[]): GarmentLine[] {
  const { t, words } = w.ctx;
  const out: GarmentLine[] = [];
  plan.rows.forEach((row, i) => {
    const colors = colorListApplies(row, w.ctx);
    const runs = runsText(row.runs, w.ctx);
    const parts: string[] = [];
    if (i === 0) parts.push(row.runs.length > 1 ? t('rib.foundationColors', { ...words, chains: row.total + 1, runs }) : t('rib.foundation', { ...words, chains: row.total + 1 }));
    else parts.push(colors ? t('rib.colors', { ...words, runs }) : t('rib.across', words));
    if (row.number % 2 === 0) parts.push(t('rib.join', { ...words, advance: advances[row.number / 2 - 1]! }));
    else if (i === 0) parts.push(t('rib.firstTurn', words));
    else if (i < plan.rows.length - 1) parts.push(t('crochet.turn', words));
    let text = `${capitalFirst(parts.join(', '))}.`;
    if (i === 0 && row.runs.length === 1 && colors) text += ` ${t('tail.colors', { runs })}`;
    out.push({ text: w.prefix(row) + withCount(w, row, text), rows: { start: i, end: i, prefix: w.prefix(row) } });
  });
  out.push({ text: t('end.fasten') });
  return out;
}

/** Every row of a cuff joined to the leg, then how to finish it. */
export function attachedRibLines(plan: InstructionPlan, w: ConstructionWriter, advances: readonly number[]): GarmentLine[] {
  const { t, words } = w.ctx;
  const out: GarmentLine[] = [];
  plan.rows.forEach((row, i) => {
    let text: string;
    if (i === 0) text = t('pantsRib.foundation', { ...words, chains: row.total + 1 });
    else if (row.number % 2 === 0) {
      const advance = advances[row.number / 2 - 1]!;
      text = `${t('pantsRib.towardEdge', words)} ${advance === 0 ? t('pantsRib.joinStay', words) : t('pantsRib.join', { ...words, advance })}`;
    } else text = t('pantsRib.fromEdge', words);
    if (colorListApplies(row, w.ctx)) text += ` ${t('tail.colors', { runs: runsText(row.runs, w.ctx) })}`;
    out.push({ text: w.prefix(row) + withCount(w, row, text), rows: { start: i, end: i, prefix: w.prefix(row) } });
  });
  out.push({ text: t('pantsRib.finish', words) });
  return out;
}
