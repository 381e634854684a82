/**
 * Hat constructions: a crown worked in rounds from a magic ring, earflap rows
 * worked onto the body, and an edge round. Each chart row becomes a list of
 * single crochets, increases and decreases over the row below, checked
 * stitch by stitch before anything is written.
 */
import { InstructionVerificationError, invalidOption } from './errors';
import type { EffectiveSettings, InstructionPlan, RowPlan } from './plan';
import { runsOf, verifyRuns } from './runs';

export type HatWorked = 'rounds' | 'attachedRows' | 'edging';
export const isHatWorked = (w: unknown): w is HatWorked => w === 'rounds' || w === 'attachedRows' || w === 'edging';

/** One operation: [kind, colour of the stitch made, colour of the second stitch of an increase]. */
export type HatOp = ['sc', number] | ['inc', number, number] | ['dec', number];

export interface HatRows {
  start: 'ring' | 'edge' | 'attached';
  /** Operations of each written row, in the plan's row order. */
  ops: HatOp[][];
}

const fail = (n: number, detail: string): never => {
  throw new InstructionVerificationError('shapingMismatch', n, detail);
};

/** What a construction's wording checks of the chart and the request before writing it. */
export interface GarmentSettingsChoice {
  mode?: 'standard' | 'garment';
  locale: string;
  stitch: string;
  cellStitches: number;
  cellRows: number;
  settings: EffectiveSettings;
}

export interface HatChoice extends GarmentSettingsChoice {
  worked: HatWorked;
  startsAtTop: boolean;
}

/** The settings a hat chart must keep; raises with the reason otherwise. */
export function checkHatSettings(c: HatChoice): void {
  if (c.mode === 'standard' || !c.locale.startsWith('en')) throw invalidOption('Hat construction wording is available in English garment mode.');
  const s = c.settings;
  const alternating = s.rowOrder === 'alternating';
  const orderOk = c.worked === 'attachedRows' ? alternating : !alternating;
  if (
    c.stitch !== 'sc' ||
    c.cellStitches !== 1 ||
    c.cellRows !== 1 ||
    (s.rowNumbering === 'topDown') !== c.startsAtTop ||
    s.workDirection === 'sideToSide' ||
    !orderOk
  ) {
    throw invalidOption('Hat charts require single crochet, one stitch per cell, in their original work order.');
  }
}

/** Splits c stitches into e parts as evenly as rounding allows. */
const evenParts = (c: number, e: number): number[] =>
  Array.from({ length: e }, (_, i) => Math.floor((c * (i + 1)) / e + 0.5) - Math.floor((c * i) / e + 0.5));

/**
 * The rows of a hat construction, planned over the crochet-rows plan of the
 * same chart: its foundation and pieces go, its rows are replaced.
 */
