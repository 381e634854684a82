/**
 * The colour steps of a photo conversion: square colours to OKLab, a palette
 * of at most n colours (exact colours, else a 15-bit histogram clustered by
 * weighted k-means), nearest-colour assignment and serpentine error diffusion
 * in linear light. Palette distances are squared OKLab distances.
 */
import { channelToLinear, linearToOklab, oklabToRgb, rgbToOklab, type Rgb } from '../core';
import type { Work } from './work';

/** Most slots of the direct-mapped colour caches (2^18). */
const CACHE_BITS = 18;
const CONVERT_BLOCK = 65_536;
const MAX_ROUNDS = 24;

const packed = (rgb: Uint8Array, i: number) => (rgb[i * 3]! << 16) | (rgb[i * 3 + 1]! << 8) | rgb[i * 3 + 2]!;
/**
 * Bits of a cache for `count` squares: room for twice as many colours as
 * squares, at most 2^18. A small grid (a stamp, a preview) would otherwise
 * clear megabytes of slots it never reaches; the cache only saves repeated
 * work, so its size never changes an answer.
 */
const cacheBits = (count: number) => Math.min(CACHE_BITS, Math.max(10, 32 - Math.clz32(2 * count)));
/** The cache slot of a packed colour: multiplicative hash, 32-bit wrap, its top `bits` bits. */
const slotOf = (colour: number, bits: number) => Math.imul(colour, 2_654_435_761) >>> (32 - bits);

/** OKLab of every square (3 floats a square), through a direct-mapped cache keyed by colour. */
export function* squaresToOklab(rgb: Uint8Array, count: number): Work<Float32Array> {
  const lab = new Float32Array(count * 3);
  const bits = cacheBits(count);
  const slotColour = new Int32Array(1 << bits).fill(-1);
  const slotSquare = new Int32Array(1 << bits);
  const ok = [0, 0, 0];
  for (let i = 0; i < count; i++) {
    const colour = packed(rgb, i);
    const slot = slotOf(colour, bits);
    if (slotColour[slot] === colour) {
      const j = slotSquare[slot]! * 3;
      lab[i * 3] = lab[j]!;
      lab[i * 3 + 1] = lab[j + 1]!;
      lab[i * 3 + 2] = lab[j + 2]!;
    } else {
      rgbToOklab(rgb[i * 3]!, rgb[i * 3 + 1]!, rgb[i * 3 + 2]!, ok);
      lab[i * 3] = ok[0]!;
      lab[i * 3 + 1] = ok[1]!;
      lab[i * 3 + 2] = ok[2]!;
      slotColour[slot] = colour;
      slotSquare[slot] = i;
    }
    if ((i + 1) % CONVERT_BLOCK === 0) yield null;
  }
  return lab;
}

/** The distinct colours of the opaque squares in order of first occurrence, or null when there are more than `limit`. */
export function exactColours(rgb: Uint8Array, opaque: Uint8Array, limit: number): Rgb[] | null {
  const seen = new Set<number>();
  const out: Rgb[] = [];
  for (let i = 0; i < opaque.length; i++) {
    if (!opaque[i]) continue;
    const colour = packed(rgb, i);
    if (seen.has(colour)) continue;
    if (out.length >= limit) return null;
    seen.add(colour);
    out.push({ r: colour >> 16, g: (colour >> 8) & 255, b: colour & 255 });
  }
  return out;
}

export interface PaletteAnswer {
  palette: Rgb[];
  /** The palette is the squares' own colours, none reduced. */
  exact: boolean;
}

/**
 * A palette of at most `maxColors` colours for the opaque squares; `weights`
 * (one a square, default 1) say how much each square counts. With
 * `keepExact` false a handful of colours is still clustered.
 */
