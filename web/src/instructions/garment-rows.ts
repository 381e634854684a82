/**
 * Rows of a garment piece written the way a garment pattern is: a foundation
 * chain, increases made as "2 sc in first st", decreases slipped across or
 * worked together, and plain rows gathered into ranges and repeats. Every
 * sentence is checked against the planned counts; a row the words cannot
 * make raises instead of being written wrong.
 */
import { InstructionVerificationError } from './errors';
import type { GarmentInfo } from './garment-mode';
import type { GarmentTexts } from './garment-texts';
import type { InstructionPlan, RowPlan, Run } from './plan';

export type StitchWords = {
  sc: string;
  Sc: string;
  scName: string;
  sc2tog: string;
  fsc: string;
  ch: string;
  Ch: string;
  slst: string;
  Slst: string;
};

const capital = (s: string) => (s ? s[0]!.toUpperCase() + s.slice(1) : s);

export function stitchWords(abbr: Readonly<Record<string, string>>, names: Readonly<Record<string, string>>, stitch = 'sc'): StitchWords {
  const sc = abbr[stitch] ?? abbr.sc ?? 'sc';
  const ch = abbr.ch ?? 'ch';
  const slst = abbr.slSt ?? 'sl st';
  return { sc, Sc: capital(sc), scName: names[stitch] ?? names.sc ?? sc, sc2tog: `${sc}2tog`, fsc: `f${sc}`, ch, Ch: capital(ch), slst, Slst: capital(slst) };
}

/** One line of the rows section. */
export interface GarmentLine {
  text: string;
  /** Index of the first and last plan row the line writes, for lines that write rows. */
  rows?: { start: number; end: number; prefix: string };
  heading?: true;
}

/** What a construction's writer needs besides the row context. */
export interface ConstructionWriter {
  ctx: GarmentRowContext;
  /** The format's row prefix with only the side as qualifier. */
  prefix: (row: RowPlan) => string;
}

export const capitalFirst = (s: string) => (s ? s[0]!.toUpperCase() + s.slice(1) : s);

export interface RowWords {
  /** The row sentence, count left out. */
  clauses: string;
  /** "(12 sts)", "(12)" or empty. */
  count: string;
  /** End and landmark sentences. */
  after: string[];
  plain: boolean;
  repeatable: boolean;
  /** The sentence inside a range of rows, ", turn" included. */
  rangeClauses: string;
  sig: string;
}

export interface GarmentRowContext {
  plan: InstructionPlan;
  info: GarmentInfo;
  t: GarmentTexts;
  words: StitchWords;
  /** A colour label as a stand-in the text writer puts the name back into. */
  label: (key: number) => string;
  showTotal: boolean;
  totalStyle: 'withUnit' | 'number';
  turningChain: number;
  /** The standard wording of a row, for the rows the garment words leave to it. */
  standard: (row: RowPlan) => string;
}

type Move = { kind: 'none' | 'inc1' | 'incN' | 'dec1' | 'step'; uses: number; makes: number; n: number };

const NONE: Move = { kind: 'none', uses: 0, makes: 0, n: 0 };

function moveOf(inc: number, dec: number, allowDec1: boolean): Move {
  if (inc === 1) return { kind: 'inc1', uses: 1, makes: 2, n: 1 };
  if (inc > 1) return { kind: 'incN', uses: 0, makes: inc, n: inc };
  if (dec === 1 && allowDec1) return { kind: 'dec1', uses: 3, makes: 2, n: 1 };
  if (dec >= 1) return { kind: 'step', uses: dec, makes: 0, n: dec };
  return NONE;
}

const mismatch = (n: number, detail: string, expected?: number, actual?: number): never => {
  throw new InstructionVerificationError('shapingMismatch', n, detail, expected, actual);
};

/** The start, middle and end moves of a shaped row: the first try that makes the row's total, or a clear failure. */
export function edgeMoves(row: RowPlan, below: number): { start: Move | 'inc3'; end: Move; middle: number } {
  const sh = row.shaping ?? { startDec: 0, startInc: 0, endDec: 0, endInc: 0 };
  if (row.total === 3 && below === 1 && sh.startInc === 1 && sh.endInc === 1 && !row.divide) return { start: 'inc3', end: NONE, middle: 0 };
  let made: number | null = null;
  for (const allow of [true, false]) {
    const start = moveOf(sh.startInc, sh.startDec, allow);
    const end = row.divide ? { kind: 'step' as const, uses: row.divide.leave, makes: 0, n: row.divide.leave } : moveOf(sh.endInc, sh.endDec, allow);
    const middle = below - start.uses - end.uses;
    if (middle < 0) continue;
    made = start.makes + middle + end.makes;
    if (made === row.total) return { start, end, middle };
    break;
  }
  if (made !== null) return mismatch(row.number, `row ${row.number}: the written moves make ${made} sts, the row has ${row.total}`, row.total, made);
  return mismatch(row.number, `row ${row.number}: the edge moves use more stitches than the row below has (${below})`);
}

