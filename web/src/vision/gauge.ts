// Gauge from a swatch photo: where the swatch is, and its stitches and rows
// counted from the repeat of the knitted or crocheted texture.
import type { GaugeSettings } from './settings';
import { luminanceImage, type GrayImage, type RgbaPhoto } from './photo';
import { autocorrelation, detrend, peakBetween, phase, profile, refineByHarmonics, type Pt } from './signal';

export interface Box {
  x: number;
  y: number;
  width: number;
  height: number;
}

export interface CountAnswer {
  a: Pt;
  b: Pt;
  count: number;
  period: number;
  ticks: Pt[];
  confidence: number;
  lowConfidence: boolean;
}

const TILE = 12;

/** The swatch's box in photo pixels: the largest patch of textured tiles away from the ruler. */
export function findSwatch(photo: RgbaPhoto, near: Pt[] | null): Box | null {
  const img = luminanceImage(photo, 480);
  const tx = Math.floor(img.width / TILE), ty = Math.floor(img.height / TILE);
  if (tx < 3 || ty < 3) return null;
  const texture = new Float64Array(tx * ty);
  for (let j = 0; j < ty; j++) {
    for (let i = 0; i < tx; i++) {
      let sum = 0, n = 0;
      for (let y = j * TILE; y < (j + 1) * TILE; y++) {
        for (let x = i * TILE; x < (i + 1) * TILE - 1; x++) {
          sum += Math.abs(img.v[y * img.width + x + 1]! - img.v[y * img.width + x]!);
          n++;
        }
      }
      texture[j * tx + i] = sum / n;
    }
  }
  const sorted = Array.from(texture).sort((p, q) => p - q);
  const mid = sorted.length >> 1;
  const med = sorted.length % 2 ? sorted[mid]! : (sorted[mid - 1]! + sorted[mid]!) / 2;
  const threshold = Math.max(3, 1.2 * med);
  const line = near && near.length >= 2 ? near.map((p) => ({ x: p.x / img.scale, y: p.y / img.scale })) : null;
  const nearRuler = (cx: number, cy: number) => {
    if (!line) return false;
    const [a, b] = line as [Pt, Pt];
    const len = Math.hypot(b.x - a.x, b.y - a.y);
    if (len === 0) return Math.hypot(cx - a.x, cy - a.y) <= 36;
    return Math.abs((b.x - a.x) * (a.y - cy) - (a.x - cx) * (b.y - a.y)) / len <= 36;
  };
  const on = new Uint8Array(tx * ty);
  for (let k = 0; k < on.length; k++) {
    const i = k % tx, j = (k - i) / tx;
    on[k] = texture[k]! > threshold && !nearRuler((i + 0.5) * TILE, (j + 0.5) * TILE) ? 1 : 0;
  }
  let best: number[] = [];
  const seen = new Uint8Array(on.length);
  for (let s = 0; s < on.length; s++) {
    if (!on[s] || seen[s]) continue;
    const group = [s];
    seen[s] = 1;
    for (let g = 0; g < group.length; g++) {
      const k = group[g]!, i = k % tx, j = (k - i) / tx;
      for (const [ni, nj] of [[i - 1, j], [i + 1, j], [i, j - 1], [i, j + 1]] as const) {
        if (ni < 0 || nj < 0 || ni >= tx || nj >= ty) continue;
        const n = nj * tx + ni;
        if (on[n] && !seen[n]) {
          seen[n] = 1;
          group.push(n);
        }
      }
    }
    if (group.length > best.length) best = group;
  }
  if (best.length < 6) return null;
  let i0 = tx, j0 = ty, i1 = 0, j1 = 0;
  for (const k of best) {
    const i = k % tx, j = (k - i) / tx;
    i0 = Math.min(i0, i); j0 = Math.min(j0, j); i1 = Math.max(i1, i); j1 = Math.max(j1, j);
  }
  const s = img.scale;
  return { x: i0 * TILE * s, y: j0 * TILE * s, width: (i1 - i0 + 1) * TILE * s, height: (j1 - j0 + 1) * TILE * s };
}

