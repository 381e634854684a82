/**
 * Merging near-identical and rare colours after the stray cleanup: pairs by
 * CIEDE2000 difference, the larger group's colour surviving.
 */
import { deltaE2000, rgbToLab, type Rgb } from '../../core';
import type { EdgeSettings } from './edge-settings';

/** The surviving key of every key (itself when it stays); index 0 unused. */
export function rareColourMerge(keys: Uint16Array, palette: readonly Rgb[], e: Pick<EdgeSettings, 'minDistinct' | 'rareShare' | 'rareDeltaE'>): Uint16Array {
  const size = palette.length;
  const counts = new Float64Array(size + 1);
  let nonEmpty = 0;
  for (let i = 0; i < keys.length; i++) {
    const k = keys[i]!;
    if (k && k <= size) {
      counts[k]!++;
      nonEmpty++;
    }
  }
  const rareAt = Math.max(3, Math.ceil(e.rareShare * nonEmpty));
  const labs = palette.map((c) => rgbToLab(c));
  const present: number[] = [];
  for (let k = 1; k <= size; k++) if (counts[k]! > 0) present.push(k);
  const pairs: { d: number; a: number; b: number }[] = [];
  const limit = Math.max(e.minDistinct, e.rareDeltaE);
  for (let x = 0; x < present.length; x++) {
    for (let y = x + 1; y < present.length; y++) {
      const a = present[x]!, b = present[y]!;
      const d = deltaE2000(labs[a - 1]!, labs[b - 1]!);
      if (d < limit) pairs.push({ d, a, b });
    }
  }
  pairs.sort((p, q) => p.d - q.d || p.a - q.a || p.b - q.b);
  const parent = Uint16Array.from({ length: size + 1 }, (_, k) => k);
  const find = (k: number): number => {
    while (parent[k] !== k) k = parent[k] = parent[parent[k]!]!;
    return k;
  };
  const members = new Map<number, number[]>(present.map((k) => [k, [k]]));
  const total = Float64Array.from(counts);
  const qualifies = (d: number, rareEither: boolean) => d < e.minDistinct || (d < e.rareDeltaE && rareEither);
  for (const { d, a, b } of pairs) {
    const ga = find(a), gb = find(b);
    if (ga === gb) continue;
    if (!qualifies(d, total[ga]! <= rareAt || total[gb]! <= rareAt)) continue;
    const [small, large] = total[ga]! < total[gb]! || (total[ga] === total[gb] && ga > gb) ? [ga, gb] : [gb, ga];
    const rareEither = total[small]! <= rareAt || total[large]! <= rareAt;
    const all = members.get(small)!.every((m) => qualifies(deltaE2000(labs[m - 1]!, labs[large - 1]!), rareEither));
    if (!all) continue;
    parent[small] = large;
    total[large]! += total[small]!;
    members.get(large)!.push(...members.get(small)!);
    members.delete(small);
  }
  const survivor = new Uint16Array(size + 1);
  for (let k = 1; k <= size; k++) survivor[k] = find(k);
  return survivor;
}