export const runsText = (runs: readonly Run[], ctx: GarmentRowContext) => runs.map((r) => `${r.count} ${ctx.label(r.key)}`).join(', ');

const usedColors = new WeakMap<InstructionPlan, number>();

/** How many colours the written rows use (the key may also count squares left out of the piece). */
export function colorsInRows(plan: InstructionPlan): number {
  let n = usedColors.get(plan);
  if (n === undefined) {
    const keys = new Set<number>();
    for (const r of plan.rows) for (const run of r.runs) keys.add(run.key);
    n = keys.size;
    usedColors.set(plan, n);
  }
  return n;
}

/** Whether rows name their colours: the row has several, or the chart does. */
export const colorListApplies = (row: RowPlan, ctx: GarmentRowContext) => new Set(row.runs.map((r) => r.key)).size > 1 || colorsInRows(ctx.plan) > 1;

const roundHalf = (x: number) => Math.round(x * 2) / 2;

export function countText(row: RowPlan, ctx: GarmentRowContext): string {
  if (!ctx.showTotal) return '';
  return ctx.totalStyle === 'number' ? ctx.t('count.number', { n: row.total }) : ctx.t('count.total', { n: row.total });
}

const LANDMARK_KEYS: Readonly<Record<string, string>> = {
  underarm: 'landmark.underarm',
  armholeTop: 'landmark.armholeTop',
  knee: 'landmark.knee',
  fork: 'landmark.fork',
  seat: 'landmark.seat',
  backRise: 'landmark.backRise',
};

function landmarkWords(row: RowPlan, ctx: GarmentRowContext): string[] {
  const rpi = ctx.info.gauge?.rowsPer4in;
  if (!rpi) return [];
  const out: string[] = [];
  const parents = row.piece !== undefined ? (ctx.plan.pieces?.[row.piece]?.parents.length ?? 0) : 0;
  for (const l of ctx.info.landmarks) {
    if (l.row !== row.number || !Object.hasOwn(LANDMARK_KEYS, l.id)) continue;
    if (l.id === 'backRise' && parents === 1) continue;
    const inches = roundHalf((row.number * 4) / rpi);
    out.push(ctx.t(LANDMARK_KEYS[l.id]!, { inches, ending: endingWords(row, ctx) }));
  }
  return out;
}

const endingWords = (row: RowPlan, ctx: GarmentRowContext) =>
  ctx.plan.header.settings.rowOrder === 'alternating' && row.side ? ctx.t('landmark.ending', { side: row.side }) : '';

/** The stitches of the row below that this row is worked over. */
function stitchesBelow(plan: InstructionPlan, index: number): number {
  const row = plan.rows[index]!;
  const lead = row.lead;
  if (lead && (lead.kind === 'continue' || lead.kind === 'join')) return plan.pieces?.[lead.from]?.lastTotal ?? 0;
  return plan.rows[index - 1]?.total ?? 0;
}

const isSinglePiece = (plan: InstructionPlan) => (plan.pieces?.length ?? 0) <= 1;

