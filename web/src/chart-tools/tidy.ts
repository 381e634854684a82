/**
 * Tidy rows and colors: merges specks, retires and merges colours, smooths
 * short runs in worked lines and marks the places where a change joined or
 * cut a shape. A pure function of the cells and the palette.
 */
import { deltaE2000, rgbToLab, type Lab } from '../core/color';
import type { Rgb } from '../core/model';
import { forEachNeighbour, labelPatches, workedLines, type OffsetLayout, type StartCorner } from './grid-patches';
import type { TidySettings } from './tidy-settings';

export interface TidyColor {
  key: number;
  rgb: Rgb;
  order?: number;
  yardsPerSkein?: number;
}

export interface TidyRequest {
  id: number;
  cols: number;
  rows: number;
  cells: Uint16Array;
  palette: readonly TidyColor[];
  settings: TidySettings;
  yardsPerCell?: number;
  wastePercent?: number;
  locked?: Uint8Array | null;
  scoped?: boolean;
  craft?: string;
  startCorner?: StartCorner;
  offset?: OffsetLayout | null;
  backgroundKey?: number | null;
  keepColorKeys?: readonly number[];
}

export interface CraftCounts {
  colorChanges: boolean;
  bobbins: boolean;
  ends: 'perPatch' | 'perColor' | 'none';
  onTheirOwn: boolean;
}

export interface ChartMetrics {
  stitched: number;
  colors: number;
  runs: number;
  runsOfOne: number;
  runsOfTwo: number;
  joins: number;
  workedRows: number;
  joinsPerRow: number;
  shape: 'rows' | 'diagonals';
  areas: number;
  bobbinsMax: number;
  endsToWeaveIn: number | null;
  counts: CraftCounts | null;
}

export interface TidyPlace {
  cells: number[];
  col: number;
  row: number;
  cols: number;
  rows: number;
  kind: 'weld' | 'split';
}

export type ColorPassSkipped = null | 'scoped' | 'noSwatch' | 'noSkeinSizes';

export interface TidyResult {
  id: number;
  indices: Uint32Array;
  before: Uint16Array;
  after: Uint16Array;
  cellsTidied: number;
  cellsRecolored: number;
  places: TidyPlace[];
  flagged: number;
  retirements: { key: number; into: number; cells: number; yards: number; skeinFraction: number; deltaE: number }[];
  merges: { key: number; into: number; deltaE: number; cells: number }[];
  colorPassSkipped: ColorPassSkipped;
  metricsBefore: ChartMetrics;
  metricsAfter: ChartMetrics;
  hitBudget: boolean;
  ms: number;
}

const PROFILES: readonly [readonly string[], CraftCounts][] = [
  [['c2c', 'graphghan', 'tunisian', 'knitIntarsia'], { colorChanges: true, bobbins: true, ends: 'perPatch', onTheirOwn: false }],
  [['tapestry', 'knitStranded'], { colorChanges: true, bobbins: false, ends: 'perColor', onTheirOwn: false }],
  [['beadLoom', 'beadPeyote', 'beadBrick', 'weaving', 'grannyPixel'], { colorChanges: true, bobbins: false, ends: 'none', onTheirOwn: false }],
  [['mosaicOverlay', 'mosaicInset', 'filet'], { colorChanges: false, bobbins: false, ends: 'none', onTheirOwn: false }],
  [['crossStitch', 'diamondPainting'], { colorChanges: false, bobbins: false, ends: 'none', onTheirOwn: true }],
];

export function craftCounts(craft: string | undefined): CraftCounts | null {
  const hit = PROFILES.find(([crafts]) => craft !== undefined && crafts.includes(craft));
  return hit ? { ...hit[1] } : null;
}

export const shapeOf = (craft: string | undefined): 'rows' | 'diagonals' => (craft === 'c2c' ? 'diagonals' : 'rows');

