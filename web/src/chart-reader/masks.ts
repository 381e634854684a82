/** Binary masks: dilation, long straight runs, connected components and their boundaries. */
import type { Mask, Point } from './types';
import { emptyMask } from './types';

/** Along every row (rx) and then every column (ry): 1 wherever a 1 lies within that many pixels. */
export function dilateBinary(mask: Mask, rx: number, ry: number): Mask {
  const rows = dilateLines(mask, Math.floor(rx), mask.height, mask.width, mask.width, 1);
  return dilateLines(rows, Math.floor(ry), mask.width, mask.height, 1, mask.width);
}

/** Dilation along `count` lines of `length` pixels (start of line i at i × lineStep, pixels `step` apart). */
function dilateLines(src: Mask, r: number, count: number, length: number, lineStep: number, step: number): Mask {
  const out = emptyMask(src.width, src.height);
  if (!(r >= 1)) { out.m.set(src.m); return out; }
  for (let i = 0; i < count; i++) {
    const base = i * lineStep;
    let last = -Infinity;
    for (let k = 0; k < length; k++) {
      if (src.m[base + k * step]) last = k;
      if (k - last <= r) out.m[base + k * step] = 1;
    }
    let next = Infinity;
    for (let k = length - 1; k >= 0; k--) {
      if (src.m[base + k * step]) next = k;
      if (next - k <= r) out.m[base + k * step] = 1;
    }
  }
  return out;
}

/**
 * The ink of straight runs: after a one-pixel dilation across the runs, every
 * row (or column, for vertical runs) is scanned for runs of 1s with gaps of
 * at most `longestGap` bridged; runs at least `shortest` long keep their ink.
 */
export function lineRuns(ink: Mask, shortest: number, longestGap: number, vertical: boolean): Mask {
  const W = ink.width, H = ink.height;
  const wide = vertical ? dilateBinary(ink, 1, 0) : dilateBinary(ink, 0, 1);
  const out = emptyMask(W, H);
  const count = vertical ? W : H, length = vertical ? H : W;
  const at = vertical ? (line: number, k: number) => k * W + line : (line: number, k: number) => line * W + k;
  const keep = (line: number, first: number, last: number) => {
    if (last - first + 1 < shortest) return;
    for (let k = first; k <= last; k++) { const i = at(line, k); if (ink.m[i]) out.m[i] = 1; }
  };
  for (let line = 0; line < count; line++) {
    let first = -1, last = -1;
    for (let k = 0; k < length; k++) {
      if (!wide.m[at(line, k)]) continue;
      if (first >= 0 && k - last - 1 > longestGap) { keep(line, first, last); first = -1; }
      if (first < 0) first = k;
      last = k;
    }
    if (first >= 0) keep(line, first, last);
  }
  return out;
}

export interface Component {
  label: number;
  area: number;
  x0: number; y0: number; x1: number; y1: number;
  cx: number; cy: number;
}

/**
 * 8-connected components: labels 1, 2, … in the raster order of each
 * component's first pixel; the list sorted by area, largest first, equal
 * areas by label.
 */
export function labelComponents(mask: Mask): { labels: Int32Array; components: Component[] } {
  const W = mask.width, H = mask.height;
  const labels = new Int32Array(W * H);
  let parent = new Int32Array(1024);
  let next = 1;
  const find = (a: number) => {
    while (parent[a] !== a) { parent[a] = parent[parent[a]]; a = parent[a]; }
    return a;
  };
  const union = (a: number, b: number) => {
    const ra = find(a), rb = find(b);
    if (ra < rb) parent[rb] = ra; else if (rb < ra) parent[ra] = rb;
  };
  for (let y = 0; y < H; y++) {
    for (let x = 0; x < W; x++) {
      const i = y * W + x;
      if (!mask.m[i]) continue;
      // Neighbours already visited: left, up-left, up, up-right.
      let l = 0;
      for (let n = 0; n < 4; n++) {
        if (n === 0 ? x === 0 : y === 0 || (n === 1 && x === 0) || (n === 3 && x + 1 >= W)) continue;
        const other = labels[n === 0 ? i - 1 : i - W - 2 + n];
        if (!other) continue;
        if (!l) l = other; else if (other !== l) union(l, other);
      }
      if (!l) {
        if (next >= parent.length) { const grown = new Int32Array(parent.length * 2); grown.set(parent); parent = grown; }
        parent[next] = next;
        l = next++;
      }
      labels[i] = l;
    }
  }
  const final = new Int32Array(next);
  const components: Component[] = [];
  for (let y = 0; y < H; y++) {
    for (let x = 0; x < W; x++) {
      const i = y * W + x;
      if (!labels[i]) continue;
      const root = find(labels[i]);
      if (!final[root]) {
        final[root] = components.length + 1;
        components.push({ label: final[root], area: 0, x0: x, y0: y, x1: x, y1: y, cx: 0, cy: 0 });
      }
      const c = components[final[root] - 1];
      labels[i] = c.label;
      c.area++;
      c.cx += x; c.cy += y;
      if (x < c.x0) c.x0 = x;
      if (x > c.x1) c.x1 = x;
      if (y > c.y1) c.y1 = y;
    }
  }
  for (const c of components) { c.cx /= c.area; c.cy /= c.area; }
  components.sort((a, b) => b.area - a.area || a.label - b.label);
  return { labels, components };
}

/** Centres of the component's pixels on the image border or beside a pixel of another label. */
export function boundaryPoints(labels: Int32Array, width: number, height: number, c: Component): Point[] {
  const out: Point[] = [];
  for (let y = c.y0; y <= c.y1; y++) {
    for (let x = c.x0; x <= c.x1; x++) {
      const i = y * width + x;
      if (labels[i] !== c.label) continue;
      if (x === 0 || y === 0 || x === width - 1 || y === height - 1 ||
        labels[i - 1] !== c.label || labels[i + 1] !== c.label || labels[i - width] !== c.label || labels[i + width] !== c.label) {
        out.push([x + 0.5, y + 0.5]);
      }
    }
  }
  return out;
}
