/**
 * Squares along a subject mask's edge sampled again with the mask as weight,
 * so the background's colour does not bleed into the subject's rim.
 */
import { channelToLinear, linearToChannel, rgbToOklab } from '../../core';
import type { Mask } from '../background';
import type { RgbaPicture } from '../picture-checks';
import { cropRect, squareSpan, type Crop } from '../sampling';

const LINEAR = Float64Array.from({ length: 256 }, (_, v) => channelToLinear(v));

export interface RimGrid {
  cols: number;
  rows: number;
  rgb: Uint8Array;
  lab: Float32Array;
  opaque: Uint8Array;
  alpha: Uint8Array;
}

/** Resamples the opaque, unguarded squares next to removed background; answers how many changed colour. */
export function resampleSubjectEdge(p: RgbaPicture, crop: Crop, mask: Mask, g: RimGrid, guard: Uint8Array | null): number {
  const { cols, rows } = g;
  const rect = cropRect(crop, p.width, p.height);
  const removed = (i: number) => !g.opaque[i] && g.alpha[i]! >= 128;
  const mx = Int32Array.from({ length: p.width }, (_, x) => Math.min(mask.width - 1, Math.floor((x * mask.width) / p.width)));
  const ok = [0, 0, 0];
  let changed = 0;
  for (let r = 0; r < rows; r++) {
    for (let c = 0; c < cols; c++) {
      const i = r * cols + c;
      if (!g.opaque[i] || guard?.[i]) continue;
      let rim = false;
      for (let dr = -1; dr <= 1 && !rim; dr++) {
        for (let dc = -1; dc <= 1; dc++) {
          const rr = r + dr, cc = c + dc;
          if (rr >= 0 && cc >= 0 && rr < rows && cc < cols && removed(rr * cols + cc)) {
            rim = true;
            break;
          }
        }
      }
      if (!rim) continue;
      const [x0, x1] = squareSpan(rect.left, rect.width, c, cols);
      const [y0, y1] = squareSpan(rect.top, rect.height, r, rows);
      let sr = 0, sg = 0, sb = 0, sw = 0, partial = false;
      for (let y = y0; y < y1; y++) {
        const my = Math.min(mask.height - 1, Math.floor((y * mask.height) / p.height));
        for (let x = x0; x < x1; x++) {
          const m = mask.data[my * mask.width + mx[x]!]!;
          if (m < 255) partial = true;
          const at = (y * p.width + x) * 4;
          const w = m * p.data[at + 3]!;
          if (!w) continue;
          sr += w * LINEAR[p.data[at]!]!;
          sg += w * LINEAR[p.data[at + 1]!]!;
          sb += w * LINEAR[p.data[at + 2]!]!;
          sw += w;
        }
      }
      if (!partial || !(sw > 0)) continue;
      const nr = linearToChannel(sr / sw), ng = linearToChannel(sg / sw), nb = linearToChannel(sb / sw);
      if (nr === g.rgb[i * 3] && ng === g.rgb[i * 3 + 1] && nb === g.rgb[i * 3 + 2]) continue;
      g.rgb[i * 3] = nr;
      g.rgb[i * 3 + 1] = ng;
      g.rgb[i * 3 + 2] = nb;
      g.lab.set(rgbToOklab(nr, ng, nb, ok), i * 3);
      changed++;
    }
  }
  return changed;
}
