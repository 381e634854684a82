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
import type { InstructionPlan, PieceLead, RowPlan, Run } from './plan';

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
  /** A short mark the row prefix carries: where the bust passes go, where a pocket opens or closes. */
  mark?: string;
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

/** Whether a later piece joins this one in a merge row: its stitches are held until then. */
const mergedLater = (plan: InstructionPlan, piece: number | undefined) =>
  piece !== undefined && plan.rows.some((r) => r.lead?.kind === 'merge' && r.lead.parents.includes(piece));

function landmarkWords(row: RowPlan, ctx: GarmentRowContext): string[] {
  const out: string[] = [];
  for (const l of ctx.info.landmarks) if (l.row === row.number && l.id === 'scarfZoneEnd') out.push(ctx.t('landmark.scarfZoneEnd'));
  const slit = ctx.info.slitRows;
  if (slit && row.number === slit[1] && row.end === 'hold' && mergedLater(ctx.plan, row.piece)) out.push(ctx.t('landmark.pocketTop'));
  const rpi = ctx.info.gauge?.rowsPer4in;
  if (!rpi) return out;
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
/** The mark of a row's prefix, if any. */
export function rowMark(row: RowPlan, ctx: GarmentRowContext): string | undefined {
  const bust = ctx.info.bust;
  if (bust && !bust.passes && row.number === bust.row) return ctx.t('mark.bust');
  const slit = ctx.info.slitRows;
  if (slit && row.number === slit[0]) return ctx.t('mark.pocketOpens');
  if (slit && row.number === slit[1] + 1) return ctx.t('mark.pocketCloses');
  return undefined;
}

/** The garment words of one planned row, with its prefix mark. */
export function garmentRowWords(index: number, ctx: GarmentRowContext): RowWords {
  const words = rowWords(index, ctx);
  const mark = rowMark(ctx.plan.rows[index]!, ctx);
  return mark ? { ...words, mark, plain: false, repeatable: false } : words;
}

function rowWords(index: number, ctx: GarmentRowContext): RowWords {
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
    // Yarn stays on only when the next piece starts from this one: it goes on from it, or joins it first in a merge row.
    const next = plan.pieces?.[(row.piece ?? -1) + 1];
    const nextLead = next ? plan.rows[next.rowStart]?.lead : undefined;
    const firstParent = nextLead?.kind === 'merge' ? nextLead.parents[0] : next?.parents[0];
    after.push(next && firstParent === row.piece ? t('end.keep') : t('end.fasten'));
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
  const shaped = hasShaping(row);
  // Shaping together with a merge or with holes, and holes on a row that starts a piece, keep the standard wording.
  if (lead?.kind === 'merge') return shaped || holes ? fallback() : mergeWords(index, ctx, { blo, count, after, sig, colors });
  if (holes) {
    const piece = row.piece !== undefined ? plan.pieces?.[row.piece] : undefined;
    const firstOfPiece = piece ? piece.rowStart === index : index === 0;
    if (shaped || lead || row.divide || firstOfPiece) return fallback();
    return holeWords(index, ctx, { blo, count, after, sig, colors });
  }
  if (lead?.kind === 'join') return joinWords(index, ctx, { blo, count, after, sig, colors }) ?? fallback();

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
    else if (end.kind === 'step') leave = row.divide ? divideTail(index, ctx) : end.n === 1 ? t('tail.leave1', w) : t('tail.leave', { ...w, count: end.n });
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

const hasShaping = (row: RowPlan) => {
  const s = row.shaping;
  return s !== undefined && s.startDec + s.startInc + s.endDec + s.endInc > 0;
};

interface Shared {
  blo: string;
  count: string;
  after: string[];
  sig: string;
  colors: boolean;
}

const sts = (t: GarmentTexts, n: number) => (n === 1 ? t('mid.oneSt') : t('mid.sts', { n }));
const lowerFirst = (s: string) => (s ? s[0]!.toLowerCase() + s.slice(1) : s);

/** "1st", "2nd", "3rd", "11th", "22nd" … */
export function ordinal(n: number): string {
  const tens = n % 100;
  if (tens >= 11 && tens <= 13) return `${n}th`;
  return `${n}${['th', 'st', 'nd', 'rd'][n % 10] ?? 'th'}`;
}

/** A row's squares in working order, stitches and gap squares, one entry a square. */
function squareKinds(row: RowPlan): ('st' | 'gap')[] {
  const kinds: ('st' | 'gap')[] = [];
  const gapsAt = new Map<number, number>();
  for (const g of row.gaps ?? []) gapsAt.set(g.at, (gapsAt.get(g.at) ?? 0) + g.count);
  row.runs.forEach((r, k) => {
    for (let i = 0; i < (gapsAt.get(k) ?? 0); i++) kinds.push('gap');
    for (let i = 0; i < r.count; i++) kinds.push('st');
  });
  for (let i = 0; i < (gapsAt.get(row.runs.length) ?? 0); i++) kinds.push('gap');
  return kinds;
}

/** The chart column of a row's i-th square in working order (one square a stitch). */
const columnAt = (row: RowPlan, i: number) => {
  const at = row.workCoordinates ?? { first: row.first, direction: row.direction };
  return at.direction === 'leftToRight' ? at.first.col + i : at.first.col - i;
};

type HoleSquare = 'st' | 'gap' | 'over' | 'gapOver';

/**
 * A row's squares in working order, read against the row below: stitches,
 * gap squares over a stitch ('gap') or over a chain space of the row below
 * ('gapOver'), and stitches worked into the chains over a hole ('over').
 */
function holeSquares(row: RowPlan, below: RowPlan | undefined): HoleSquare[] {
  const kinds: HoleSquare[] = squareKinds(row);
  if (below) {
    const holesBelow = new Set<number>();
    squareKinds(below).forEach((k, i) => {
      if (k === 'gap') holesBelow.add(columnAt(below, i));
    });
    kinds.forEach((k, i) => {
      if (k === 'gap' && holesBelow.has(columnAt(row, i))) kinds[i] = 'gapOver';
    });
  }
  let stitch = 0;
  const overAt = new Set<number>();
  for (const g of row.overGaps ?? []) for (let i = 0; i < g.count; i++) overAt.add(g.after + i);
  for (let i = 0; i < kinds.length; i++) {
    if (kinds[i] !== 'st') continue;
    if (overAt.has(stitch)) kinds[i] = 'over';
    stitch++;
  }
  return kinds;
}

/** The stitches of the row below a row with holes works into or skips: chain spaces and chains are no stitches. */
const holeRowUses = (kinds: readonly HoleSquare[]) => kinds.filter((k) => k === 'st' || k === 'gap').length;

/**
 * A row with holes: the turning chain, then stitches, chained gaps over
 * skipped stitches, and stitches worked into the chains over the holes of
 * the row below. The words must use exactly the row below and make the row.
 */
function holeWords(index: number, ctx: GarmentRowContext, sh: Shared): RowWords {
  const { plan, t, words: w } = ctx;
  const row = plan.rows[index]!;
  const below = stitchesBelow(plan, index);
  const kinds = holeSquares(row, plan.rows[index - 1]);
  const parts = [t('start.ch', { ...w, n: ctx.turningChain })];
  let uses = 0;
  let makes = 0;
  let first = true;
  for (let i = 0; i < kinds.length; ) {
    const kind = kinds[i]!;
    let run = 0;
    while (i < kinds.length && kinds[i] === kind) {
      run++;
      i++;
    }
    if (kind === 'st') {
      parts.push(first ? (run === 1 ? t('mid.first1', w) : t('mid.first', { ...w, count: run })) : run === 1 ? t('mid.next1', w) : t('mid.next', { ...w, count: run }));
      uses += run;
      makes += run;
    } else if (kind === 'gap') {
      parts.push(t('hole.skip', { ...w, count: run, skip: 'skip' }));
      uses += run;
    } else if (kind === 'gapOver') {
      parts.push(t('hole.skipSpace', { ...w, count: run }));
    } else {
      parts.push(t('hole.over', { ...w, count: run }));
      makes += run;
    }
    first = false;
  }
  if (uses !== below || makes !== row.total) {
    throw new InstructionVerificationError('shapingMismatch', row.number, `row ${row.number}: the words around the hole use ${uses} of ${below} sts and make ${makes}`, row.total, makes);
  }
  let clauses = `${sh.blo}${parts.join(', ')}.`;
  if (sh.colors) clauses += ` ${t('tail.colors', { runs: runsText(row.runs, ctx) })}`;
  return { clauses, count: sh.count, after: sh.after, plain: false, repeatable: false, rangeClauses: clauses, sig: sh.sig };
}

/**
 * A row joining pieces side by side: yarn is still attached when the first of
 * them is the piece just worked, else it is joined at the first one's start.
 * The parts and the stitches made over the gaps between them must be the row.
 */
function mergeWords(index: number, ctx: GarmentRowContext, sh: Shared): RowWords {
  const { plan, t, words: w } = ctx;
  const row = plan.rows[index]!;
  const lead = row.lead as Extract<PieceLead, { kind: 'merge' }>;
  const pieces = plan.pieces ?? [];
  const name = (p: number) => lowerFirst(pieces[p]?.name ?? '');
  const made = lead.parents.reduce((s, p) => s + (pieces[p]?.lastTotal ?? 0), 0) + lead.bridges.reduce((s, b) => s + b, 0);
  if (made !== row.total) {
    throw new InstructionVerificationError('pieceMismatch', row.number, `row ${row.number}: the joined sections have ${made} sts, the row has ${row.total}`, row.total, made);
  }
  const parts: string[] = [];
  if (row.piece !== undefined && lead.parents[0] === row.piece - 1) parts.push(t('start.ch', { ...w, n: ctx.turningChain }));
  else parts.push(t('start.joinFirst', { ...w, n: ctx.turningChain, side: row.side ?? 'RS', color: ctx.label(lead.key), piece: name(lead.parents[0]!) }));
  lead.parents.forEach((p, k) => {
    parts.push(t(k === 0 ? 'mid.mergeFirst' : 'mid.mergeThen', { ...w, sts: sts(t, pieces[p]?.lastTotal ?? 0), piece: name(p) }));
    const bridge = lead.bridges[k] ?? 0;
    if (bridge > 0) parts.push(t('mid.mergeBridge', { ...w, count: bridge }));
  });
  let clauses = `${sh.blo}${capitalFirst(parts.join(', '))}.`;
  if (sh.colors) clauses += ` ${t('tail.colors', { runs: runsText(row.runs, ctx) })}`;
  return { clauses, count: sh.count, after: sh.after, plain: false, repeatable: false, rangeClauses: clauses, sig: sh.sig };
}

/** Where each piece that goes on from a divided piece starts on its row below: stitches covered before it, and its own skip. */
function siblingStarts(plan: InstructionPlan, parent: number): Map<number, { covered: number; skip: number }> | null {
  const pieces = plan.pieces ?? [];
  const out = new Map<number, { covered: number; skip: number }>();
  let covered = 0;
  for (const child of pieces[parent]?.children ?? []) {
    const row = plan.rows[pieces[child]?.rowStart ?? -1];
    if (!row) return null;
    const sh = row.shaping ?? { startDec: 0, startInc: 0, endDec: 0, endInc: 0 };
    const skip = row.lead?.kind === 'join' ? row.lead.skip : sh.startDec;
    out.set(child, { covered, skip });
    if ((row.gaps?.length ?? 0) > 0 || (row.overGaps?.length ?? 0) > 0) {
      // A sibling with holes covers the stitches it works into or chains over; shaped as well, it cannot be counted.
      if (hasShaping(row)) return null;
      covered += skip + holeRowUses(holeSquares(row, plan.rows[pieces[parent]?.rowEnd ?? -1]));
    } else covered += skip + row.total - sh.startInc - sh.endInc;
  }
  return out;
}

const isShoulder = (plan: InstructionPlan, p: number) => /shoulder/i.test(plan.pieces?.[p]?.name ?? '');

/**
 * A later piece joining the row below: at the marker the divide left, or at
 * a stitch counted from the row's first stitch. Null when the words cannot
 * be counted (a piece beside it has holes and shaping on its first row); the
 * standard wording then serves.
 */
function joinWords(index: number, ctx: GarmentRowContext, sh: Shared): RowWords | null {
  const { plan, t, words: w } = ctx;
  const row = plan.rows[index]!;
  const lead = row.lead as Extract<PieceLead, { kind: 'join' }>;
  const piece = row.piece;
  if (piece === undefined) return null;
  const starts = siblingStarts(plan, lead.from);
  const at = starts?.get(piece);
  if (!at) return null;
  const n = ctx.turningChain;
  const values = { ...w, n, side: row.side ?? 'RS', color: ctx.label(lead.key), row: lead.belowRow };
  const siblings = plan.pieces?.[lead.from]?.children ?? [];
  const before = siblings[siblings.indexOf(piece) - 1];
  const markerBefore = before !== undefined && plan.rows[plan.pieces![before]!.rowStart]?.divide !== undefined;
  const start =
    lead.skip === 0 && markerBefore
      ? t('start.joinMarked', values)
      : t(isShoulder(plan, piece) ? 'start.joinShoulderCounted' : 'start.joinCounted', { ...values, ordinal: ordinal(at.covered + at.skip + 1), skip: lead.skip });
  const s = row.shaping ?? { startDec: 0, startInc: 0, endDec: 0, endInc: 0 };
  const end: Move = row.divide ? { kind: 'step', uses: row.divide.leave, makes: 0, n: row.divide.leave } : moveOf(s.endInc, s.endDec, true);
  const middle = row.total - end.makes;
  if (middle < 1) return null;
  const parts = [start, middle === 1 ? t('mid.same1', w) : middle === 2 ? t('mid.sameNext1', w) : t('mid.same', { ...w, count: middle - 1 })];
  let leave = '';
  if (end.kind === 'inc1') parts.push(t('end.inc1', w));
  else if (end.kind === 'incN') parts.push(t('end.fsc', { ...w, count: end.n }));
  else if (end.kind === 'dec1') parts.push(t('end.dec1', w));
  else if (end.kind === 'step') leave = row.divide ? divideTail(index, ctx) : end.n === 1 ? t('tail.leave1', w) : t('tail.leave', { ...w, count: end.n });
  let clauses = `${sh.blo}${parts.join(', ')}.`;
  if (sh.colors) clauses += ` ${t('tail.colors', { runs: runsText(row.runs, ctx) })}`;
  if (leave) clauses += ` ${leave}`;
  return { clauses, count: sh.count, after: sh.after, plain: false, repeatable: false, rangeClauses: clauses, sig: sh.sig };
}

/** How a dividing row leaves its last stitches, naming what is made from them. */
function divideTail(index: number, ctx: GarmentRowContext): string {
  const { plan, t, words: w } = ctx;
  const row = plan.rows[index]!;
  const divide = row.divide!;
  const pieces = plan.pieces ?? [];
  const later = divide.later;
  const name = (p: number) => lowerFirst(pieces[p]?.name ?? '');
  const next = later[0] !== undefined ? plan.rows[pieces[later[0]]?.rowStart ?? -1] : undefined;
  const nextSkip = next?.lead?.kind === 'join' ? next.lead.skip : null;
  if (nextSkip === 0) return t('tail.divideMarker', { ...w, count: divide.leave, name: name(later[0]!) });
  if (later.length === 1 && nextSkip !== null && nextSkip > 0 && isShoulder(plan, later[0]!)) {
    return t('tail.divideNeck', { ...w, count: divide.leave, skip: nextSkip, rest: divide.leave - nextSkip, name: name(later[0]!) });
  }
  if (later.length === 1) return t('tail.divideOne', { ...w, count: divide.leave, name: name(later[0]!) });
  return t('tail.divideMany', { ...w, count: divide.leave, names: later.map(name).join(' and the ') });
}
