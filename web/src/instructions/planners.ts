/**
 * The planners of rectangular charts, one per kind of work. Each reads the
 * squares row by row into one reused buffer, encodes the runs, checks every
 * row before keeping it, and answers a plan or raises.
 */
import type { CraftId, PaletteEntry, StartCorner } from '../core';
import { buildColorKey, type ColorKey } from './color-key';
import { InstructionVerificationError, invalidOption } from './errors';
import type { C2cPhase, Direction, Edge, EffectiveSettings, Foundation, InstructionPlan, PlanHeader, PlanKind, PlanWarning, RowPlan, Run, Side } from './plan';
import { runsOf, verifyRuns } from './runs';
import type { Wording } from './wording';

export interface BareGrid {
  cols: number;
  rows: number;
  cells: ArrayLike<number>;
}

export interface PlannerOptions {
  craft: CraftId;
  title: string;
  wording: Wording;
  stitch: string;
  cellStitches: number;
  cellRows: number;
  maxCarriedColors?: number;
  meshWidth: number;
  endsPerInch: number;
}

export type Planner = (grid: BareGrid, palette: readonly PaletteEntry[], settings: EffectiveSettings, options: PlannerOptions) => InstructionPlan;

export const TURNING_CHAIN: Readonly<Record<string, number>> = { sc: 1, hdc: 2, dc: 3, tr: 4 };

export function foundationChain(stitchesPerRow: number, stitch = 'sc'): Foundation {
  if (!Number.isInteger(stitchesPerRow) || stitchesPerRow < 1) {
    throw invalidOption(`foundationChain: stitchesPerRow must be a positive integer (got ${stitchesPerRow}).`);
  }
  const turningChain = TURNING_CHAIN[stitch] ?? 1;
  return { chains: stitchesPerRow + turningChain, stitches: stitchesPerRow, turningChain, firstStitchInChFromHook: turningChain + 1, stitch };
}

export function tunisianFoundation(stitches: number): Foundation {
  if (!Number.isInteger(stitches) || stitches < 1) throw invalidOption(`tunisianFoundation: stitches must be a positive integer (got ${stitches}).`);
  return { chains: stitches, stitches, turningChain: 0, firstStitchInChFromHook: 2, stitch: 'tss' };
}

export function filetFoundation(squares: number, meshWidth: number, startsWithSpace: boolean): Foundation {
  if (!Number.isInteger(squares) || squares < 1) throw invalidOption(`filetFoundation: squares must be ≥ 1 (got ${squares}).`);
  if (!Number.isInteger(meshWidth) || meshWidth < 1) throw invalidOption(`filetFoundation: meshWidth must be ≥ 1 (got ${meshWidth}).`);
  const stitches = 1 + squares * (meshWidth + 1);
  return {
    chains: stitches + 2 + (startsWithSpace ? meshWidth : 0),
    stitches,
    turningChain: 3,
    firstStitchInChFromHook: startsWithSpace ? 2 * meshWidth + 4 : 4,
    stitch: 'dc',
  };
}

export const startEdgeOf = (d: Direction): Edge =>
  d === 'leftToRight' ? 'left' : d === 'rightToLeft' ? 'right' : d === 'bottomToTop' ? 'bottom' : 'top';

/** Direction of worked row n (from 1) under the settings' row order. */
export function rowDirection(n: number, settings: Pick<EffectiveSettings, 'rowOrder' | 'leftHanded'>): Direction {
  if (settings.rowOrder === 'leftToRight' || settings.rowOrder === 'rightToLeft') return settings.rowOrder;
  const odd: Direction = settings.leftHanded ? 'leftToRight' : 'rightToLeft';
  return n % 2 === 1 ? odd : odd === 'leftToRight' ? 'rightToLeft' : 'leftToRight';
}

export function rowSide(n: number, settings: Pick<EffectiveSettings, 'rowOrder'>): Side {
  return settings.rowOrder === 'alternating' && n % 2 === 0 ? 'WS' : 'RS';
}

