/**
 * Edge snapping before the palette: a square between two flat areas whose
 * colour lies on the way from one to the other takes the nearer side's colour,
 * so contours do not grow bands of in-between colours. Distances are squared
 * OKLab distances.
 */
import type { EdgeSettings } from './edge-settings';

/** Row, column steps: right, down, down-right, down-left. */
export const DIRECTIONS: readonly (readonly [number, number])[] = [[0, 1], [1, 0], [1, 1], [1, -1]];

export interface SnapGrid {
  cols: number;
  rows: number;
  rgb: Uint8Array;
  lab: Float32Array;
  /** 1 opaque, 2 removed background, 0 transparent. */
  state: Uint8Array;
}

/** Rows of squares worked between two pauses: about 65,536 squares. */
const blockRows = (cols: number) => Math.max(1, Math.floor(65_536 / Math.max(1, cols)));

const dist2 = (lab: ArrayLike<number>, i: number, j: number) => {
  const dl = lab[i * 3]! - lab[j * 3]!, da = lab[i * 3 + 1]! - lab[j * 3 + 1]!, db = lab[i * 3 + 2]! - lab[j * 3 + 2]!;
  return dl * dl + da * da + db * db;
};

/**
 * Snaps transition squares in place; answers the changed squares (1). Reads
 * use the colours before the pass. `guard` marks squares never changed;
 * `outlines` keeps squares between an opaque and a transparent one.
 */
export function* snapEdges(grid: SnapGrid, e: EdgeSettings, guard: Uint8Array | null, outlines: boolean): Generator<null, Uint8Array, void> {
  const { cols, rows, state } = grid;
  const n = cols * rows;
  const lab = Float32Array.from(grid.lab);
  const rgb = Uint8Array.from(grid.rgb);
  const changed = new Uint8Array(n);
  const rowsPerBlock = blockRows(cols);
  const mc2 = e.minContrast * e.minContrast;
  const half2 = mc2 / 4;
  const off2 = e.maxOffLine * e.maxOffLine;
  const on = (r: number, c: number) => r >= 0 && c >= 0 && r < rows && c < cols;
  for (let r = 0; r < rows; r++) {
    if (r > 0 && r % rowsPerBlock === 0) yield null;
    for (let c = 0; c < cols; c++) {
      const i = r * cols + c;
      if (state[i] !== 1 || (guard && guard[i])) continue;
      if (e.reach === 1) {
        let flat = true;
        for (let dr = -1; dr <= 1 && flat; dr++) {
          for (let dc = -1; dc <= 1; dc++) {
            if ((dr || dc) && on(r + dr, c + dc)) {
              const j = (r + dr) * cols + c + dc;
              if (state[j] !== 0 && dist2(lab, i, j) > half2) {
                flat = false;
                break;
              }
            }
          }
        }
        if (flat) continue;
      }
      let thin = false;
      for (const [dr, dc] of DIRECTIONS) {
        if (!on(r - dr, c - dc) || !on(r + dr, c + dc)) continue;
        const a = (r - dr) * cols + c - dc, b = (r + dr) * cols + c + dc;
        const pairLine = state[a] === 1 && state[b] === 1 && dist2(lab, a, b) < half2;
        const edgeLine = outlines && ((state[a] === 1 && state[b] === 0) || (state[a] === 0 && state[b] === 1));
        if ((pairLine || edgeLine) && dist2(lab, i, a) >= mc2 && dist2(lab, i, b) >= mc2) {
          thin = true;
          break;
        }
      }
      if (thin) continue;
      let best = -1, winner = -1;
      for (const [dr, dc] of DIRECTIONS) {
        for (let k = 1; k <= e.reach; k++) {
          const r1 = r - k * dr, c1 = c - k * dc, r2 = r + k * dr, c2 = c + k * dc;
          if (!on(r1, c1) || !on(r2, c2)) break;
          const s1 = r1 * cols + c1, s2 = r2 * cols + c2;
          if (state[s1] === 0 || state[s2] === 0) break;
          if (state[s1] !== 1 && state[s2] !== 1) continue;
          const D = dist2(lab, s1, s2);
          if (D < mc2 || D <= best) continue;
          let dot = 0, off = 0;
          const v = [0, 0, 0], w = [0, 0, 0];
          for (let ch = 0; ch < 3; ch++) {
            v[ch] = lab[s2 * 3 + ch]! - lab[s1 * 3 + ch]!;
            w[ch] = lab[i * 3 + ch]! - lab[s1 * 3 + ch]!;
            dot += v[ch]! * w[ch]!;
          }
          const t = dot / D;
          if (!(t >= 0 && t <= 1)) continue;
          for (let ch = 0; ch < 3; ch++) off += (w[ch]! - t * v[ch]!) ** 2;
          if (off > off2 * D) continue;
          if (e.flatness > 0 && !(sideIsFlat(r1 - dr, c1 - dc, s1, s2) && sideIsFlat(r2 + dr, c2 + dc, s2, s1))) continue;
          best = D;
          winner = t <= 0.5 ? s1 : s2;
          if (state[winner] === 2) winner = winner === s1 ? s2 : s1;
        }
      }
      if (winner < 0) continue;
      if (rgb[winner * 3] === rgb[i * 3] && rgb[winner * 3 + 1] === rgb[i * 3 + 1] && rgb[winner * 3 + 2] === rgb[i * 3 + 2]) continue;
      for (let ch = 0; ch < 3; ch++) {
        grid.rgb[i * 3 + ch] = rgb[winner * 3 + ch]!;
        grid.lab[i * 3 + ch] = lab[winner * 3 + ch]!;
      }
      changed[i] = 1;
    }
  }
  return changed;

  /** The square one step further out leans no more than `flatness` back across the transition. */
  function sideIsFlat(fr: number, fc: number, side: number, other: number): boolean {
    if (!on(fr, fc)) return true;
    const f = fr * cols + fc;
    if (state[f] === 0) return true;
    let dot = 0;
    for (let ch = 0; ch < 3; ch++) dot += (lab[f * 3 + ch]! - lab[side * 3 + ch]!) * (lab[side * 3 + ch]! - lab[other * 3 + ch]!);
    return dot <= e.flatness * dist2(lab, side, other);
  }
}

