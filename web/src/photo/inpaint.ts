/**
 * Filling masked pixels from their surroundings by the fast-marching method
 * of Telea (radius 5): unknown pixels are settled in order of their distance
 * from the known ones, each filled by a weighted mean of known pixels near it.
 */
import type { Mask } from './background';
import type { RgbaPicture } from './picture-checks';
import type { Picture } from './picture-ops';

const RADIUS = 5;
const KNOWN = 0, BAND = 1, UNKNOWN = 2;

/** A binary min-heap of pixel indices by distance. */
class Heap {
  private items: number[] = [];
  constructor(private readonly key: Float64Array) {}
  get size() {
    return this.items.length;
  }
  push(i: number) {
    const a = this.items;
    a.push(i);
    let k = a.length - 1;
    while (k > 0) {
      const parent = (k - 1) >> 1;
      if (this.key[a[parent]!]! <= this.key[a[k]!]!) break;
      [a[parent], a[k]] = [a[k]!, a[parent]!];
      k = parent;
    }
  }
  pop(): number {
    const a = this.items;
    const top = a[0]!, last = a.pop()!;
    if (a.length > 0) {
      a[0] = last;
      let k = 0;
      for (;;) {
        const l = 2 * k + 1, r = l + 1;
        let m = k;
        if (l < a.length && this.key[a[l]!]! < this.key[a[m]!]!) m = l;
        if (r < a.length && this.key[a[r]!]! < this.key[a[m]!]!) m = r;
        if (m === k) break;
        [a[m], a[k]] = [a[k]!, a[m]!];
        k = m;
      }
    }
    return top;
  }
}

/** The picture with every mask pixel ≥ 128 filled; an empty or all-covering mask changes nothing. */
export function inpaintPicture(p: RgbaPicture, mask: Mask): Picture {
  const W = p.width, H = p.height, n = W * H;
  if (!mask || mask.width !== W || mask.height !== H || !mask.data || mask.data.length !== n) {
    throw new RangeError('The remove mask does not match the picture.');
  }
  const data = new Uint8ClampedArray(p.data);
  const state = new Uint8Array(n);
  const T = new Float64Array(n).fill(1e6);
  let unknown = 0;
  for (let i = 0; i < n; i++) if (mask.data[i]! >= 128) {
    state[i] = UNKNOWN;
    unknown++;
  }
  if (unknown === 0) return { width: W, height: H, data };
  const heap = new Heap(T);
  for (let i = 0; i < n; i++) {
    if (state[i] === UNKNOWN) continue;
    const x = i % W, y = (i - x) / W;
    const nextToUnknown =
      (x > 0 && state[i - 1] === UNKNOWN) || (x < W - 1 && state[i + 1] === UNKNOWN) || (y > 0 && state[i - W] === UNKNOWN) || (y < H - 1 && state[i + W] === UNKNOWN);
    if (nextToUnknown) {
      state[i] = BAND;
      T[i] = 0;
      heap.push(i);
    }
  }
  const known = (x: number, y: number) => x >= 0 && y >= 0 && x < W && y < H && state[y * W + x] !== UNKNOWN;
  const solve = (x1: number, y1: number, x2: number, y2: number): number => {
    const k1 = known(x1, y1), k2 = known(x2, y2);
    if (!k1 && !k2) return 1e6;
    const a = k1 ? T[y1 * W + x1]! : 1e6, b = k2 ? T[y2 * W + x2]! : 1e6;
    if (k1 && k2) {
      const disc = 2 - (a - b) * (a - b);
      if (disc > 0) {
        const root = Math.sqrt(disc);
        let t = (a + b - root) / 2;
        if (!(t >= a && t >= b)) t = (a + b + root) / 2;
        return t;
      }
    }
    return 1 + Math.min(a, b);
  };
  const gradient = (x: number, y: number): [number, number] => {
    const axis = (xa: number, ya: number, xb: number, yb: number) => {
      const ka = known(xa, ya), kb = known(xb, yb), t = T[y * W + x]!;
      if (ka && kb) return (T[yb * W + xb]! - T[ya * W + xa]!) / 2;
      if (kb) return T[yb * W + xb]! - t;
      if (ka) return t - T[ya * W + xa]!;
      return 0;
    };
    return [axis(x - 1, y, x + 1, y), axis(x, y - 1, x, y + 1)];
  };
  const fill = (x: number, y: number) => {
    const i = y * W + x;
    const [gx, gy] = gradient(x, y);
    const sum = [0, 0, 0, 0];
    let total = 0;
    for (let dy = -RADIUS; dy <= RADIUS; dy++) {
      for (let dx = -RADIUS; dx <= RADIUS; dx++) {
        const nx = x + dx, ny = y + dy;
        if ((dx === 0 && dy === 0) || dx * dx + dy * dy > RADIUS * RADIUS || !known(nx, ny)) continue;
        const j = ny * W + nx;
        // The offset points from the pixel being filled to its neighbour.
        const len2 = dx * dx + dy * dy, len = Math.sqrt(len2);
        const dir = Math.max(1e-6, Math.abs(dx * gx + dy * gy) / len);
        const w = dir * (1 / len2) * (1 / (1 + Math.abs(T[j]! - T[i]!)));
        for (let ch = 0; ch < 4; ch++) sum[ch]! += w * data[j * 4 + ch]!;
        total += w;
      }
    }
    if (total > 0) for (let ch = 0; ch < 4; ch++) data[i * 4 + ch] = Math.round(sum[ch]! / total);
  };
  while (heap.size > 0) {
    const i = heap.pop();
    if (state[i] === KNOWN) continue;
    state[i] = KNOWN;
    const x = i % W, y = (i - x) / W;
    for (const [nx, ny] of [[x - 1, y], [x + 1, y], [x, y - 1], [x, y + 1]] as const) {
      if (nx < 0 || ny < 0 || nx >= W || ny >= H) continue;
      const j = ny * W + nx;
      if (state[j] !== UNKNOWN) continue;
      T[j] = Math.min(solve(nx, ny - 1, nx - 1, ny), solve(nx, ny + 1, nx - 1, ny), solve(nx, ny - 1, nx + 1, ny), solve(nx, ny + 1, nx + 1, ny));
      state[j] = BAND;
      fill(nx, ny);
      heap.push(j);
    }
  }
  return { width: W, height: H, data };
}