/** A row read straight across chart row `chartRow`, with its checked runs. */
function acrossRow(n: number, direction: Direction, chartRow: number, cols: number, runs: Run[], total: number, expectedTotal: number, pass: number): RowPlan {
  const ltr = direction === 'leftToRight';
  return {
    number: n,
    direction,
    startEdge: startEdgeOf(direction),
    first: { row: chartRow, col: ltr ? 0 : cols - 1 },
    last: { row: chartRow, col: ltr ? cols - 1 : 0 },
    runs,
    total,
    expectedTotal,
    verified: true,
    chartRow,
    pass,
  };
}

/**
 * Stitches and worked rows per square are small numbers; a stray gauge of
 * thousands would otherwise ask for millions of rows.
 */
export const MAX_PER_SQUARE = 100;

export function checkPositiveInteger(name: string, value: number): void {
  if (!Number.isInteger(value) || value < 1) throw invalidOption(`${name} must be a positive integer (got ${value}).`);
  if (value > MAX_PER_SQUARE) throw invalidOption(`${name} must be at most ${MAX_PER_SQUARE} (got ${value}).`);
}

/** Squares of each key over the chart; blanks only where stitched. */
export function squareCounts(cells: ArrayLike<number>, mask?: Uint8Array | null): Map<number, number> {
  const table = new Uint32Array(65536);
  for (let i = 0; i < cells.length; i++) if (!mask || !mask[i]) table[cells[i]!]!++;
  const out = new Map<number, number>();
  for (let k = 0; k < 65536; k++) if (table[k]) out.set(k, table[k]!);
  return out;
}

export type EmptyFamily = 'c2c' | 'rows' | 'beads' | 'peyote' | 'brick' | 'weaving' | 'granny' | 'tunisian';

export function emptyCellsWarning(count: number, rows: number[], family: EmptyFamily, wording: Wording): PlanWarning | null {
  if (count <= 0) return null;
  return { code: 'emptyCells', message: wording.msg('warnEmptyCells', { cells: count, family, rows }), rows };
}

export function carriedWarning(rows: number[], max: number, wording: Wording): PlanWarning | null {
  if (rows.length === 0) return null;
  return { code: 'tooManyCarriedColors', message: wording.msg('warnTooManyCarried', { count: rows.length, max, rows }), rows };
}

/** Distinct non-blank keys of a run list. */
export function carriedColors(runs: readonly Run[]): number {
  const seen = new Set<number>();
  for (const r of runs) if (r.key > 0) seen.add(r.key);
  return seen.size;
}

export function baseHeader(
  kind: PlanKind,
  grid: BareGrid,
  settings: EffectiveSettings,
  options: PlannerOptions,
  key: ColorKey,
  unit: PlanHeader['unit'],
  rowCount: number,
): PlanHeader {
  return {
    kind,
    craft: options.craft,
    title: options.title,
    settings,
    unit,
    chartCols: grid.cols,
    chartRows: grid.rows,
    rowCount,
    colorKey: key.entries,
    stitch: options.stitch,
    cellStitches: options.cellStitches,
    cellRows: options.cellRows,
  };
}

interface RowWalk {
  kind: PlanKind;
  multiplier: number;
  passes: number;
  direction: (n: number) => Direction;
  side: (n: number) => Side | undefined;
  family: EmptyFamily;
  /** Extra fields of a row. */
  extra?: (row: RowPlan, chartRow: number, keys: Uint16Array) => void;
}

