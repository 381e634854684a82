/**
 * Shaped pieces: a chart whose No stitch marks leave an outline, holes or
 * several areas is planned as pieces that start, split, join and end. Every
 * row is checked while it is planned, and the whole plan once more against
 * the chart by `verifyShapedPlan`.
 */
import { letterLabel } from '../core';
import { InstructionVerificationError, invalidOption, type VerificationFailure } from './errors';
import type { Direction, InstructionPiece, InstructionPlan, PieceLead, RowPlan, Run, ShapingWords, Side, Square } from './plan';
import { runsOf, verifyRuns } from './runs';
import type { Wording } from './wording';

export interface Segment {
  lo: number;
  hi: number;
  holes: { lo: number; hi: number }[];
  lane?: number;
  lanes?: number;
}

export interface Divider {
  row: number;
  col: number;
}

export interface RowShape {
  direction: Direction;
  side?: Side;
  knitStitch?: 'knit' | 'purl';
}

export interface ShapedInput {
  grid: { cols: number; rows: number; cells: ArrayLike<number> };
  mask: Uint8Array;
  names?: readonly { name: string; anchor: Square }[];
  /** The pattern maker's name of the garment piece: it names the pieces that start from a foundation. */
  pieceName?: string;
  dividers?: readonly Divider[];
  fromBottom: boolean;
  cellStitches: number;
  cellRows: number;
  shapeOf: (n: number) => RowShape;
  turningChain: number;
  wording: Wording;
  maxCarriedColors?: number;
}

export interface ShapedResult {
  rows: RowPlan[];
  pieces: InstructionPiece[];
  emptyCells: number;
  emptyRows: number[];
  carriedRows: number[];
}

/**
 * A speckled mask can cut a chart into millions of one-square pieces; past
 * this many the written rows would be unusable and the plan too big to hold.
 */
export const MAX_PIECES = 20_000;

const fail = (failure: VerificationFailure, n: number, detail: string, expected?: number, actual?: number): never => {
  throw new InstructionVerificationError(failure, n, detail, expected, actual);
};

// ---------------------------------------------------------------------------
// Comparing a row with the row it is worked on

/** A stretch of one chart row and which of its squares are stitched. */
export interface Profile {
  lo: number;
  hi: number;
  stitched: (col: number) => boolean;
}

const countStitched = (p: Profile, from: number, to: number): number => {
  let n = 0;
  for (let c = Math.max(from, p.lo); c <= Math.min(to, p.hi); c++) if (p.stitched(c)) n++;
  return n;
};

export interface Comparison {
  /** In squares; the callers multiply by the stitches per square. */
  startDec: number;
  startInc: number;
  endDec: number;
  endInc: number;
  /** Stitched squares of the row above holes of the row below: {after (squares before), count}. */
  overGaps: { after: number; count: number }[];
  /** Squares of the row below skipped under holes of this row. */
  gapSkips: number;
}

/**
 * How `cur` stands on `prev`, read in the row's direction: moving out at an
 * end is an increase, moving in a decrease; holes of the row below under
 * stitched squares are worked over.
 */
export function compareRows(prev: Profile, cur: Profile, leftToRight: boolean): Comparison {
  const left = { dec: countStitched(prev, prev.lo, cur.lo - 1), inc: countStitched(cur, cur.lo, prev.lo - 1) };
  const right = { dec: countStitched(prev, cur.hi + 1, prev.hi), inc: countStitched(cur, prev.hi + 1, cur.hi) };
  const [start, end] = leftToRight ? [left, right] : [right, left];
  const overGaps: { after: number; count: number }[] = [];
  let gapSkips = 0;
  let before = 0;
  const lo = Math.max(prev.lo, cur.lo);
  const hi = Math.min(prev.hi, cur.hi);
  // Squares of this row before the overlap, in reading order.
  before = leftToRight ? countStitched(cur, cur.lo, lo - 1) : countStitched(cur, hi + 1, cur.hi);
  let run = 0;
  let runAfter = 0;
  for (let k = 0; k <= hi - lo; k++) {
    const c = leftToRight ? lo + k : hi - k;
    const below = prev.stitched(c);
    const here = cur.stitched(c);
    if (here && !below) {
      if (run === 0) runAfter = before;
      run++;
    } else if (run > 0) {
      overGaps.push({ after: runAfter, count: run });
      run = 0;
    }
    if (!here && below) gapSkips++;
    if (here) before++;
  }
  if (run > 0) overGaps.push({ after: runAfter, count: run });
  return { startDec: start.dec, startInc: start.inc, endDec: end.dec, endInc: end.inc, overGaps, gapSkips };
}

