/**
 * Line drawings: an edge mask from the outline model becomes a one-colour
 * chart of one-square lines, joined by the close-lines plan, on a background
 * that is left empty or filled.
 */
import { planCloseLines } from '../../chart-tools/close-lines';
import type { Rgb } from '../../core';
import { checkMask, lassoIsValid, maskCoverage, outsideLasso, type Mask } from '../background';
import type { ChartColour, PhotoChartResult, PhotoChartStats } from '../convert';
import type { RgbaPicture } from '../picture-checks';
import type { CheckedSettings } from '../run-settings';
import { eachSquareSpan, samplePhoto, type Crop } from '../sampling';
import { ownField } from '../settings-fields';
import { progress, type Work } from '../work';

/** The mask spread so its median is black and its top half-percent white, unless it already spans the range. */
export function stretchMask(mask: Mask): Uint8Array {
  const hist = new Float64Array(256);
  for (const v of mask.data) hist[v]!++;
  const total = mask.data.length;
  const valueAt = (share: number) => {
    let seen = 0;
    for (let v = 0; v < 256; v++) {
      seen += hist[v]!;
      if (seen >= share * total) return v;
    }
    return 255;
  };
  const low = valueAt(0.5);
  const high = Math.max(low + 1, valueAt(0.995));
  if (low === 0 && high >= 250) return Uint8Array.from(mask.data);
  return Uint8Array.from(mask.data, (v) => Math.min(255, Math.max(0, Math.round(((v - low) * 255) / (high - low)))));
}

/** Edge strength of each square over its crop span of the mask. */
export function edgeStrength(values: Uint8Array, width: number, height: number, crop: Crop, cols: number, rows: number): Float64Array {
  const out = new Float64Array(cols * rows);
  eachSquareSpan(crop, width, height, cols, rows, (i, x0, x1, y0, y1) => {
    let max = 0, sum = 0;
    for (let y = y0; y < y1; y++) {
      for (let x = x0; x < x1; x++) {
        const v = values[y * width + x]!;
        sum += v;
        if (v > max) max = v;
      }
    }
    const mean = sum / ((y1 - y0) * (x1 - x0));
    out[i] = (0.6 * max) / 255 + 0.4 * Math.min(1, (3 * mean) / 255);
  });
  return out;
}

const EIGHT: readonly (readonly [number, number])[] = [[-1, -1], [-1, 0], [-1, 1], [0, -1], [0, 1], [1, -1], [1, 0], [1, 1]];

/** Squares at or above `high` and those joined to them through squares at or above `low`. */
export function traceLines(strength: Float64Array, cols: number, rows: number, high: number, low: number, allowed: Uint8Array | null): Uint8Array {
  const set = new Uint8Array(cols * rows);
  const stack: number[] = [];
  for (let i = 0; i < set.length; i++) {
    if (strength[i]! >= high && (!allowed || allowed[i])) {
      set[i] = 1;
      stack.push(i);
    }
  }
  while (stack.length) {
    const i = stack.pop()!;
    const r = (i / cols) | 0, c = i - r * cols;
    for (const [dr, dc] of EIGHT) {
      const rr = r + dr, cc = c + dc;
      if (rr < 0 || cc < 0 || rr >= rows || cc >= cols) continue;
      const j = rr * cols + cc;
      if (!set[j] && strength[j]! >= low && (!allowed || allowed[j])) {
        set[j] = 1;
        stack.push(j);
      }
    }
  }
  return set;
}

/** Thinning to one square (two alternating sub-passes until nothing changes), then spurs on the chart's edge trimmed. */
export function thinLines(set: Uint8Array, cols: number, rows: number): void {
  const removed = new Uint8Array(set.length);
  const at = (r: number, c: number) => set[r * cols + c]!;
  for (let changed = true; changed; ) {
    changed = false;
    for (const sub of [0, 1]) {
      const drop: number[] = [];
      for (let r = 1; r < rows - 1; r++) {
        for (let c = 1; c < cols - 1; c++) {
          if (!at(r, c)) continue;
          // Clockwise from the one above.
          const p = [at(r - 1, c), at(r - 1, c + 1), at(r, c + 1), at(r + 1, c + 1), at(r + 1, c), at(r + 1, c - 1), at(r, c - 1), at(r - 1, c - 1)];
          const count = p.reduce((s, v) => s + v, 0);
          if (count < 2 || count > 6) continue;
          let steps = 0;
          for (let k = 0; k < 8; k++) if (!p[k] && p[(k + 1) % 8]) steps++;
          if (steps !== 1) continue;
          const [N, , E, , S, , W] = p as [number, number, number, number, number, number, number, number];
          const ok = sub === 0 ? N * E * S === 0 && E * S * W === 0 : N * E * W === 0 && N * S * W === 0;
          if (ok) drop.push(r * cols + c);
        }
      }
      for (const i of drop) {
        set[i] = 0;
        removed[i] = 1;
      }
      if (drop.length) changed = true;
    }
  }
  const trim = (i: number, inward: number, sideA: number, sideB: number, inA: number, inB: number) => {
    if (!set[i] || !removed[inward]) return;
    const a = sideA >= 0 && set[sideA] === 1, b = sideB >= 0 && set[sideB] === 1;
    if (a === b) return;
    if ((a && set[inA]) || (b && set[inB])) set[i] = 0;
  };
  if (rows >= 3 && cols >= 3) {
    for (let c = 1; c < cols - 1; c++) {
      trim(c, cols + c, c - 1, c + 1, cols + c - 1, cols + c + 1);
      const b = (rows - 1) * cols + c, up = b - cols;
      trim(b, up, b - 1, b + 1, up - 1, up + 1);
    }
    for (let r = 1; r < rows - 1; r++) {
      const l = r * cols, rr = l + cols - 1;
      trim(l, l + 1, l - cols, l + cols, l - cols + 1, l + cols + 1);
      trim(rr, rr - 1, rr - cols, rr + cols, rr - cols - 1, rr + cols - 1);
    }
  }
}

