/**
 * Enhance: gives flat patches of a selection a rounded, lit look. Each patch
 * of one colour is a dome; cells facing away from the light take a darker
 * tone of their colour and cells facing it a lighter one. Tones reuse close
 * palette colours or become new entries. Pure: chart in, plan out.
 */
import { deltaE2000, labToRgb, rgbToLab, type Lab } from '../core/color';
import type { PaletteEntry } from '../core/model';

export type ShadeColor = Pick<PaletteEntry, 'key' | 'name' | 'abbrev' | 'rgb' | 'symbolId' | 'order'>;

export interface ShadeGrid {
  grid: { cols: number; rows: number; cellAspect?: number };
  cells: Uint16Array;
  palette: readonly ShadeColor[];
}

export interface ShadeSelection {
  col: number;
  row: number;
  cols: number;
  rows: number;
  mask: Uint8Array;
}

export interface ShadeOptions {
  lightAngle: number;
  shadowDepth: number;
  highlightShine: number;
  roundness: number;
  tonesPerColour: 1 | 2;
  maxColours?: number;
  reuseDeltaE: number;
  respectExisting: boolean;
  outlineColours?: readonly number[];
}

export const START_SHADE_OPTIONS: Readonly<ShadeOptions> = Object.freeze({
  lightAngle: 135, shadowDepth: 0.55, highlightShine: 0.45, roundness: 6, tonesPerColour: 2, reuseDeltaE: 6, respectExisting: true,
});

export interface NewPaletteEntry extends ShadeColor {
  nameAuto: true;
}

export interface ShadingPlan {
  changes: { index: number; from: number; to: number }[];
  newPaletteEntries: NewPaletteEntry[];
  yarnCountBefore: number;
  yarnCountAfter: number;
  paletteCountBefore: number;
  paletteCountAfter: number;
  outlineColours: number[];
  respectedColours: number[];
  source: ShadeGrid;
  maxColours: number | null;
}

const isInt = (v: unknown): v is number => typeof v === 'number' && Number.isInteger(v);
const inUnit = (v: unknown) => typeof v === 'number' && Number.isFinite(v) && v >= 0 && v <= 1;
const isByte = (v: unknown) => isInt(v) && v >= 0 && v <= 255;

function checkInputs(grid: ShadeGrid, sel: ShadeSelection, o: ShadeOptions): void {
  const g = grid?.grid;
  if (!g || !isInt(g.cols) || !isInt(g.rows) || g.cols < 1 || g.rows < 1 || g.cols > 2000 || g.rows > 2000 || !(grid.cells instanceof Uint16Array) || grid.cells.length !== g.cols * g.rows) {
    throw new RangeError('Invalid Enhance grid');
  }
  if (!sel || ![sel.col, sel.row, sel.cols, sel.rows].every(isInt) || sel.col < 0 || sel.row < 0 || sel.cols < 1 || sel.rows < 1
    || sel.col + sel.cols > g.cols || sel.row + sel.rows > g.rows || !(sel.mask instanceof Uint8Array) || sel.mask.length !== sel.cols * sel.rows) {
    throw new RangeError('Invalid Enhance selection');
  }
  if (!o || typeof o.lightAngle !== 'number' || !Number.isFinite(o.lightAngle) || !inUnit(o.shadowDepth) || !inUnit(o.highlightShine)
    || typeof o.roundness !== 'number' || !(o.roundness >= 1 && o.roundness <= 10) || (o.tonesPerColour !== 1 && o.tonesPerColour !== 2)) {
    throw new RangeError('Invalid Enhance lighting');
  }
  if (o.maxColours !== undefined && o.maxColours !== null && !(isInt(o.maxColours) && o.maxColours >= 1)) throw new RangeError('Invalid colour cap');
  if (typeof o.reuseDeltaE !== 'number' || !Number.isFinite(o.reuseDeltaE) || o.reuseDeltaE < 0) throw new RangeError('Invalid reuse threshold');
  const keys = new Set<number>();
  for (const e of grid.palette) {
    if (!e || !isInt(e.key) || e.key < 1 || e.key > 65535 || !e.rgb || !isByte(e.rgb.r) || !isByte(e.rgb.g) || !isByte(e.rgb.b) || keys.has(e.key)) {
      throw new RangeError('Duplicate palette key');
    }
    keys.add(e.key);
  }
  for (let i = 0; i < grid.cells.length; i++) if (grid.cells[i] && !keys.has(grid.cells[i]!)) throw new RangeError('Unknown palette key');
  for (const k of o.outlineColours ?? []) if (!keys.has(k)) throw new RangeError('Unknown outline colour');
}

