// The ruler search on a 4000 × 3000 swatch photo (a centimetre ruler turned
// by 10° across a plain table), as a ratio to the anchor "fill a
// 4,000,000-square region" of the same run.
import { bench, describe } from 'vitest';
import { findRuler } from '../src/vision/ruler';
import { gaugeSettings } from '../src/vision/settings';
import { medianMs, reportRatio } from './anchor';
import { fillAnchorMs } from './fill-anchor';

function rulerPhoto() {
  const W = 4000, H = 3000, cx = W / 2, cy = H / 2, tick = 20;
  const c = Math.cos(Math.PI / 18), s = Math.sin(Math.PI / 18);
  const data = new Uint8ClampedArray(W * H * 4);
  for (let y = 0; y < H; y++) {
    for (let x = 0; x < W; x++) {
      const u = (x - cx) * c + (y - cy) * s, v = -(x - cx) * s + (y - cy) * c;
      let g = 150;
      if (Math.abs(v) < 130) {
        const k = Math.round(u / tick);
        const length = k % 10 === 0 ? 160 : k % 5 === 0 ? 100 : 50;
        g = v < -130 + length ? 240 - 210 * Math.max(0, 1 - Math.abs(u - k * tick) / 3.5) : 240;
      }
      data.fill(g, (y * W + x) * 4, (y * W + x) * 4 + 3);
      data[(y * W + x) * 4 + 3] = 255;
    }
  }
  return { width: W, height: H, data };
}

const photo = rulerPhoto();
const settings = gaugeSettings(undefined);
{
  const anchor = fillAnchorMs();
  const ms = medianMs(() => findRuler(photo, 'cm', settings), 3);
  reportRatio('ruler search on a 4000 × 3000 photo', ms, 'fill a 4,000,000-square region', anchor, 40);
}

describe('vision on a 4000 × 3000 photo', () => {
  bench('ruler search', () => void findRuler(photo, 'cm', settings), { iterations: 2 });
});
