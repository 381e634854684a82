/**
 * Arranging several pictures into one: the places of each arrangement, the
 * composed size, and drawing the layers bottom first with cover or fit and
 * three blends.
 */
import type { RgbaPicture } from './picture-checks';
import type { Picture } from './picture-ops';

export type Arrangement = 'row' | 'column' | 'grid' | 'stack';
export type Blend = 'normal' | 'multiply' | 'screen';

export interface Place {
  x: number;
  y: number;
  width: number;
  height: number;
}

/** Places (fractions of the composed picture) for pictures of aspect ratios `aspects`, and the composed aspect. */
export function arrange(kind: Arrangement, aspects: readonly number[]): { places: Place[]; aspect: number } {
  const n = aspects.length;
  if (n === 0) return { places: [], aspect: 1 };
  if (kind === 'row') {
    const sum = aspects.reduce((s, a) => s + a, 0);
    let x = 0;
    return { places: aspects.map((a) => ({ x: (x += a) - a, y: 0, width: a, height: 1 })).map((p) => ({ ...p, x: p.x / sum, width: p.width / sum })), aspect: sum };
  }
  if (kind === 'column') {
    const sum = aspects.reduce((s, a) => s + 1 / a, 0);
    let y = 0;
    return { places: aspects.map((a) => ({ x: 0, y: (y += 1 / a) - 1 / a, width: 1, height: 1 / a })).map((p) => ({ ...p, y: p.y / sum, height: p.height / sum })), aspect: 1 / sum };
  }
  if (kind === 'grid') {
    const c = Math.ceil(Math.sqrt(n)), rows = Math.ceil(n / c);
    const mean = aspects.reduce((s, a) => s + a, 0) / n;
    return { places: aspects.map((_, k) => ({ x: (k % c) / c, y: Math.floor(k / c) / rows, width: 1 / c, height: 1 / rows })), aspect: (c / rows) * mean };
  }
  return { places: aspects.map(() => ({ x: 0, y: 0, width: 1, height: 1 })), aspect: aspects[0]! };
}

export interface ArrangedLayer {
  width: number;
  height: number;
  place: Place;
  opacity: number;
  autoFaded?: boolean;
}

/**
 * Layers put in an arrangement: each its place; in a stack every picture after
 * the first above half opacity fades to half (marked), and leaving the stack
 * brings the faded ones back to full.
 */
export function arrangeLayers<L extends ArrangedLayer>(kind: Arrangement, layers: readonly L[]): { layers: L[]; aspect: number } {
  const { places, aspect } = arrange(kind, layers.map((l) => l.width / l.height));
  const out = layers.map((l, k) => {
    const next: L = { ...l, place: places[k]! };
    if (kind === 'stack' && k > 0 && l.opacity > 0.5) {
      next.opacity = 0.5;
      next.autoFaded = true;
    } else if (kind !== 'stack' && l.autoFaded) {
      next.opacity = 1;
      delete next.autoFaded;
    }
    return next;
  });
  return { layers: out, aspect };
}

/** Pixel size of the composed picture for aspect A and pictures of the given sizes in their places. */
export function composedSize(aspect: number, layers: readonly { width: number; height: number; place: Place }[]): { width: number; height: number } {
  let r = 1;
  for (const l of layers) r = Math.max(r, l.width / l.place.width, (aspect * l.height) / l.place.height);
  const w = r, h = r / aspect;
  const s = Math.min(1, 3000 / Math.max(w, h));
  return { width: Math.max(1, Math.round(w * s)), height: Math.max(1, Math.round(h * s)) };
}

export interface PlanLayer {
  id: number;
  x: number;
  y: number;
  width: number;
  height: number;
  fit: string;
  opacity: number;
  blend: Blend | string;
}

export interface ComposePlan {
  width: number;
  height: number;
  layers: readonly PlanLayer[];
}

const blendOf = (kind: string, dst: number, src: number) => (kind === 'multiply' ? dst * src : kind === 'screen' ? dst + src - dst * src : src);