const mixLab = (a: Lab, b: Lab, t: number): Lab => ({ L: a.L + (b.L - a.L) * t, a: a.a + (b.a - a.a) * t, b: a.b + (b.b - a.b) * t });
const WHITE: Lab = { L: 100, a: 0, b: 0 };
const chroma = (c: Lab) => Math.hypot(c.a, c.b);

/** Letter labels: A … Z, AA, AB, … */
export function letterLabel(n: number): string {
  let s = '';
  let k = n;
  do {
    s = String.fromCharCode(65 + (k % 26)) + s;
    k = Math.floor(k / 26) - 1;
  } while (k >= 0);
  return s;
}

function outlineColoursOf(grid: ShadeGrid, sorted: { e: ShadeColor; lab: Lab }[], given: readonly number[] | undefined): number[] {
  if (given) return [...new Set(given)].sort((a, b) => a - b);
  if (!sorted.length) return [];
  const darkest = sorted.reduce((d, c) => (c.lab.L < d.lab.L || (c.lab.L === d.lab.L && c.e.key < d.e.key) ? c : d)).e.key;
  const { cols, rows } = grid.grid;
  const cells = grid.cells;
  let used = 0;
  let blocks = 0;
  for (let r = 0; r < rows; r++) {
    for (let c = 0; c < cols; c++) {
      const i = r * cols + c;
      if (cells[i] !== darkest) continue;
      used++;
      if (c + 1 < cols && r + 1 < rows && cells[i + 1] === darkest && cells[i + cols] === darkest && cells[i + cols + 1] === darkest) blocks++;
    }
  }
  if (!used || blocks >= used / 4) return [];
  const seen = new Uint8Array(cols * rows);
  const stack: number[] = [];
  for (let i = 0; i < cells.length; i++) {
    const r = (i / cols) | 0;
    const c = i - r * cols;
    if ((r === 0 || c === 0 || r === rows - 1 || c === cols - 1) && cells[i] !== darkest) {
      seen[i] = 1;
      stack.push(i);
    }
  }
  while (stack.length) {
    const i = stack.pop()!;
    const r = (i / cols) | 0;
    const c = i - r * cols;
    for (const j of [r > 0 ? i - cols : -1, r < rows - 1 ? i + cols : -1, c > 0 ? i - 1 : -1, c < cols - 1 ? i + 1 : -1]) {
      if (j >= 0 && !seen[j] && cells[j] !== darkest) {
        seen[j] = 1;
        stack.push(j);
      }
    }
  }
  for (let i = 0; i < cells.length; i++) if (!seen[i] && cells[i] && cells[i] !== darkest) return [darkest];
  return [];
}