/** The parents of a joining row side by side; the stretches between them are bridged, so they count as made. */
export function bridgedProfile(parts: readonly Profile[]): Profile {
  return {
    lo: Math.min(...parts.map((p) => p.lo)),
    hi: Math.max(...parts.map((p) => p.hi)),
    stitched: (c) => {
      const part = parts.find((p) => c >= p.lo && c <= p.hi);
      return part ? part.stitched(c) : true;
    },
  };
}

const segmentProfile = (s: { lo: number; hi: number; holes: readonly { lo: number; hi: number }[] }): Profile => ({
  lo: s.lo,
  hi: s.hi,
  stitched: (c) => c >= s.lo && c <= s.hi && !s.holes.some((h) => c >= h.lo && c <= h.hi),
});

// ---------------------------------------------------------------------------
// Segments and pieces

interface Node {
  index: number;
  steps: { t: number; seg: Segment }[];
  parents: Node[];
  children: Node[];
  order: number;
}

const overlaps = (a: { lo: number; hi: number }, b: { lo: number; hi: number }): boolean => a.lo <= b.hi && b.lo <= a.hi;
const connects = (a: Segment, b: Segment): boolean =>
  overlaps(a, b) && !(a.lanes !== undefined && b.lanes !== undefined && a.lanes === b.lanes && a.lane !== b.lane);

/** Cuts each worked chart row into segments; t counts worked chart rows from the first. */
export function findSegments(cols: number, rows: number, mask: Uint8Array, dividers: readonly Divider[], fromBottom: boolean): Segment[][] {
  const cuts: Set<number>[] = Array.from({ length: rows }, () => new Set());
  for (const d of dividers) {
    if (!Number.isInteger(d.row) || !Number.isInteger(d.col) || d.row < 1 || d.row > rows || d.col < 1 || d.col > cols - 1) continue;
    cuts[d.row - 1]!.add(d.col);
  }
  const out: Segment[][] = [];
  for (let t = 0; t < rows; t++) {
    const r = fromBottom ? rows - 1 - t : t;
    const segs: Segment[] = [];
    let c = 0;
    while (c < cols) {
      if (mask[r * cols + c]) {
        c++;
        continue;
      }
      const group: Segment[] = [];
      let lo = c;
      while (c < cols && !mask[r * cols + c]) {
        if (c > lo && cuts[t]!.has(c)) {
          group.push({ lo, hi: c - 1, holes: [] });
          lo = c;
        }
        c++;
      }
      group.push({ lo, hi: c - 1, holes: [] });
      if (group.length > 1) group.forEach((s, i) => Object.assign(s, { lane: i, lanes: group.length }));
      segs.push(...group);
    }
    out.push(segs);
  }
  return out;
}

/** The segments of a row (sorted, apart) that overlap `range`, found by binary search. */
function overlapping<T extends { lo: number; hi: number }>(row: readonly T[], range: { lo: number; hi: number }): T[] {
  let a = 0;
  let b = row.length;
  while (a < b) {
    const m = (a + b) >> 1;
    if (row[m]!.hi < range.lo) a = m + 1;
    else b = m;
  }
  const out: T[] = [];
  for (let i = a; i < row.length && row[i]!.lo <= range.hi; i++) out.push(row[i]!);
  return out;
}

const touching = (segs: readonly Segment[]): boolean => segs.some((s, i) => i > 0 && segs[i - 1]!.hi + 1 >= s.lo);

/**
 * Marked squares whose 4-connected area does not reach the chart's edge:
 * holes inside the work, bridged by the rows around them.
 */
export function enclosedHoles(cols: number, rows: number, mask: Uint8Array): Uint8Array {
  const open = new Uint8Array(cols * rows);
  const queue = new Int32Array(cols * rows);
  let head = 0;
  let tail = 0;
  const seed = (i: number) => {
    if (mask[i] && !open[i]) {
      open[i] = 1;
      queue[tail++] = i;
    }
  };
  for (let c = 0; c < cols; c++) {
    seed(c);
    seed((rows - 1) * cols + c);
  }
  for (let r = 0; r < rows; r++) {
    seed(r * cols);
    seed(r * cols + cols - 1);
  }
  while (head < tail) {
    const i = queue[head++]!;
    const r = Math.floor(i / cols);
    const c = i - r * cols;
    if (c > 0) seed(i - 1);
    if (c < cols - 1) seed(i + 1);
    if (r > 0) seed(i - cols);
    if (r < rows - 1) seed(i + cols);
  }
  const enclosed = new Uint8Array(cols * rows);
  for (let i = 0; i < enclosed.length; i++) if (mask[i] && !open[i]) enclosed[i] = 1;
  return enclosed;
}