export function chartMetrics(cells: ArrayLike<number>, cols: number, rows: number, craft?: string, startCorner?: StartCorner, offset?: OffsetLayout | null): ChartMetrics {
  const shape = shapeOf(craft);
  const { order, starts } = workedLines(cols, rows, shape, startCorner);
  const { labels, count: areas } = labelPatches(cells, cols, rows, offset ?? null);
  let stitched = 0;
  let runs = 0;
  let runsOfOne = 0;
  let runsOfTwo = 0;
  let joins = 0;
  let workedRows = 0;
  let bobbinsMax = 0;
  const used = new Set<number>();
  const seen = new Set<number>();
  for (let l = 0; l + 1 < starts.length; l++) {
    let lineRuns = 0;
    let runKey = 0;
    let runLength = 0;
    seen.clear();
    const close = () => {
      if (!runKey) return;
      lineRuns++;
      if (runLength === 1) runsOfOne++;
      else if (runLength === 2) runsOfTwo++;
    };
    for (let p = starts[l]!; p < starts[l + 1]!; p++) {
      const i = order[p]!;
      const k = cells[i]!;
      if (k) {
        stitched++;
        used.add(k);
        seen.add(labels[i]!);
      }
      if (k === runKey && k) {
        runLength++;
        continue;
      }
      close();
      runKey = k;
      runLength = 1;
    }
    close();
    if (lineRuns) {
      workedRows++;
      runs += lineRuns;
      joins += lineRuns - 1;
    }
    if (seen.size > bobbinsMax) bobbinsMax = seen.size;
  }
  const counts = craftCounts(craft);
  const endsToWeaveIn = counts?.ends === 'perPatch' ? 2 * areas : counts?.ends === 'perColor' ? 2 * used.size : null;
  return {
    stitched, colors: used.size, runs, runsOfOne, runsOfTwo, joins, workedRows, joinsPerRow: workedRows ? joins / workedRows : 0,
    shape, areas, bobbinsMax, endsToWeaveIn, counts,
  };
}

const CLOCKWISE: readonly (readonly [number, number])[] = [[-1, -1], [-1, 0], [-1, 1], [0, 1], [1, 1], [1, 0], [1, -1], [0, -1]];

/** Whether smoothing must leave a cell: empty, too few same-key neighbours, or same-key neighbours not in one arc. */
export function protectedCell(cells: ArrayLike<number>, cols: number, rows: number, i: number, minNeighbours: number): boolean {
  const key = cells[i]!;
  if (!key) return true;
  const r = (i / cols) | 0;
  const c = i - r * cols;
  let same = 0;
  let arcs = 0;
  let first = false;
  let prev = false;
  for (let k = 0; k < 8; k++) {
    const [dr, dc] = CLOCKWISE[k]!;
    const rr = r + dr;
    const cc = c + dc;
    const on = rr >= 0 && cc >= 0 && rr < rows && cc < cols && cells[rr * cols + cc] === key;
    if (on) same++;
    if (k === 0) first = on;
    else if (on && !prev) arcs++;
    prev = on;
  }
  if (first && !prev) arcs++;
  if (same === 8) arcs = 1;
  return same <= minNeighbours || arcs !== 1;
}

interface Ctx {
  req: TidyRequest;
  n: number;
  labs: Map<number, Lab>;
  order: Map<number, number>;
}

function diff(ctx: Ctx, a: number, b: number): number {
  const la = ctx.labs.get(a);
  const lb = ctx.labs.get(b);
  return la && lb ? deltaE2000(la, lb) : Infinity;
}

function checkRequest(req: TidyRequest): void {
  const { cols, rows, cells, locked } = req;
  if (!Number.isInteger(cols) || !Number.isInteger(rows) || cols < 1 || rows < 1 || !cells || cells.length !== cols * rows) {
    throw new RangeError(`tidy: ${cells?.length ?? 0} cells do not fill a ${cols} × ${rows} grid.`);
  }
  if (locked && locked.length !== cols * rows) throw new RangeError(`tidy: the lock mask has ${locked.length} bytes for a ${cols} × ${rows} grid.`);
}

function counts(cells: Uint16Array): Map<number, number> {
  const m = new Map<number, number>();
  for (let i = 0; i < cells.length; i++) if (cells[i]) m.set(cells[i]!, (m.get(cells[i]!) ?? 0) + 1);
  return m;
}

