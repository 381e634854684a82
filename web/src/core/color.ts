/**
 * Colour science shared by the interface and every worker: sRGB ↔ CIELAB (D65),
 * CIEDE2000, nearest-colour lookup, shades, contrast and colour-vision
 * simulation. Pure functions; the only state lives inside the finders they make.
 */
import type { Rgb } from './model';
import { roundHalfEven } from './rounding';

export interface LinearRgb {
  r: number;
  g: number;
  b: number;
}
export interface Xyz {
  X: number;
  Y: number;
  Z: number;
}
export interface Lab {
  L: number;
  a: number;
  b: number;
}

export const D65: Readonly<Xyz> = Object.freeze({ X: 95.047, Y: 100, Z: 108.883 });
export const LAB_EPSILON = 216 / 24389;
export const LAB_KAPPA = 24389 / 27;

export interface ClosenessThresholds {
  veryClose: number;
  close: number;
}
export const DEFAULT_CLOSENESS: Readonly<ClosenessThresholds> = Object.freeze({ veryClose: 6, close: 12 });

const clamp = (v: number, lo: number, hi: number): number => (v < lo ? lo : v > hi ? hi : v);
const clampChannel = (c: number): number => roundHalfEven(clamp(Number.isFinite(c) ? c : 0, 0, 255));

export function toLinear(c: number): number {
  return c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
}

export function fromLinear(c: number): number {
  return c <= 0.0031308 ? 12.92 * c : 1.055 * c ** (1 / 2.4) - 0.055;
}

const LINEAR_TABLE: Float64Array = (() => {
  const t = new Float64Array(256);
  for (let i = 0; i < 256; i++) t[i] = toLinear(i / 255);
  return t;
})();

/** To-linear of an 8-bit channel through the 256-entry table. */
export function channelToLinear(c: number): number {
  return LINEAR_TABLE[clampChannel(c)]!;
}

export function rgbToLinear(c: Rgb): LinearRgb {
  return { r: channelToLinear(c.r), g: channelToLinear(c.g), b: channelToLinear(c.b) };
}

export function linearToRgb(c: LinearRgb): Rgb {
  const ch = (v: number) => roundHalfEven(fromLinear(clamp(v, 0, 1)) * 255);
  return { r: ch(c.r), g: ch(c.g), b: ch(c.b) };
}

export function linearToXyz(c: LinearRgb): Xyz {
  return {
    X: (0.4124564 * c.r + 0.3575761 * c.g + 0.1804375 * c.b) * 100,
    Y: (0.2126729 * c.r + 0.7151522 * c.g + 0.072175 * c.b) * 100,
    Z: (0.0193339 * c.r + 0.119192 * c.g + 0.9503041 * c.b) * 100,
  };
}

export function xyzToLinear(c: Xyz): LinearRgb {
  const x = c.X / 100;
  const y = c.Y / 100;
  const z = c.Z / 100;
  return {
    r: 3.2404542 * x - 1.5371385 * y - 0.4985314 * z,
    g: -0.969266 * x + 1.8760108 * y + 0.041556 * z,
    b: 0.0556434 * x - 0.2040259 * y + 1.0572252 * z,
  };
}

const labF = (t: number): number => (t > LAB_EPSILON ? Math.cbrt(t) : (LAB_KAPPA * t + 16) / 116);

export function xyzToLab(c: Xyz, white: Xyz = D65): Lab {
  const fx = labF(c.X / white.X);
  const fy = labF(c.Y / white.Y);
  const fz = labF(c.Z / white.Z);
  return { L: 116 * fy - 16, a: 500 * (fx - fy), b: 200 * (fy - fz) };
}

export function labToXyz(c: Lab, white: Xyz = D65): Xyz {
  const fy = (c.L + 16) / 116;
  const fx = fy + c.a / 500;
  const fz = fy - c.b / 200;
  const fx3 = fx ** 3;
  const fz3 = fz ** 3;
  const x = fx3 > LAB_EPSILON ? fx3 : (116 * fx - 16) / LAB_KAPPA;
  const y = c.L > LAB_KAPPA * LAB_EPSILON ? fy ** 3 : c.L / LAB_KAPPA;
  const z = fz3 > LAB_EPSILON ? fz3 : (116 * fz - 16) / LAB_KAPPA;
  return { X: x * white.X, Y: y * white.Y, Z: z * white.Z };
}