function countAxis(img: GrayImage, box: Box, axis: 'x' | 'y', pxPerMm: number | null, hint: number | null, crochetRows: boolean, settings: GaugeSettings): CountAnswer | null {
  const s = img.scale;
  const bx = box.x / s, by = box.y / s, bw = box.width / s, bh = box.height / s;
  const along = axis === 'x' ? bw : bh;
  const L = along * 0.84;
  if (L < 40) return null;
  const mm = pxPerMm ? pxPerMm / s : null;
  const lo = mm ? Math.max(3, (axis === 'x' ? 2 : 1.5) * mm) : 4;
  const hi = mm ? Math.min(L / 3, 15 * mm) : L / 4;
  if (!(hi > lo)) return null;
  const band = hint ? Math.max(1, Math.round(hint / s / 2)) : 1;
  const point = (u: number, v: number): Pt => (axis === 'x' ? { x: bx + u * bw, y: by + v * bh } : { x: bx + v * bw, y: by + u * bh });
  const lines = 31;
  let sum: Float64Array | null = null;
  const own: (number | null)[] = [];
  let middle: Float64Array | null = null;
  for (let k = 0; k < lines; k++) {
    const v = 0.08 + (0.84 * (k + 0.5)) / lines;
    const raw = profile(img, point(0.08, v), point(0.92, v), band);
    if (k === (lines >> 1)) middle = raw;
    const ac = autocorrelation(detrend(raw, Math.max(8, 2 * hi)), 0.6 * raw.length);
    own.push(peakBetween(ac, lo, hi)?.lag ?? null);
    if (!sum) sum = new Float64Array(ac.length);
    for (let i = 0; i < Math.min(sum.length, ac.length); i++) sum[i]! += ac[i]! / lines;
  }
  const avg = sum!;
  const peak = peakBetween(avg, lo, hi);
  if (!peak || peak.strength < settings.minCountStrength) return null;
  let period = refineByHarmonics(avg, peak.lag, 12, middle!.length);
  if (crochetRows) {
    const half = period / 2, k = Math.round(half);
    if (half >= lo && k >= 1 && k < avg.length - 1 && avg[k]! > avg[k - 1]! && avg[k]! > avg[k + 1]! && avg[k]! >= 0.4 * peak.strength) {
      period = refineByHarmonics(avg, half, 12, middle!.length);
    }
  }
  const agreement = own.filter((p) => p !== null && Math.abs(p - period) <= 0.1 * period).length / lines;
  const confidence = Math.max(0, Math.min(1, peak.strength * (0.5 + 0.5 * agreement)));
  const count = Math.max(1, Math.floor((0.85 * L) / period));
  // The ticks: the middle line's dark phase, moved by whole periods to centre them in the profile.
  const first = phase(middle!, period, true);
  const shift = Math.round((middle!.length / 2 - (count * period) / 2 - first) / period);
  const start = first + shift * period;
  const ticks: Pt[] = [];
  for (let j = 0; j <= count; j++) {
    const u = 0.08 + ((start + j * period) / middle!.length) * 0.84;
    const p = point(u, 0.5);
    ticks.push({ x: p.x * s, y: p.y * s });
  }
  return {
    a: ticks[0]!, b: ticks[ticks.length - 1]!, count, period: period * s, ticks, confidence,
    lowConfidence: confidence < settings.lowConfidenceStrength || !mm,
  };
}

/** Stitches along x, then rows along y with the stitch period as the band; crochet rows may count at the half period. */
export function countGauge(photo: RgbaPhoto, box: Box, pxPerMm: number | null, settings: GaugeSettings, fabric: string): { stitches: CountAnswer | null; rows: CountAnswer | null } {
  const img = luminanceImage(photo, 1600);
  const stitches = countAxis(img, box, 'x', pxPerMm, null, false, settings);
  const rows = countAxis(img, box, 'y', pxPerMm, stitches?.period ?? null, fabric === 'crochet', settings);
  return { stitches, rows };
}