/** Reads the chart row by row (bottom up or top down) and plans every pass. */
function walkRows(grid: BareGrid, settings: EffectiveSettings, options: PlannerOptions, walk: RowWalk) {
  const { cols, rows, cells } = grid;
  const buf = new Uint16Array(cols);
  const out: RowPlan[] = [];
  const blankRows: number[] = [];
  const carried: number[] = [];
  let blanks = 0;
  const bottomUp = settings.rowNumbering !== 'topDown';
  let n = 0;
  for (let i = 0; i < rows; i++) {
    const chartRow = bottomUp ? rows - 1 - i : i;
    const base = chartRow * cols;
    for (let pass = 1; pass <= walk.passes; pass++) {
      n++;
      const direction = walk.direction(n);
      const ltr = direction === 'leftToRight';
      let rowBlanks = 0;
      for (let c = 0; c < cols; c++) {
        const v = cells[base + (ltr ? c : cols - 1 - c)]!;
        buf[c] = v;
        if (v === 0) rowBlanks++;
      }
      if (pass === 1 && rowBlanks > 0) {
        blanks += rowBlanks;
        blankRows.push(n);
      }
      const expectedTotal = cols * walk.multiplier;
      const runs = runsOf(buf, cols, walk.multiplier);
      const total = verifyRuns(n, runs, buf, cols, walk.multiplier, expectedTotal);
      if (options.maxCarriedColors !== undefined && carriedColors(runs) > options.maxCarriedColors) carried.push(n);
      const row = acrossRow(n, direction, chartRow, cols, runs, total, expectedTotal, pass);
      const side = walk.side(n);
      if (side) row.side = side;
      walk.extra?.(row, chartRow, buf);
      out.push(row);
    }
  }
  const warnings: PlanWarning[] = [];
  const empty = emptyCellsWarning(blanks, blankRows, walk.family, options.wording);
  if (empty) warnings.push(empty);
  if (options.maxCarriedColors !== undefined) {
    const w = carriedWarning(carried, options.maxCarriedColors, options.wording);
    if (w) warnings.push(w);
  }
  return { rows: out, warnings, blanks };
}

function keyOf(grid: BareGrid, palette: readonly PaletteEntry[], settings: EffectiveSettings, wording: Wording): ColorKey {
  return buildColorKey(palette, squareCounts(grid.cells), settings.colorNaming, wording);
}

export const planCrochetRows: Planner = (grid, palette, settings, options) => {
  if (!Object.hasOwn(TURNING_CHAIN, options.stitch)) throw invalidOption(`Unsupported row stitch "${options.stitch}".`);
  checkPositiveInteger('cellStitches', options.cellStitches);
  checkPositiveInteger('cellRows', options.cellRows);
  const key = keyOf(grid, palette, settings, options.wording);
  const walked = walkRows(grid, settings, options, {
    kind: 'rows',
    multiplier: options.cellStitches,
    passes: options.cellRows,
    direction: (n) => rowDirection(n, settings),
    side: (n) => rowSide(n, settings),
    family: 'rows',
  });
  const header = baseHeader('rows', grid, settings, options, key, 'stitches', walked.rows.length);
  header.foundation = foundationChain(grid.cols * options.cellStitches, options.stitch);
  return { header, rows: walked.rows, warnings: [...key.warnings, ...walked.warnings] };
};