/**
 * Fuses the segments of a row that only a hole inside the work keeps apart
 * into one segment with holes: the row is worked across, with chains over
 * the hole. Marks that open onto the chart's edge keep their pieces apart.
 */
export function fuseHoles(rowsOfSegs: Segment[][], cols: number, rows: number, mask: Uint8Array, fromBottom: boolean): void {
  const enclosed = enclosedHoles(cols, rows, mask);
  for (let t = 0; t < rowsOfSegs.length; t++) {
    const row = rowsOfSegs[t]!;
    if (row.length < 2) continue;
    const r = fromBottom ? rows - 1 - t : t;
    const out: Segment[] = [];
    let current = row[0]!;
    for (const next of row.slice(1)) {
      if (next.lo > current.hi + 1 && enclosed[r * cols + current.hi + 1]) {
        current = { ...current, hi: next.hi, holes: [...current.holes, { lo: current.hi + 1, hi: next.lo - 1 }, ...next.holes] };
      } else {
        out.push(current);
        current = next;
      }
    }
    out.push(current);
    rowsOfSegs[t] = out;
  }
}

function buildNodes(rowsOfSegs: Segment[][], limit: number): Node[] {
  const nodes: Node[] = [];
  let prev: { lo: number; hi: number; seg: Segment; node: Node }[] = [];
  for (let t = 0; t < rowsOfSegs.length; t++) {
    const row = rowsOfSegs[t]!;
    const cur: { lo: number; hi: number; seg: Segment; node: Node }[] = [];
    for (const seg of row) {
      const below = overlapping(prev, seg).filter((p) => connects(p.seg, seg));
      if (below.length === 1 && overlapping(row, below[0]!.seg).filter((s) => connects(below[0]!.seg, s)).length === 1) {
        below[0]!.node.steps.push({ t, seg });
        cur.push({ lo: seg.lo, hi: seg.hi, seg, node: below[0]!.node });
        continue;
      }
      const node: Node = { index: -1, steps: [{ t, seg }], parents: below.map((b) => b.node), children: [], order: -1 };
      for (const b of below) b.node.children.push(node);
      nodes.push(node);
      if (nodes.length > limit) throw invalidOption(`This chart falls apart into more than ${limit} pieces; written rows are made for at most ${limit}.`);
      cur.push({ lo: seg.lo, hi: seg.hi, seg, node });
    }
    prev = cur;
  }
  return nodes;
}

// ---------------------------------------------------------------------------
// Planning

