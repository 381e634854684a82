/**
 * The time-lapse planner: turns a journal into weighted units that read well
 * as a video (a brought-in picture revealed region by region, quick strokes
 * as a few beats, a large scattered edit built up in slices), and the
 * schedule that spreads the units over the fill frames.
 */
import type { Grid, PaletteEntry, Pattern } from '../core';
import { normalizeJournal, type JournalGrid, type JournalStep, type PaletteStep, type StoredJournal, type WholeStep } from './journal';

export type UnitKind = 'ground' | 'whole' | 'build' | 'move' | 'draw' | 'edit';

/** Squares set together, packed: square `squares[n]` takes key `keys[n]`. */
export interface PackedChanges {
  readonly length: number;
  readonly squares: Uint32Array;
  readonly keys: Uint16Array;
}

/**
 * A large build-up slice of the plan's own, with no pair per square: its two
 * arrays are views into one order shared by the slices of the same build.
 */
export interface PackedCellsStep {
  kind: 'packed';
  t: number;
  changes: PackedChanges;
}

export type PlanStep = JournalStep | PackedCellsStep;

export interface PlanUnit {
  /** Steps applied together. */
  steps: PlanStep[];
  /** Share of the fill time. */
  weight: number;
  kind: UnitKind;
}

export interface Plan {
  start: JournalGrid | null;
  /** Units that reveal a brought-in picture. */
  lead: PlanUnit[];
  /** Whether the first lead unit is a ground colour. */
  leadGround: boolean;
  units: PlanUnit[];
}

export type PlanChart = Pick<Pattern, 'grid' | 'cells' | 'palette'>;
export type Speed = 'speedsUp' | 'steady';

const BATCH_GAP_MS = 600;
const MOVE_JOIN_MS = 1500;
const GROUND_SHARE = 0.4;
const GREY: Omit<PaletteEntry, 'key'> = { name: '', abbrev: '', rgb: { r: 128, g: 128, b: 128 }, symbolId: '', order: 0 };

interface Moment {
  t: number;
  steps: PlanStep[];
  /** The step that is not a palette step; null for palette steps on their own. */
  main: JournalStep | null;
}

/** The chart as the plan runs through it. */
interface Running {
  cols: number;
  rows: number;
  cells: Uint16Array;
  palette: PaletteEntry[];
  tally: Tally;
}

/**
 * How many squares hold each key, and a bound past the largest key ever
 * counted, so that finding the main colour or the keys in use reads only as
 * far as the chart's keys go, not all 65,536.
 */
class Tally {
  /** Kept: one count per possible key (256 KB), the chart's running tally. */
  readonly counts = new Uint32Array(65536);
  limit = 1;

  constructor(cells: Uint16Array) {
    const counts = this.counts;
    let top = 0;
    for (let i = 0; i < cells.length; i++) {
      const k = cells[i]!;
      counts[k]!++;
      if (k > top) top = k;
    }
    this.limit = top + 1;
  }

  /** A square changes from key `was` to key `now`. */
  move(was: number, now: number): void {
    this.counts[was]!--;
    this.counts[now]!++;
    if (now >= this.limit) this.limit = now + 1;
  }

  /** The most frequent value, the smaller on a tie. */
  dominant(): number {
    const counts = this.counts;
    let best = 0;
    for (let k = 1; k < this.limit; k++) if (counts[k]! > counts[best]!) best = k;
    return best;
  }

  /** The non-empty keys some square holds, in increasing order. */
  keys(): number[] {
    const out: number[] = [];
    for (let k = 1; k < this.limit; k++) if (this.counts[k]! > 0) out.push(k);
    return out;
  }
}

// ---------------------------------------------------------------------------
// Keeping every step's palette complete

class PaletteKeeper {
  private readonly known = new Map<number, PaletteEntry>();

  learn(palette: readonly PaletteEntry[]): void {
    for (const e of palette) this.known.set(e.key, e);
  }

  entryFor(key: number): PaletteEntry {
    const seen = this.known.get(key);
    if (seen) return seen;
    let nearest: PaletteEntry | null = null;
    for (const [k, e] of this.known) {
      if (k === 0) continue;
      if (!nearest || Math.abs(k - key) < Math.abs(nearest.key - key)) nearest = e;
    }
    return nearest ? { ...structuredClone(nearest), key } : { ...structuredClone(GREY), key };
  }