export const planSideToSideRows: Planner = (grid, palette, settings, options) => {
  if (!Object.hasOwn(TURNING_CHAIN, options.stitch)) throw invalidOption(`Unsupported row stitch "${options.stitch}".`);
  checkPositiveInteger('cellStitches', options.cellStitches);
  checkPositiveInteger('cellRows', options.cellRows);
  const { cols, rows, cells } = grid;
  const key = keyOf(grid, palette, settings, options.wording);
  const corner = settings.startCorner;
  const fromRight = corner === 'bottomRight' || corner === 'topRight';
  const fromBottom = corner === 'bottomRight' || corner === 'bottomLeft';
  const mult = options.cellStitches;
  const buf = new Uint16Array(rows);
  const out: RowPlan[] = [];
  const blankRows: number[] = [];
  const carried: number[] = [];
  let blanks = 0;
  let n = 0;
  for (let i = 0; i < cols; i++) {
    const col = fromRight ? cols - 1 - i : i;
    for (let pass = 1; pass <= options.cellRows; pass++) {
      n++;
      const oddDir: Direction = fromBottom ? 'bottomToTop' : 'topToBottom';
      const direction: Direction =
        settings.rowOrder === 'alternating' && n % 2 === 0 ? (oddDir === 'bottomToTop' ? 'topToBottom' : 'bottomToTop') : oddDir;
      const up = direction === 'bottomToTop';
      let rowBlanks = 0;
      for (let r = 0; r < rows; r++) {
        const v = cells[(up ? rows - 1 - r : r) * cols + col]!;
        buf[r] = v;
        if (v === 0) rowBlanks++;
      }
      if (pass === 1 && rowBlanks > 0) {
        blanks += rowBlanks;
        blankRows.push(n);
      }
      const runs = runsOf(buf, rows, mult);
      const total = verifyRuns(n, runs, buf, rows, mult, rows * mult);
      if (options.maxCarriedColors !== undefined && carriedColors(runs) > options.maxCarriedColors) carried.push(n);
      out.push({
        number: n,
        side: rowSide(n, settings),
        direction,
        startEdge: up ? 'bottom' : 'top',
        first: { row: up ? rows - 1 : 0, col },
        last: { row: up ? 0 : rows - 1, col },
        runs,
        total,
        expectedTotal: rows * mult,
        verified: true,
        chartCol: col,
        pass,
      });
    }
  }
  const header = baseHeader('rows', grid, settings, options, key, 'stitches', out.length);
  header.foundation = foundationChain(rows * mult, options.stitch);
  header.sideToSide = { startEdge: fromRight ? 'right' : 'left', from: fromBottom ? 'bottom' : 'top' };
  const warnings = [...key.warnings];
  const empty = emptyCellsWarning(blanks, blankRows, 'rows', options.wording);
  if (empty) warnings.push(empty);
  if (options.maxCarriedColors !== undefined) {
    const w = carriedWarning(carried, options.maxCarriedColors, options.wording);
    if (w) warnings.push(w);
  }
  return { header, rows: out, warnings };
};

// ---------------------------------------------------------------------------
// C2C

const cornerId = (rowEdge: 'bottom' | 'top', side: 'left' | 'right'): StartCorner =>
  `${rowEdge}${side === 'left' ? 'Left' : 'Right'}` as StartCorner;

export interface C2cGeometry {
  startRowEdge: 'bottom' | 'top';
  startSide: 'left' | 'right';
  flagBase: boolean;
}

export function c2cGeometry(corner: StartCorner, leftHanded: boolean): C2cGeometry {
  const startRowEdge = corner === 'bottomRight' || corner === 'bottomLeft' ? 'bottom' : 'top';
  const startSide = corner === 'bottomRight' || corner === 'topRight' ? 'right' : 'left';
  const base = corner === 'bottomRight' || corner === 'topLeft';
  return { startRowEdge, startSide, flagBase: leftHanded ? !base : base };
}

const FLAG_DIRECTION: Record<StartCorner, [Direction, Direction]> = {
  bottomRight: ['upRight', 'downLeft'],
  bottomLeft: ['upLeft', 'downRight'],
  topRight: ['downRight', 'upLeft'],
  topLeft: ['downLeft', 'upRight'],
};

const opposite = <T extends Edge>(e: T): T =>
  (e === 'left' ? 'right' : e === 'right' ? 'left' : e === 'top' ? 'bottom' : 'top') as T;

/** Where diagonal e starts and how it reads. */
export function c2cDiagonal(e: number, cols: number, rows: number, corner: StartCorner, g: C2cGeometry) {
  const flag = e % 2 === 0 ? !g.flagBase : g.flagBase;
  const direction = FLAG_DIRECTION[corner][flag ? 0 : 1];
  const startEdge: Edge = flag ? (e <= cols - 1 ? g.startRowEdge : opposite(g.startSide)) : e <= rows - 1 ? g.startSide : opposite(g.startRowEdge);
  let phase: C2cPhase;
  if (e === 0) phase = 'first';
  else if (e <= cols - 1 && e <= rows - 1) phase = 'increase';
  else if (e > cols - 1 && e > rows - 1) phase = 'decrease';
  else phase = (flag ? e <= cols - 1 : e <= rows - 1) ? 'incDec' : 'decInc';
  return { flag, direction, startEdge, phase };
}

