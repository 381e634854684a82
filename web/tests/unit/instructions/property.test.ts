// Random charts of every craft with rows: every plan spells its chart square
// by square, and an altered shaped plan is refused for the right reason.
import { describe, expect, it } from 'vitest';
import { createPattern, type CraftId, type PaletteEntry } from '../../../src/core';
import {
  generateInstructions,
  InstructionVerificationError,
  verifyShapedPlan,
  type Direction,
  type InstructionPlan,
  type RowPlan,
} from '../../../src/instructions';
import { seeded } from './chart-helper';

const CRAFTS: CraftId[] = ['c2c', 'graphghan', 'tapestry', 'filet', 'tunisian', 'grannyPixel', 'knitStranded', 'knitIntarsia', 'beadLoom', 'beadPeyote', 'beadBrick', 'weaving'];
const SHAPED: CraftId[] = ['graphghan', 'tapestry', 'knitStranded', 'knitIntarsia'];
const CORNERS = ['bottomRight', 'bottomLeft', 'topRight', 'topLeft'] as const;
const ORDERS = ['alternating', 'leftToRight', 'rightToLeft'] as const;

const STEP: Record<Direction, [number, number]> = {
  leftToRight: [0, 1],
  rightToLeft: [0, -1],
  bottomToTop: [-1, 0],
  topToBottom: [1, 0],
  upRight: [-1, 1],
  upLeft: [-1, -1],
  downRight: [1, 1],
  downLeft: [1, -1],
  towardsFold: [0, 0],
  awayFromFold: [0, 0],
};

interface Case {
  craft: CraftId;
  cols: number;
  rows: number;
  cells: Uint16Array;
  palette: PaletteEntry[];
  mask: Uint8Array | null;
  settings: Record<string, unknown>;
  cellStitches: number;
  cellRows: number;
  dividers: { row: number; col: number }[];
}

function randomCase(rand: () => number): Case {
  const pick = <T,>(xs: readonly T[]): T => xs[Math.floor(rand() * xs.length)]!;
  const craft = pick(CRAFTS);
  const cols = 1 + Math.floor(rand() * 8);
  const rows = 1 + Math.floor(rand() * 8);
  // A palette with gaps in its keys; squares may hold keys it lacks, or none.
  const keys = [2, 3, 7, 11, 40];
  const palette = keys.slice(0, 2 + Math.floor(rand() * 3)).map((key, i) => ({ key, name: `C${key}`, abbrev: '', rgb: { r: i, g: 0, b: 0 }, symbolId: '', order: -i }));
  const pool = [...palette.map((p) => p.key), 0, 99];
  const cells = new Uint16Array(cols * rows);
  let current = pick(pool);
  for (let i = 0; i < cells.length; i++) {
    if (rand() < 0.35) current = pick(pool);
    cells[i] = current;
  }
  const shapedCraft = SHAPED.includes(craft) && rand() < 0.6;
  let mask: Uint8Array | null = null;
  if (shapedCraft) {
    mask = new Uint8Array(cols * rows);
    const blobs = 1 + Math.floor(rand() * 3);
    for (let b = 0; b < blobs; b++) {
      const r0 = Math.floor(rand() * rows);
      const c0 = Math.floor(rand() * cols);
      const h = 1 + Math.floor(rand() * 3);
      const w = 1 + Math.floor(rand() * 3);
      for (let r = r0; r < Math.min(rows, r0 + h); r++) for (let c = c0; c < Math.min(cols, c0 + w); c++) mask[r * cols + c] = 1;
    }
    for (let i = 0; i < mask.length; i++) if (rand() < 0.08) mask[i] = 1;
    for (let i = 0; i < mask.length; i++) if (mask[i]) cells[i] = 0;
  }
  const dividers: { row: number; col: number }[] = [];
  if (shapedCraft && cols > 2 && rand() < 0.3) {
    const col = 1 + Math.floor(rand() * (cols - 1));
    for (let row = 1; row <= rows; row++) dividers.push({ row, col });
  }
  const settings: Record<string, unknown> = {
    startCorner: pick(CORNERS),
    rowOrder: pick(ORDERS),
    rowNumbering: pick(['bottomUp', 'topDown'] as const),
    leftHanded: rand() < 0.3,
    colorNaming: pick(['letters', 'names', 'full'] as const),
  };
  if ((craft === 'graphghan' || craft === 'tapestry') && !shapedCraft && rand() < 0.3) settings.workDirection = 'sideToSide';
  if ((craft === 'knitStranded' || craft === 'knitIntarsia') && !shapedCraft && rand() < 0.3) settings.knitConstruction = 'inTheRound';
  const multi = !['c2c', 'filet', 'grannyPixel'].includes(craft);
  return {
    craft,
    cols,
    rows,
    cells,
    palette,
    mask,
    settings,
    cellStitches: multi ? 1 + Math.floor(rand() * 3) : 1,
    cellRows: multi && craft !== 'beadPeyote' ? 1 + Math.floor(rand() * 3) : 1,
    dividers,
  };
}