export function* reducePalette(
  rgb: Uint8Array,
  lab: Float32Array,
  opaque: Uint8Array,
  maxColors: number,
  weights: Float32Array | null = null,
): Work<PaletteAnswer> {
  const n = Math.max(1, Math.floor(maxColors));
  const exact = exactColours(rgb, opaque, n);
  if (exact) return { palette: exact, exact: true };
  yield null;

  const binWeight = new Float64Array(32_768);
  const binSum = new Float64Array(32_768 * 3);
  for (let i = 0; i < opaque.length; i++) {
    if (!opaque[i]) continue;
    const w = weights ? weights[i]! : 1;
    if (!(w > 0)) continue;
    const bin = ((rgb[i * 3]! >> 3) << 10) | ((rgb[i * 3 + 1]! >> 3) << 5) | (rgb[i * 3 + 2]! >> 3);
    binWeight[bin]! += w;
    binSum[bin * 3]! += w * lab[i * 3]!;
    binSum[bin * 3 + 1]! += w * lab[i * 3 + 1]!;
    binSum[bin * 3 + 2]! += w * lab[i * 3 + 2]!;
    if ((i + 1) % CONVERT_BLOCK === 0) yield null;
  }
  const bins: number[] = [];
  for (let bin = 0; bin < 32_768; bin++) if (binWeight[bin]! > 0) bins.push(bin);
  const m = bins.length;
  if (m === 0) return { palette: [], exact: false };
  const weight = new Float64Array(m);
  const point = new Float64Array(m * 3);
  bins.forEach((bin, k) => {
    const w = binWeight[bin]!;
    weight[k] = w;
    point[k * 3] = binSum[bin * 3]! / w;
    point[k * 3 + 1] = binSum[bin * 3 + 1]! / w;
    point[k * 3 + 2] = binSum[bin * 3 + 2]! / w;
  });
  const dist2 = (k: number, c: Float64Array, j: number) => {
    const dl = point[k * 3]! - c[j * 3]!, da = point[k * 3 + 1]! - c[j * 3 + 1]!, db = point[k * 3 + 2]! - c[j * 3 + 2]!;
    return dl * dl + da * da + db * db;
  };

  // Farthest-point seeds: the heaviest bin first, then the bin scoring highest on weight × distance to its nearest centre.
  let centres = new Float64Array(n * 3);
  let first = 0;
  for (let k = 1; k < m; k++) if (weight[k]! > weight[first]!) first = k;
  centres.set(point.subarray(first * 3, first * 3 + 3), 0);
  let count = 1;
  const nearest = new Float64Array(m);
  for (let k = 0; k < m; k++) nearest[k] = dist2(k, centres, 0);
  while (count < n) {
    let pick = -1, best = 0;
    for (let k = 0; k < m; k++) {
      const score = weight[k]! * nearest[k]!;
      if (score > best) {
        best = score;
        pick = k;
      }
    }
    if (pick < 0) break;
    centres.set(point.subarray(pick * 3, pick * 3 + 3), count * 3);
    for (let k = 0; k < m; k++) {
      const d = dist2(k, centres, count);
      if (d < nearest[k]!) nearest[k] = d;
    }
    count++;
  }
  yield null;

  // Weighted k-means over the bins.
  const member = new Int32Array(m).fill(-1);
  for (let round = 0; round < MAX_ROUNDS; round++) {
    let changed = 0;
    for (let k = 0; k < m; k++) {
      let bestC = 0, bestD = Infinity;
      for (let c = 0; c < count; c++) {
        const d = dist2(k, centres, c);
        if (d < bestD) {
          bestD = d;
          bestC = c;
        }
      }
      if (member[k] !== bestC) {
        member[k] = bestC;
        changed++;
      }
    }
    const sum = new Float64Array(count * 4);
    for (let k = 0; k < m; k++) {
      const c = member[k]!, w = weight[k]!;
      sum[c * 4]! += w;
      sum[c * 4 + 1]! += w * point[k * 3]!;
      sum[c * 4 + 2]! += w * point[k * 3 + 1]!;
      sum[c * 4 + 3]! += w * point[k * 3 + 2]!;
    }
    const next = new Float64Array(count * 3);
    const renumber = new Int32Array(count).fill(-1);
    let kept = 0;
    for (let c = 0; c < count; c++) {
      const w = sum[c * 4]!;
      if (!(w > 0)) continue;
      next[kept * 3] = sum[c * 4 + 1]! / w;
      next[kept * 3 + 1] = sum[c * 4 + 2]! / w;
      next[kept * 3 + 2] = sum[c * 4 + 3]! / w;
      renumber[c] = kept++;
    }
    for (let k = 0; k < m; k++) member[k] = renumber[member[k]!]!;
    centres = next;
    count = kept;
    yield null;
    if (changed === 0) break;
  }

  const palette: Rgb[] = [];
  const seen = new Set<number>();
  for (let c = 0; c < count; c++) {
    const colour = oklabToRgb(centres[c * 3]!, centres[c * 3 + 1]!, centres[c * 3 + 2]!);
    const key = (colour.r << 16) | (colour.g << 8) | colour.b;
    if (seen.has(key)) continue;
    seen.add(key);
    palette.push(colour);
  }
  return { palette, exact: false };
}

function paletteLab(palette: readonly Rgb[]): Float64Array {
  const out = new Float64Array(palette.length * 3);
  const ok = [0, 0, 0];
  palette.forEach((c, k) => {
    rgbToOklab(c.r, c.g, c.b, ok);
    out.set(ok, k * 3);
  });
  return out;
}