export function rgbToLab(c: Rgb): Lab {
  return xyzToLab(linearToXyz(rgbToLinear(c)));
}

export function labToRgb(c: Lab): Rgb {
  return linearToRgb(xyzToLinear(labToXyz(c)));
}

/** CIE lightness L* of an sRGB colour. */
export function lightness(c: Rgb): number {
  return rgbToLab(c).L;
}

/** (r × 65,536) + (g × 256) + b, each channel clamped to 0…255 and rounded. */
export function packRgb(c: Rgb): number {
  return clampChannel(c.r) * 65536 + clampChannel(c.g) * 256 + clampChannel(c.b);
}

export function unpackRgb(packed: number): Rgb {
  return { r: (packed >>> 16) & 255, g: (packed >>> 8) & 255, b: packed & 255 };
}

export function rgbToHex(c: Rgb): string {
  return '#' + packRgb(c).toString(16).padStart(6, '0');
}

export function parseHex(text: string): Rgb {
  let s = String(text).trim();
  if (s.startsWith('#')) s = s.slice(1);
  if (/^[0-9a-fA-F]{3}$/.test(s)) s = s[0]! + s[0]! + s[1]! + s[1]! + s[2]! + s[2]!;
  if (!/^[0-9a-fA-F]{6}$/.test(s)) throw new RangeError(`Not a hex color: "${text}"`);
  return unpackRgb(parseInt(s, 16));
}

// ---------------------------------------------------------------------------
// CIEDE2000

export interface DeltaEWeights {
  kL: number;
  kC: number;
  kH: number;
}

const POW25_7 = 6103515625;

const pow7 = (x: number): number => {
  const x2 = x * x;
  return x2 * x2 * x2 * x;
};

/**
 * A lower bound of ΔE00 from lightness alone: the chroma and hue terms
 * together are never negative (|R_T| ≤ 2), so ΔE00 ≥ |ΔL| / S_L (kL = 1).
 */
function deltaE2000LowerBound(L1: number, L2: number): number {
  const l50 = ((L1 + L2) / 2 - 50) ** 2;
  return Math.abs(L2 - L1) / (1 + (0.015 * l50) / Math.sqrt(20 + l50));
}
const DEG = Math.PI / 180;

function hueDegrees(b: number, a: number): number {
  if (a === 0 && b === 0) return 0;
  const h = Math.atan2(b, a) / DEG;
  return h < 0 ? h + 360 : h;
}

export function deltaE2000(lab1: Lab, lab2: Lab, weights: DeltaEWeights = { kL: 1, kC: 1, kH: 1 }): number {
  const { L: L1, a: a1, b: b1 } = lab1;
  const { L: L2, a: a2, b: b2 } = lab2;
  const C1 = Math.sqrt(a1 * a1 + b1 * b1);
  const C2 = Math.sqrt(a2 * a2 + b2 * b2);
  const Cbar7 = pow7((C1 + C2) / 2);
  const G = 0.5 * (1 - Math.sqrt(Cbar7 / (Cbar7 + POW25_7)));
  const a1p = (1 + G) * a1;
  const a2p = (1 + G) * a2;
  const C1p = Math.sqrt(a1p * a1p + b1 * b1);
  const C2p = Math.sqrt(a2p * a2p + b2 * b2);
  const h1p = hueDegrees(b1, a1p);
  const h2p = hueDegrees(b2, a2p);
  const chromaProduct = C1p * C2p;

  const dLp = L2 - L1;
  const dCp = C2p - C1p;
  let dhp = 0;
  if (chromaProduct !== 0) {
    dhp = h2p - h1p;
    if (dhp > 180) dhp -= 360;
    else if (dhp < -180) dhp += 360;
  }
  const dHp = 2 * Math.sqrt(chromaProduct) * Math.sin((dhp / 2) * DEG);

  const Lbarp = (L1 + L2) / 2;
  const Cbarp = (C1p + C2p) / 2;
  let hbarp: number;
  if (chromaProduct === 0) hbarp = h1p + h2p;
  else if (Math.abs(h1p - h2p) <= 180) hbarp = (h1p + h2p) / 2;
  else if (h1p + h2p < 360) hbarp = (h1p + h2p + 360) / 2;
  else hbarp = (h1p + h2p - 360) / 2;

  const T =
    1 -
    0.17 * Math.cos((hbarp - 30) * DEG) +
    0.24 * Math.cos(2 * hbarp * DEG) +
    0.32 * Math.cos((3 * hbarp + 6) * DEG) -
    0.2 * Math.cos((4 * hbarp - 63) * DEG);
  const dTheta = 30 * Math.exp(-(((hbarp - 275) / 25) ** 2));
  const Cbarp7 = pow7(Cbarp);
  const RC = 2 * Math.sqrt(Cbarp7 / (Cbarp7 + POW25_7));
  const l50 = (Lbarp - 50) ** 2;
  const SL = 1 + (0.015 * l50) / Math.sqrt(20 + l50);
  const SC = 1 + 0.045 * Cbarp;
  const SH = 1 + 0.015 * Cbarp * T;
  const RT = -Math.sin(2 * dTheta * DEG) * RC;

  const tL = dLp / (weights.kL * SL);
  const tC = dCp / (weights.kC * SC);
  const tH = dHp / (weights.kH * SH);
  return Math.sqrt(tL * tL + tC * tC + tH * tH + RT * tC * tH);
}