/**
 * Groups among the set squares of a ring of eight neighbours (clockwise from
 * the one above): ring neighbours touch, and so do two side neighbours at a
 * right angle (the corner between them is diagonal to both).
 */
function ringGroups(ring: readonly boolean[]): number {
  const group = [0, 1, 2, 3, 4, 5, 6, 7];
  const find = (k: number): number => (group[k] === k ? k : (group[k] = find(group[k]!)));
  const join = (a: number, b: number) => {
    if (ring[a] && ring[b]) group[find(a)] = find(b);
  };
  for (let k = 0; k < 8; k++) join(k, (k + 1) % 8);
  for (let k = 0; k < 8; k += 2) join(k, (k + 2) % 8);
  return new Set([0, 1, 2, 3, 4, 5, 6, 7].filter((k) => ring[k]).map(find)).size;
}

/** Corner squares of a staircase removed, unless both arms go on for two squares. */
export function removeStaircases(set: Uint8Array, cols: number, rows: number): void {
  const on = (r: number, c: number) => r >= 0 && c >= 0 && r < rows && c < cols && set[r * cols + c] === 1;
  for (let r = 0; r < rows; r++) {
    for (let c = 0; c < cols; c++) {
      if (!on(r, c)) continue;
      const n = on(r - 1, c), s = on(r + 1, c), w = on(r, c - 1), e = on(r, c + 1);
      if (+n + +s + +w + +e !== 2 || (n && s) || (w && e)) continue;
      // The set neighbours must make one 8-connected group around the square.
      const ring = [on(r - 1, c), on(r - 1, c + 1), on(r, c + 1), on(r + 1, c + 1), on(r + 1, c), on(r + 1, c - 1), on(r, c - 1), on(r - 1, c - 1)];
      if (ringGroups(ring) !== 1) continue;
      const [dr, dc] = [n ? -1 : 1, w ? -1 : 1];
      if (on(r + 2 * dr, c) && on(r, c + 2 * dc)) continue;
      set[r * cols + c] = 0;
    }
  }
}

/** 8-connected groups smaller than `least` squares removed. */
export function dropTinyGroups(set: Uint8Array, cols: number, rows: number, least: number): void {
  const seen = new Uint8Array(set.length);
  for (let start = 0; start < set.length; start++) {
    if (!set[start] || seen[start]) continue;
    const group = [start];
    seen[start] = 1;
    for (let k = 0; k < group.length; k++) {
      const i = group[k]!;
      const r = (i / cols) | 0, c = i - r * cols;
      for (const [dr, dc] of EIGHT) {
        const rr = r + dr, cc = c + dc;
        if (rr < 0 || cc < 0 || rr >= rows || cc >= cols) continue;
        const j = rr * cols + cc;
        if (set[j] && !seen[j]) {
          seen[j] = 1;
          group.push(j);
        }
      }
    }
    if (group.length < least) for (const i of group) set[i] = 0;
  }
}

/** Lines widened: 2 adds the squares right, below and below-right; 3 the whole 3 × 3 block. */
export function thicken(set: Uint8Array, cols: number, rows: number, thickness: number): Uint8Array {
  if (thickness < 2) return set;
  const out = Uint8Array.from(set);
  const from = thickness === 2 ? 0 : -1;
  for (let r = 0; r < rows; r++) {
    for (let c = 0; c < cols; c++) {
      if (!set[r * cols + c]) continue;
      for (let dr = from; dr <= 1; dr++) {
        for (let dc = from; dc <= 1; dc++) {
          const rr = r + dr, cc = c + dc;
          if (rr >= 0 && cc >= 0 && rr < rows && cc < cols) out[rr * cols + cc] = 1;
        }
      }
    }
  }
  return out;
}