export function shade(grid: ShadeGrid, selection: ShadeSelection, options: ShadeOptions): ShadingPlan {
  checkInputs(grid, selection, options);
  const { cols } = grid.grid;
  const cells = grid.cells;
  const sorted = [...grid.palette].sort((a, b) => a.key - b.key).map((e) => ({ e, lab: rgbToLab(e.rgb) }));
  const labOf = new Map(sorted.map((s) => [s.e.key, s.lab]));
  const byKey = new Map(sorted.map((s) => [s.e.key, s.e]));
  const bluish = sorted.filter((s) => s.e.rgb.b > s.e.rgb.r && s.e.rgb.b >= s.e.rgb.g);
  const pool = bluish.length ? bluish : sorted;
  const tint = pool.length ? pool.reduce((d, c) => (c.lab.L < d.lab.L || (c.lab.L === d.lab.L && c.e.key < d.e.key) ? c : d)).lab : { L: 0, a: 0, b: 0 };
  const outline = outlineColoursOf(grid, sorted, options.outlineColours);
  const isOutline = new Set(outline);

  // Region colours and their roots.
  const { col: sc, row: sr, cols: sw, rows: sh, mask } = selection;
  const counts = new Map<number, number>();
  for (let y = 0; y < sh; y++) {
    for (let x = 0; x < sw; x++) {
      if (!mask[y * sw + x]) continue;
      const k = cells[(sr + y) * cols + sc + x]!;
      if (k) counts.set(k, (counts.get(k) ?? 0) + 1);
    }
  }
  const candidates = [...counts.keys()].filter((k) => !isOutline.has(k)).sort((a, b) => counts.get(b)! - counts.get(a)! || a - b);
  const root = new Map<number, number>();
  const respected: number[] = [];
  for (let n = 0; n < candidates.length; n++) {
    const k = candidates[n]!;
    root.set(k, k);
    if (!options.respectExisting) continue;
    const lab = labOf.get(k)!;
    for (let m = 0; m < n; m++) {
      const big = candidates[m]!;
      if (root.get(big) !== big) continue;
      const bl = labOf.get(big)!;
      const onTheWay = [WHITE, tint].some((end) => {
        if (Math.abs(lab.L - bl.L) < 6 || Math.abs(end.L - bl.L) < 6) return false;
        const a = (lab.L - bl.L) / (end.L - bl.L);
        return a > 0 && a < 0.85 && deltaE2000(lab, mixLab(bl, end, a)) <= options.reuseDeltaE;
      });
      if (onTheWay) {
        root.set(k, big);
        respected.push(k);
        break;
      }
    }
  }
  const isRespected = new Set(respected);

  // Patches inside the selection box, labelled from 1.
  const n = sw * sh;
  const keyAt = (x: number, y: number) => cells[(sr + y) * cols + sc + x]!;
  const rootAt = new Int32Array(n);
  for (let y = 0; y < sh; y++) {
    for (let x = 0; x < sw; x++) {
      const k = keyAt(x, y);
      if (mask[y * sw + x] && k && !isOutline.has(k)) rootAt[y * sw + x] = root.get(k)!;
    }
  }
  const patch = new Int32Array(n);
  const sizes: number[] = [0];
  const stack: number[] = [];
  for (let s = 0; s < n; s++) {
    if (!rootAt[s] || patch[s]) continue;
    const id = sizes.length;
    let size = 0;
    patch[s] = id;
    stack.push(s);
    while (stack.length) {
      const i = stack.pop()!;
      size++;
      const x = i % sw;
      const y = (i / sw) | 0;
      for (const j of [y > 0 ? i - sw : -1, y < sh - 1 ? i + sw : -1, x > 0 ? i - 1 : -1, x < sw - 1 ? i + 1 : -1]) {
        if (j >= 0 && !patch[j] && rootAt[j] === rootAt[s]) {
          patch[j] = id;
          stack.push(j);
        }
      }
    }
    sizes.push(size);
  }

  // Distance to the patch's edge (chamfer 1 / √2), then the dome's height.
  const SQ2 = Math.SQRT2;
  const d = new Float64Array(n).fill(Infinity);
  const same = (i: number, x: number, y: number) => x >= 0 && y >= 0 && x < sw && y < sh && patch[y * sw + x] === patch[i];
  for (let i = 0; i < n; i++) {
    if (!patch[i]) continue;
    const x = i % sw;
    const y = (i / sw) | 0;
    if (x === 0 || y === 0 || x === sw - 1 || y === sh - 1 || !same(i, x - 1, y) || !same(i, x + 1, y) || !same(i, x, y - 1) || !same(i, x, y + 1)) d[i] = 1;
    else if (!same(i, x - 1, y - 1) || !same(i, x + 1, y - 1) || !same(i, x - 1, y + 1) || !same(i, x + 1, y + 1)) d[i] = SQ2;
  }
  const relax = (i: number, x: number, y: number, step: number) => {
    if (same(i, x, y)) d[i] = Math.min(d[i]!, d[y * sw + x]! + step);
  };
  for (let i = 0; i < n; i++) {
    if (!patch[i]) continue;
    const x = i % sw;
    const y = (i / sw) | 0;
    relax(i, x - 1, y, 1); relax(i, x, y - 1, 1); relax(i, x - 1, y - 1, SQ2); relax(i, x + 1, y - 1, SQ2);
  }
  for (let i = n - 1; i >= 0; i--) {
    if (!patch[i]) continue;
    const x = i % sw;
    const y = (i / sw) | 0;
    relax(i, x + 1, y, 1); relax(i, x, y + 1, 1); relax(i, x + 1, y + 1, SQ2); relax(i, x - 1, y + 1, SQ2);
  }
  const deepest = new Float64Array(sizes.length);
  for (let i = 0; i < n; i++) if (patch[i]) deepest[patch[i]!] = Math.max(deepest[patch[i]!]!, d[i]!);
  const h = new Float64Array(n);
  for (let i = 0; i < n; i++) {
    if (!patch[i]) continue;
    const R = Math.max(1, deepest[patch[i]!]! * (1.6 - 0.1 * options.roundness));
    const t = 1 - Math.min(d[i]!, R) / R;
    h[i] = R * Math.sqrt(1 - t * t);
  }

  // Tones: reused palette colours or new entries.
  const newEntries: NewPaletteEntry[] = [];
  const cap = Math.min(options.maxColours ?? Infinity, 65534);
  let highestKey = sorted.length ? sorted[sorted.length - 1]!.e.key : 0;
  const highestOrder = grid.palette.reduce((m, e) => Math.max(m, e.order), 0);
  const usedLabels = new Set(grid.palette.map((e) => e.abbrev));
  const tones = new Map<string, number>();
  const toneOf = (key: number, kind: 'dark' | 'light'): number => {
    const memo = `${key}:${kind}`;
    const known = tones.get(memo);
    if (known !== undefined) return known;
    const strength = kind === 'dark' ? options.shadowDepth : options.highlightShine;
    let result = key;
    if (strength > 0) {
      const base = labOf.get(key)!;
      const w = Math.min(1, Math.max(0, (base.L - 75) / 15));
      const C = chroma(base);
      const deep: Lab = C <= 1 ? { L: base.L - 24, a: 3, b: 8 } : { L: base.L - 24, a: (base.a * Math.max(8, 1.1 * C)) / C, b: (base.b * Math.max(8, 1.1 * C)) / C };
      const target = kind === 'light' ? mixLab(base, WHITE, 0.48 * strength) : mixLab(base, mixLab(tint, deep, w), 0.55 * strength);
      const rgb = labToRgb(target);
      const bytes = { r: Math.round(Math.min(255, Math.max(0, rgb.r))), g: Math.round(Math.min(255, Math.max(0, rgb.g))), b: Math.round(Math.min(255, Math.max(0, rgb.b))) };
      const tone = rgbToLab(bytes);
      if (!(kind === 'light' && tone.L - base.L < 2)) {
        const veryLightDark = kind === 'dark' && w === 1;
        const allowed = veryLightDark ? Math.min(options.reuseDeltaE, 2) : options.reuseDeltaE;
        let best = 0;
        let bestD = Infinity;
        const consider = (k: number, lab: Lab) => {
          if (veryLightDark && chroma(lab) < chroma(tone) - 1) return;
          const dE = deltaE2000(tone, lab);
          if (dE < bestD) {
            bestD = dE;
            best = k;
          }
        };
        for (const s of sorted) consider(s.e.key, s.lab);
        for (const e of newEntries) consider(e.key, labOf.get(e.key)!);
        if (best && bestD <= allowed) result = best;
        else if (grid.palette.length + newEntries.length < cap && highestKey + 1 <= 65535) {
          let label = grid.palette.length;
          while (usedLabels.has(letterLabel(label))) label++;
          const abbrev = letterLabel(label);
          usedLabels.add(abbrev);
          const entry: NewPaletteEntry = {
            key: ++highestKey, name: `${byKey.get(key)!.name} ${abbrev}`, nameAuto: true, abbrev, rgb: bytes, symbolId: '',
            order: highestOrder + newEntries.length + 1,
          };
          newEntries.push(entry);
          labOf.set(entry.key, tone);
          result = entry.key;
        }
      }
    }
    tones.set(memo, result);
    return result;
  };

  // Lighting, band by band.
  const theta = ((((options.lightAngle % 360) + 360) % 360) * Math.PI) / 180;
  const l = { x: Math.cos(theta) / SQ2, y: -Math.sin(theta) / SQ2, z: 1 / SQ2 };
  const frozen = (i: number) => !patch[i] || isRespected.has(keyAt(i % sw, (i / sw) | 0));
  const lit = new Int32Array(n);
  for (let i = 0; i < n; i++) {
    const k = keyAt(i % sw, (i / sw) | 0);
    lit[i] = k;
    if (frozen(i) || sizes[patch[i]!]! < 8) continue;
    const x = i % sw;
    const y = (i / sw) | 0;
    const hh = (xx: number, yy: number) => (same(i, xx, yy) ? h[yy * sw + xx]! : 0);
    const gx = (hh(x + 1, y) - hh(x - 1, y)) / 2;
    const gy = (hh(x, y + 1) - hh(x, y - 1)) / 2;
    const f = (-gx * l.x - gy * l.y + l.z) / Math.sqrt(gx * gx + gy * gy + 1);
    const p = 0.18 + 0.82 * Math.max(0, f);
    const band = p < 0.32 ? 0 : p < 0.52 ? 1 : p < 0.82 ? 2 : p < 0.94 ? 3 : 4;
    const r = rootAt[i]!;
    const dark = options.shadowDepth > 0 ? toneOf(r, 'dark') : r;
    const light = options.tonesPerColour === 2 || options.shadowDepth === 0 ? toneOf(r, 'light') : r;
    if (band <= 1) lit[i] = dark;
    else if (band >= 3) lit[i] = light;
  }

  // Lone tones follow their neighbours, or go back.
  const settled = Int32Array.from(lit);
  for (let i = 0; i < n; i++) {
    if (frozen(i) || sizes[patch[i]!]! < 8) continue;
    const x = i % sw;
    const y = (i / sw) | 0;
    const around: number[] = [];
    for (const [xx, yy] of [[x - 1, y], [x + 1, y], [x, y - 1], [x, y + 1]] as const) if (same(i, xx, yy)) around.push(yy * sw + xx);
    if (around.some((j) => lit[j] === lit[i])) continue;
    const tally = new Map<number, number>();
    for (const j of around) if (!frozen(j)) tally.set(lit[j]!, (tally.get(lit[j]!) ?? 0) + 1);
    let best = -1;
    let bestN = 0;
    for (const [k, c] of tally) if (c > bestN || (c === bestN && k < best)) { best = k; bestN = c; }
    settled[i] = best >= 0 ? best : keyAt(x, y);
  }

  // Into the whole chart, then no stitch left alone by a change.
  const final = Uint16Array.from(cells);
  const touched: number[] = [];
  for (let i = 0; i < n; i++) {
    const idx = (sr + ((i / sw) | 0)) * cols + sc + (i % sw);
    if (settled[i] !== cells[idx]) {
      final[idx] = settled[i]!;
      touched.push(idx);
    }
  }
  repairLoneStitches(cells, final, cols, grid.grid.rows, touched);

  const changes: ShadingPlan['changes'] = [];
  const usedNew = new Set<number>();
  for (let i = 0; i < final.length; i++) {
    if (final[i] === cells[i]) continue;
    changes.push({ index: i, from: cells[i]!, to: final[i]! });
    usedNew.add(final[i]!);
  }
  const kept = newEntries.filter((e) => usedNew.has(e.key));
  const distinct = (c: ArrayLike<number>) => {
    const s = new Set<number>();
    for (let i = 0; i < c.length; i++) if (c[i]) s.add(c[i]!);
    return s.size;
  };
  return {
    changes, newPaletteEntries: kept, yarnCountBefore: distinct(cells), yarnCountAfter: distinct(final),
    paletteCountBefore: grid.palette.length, paletteCountAfter: grid.palette.length + kept.length,
    outlineColours: outline, respectedColours: [...respected].sort((a, b) => a - b),
    source: { grid: { ...grid.grid }, cells: cells.slice(), palette: grid.palette.map((e) => ({ ...e, rgb: { ...e.rgb } })) },
    maxColours: options.maxColours ?? null,
  };
}

