/**
 * Flattening a portrait into shapes before sampling: edge-preserving
 * smoothing, then regions of near colours filled with their mean. Protected
 * pixels come back as they were.
 */
import type { RgbaPicture } from '../picture-checks';
import type { Picture } from '../picture-ops';

export const BAD_PORTRAIT = 'Invalid portrait dimensions.';
export const BAD_DETAIL = 'Invalid portrait detail.';
export const BAD_PROTECTION = 'Protection mask must match the portrait.';

const BLOCK = 16_384;

/** Reach, smoothing passes and region limit of a detail 0..100. */
export function flattenPlan(detail: number): { reach: number; passes: number; limit: number; unchanged: boolean } {
  const d = Math.min(100, Math.max(0, detail));
  const c = 1 - d / 100;
  return { reach: 14 + 42 * c, passes: c > 0.55 ? 2 : 1, limit: (3 + 19 * c) ** 2 * 3, unchanged: d === 100 };
}

/** Throws the portrait's own texts for a bad picture, detail or protection mask. */
export function checkFlattenInput(p: RgbaPicture, detail: unknown, protect: Uint8Array | null): void {
  const ok = p && Number.isInteger(p.width) && Number.isInteger(p.height) && p.width >= 1 && p.height >= 1 && p.data && p.data.length === p.width * p.height * 4;
  if (!ok) throw new RangeError(BAD_PORTRAIT);
  if (typeof detail !== 'number' || !Number.isFinite(detail)) throw new RangeError(BAD_DETAIL);
  if (protect && protect.length !== p.width * p.height) throw new RangeError(BAD_PROTECTION);
}

/** The flattened copy of a portrait; `protect` (one byte a pixel, non-zero = keep) may be null. Yields every 16,384 pixels. */
export function* flattenPortrait(p: RgbaPicture, detail: number, protect: Uint8Array | null): Generator<null, Picture, void> {
  checkFlattenInput(p, detail, protect);
  const { width, height } = p;
  const n = width * height;
  const original = Uint8ClampedArray.from(p.data);
  const plan = flattenPlan(detail);
  if (plan.unchanged) return { width, height, data: original };
  const keep = (i: number) => !!protect && protect[i] !== 0;
  let data = Uint8ClampedArray.from(original);
  const R2 = plan.reach * plan.reach;
  let work = 0;
  for (let pass = 0; pass < plan.passes; pass++) {
    const out = Uint8ClampedArray.from(data);
    for (let y = 0; y < height; y++) {
      for (let x = 0; x < width; x++) {
        const i = y * width + x;
        if (++work % BLOCK === 0) yield null;
        const a = data[i * 4 + 3]!;
        if (keep(i) || a === 0) continue;
        let sr = 0, sg = 0, sb = 0, sw = 0;
        for (let dy = -1; dy <= 1; dy++) {
          for (let dx = -1; dx <= 1; dx++) {
            const xx = x + dx, yy = y + dy;
            if (xx < 0 || yy < 0 || xx >= width || yy >= height) continue;
            const j = yy * width + xx;
            if (keep(j) || data[j * 4 + 3] !== a) continue;
            const g = (data[j * 4]! - data[i * 4]!) ** 2 + (data[j * 4 + 1]! - data[i * 4 + 1]!) ** 2 + (data[j * 4 + 2]! - data[i * 4 + 2]!) ** 2;
            if (g > 3 * R2) continue;
            const w = (dx === 0 && dy === 0 ? 4 : dx === 0 || dy === 0 ? 2 : 1) / (1 + g / R2);
            sr += w * data[j * 4]!;
            sg += w * data[j * 4 + 1]!;
            sb += w * data[j * 4 + 2]!;
            sw += w;
          }
        }
        out[i * 4] = Math.round(sr / sw);
        out[i * 4 + 1] = Math.round(sg / sw);
        out[i * 4 + 2] = Math.round(sb / sw);
      }
    }
    data = out;
  }

  const visited = new Uint8Array(n);
  const group: number[] = [];
  const diff2 = (i: number, j: number) => (data[i * 4]! - data[j * 4]!) ** 2 + (data[i * 4 + 1]! - data[j * 4 + 1]!) ** 2 + (data[i * 4 + 2]! - data[j * 4 + 2]!) ** 2;
  for (let seed = 0; seed < n; seed++) {
    if (++work % BLOCK === 0) yield null;
    if (visited[seed] || keep(seed) || data[seed * 4 + 3] === 0) continue;
    visited[seed] = 1;
    group.length = 0;
    group.push(seed);
    for (let k = 0; k < group.length; k++) {
      const i = group[k]!;
      const x = i % width, y = (i - x) / width;
      const next = [y > 0 ? i - width : -1, y < height - 1 ? i + width : -1, x > 0 ? i - 1 : -1, x < width - 1 ? i + 1 : -1];
      for (const j of next) {
        if (j < 0 || visited[j] || keep(j) || data[j * 4 + 3] !== data[i * 4 + 3]) continue;
        if (diff2(j, seed) > plan.limit || diff2(j, i) > plan.limit) continue;
        visited[j] = 1;
        group.push(j);
      }
    }
    let r = 0, g = 0, b = 0;
    for (const i of group) {
      r += data[i * 4]!;
      g += data[i * 4 + 1]!;
      b += data[i * 4 + 2]!;
    }
    const cr = Math.round(r / group.length), cg = Math.round(g / group.length), cb = Math.round(b / group.length);
    for (const i of group) {
      data[i * 4] = cr;
      data[i * 4 + 1] = cg;
      data[i * 4 + 2] = cb;
    }
    work += group.length;
  }
  if (protect) for (let i = 0; i < n; i++) if (protect[i]) data.set(original.subarray(i * 4, i * 4 + 4), i * 4);
  return { width, height, data };
}
