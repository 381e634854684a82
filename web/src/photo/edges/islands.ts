/**
 * Stray-square cleanup: small islands of one colour are merged into the
 * colour most of their surroundings have.
 */
import { deltaE2000, rgbToLab, type Rgb } from '../../core';

export interface IslandOptions {
  connectivity?: unknown;
  maxIslandSize?: unknown;
  /** Keys never changed. */
  frozenKeys?: ReadonlySet<number>;
  /** Keys never chosen as the new colour. */
  refusedTargets?: ReadonlySet<number>;
  /** Islands of this key are left alone (the outline colour). */
  skipKey?: number;
}

export interface IslandReport {
  changes: { index: number; from: number; to: number }[];
  islandsFound: number;
  islandsMerged: number;
  cellsChanged: number;
  unresolved: number;
  skippedGrown: number;
}

const FIND_BLOCK = 65_536;
const MERGE_BLOCK = 2_048;

/** Islands of at most `maxIslandSize` squares merged in row-major order of their first square; yields while it works. */
export function* cleanIslands(keys: Uint16Array, cols: number, rows: number, palette: readonly Rgb[], options: IslandOptions = {}): Generator<null, IslandReport, void> {
  const connectivity = options.connectivity ?? 4;
  if (connectivity !== 4 && connectivity !== 8) throw new RangeError('connectivity must be 4 or 8');
  const limit = options.maxIslandSize ?? 1;
  if (typeof limit !== 'number' || !Number.isInteger(limit) || limit < 1) throw new RangeError('maxIslandSize must be an integer ≥ 1');
  const n = cols * rows;
  const steps = connectivity === 4 ? [[-1, 0], [1, 0], [0, -1], [0, 1]] : [[-1, -1], [-1, 0], [-1, 1], [0, -1], [0, 1], [1, -1], [1, 0], [1, 1]];
  const work = Uint16Array.from(keys);
  const labs = palette.map((c) => rgbToLab(c));
  const report: IslandReport = { changes: [], islandsFound: 0, islandsMerged: 0, cellsChanged: 0, unresolved: 0, skippedGrown: 0 };

  const seen = new Uint8Array(n);
  /** The group of `start`'s key, stopping once it passes `limit + 1` squares. */
  const flood = (start: number, mark: Uint8Array | null): number[] => {
    const key = work[start]!;
    const out = [start];
    const local = new Set<number>([start]);
    if (mark) mark[start] = 1;
    for (let at = 0; at < out.length && out.length <= limit; at++) {
      const i = out[at]!;
      const r = (i / cols) | 0, c = i - r * cols;
      for (const [dr, dc] of steps) {
        const rr = r + dr!, cc = c + dc!;
        if (rr < 0 || cc < 0 || rr >= rows || cc >= cols) continue;
        const j = rr * cols + cc;
        if (work[j] !== key || local.has(j)) continue;
        local.add(j);
        if (mark) mark[j] = 1;
        out.push(j);
      }
    }
    return out;
  };

  const islands: number[] = [];
  for (let i = 0; i < n; i++) {
    if (work[i] && !seen[i]) {
      const group = flood(i, seen);
      // A group cut short by the limit is big: mark the rest so it is not met again.
      if (group.length > limit) {
        const key = work[i]!;
        const stack = group.slice();
        while (stack.length) {
          const j = stack.pop()!;
          const r = (j / cols) | 0, c = j - r * cols;
          for (const [dr, dc] of steps) {
            const rr = r + dr!, cc = c + dc!;
            if (rr < 0 || cc < 0 || rr >= rows || cc >= cols) continue;
            const k = rr * cols + cc;
            if (work[k] === key && !seen[k]) {
              seen[k] = 1;
              stack.push(k);
            }
          }
        }
      } else islands.push(i, work[i]!);
    }
    if ((i + 1) % FIND_BLOCK === 0) yield null;
  }
  report.islandsFound = islands.length / 2;

  for (let s = 0; s < islands.length; s += 2) {
    if ((s / 2 + 1) % MERGE_BLOCK === 0) yield null;
    const first = islands[s]!, key = islands[s + 1]!;
    if (work[first] !== key || key === options.skipKey || options.frozenKeys?.has(key)) continue;
    const group = flood(first, null);
    if (group.length > limit) {
      report.skippedGrown++;
      continue;
    }
    const inside = new Set(group);
    const counted = new Set<number>();
    const votes = new Map<number, number>();
    for (const i of group) {
      const r = (i / cols) | 0, c = i - r * cols;
      for (const [dr, dc] of steps) {
        const rr = r + dr!, cc = c + dc!;
        if (rr < 0 || cc < 0 || rr >= rows || cc >= cols) continue;
        const j = rr * cols + cc;
        if (inside.has(j) || counted.has(j)) continue;
        counted.add(j);
        const k = work[j]!;
        if (!k || k === key || options.refusedTargets?.has(k)) continue;
        votes.set(k, (votes.get(k) ?? 0) + 1);
      }
    }
    if (votes.size === 0) {
      report.unresolved++;
      continue;
    }
    const own = labs[key - 1];
    const diff = (k: number) => (own && labs[k - 1] ? deltaE2000(own, labs[k - 1]!) : Infinity);
    let winner = 0;
    for (const [k, v] of votes) {
      if (!winner) {
        winner = k;
        continue;
      }
      const w = votes.get(winner)!;
      if (v > w || (v === w && (diff(k) < diff(winner) || (diff(k) === diff(winner) && k < winner)))) winner = k;
    }
    for (const i of group) {
      work[i] = winner;
      report.changes.push({ index: i, from: key, to: winner });
    }
    report.islandsMerged++;
    report.cellsChanged += group.length;
  }
  report.changes.sort((a, b) => a.index - b.index);
  return report;
}