export interface KeyGrid {
  cols: number;
  rows: number;
  keys: Uint16Array;
  /** OKLab of each square (3 floats a square). */
  lab: Float32Array;
  /** OKLab of each palette colour; key k is entry k − 1. */
  paletteLab: Float64Array;
}

/**
 * The band pass after assignment: a boundary square whose palette colour lies
 * between two flat neighbouring keys takes the key of the side nearer its own
 * colour. Answers the squares changed.
 */
export function* bandPass(g: KeyGrid, e: EdgeSettings, guard: Uint8Array | null): Generator<null, number, void> {
  const { cols, rows, paletteLab: pl } = g;
  const before = Uint16Array.from(g.keys);
  const rowsPerBlock = blockRows(cols);
  const mc2 = e.minContrast * e.minContrast, off2 = e.maxOffLine * e.maxOffLine;
  const at = (r: number, c: number) => (r < 0 || c < 0 || r >= rows || c >= cols ? 0 : before[r * cols + c]!);
  const pd2 = (a: number, b: number) => {
    const x = (a - 1) * 3, y = (b - 1) * 3;
    return (pl[x]! - pl[y]!) ** 2 + (pl[x + 1]! - pl[y + 1]!) ** 2 + (pl[x + 2]! - pl[y + 2]!) ** 2;
  };
  let changed = 0;
  for (let r = 0; r < rows; r++) {
    if (r > 0 && r % rowsPerBlock === 0) yield null;
    for (let c = 0; c < cols; c++) {
      const i = r * cols + c;
      const own = before[i]!;
      if (!own || (guard && guard[i])) continue;
      const boundary = (r > 0 && before[i - cols] !== own) || (r < rows - 1 && before[i + cols] !== own) ||
        (c > 0 && before[i - 1] !== own) || (c < cols - 1 && before[i + 1] !== own);
      if (!boundary) continue;
      let best = -1, pickB = 0, pickX = 0;
      for (const [dr, dc] of DIRECTIONS) {
        for (let k = 1; k <= e.reach; k++) {
          const b = at(r - k * dr, c - k * dc), x = at(r + k * dr, c + k * dc);
          if (!b || !x || b === x) break;
          if (b === own || x === own) continue;
          if (e.flatness > 0) {
            const beyondB = onChart(r - (k + 1) * dr, c - (k + 1) * dc) ? at(r - (k + 1) * dr, c - (k + 1) * dc) : b;
            const beyondX = onChart(r + (k + 1) * dr, c + (k + 1) * dc) ? at(r + (k + 1) * dr, c + (k + 1) * dc) : x;
            if (beyondB !== b || beyondX !== x) continue;
          }
          const D = pd2(b, x);
          if (D < mc2 || D <= best) continue;
          const pb = (b - 1) * 3, px = (x - 1) * 3, po = (own - 1) * 3;
          let dot = 0, off = 0;
          for (let ch = 0; ch < 3; ch++) dot += (pl[px + ch]! - pl[pb + ch]!) * (pl[po + ch]! - pl[pb + ch]!);
          const t = dot / D;
          if (!(t >= 0 && t <= 1)) continue;
          for (let ch = 0; ch < 3; ch++) off += (pl[po + ch]! - pl[pb + ch]! - t * (pl[px + ch]! - pl[pb + ch]!)) ** 2;
          if (off > off2 * D) continue;
          best = D;
          pickB = b;
          pickX = x;
        }
      }
      if (best < 0) continue;
      let db = 0, dx = 0;
      for (let ch = 0; ch < 3; ch++) {
        db += (g.lab[i * 3 + ch]! - pl[(pickB - 1) * 3 + ch]!) ** 2;
        dx += (g.lab[i * 3 + ch]! - pl[(pickX - 1) * 3 + ch]!) ** 2;
      }
      const to = dx < db ? pickX : pickB;
      if (to !== own) {
        g.keys[i] = to;
        changed++;
      }
    }
  }
  return changed;

  function onChart(r: number, c: number) {
    return r >= 0 && c >= 0 && r < rows && c < cols;
  }
}