/** Puts changes back until no changed cell, or cell next to one, stands alone in its colour. */
export function repairLoneStitches(start: Uint16Array, final: Uint16Array, cols: number, rows: number, changed: number[]): void {
  const edges = (i: number) => {
    const r = (i / cols) | 0;
    const c = i - r * cols;
    return [c > 0 ? i - 1 : -1, c < cols - 1 ? i + 1 : -1, r > 0 ? i - cols : -1, r < rows - 1 ? i + cols : -1];
  };
  const queue: number[] = [];
  const queued = new Uint8Array(final.length);
  const push = (i: number) => {
    if (i >= 0 && !queued[i]) {
      queued[i] = 1;
      queue.push(i);
    }
  };
  for (const i of changed) {
    push(i);
    for (const j of edges(i)) push(j);
  }
  while (queue.length) {
    const i = queue.pop()!;
    queued[i] = 0;
    const k = final[i]!;
    if (!k) continue;
    const around = edges(i);
    if (around.some((j) => j >= 0 && final[j] === k)) continue;
    if (final[i] !== start[i]) {
      final[i] = start[i]!;
      push(i);
      for (const j of around) push(j);
      continue;
    }
    if (!around.some((j) => j >= 0 && start[j] === k)) continue;
    const back = around.find((j) => j >= 0 && final[j] !== start[j] && start[j] === k);
    if (back === undefined) continue;
    final[back] = start[back]!;
    push(back);
    for (const j of edges(back)) push(j);
  }
}
