/** Splitting RGB samples into a dark and a bright group. */

const UNIFORM_DISTANCE = 30;

export interface TwoMeans {
  /** Final centres, [r, g, b]. */
  dark: [number, number, number];
  bright: [number, number, number];
  /** Per sample: 0 in the dark group, 1 in the bright one. */
  members: Uint8Array;
  darkCount: number;
  brightCount: number;
  /** The centres lie less than 30 apart. */
  uniform: boolean;
  /** The group with more members, the dark one on a tie. */
  majority: 'dark' | 'bright';
}

/** `samples` holds r, g, b per sample. */
export function twoMeansColours(samples: ArrayLike<number>, rounds: number): TwoMeans {
  const n = Math.floor(samples.length / 3);
  let lo = 0, hi = 0;
  for (let i = 1; i < n; i++) {
    const s = samples[i * 3] + samples[i * 3 + 1] + samples[i * 3 + 2];
    if (s < samples[lo * 3] + samples[lo * 3 + 1] + samples[lo * 3 + 2]) lo = i;
    if (s > samples[hi * 3] + samples[hi * 3 + 1] + samples[hi * 3 + 2]) hi = i;
  }
  const at = (i: number): [number, number, number] => n > 0 ? [samples[i * 3], samples[i * 3 + 1], samples[i * 3 + 2]] : [0, 0, 0];
  const dark = at(lo), bright = at(hi);
  const members = new Uint8Array(n);
  let darkCount = 0, brightCount = 0;
  const d2 = (c: number[], i: number) => (samples[i * 3] - c[0]) ** 2 + (samples[i * 3 + 1] - c[1]) ** 2 + (samples[i * 3 + 2] - c[2]) ** 2;
  for (let round = 0; round < Math.max(1, rounds); round++) {
    const sums = [0, 0, 0, 0, 0, 0];
    darkCount = brightCount = 0;
    for (let i = 0; i < n; i++) {
      const toBright = d2(bright, i) < d2(dark, i);
      members[i] = toBright ? 1 : 0;
      const o = toBright ? 3 : 0;
      for (let k = 0; k < 3; k++) sums[o + k] += samples[i * 3 + k];
      if (toBright) brightCount++; else darkCount++;
    }
    if (round >= rounds) break;
    if (darkCount) for (let k = 0; k < 3; k++) dark[k] = sums[k] / darkCount;
    if (brightCount) for (let k = 0; k < 3; k++) bright[k] = sums[3 + k] / brightCount;
  }
  const uniform = Math.hypot(dark[0] - bright[0], dark[1] - bright[1], dark[2] - bright[2]) < UNIFORM_DISTANCE;
  return { dark, bright, members, darkCount, brightCount, uniform, majority: brightCount > darkCount ? 'bright' : 'dark' };
}