export function planShapedPieces(input: ShapedInput): ShapedResult | null {
  const { grid, mask, cellStitches: cs, cellRows, wording } = input;
  const { cols, rows, cells } = grid;
  const segs = findSegments(cols, rows, mask, input.dividers ?? [], input.fromBottom);
  if (cellRows === 1) fuseHoles(segs, cols, rows, mask, input.fromBottom);
  const nodes = buildNodes(segs, MAX_PIECES);
  if (nodes.length === 0) return null;
  const chartRowOf = (t: number) => (input.fromBottom ? rows - 1 - t : t);
  // Row 1 is the first chart row with stitches: rows wholly marked before it are not worked.
  const firstWorked = segs.findIndex((row) => row.length > 0);
  const rowNumber = (t: number, pass: number) => (t - firstWorked) * cellRows + pass;

  // Depth-first order.
  const startKey = (n: Node) => {
    const { t, seg } = n.steps[0]!;
    const ltr = input.shapeOf(rowNumber(t, 1)).direction === 'leftToRight';
    return [t, ltr ? seg.lo : -seg.hi];
  };
  const byStart = (a: Node, b: Node) => {
    const ka = startKey(a);
    const kb = startKey(b);
    return ka[0]! - kb[0]! || ka[1]! - kb[1]!;
  };
  const order: Node[] = [];
  const placed = new Set<Node>();
  const visit = (n: Node) => {
    n.order = order.length;
    order.push(n);
    placed.add(n);
    for (const child of [...n.children].sort(byStart)) if (!placed.has(child) && child.parents.every((p) => placed.has(p))) visit(child);
  };
  // Iterative guard against deep trees is unnecessary: depth is bounded by the chart's rows (≤ 2000).
  for (const root of nodes.filter((n) => n.parents.length === 0).sort(byStart)) visit(root);
  for (const n of nodes) n.index = n.order;
  for (const n of nodes) n.children.sort((a, b) => a.order - b.order);

  // Names.
  const roots = order.filter((n) => n.parents.length === 0);
  const rootNumber = new Map(roots.map((r, i) => [r, i + 1]));
  const used = new Map<string, number>();
  const names = order.map((n) => {
    let base: string;
    if (n.parents.length === 0 && input.pieceName) base = input.pieceName;
    else if (n.parents.length === 0) base = roots.length === 1 ? wording.msg('pieceMain') : wording.msg('pieceNumbered', { n: rootNumber.get(n)! });
    else if (n.parents.length > 1) base = wording.msg('pieceJoined');
    else {
      const siblings = [...n.parents[0]!.children].sort((a, b) => a.steps[0]!.seg.lo - b.steps[0]!.seg.lo);
      const k = siblings.indexOf(n);
      if (siblings.length === 1) base = wording.msg('pieceNumbered', { n: n.order + 1 });
      else if (k === 0) base = wording.msg('pieceLeft');
      else if (k === siblings.length - 1) base = wording.msg('pieceRight');
      else if (siblings.length === 3) base = wording.msg('pieceMiddle');
      else base = wording.msg('pieceMiddleNumbered', { n: k });
    }
    let mark: { name: string; anchor: Square } | null = null;
    for (const m of input.names ?? []) {
      const inside = n.steps.some(({ t, seg }) => chartRowOf(t) === m.anchor.row && m.anchor.col >= seg.lo && m.anchor.col <= seg.hi);
      if (inside) mark = m;
    }
    const seen = used.get(base) ?? 0;
    used.set(base, seen + 1);
    const defaultName = seen === 0 ? base : wording.msg('pieceRepeat', { name: base, n: seen + 1 });
    return { defaultName, mark };
  });
  const finalNames: string[] = [];
  const taken = new Map<string, number>();
  for (const { defaultName, mark } of names) {
    const name = mark ? mark.name : defaultName;
    const seen = taken.get(name) ?? 0;
    taken.set(name, seen + 1);
    finalNames.push(seen === 0 ? name : wording.msg('pieceRepeat', { name, n: seen + 1 }));
  }

  const out: RowPlan[] = [];
  const pieces: InstructionPiece[] = [];
  const buf = new Uint16Array(cols);
  let emptyCells = 0;
  const emptyRows = new Set<number>();
  const carriedRows = new Set<number>();
  const lastRowOf = new Map<Node, RowPlan>();

  for (const node of order) {
    const rowStart = out.length;
    let prevRow: RowPlan | null = null;
    let prevSeg: Segment | null = null;
    for (let si = 0; si < node.steps.length; si++) {
      const { t, seg } = node.steps[si]!;
      const chartRow = chartRowOf(t);
      for (let pass = 1; pass <= cellRows; pass++) {
        const n = rowNumber(t, pass);
        const shape = input.shapeOf(n);
        const ltr = shape.direction === 'leftToRight';
        // Read the segment part by part from its start edge.
        const parts: { lo: number; hi: number }[] = [];
        let at = seg.lo;
        for (const h of seg.holes) {
          parts.push({ lo: at, hi: h.lo - 1 });
          at = h.hi + 1;
        }
        parts.push({ lo: at, hi: seg.hi });
        if (!ltr) parts.reverse();
        const runs: Run[] = [];
        const gaps: { at: number; count: number }[] = [];
        let stitchedSquares = 0;
        parts.forEach((p, k) => {
          if (k > 0) {
            const prevPart = parts[k - 1]!;
            const width = ltr ? p.lo - prevPart.hi - 1 : prevPart.lo - p.hi - 1;
            gaps.push({ at: runs.length, count: width * cs });
          }
          const len = p.hi - p.lo + 1;
          let rowBlanks = 0;
          for (let k2 = 0; k2 < len; k2++) {
            const v = cells[chartRow * cols + (ltr ? p.lo + k2 : p.hi - k2)]!;
            buf[k2] = v;
            if (v === 0) rowBlanks++;
          }
          if (pass === 1 && rowBlanks > 0) {
            emptyCells += rowBlanks;
            emptyRows.add(n);
          }
          const partRuns = runsOf(buf, len, cs);
          verifyRuns(n, partRuns, buf, len, cs, len * cs);
          runs.push(...partRuns);
          stitchedSquares += len;
        });
        const total = runs.reduce((s, r) => s + r.count, 0);
        if (total !== stitchedSquares * cs) fail('totalMismatch', n, `row ${n} of piece ${node.order}: runs ${total} ≠ unmarked squares ${stitchedSquares * cs}`);
        const row: RowPlan = {
          number: n,
          direction: shape.direction,
          startEdge: ltr ? 'left' : 'right',
          first: { row: chartRow, col: ltr ? seg.lo : seg.hi },
          last: { row: chartRow, col: ltr ? seg.hi : seg.lo },
          runs,
          total,
          expectedTotal: stitchedSquares * cs,
          verified: true,
          chartRow,
          pass,
          piece: node.order,
        };
        if (shape.side) row.side = shape.side;
        if (shape.knitStitch) row.knitStitch = shape.knitStitch;
        if (gaps.length) row.gaps = gaps;
        if (input.maxCarriedColors !== undefined) {
          const seen = new Set<number>();
          for (const r of runs) if (r.key > 0) seen.add(r.key);
          if (seen.size > input.maxCarriedColors) carriedRows.add(n);
        }
        const cur = segmentProfile(seg);
        if (si === 0 && pass === 1) {
          planLead(row, node, seg, cur, ltr);
        } else if (pass === 1 && prevSeg) {
          const cmp = compareRows(segmentProfile(prevSeg), cur, ltr);
          applyShaping(row, cmp, cs);
          const x = prevRow!.total - (cmp.startDec + cmp.endDec) * cs + (cmp.startInc + cmp.endInc) * cs + sumOver(cmp) * cs - cmp.gapSkips * cs;
          if (x !== row.total) fail('shapingMismatch', n, `row ${n}: previous ${prevRow!.total} and the shaping words give ${x}, the row has ${row.total}`, row.total, x);
        } else if (prevRow && prevRow.total !== row.total) {
          fail('shapingMismatch', n, `row ${n}: previous ${prevRow.total} and the shaping words give ${prevRow.total}, the row has ${row.total}`, row.total, prevRow.total);
        }
        out.push(row);
        prevRow = row;
      }
      prevSeg = seg;
    }
    const last = out[out.length - 1]!;
    lastRowOf.set(node, last);
    const next = order[node.order + 1];
    if (node.children.length === 0) last.end = 'fastenOff';
    else if (!(next && next.parents.length === 1 && next.parents[0] === node)) last.end = 'hold';
    const nodeRows = out.slice(rowStart);
    const mark = names[node.order]!.mark;
    const firstStep = node.steps[0]!;
    pieces.push({
      index: node.order,
      tag: letterLabel(node.order),
      name: finalNames[node.order]!,
      defaultName: names[node.order]!.defaultName,
      named: mark !== null,
      anchor: mark ? { ...mark.anchor } : { row: chartRowOf(firstStep.t), col: firstStep.seg.lo },
      fromRow: nodeRows[0]!.number,
      toRow: last.number,
      firstTotal: nodeRows[0]!.total,
      lastTotal: last.total,
      stitches: nodeRows.reduce((s, r) => s + r.total, 0),
      parents: node.parents.map((p) => p.order),
      children: node.children.map((c) => c.order),
      rowStart,
      rowEnd: out.length - 1,
      spans: node.steps.map(({ t, seg }) => ({ chartRow: chartRowOf(t), lo: seg.lo, hi: seg.hi })),
    });
  }

  function planLead(row: RowPlan, node: Node, seg: Segment, cur: Profile, ltr: boolean) {
    const n = row.number;
    const belowRow = n - 1;
    if (node.parents.length === 0) {
      row.lead = { kind: 'foundation', stitches: row.total, chains: row.total + input.turningChain };
      return;
    }
    const lastSegOf = (p: Node) => p.steps[p.steps.length - 1]!.seg;
    if (node.parents.length > 1) {
      const parents = [...node.parents].sort((a, b) => (ltr ? lastSegOf(a).lo - lastSegOf(b).lo : lastSegOf(b).hi - lastSegOf(a).hi));
      const bridges: number[] = [];
      for (let k = 1; k < parents.length; k++) {
        const a = lastSegOf(parents[k - 1]!);
        const b = lastSegOf(parents[k]!);
        bridges.push((ltr ? b.lo - a.hi - 1 : a.lo - b.hi - 1) * cs);
      }
      const cmp = compareRows(bridgedProfile(parents.map((p) => segmentProfile(lastSegOf(p)))), cur, ltr);
      applyShaping(row, cmp, cs);
      row.lead = { kind: 'merge', parents: parents.map((p) => p.order), bridges, belowRow, key: row.runs[0]!.key };
      const parentTotals = parents.reduce((s, p) => s + lastRowOf.get(p)!.total, 0);
      const x =
        parentTotals +
        bridges.reduce((s, b) => s + b, 0) -
        (cmp.startDec + cmp.endDec) * cs +
        (cmp.startInc + cmp.endInc) * cs +
        sumOver(cmp) * cs -
        cmp.gapSkips * cs;
      const holes = seg.holes.reduce((s, h) => s + h.hi - h.lo + 1, 0);
      const width = (seg.hi - seg.lo + 1 - holes) * cs;
      if (x !== row.total || width !== row.total) fail('pieceMismatch', n, `row ${n}: the pieces and the gaps give ${x}, the joining row has ${row.total}`, row.total, x);
      return;
    }
    const parent = node.parents[0]!;
    const P = lastSegOf(parent);
    const prof = segmentProfile(P);
    const siblings = parent.children;
    const k = siblings.indexOf(node);
    const later = siblings.slice(k + 1);
    const pStart = ltr ? P.lo : P.hi;
    const pos = (c: number) => (ltr ? c - pStart : pStart - c);
    const startOf = (s: Segment) => (ltr ? s.lo : s.hi);
    const endOf = (s: Segment) => (ltr ? s.hi : s.lo);
    const stitchedBetween = (a: number, b: number) => (a <= b ? countStitched(prof, Math.min(a, b), Math.max(a, b)) : 0);
    const rangeInReading = (fromPos: number, toPos: number) => {
      if (toPos < fromPos) return 0;
      const a = ltr ? pStart + fromPos : pStart - toPos;
      const b = ltr ? pStart + toPos : pStart - fromPos;
      return stitchedBetween(Math.max(a, P.lo), Math.min(b, P.hi));
    };
    const pWidth = pos(endOf(P));
    const cmp = compareRows(prof, cur, ltr);
    const ownEnd = pos(endOf(seg));
    const leave = later.length > 0 ? rangeInReading(ownEnd + 1, pWidth) : 0;
    const overlapStitched = rangeInReading(Math.max(0, pos(startOf(seg))), Math.min(pWidth, ownEnd));
    let coveredBefore = 0;
    const isContinue = k === 0 && node.order === parent.order + 1;
    if (isContinue) {
      row.lead = { kind: 'continue', from: parent.order };
    } else {
      const after = k > 0 ? siblings[k - 1]! : null;
      const afterEnd = after ? pos(endOf(after.steps[0]!.seg)) : -1;
      if (pos(startOf(seg)) <= afterEnd) fail('pieceMismatch', row.number, `row ${row.number}: this piece starts before the one it follows ends`);
      coveredBefore = rangeInReading(0, afterEnd);
      const skip = rangeInReading(afterEnd + 1, pos(startOf(seg)) - 1) * cs;
      row.lead = { kind: 'join', from: parent.order, after: after ? after.order : null, skip, belowRow, key: row.runs[0]!.key };
      cmp.startDec = 0;
      cmp.startInc = 0;
    }
    if (later.length > 0 && leave > 0) {
      row.divide = { leave: leave * cs, later: later.map((l) => l.order) };
      cmp.endDec = 0;
    } else if (later.length > 0) {
      cmp.endDec = 0;
    }
    applyShaping(row, cmp, cs);
    const skipSquares = row.lead.kind === 'join' ? row.lead.skip / cs : cmp.startDec;
    const cover = (coveredBefore + skipSquares + overlapStitched + leave + cmp.endDec) * cs;
    const w = lastRowOf.get(parent)!.total;
    const word = row.lead.kind === 'join' ? 'join' : 'split';
    if (cover !== w) fail('pieceMismatch', row.number, `row ${row.number}: the ${word} words cover ${cover} of ${w} sts`, w, cover);
    const x = overlapStitched * cs + (cmp.startInc + cmp.endInc) * cs + sumOver(cmp) * cs - cmp.gapSkips * cs;
    if (x !== row.total) fail('shapingMismatch', row.number, `row ${row.number}: the split leaves ${x}, the row has ${row.total}`, row.total, x);
  }

  const unmarked = mask.reduce((s, m) => s + (m ? 0 : 1), 0);
  const sum = out.reduce((s, r) => s + r.total, 0);
  if (sum !== unmarked * cs * cellRows) fail('pieceMismatch', out[out.length - 1]!.number, 'the rows do not add up to the unmarked squares', unmarked * cs * cellRows, sum);
  return { rows: out, pieces, emptyCells, emptyRows: [...emptyRows].sort((a, b) => a - b), carriedRows: [...carriedRows].sort((a, b) => a - b) };
}

