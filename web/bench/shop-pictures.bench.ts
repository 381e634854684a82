// Shop pictures in Node: a set of 3 kinds × 3 default sizes encoded by the
// page's own PNG encoder (platform deflate) and saved through the batch
// with an in-memory folder; seconds for the set and the peak memory on top
// of what was in use before. The pictures are filled with a chart-like
// pattern here: drawing them needs a canvas, which Node does not have.
import { bench, describe } from 'vitest';
import { saveShopPictures, shopPictureList, type DrawnShopPicture } from '../src/documents';
import { encodePng } from '../src/format';
import { createLookup, shellStrings } from '../src/strings';
import { medianMsAsync } from './anchor';

const t = createLookup(shellStrings);
const sizes = [{ id: 'square', width: 2000, height: 2000 }, { id: 'wide', width: 2700, height: 2025 }, { id: 'tall', width: 1600, height: 2000 }];
const list = shopPictureList('Harbour Lights', ['cover', 'chart', 'colors'], sizes, 'png');

function picture(width: number, height: number): DrawnShopPicture {
  const rgba = new Uint8Array(width * height * 4);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const i = (y * width + x) * 4, k = ((x >> 4) + (y >> 4) * 3) % 7;
      rgba[i] = 40 + k * 30; rgba[i + 1] = 200 - k * 20; rgba[i + 2] = 90 + ((x ^ y) & 15); rgba[i + 3] = 255;
    }
  }
  return { width, height, rgba, downscaled: false };
}

let peak = 0;
const sample = () => { const m = process.memoryUsage(); peak = Math.max(peak, m.heapUsed + m.arrayBuffers); };
const set = () => saveShopPictures(list, {
  files: {
    pickExportFolder: async () => '/shop', existingInExportFolder: async () => [],
    writeExportInFolder: async () => { sample(); }, releaseExportFolder: async () => undefined,
  },
  t, format: 'png', quality: 0.92, jpegMaxBytes: 1024 * 1024,
  draw: async (_p, w, h) => { const d = picture(w, h); sample(); return d; },
  encodePng: (d) => encodePng(d.width, d.height, d.rgba),
  encodeJpeg: async () => new Uint8Array(),
  confirmReplace: async () => true,
});

const before = process.memoryUsage();
const base = before.heapUsed + before.arrayBuffers;
const ms = await medianMsAsync(set, 2);
console.log(`shop pictures: a 3 × 3 PNG set in ${(ms / 1000).toFixed(2)} s, peak ${((peak - base) / 1_048_576).toFixed(0)} MB over the start`);

describe('shop pictures', () => {
  bench('3 × 3 PNG set', async () => { await set(); }, { iterations: 1, warmupIterations: 0 });
});
