/**
 * Stitch masks: a stitch's primitives rendered once, supersampled, into
 * coverage, light, specular and shadow per pixel, trimmed to what they touch,
 * and kept in one byte-bounded least-recently-used cache.
 */
import { hash32, seededRandom } from '../pixels';
import type { LookName, RowStitch, Turned } from './looks';
import { primitiveBounds, shaderOf, type Shade } from './shading';
import { buildStitch, type Primitive } from './stitch-models';

export interface StitchMask {
  width: number;
  height: number;
  /** Where the mask's top-left pixel sits relative to the square's top-left. */
  offsetX: number;
  offsetY: number;
  coverage: Float32Array;
  light: Float32Array;
  specular: Float32Array;
  shadow: Uint8Array;
}

/** Bytes a mask pixel counts in the cache: three floats and a shadow byte. */
export const MASK_PIXEL_BYTES = 13;
export const MASK_CACHE_BYTES = 25_165_824;

/** Subsamples per pixel side by square size: finer for small squares so thin strands stay visible. */
export function subsamplesFor(squarePx: number): number {
  return squarePx < 10 ? 4 : squarePx < 22 ? 3 : squarePx < 44 ? 2 : 1;
}

const EMPTY: StitchMask = { width: 0, height: 0, offsetX: 0, offsetY: 0, coverage: new Float32Array(0), light: new Float32Array(0), specular: new Float32Array(0), shadow: new Uint8Array(0) };

/** Renders primitives (in pixel coordinates) into a trimmed mask; `squarePx` picks the supersampling. */
export function renderMask(prims: readonly Primitive[], squarePx: number): StitchMask {
  if (prims.length === 0) return EMPTY;
  let bx0 = Infinity, by0 = Infinity, bx1 = -Infinity, by1 = -Infinity;
  for (const p of prims) {
    const [x0, y0, x1, y1] = primitiveBounds(p);
    bx0 = Math.min(bx0, x0); by0 = Math.min(by0, y0); bx1 = Math.max(bx1, x1); by1 = Math.max(by1, y1);
  }
  const ox = Math.floor(bx0), oy = Math.floor(by0);
  const w = Math.max(1, Math.ceil(bx1) - ox), h = Math.max(1, Math.ceil(by1) - oy);
  const s = subsamplesFor(squarePx), inv = 1 / s, sub = 1 / s;
  const shaders = prims.map(shaderOf);
  const cov = new Float32Array(w * h), lig = new Float32Array(w * h), spe = new Float32Array(w * h), sha = new Float32Array(w * h);
  const shade: Shade = { a: 0, l: 0, s: 0, sh: 0 };
  for (let y = 0; y < h; y++) {
    for (let x = 0; x < w; x++) {
      let sa = 0, sl = 0, ss = 0, ssh = 0;
      for (let j = 0; j < s; j++) {
        const py = oy + y + (j + 0.5) * inv;
        for (let i = 0; i < s; i++) {
          const px = ox + x + (i + 0.5) * inv;
          let A = 0, L = 0, S = 0, SH = 0;
          for (const f of shaders) {
            f(px, py, sub, shade);
            if (shade.sh > 0) {
              // What lies under this primitive is darkened by its shadow first.
              const k = 1 - 0.62 * shade.sh;
              L *= k; S *= k;
              if (shade.sh > SH) SH = shade.sh;
            }
            const a = shade.a;
            if (a > 0) {
              L = shade.l * a + L * (1 - a);
              S = shade.s * a + S * (1 - a);
              A = a + A * (1 - a);
            }
          }
          sa += A; sl += L; ss += S; ssh += SH;
        }
      }
      const n = s * s, o = y * w + x;
      cov[o] = sa / n;
      lig[o] = sa > 0 ? sl / sa : 0;
      spe[o] = sa > 0 ? ss / sa : 0;
      sha[o] = ssh / n;
    }
  }
  return trim(w, h, ox, oy, cov, lig, spe, sha);
}

function trim(w: number, h: number, ox: number, oy: number, cov: Float32Array, lig: Float32Array, spe: Float32Array, sha: Float32Array): StitchMask {
  let x0 = w, y0 = h, x1 = -1, y1 = -1;
  for (let y = 0; y < h; y++) {
    for (let x = 0; x < w; x++) {
      const o = y * w + x;
      if (cov[o] > 0.002 || sha[o] > 0.004) {
        if (x < x0) x0 = x; if (x > x1) x1 = x; if (y < y0) y0 = y; if (y > y1) y1 = y;
      }
    }
  }
  if (x1 < 0) return EMPTY;
  const tw = x1 - x0 + 1, th = y1 - y0 + 1;
  const m: StitchMask = {
    width: tw, height: th, offsetX: ox + x0, offsetY: oy + y0,
    coverage: new Float32Array(tw * th), light: new Float32Array(tw * th), specular: new Float32Array(tw * th), shadow: new Uint8Array(tw * th),
  };
  for (let y = 0; y < th; y++) {
    const src = (y + y0) * w + x0, dst = y * tw;
    m.coverage.set(cov.subarray(src, src + tw), dst);
    m.light.set(lig.subarray(src, src + tw), dst);
    m.specular.set(spe.subarray(src, src + tw), dst);
    for (let x = 0; x < tw; x++) m.shadow[dst + x] = Math.round(Math.min(1, sha[src + x]) * 255);
  }
  return m;
}

export const maskBytes = (m: StitchMask): number => m.width * m.height * MASK_PIXEL_BYTES;

/** A least-recently-used cache of masks held under a byte budget. */
export class MaskCache {
  private readonly entries = new Map<string, StitchMask>();
  private used = 0;
  constructor(readonly budget = MASK_CACHE_BYTES) {}

  get bytes(): number { return this.used; }
  get size(): number { return this.entries.size; }
  has(key: string): boolean { return this.entries.has(key); }

  get(key: string, make: () => StitchMask): StitchMask {
    const hit = this.entries.get(key);
    if (hit) {
      this.entries.delete(key);
      this.entries.set(key, hit);
      return hit;
    }
    const mask = make();
    this.entries.set(key, mask);
    this.used += maskBytes(mask);
    for (const [k, m] of this.entries) {
      if (this.used <= this.budget || k === key) break;
      this.entries.delete(k);
      this.used -= maskBytes(m);
    }
    return mask;
  }

  clear(): void { this.entries.clear(); this.used = 0; }
}

/** The one mask cache every finished-look engine shares. */
export const sharedMasks = new MaskCache();

export interface MaskRequest {
  look: LookName;
  family: number;
  cellW: number;
  cellH: number;
  variant: number;
  orientation: number;
  seed: number;
  stitch?: RowStitch;
  turned?: Turned;
}

export const stitchSeed = (seed: number, family: number, variant: number, orientation: number): number => hash32(seed, family, variant, orientation);

/** The mask of one look variant at one square size, from the shared cache. */
export function stitchMask(req: MaskRequest, cache: MaskCache = sharedMasks): StitchMask {
  const key = `${req.seed}|${req.family}|${req.variant}|${req.orientation}|${req.cellW.toFixed(3)}x${req.cellH.toFixed(3)}`;
  return cache.get(key, () => {
    const rnd = seededRandom(stitchSeed(req.seed, req.family, req.variant, req.orientation));
    const prims = buildStitch(req.look, req.cellW, req.cellH, req.variant, req.orientation, rnd, { stitch: req.stitch, turned: req.turned });
    return renderMask(prims, Math.min(req.cellW, req.cellH));
  });
}
