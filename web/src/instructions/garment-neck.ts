/**
 * A hood mask worked sideways and slip-stitched to a jacket front's neck
 * edge as it goes: each row that meets the front joins along a recorded
 * number of neck-edge stitches, the rest are written as ordinary rows.
 */
import { InstructionVerificationError } from './errors';
import type { Construction } from './garment-mode';
import { garmentRowWords, type ConstructionWriter, type GarmentLine } from './garment-rows';
import type { InstructionPlan, RowPlan } from './plan';

const fail = (n: number, detail: string): never => {
  throw new InstructionVerificationError('shapingMismatch', n, detail);
};

const SCHEDULE = 'Jacket-front neckline join schedule disagrees with the verified worked rows.';

/** The column a row starts and ends at, as the row is worked. */
const workEnds = (row: RowPlan) => row.workCoordinates ?? { first: row.first, last: row.last };

/** The join schedule checked against the planned rows. */
export function checkFrontNeck(plan: InstructionPlan, value: unknown): Construction {
  const rec = typeof value === 'object' && value !== null ? (value as Record<string, unknown>) : {};
  const edge = rec.edgeStitches;
  const advances = rec.advances;
  const rows = plan.rows;
  if (!Number.isInteger(edge) || !Array.isArray(advances) || advances.length !== rows.length) return fail(rows.length, SCHEDULE);
  if (!advances.every((a) => Number.isInteger(a) && a >= -1 && a <= (edge as number))) return fail(rows.length, SCHEDULE);
  const joins = (advances as number[]).filter((a) => a >= 0);
  if (joins.reduce((a, b) => a + b, 0) !== edge || !(joins[0]! > 0)) return fail(rows.length, SCHEDULE);
  rows.forEach((row, i) => {
    if (row.number !== i + 1) fail(i + 1, SCHEDULE);
    const { first, last } = workEnds(row);
    if ((advances[i] as number) >= 0 && Math.min(first.col, last.col) !== 0) fail(row.number, 'A neckline slip join must meet the mask base, height-column zero.');
  });
  return { kind: 'frontNeck', front: rec.frontPieceId === 'front_left' ? 'left' : 'right', advances: [...(advances as number[])] };
}

/** Every row, each joining row with its join before or after it, a piece's foundation before its first row. */
export function frontNeckLines(plan: InstructionPlan, w: ConstructionWriter, c: Extract<Construction, { kind: 'frontNeck' }>): GarmentLine[] {
  const { t, words } = w.ctx;
  const front = t(c.front === 'left' ? 'frontNeck.left' : 'frontNeck.right');
  const out: GarmentLine[] = [];
  plan.rows.forEach((row, i) => {
    const lead = row.lead;
    if (lead?.kind === 'foundation') out.push({ text: t('lead.foundation', { ...words, chains: lead.chains }) });
    const rw = garmentRowWords(i, w.ctx);
    const advance = c.advances[i]!;
    const join = advance < 0 ? '' : advance === 0 ? t('frontNeck.stay', { ...words, front }) : t('frontNeck.advance', { ...words, n: advance, front });
    const before = join !== '' && workEnds(row).first.col === 0;
    const parts = [before ? join : '', rw.clauses, rw.count, before ? '' : join, ...rw.after].filter((p) => p !== '');
    out.push({ text: w.prefix(row) + parts.join(' '), rows: { start: i, end: i, prefix: w.prefix(row) } });
  });
  // The row words leave the last row of a one-piece chart to a closing line.
  if ((plan.pieces?.length ?? 0) <= 1) out.push({ text: t('end.fasten') });
  return out;
}
