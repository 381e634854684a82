/**
 * Joining the reads of several pages of one printed chart: one key for all
 * pages, the overlapping rows or columns that line the pages up, a chain of
 * pages in one direction and their cells stitched together. Pages that
 * cannot be lined up are reported, never a failure.
 */
import type { ChartKeyEntry, ChartReadResult } from '../chart-reader';
import { templateSimilarity } from '../chart-reader/glyphs';

export type JoinDirection = 'rows' | 'cols';

export interface JoinOptions {
  minCellConfidence: number;
  minOverlap: number;
  maxOverlapFraction: number;
  minAgreement: number;
}

export const JOIN_DEFAULTS: Readonly<JoinOptions> = { minCellConfidence: 0.15, minOverlap: 2, maxOverlapFraction: 0.6, minAgreement: 0.92 };

export interface JoinLink { from: number; to: number; direction: JoinDirection; overlap: number; agreement: number; mismatches: number }

export interface JoinedChart {
  cols: number;
  rows: number;
  cells: Int16Array;
  confidence: Float32Array;
  key: ChartKeyEntry[];
  report: {
    direction: JoinDirection | null;
    order: number[];
    links: JoinLink[];
    unplaced: { index: number; reason: string }[];
  };
}

export type PageRead = Pick<ChartReadResult, 'key' | 'cells' | 'confidence'> & { grid: Pick<ChartReadResult['grid'], 'cols' | 'rows'> };

const COLOUR_NEAR = 18;
const SYMBOL_ALIKE = 0.72;

export function sameKeyEntry(a: ChartKeyEntry, b: ChartKeyEntry): boolean {
  if (a.empty || b.empty) return !!a.empty && !!b.empty;
  if (a.color && b.color) {
    const d = Math.hypot(a.color.r - b.color.r, a.color.g - b.color.g, a.color.b - b.color.b);
    if (d < COLOUR_NEAR) return true;
    if (!a.symbolBitmap || !b.symbolBitmap) return false;
  }
  if (a.symbolBitmap && b.symbolBitmap) return templateSimilarity(a.symbolBitmap, b.symbolBitmap) > SYMBOL_ALIKE;
  return false;
}

interface Page { cols: number; rows: number; cells: Int16Array; confidence: Float32Array }

function joinKeys(reads: readonly PageRead[]): { key: ChartKeyEntry[]; pages: Page[] } {
  const key: ChartKeyEntry[] = [];
  const pages = reads.map((read) => {
    const map = read.key.map((entry) => {
      const at = key.findIndex((joined) => sameKeyEntry(joined, entry));
      if (at < 0) {
        key.push({ ...entry });
        return key.length - 1;
      }
      if (key[at]!.count < entry.count) key[at] = { ...entry };
      return at;
    });
    const cells = new Int16Array(read.cells.length);
    for (let i = 0; i < cells.length; i++) {
      const v = read.cells[i]!;
      cells[i] = v >= 0 && v < map.length ? map[v]! : -1;
    }
    return { cols: read.grid.cols, rows: read.grid.rows, cells, confidence: Float32Array.from(read.confidence) };
  });
  return { key, pages };
}

/** Cell (r, c) of a page seen along the direction: "rows" keeps it, "cols" swaps rows and columns. */
function along(page: Page, direction: JoinDirection) {
  const rows = direction === 'rows' ? page.rows : page.cols;
  const width = direction === 'rows' ? page.cols : page.rows;
  const index = direction === 'rows' ? (r: number, c: number) => r * page.cols + c : (r: number, c: number) => c * page.cols + r;
  return { rows, width, index };
}

function findOverlap(a: Page, b: Page, direction: JoinDirection, o: JoinOptions): Omit<JoinLink, 'from' | 'to' | 'direction'> | null {
  const A = along(a, direction), B = along(b, direction);
  if (A.width !== B.width) return null;
  const lim = Math.min(A.rows, B.rows);
  if (lim < o.minOverlap) return null;
  const w = A.width;
  for (let k = Math.min(lim, Math.max(o.minOverlap, Math.floor(lim * o.maxOverlapFraction))); k >= o.minOverlap; k--) {
    let compared = 0, agreeing = 0;
    for (let i = 0; i < k; i++) {
      for (let c = 0; c < w; c++) {
        const ia = A.index(A.rows - k + i, c), ib = B.index(i, c);
        const va = a.cells[ia]!, vb = b.cells[ib]!;
        if (va < 0 || vb < 0 || a.confidence[ia]! < o.minCellConfidence || b.confidence[ib]! < o.minCellConfidence) continue;
        compared++;
        if (va === vb) agreeing++;
      }
    }
    if (compared < o.minOverlap * w * 0.5) continue;
    const agreement = agreeing / compared;
    if (agreement >= o.minAgreement) return { overlap: k, agreement, mismatches: compared - agreeing };
  }
  return null;
}