/** Subject squares of a subject mask (coverage at least 0.5 and opaque). */
function subjectSquares(mask: Mask, crop: Crop, cols: number, rows: number, opaque: Uint8Array): Uint8Array {
  const coverage = maskCoverage(mask, crop, cols, rows);
  return Uint8Array.from(coverage, (v, i) => (opaque[i] && v >= 0.5 ? 1 : 0));
}

/** The line-drawing conversion after the picture's tone: sampling, lines, background. */
export function* lineDrawing(picture: RgbaPicture, s: CheckedSettings): Work<PhotoChartResult> {
  const { cols, rows } = s;
  const n = cols * rows;
  const lines = s.lines ?? {};
  const sampled = yield* samplePhoto(picture, s.crop, cols, rows);
  yield progress('sample', 0.1);
  const stats: PhotoChartStats = { transparentCells: 0, backgroundCells: 0, confettiCells: 0, exactColors: false, lineCells: 0 };
  const opaque = new Uint8Array(n);
  for (let i = 0; i < n; i++) {
    if (sampled.alpha[i]! >= 128) opaque[i] = 1;
    else stats.transparentCells++;
  }
  yield progress('background', 0.4);

  const subject = s.removeBackground && s.backgroundMethod === 'subject' && s.subjectMask ? (checkMask(s.subjectMask), subjectSquares(s.subjectMask, s.crop, cols, rows, opaque)) : null;
  let set: Uint8Array = new Uint8Array(n);
  const edges = lines.edges ?? null;
  if (edges) {
    checkMask(edges);
    const strength = edgeStrength(stretchMask(edges), edges.width, edges.height, s.crop, cols, rows);
    yield null;
    const detailRaw = ownField(lines, 'detail');
    const detail = typeof detailRaw === 'number' && Number.isFinite(detailRaw) ? Math.min(1, Math.max(0, detailRaw)) : 0.5;
    const high = 0.8 - 0.45 * detail;
    set = traceLines(strength, cols, rows, high, 0.55 * high, subject);
    if (subject && ownField(lines, 'subjectEdge') === true) {
      for (let r = 0; r < rows; r++) {
        for (let c = 0; c < cols; c++) {
          const i = r * cols + c;
          if (!subject[i]) continue;
          if (r === 0 || c === 0 || r === rows - 1 || c === cols - 1 || !subject[i - 1] || !subject[i + 1] || !subject[i - cols] || !subject[i + cols]) set[i] = 1;
        }
      }
    }
    thinLines(set, cols, rows);
    yield null;
    removeStaircases(set, cols, rows);
    const diagonals = s.craft === 'c2c' || ownField(lines, 'diagonals') === 'corner' ? 'corner' : 'connect';
    const plan = planCloseLines({ cells: set, cols, rows }, [{ key: 1, rgb: lineColour(lines.color) }], {
      outlineKey: 1, mergeDarks: false, diagonals, closeGaps: ownField(lines, 'closeGaps') !== false, mask: subject,
    });
    set = Uint8Array.from(plan.cells, (k) => (k === 1 ? 1 : 0));
    if (subject) for (let i = 0; i < n; i++) if (!subject[i]) set[i] = 0;
    yield null;
    if (ownField(lines, 'cleanTiny') !== false) dropTinyGroups(set, cols, rows, Math.max(3, Math.round((cols + rows) / 60)));
    const thickness = ownField(lines, 'thickness');
    set = thicken(set, cols, rows, thickness === 2 || thickness === 3 ? thickness : 1);
  }
  if (lassoIsValid(s.lasso)) {
    const outside = outsideLasso(s.lasso!, s.crop, cols, rows);
    for (let i = 0; i < n; i++) if (outside[i]) set[i] = 0;
  }
  yield progress('assign', 0.85);

  const cells = new Uint16Array(n);
  const colors: ChartColour[] = [];
  let lineCells = 0;
  for (let i = 0; i < n; i++) if (set[i] && opaque[i]) lineCells++;
  if (lineCells) colors.push({ rgb: lineColour(lines.color), count: lineCells });
  const fill = s.backgroundFill ?? null;
  const backgroundKey = lineCells ? 2 : 1;
  for (let i = 0; i < n; i++) {
    if (!opaque[i]) continue;
    if (set[i]) cells[i] = 1;
    else {
      stats.backgroundCells++;
      if (fill) cells[i] = backgroundKey;
    }
  }
  if (fill && stats.backgroundCells) colors.push({ rgb: { ...fill }, count: stats.backgroundCells, background: true });
  stats.lineCells = lineCells;
  yield progress('finish', 1);
  return { cols, rows, cells, colors, stats };
}

const lineColour = (c: Rgb | undefined): Rgb => (c ? { r: c.r, g: c.g, b: c.b } : { r: 0, g: 0, b: 0 });