  /** The palette with an entry added for every key in `keys` it lacks; null when none is missing. */
  completed(palette: readonly PaletteEntry[], keys: Iterable<number>): PaletteEntry[] | null {
    const have = new Set(palette.map((e) => e.key));
    const added: PaletteEntry[] = [];
    for (const k of keys) {
      if (k === 0 || have.has(k)) continue;
      have.add(k);
      added.push(this.entryFor(k));
    }
    return added.length > 0 ? [...palette, ...added] : null;
  }
}

/** The journal's steps with every square's key in the palette of its moment. */
function consistentSteps(journal: { start: JournalGrid | null; steps: JournalStep[] }): JournalStep[] {
  const start = journal.start;
  if (!start) return [];
  const keeper = new PaletteKeeper();
  keeper.learn(start.palette);
  let palette = start.palette;
  // Passing: the running squares. After a whole step they are that step's own until a cells step
  // changes one; it is copied then, so planning never writes into the journal it reads.
  let cells: Uint16Array = new Uint16Array(start.cols * start.rows);
  let borrowed = false;
  let tally = new Tally(cells);
  const out: JournalStep[] = [];
  for (const step of journal.steps) {
    if (step.kind === 'palette') {
      keeper.learn(step.palette);
      // Colours the squares still hold stay, appended, until their squares change.
      palette = keeper.completed(step.palette, tally.keys()) ?? step.palette;
      out.push({ ...step, palette });
    } else if (step.kind === 'cells') {
      const keys = new Set<number>();
      for (const [, k] of step.changes) keys.add(k);
      const fuller = keeper.completed(palette, keys);
      if (fuller) {
        palette = fuller;
        out.push({ kind: 'palette', t: step.t, palette });
      }
      if (borrowed && step.changes.length > 0) {
        cells = cells.slice();
        borrowed = false;
      }
      for (const [i, k] of step.changes) {
        tally.move(cells[i]!, k);
        cells[i] = k;
      }
      out.push(step);
    } else {
      keeper.learn(step.palette);
      cells = step.cells;
      borrowed = true;
      tally = new Tally(cells);
      palette = keeper.completed(step.palette, tally.keys()) ?? step.palette;
      out.push({ ...step, palette });
    }
  }
  return out;
}

function momentsOf(steps: readonly JournalStep[]): Moment[] {
  const moments: Moment[] = [];
  let waiting: JournalStep[] = [];
  for (let i = 0; i < steps.length; i++) {
    const step = steps[i]!;
    if (step.kind !== 'palette') {
      moments.push({ t: step.t, steps: [...waiting, step], main: step });
      waiting = [];
      continue;
    }
    const next = steps[i + 1];
    if (next && next.kind !== 'palette' && next.kind !== 'reveal' && next.t === step.t) {
      waiting.push(step);
      continue;
    }
    const last = moments[moments.length - 1];
    if (waiting.length === 0 && last && last.t === step.t) last.steps.push(step);
    else {
      moments.push({ t: step.t, steps: [...waiting, step], main: null });
      waiting = [];
    }
  }
  if (waiting.length > 0) moments.push({ t: waiting[0]!.t, steps: waiting, main: null });
  return moments;
}

// ---------------------------------------------------------------------------
// Regions and slices

/**
 * Squares grouped into regions of equal key joined through 8 neighbours,
 * regions in increasing square order, each breadth first. `starts` lists the
 * member squares in increasing order; `pending` is grid-sized and holds each
 * member's key (never 0) and 0 elsewhere; it is cleared as squares are taken,
 * so it comes back all zero. The order doubles as the breadth-first queue;
 * `keys` holds each ordered square's key beside it. No set, no pair per square.
 */
export function regionOrder(starts: Uint32Array, pending: Uint16Array, cols: number, rows: number): { order: Uint32Array; keys: Uint16Array } {
  const order = new Uint32Array(starts.length);
  const keys = new Uint16Array(starts.length);
  let end = 0;
  for (let s = 0; s < starts.length; s++) {
    const first = starts[s]!;
    const value = pending[first]!;
    if (value === 0) continue;
    pending[first] = 0;
    keys[end] = value;
    order[end++] = first;
    for (let q = end - 1; q < end; q++) {
      const i = order[q]!;
      const row = (i / cols) | 0, col = i - row * cols;
      const r0 = row > 0 ? row - 1 : 0, r1 = row + 1 < rows ? row + 1 : rows - 1;
      const c0 = col > 0 ? col - 1 : 0, c1 = col + 1 < cols ? col + 1 : cols - 1;
      for (let r = r0; r <= r1; r++) {
        for (let j = r * cols + c0, jEnd = r * cols + c1; j <= jEnd; j++) {
          if (pending[j] === value) {
            pending[j] = 0;
            keys[end] = value;
            order[end++] = j;
          }
        }
      }
    }
  }
  return { order, keys };
}

