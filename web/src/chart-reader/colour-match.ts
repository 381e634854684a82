/**
 * Grouping cell colours (OKLab × 100) around the key's colours, adding the
 * colours the key lacks but never mixtures of key colours, with a confidence
 * per cell from how clearly it sits nearer one centre than the next.
 */

export interface ColourMatch {
  labels: Int16Array;
  /** OKLab × 100 triples. */
  centres: Float32Array;
  /** How many leading centres came from the key. */
  fromKey: number;
  confidence: Float32Array;
}

const EXPLAINED = 9;
const NEW_SEED_APART = 7.2;
const MIXTURE_NEAR = 5.4;
const SEED_APART_NO_KEY = 6.5;
const MERGE_WITHIN = 3.5;

type Centres = number[][];

function dist(c: Float32Array, i: number, p: readonly number[]): number {
  return Math.hypot(c[i * 3] - p[0], c[i * 3 + 1] - p[1], c[i * 3 + 2] - p[2]);
}

function nearest(c: Float32Array, i: number, centres: Centres): { index: number; d1: number; d2: number } {
  let index = -1, d1 = Infinity, d2 = Infinity;
  for (let k = 0; k < centres.length; k++) {
    const d = dist(c, i, centres[k]);
    if (d < d1) { d2 = d1; d1 = d; index = k; } else if (d < d2) d2 = d;
  }
  return { index, d1, d2 };
}

/** Colours taken as seeds by how crowded their neighbourhood is, kept δ apart, at most k. */
function popularSeeds(c: Float32Array, among: readonly number[], delta: number, k: number): Centres {
  const buckets = new Map<string, number>();
  const keyOf = (i: number) => `${Math.round(c[i * 3] / 4)},${Math.round(c[i * 3 + 1] / 3)},${Math.round(c[i * 3 + 2] / 3)}`;
  const keys = among.map(keyOf);
  for (const key of keys) buckets.set(key, (buckets.get(key) ?? 0) + 1);
  const order = among.map((i, at) => ({ i, size: buckets.get(keys[at])! })).sort((a, b) => b.size - a.size || a.i - b.i);
  const seeds: Centres = [];
  for (const { i } of order) {
    if (seeds.length >= k) break;
    if (seeds.every((s) => dist(c, i, s) > delta)) seeds.push([c[i * 3], c[i * 3 + 1], c[i * 3 + 2]]);
  }
  return seeds;
}

/** k-means rounds; the first `fixed` centres stay put in the first round when `holdFirst`. */
function kMeans(c: Float32Array, N: number, centres: Centres, rounds: number, fixed: number, holdFirst: boolean): void {
  for (let round = 0; round < rounds; round++) {
    const sums = centres.map(() => [0, 0, 0, 0]);
    for (let i = 0; i < N; i++) {
      const s = sums[nearest(c, i, centres).index];
      s[0] += c[i * 3]; s[1] += c[i * 3 + 1]; s[2] += c[i * 3 + 2]; s[3]++;
    }
    centres.forEach((centre, k) => {
      if ((holdFirst && round === 0 && k < fixed) || !sums[k][3]) return;
      for (let j = 0; j < 3; j++) centre[j] = sums[k][j] / sums[k][3];
    });
  }
}

function pointSegmentDistance(p: readonly number[], a: readonly number[], b: readonly number[]): number {
  const ab = [b[0] - a[0], b[1] - a[1], b[2] - a[2]], ap = [p[0] - a[0], p[1] - a[1], p[2] - a[2]];
  const len2 = ab[0] ** 2 + ab[1] ** 2 + ab[2] ** 2;
  const t = len2 > 0 ? Math.max(0, Math.min(1, (ap[0] * ab[0] + ap[1] * ab[1] + ap[2] * ab[2]) / len2)) : 0;
  return Math.hypot(ap[0] - t * ab[0], ap[1] - t * ab[1], ap[2] - t * ab[2]);
}

function isMixture(p: readonly number[], key: Centres): boolean {
  for (let a = 0; a < key.length; a++) {
    if (Math.hypot(p[0] - key[a][0], p[1] - key[a][1], p[2] - key[a][2]) <= MIXTURE_NEAR) return true;
    for (let b = a + 1; b < key.length; b++) if (pointSegmentDistance(p, key[a], key[b]) <= MIXTURE_NEAR) return true;
  }
  return false;
}

/** `colours` and `keyColours` are OKLab × 100 triples; at most `most` centres besides the key's. */
export function matchCellColours(colours: Float32Array, keyColours: Float32Array | null, most = 64): ColourMatch {
  const N = Math.floor(colours.length / 3);
  const M = Number.isInteger(most) && most >= 1 ? most : 64;
  const all = Array.from({ length: N }, (_, i) => i);
  let centres: Centres, fromKey: number;
  const keyCount = keyColours ? Math.floor(keyColours.length / 3) : 0;
  if (keyColours && keyCount >= 2) {
    const key: Centres = Array.from({ length: keyCount }, (_, k) => [keyColours[k * 3], keyColours[k * 3 + 1], keyColours[k * 3 + 2]]);
    centres = key.map((k) => [...k]);
    fromKey = keyCount;
    kMeans(colours, N, centres, 3, fromKey, true);
    const unexplained = all.filter((i) => centres.every((c) => dist(colours, i, c) > EXPLAINED));
    if (unexplained.length >= Math.max(3, 0.002 * N)) {
      const seeds = popularSeeds(colours, unexplained, NEW_SEED_APART, Math.max(0, M - centres.length));
      for (const s of seeds) if (!isMixture(s, key)) centres.push(s);
    }
  } else {
    centres = popularSeeds(colours, all, SEED_APART_NO_KEY, M);
    fromKey = 0;
  }
  for (let pass = 0; pass < 4 && centres.length; pass++) {
    kMeans(colours, N, centres, 4, fromKey, pass === 0);
    const members = new Int32Array(centres.length);
    for (let i = 0; i < N; i++) members[nearest(colours, i, centres).index]++;
    const fewest = Math.max(2, Math.floor(0.0008 * N));
    const survives = centres.map((_, k) => k < fromKey || members[k] >= fewest);
    let dropped = survives.some((s) => !s);
    let next = centres.filter((_, k) => survives[k]);
    // At most one merge: the first non-key centre close to an earlier survivor or to a key centre.
    for (let k = fromKey; k < next.length; k++) {
      const close = next.some((o, j) => j !== k && (j < k) && Math.hypot(o[0] - next[k][0], o[1] - next[k][1], o[2] - next[k][2]) <= MERGE_WITHIN);
      if (close) { next = next.filter((_, j) => j !== k); dropped = true; break; }
    }
    centres = next;
    if (!dropped) break;
  }
  const labels = new Int16Array(N), confidence = new Float32Array(N);
  for (let i = 0; i < N; i++) {
    const { index, d1, d2 } = nearest(colours, i, centres);
    labels[i] = Math.max(0, index);
    const apart = centres.length > 1 ? Math.max(0, Math.min(1, (1.6 * (d2 - d1)) / (d2 + d1 + 1e-6))) : 1;
    const near = d1 <= EXPLAINED ? 1 : Math.max(0, 1 - (d1 - EXPLAINED) / EXPLAINED);
    confidence[i] = centres.length ? apart * near : 0;
  }
  return { labels, centres: Float32Array.from(centres.flat()), fromKey, confidence };
}
