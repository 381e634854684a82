/**
 * The face detectors' input: the plan of runs over a picture (the whole
 * picture with both detectors, and four corner tiles with the full-range one
 * when the picture is big enough) and the joined input tensors of the runs,
 * each a 3 × size × size float square of the picture letterboxed in −1.
 */
import { DETECTORS, type FaceModel, type FaceRun } from '../services/faceDecode';
import type { RgbaPicture } from './picture-checks';

export interface FaceThresholds {
  fullThreshold: number;
  shortThreshold: number;
  tileThreshold: number;
}

export const FACE_THRESHOLDS: FaceThresholds = Object.freeze({ fullThreshold: 0.6, shortThreshold: 0.75, tileThreshold: 0.7 });

/** Pictures with a longer side of this many pixels or more are also searched in corner tiles. */
export const TILE_FROM_SIDE = 400;
const TILE_SHARE = 0.6;

function run(model: FaceModel, threshold: number, x: number, y: number, width: number, height: number): FaceRun {
  const size = DETECTORS[model].size;
  const scale = size / Math.max(width, height);
  const cw = Math.max(1, Math.round(width * scale));
  const ch = Math.max(1, Math.round(height * scale));
  return { model, threshold, x, y, width, height, scale, ox: Math.floor((size - cw) / 2), oy: Math.floor((size - ch) / 2) };
}

export function facePlan(width: number, height: number, thresholds: FaceThresholds = FACE_THRESHOLDS): FaceRun[] {
  const runs = [run('full', thresholds.fullThreshold, 0, 0, width, height), run('short', thresholds.shortThreshold, 0, 0, width, height)];
  if (Math.max(width, height) >= TILE_FROM_SIDE) {
    const tw = Math.floor(TILE_SHARE * width);
    const th = Math.floor(TILE_SHARE * height);
    for (const x of [0, width - tw]) for (const y of [0, height - th]) runs.push(run('full', thresholds.tileThreshold, x, y, tw, th));
  }
  return runs;
}

/** One run's input written at `out[offset…]`. */
function writeTensor(p: RgbaPicture, r: FaceRun, out: Float32Array, offset: number): void {
  const size = DETECTORS[r.model].size;
  const plane = size * size;
  out.fill(-1, offset, offset + 3 * plane);
  const cw = Math.max(1, Math.round(r.width * r.scale));
  const ch = Math.max(1, Math.round(r.height * r.scale));
  const sx = r.width / cw;
  const sy = r.height / ch;
  const W = p.width, H = p.height, d = p.data;
  const rgb = [0, 0, 0];
  const bilinear = (fx: number, fy: number) => {
    const x = Math.min(W - 1, Math.max(0, fx)), y = Math.min(H - 1, Math.max(0, fy));
    const x0 = Math.floor(x), y0 = Math.floor(y), x1 = Math.min(W - 1, x0 + 1), y1 = Math.min(H - 1, y0 + 1);
    const ax = x - x0, ay = y - y0;
    for (let c = 0; c < 3; c++) {
      const top = d[(y0 * W + x0) * 4 + c]! * (1 - ax) + d[(y0 * W + x1) * 4 + c]! * ax;
      const bottom = d[(y1 * W + x0) * 4 + c]! * (1 - ax) + d[(y1 * W + x1) * 4 + c]! * ax;
      rgb[c] = top * (1 - ay) + bottom * ay;
    }
  };
  const average = (x0: number, y0: number, x1: number, y1: number) => {
    const a = Math.max(0, Math.floor(x0)), b = Math.min(W, Math.ceil(x1));
    const c0 = Math.max(0, Math.floor(y0)), c1 = Math.min(H, Math.ceil(y1));
    let n = 0, r0 = 0, g0 = 0, b0 = 0;
    for (let y = c0; y < c1; y++) {
      for (let x = a; x < b; x++) {
        const i = (y * W + x) * 4;
        r0 += d[i]!;
        g0 += d[i + 1]!;
        b0 += d[i + 2]!;
        n++;
      }
    }
    n = Math.max(1, n);
    rgb[0] = r0 / n;
    rgb[1] = g0 / n;
    rgb[2] = b0 / n;
  };
  for (let e = 0; e < ch; e++) {
    for (let q = 0; q < cw; q++) {
      const x0 = r.x + q * sx, y0 = r.y + e * sy;
      if (sx <= 1 && sy <= 1) bilinear(x0 + sx / 2 - 0.5, y0 + sy / 2 - 0.5);
      else average(x0, y0, x0 + sx, y0 + sy);
      const at = (e + r.oy) * size + (q + r.ox);
      for (let c = 0; c < 3; c++) out[offset + c * plane + at] = rgb[c]! / 127.5 - 1;
    }
  }
}

/** The tensors of all runs, joined in plan order. */
export function faceTensors(p: RgbaPicture, runs: readonly FaceRun[]): Float32Array {
  const total = runs.reduce((n, r) => n + 3 * DETECTORS[r.model].size ** 2, 0);
  const out = new Float32Array(total);
  let offset = 0;
  for (const r of runs) {
    writeTensor(p, r, out, offset);
    offset += 3 * DETECTORS[r.model].size ** 2;
  }
  return out;
}

export interface FaceInput {
  runs: FaceRun[];
  tensors: Float32Array;
  width: number;
  height: number;
}

export function faceInput(p: RgbaPicture, thresholds?: FaceThresholds): FaceInput {
  const runs = facePlan(p.width, p.height, thresholds);
  return { runs, tensors: faceTensors(p, runs), width: p.width, height: p.height };
}