const sumOver = (cmp: Comparison): number => cmp.overGaps.reduce((s, g) => s + g.count, 0);

function applyShaping(row: RowPlan, cmp: Comparison, cs: number): void {
  const shaping: ShapingWords = { startDec: cmp.startDec * cs, startInc: cmp.startInc * cs, endDec: cmp.endDec * cs, endInc: cmp.endInc * cs };
  if (shaping.startDec || shaping.startInc || shaping.endDec || shaping.endInc) row.shaping = shaping;
  else delete row.shaping;
  if (cmp.overGaps.length) row.overGaps = cmp.overGaps.map((g) => ({ after: g.after * cs, count: g.count * cs }));
}

// ---------------------------------------------------------------------------
// The whole-plan check

/** Walks every row of a shaped plan over the chart; raises on the first thing that does not add up. */
export function verifyShapedPlan(plan: InstructionPlan, grid: { cols: number; rows: number; cells: ArrayLike<number> }, mask: Uint8Array): void {
  const { cols, cells } = grid;
  const cs = plan.header.cellStitches;
  const marked = (r: number, c: number) => mask[r * cols + c] === 1;
  const profileOfRow = (row: RowPlan): Profile => {
    const r = row.first.row;
    return { lo: Math.min(row.first.col, row.last.col), hi: Math.max(row.first.col, row.last.col), stitched: (c) => !marked(r, c) };
  };
  for (const row of plan.rows) {
    const n = row.number;
    const r = row.first.row;
    if (row.last.row !== r) fail('contentMismatch', n, `row ${n}: the row leaves its chart row`);
    const step = row.last.col >= row.first.col ? 1 : -1;
    const length = Math.abs(row.last.col - row.first.col) + 1;
    let k = 0;
    const gapsAt = new Map<number, number[]>();
    for (const g of row.gaps ?? []) gapsAt.set(g.at, [...(gapsAt.get(g.at) ?? []), g.count]);
    let sum = 0;
    const walkGaps = (i: number) => {
      for (const count of gapsAt.get(i) ?? []) {
        for (let s = 0; s < count / cs; s++, k++) {
          if (k >= length || !marked(r, row.first.col + k * step)) fail('contentMismatch', n, `row ${n}: a gap is printed over a square that is stitched`);
        }
      }
    };
    row.runs.forEach((run, i) => {
      walkGaps(i);
      if (!Number.isInteger(run.count) || run.count < 1 || run.count % cs !== 0) fail('malformedRun', n, `row ${n}: run ${i} has count ${run.count}`);
      for (let s = 0; s < run.count / cs; s++, k++) {
        if (k >= length) fail('totalMismatch', n, `row ${n}: runs run past the row`);
        const c = row.first.col + k * step;
        if (marked(r, c)) fail('contentMismatch', n, `row ${n}: a run covers a No stitch square`);
        if (cells[r * cols + c] !== run.key) fail('contentMismatch', n, `row ${n}: colour at column ${c}`, run.key, cells[r * cols + c]);
      }
      sum += run.count;
    });
    walkGaps(row.runs.length);
    if (k !== length) fail('totalMismatch', n, `row ${n}: runs stop before the end of the row`);
    const p = profileOfRow(row);
    const unmarked = countStitched(p, p.lo, p.hi) * cs;
    if (sum !== row.total || sum !== unmarked) fail('totalMismatch', n, `row ${n}: total`, unmarked, sum);
  }
  for (const piece of plan.pieces ?? []) {
    for (let i = piece.rowStart + 1; i <= piece.rowEnd; i++) {
      const prev = plan.rows[i - 1]!;
      const row = plan.rows[i]!;
      const n = row.number;
      const ltr = row.direction === 'leftToRight';
      const cmp = row.pass > 1 ? null : compareRows(profileOfRow(prev), profileOfRow(row), ltr);
      const want = cmp ? { startDec: cmp.startDec * cs, startInc: cmp.startInc * cs, endDec: cmp.endDec * cs, endInc: cmp.endInc * cs } : null;
      const printed = row.shaping ?? { startDec: 0, startInc: 0, endDec: 0, endInc: 0 };
      const expected = want ?? { startDec: 0, startInc: 0, endDec: 0, endInc: 0 };
      if (
        printed.startDec !== expected.startDec ||
        printed.startInc !== expected.startInc ||
        printed.endDec !== expected.endDec ||
        printed.endInc !== expected.endInc
      )
        fail('shapingMismatch', n, `row ${n}: printed shaping does not match the chart`);
      const over = (row.overGaps ?? []).reduce((s, g) => s + g.count, 0);
      const x = prev.total - printed.startDec - printed.endDec + printed.startInc + printed.endInc + over - (cmp ? cmp.gapSkips * cs : 0);
      if (x !== row.total) fail('shapingMismatch', n, `row ${n}: shaping words give ${x}`, row.total, x);
    }
    verifyLead(plan, piece, profileOfRow, cs);
  }
}