export const planC2CDiagonals: Planner = (grid, palette, settings, options) => {
  const { cols, rows, cells } = grid;
  const key = keyOf(grid, palette, settings, options.wording);
  const corner = settings.startCorner;
  const g = c2cGeometry(corner, settings.leftHanded);
  const bottom = g.startRowEdge === 'bottom';
  const right = g.startSide === 'right';
  const count = cols + rows - 1;
  const buf = new Uint16Array(Math.min(cols, rows));
  const out: RowPlan[] = [];
  const blankRows: number[] = [];
  let blanks = 0;
  for (let e = 0; e < count; e++) {
    const { flag, direction, startEdge, phase } = c2cDiagonal(e, cols, rows, corner, g);
    const iMin = Math.max(0, e - (cols - 1));
    const iMax = Math.min(e, rows - 1);
    const len = iMax - iMin + 1;
    const at = (k: number) => {
      const i = flag ? iMin + k : iMax - k;
      const j = e - i;
      return { row: bottom ? rows - 1 - i : i, col: right ? cols - 1 - j : j };
    };
    let rowBlanks = 0;
    for (let k = 0; k < len; k++) {
      const i = flag ? iMin + k : iMax - k;
      const v = cells[(bottom ? rows - 1 - i : i) * cols + (right ? cols - 1 - (e - i) : e - i)]!;
      buf[k] = v;
      if (v === 0) rowBlanks++;
    }
    const n = e + 1;
    if (rowBlanks > 0) {
      blanks += rowBlanks;
      blankRows.push(n);
    }
    const tiles = Math.min(e, rows - 1, cols - 1, rows + cols - 2 - e) + 1;
    const runs = runsOf(buf, len, 1);
    const total = verifyRuns(n, runs, buf, len, 1, tiles);
    const row: RowPlan = {
      number: n,
      direction,
      startEdge,
      first: at(0),
      last: at(len - 1),
      runs,
      total,
      expectedTotal: tiles,
      verified: true,
      pass: 1,
      phase,
    };
    if (e < count - 1) {
      const corners: StartCorner[] = [];
      if (e === cols - 1) corners.push(cornerId(g.startRowEdge, opposite(g.startSide)));
      if (e === rows - 1) {
        const c = cornerId(opposite(g.startRowEdge), g.startSide);
        if (!corners.includes(c)) corners.push(c);
      }
      if (corners.length > 0) {
        const increaseEdges: Edge[] = [];
        const decreaseEdges: Edge[] = [];
        if (e + 1 <= cols - 1) increaseEdges.push(g.startRowEdge);
        else decreaseEdges.push(opposite(g.startSide));
        if (e + 1 <= rows - 1) increaseEdges.push(g.startSide);
        else decreaseEdges.push(opposite(g.startRowEdge));
        row.cornerMarker = { corners, increaseEdges, decreaseEdges };
      }
    }
    out.push(row);
  }
  const header = baseHeader('c2c', grid, settings, { ...options, cellStitches: 1, cellRows: 1 }, key, 'tiles', out.length);
  header.stitch = settings.c2cTile;
  header.c2c = { tile: settings.c2cTile };
  if (count > 1) header.c2c.row2Edge = out[1]!.startEdge;
  if (count > 2) header.c2c.row3Edge = out[2]!.startEdge;
  const warnings = [...key.warnings];
  const empty = emptyCellsWarning(blanks, blankRows, 'c2c', options.wording);
  if (empty) warnings.push(empty);
  return { header, rows: out, warnings };
};

// ---------------------------------------------------------------------------
// Filet