/** The garment words of one planned row. */
export function garmentRowWords(index: number, ctx: GarmentRowContext): RowWords {
  const { plan, t, words } = ctx;
  const row = plan.rows[index]!;
  const w = { ...words };
  const colors = colorListApplies(row, ctx);
  const sig = `${row.total}|${row.runs.map((r) => `${r.key}x${r.count}`).join(',')}`;
  const count = countText(row, ctx);
  const after: string[] = [];
  const lastOfChart = index === plan.rows.length - 1 && isSinglePiece(plan);
  if (row.end === 'fastenOff' && !lastOfChart) after.push(t('end.fasten'));
  else if (row.end === 'hold') {
    const next = plan.pieces?.[(row.piece ?? -1) + 1];
    after.push(next && next.parents[0] === row.piece ? t('end.keep') : t('end.fasten'));
  }
  after.push(...landmarkWords(row, ctx));
  const blo = ctx.info.backLoopFromRow !== undefined && row.number >= ctx.info.backLoopFromRow ? `${t('row.blo')} ` : '';
  const fallback = (): RowWords => ({ clauses: ctx.standard(row), count: '', after, plain: false, repeatable: false, rangeClauses: '', sig });

  const bust = ctx.info.bust;
  if (bust && !bust.passes && row.number === bust.row) {
    // The passes are spelt out in the bust shaping; the row itself only says where they go.
    const clauses = `${blo}${t('row.bust', { ...w, n: ctx.turningChain, lead: bust.lead })}.`;
    return { clauses, count, after, plain: false, repeatable: false, rangeClauses: clauses, sig };
  }
  const holes = (row.gaps?.length ?? 0) > 0 || (row.overGaps?.length ?? 0) > 0;
  const lead = row.lead;
  if (lead?.kind === 'foundation') {
    if (holes) return fallback();
    const oneRun = row.runs.length === 1;
    const clauses = blo + (oneRun ? t('row.foundation', w) : t('row.foundationColors', { ...w, runs: runsText(row.runs, ctx) }));
    const tail = oneRun && colors ? ` ${t('tail.colors', { runs: runsText(row.runs, ctx) })}` : '';
    return { clauses: clauses + tail, count, after, plain: false, repeatable: after.length === 0, rangeClauses: clauses + tail, sig };
  }
  // Joins, merges, divides and holes keep the standard wording, which names the pieces and gaps.
  if (holes || lead?.kind === 'join' || lead?.kind === 'merge' || row.divide) return fallback();

  const below = stitchesBelow(plan, index);
  const moves = edgeMoves(row, below);
  const n = ctx.turningChain;
  const parts: string[] = [];
  let leave = '';
  if (moves.start === 'inc3') {
    parts.push(t('start.inc3', { ...w, n }));
  } else {
    const { start, end, middle } = moves;
    const startWords =
      start.kind === 'none'
        ? t('start.ch', { ...w, n })
        : start.kind === 'inc1'
          ? t('start.inc1', { ...w, n })
          : start.kind === 'incN'
            ? t('start.incN', { ...w, chain: start.n + n, more: `${start.n - 1} ${w.ch}` })
            : start.kind === 'dec1'
              ? t('start.dec1', { ...w, n })
              : start.n === 1
                ? t('start.bind1', { ...w, n })
                : t('start.bind', { ...w, n, count: start.n });
    parts.push(startWords);
    const startUsesNone = start.kind === 'none' || start.kind === 'incN';
    const wrap = (s: string) => (start.kind === 'incN' ? t('mid.then', { words: s }) : s);
    const counted = (c: number) =>
      startUsesNone ? (c === 1 ? t('mid.first1', w) : t('mid.first', { ...w, count: c })) : c === 1 ? t('mid.next1', w) : t('mid.next', { ...w, count: c });
    let mid: string;
    if (start.kind === 'none' && end.kind === 'none') mid = colors ? t('mid.acrossColors', { ...w, runs: runsText(row.runs, ctx) }) : t('mid.across', w);
    else if (end.kind === 'none' || end.kind === 'incN') mid = wrap(t('mid.across', w));
    else if (start.kind === 'none' && end.kind === 'inc1') mid = t('mid.toLastSt', w);
    else if (start.kind === 'none' && end.kind === 'dec1') mid = t('mid.toLastSts', { ...w, count: 3 });
    else mid = middle > 0 ? wrap(counted(middle)) : '';
    if (end.kind === 'incN' && middle === 0) mid = '';
    if (mid) parts.push(mid);
    if (end.kind === 'inc1') parts.push(t('end.inc1', w));
    else if (end.kind === 'incN') parts.push(t('end.fsc', { ...w, count: end.n }));
    else if (end.kind === 'dec1') parts.push(t('end.dec1', w));
    else if (end.kind === 'step') leave = end.n === 1 ? t('tail.leave1', w) : t('tail.leave', { ...w, count: end.n });
  }
  const moved = moves.start === 'inc3' || moves.start.kind !== 'none' || moves.end.kind !== 'none' || lead !== undefined;
  let clauses = `${blo}${parts.join(', ')}.`;
  if (moved && colors) clauses += ` ${t('tail.colors', { runs: runsText(row.runs, ctx) })}`;
  if (leave) clauses += ` ${leave}`;
  const plain = !moved && after.length === 0;
  const across = colors ? t('mid.acrossColors', { ...w, runs: runsText(row.runs, ctx) }) : t('mid.across', w);
  const rangeClauses = `${blo}${t('range.turn', { ...w, n })}${across}${t('range.endTurn')}.`;
  return { clauses, count, after, plain, repeatable: plain, rangeClauses, sig };
}
