/**
 * Bust short rows: on one row of a front, after a few lead stitches, the
 * maker works short passes to and fro across part of the row, narrowing in
 * and widening back out, then finishes the row. The passes are written on
 * the front's own chart as a schedule and, on their companion chart, as its
 * rows. The recorded detour is checked against both charts first.
 */
import { InstructionVerificationError } from './errors';
import type { GarmentTexts } from './garment-texts';
import type { InstructionPlan, RowPlan } from './plan';

type PassDirection = 'leftToRight' | 'rightToLeft';
/** The stitch words of the chosen terms ({sc}, {Ch} …). */
type StitchWords = Readonly<Record<string, string>>;

export interface BustInfo {
  /** The bust row: the rows worked before it, plus one. */
  row: number;
  lead: number;
  total: number;
  /** True on the companion chart whose rows are the passes. */
  passes: boolean;
  firstDirection?: PassDirection;
  widths: number[];
}

interface Pass {
  interval: [number, number];
  direction: PassDirection;
}

const fail = (n: number, detail: string): never => {
  throw new InstructionVerificationError('shapingMismatch', n, detail);
};

const whole = (v: unknown): v is number => Number.isInteger(v) && (v as number) >= 0;
const isDirection = (v: unknown): v is PassDirection => v === 'leftToRight' || v === 'rightToLeft';

function readDetour(v: unknown): Pass[] | null {
  if (!Array.isArray(v) || v.length === 0 || v.length > 1000) return null;
  const out: Pass[] = [];
  for (const p of v) {
    if (typeof p !== 'object' || p === null) return null;
    const { interval, direction } = p as { interval?: unknown; direction?: unknown };
    if (!Array.isArray(interval) || interval.length !== 2 || !whole(interval[0]) || !whole(interval[1]) || !(interval[1] > interval[0]) || !isDirection(direction)) return null;
    out.push({ interval: [interval[0], interval[1]], direction });
  }
  return out;
}

const width = (p: Pass) => p.interval[1] - p.interval[0];
/** The column boundary a pass starts from and the one it ends at. */
const startOf = (p: Pass) => (p.direction === 'leftToRight' ? p.interval[0] : p.interval[1]);
const endOf = (p: Pass) => (p.direction === 'leftToRight' ? p.interval[1] : p.interval[0]);
const spanOf = (row: RowPlan): [number, number] => [Math.min(row.first.col, row.last.col), Math.max(row.first.col, row.last.col) + 1];

/** The detour must come back to where it started and each pass pick up where the one before turned. */
function checkDetour(detour: Pass[], cols: number): void {
  const first = detour[0]!;
  const last = detour[detour.length - 1]!;
  if (detour.length % 2 === 0 || first.interval[0] !== last.interval[0] || first.interval[1] !== last.interval[1] || first.direction !== last.direction) {
    fail(1, 'The bust detour must return to its original span and direction.');
  }
  detour.forEach((p, i) => {
    const inside = p.interval[0] >= first.interval[0] && p.interval[1] <= first.interval[1] && p.interval[1] <= cols;
    const before = detour[i - 1];
    const joined = !before || (p.direction !== before.direction && startOf(p) === endOf(before));
    if (!inside || !joined) fail(i + 1, 'The bust detour has a disconnected turn or pickup.');
  });
}

/**
 * The bust facts of a front or of its pass chart, checked against the plan;
 * null when the record carries no usable bust shaping.
 */