/** The squares of `order` with the value each takes, as a packed cells step. */
function packedStep(t: number, squares: Uint32Array, keys: Uint16Array): PackedCellsStep {
  return { kind: 'packed', t, changes: { length: squares.length, squares, keys } };
}

/** k slices of about equal size of 0..n, as [from, to) bounds. */
function sliceBounds(n: number, k: number): [number, number][] {
  const out: [number, number][] = [];
  for (let a = 0; a < k; a++) out.push([Math.round((a * n) / k), Math.round(((a + 1) * n) / k)]);
  return out;
}

function sliceCount(n: number, least: number, per: number): number {
  return Math.max(1, Math.min(40, n, Math.max(Math.min(least, n), Math.round(n / per))));
}

// ---------------------------------------------------------------------------
// Planning

function looksSame(a: PaletteEntry | undefined, b: PaletteEntry | undefined): boolean {
  if (!a || !b) return false;
  return a.rgb.r === b.rgb.r && a.rgb.g === b.rgb.g && a.rgb.b === b.rgb.b && JSON.stringify(a.variegated ?? null) === JSON.stringify(b.variegated ?? null);
}

function leadOf(reveal: WholeStep, preceding: readonly PlanStep[], t: number): { units: PlanUnit[]; ground: boolean } {
  const { cols, rows, cells, palette } = reveal;
  const tally = new Tally(cells);
  const counts = tally.counts;
  const top = tally.dominant();
  const ground = top !== 0 && counts[top]! >= GROUND_SHARE * cells.length;
  // Kept: the first unit's picture (the ground colour alone, or the empty grid).
  const first = new Uint16Array(cells.length);
  if (ground) for (let i = 0; i < cells.length; i++) if (cells[i] === top) first[i] = top;
  const units: PlanUnit[] = [
    { steps: [...preceding, { kind: 'snapshot', t, cols, rows, cellAspect: reveal.cellAspect, palette, cells: first }], weight: 1, kind: ground ? 'ground' : 'whole' },
  ];
  // Passing: the squares still to build, listed in increasing order as counted (no sort), and their keys on the grid.
  const skip = ground ? top : 0;
  const rest = new Uint32Array(cells.length - counts[0]! - (ground ? counts[top]! : 0));
  const pending = new Uint16Array(cells.length);
  for (let i = 0, n = 0; i < cells.length; i++) {
    const v = cells[i]!;
    if (v !== 0 && v !== skip) {
      rest[n++] = i;
      pending[i] = v;
    }
  }
  // Kept: the build order and each square's key beside it; every build unit holds views into these two.
  const { order, keys } = regionOrder(rest, pending, cols, rows);
  for (const [a, b] of sliceBounds(order.length, sliceCount(order.length, 4, 40))) {
    units.push({ steps: [packedStep(t, order.subarray(a, b), keys.subarray(a, b))], weight: 1, kind: 'build' });
  }
  return { units, ground };
}

/** Square changes in two parallel typed arrays, filled up to `length`. */
class ChangeList {
  readonly squares: Uint32Array;
  readonly keys: Uint16Array;
  length = 0;

  constructor(capacity: number) {
    this.squares = new Uint32Array(capacity);
    this.keys = new Uint16Array(capacity);
  }

  push(square: number, key: number): void {
    this.squares[this.length] = square;
    this.keys[this.length++] = key;
  }
}

interface CellsMoment {
  moment: Moment;
  /** Passing, like the three lists below: every change of the moment's cells step, in order. */
  changes: ChangeList;
  hidden: ChangeList;
  /** Visible changes to the empty square or the running chart's main colour. */
  background: ChangeList;
  /** The other visible changes. */
  foreground: ChangeList;
  before: PlanStep[];
  after: PlanStep[];
}

const smoothstep = (x: number): number => {
  const c = Math.min(1, Math.max(0, x));
  return c * c * (3 - 2 * c);
};