export function deltaE2000Rgb(c1: Rgb, c2: Rgb): number {
  return deltaE2000(rgbToLab(c1), rgbToLab(c2));
}

// ---------------------------------------------------------------------------
// Nearest colour

export interface NearestColorCandidate {
  key: number;
  rgb: Rgb;
}

export interface NearestColorAnswer {
  key: number;
  deltaE: number;
}

export interface NearestColorFinder {
  nearest(rgb: Rgb): NearestColorAnswer;
  nearestLab(lab: Lab): NearestColorAnswer;
  readonly cacheSize: number;
  clearCache(): void;
}

export const DEFAULT_FINDER_CACHE_ENTRIES = 262144;

export function createNearestColorFinder(
  candidates: readonly NearestColorCandidate[],
  options: { exclude?: Iterable<number>; maxCacheEntries?: number } = {},
): NearestColorFinder {
  const excluded = new Set(options.exclude ?? []);
  const kept = candidates.filter((c) => !excluded.has(c.key));
  if (kept.length === 0) throw new RangeError('createNearestColorFinder: no candidate colors.');
  const keys = kept.map((c) => c.key);
  const labs = kept.map((c) => rgbToLab(c.rgb));
  const maxEntries = options.maxCacheEntries ?? DEFAULT_FINDER_CACHE_ENTRIES;
  const cache = new Map<number, NearestColorAnswer>();

  const lightnesses = Float64Array.from(labs, (l) => l.L);

  const scan = (lab: Lab): NearestColorAnswer => {
    let bestIndex = 0;
    let best = Infinity;
    for (let i = 0; i < labs.length; i++) {
      // Skip candidates whose lightness alone keeps them from beating the best so far
      // (with a margin for rounding, so the answer is exactly that of a full scan).
      if (deltaE2000LowerBound(lab.L, lightnesses[i]!) > best + 1e-9) continue;
      const d = deltaE2000(lab, labs[i]!);
      if (d < best) {
        best = d;
        bestIndex = i;
        if (d === 0) break;
      }
    }
    return { key: keys[bestIndex]!, deltaE: best };
  };

  return {
    nearest(rgb: Rgb): NearestColorAnswer {
      const packed = packRgb(rgb);
      const hit = cache.get(packed);
      if (hit) return { ...hit };
      const answer = scan(rgbToLab(unpackRgb(packed)));
      if (cache.size >= maxEntries) cache.clear();
      cache.set(packed, answer);
      return { ...answer };
    },
    nearestLab: scan,
    get cacheSize() {
      return cache.size;
    },
    clearCache() {
      cache.clear();
    },
  };
}

// ---------------------------------------------------------------------------
// Luminance, closeness, closest items

export function relativeLuminance(c: Rgb): number {
  const l = rgbToLinear(c);
  return 0.2126 * l.r + 0.7152 * l.g + 0.0722 * l.b;
}

export function contrastRatio(c1: Rgb, c2: Rgb): number {
  const a = relativeLuminance(c1);
  const b = relativeLuminance(c2);
  return (Math.max(a, b) + 0.05) / (Math.min(a, b) + 0.05);
}

export type ClosenessWord = 'veryClose' | 'close' | 'notClose';