export const planFiletRows: Planner = (grid, _palette, settings, options) => {
  const { cols, rows, cells } = grid;
  const w = options.meshWidth;
  const bottomUp = settings.rowNumbering !== 'topDown';
  const buf = new Int32Array(cols);
  const out: RowPlan[] = [];
  let blanks = 0;
  const stitchesPerRow = 1 + cols * (w + 1);
  for (let i = 0; i < rows; i++) {
    const n = i + 1;
    const chartRow = bottomUp ? rows - 1 - i : i;
    const direction = rowDirection(n, settings);
    const ltr = direction === 'leftToRight';
    for (let c = 0; c < cols; c++) {
      const v = cells[chartRow * cols + (ltr ? c : cols - 1 - c)]!;
      buf[c] = v === 0 ? 0 : -1;
      if (v === 0) blanks++;
    }
    const runs = runsOf(buf, cols, 1);
    const total = verifyRuns(n, runs, buf, cols, 1, cols);
    const stitches = 1 + total * (w + 1);
    if (stitches !== stitchesPerRow) throw new InstructionVerificationError('totalMismatch', n, 'filet row stitch count', stitchesPerRow, stitches);
    const row = acrossRow(n, direction, chartRow, cols, runs, total, cols, 1);
    row.side = rowSide(n, settings);
    out.push(row);
  }
  const startsWithSpace = out[0]!.runs[0]!.key === 0;
  const foundation = filetFoundation(cols, w, startsWithSpace);
  // Row 1 must end in the last chain of the foundation: its first stitch, the
  // rest of the first square (a block takes w more chains; a space's chains
  // are skipped and already counted), then w + 1 chains per further square.
  const end = foundation.firstStitchInChFromHook + (startsWithSpace ? 0 : w) + (cols - 1) * (w + 1);
  if (end !== foundation.chains) throw new InstructionVerificationError('totalMismatch', 1, 'Row 1 does not end in the last foundation chain', foundation.chains, end);
  const blockLabel = options.wording.msg('filetBlockLabel');
  const spaceLabel = options.wording.msg('filetSpaceLabel');
  const entry = (key: number, label: string, count: number) => ({
    key,
    label,
    letter: label,
    nameLabel: label,
    name: label,
    detail: '',
    yarn: { brand: '', line: '', colorName: '', code: '' },
    cells: count,
  });
  const key: ColorKey = {
    entries: [entry(-1, blockLabel, cols * rows - blanks), entry(0, spaceLabel, blanks)],
    labelOf: new Map([
      [-1, blockLabel],
      [0, spaceLabel],
    ]),
    warnings: [],
  };
  const header = baseHeader('filet', grid, settings, { ...options, cellStitches: w + 1, cellRows: 1 }, key, 'squares', out.length);
  header.stitch = 'dc';
  header.foundation = foundation;
  header.filet = { meshWidth: w };
  return { header, rows: out, warnings: [] };
};

// ---------------------------------------------------------------------------
// Knitting, Tunisian, granny squares, beads and weaving

export const generateKnit: Planner = (grid, palette, settings, options) => {
  if (options.craft !== 'knitStranded' && options.craft !== 'knitIntarsia') {
    throw invalidOption(`generateKnit: "${options.craft}" is not a knitting craft.`);
  }
  checkPositiveInteger('cellStitches', options.cellStitches);
  checkPositiveInteger('cellRows', options.cellRows);
  const round = settings.knitConstruction === 'inTheRound';
  const intarsia = options.craft === 'knitIntarsia';
  const key = keyOf(grid, palette, settings, options.wording);
  const flatEven = (n: number) => !round && n % 2 === 0;
  const walked = walkRows(grid, settings, options, {
    kind: 'knit',
    multiplier: options.cellStitches,
    passes: options.cellRows,
    direction: (n) => (flatEven(n) ? 'leftToRight' : 'rightToLeft'),
    side: (n) => (flatEven(n) ? 'WS' : 'RS'),
    family: 'rows',
    extra: (row) => {
      row.knitStitch = flatEven(row.number) ? 'purl' : 'knit';
      if (round) row.round = true;
      if (intarsia) row.colorChanges = row.runs.length - 1;
    },
  });
  const header = baseHeader('knit', grid, settings, options, key, 'stitches', walked.rows.length);
  header.stitch = 'knit';
  header.knit = { construction: round ? 'inTheRound' : 'flat', intarsia, castOn: grid.cols * options.cellStitches };
  const warnings = [...key.warnings, ...walked.warnings];
  if (round && intarsia) warnings.push({ code: 'intarsiaInTheRound', message: options.wording.msg('warnIntarsiaInTheRound') });
  return { header, rows: walked.rows, warnings };
};