/** Split points of a batch of m moments into r units. */
function splitPoints(m: number, r: number, ease: (x: number) => number): number[] {
  const out: number[] = [];
  let previous = 0;
  for (let a = 1; a <= r; a++) {
    let p = a === r ? m : Math.round(ease(a / r) * m);
    p = Math.max(p, previous + 1);
    p = Math.min(p, m - (r - a));
    out.push(p);
    previous = p;
  }
  return out;
}

export function plan(chart: PlanChart, stored: StoredJournal | null): Plan {
  const journal = normalizeJournal(stored, chart);
  const steps = consistentSteps(journal);
  const moments = momentsOf(steps);
  const result: Plan = { start: journal.start, lead: [], leadGround: false, units: [] };
  if (!journal.start) return result;
  const run: Running = {
    cols: journal.start.cols,
    rows: journal.start.rows,
    cells: new Uint16Array(journal.start.cols * journal.start.rows),
    palette: journal.start.palette,
    tally: new Tally(new Uint16Array(0)),
  };
  const scratch = new Scratch();
  let from = 0;
  const firstMain = moments[0]?.main;
  if (firstMain?.kind === 'reveal') {
    const lead = leadOf(firstMain, moments[0]!.steps.slice(0, -1), firstMain.t);
    result.lead = lead.units;
    result.leadGround = lead.ground;
    Object.assign(run, { cols: firstMain.cols, rows: firstMain.rows, cells: firstMain.cells.slice(), palette: firstMain.palette });
    from = 1;
  }
  run.tally = new Tally(run.cells);

  // Replay: same-size whole steps become cell differences; every cells moment is sorted into what shows and what does not.
  const items: (CellsMoment | Moment)[] = [];
  for (const moment of moments.slice(from)) {
    const converted = asCells(moment, run);
    if (!converted) {
      for (const s of moment.steps) applyStep(run, s);
      items.push(moment);
      continue;
    }
    items.push(converted);
  }

  // Batches of quick cell moments.
  let i = 0;
  type MoveBatch = { unitsFrom: number; end: number; moments: CellsMoment[] };
  let lastMove: MoveBatch | null = null as MoveBatch | null;
  while (i < items.length) {
    const item = items[i]!;
    if (!('changes' in item)) {
      result.units.push({ steps: item.steps, weight: 1, kind: item.main && item.main.kind !== 'cells' ? 'whole' : 'edit' });
      lastMove = null;
      i++;
      continue;
    }
    let j = i + 1;
    while (j < items.length && 'changes' in items[j]! && (items[j] as CellsMoment).moment.t - (items[j - 1] as CellsMoment).moment.t <= BATCH_GAP_MS) j++;
    const batch = items.slice(i, j) as CellsMoment[];
    if (batch.length < 3) {
      for (const m of batch) result.units.push(...loneUnits(m, chart.grid, scratch));
      lastMove = null;
      i = j;
      continue;
    }
    // Squares an earlier moment of the batch changed, marked on the scratch mask and cleared after.
    let need = 0;
    for (const m of batch) for (let n = 0; n < m.changes.length; n++) need = Math.max(need, m.changes.squares[n]! + 1);
    scratch.ensure(need);
    const touched = scratch.mask;
    let again = 0, total = 0;
    for (const m of batch) {
      const { squares, length } = m.changes;
      for (let n = 0; n < length; n++) if (touched[squares[n]!] === 1) again++;
      total += length;
      for (let n = 0; n < length; n++) touched[squares[n]!] = 1;
    }
    for (const m of batch) for (let n = 0; n < m.changes.length; n++) touched[m.changes.squares[n]!] = 0;
    const move = again > 0.1 * total;
    const startT = batch[0]!.moment.t, endT = batch[batch.length - 1]!.moment.t;
    if (move && lastMove && startT - lastMove.end <= MOVE_JOIN_MS) {
      result.units.length = lastMove.unitsFrom;
      lastMove = { unitsFrom: lastMove.unitsFrom, end: endT, moments: [...lastMove.moments, ...batch] };
      result.units.push(...batchUnits(lastMove.moments, true));
    } else {
      const from = result.units.length;
      result.units.push(...batchUnits(batch, move));
      lastMove = move ? { unitsFrom: from, end: endT, moments: batch } : null;
    }
    i = j;
  }
  return result;
}