export function sanitizeThresholds(t: Partial<Record<keyof ClosenessThresholds, unknown>> | null | undefined): ClosenessThresholds {
  const pick = (v: unknown, fallback: number) =>
    typeof v === 'number' && Number.isFinite(v) && v >= 0 && v <= 100 ? v : fallback;
  const veryClose = pick(t?.veryClose, DEFAULT_CLOSENESS.veryClose);
  const close = Math.max(pick(t?.close, DEFAULT_CLOSENESS.close), veryClose);
  return { veryClose, close };
}

export function closenessWord(deltaE: number, thresholds: ClosenessThresholds = DEFAULT_CLOSENESS): ClosenessWord {
  if (deltaE <= thresholds.veryClose) return 'veryClose';
  if (deltaE <= thresholds.close) return 'close';
  return 'notClose';
}

/** The n items closest to `rgb` by ΔE2000, ties by list position. */
export function closestItems<T>(rgb: Rgb, items: readonly T[], colorOf: (item: T) => Rgb, n: number): { item: T; deltaE: number }[] {
  const lab = rgbToLab(rgb);
  return items
    .map((item, position) => ({ item, position, deltaE: deltaE2000(lab, rgbToLab(colorOf(item))) }))
    .sort((a, b) => a.deltaE - b.deltaE || a.position - b.position)
    .slice(0, Math.max(0, n))
    .map(({ item, deltaE }) => ({ item, deltaE }));
}

// ---------------------------------------------------------------------------
// Palette merge plan

export interface MergeColor {
  key: number;
  rgb: Rgb;
  count: number;
  order?: number;
}

export interface MergeStep {
  from: number;
  into: number;
  deltaE: number;
  remaining: number;
}

export interface MergePlan {
  keys: number[];
  merges: MergeStep[];
}

/** Merges the two closest colours again and again; the plan tells how far a palette can shrink. */
export function paletteMergePlan(colors: readonly MergeColor[]): MergePlan {
  const live = colors
    .filter((c) => c.count > 0)
    .map((c) => ({ key: c.key, lab: rgbToLab(c.rgb), count: c.count, sortKey: c.order ?? c.key }))
    .sort((a, b) => a.sortKey - b.sortKey || a.key - b.key)
    .map((c, rank) => ({ ...c, rank, alive: true, nearest: -1, nearestDist: Infinity }));
  const n = live.length;
  const dist = (i: number, j: number) => deltaE2000(live[i]!.lab, live[j]!.lab);
  const findNearest = (i: number) => {
    const c = live[i]!;
    c.nearest = -1;
    c.nearestDist = Infinity;
    for (let j = 0; j < n; j++) {
      if (j === i || !live[j]!.alive) continue;
      const d = dist(i, j);
      if (d < c.nearestDist) {
        c.nearestDist = d;
        c.nearest = j;
      }
    }
  };
  for (let i = 0; i < n; i++) findNearest(i);

  const merges: MergeStep[] = [];
  let remaining = n;
  while (remaining > 1) {
    let pick = -1;
    for (let i = 0; i < n; i++) {
      const c = live[i]!;
      if (c.alive && (pick < 0 || c.nearestDist < live[pick]!.nearestDist)) pick = i;
    }
    const a = live[pick]!;
    const b = live[a.nearest]!;
    const [survivor, removed] = a.count > b.count || (a.count === b.count && a.rank < b.rank) ? [a, b] : [b, a];
    removed.alive = false;
    survivor.count += removed.count;
    remaining--;
    merges.push({ from: removed.key, into: survivor.key, deltaE: a.nearestDist, remaining });
    for (let i = 0; i < n; i++) {
      const c = live[i]!;
      if (c.alive && c.nearest === removed.rank) findNearest(i);
    }
  }
  return { keys: live.map((c) => c.key), merges };
}

/** How many colours a palette really needs: merges below the threshold are taken. */
export function suggestedColorCount(plan: MergePlan, threshold = 5): number {
  let count = plan.keys.length;
  for (const m of plan.merges) {
    if (m.deltaE >= threshold) break;
    count = m.remaining;
  }
  return count;
}

// ---------------------------------------------------------------------------
// Colour-vision simulation

export type VisionKind = 'protan' | 'deutan' | 'tritan' | 'gray';