export const planTunisianRows: Planner = (grid, palette, settings, options) => {
  checkPositiveInteger('cellStitches', options.cellStitches);
  checkPositiveInteger('cellRows', options.cellRows);
  const key = keyOf(grid, palette, settings, options.wording);
  const forward: Direction =
    settings.rowOrder === 'leftToRight' || settings.rowOrder === 'rightToLeft' ? settings.rowOrder : settings.leftHanded ? 'leftToRight' : 'rightToLeft';
  const back: Direction = forward === 'leftToRight' ? 'rightToLeft' : 'leftToRight';
  const mult = options.cellStitches;
  const walked = walkRows(grid, settings, options, {
    kind: 'tunisian',
    multiplier: mult,
    passes: options.cellRows,
    direction: () => forward,
    side: () => 'RS',
    family: 'tunisian',
    extra: (row, _chartRow, buf) => {
      const len = grid.cols;
      const reversed = buf.slice(0, len).reverse();
      const returnRuns = runsOf(reversed, len, mult);
      verifyRuns(row.number, returnRuns, reversed, len, mult, row.expectedTotal);
      row.returnRuns = returnRuns;
      row.returnDirection = back;
    },
  });
  const header = baseHeader('tunisian', grid, { ...settings, rowOrder: forward }, options, key, 'stitches', walked.rows.length);
  header.stitch = 'tss';
  const stitches = grid.cols * mult;
  header.foundation = tunisianFoundation(stitches);
  header.tunisian = { foundationChains: stitches, stitches, plainStitches: Math.max(0, stitches - 2) };
  return { header, rows: walked.rows, warnings: [...key.warnings, ...walked.warnings] };
};

export const planGrannyRows: Planner = (grid, palette, settings, options) => {
  const key = keyOf(grid, palette, settings, options.wording);
  const walked = walkRows(grid, settings, options, {
    kind: 'granny',
    multiplier: 1,
    passes: 1,
    direction: (n) => rowDirection(n, settings),
    side: () => undefined,
    family: 'granny',
  });
  const header = baseHeader('granny', grid, settings, { ...options, cellStitches: 1, cellRows: 1 }, key, 'squares', walked.rows.length);
  header.stitch = 'dc';
  header.granny = { squares: grid.cols * grid.rows, squaresPerRow: grid.cols, squaresPerColumn: grid.rows, blanks: walked.blanks };
  return { header, rows: walked.rows, warnings: [...key.warnings, ...walked.warnings] };
};

function beadRows(kind: 'beads' | 'brick' | 'weaving', family: EmptyFamily): Planner {
  return (grid, palette, settings, options) => {
    checkPositiveInteger('cellStitches', options.cellStitches);
    checkPositiveInteger('cellRows', options.cellRows);
    const key = keyOf(grid, palette, settings, options.wording);
    const walked = walkRows(grid, settings, options, {
      kind,
      multiplier: options.cellStitches,
      passes: options.cellRows,
      direction: (n) => rowDirection(n, settings),
      side: () => undefined,
      family,
      extra:
        kind === 'brick'
          ? (row, chartRow) => {
              if (row.number > 1 && grid.cols > 1) row.edgeBead = chartRow % 2 === 1 ? 'right' : 'left';
            }
          : undefined,
    });
    const unit = kind === 'weaving' ? 'ends' : 'beads';
    const header = baseHeader(kind, grid, settings, options, key, unit, walked.rows.length);
    header.stitch = kind === 'weaving' ? 'pick' : 'bead';
    const perRow = grid.cols * options.cellStitches;
    const totalBeads = (grid.cols * grid.rows - walked.blanks) * options.cellStitches * options.cellRows;
    if (kind === 'beads') header.beads = { beadsPerRow: perRow, warpThreads: perRow + 1, totalBeads, needsWarp: settings.rowOrder !== 'alternating' };
    else if (kind === 'brick') header.brick = { foundationBeads: perRow, beadsPerRow: perRow, totalBeads };
    else {
      const epi = options.endsPerInch;
      header.weaving = { ends: perRow, picks: walked.rows.length, endsPerInch: Number.isFinite(epi) && epi > 0 ? Math.round(epi * 10) / 10 : 0 };
    }
    return { header, rows: walked.rows, warnings: [...key.warnings, ...walked.warnings] };
  };
}