function applyStep(run: Running, step: PlanStep): void {
  if (step.kind === 'palette') run.palette = step.palette;
  else if (step.kind === 'cells') {
    for (const [i, k] of step.changes) {
      run.tally.move(run.cells[i]!, k);
      run.cells[i] = k;
    }
  } else if (step.kind === 'packed') {
    const { squares, keys, length } = step.changes;
    for (let n = 0; n < length; n++) {
      const i = squares[n]!, k = keys[n]!;
      run.tally.move(run.cells[i]!, k);
      run.cells[i] = k;
    }
  } else {
    run.cols = step.cols;
    run.rows = step.rows;
    // Kept while the plan runs: the running squares, the plan's own copy.
    run.cells = step.cells.slice();
    run.palette = step.palette;
    run.tally = new Tally(run.cells);
  }
}

/** A cells moment (a same-size whole step turned into its differences), applied to the running chart; null for other moments. */
function asCells(moment: Moment, run: Running): CellsMoment | null {
  const main = moment.main;
  if (!main || main.kind === 'palette') return null;
  let steps: PlanStep[];
  let changes: ChangeList;
  if (main.kind === 'cells') {
    steps = moment.steps;
    changes = new ChangeList(main.changes.length);
    for (const [i, k] of main.changes) changes.push(i, k);
  } else {
    if (main.cols !== run.cols || main.rows !== run.rows) return null;
    const keys = new Set(main.palette.map((e) => e.key));
    const kept = run.palette.filter((e) => !keys.has(e.key) && run.tally.counts[e.key]! > 0);
    // The whole step's differences, counted then listed: no pair per square.
    let differ = 0;
    // Read once: a whole step may keep its squares packed and unpack them at each read.
    const mainCells = main.cells;
    for (let i = 0; i < mainCells.length; i++) if (mainCells[i] !== run.cells[i]) differ++;
    changes = new ChangeList(differ);
    for (let i = 0; i < mainCells.length; i++) if (mainCells[i] !== run.cells[i]) changes.push(i, mainCells[i]!);
    steps = [
      ...moment.steps.slice(0, -1),
      { kind: 'palette', t: main.t, palette: [...main.palette, ...kept] } satisfies PaletteStep,
      packedStep(main.t, changes.squares, changes.keys),
    ];
    if (kept.length > 0) steps.push({ kind: 'palette', t: main.t, palette: main.palette });
  }
  const cellsAt = steps.findIndex((s) => s.kind === 'cells' || s.kind === 'packed');
  const before = steps.slice(0, cellsAt);
  const after = steps.slice(cellsAt + 1);
  for (const s of before) applyStep(run, s);
  const byKey = new Map(run.palette.map((e) => [e.key, e]));
  const ground = run.tally.dominant();
  // Passing: what each change is (0 unchanged, 1 hidden, 2 background, 3 foreground), so the lists are made to size.
  const kind = new Uint8Array(changes.length);
  const sizes = [0, 0, 0, 0];
  for (let n = 0; n < changes.length; n++) {
    const was = run.cells[changes.squares[n]!]!;
    const now = changes.keys[n]!;
    let c = 0;
    if (was !== now) {
      const shows = (was === 0) !== (now === 0) || (was !== 0 && !looksSame(byKey.get(was), byKey.get(now)));
      c = !shows ? 1 : now === 0 || now === ground ? 2 : 3;
    }
    kind[n] = c;
    sizes[c]!++;
  }
  const lists = [null, new ChangeList(sizes[1]!), new ChangeList(sizes[2]!), new ChangeList(sizes[3]!)] as const;
  for (let n = 0; n < changes.length; n++) if (kind[n]! > 0) lists[kind[n] as 1 | 2 | 3].push(changes.squares[n]!, changes.keys[n]!);
  applyStep(run, steps[cellsAt]!);
  for (const s of after) applyStep(run, s);
  return { moment: { ...moment, steps }, changes, hidden: lists[1], background: lists[2], foreground: lists[3], before, after };
}

/**
 * Grid-sized working space for lone edits, made on the first edit that needs
 * it and kept for the rest of the plan: a mask of the edit's visible squares
 * and the keys still to order (both left all zero after each use).
 */
class Scratch {
  mask = new Uint8Array(0);
  pending = new Uint16Array(0);

  ensure(size: number): void {
    if (this.mask.length >= size) return;
    this.mask = new Uint8Array(size);
    this.pending = new Uint16Array(size);
  }
}