/** Draws the plan's layers, bottom first, onto a transparent canvas; unknown ids and opacity ≤ 0 are skipped. */
export function composePictures(plan: ComposePlan, pictures: ReadonlyMap<number, RgbaPicture>): Picture {
  const W = plan.width, H = plan.height;
  if (!(Number.isInteger(W) && Number.isInteger(H) && W >= 1 && H >= 1 && W * H <= 9_000_000)) {
    throw new RangeError(`Composed picture must be 1..3000 px a side (got ${String(W)}x${String(H)}).`);
  }
  const out = new Uint8ClampedArray(W * H * 4);
  for (const layer of plan.layers) {
    const pic = pictures.get(layer.id);
    const opacity = Math.min(1, Math.max(0, Number.isFinite(layer.opacity) ? layer.opacity : 0));
    if (!pic || opacity <= 0 || !(layer.width > 0 && layer.height > 0)) continue;
    const sx = layer.width / pic.width, sy = layer.height / pic.height;
    const cover = layer.fit === 'cover';
    const s = cover ? Math.max(sx, sy) : Math.min(sx, sy);
    const dw = pic.width * s, dh = pic.height * s;
    let left = layer.x + (layer.width - dw) / 2, top = layer.y + (layer.height - dh) / 2;
    let right = left + dw, bottom = top + dh;
    if (cover) {
      left = Math.max(left, layer.x);
      top = Math.max(top, layer.y);
      right = Math.min(right, layer.x + layer.width);
      bottom = Math.min(bottom, layer.y + layer.height);
    }
    const originX = layer.x + (layer.width - dw) / 2, originY = layer.y + (layer.height - dh) / 2;
    const nearest = s > 1;
    for (let y = Math.max(0, Math.floor(top)); y < Math.min(H, Math.ceil(bottom)); y++) {
      if (y + 0.5 < top || y + 0.5 >= bottom) continue;
      for (let x = Math.max(0, Math.floor(left)); x < Math.min(W, Math.ceil(right)); x++) {
        if (x + 0.5 < left || x + 0.5 >= right) continue;
        let r = 0, g = 0, b = 0, a = 0;
        if (nearest) {
          const px = Math.min(pic.width - 1, Math.floor((x + 0.5 - originX) / s)), py = Math.min(pic.height - 1, Math.floor((y + 0.5 - originY) / s));
          const at = (py * pic.width + px) * 4;
          r = pic.data[at]!;
          g = pic.data[at + 1]!;
          b = pic.data[at + 2]!;
          a = pic.data[at + 3]!;
        } else {
          const x0 = Math.max(0, Math.floor((x - originX) / s)), x1 = Math.min(pic.width, Math.max(x0 + 1, Math.ceil((x + 1 - originX) / s)));
          const y0 = Math.max(0, Math.floor((y - originY) / s)), y1 = Math.min(pic.height, Math.max(y0 + 1, Math.ceil((y + 1 - originY) / s)));
          let n = 0;
          for (let yy = y0; yy < y1; yy++) {
            for (let xx = x0; xx < x1; xx++) {
              const at = (yy * pic.width + xx) * 4, pa = pic.data[at + 3]!;
              r += pic.data[at]! * pa;
              g += pic.data[at + 1]! * pa;
              b += pic.data[at + 2]! * pa;
              a += pa;
              n++;
            }
          }
          if (a > 0) {
            r /= a;
            g /= a;
            b /= a;
          }
          a = n > 0 ? a / n : 0;
        }
        const d = (a / 255) * opacity;
        if (d === 0) continue;
        const o = (y * W + x) * 4;
        const p = out[o + 3]! / 255;
        const m = d + p * (1 - d);
        const src = [r / 255, g / 255, b / 255];
        for (let ch = 0; ch < 3; ch++) {
          const dst = p > 0 ? out[o + ch]! / 255 : src[ch]!;
          const v = (d * (1 - p) * src[ch]! + d * p * blendOf(layer.blend, dst, src[ch]!) + (1 - d) * p * dst) / m;
          out[o + ch] = Math.round(Math.min(1, Math.max(0, v)) * 255);
        }
        out[o + 3] = Math.round(m * 255);
      }
    }
  }
  return { width: W, height: H, data: out };
}
