/**
 * The chart's dark outline after assignment: its colour (only a dark colour
 * found on line squares that mostly lies on edges), the pockets it encloses,
 * and its repair by the chart tools' close-lines plan.
 */
import { planCloseLines } from '../../chart-tools/close-lines';
import type { Rgb } from '../../core';
import { byteLuminance } from './thin-lines';

/** Least edge share of an outline colour. */
export const OUTLINE_CONFIDENCE = 0.6;

/**
 * The darkest palette key on the `candidates` squares with luminance at most
 * 110, enough squares and an edge share of at least 0.6; 0 when none.
 */
export function outlineKeyOf(keys: Uint16Array, cols: number, rows: number, palette: readonly Rgb[], candidates: Uint8Array): number {
  const n = cols * rows;
  const onLine = new Set<number>();
  const count = new Map<number, number>();
  const edge = new Map<number, number>();
  let nonEmpty = 0;
  for (let i = 0; i < n; i++) {
    const k = keys[i]!;
    if (!k) continue;
    nonEmpty++;
    if (candidates[i]) onLine.add(k);
  }
  for (let i = 0; i < n; i++) {
    const k = keys[i]!;
    if (!k || !onLine.has(k)) continue;
    count.set(k, (count.get(k) ?? 0) + 1);
    const r = (i / cols) | 0, c = i - r * cols;
    let touches = false;
    for (let dr = -1; dr <= 1 && !touches; dr++) {
      for (let dc = -1; dc <= 1; dc++) {
        if (!dr && !dc) continue;
        const rr = r + dr, cc = c + dc;
        if (rr < 0 || cc < 0 || rr >= rows || cc >= cols || keys[rr * cols + cc] !== k) {
          touches = true;
          break;
        }
      }
    }
    if (touches) edge.set(k, (edge.get(k) ?? 0) + 1);
  }
  const least = Math.max(6, 0.005 * nonEmpty);
  let best = 0, bestLum = Infinity;
  for (const k of onLine) {
    const colour = palette[k - 1];
    if (!colour) continue;
    const lum = byteLuminance(colour.r, colour.g, colour.b);
    const squares = count.get(k) ?? 0;
    if (lum > 110 || squares < least || (edge.get(k) ?? 0) / squares < OUTLINE_CONFIDENCE) continue;
    if (lum < bestLum) {
      bestLum = lum;
      best = k;
    }
  }
  return best;
}

/**
 * Squares enclosed by the outline: in a closed group too thin to hold a 2 × 2
 * block every square, in a wider one only squares between two outline squares.
 */
export function outlinePockets(keys: Uint16Array, cols: number, rows: number, outline: number): Uint8Array {
  const n = cols * rows;
  const pockets = new Uint8Array(n);
  const label = new Int32Array(n).fill(-1);
  const stack: number[] = [];
  const members: number[] = [];
  let group = 0;
  for (let start = 0; start < n; start++) {
    if (keys[start] === outline || label[start]! >= 0) continue;
    members.length = 0;
    let touchesEdge = false;
    label[start] = group;
    stack.push(start);
    while (stack.length) {
      const i = stack.pop()!;
      members.push(i);
      const r = (i / cols) | 0, c = i - r * cols;
      if (r === 0 || c === 0 || r === rows - 1 || c === cols - 1) touchesEdge = true;
      const next = [r > 0 ? i - cols : -1, r < rows - 1 ? i + cols : -1, c > 0 ? i - 1 : -1, c < cols - 1 ? i + 1 : -1];
      for (const j of next) {
        if (j >= 0 && keys[j] !== outline && label[j]! < 0) {
          label[j] = group;
          stack.push(j);
        }
      }
    }
    if (!touchesEdge) {
      const mine = (j: number) => label[j] === group;
      const hasBlock = members.some((i) => {
        const c = i % cols;
        return c < cols - 1 && i + cols < n && mine(i + 1) && mine(i + cols) && mine(i + cols + 1);
      });
      for (const i of members) {
        const c = i % cols;
        const between = (keys[i - 1] === outline && keys[i + 1] === outline && c > 0 && c < cols - 1) || (keys[i - cols] === outline && keys[i + cols] === outline);
        if (!hasBlock || between) pockets[i] = 1;
      }
    }
    group++;
  }
  return pockets;
}

/**
 * One outline repair: the close-lines plan for the outline key on the
 * squares `changeable` allows, applied in place. Answers the squares changed.
 */
export function repairOutline(
  keys: Uint16Array, cols: number, rows: number, palette: readonly Rgb[], outline: number, changeable: Uint8Array,
  options: { diagonals: 'corner' | 'connect'; closeGaps: boolean },
): number {
  const entries = palette.map((rgb, k) => ({ key: k + 1, rgb }));
  const plan = planCloseLines({ cells: keys, cols, rows }, entries, { outlineKey: outline, mergeDarks: true, diagonals: options.diagonals, closeGaps: options.closeGaps, mask: changeable });
  for (const change of plan.changes) keys[change.index] = change.to;
  return plan.changes.length;
}