const VISION_MATRICES: Readonly<Record<Exclude<VisionKind, 'gray'>, readonly number[]>> = {
  protan: [0.152286, 1.052583, -0.204868, 0.114503, 0.786281, 0.099216, -0.003882, -0.048116, 1.051998],
  deutan: [0.367322, 0.860646, -0.227968, 0.280085, 0.672501, 0.047413, -0.01182, 0.04294, 0.968881],
  tritan: [1.255528, -0.076749, -0.178779, -0.078411, 0.930809, 0.147602, 0.004733, 0.691367, 0.3039],
};

export function simulateVision(rgb: Rgb, kind: VisionKind): Rgb {
  if (kind === 'gray') return labToRgb({ L: lightness(rgb), a: 0, b: 0 });
  const m = VISION_MATRICES[kind];
  const l = rgbToLinear(rgb);
  return linearToRgb({
    r: m[0]! * l.r + m[1]! * l.g + m[2]! * l.b,
    g: m[3]! * l.r + m[4]! * l.g + m[5]! * l.b,
    b: m[6]! * l.r + m[7]! * l.g + m[8]! * l.b,
  });
}

export function simulateVisionLab(rgb: Rgb, kind: VisionKind): Lab {
  return rgbToLab(simulateVision(rgb, kind));
}

// ---------------------------------------------------------------------------
// Shades

export interface Shade {
  id: string;
  rgb: Rgb;
}

/** Lighter and darker shades in steps of 4 L* up to 40, alternating lighter and darker. */
export function shades(rgb: Rgb): Shade[] {
  const lab = rgbToLab(rgb);
  const out: Shade[] = [];
  for (let n = 4; n <= 40; n += 4) {
    if (lab.L + n <= 100) out.push({ id: `lighter-${n}`, rgb: labToRgb({ L: lab.L + n, a: lab.a, b: lab.b }) });
    if (lab.L - n >= 0) out.push({ id: `darker-${n}`, rgb: labToRgb({ L: lab.L - n, a: lab.a, b: lab.b }) });
  }
  return out;
}

// ---------------------------------------------------------------------------
// OKLab

/** OKLab of an 8-bit sRGB colour into `out` as [L (0 to 1), a, b]; channels are rounded and clamped first. */
export function rgbToOklab(r: number, g: number, b: number, out: Float64Array | Float32Array | number[] = [0, 0, 0]): typeof out {
  return linearToOklab(channelToLinear(r), channelToLinear(g), channelToLinear(b), out);
}

/** The 8-bit sRGB colour of an OKLab colour, each linear channel clamped to 0…1. */
export function oklabToRgb(L: number, a: number, b: number): Rgb {
  const l = (L + 0.3963377774 * a + 0.2158037573 * b) ** 3;
  const m = (L - 0.1055613458 * a - 0.0638541728 * b) ** 3;
  const s = (L - 0.0894841775 * a - 1.291485548 * b) ** 3;
  const ch = (v: number) => Math.round(fromLinear(clamp(Number.isFinite(v) ? v : 0, 0, 1)) * 255);
  return {
    r: ch(4.0767416621 * l - 3.3077115913 * m + 0.2309699292 * s),
    g: ch(-1.2684380046 * l + 2.6097574011 * m - 0.3413193965 * s),
    b: ch(-0.0041960863 * l - 0.7034186147 * m + 1.707614701 * s),
  };
}

// ---------------------------------------------------------------------------
// OKLab from and to linear light (the photo conversion's palette work)

/** OKLab of a linear-light sRGB colour into `out` as [L, a, b]; channels are taken as they are. */
export function linearToOklab(lr: number, lg: number, lb: number, out: Float64Array | Float32Array | number[] = [0, 0, 0]): typeof out {
  const l = Math.cbrt(0.4122214708 * lr + 0.5363325363 * lg + 0.0514459929 * lb);
  const m = Math.cbrt(0.2119034982 * lr + 0.6806995451 * lg + 0.1073969566 * lb);
  const s = Math.cbrt(0.0883024619 * lr + 0.2817188376 * lg + 0.6299787005 * lb);
  out[0] = 0.2104542553 * l + 0.793617785 * m - 0.0040720468 * s;
  out[1] = 1.9779984951 * l - 2.428592205 * m + 0.4505937099 * s;
  out[2] = 0.0259040371 * l + 0.7827717662 * m - 0.808675766 * s;
  return out;
}

/** 8-bit sRGB channel of a linear value: clamped to 0…1, encoded, rounded. */
export function linearToChannel(v: number): number {
  return Math.round(fromLinear(clamp(Number.isFinite(v) ? v : 0, 0, 1)) * 255);
}