export const planBeadLoomRows = beadRows('beads', 'beads');
export const planBrickRows = beadRows('brick', 'brick');
export const planWeavingPicks = beadRows('weaving', 'weaving');

export const planPeyoteRows: Planner = (grid, palette, settings, options) => {
  if (options.cellRows !== 1) {
    throw invalidOption(
      `Peyote works both column parities of a chart row before moving up, so a chart row is already two worked rows: cellRows must be 1 (got ${options.cellRows}).`,
    );
  }
  checkPositiveInteger('cellStitches', options.cellStitches);
  const { cols, rows, cells } = grid;
  const mult = options.cellStitches;
  const key = keyOf(grid, palette, settings, options.wording);
  const bottomUp = settings.rowNumbering !== 'topDown';
  const firstParity: 0 | 1 = bottomUp ? 1 : 0;
  const buf = new Uint16Array(cols);
  const out: RowPlan[] = [];
  const blankRows = new Set<number>();
  let blanks = 0;
  let n = 0;
  for (let i = 0; i < rows; i++) {
    const chartRow = bottomUp ? rows - 1 - i : i;
    for (const parity of [firstParity, (1 - firstParity) as 0 | 1]) {
      const columns: number[] = [];
      for (let c = parity; c < cols; c += 2) columns.push(c);
      if (columns.length === 0) continue;
      n++;
      const direction = rowDirection(n, settings);
      if (direction === 'rightToLeft') columns.reverse();
      columns.forEach((c, k) => {
        const v = cells[chartRow * cols + c]!;
        buf[k] = v;
        if (v === 0) {
          blanks++;
          blankRows.add(n);
        }
      });
      const len = columns.length;
      const runs = runsOf(buf, len, mult);
      const total = verifyRuns(n, runs, buf, len, mult, len * mult);
      out.push({
        number: n,
        direction,
        startEdge: startEdgeOf(direction),
        first: { row: chartRow, col: columns[0]! },
        last: { row: chartRow, col: columns[len - 1]! },
        runs,
        total,
        expectedTotal: len * mult,
        verified: true,
        chartRow,
        pass: 1,
        columnParity: parity,
      });
    }
  }
  // The string of Rows 1 and 2: the whole first chart row, read in Row 1's direction.
  const firstRow = bottomUp ? rows - 1 : 0;
  const startDirection = out[0]!.direction;
  const startBuf = new Uint16Array(cols);
  for (let c = 0; c < cols; c++) startBuf[c] = cells[firstRow * cols + (startDirection === 'leftToRight' ? c : cols - 1 - c)]!;
  const startRuns = runsOf(startBuf, cols, mult);
  verifyRuns(1, startRuns, startBuf, cols, mult, cols * mult);
  const header = baseHeader('peyote', grid, settings, options, key, 'beads', out.length);
  header.stitch = 'bead';
  header.peyote = {
    count: cols % 2 === 0 ? 'even' : 'odd',
    startBeads: cols * mult,
    startRuns,
    startDirection,
    longRowBeads: Math.ceil(cols / 2) * mult,
    shortRowBeads: Math.floor(cols / 2) * mult,
    totalBeads: (cols * rows - blanks) * mult,
  };
  const warnings = [...key.warnings];
  const empty = emptyCellsWarning(blanks, [...blankRows], 'peyote', options.wording);
  if (empty) warnings.push(empty);
  return { header, rows: out, warnings };
};
