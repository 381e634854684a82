/**
 * The cardigan's front and neck band: six rows picked up along the fronts
 * and the back neck, two stitches fewer on every even row and back again on
 * the odd ones, with the buttonholes made on row 3 along the first front.
 */
import { InstructionVerificationError } from './errors';
import type { Construction } from './garment-mode';
import { colorsInRows, countText, type ConstructionWriter, type GarmentLine } from './garment-rows';
import type { InstructionPlan } from './plan';

const fail = (n: number): never => {
  throw new InstructionVerificationError('shapingMismatch', n, `cardigan band row ${n} does not match the picked-up band plan`);
};

const whole = (v: unknown, lo: number): v is number => Number.isInteger(v) && (v as number) >= lo;
const list = (v: unknown, length: number | null, lo: number): number[] | null =>
  Array.isArray(v) && (length === null ? v.length <= 1000 : v.length === length) && v.every((n) => whole(n, lo)) ? (v as number[]) : null;

/** The band's record checked against its six planned rows. */
export function checkCardiganBand(plan: InstructionPlan, value: unknown, directionRecorded: boolean): Construction {
  const rec = typeof value === 'object' && value !== null ? (value as Record<string, unknown>) : {};
  const sections = list(rec.pickupSections, 6, 1);
  const counts = list(rec.counts, 6, 1);
  const holeStarts = list(rec.holeStarts, null, 0);
  const size = rec.holeStitches;
  if (!sections || !counts || !holeStarts || plan.rows.length !== 6) return fail(1);
  const p = sections.reduce((a, b) => a + b, 0);
  const expected = [p, p - 2, p, p - 2, p, p - 2];
  if (!directionRecorded && colorsInRows(plan) > 1) fail(1);
  plan.rows.forEach((row, i) => {
    const lo = Math.min(row.first.col, row.last.col);
    const hi = Math.max(row.first.col, row.last.col);
    if (row.number !== i + 1 || counts[i] !== expected[i] || row.total !== expected[i] || lo !== 0 || hi - lo + 1 !== row.total || (plan.pieces?.length ?? 0) > 1) fail(i + 1);
  });
  // Buttonholes: inside the first front, apart from each other, and after the increase that opens row 3.
  if (!whole(size, 2) || size > 6) return fail(3);
  let from = 2;
  for (const s of holeStarts) {
    if (s < from || s + size > sections[0]!) fail(3);
    from = s + size;
  }
  return { kind: 'cardiganBand', sections: [...sections], holeStarts: [...holeStarts], holeStitches: size };
}

/** The six rows; row 3 makes the buttonholes. */
export function cardiganBandLines(plan: InstructionPlan, w: ConstructionWriter, c: Extract<Construction, { kind: 'cardiganBand' }>): GarmentLine[] {
  const { t, words } = w.ctx;
  const [left, vLeft, neckA, neckB, vRight, right] = c.sections as [number, number, number, number, number, number];
  const size = c.holeStitches;
  const hood = size !== 2;
  // Row 3 opens with "2 sc in first st", so its first two stitches are made before the first stretch.
  const runs: string[] = [];
  const firstStretch = c.holeStarts.length ? c.holeStarts[0]! - 2 : 0;
  if (firstStretch > 0) runs.push(firstStretch === 1 ? t('band.first1', words) : t('band.first', { ...words, count: firstStretch }));
  c.holeStarts.forEach((s, k) => {
    const next = c.holeStarts[k + 1];
    const count = next === undefined ? 0 : next - (s + size);
    const key = count > 0 ? (hood ? 'band.hoodHoleRun' : 'band.holeRun') : hood ? 'band.hoodLastHole' : 'band.lastHole';
    runs.push(t(key, { ...words, size, count }));
  });
  return plan.rows.map((row, i) => {
    const values = { ...words, size, left, vLeft, neck: neckA + neckB, vRight, right, total: row.total, count: c.holeStarts.length, holes: runs.join('; ') };
    const key = row.number === 3 && runs.length === 0 ? 'band.row5' : row.number === 3 && hood ? 'band.hoodRow3' : `band.row${row.number}`;
    const count = countText(row, w.ctx);
    const text = t(key, values);
    return { text: w.prefix(row) + (count ? `${text} ${count}` : text), rows: { start: i, end: i, prefix: w.prefix(row) } };
  });
}