/** Walks every row over the chart; answers how often each square was worked. */
function expand(plan: InstructionPlan, c: Case): Uint32Array {
  const seen = new Uint32Array(c.cols * c.rows);
  const kind = plan.header.kind;
  const mult = kind === 'c2c' || kind === 'granny' || kind === 'filet' ? 1 : plan.header.cellStitches;
  const colStep = kind === 'peyote' ? 2 : 1;
  const walk = (row: RowPlan) => {
    const [dr, dc] = STEP[row.direction];
    let r = row.first.row;
    let col = row.first.col;
    const gaps = new Map((row.gaps ?? []).map((g) => [g.at, g.count]));
    const skip = (n: number) => {
      for (let k = 0; k < n / mult; k++) {
        expect(c.mask?.[r * c.cols + col]).toBe(1);
        r += dr;
        col += dc * colStep;
      }
    };
    row.runs.forEach((run, i) => {
      skip(gaps.get(i) ?? 0);
      expect(run.count % mult).toBe(0);
      for (let k = 0; k < run.count / mult; k++) {
        const v = c.cells[r * c.cols + col]!;
        expect(kind === 'filet' ? (v === 0 ? 0 : -1) : v).toBe(run.key);
        expect(c.mask?.[r * c.cols + col] ?? 0).toBe(0);
        seen[r * c.cols + col]!++;
        r += dr;
        col += dc * colStep;
      }
    });
    expect([r - dr, col - dc * colStep]).toEqual([row.last.row, row.last.col]);
    expect(row.total).toBe(row.expectedTotal);
  };
  plan.rows.forEach(walk);
  return seen;
}

const planOf = (c: Case) => {
  const chart = createPattern({ craft: c.craft, cols: c.cols, rows: c.rows, palette: c.palette });
  chart.cells.set(c.cells);
  chart.instructions = { ...chart.instructions, ...c.settings } as typeof chart.instructions;
  if (c.dividers.length) chart.extensions['quillora.patternMaker'] = { version: 1, dividers: c.dividers };
  return generateInstructions(chart, {
    cellStitches: c.cellStitches,
    cellRows: c.cellRows,
    ...(c.mask ? { noStitch: { mask: c.mask } } : {}),
  });
};

const failureOf = (f: () => void): string | null => {
  try {
    f();
    return null;
  } catch (e) {
    if (e instanceof InstructionVerificationError) return e.failure;
    throw e;
  }
};

describe('random charts', () => {
  it('every plan spells its chart, each stitched square once per pass', () => {
    const rand = seeded(20261216);
    for (let n = 0; n < 400; n++) {
      const c = randomCase(rand);
      if (c.mask && c.mask.every((m) => m === 1)) continue;
      const plan = planOf(c);
      const seen = expand(plan, c);
      const passes = ['c2c', 'filet', 'granny', 'peyote'].includes(plan.header.kind) ? 1 : c.cellRows;
      for (let i = 0; i < seen.length; i++) expect([n, i, seen[i]]).toEqual([n, i, c.mask?.[i] ? 0 : passes]);
      if (plan.pieces) verifyShapedPlan(plan, { cols: c.cols, rows: c.rows, cells: c.cells }, c.mask ?? new Uint8Array(c.cols * c.rows));
    }
  });

  it('an altered run, shaping or bridge of a shaped plan is refused for what it is', () => {
    const rand = seeded(7);
    const counts = { run: 0, shaping: 0, bridge: 0 };
    for (let n = 0; n < 600; n++) {
      const c = randomCase(rand);
      if (!c.mask || c.mask.every((m) => m === 1)) continue;
      const plan = planOf(c);
      if (!plan.pieces || plan.rows.length === 0) continue;
      const grid = { cols: c.cols, rows: c.rows, cells: c.cells };
      const clone = () => structuredClone(plan);

      const altered = clone();
      const row = altered.rows[Math.floor(rand() * altered.rows.length)]!;
      const run = row.runs[0]!;
      run.key = run.key === 2 ? 3 : 2;
      expect(failureOf(() => verifyShapedPlan(altered, grid, c.mask!))).toBe('contentMismatch');
      counts.run++;

      const shapedRows = plan.rows.map((r, i) => ({ r, i })).filter(({ r, i }) => r.pass === 1 && i > (plan.pieces![r.piece!]!.rowStart ?? 0));
      if (shapedRows.length) {
        const s = clone();
        const target = s.rows[shapedRows[0]!.i]!;
        const words = target.shaping ?? { startDec: 0, startInc: 0, endDec: 0, endInc: 0 };
        target.shaping = { ...words, endInc: words.endInc + plan.header.cellStitches };
        expect(failureOf(() => verifyShapedPlan(s, grid, c.mask!))).toBe('shapingMismatch');
        counts.shaping++;
      }

      const merge = plan.rows.findIndex((r) => r.lead?.kind === 'merge');
      if (merge >= 0) {
        const b = clone();
        const lead = b.rows[merge]!.lead as { bridges: number[] };
        lead.bridges[0]! += plan.header.cellStitches;
        expect(failureOf(() => verifyShapedPlan(b, grid, c.mask!))).toBe('pieceMismatch');
        counts.bridge++;
      }
    }
    expect(counts.run).toBeGreaterThan(50);
    expect(counts.shaping).toBeGreaterThan(20);
    expect(counts.bridge).toBeGreaterThan(3);
  });
});