/**
 * The notch pass: an inner square with three neighbours of one other key takes
 * that key, unless it is the end of a one-square line. Answers the squares changed.
 */
export function* notchPass(keys: Uint16Array, cols: number, rows: number, guard: Uint8Array | null): Generator<null, number, void> {
  const before = Uint16Array.from(keys);
  const rowsPerBlock = blockRows(cols);
  let changed = 0;
  for (let r = 1; r < rows - 1; r++) {
    if (r % rowsPerBlock === 0) yield null;
    for (let c = 1; c < cols - 1; c++) {
      const i = r * cols + c;
      const own = before[i]!;
      if (!own || (guard && guard[i])) continue;
      // Up, down, left, right.
      const around = [before[i - cols]!, before[i + cols]!, before[i - 1]!, before[i + 1]!];
      if (around.some((k) => k === 0)) continue;
      let m = 0, odd = -1;
      for (let s = 0; s < 4 && !m; s++) {
        const others = around.filter((_, j) => j !== s);
        if (others[0] !== own && others.every((k) => k === others[0])) {
          m = others[0]!;
          odd = s;
        }
      }
      if (!m) continue;
      const oddKey = around[odd]!;
      if (oddKey === m) continue;
      if (oddKey === own) {
        const [or, oc] = odd === 0 ? [r - 1, c] : odd === 1 ? [r + 1, c] : odd === 2 ? [r, c - 1] : [r, c + 1];
        const flanks = odd < 2 ? [before[or * cols + oc - 1], before[or * cols + oc + 1]] : [before[(or - 1) * cols + oc], before[(or + 1) * cols + oc]];
        if (flanks[0] === m && flanks[1] === m) continue;
      }
      keys[i] = m;
      changed++;
    }
  }
  return changed;
}