export function checkBust(plan: InstructionPlan, value: unknown, passChart: boolean): BustInfo | null {
  if (typeof value !== 'object' || value === null) return null;
  const rec = value as Record<string, unknown>;
  if (!whole(rec.rowsAfter) || !whole(rec.leadStitches)) return null;
  const row = rec.rowsAfter + 1;
  const lead = rec.leadStitches;
  const detour = rec.detour === undefined ? null : readDetour(rec.detour);
  if (rec.detour !== undefined && !detour) fail(1, 'The bust detour has a disconnected turn or pickup.');
  const tail = whole(rec.tailStitches) ? rec.tailStitches : null;
  const firstDirection = isDirection(rec.firstDirection) ? rec.firstDirection : detour?.[0]?.direction;
  if (detour) checkDetour(detour, plan.header.chartCols);
  let widths: number[];
  let total: number;
  if (passChart) {
    if (detour) {
      const ok = detour.length === plan.rows.length && plan.rows.every((r, i) => {
        const [a, b] = spanOf(r);
        return r.total === width(detour[i]!) && a === detour[i]!.interval[0] && b === detour[i]!.interval[1];
      });
      if (!ok) fail(1, 'The bust detour differs from its companion chart.');
    }
    widths = plan.rows.map((r) => r.total);
    total = tail !== null ? lead + widths[0]! + tail : lead + widths[0]!;
  } else {
    widths = detour ? detour.map(width) : [];
    const bustRow = plan.rows.find((r) => r.number === row);
    total = tail !== null && detour ? lead + widths[0]! + tail : (bustRow?.total ?? 0);
    if (!bustRow) return fail(row, 'The bust passes do not fit their full chart row.');
    if (bustRow.total !== total) fail(row, 'The bust row count differs from the grid.');
    if (detour) {
      const [a, b] = spanOf(bustRow);
      const ltr = bustRow.direction === 'leftToRight';
      // The first pass starts `lead` stitches in from the edge the row starts at.
      const start = ltr ? a + lead : b - lead;
      const fits = lead + widths[widths.length - 1]! <= total && widths[0] === widths[widths.length - 1] && startOf(detour[0]!) === start;
      if (!fits) fail(row, 'The bust passes do not fit their full chart row.');
    }
  }
  checkWidening(widths);
  return { row, lead, total, passes: passChart, ...(firstDirection ? { firstDirection } : {}), widths };
}

/**
 * A pass wider than the one before picks up the stitches an earlier pass
 * stopped short of: the pass two before it must be exactly that much
 * narrower than the pass three before.
 */
function checkWidening(w: readonly number[]): void {
  w.forEach((width, i) => {
    if (i === 0 || width <= w[i - 1]!) return;
    const k = width - w[i - 1]!;
    if (i < 3 || w[i - 3]! - w[i - 2]! !== k) fail(i + 1, 'The bust widening pass has no matching unworked stitches.');
  });
}

/** The side of pass n: the bust row's side, then alternating. */
export const passSide = (bust: BustInfo, n: number): 'RS' | 'WS' => ((bust.row + n - 1) % 2 === 1 ? 'RS' : 'WS');

/**
 * The text of each pass: how far it goes, then how it ends. A pass that
 * widens picks up the stitches an earlier pass stopped short of, so the two
 * passes before it must have left exactly that many.
 */
export function bustPassTexts(bust: BustInfo, t: GarmentTexts, words: StitchWords, count: (n: number) => string): string[] {
  const w = bust.widths;
  return w.map((width, i) => {
    const m = i + 1;
    const last = i === w.length - 1;
    let reach: string;
    if (i === 0) reach = t('bust.first', { ...words, lead: bust.lead, row: bust.row, width });
    else if (width === w[i - 1]) reach = t('bust.same', { ...words, width, index: m - 1 });
    else if (width < w[i - 1]!) reach = t('bust.narrow', { ...words, width, index: m - 1 });
    else {
      const k = width - w[i - 1]!;
      reach = t(last ? 'bust.widenLast' : 'bust.widen', { ...words, previous: w[i - 1]!, index: m - 1, k, newer: m - 2, older: m - 3 });
    }
    const ending = last ? t('bust.finish', { ...words, row: bust.row }) : i > 0 && width < w[i - 1]! ? t('bust.leave', { ...words, k: w[i - 1]! - width }) : t('bust.turn', words);
    const tally = last ? t('bust.lastCount', { row: bust.row, n: bust.total }) : count(width);
    return [`${reach}, ${ending}.`, tally].filter((s) => s !== '').join(' ');
  });
}

/** The schedule: the introduction, one line per pass and the closing check. */
export function bustScheduleLines(bust: BustInfo, t: GarmentTexts, words: StitchWords, count: (n: number) => string, intro: boolean): string[] {
  const passes = bustPassTexts(bust, t, words, count).map((text, i) => t('bust.prefix', { n: i + 1, side: passSide(bust, i + 1) }) + text);
  return [...(intro ? [t('bust.intro', { row: bust.row, lead: bust.lead, passes: bust.widths.length })] : []), ...passes, t('bust.check', { row: bust.row, total: bust.total })];
}