/** The tidy computation as stages; each `yield` is a point where a caller could pause. */
export function* tidySteps(req: TidyRequest): Generator<string, TidyResult, void> {
  const t0 = Date.now();
  checkRequest(req);
  const { cols, rows, settings } = req;
  const n = cols * rows;
  const start = req.cells;
  const work = Uint16Array.from(start);
  const ctx: Ctx = { req, n, labs: new Map(), order: new Map() };
  for (const e of req.palette) {
    ctx.labs.set(e.key, rgbToLab(e.rgb));
    ctx.order.set(e.key, typeof e.order === 'number' ? e.order : e.key);
  }
  const metricsBefore = chartMetrics(start, cols, rows, req.craft, req.startCorner, req.offset);
  const frozen = new Set<number>();
  if (req.backgroundKey) frozen.add(req.backgroundKey);
  const frozenForColors = new Set([...frozen, ...(req.keepColorKeys ?? [])]);
  const locked = req.locked ?? null;

  speckPass(ctx, start, work, frozen, locked);
  yield 'specks';

  const recolored = new Uint8Array(n);
  let colorPassSkipped: ColorPassSkipped = null;
  const retirements: TidyResult['retirements'] = [];
  const merges: TidyResult['merges'] = [];
  if (req.scoped || locked) colorPassSkipped = 'scoped';
  else if (!(typeof req.yardsPerCell === 'number' && req.yardsPerCell > 0)) colorPassSkipped = 'noSwatch';
  else if (!req.palette.some((e) => typeof e.yardsPerSkein === 'number' && e.yardsPerSkein > 0)) colorPassSkipped = 'noSkeinSizes';
  else retire(ctx, work, frozenForColors, recolored, retirements);
  if (!req.scoped && !locked && settings.mergeDeltaE > 0) merge(ctx, work, frozenForColors, recolored, merges);
  yield 'colors';

  const hitBudget = smooth(ctx, work, frozen, locked, metricsBefore.stitched);
  yield 'smoothing';

  const indices: number[] = [];
  let cellsTidied = 0;
  let cellsRecolored = 0;
  const tidied: number[] = [];
  for (let i = 0; i < n; i++) {
    if (work[i] === start[i]) continue;
    indices.push(i);
    if (recolored[i]) cellsRecolored++;
    else {
      cellsTidied++;
      tidied.push(i);
    }
  }
  const flags = new Map<number, 'weld' | 'split'>();
  for (let b = 0; b < tidied.length; b += 4096) {
    for (const i of tidied.slice(b, b + 4096)) {
      const kind = flagOf(start, cols, rows, i, work[i]!, settings.flagRadius);
      if (kind) flags.set(i, kind);
    }
    yield 'flags';
  }
  const places = groupPlaces(flags, cols, settings.placeRadius);
  const idx = Uint32Array.from(indices);
  const before = new Uint16Array(idx.length);
  const after = new Uint16Array(idx.length);
  idx.forEach((i, k) => {
    before[k] = start[i]!;
    after[k] = work[i]!;
  });
  return {
    id: req.id, indices: idx, before, after, cellsTidied, cellsRecolored, places, flagged: flags.size, retirements, merges, colorPassSkipped,
    metricsBefore, metricsAfter: chartMetrics(work, cols, rows, req.craft, req.startCorner, req.offset), hitBudget, ms: Date.now() - t0,
  };
}

export function tidy(req: TidyRequest): TidyResult {
  const steps = tidySteps(req);
  for (;;) {
    const next = steps.next();
    if (next.done) return next.value;
  }
}