function verifyLead(plan: InstructionPlan, piece: InstructionPiece, profileOfRow: (row: RowPlan) => Profile, cs: number): void {
  const row = plan.rows[piece.rowStart]!;
  const lead = row.lead as PieceLead | undefined;
  const n = row.number;
  if (!lead) fail('pieceMismatch', n, `row ${n}: a piece starts without saying how`);
  const ltr = row.direction === 'leftToRight';
  const pieces = plan.pieces!;
  const lastRow = (index: number) => plan.rows[pieces[index]!.rowEnd]!;
  const shaping = row.shaping ?? { startDec: 0, startInc: 0, endDec: 0, endInc: 0 };
  if (lead!.kind === 'foundation') {
    if (lead!.stitches !== row.total) fail('pieceMismatch', n, `row ${n}: the foundation does not make the row's stitches`);
    return;
  }
  if (lead!.kind === 'merge') {
    const parents = lead!.parents.map(lastRow);
    const bridges = parents.slice(1).map((b, k) => {
      const a = profileOfRow(parents[k]!);
      const pb = profileOfRow(b);
      return (ltr ? pb.lo - a.hi - 1 : a.lo - pb.hi - 1) * cs;
    });
    if (bridges.length !== lead!.bridges.length || bridges.some((b, k) => b !== lead!.bridges[k])) fail('pieceMismatch', n, `row ${n}: join gaps`);
    const over = (row.overGaps ?? []).reduce((s, g) => s + g.count, 0);
    const cmp = compareRows(bridgedProfile(parents.map(profileOfRow)), profileOfRow(row), ltr);
    const x =
      parents.reduce((s, p) => s + p.total, 0) +
      bridges.reduce((s, b) => s + b, 0) -
      shaping.startDec -
      shaping.endDec +
      shaping.startInc +
      shaping.endInc +
      over -
      cmp.gapSkips * cs;
    if (x !== row.total) fail('pieceMismatch', n, `row ${n}: the joined pieces give ${x}`, row.total, x);
    return;
  }
  const parentRow = lastRow(lead!.from);
  const P = profileOfRow(parentRow);
  const C = profileOfRow(row);
  const pStart = ltr ? P.lo : P.hi;
  const stitchedFromTo = (a: number, b: number) => {
    let k = 0;
    for (let c = Math.max(P.lo, Math.min(a, b)); c <= Math.min(P.hi, Math.max(a, b)); c++) if (P.stitched(c)) k++;
    return k;
  };
  const cStart = ltr ? C.lo : C.hi;
  const cEnd = ltr ? C.hi : C.lo;
  const step = ltr ? 1 : -1;
  if (row.divide) {
    const beyond = ltr ? stitchedFromTo(cEnd + 1, P.hi) : stitchedFromTo(P.lo, cEnd - 1);
    const left = (ltr ? cEnd < P.hi : cEnd > P.lo) ? beyond * cs : 0;
    if (left !== row.divide.leave) fail('pieceMismatch', n, `row ${n}: stitches left`, left, row.divide.leave);
  }
  if (lead!.kind === 'continue') {
    const before = (ltr ? cStart > pStart : cStart < pStart) ? stitchedFromTo(pStart, cStart - step) * cs : 0;
    if (shaping.startDec !== before) fail('pieceMismatch', n, `row ${n}: where the first piece starts`, before, shaping.startDec);
    return;
  }
  const after = lead!.after === null ? null : plan.rows[pieces[lead!.after]!.rowStart]!;
  const from = after ? (ltr ? Math.max(after.first.col, after.last.col) + 1 : Math.min(after.first.col, after.last.col) - 1) : pStart;
  const skip = (ltr ? cStart > from : cStart < from) ? stitchedFromTo(from, cStart - step) * cs : 0;
  if (skip !== lead!.skip) fail('pieceMismatch', n, `row ${n}: stitches skipped before the join`, skip, lead!.skip);
}

/** Colour carry and blanks are reported like a rectangular plan's. */
export type { ShapingWords };