function loneUnits(m: CellsMoment, grid: Grid, scratch: Scratch): PlanUnit[] {
  const { background, foreground, hidden } = m;
  const visible = background.length + foreground.length;
  if (visible >= 40 && foreground.length >= 40) {
    const { cols, rows } = grid;
    let need = cols * rows;
    for (const list of [background, foreground]) for (let n = 0; n < list.length; n++) need = Math.max(need, list.squares[n]! + 1);
    scratch.ensure(need);
    const { mask, pending } = scratch;
    for (const list of [background, foreground]) for (let n = 0; n < list.length; n++) mask[list.squares[n]!] = 1;
    let onEdge = 0;
    const inside = (r: number, c: number) => r >= 0 && c >= 0 && r < rows && c < cols && mask[r * cols + c] === 1;
    for (const list of [background, foreground]) {
      for (let n = 0; n < list.length; n++) {
        const i = list.squares[n]!;
        const row = Math.floor(i / cols), col = i - row * cols;
        if (!inside(row - 1, col) || !inside(row + 1, col) || !inside(row, col - 1) || !inside(row, col + 1)) onEdge++;
      }
    }
    for (const list of [background, foreground]) for (let n = 0; n < list.length; n++) mask[list.squares[n]!] = 0;
    if (onEdge >= 0.6 * visible) {
      // Passing: the foreground's squares, each once, sorted (an edit's size, not the grid's); a later change to a square wins.
      // Foreground keys are never 0: a change to the empty square counts as background.
      const starts = new Uint32Array(foreground.length);
      let n = 0;
      for (let f = 0; f < foreground.length; f++) {
        const i = foreground.squares[f]!;
        if (pending[i] === 0) starts[n++] = i;
        pending[i] = foreground.keys[f]!;
      }
      // Kept: the order and its keys; the parts are views into both.
      const { order, keys } = regionOrder(starts.subarray(0, n).sort(), pending, cols, rows);
      const parts = sliceBounds(order.length, sliceCount(order.length, 2, 25));
      const t = m.moment.t;
      // Kept: the hidden and background changes, shown together with the first part.
      const unseen = new ChangeList(hidden.length + background.length);
      for (const list of [hidden, background]) for (let f = 0; f < list.length; f++) unseen.push(list.squares[f]!, list.keys[f]!);
      return parts.map(([from, to], a) => {
        const steps: PlanStep[] = [];
        if (a === 0) steps.push(...m.before, packedStep(t, unseen.squares, unseen.keys));
        steps.push(packedStep(t, order.subarray(from, to), keys.subarray(from, to)));
        if (a === parts.length - 1) steps.push(...m.after);
        return { steps, weight: 0.5, kind: 'build' as const };
      });
    }
  }
  return [{ steps: m.moment.steps, weight: visible > 0 ? 1 : 0, kind: 'edit' }];
}

function batchUnits(moments: readonly CellsMoment[], move: boolean): PlanUnit[] {
  const m = moments.length;
  const r = Math.min(m, move ? 10 : 12);
  const seconds = (moments[m - 1]!.moment.t - moments[0]!.moment.t) / 1000;
  const total = move ? Math.min(5, Math.max(2, 1 + seconds)) : 2;
  const points = splitPoints(m, r, move ? smoothstep : (x) => x);
  const units: PlanUnit[] = [];
  let from = 0;
  for (const p of points) {
    units.push({ steps: moments.slice(from, p).flatMap((x) => x.moment.steps), weight: total / r, kind: move ? 'move' : 'draw' });
    from = p;
  }
  return units;
}

/** For every fill frame, how many units show complete. */
export function schedule(weights: readonly number[], frames: number, speed: Speed): number[] {
  const f = Math.max(1, Math.floor(frames));
  const starts: number[] = [];
  let total = 0;
  for (const w of weights) {
    starts.push(total);
    total += Math.max(0, w);
  }
  const out: number[] = [];
  let shown = 0;
  for (let k = 0; k < f; k++) {
    if (k === f - 1) {
      out.push(weights.length);
      break;
    }
    const c = (k + 1) / f;
    const target = (speed === 'speedsUp' ? 0.6 * c + 0.4 * c * c : c) * total;
    while (shown < starts.length && starts[shown]! < target - 1e-9) shown++;
    out.push(shown);
  }
  return out;
}