function speckPass(ctx: Ctx, start: Uint16Array, work: Uint16Array, frozen: Set<number>, locked: Uint8Array | null): void {
  const { cols, rows, settings } = ctx.req;
  const max = settings.maxIslandSize;
  const { labels, sizes } = labelPatches(start, cols, rows);
  const firstOf = new Int32Array(sizes.length).fill(-1);
  const lockedPatch = new Uint8Array(sizes.length);
  for (let i = 0; i < start.length; i++) {
    const l = labels[i]!;
    if (!l) continue;
    if (firstOf[l] === -1) firstOf[l] = i;
    if (locked && locked[i]) lockedPatch[l] = 1;
  }
  const patch: number[] = [];
  const inPatch = new Set<number>();
  for (let l = 1; l < sizes.length; l++) {
    if (sizes[l]! > max || lockedPatch[l]) continue;
    const first = firstOf[l]!;
    const key = start[first]!;
    if (work[first] !== key || frozen.has(key)) continue;
    patch.length = 0;
    inPatch.clear();
    patch.push(first);
    inPatch.add(first);
    for (let p = 0; p < patch.length && patch.length <= max; p++) {
      forEachNeighbour(patch[p]!, cols, rows, null, (j) => {
        if (work[j] === key && !inPatch.has(j)) {
          inPatch.add(j);
          patch.push(j);
        }
      });
    }
    if (patch.length > max) continue;
    if (locked && patch.some((i) => locked[i])) continue;
    const around = new Map<number, number>();
    const touched = new Set<number>();
    for (const i of patch) {
      forEachNeighbour(i, cols, rows, null, (j) => {
        if (inPatch.has(j) || touched.has(j)) return;
        touched.add(j);
        const k = work[j]!;
        if (k && k !== key) around.set(k, (around.get(k) ?? 0) + 1);
      });
    }
    let best = 0;
    let bestCount = -1;
    for (const [k, count] of around) {
      if (count > bestCount || (count === bestCount && better(ctx, key, k, best))) {
        best = k;
        bestCount = count;
      }
    }
    if (!best) continue;
    for (const i of patch) work[i] = best;
  }
}

/** Tie-break between two receiving keys: nearer colour, then lower palette order, then lower key. */
function better(ctx: Ctx, from: number, a: number, b: number): boolean {
  const da = diff(ctx, from, a);
  const db = diff(ctx, from, b);
  if (da !== db) return da < db;
  const oa = ctx.order.get(a) ?? a;
  const ob = ctx.order.get(b) ?? b;
  if (oa !== ob) return oa < ob;
  return a < b;
}

function retire(ctx: Ctx, work: Uint16Array, frozen: Set<number>, recolored: Uint8Array, out: TidyResult['retirements']): void {
  const { req } = ctx;
  const used = counts(work);
  if (used.size <= 1) return;
  const perCell = req.yardsPerCell! * (1 + (typeof req.wastePercent === 'number' && Number.isFinite(req.wastePercent) ? req.wastePercent : 10) / 100);
  const skein = new Map<number, number>();
  for (const e of req.palette) if (typeof e.yardsPerSkein === 'number' && e.yardsPerSkein > 0) skein.set(e.key, e.yardsPerSkein);
  const candidates: { key: number; cells: number; yards: number; fraction: number }[] = [];
  for (const [key, cells] of used) {
    const size = skein.get(key);
    if (!size || frozen.has(key)) continue;
    const yards = cells * perCell;
    if (yards / size < req.settings.skeinFraction) candidates.push({ key, cells, yards, fraction: yards / size });
  }
  const isCandidate = new Set(candidates.map((c) => c.key));
  const targets = [...used.keys()].filter((k) => !isCandidate.has(k)).sort((a, b) => a - b);
  candidates.sort((a, b) => a.fraction - b.fraction || a.key - b.key);
  const into = new Map<number, number>();
  for (const c of candidates) {
    let best = 0;
    let bestDiff = Infinity;
    for (const t of targets) {
      const d = diff(ctx, c.key, t);
      if (d < bestDiff) {
        best = t;
        bestDiff = d;
      }
    }
    if (!best || !(bestDiff < req.settings.colorMaxDeltaE)) continue;
    into.set(c.key, best);
    out.push({ key: c.key, into: best, cells: c.cells, yards: c.yards, skeinFraction: c.fraction, deltaE: bestDiff });
  }
  if (!into.size) return;
  for (let i = 0; i < work.length; i++) {
    const to = into.get(work[i]!);
    if (to) {
      work[i] = to;
      recolored[i] = 1;
    }
  }
}