export function planHatRows(
  base: InstructionPlan,
  grid: { cols: number; rows: number; cells: ArrayLike<number> },
  mask: Uint8Array,
  worked: HatWorked,
  startsAtTop: boolean,
): { plan: InstructionPlan; hat: HatRows } {
  const { cols, rows } = grid;
  const s = base.header.settings;
  const flat = worked === 'attachedRows';
  const start = worked === 'rounds' ? 'ring' : worked === 'edging' ? 'edge' : 'attached';
  const out: RowPlan[] = [];
  const ops: HatOp[][] = [];
  let below = 0;
  let singleDecreases = 0;
  for (let i = 0; i < rows; i++) {
    const chartRow = startsAtTop ? i : rows - 1 - i;
    const n = i + 1;
    let lo = -1;
    let hi = -1;
    for (let c = 0; c < cols; c++) {
      if (mask[chartRow * cols + c]) continue;
      if (lo === -1) lo = c;
      else if (hi !== c - 1) fail(n, 'A hat round or flap row must have one continuous stitch span.');
      hi = c;
    }
    if (lo === -1) fail(n, 'A hat round or flap row must have one continuous stitch span.');
    const ltr = flat ? (n % 2 === 1) === (s.leftHanded === true) : s.rowOrder === 'leftToRight';
    const keys: number[] = [];
    for (let k = 0; k <= hi - lo; k++) keys.push(grid.cells[chartRow * cols + (ltr ? lo + k : hi - k)]!);
    if (keys.some((k) => k === 0)) fail(n, 'Fill every stitched square of the hat chart before writing the instructions.');
    const count = keys.length;
    const kinds: ('sc' | 'inc' | 'dec')[] = [];
    let uses: number;
    if (n === 1 || start === 'edge') {
      if (start === 'ring' && count !== 6) fail(n, 'The hat crown starts with six stitches in a magic ring.');
      for (let k = 0; k < count; k++) kinds.push('sc');
      uses = start === 'attached' ? count : 0;
    } else if (start === 'ring') {
      const e = count - below;
      if (e < 0 || e > 6 || e > below || (e === 6 && below % 6 !== 0)) fail(n, 'The crown increases by at most six evenly spaced stitches per round.');
      if (e === 0) for (let k = 0; k < below; k++) kinds.push('sc');
      else for (const part of evenParts(below, e)) kinds.push(...new Array<'sc'>(part - 1).fill('sc'), 'inc');
      uses = below;
    } else {
      const d = below - count;
      if (d < 0 || d > 2) fail(n, 'An earflap decreases by at most two stitches per row.');
      if (d === 0) for (let k = 0; k < below; k++) kinds.push('sc');
      else if (d === 2) {
        if (below < 4) fail(n, 'Not enough stitches for two decreases.');
        kinds.push('dec', ...new Array<'sc'>(below - 4).fill('sc'), 'dec');
      } else {
        // Single decreases take turns at the chart's left and right edges.
        const atLeft = singleDecreases % 2 === 0;
        singleDecreases++;
        const first = atLeft === ltr;
        const scs = new Array<'sc'>(below - 2).fill('sc');
        kinds.push(...(first ? ['dec' as const, ...scs] : [...scs, 'dec' as const]));
      }
      uses = below;
    }
    // The operations must use the stitches below and make the row's squares in their colours.
    const used = kinds.reduce((sum, k) => sum + (k === 'sc' ? 1 : k === 'inc' ? 1 : 2), 0);
    const expectUse = start === 'edge' || (n === 1 && start === 'ring') ? 0 : uses;
    const made: number[] = [];
    const rowOps: HatOp[] = [];
    let at = 0;
    for (const k of kinds) {
      if (k === 'inc') {
        rowOps.push(['inc', keys[at] ?? 0, keys[at + 1] ?? 0]);
        made.push(keys[at] ?? 0, keys[at + 1] ?? 0);
        at += 2;
      } else {
        rowOps.push([k, keys[at] ?? 0]);
        made.push(keys[at] ?? 0);
        at += 1;
      }
    }
    const usedBelow = (start === 'edge' || (start === 'ring' && n === 1)) ? 0 : used;
    if (usedBelow !== expectUse || made.length !== count) {
      throw new InstructionVerificationError('shapingMismatch', n, 'Crochet operations do not consume/produce the verified stitches.', count, made.length);
    }
    const runs = runsOf(made, made.length, 1);
    verifyRuns(n, runs, keys, count, 1, count);
    const row: RowPlan = {
      number: n,
      direction: ltr ? 'leftToRight' : 'rightToLeft',
      startEdge: ltr ? 'left' : 'right',
      first: { row: chartRow, col: ltr ? lo : hi },
      last: { row: chartRow, col: ltr ? hi : lo },
      runs,
      total: count,
      expectedTotal: count,
      verified: true,
      chartRow,
      pass: 1,
      side: flat ? (n % 2 === 1 ? 'RS' : 'WS') : 'RS',
    };
    if (!flat) row.round = true;
    out.push(row);
    ops.push(rowOps);
    below = count;
  }
  const header = { ...base.header, rowCount: out.length };
  delete header.foundation;
  return { plan: { header, rows: out, warnings: base.warnings, pieces: [] }, hat: { start, ops } };
}