const score = (l: JoinLink) => l.agreement * l.overlap;

function chainPages(links: JoinLink[], pageCount: number): { order: number[]; used: JoinLink[] } {
  if (!links.length) return { order: [0], used: [] };
  const first = links[0]!;
  const order = [first.from, first.to];
  const used = [first];
  const taken = new Set([first]);
  for (;;) {
    const placed = new Set(order);
    const next = links.find((l) => !taken.has(l) && (
      (l.to === order[0] && !placed.has(l.from)) || (l.from === order[order.length - 1] && !placed.has(l.to))));
    if (!next || order.length >= pageCount) break;
    taken.add(next);
    used.push(next);
    if (next.to === order[0] && !placed.has(next.from)) order.unshift(next.from);
    else order.push(next.to);
  }
  return { order, used };
}

function stitch(pages: Page[], order: number[], used: JoinLink[], direction: JoinDirection) {
  const overlapInto = (prev: number, page: number) => used.find((l) => l.from === prev && l.to === page)?.overlap ?? 0;
  const parts = order.map((p, i) => ({ page: pages[p]!, skip: i === 0 ? 0 : overlapInto(order[i - 1]!, p) }));
  const firstPage = parts[0]!.page;
  if (direction === 'rows') {
    const cols = firstPage.cols;
    const rows = parts.reduce((n, part) => n + part.page.rows - part.skip, 0);
    const cells = new Int16Array(cols * rows), confidence = new Float32Array(cols * rows);
    let at = 0;
    for (const { page, skip } of parts) {
      const from = skip * cols, to = page.rows * cols;
      cells.set(page.cells.subarray(from, to), at);
      confidence.set(page.confidence.subarray(from, to), at);
      at += to - from;
    }
    return { cols, rows, cells, confidence };
  }
  const rows = firstPage.rows;
  const cols = parts.reduce((n, part) => n + part.page.cols - part.skip, 0);
  const cells = new Int16Array(cols * rows), confidence = new Float32Array(cols * rows);
  let left = 0;
  for (const { page, skip } of parts) {
    for (let r = 0; r < rows; r++) {
      const from = r * page.cols + skip, to = (r + 1) * page.cols;
      cells.set(page.cells.subarray(from, to), r * cols + left);
      confidence.set(page.confidence.subarray(from, to), r * cols + left);
    }
    left += page.cols - skip;
  }
  return { cols, rows, cells, confidence };
}

/** Each joined entry's count is the number of joined cells that show it. */
function recount(key: ChartKeyEntry[], cells: Int16Array): void {
  const counts = new Array<number>(key.length).fill(0);
  for (const v of cells) if (v >= 0 && v < key.length) counts[v]!++;
  key.forEach((entry, i) => { entry.count = counts[i]!; });
}

export function joinChartReads(reads: readonly PageRead[], options: Partial<JoinOptions> = {}): JoinedChart {
  if (!reads.length) throw new RangeError('joinChartReads: no reads given');
  const o = { ...JOIN_DEFAULTS, ...options };
  if (reads.length === 1) {
    const only = reads[0]!;
    return {
      cols: only.grid.cols, rows: only.grid.rows, cells: Int16Array.from(only.cells), confidence: Float32Array.from(only.confidence),
      key: only.key.map((e) => ({ ...e })), report: { direction: null, order: [0], links: [], unplaced: [] },
    };
  }
  const { key, pages } = joinKeys(reads);
  const candidates: JoinLink[] = [];
  for (let a = 0; a < pages.length; a++) {
    for (let b = 0; b < pages.length; b++) {
      if (a === b) continue;
      for (const direction of ['rows', 'cols'] as const) {
        const found = findOverlap(pages[a]!, pages[b]!, direction, o);
        if (found) candidates.push({ from: a, to: b, direction, ...found });
      }
    }
  }
  const total = (d: JoinDirection) => candidates.filter((l) => l.direction === d).reduce((s, l) => s + score(l), 0);
  const direction: JoinDirection = total('cols') > total('rows') ? 'cols' : 'rows';
  const links = candidates.filter((l) => l.direction === direction).sort((x, y) => score(y) - score(x));
  const { order, used } = chainPages(links, pages.length);
  const unplaced = pages.map((_, i) => i).filter((i) => !order.includes(i))
    .map((index) => ({ index, reason: `no confident ${direction} overlap found with the pieces already placed` }));
  const joined = stitch(pages, order, used, direction);
  recount(key, joined.cells);
  return { ...joined, key, report: { direction: used.length ? direction : null, order, links: used, unplaced } };
}