function merge(ctx: Ctx, work: Uint16Array, frozen: Set<number>, recolored: Uint8Array, out: TidyResult['merges']): void {
  const used = counts(work);
  const keys = [...used.keys()].filter((k) => ctx.labs.has(k)).sort((a, b) => a - b);
  const pairs: { a: number; b: number; d: number }[] = [];
  for (let x = 0; x < keys.length; x++) {
    for (let y = x + 1; y < keys.length; y++) {
      const d = diff(ctx, keys[x]!, keys[y]!);
      if (d < ctx.req.settings.mergeDeltaE) pairs.push({ a: keys[x]!, b: keys[y]!, d });
    }
  }
  pairs.sort((p, q) => p.d - q.d || p.a - q.a || p.b - q.b);
  const target = new Map<number, number>();
  for (const { a, b, d } of pairs) {
    if (target.has(a) || target.has(b)) continue;
    const ca = used.get(a)!;
    const cb = used.get(b)!;
    let [from, to] = ca < cb || (ca === cb && a > b) ? [a, b] : [b, a];
    if (frozen.has(from)) [from, to] = [to, from];
    if (frozen.has(from)) continue;
    for (const [k, t] of target) if (t === from) target.set(k, to);
    target.set(from, to);
    used.set(to, used.get(to)! + used.get(from)!);
    out.push({ key: from, into: to, deltaE: d, cells: used.get(from)! });
  }
  if (!target.size) return;
  for (let i = 0; i < work.length; i++) {
    const to = target.get(work[i]!);
    if (to) {
      work[i] = to;
      recolored[i] = 1;
    }
  }
}

function smooth(ctx: Ctx, work: Uint16Array, frozen: Set<number>, locked: Uint8Array | null, stitched: number): boolean {
  const { cols, rows, settings } = ctx.req;
  const limit = Math.floor(stitched * settings.budget);
  const shape = shapeOf(ctx.req.craft);
  const { order, starts } = shape === 'rows' ? workedLines(cols, rows, 'rows', 'topLeft') : workedLines(cols, rows, 'diagonals', ctx.req.startCorner);
  let changed = 0;
  const runStart: number[] = [];
  const runKey: number[] = [];
  for (let l = 0; l + 1 < starts.length; l++) {
    if (changed >= limit) return true;
    const a = starts[l]!;
    const b = starts[l + 1]!;
    runStart.length = 0;
    runKey.length = 0;
    for (let p = a; p < b; p++) {
      const k = work[order[p]!]!;
      if (p === a || k !== runKey[runKey.length - 1]) {
        runStart.push(p);
        runKey.push(k);
      }
    }
    runStart.push(b);
    for (let r = 1; r + 1 < runKey.length; r++) {
      if (changed >= limit) return true;
      const key = runKey[r]!;
      const length = runStart[r + 1]! - runStart[r]!;
      const side = runKey[r - 1]!;
      if (!key || frozen.has(key) || length > settings.maxRun || !side || side !== runKey[r + 1]) continue;
      let blocked = false;
      for (let p = runStart[r]!; p < runStart[r + 1]! && !blocked; p++) {
        const i = order[p]!;
        blocked = (!!locked && locked[i] !== 0) || protectedCell(work, cols, rows, i, settings.minNeighbours);
      }
      if (blocked) continue;
      for (let p = runStart[r]!; p < runStart[r + 1]!; p++) work[order[p]!] = side;
      changed += length;
      runKey[r] = side;
    }
  }
  return false;
}