function nearestIndex(labs: Float64Array, size: number, L: number, a: number, b: number): number {
  let best = 0, bestD = Infinity;
  for (let k = 0; k < size; k++) {
    const dl = L - labs[k * 3]!, da = a - labs[k * 3 + 1]!, db = b - labs[k * 3 + 2]!;
    const d = dl * dl + da * da + db * db;
    if (d < bestD) {
      bestD = d;
      best = k;
    }
  }
  return best;
}

/** Index of the palette colour nearest (in OKLab) to a colour. */
export function nearestPaletteIndex(palette: readonly Rgb[], colour: Rgb): number {
  const ok = rgbToOklab(colour.r, colour.g, colour.b);
  return nearestIndex(paletteLab(palette), palette.length, ok[0]!, ok[1]!, ok[2]!);
}

/** Keys (palette index + 1; 0 for squares not opaque) by nearest colour, exact palette colours first. */
export function* assignNearest(rgb: Uint8Array, lab: Float32Array, opaque: Uint8Array, palette: readonly Rgb[]): Work<Uint16Array> {
  const keys = new Uint16Array(opaque.length);
  if (palette.length === 0) return keys;
  const labs = paletteLab(palette);
  const exact = new Map<number, number>();
  palette.forEach((c, k) => {
    const colour = (c.r << 16) | (c.g << 8) | c.b;
    if (!exact.has(colour)) exact.set(colour, k + 1);
  });
  const bits = cacheBits(opaque.length);
  const slotColour = new Int32Array(1 << bits).fill(-1);
  const slotKey = new Uint16Array(1 << bits);
  const block = Math.max(4096, Math.min(65_536, Math.floor(4_194_304 / palette.length)));
  for (let i = 0; i < opaque.length; i++) {
    if (opaque[i]) {
      const colour = packed(rgb, i);
      const slot = slotOf(colour, bits);
      if (slotColour[slot] === colour) keys[i] = slotKey[slot]!;
      else {
        const key = exact.get(colour) ?? nearestIndex(labs, palette.length, lab[i * 3]!, lab[i * 3 + 1]!, lab[i * 3 + 2]!) + 1;
        slotColour[slot] = colour;
        slotKey[slot] = key;
        keys[i] = key;
      }
    }
    if ((i + 1) % block === 0) yield null;
  }
  return keys;
}

/**
 * Floyd–Steinberg error diffusion in linear light, serpentine, only between
 * opaque squares. Yields after every row with the rows done.
 */
export function* ditherAssign(
  rgb: Uint8Array,
  opaque: Uint8Array,
  cols: number,
  rows: number,
  palette: readonly Rgb[],
  strength: number,
): Generator<number | null, Uint16Array, void> {
  const s = Number.isFinite(strength) ? Math.min(1, Math.max(0, strength)) : 1;
  const keys = new Uint16Array(cols * rows);
  if (palette.length === 0) return keys;
  const labs = paletteLab(palette);
  const paletteLinear = palette.map((c) => [channelToLinear(c.r), channelToLinear(c.g), channelToLinear(c.b)] as const);
  const linear = new Float32Array(cols * rows * 3);
  for (let v = 0; v < linear.length; v++) {
    linear[v] = channelToLinear(rgb[v]!);
    if ((v + 1) % 262_144 === 0) yield null;
  }
  const ok = [0, 0, 0];
  const clamp01 = (v: number) => (v < 0 ? 0 : v > 1 ? 1 : v);
  const give = (col: number, row: number, share: number, er: number, eg: number, eb: number) => {
    if (col < 0 || col >= cols || row >= rows) return;
    const j = row * cols + col;
    if (!opaque[j]) return;
    linear[j * 3]! += er * share;
    linear[j * 3 + 1]! += eg * share;
    linear[j * 3 + 2]! += eb * share;
  };
  for (let row = 0; row < rows; row++) {
    const forward = row % 2 === 0;
    const dir = forward ? 1 : -1;
    for (let step = 0; step < cols; step++) {
      const col = forward ? step : cols - 1 - step;
      const i = row * cols + col;
      if (!opaque[i]) continue;
      const r = linear[i * 3]!, g = linear[i * 3 + 1]!, b = linear[i * 3 + 2]!;
      linearToOklab(clamp01(r), clamp01(g), clamp01(b), ok);
      const k = nearestIndex(labs, palette.length, ok[0]!, ok[1]!, ok[2]!);
      keys[i] = k + 1;
      if (s === 0) continue;
      const p = paletteLinear[k]!;
      const er = (r - p[0]) * s, eg = (g - p[1]) * s, eb = (b - p[2]) * s;
      give(col + dir, row, 7 / 16, er, eg, eb);
      give(col - dir, row + 1, 3 / 16, er, eg, eb);
      give(col, row + 1, 5 / 16, er, eg, eb);
      give(col + dir, row + 1, 1 / 16, er, eg, eb);
    }
    yield row + 1;
  }
  return keys;
}
