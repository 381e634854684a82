/**
 * Joined rounds picked up around an edge: a waist casing (with a pair of
 * eyelet rounds for a drawstring and a fold halfway) or the band round a
 * neckline or armhole. Every round has the same count, so the checks are
 * about the grid being uniform and the eyelets sitting below the fold.
 */
import { InstructionVerificationError } from './errors';
import type { Construction } from './garment-mode';
import { colorListApplies, colorsInRows, countText, runsText, type ConstructionWriter, type GarmentLine } from './garment-rows';
import type { InstructionPlan, RowPlan } from './plan';

const UNIFORM = 'Casing rounds need a uniform full-width grid and eyelets clear of the fold';

const fail = (n: number, detail: string): never => {
  throw new InstructionVerificationError('shapingMismatch', n, detail);
};

const shaped = (r: RowPlan) => {
  const s = r.shaping;
  return (s !== undefined && s.startDec + s.startInc + s.endDec + s.endInc > 0) || (r.gaps?.length ?? 0) > 0 || (r.overGaps?.length ?? 0) > 0 || r.lead?.kind === 'join' || r.lead?.kind === 'merge';
};

/** The rounds' construction, checked against the planned rounds. */
export function checkRounds(plan: InstructionPlan, record: Record<string, unknown>, directionRecorded: boolean): Construction {
  const rows = plan.rows;
  const opening = record.roundOpening === 'neckline' || record.roundOpening === 'armhole' ? record.roundOpening : undefined;
  const rawEyelets = record.roundEyelets;
  if (rows.length === 0 || (plan.pieces?.length ?? 0) > 1) return fail(rows.length, UNIFORM);
  const n = rows[0]!.total;
  for (const r of rows) if (r.total !== n || n !== plan.header.chartCols || shaped(r)) fail(r.number, UNIFORM);
  if (!directionRecorded && colorsInRows(plan) > 1) fail(1, UNIFORM);
  if (rawEyelets === undefined || rawEyelets === null) return { kind: 'rounds', ...(opening ? { opening } : {}) };
  if (opening) return fail(1, 'Opening bands cannot have casing eyelets');
  const ok = Array.isArray(rawEyelets) && rawEyelets.length === 2 && Number.isInteger(rawEyelets[0]) && rawEyelets[1] === rawEyelets[0] + 1 && rawEyelets[0] >= 1;
  if (!ok) return fail(1, UNIFORM);
  const first = rawEyelets[0] as number;
  // The round closing the eyelets must sit below the fold, or the drawstring holes end up inside the casing.
  if (n < 8 || first + 2 >= rows.length / 2) return fail(first, UNIFORM);
  return { kind: 'rounds', eyelets: [first, first + 1] };
}

/** Every round with the round prefix; openings end with the fastening line, casings with none. */
export function roundLines(plan: InstructionPlan, w: ConstructionWriter, c: Extract<Construction, { kind: 'rounds' }>): GarmentLine[] {
  const { t, words } = w.ctx;
  const out: GarmentLine[] = [];
  const total = plan.rows.length;
  plan.rows.forEach((row, i) => {
    const n = row.total;
    const number = row.number;
    let text: string;
    let count = countText(row, w.ctx);
    if (number === 1) text = c.opening ? t(`round.pickup.${c.opening}`, { ...words, n }) : t('round.pickup', { ...words, n });
    else if (c.eyelets && number === c.eyelets[0]) text = t('round.eyelet', { ...words, middle: n - 6 });
    else if (c.eyelets && number === c.eyelets[1]) text = t('round.eyeletOver', { ...words, middle: n - 6 });
    else if (c.eyelets && number === c.eyelets[1] + 1) text = t('round.closeEyelet', { ...words, middle: n - 6 });
    else text = t('round.plain', words);
    if (c.eyelets && (number === c.eyelets[0] || number === c.eyelets[1]) && count) count = t('round.eyeletCount', { ...words, n: n - 4 });
    if (colorListApplies(row, w.ctx)) text += ` ${t('tail.colors', { runs: runsText(row.runs, w.ctx) })}`;
    const prefix = t('round.prefix', { n: number });
    out.push({ text: prefix + (count ? `${text} ${count}` : text), rows: { start: i, end: i, prefix } });
    if (!c.opening && total % 2 === 0 && number === total / 2) out.push({ text: t('round.fold') });
  });
  if (c.opening) out.push({ text: t('end.fasten') });
  return out;
}