/** Counts 4-connected components of a key in a window, optionally with one cell taken as that key. */
function componentsIn(cells: Uint16Array, cols: number, c0: number, r0: number, c1: number, r1: number, key: number, extra: number, without: number): number {
  const w = c1 - c0 + 1;
  const h = r1 - r0 + 1;
  const seen = new Uint8Array(w * h);
  const is = (c: number, r: number) => {
    const i = r * cols + c;
    if (i === without) return false;
    return i === extra || cells[i] === key;
  };
  let count = 0;
  const stack: number[] = [];
  for (let y = 0; y < h; y++) {
    for (let x = 0; x < w; x++) {
      if (seen[y * w + x] || !is(c0 + x, r0 + y)) continue;
      count++;
      seen[y * w + x] = 1;
      stack.push(y * w + x);
      while (stack.length) {
        const q = stack.pop()!;
        const qx = q % w;
        const qy = (q / w) | 0;
        for (const [dx, dy] of [[1, 0], [-1, 0], [0, 1], [0, -1]] as const) {
          const nx = qx + dx;
          const ny = qy + dy;
          if (nx < 0 || ny < 0 || nx >= w || ny >= h || seen[ny * w + nx] || !is(c0 + nx, r0 + ny)) continue;
          seen[ny * w + nx] = 1;
          stack.push(ny * w + nx);
        }
      }
    }
  }
  return count;
}

function flagOf(start: Uint16Array, cols: number, rows: number, i: number, newKey: number, radius: number): 'weld' | 'split' | null {
  const r = (i / cols) | 0;
  const c = i - r * cols;
  const c0 = Math.max(0, c - radius);
  const c1 = Math.min(cols - 1, c + radius);
  const r0 = Math.max(0, r - radius);
  const r1 = Math.min(rows - 1, r + radius);
  if (componentsIn(start, cols, c0, r0, c1, r1, newKey, i, -1) < componentsIn(start, cols, c0, r0, c1, r1, newKey, -1, -1)) return 'weld';
  const oldKey = start[i]!;
  if (oldKey && componentsIn(start, cols, c0, r0, c1, r1, oldKey, -1, i) > componentsIn(start, cols, c0, r0, c1, r1, oldKey, -1, -1)) return 'split';
  return null;
}

/** Groups flagged cells that lie within the radius in rows and columns of each other, transitively. */
function groupPlaces(flags: Map<number, 'weld' | 'split'>, cols: number, radius: number): TidyPlace[] {
  const cellsOf = [...flags.keys()].sort((a, b) => a - b);
  const parent = cellsOf.map((_, k) => k);
  const find = (k: number): number => {
    while (parent[k] !== k) {
      parent[k] = parent[parent[k]!]!;
      k = parent[k]!;
    }
    return k;
  };
  const size = radius + 1;
  const buckets = new Map<string, number[]>();
  cellsOf.forEach((i, k) => {
    const key = `${Math.floor((i % cols) / size)},${Math.floor(Math.floor(i / cols) / size)}`;
    const list = buckets.get(key) ?? [];
    list.push(k);
    buckets.set(key, list);
  });
  cellsOf.forEach((i, k) => {
    const c = i % cols;
    const r = Math.floor(i / cols);
    const bx = Math.floor(c / size);
    const by = Math.floor(r / size);
    for (let y = by - 1; y <= by + 1; y++) {
      for (let x = bx - 1; x <= bx + 1; x++) {
        for (const o of buckets.get(`${x},${y}`) ?? []) {
          const j = cellsOf[o]!;
          if (Math.abs((j % cols) - c) <= radius && Math.abs(Math.floor(j / cols) - r) <= radius) parent[find(o)] = find(k);
        }
      }
    }
  });
  const groups = new Map<number, number[]>();
  cellsOf.forEach((i, k) => {
    const root = find(k);
    const g = groups.get(root) ?? [];
    g.push(i);
    groups.set(root, g);
  });
  const places: TidyPlace[] = [...groups.values()].map((cells) => {
    let col = Infinity;
    let row = Infinity;
    let right = -1;
    let bottom = -1;
    for (const i of cells) {
      const c = i % cols;
      const r = Math.floor(i / cols);
      col = Math.min(col, c); row = Math.min(row, r); right = Math.max(right, c); bottom = Math.max(bottom, r);
    }
    return {
      cells, col, row, cols: right - col + 1, rows: bottom - row + 1,
      kind: cells.some((i) => flags.get(i) === 'weld') ? 'weld' : 'split',
    };
  });
  places.sort((a, b) => b.cells.length - a.cells.length || a.row - b.row || a.col - b.col);
  return places;
}
