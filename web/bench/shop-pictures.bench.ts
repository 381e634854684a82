// Shop pictures in Node: a set of 3 kinds × 3 default sizes encoded by the
// page's own PNG encoder (platform deflate) and saved through the batch
// with an in-memory folder; seconds for the set and the peak memory on top
// of what was in use before. The pictures are drawn as the page draws them,
// on the software canvas the unit tests use, from a 120 × 90 chart.
import { createCanvas } from '@napi-rs/canvas';
import { bench, describe } from 'vitest';
import { createPattern } from '../src/core';
import { saveShopPictures, shopPictureList } from '../src/documents';
import { encodePng } from '../src/format';
import { drawShopPicture, type ShopDrawInput } from '../src/print/shop';
import type { CanvasLike } from '../src/render/types';
import { createLookup, shellStrings } from '../src/strings';
import { printFonts } from '../tests/unit/print/print-fonts';
import { medianMsAsync } from './anchor';

const t = createLookup(shellStrings);
const sizes = [{ id: 'square', width: 2000, height: 2000 }, { id: 'wide', width: 2700, height: 2025 }, { id: 'tall', width: 1600, height: 2000 }];
const list = shopPictureList('Harbour Lights', ['cover', 'chart', 'colors'], sizes, 'png');

const palette = Array.from({ length: 6 }, (_, i) => ({
  key: i + 1, name: `Colour ${i + 1}`, abbrev: String.fromCharCode(65 + i), rgb: { r: 40 + i * 35, g: 180 - i * 20, b: 90 + i * 10 }, symbolId: '', order: i,
}));
const pattern = createPattern({ craft: 'graphghan', cols: 120, rows: 90, palette });
for (let i = 0; i < pattern.cells.length; i++) pattern.cells[i] = 1 + (((i % 120) >> 3) + ((i / 120) >> 3)) % 6;
const input: ShopDrawInput = {
  pattern, title: 'Harbour Lights', fonts: printFonts(), t, background: 'linen',
  listing: { titleOnCover: true, caption: true, peekPercent: 40, peekCentre: null, closeupCells: 12, closeupCentre: null },
  brand: { logo: null, name: 'Lind Studio' }, watermark: null,
  canvasFactory: (w, h) => createCanvas(w, h) as unknown as CanvasLike,
};

let peak = 0;
const sample = () => { const m = process.memoryUsage(); peak = Math.max(peak, m.heapUsed + m.arrayBuffers); };
const set = () => saveShopPictures(list, {
  files: {
    pickExportFolder: async () => '/shop', existingInExportFolder: async () => [],
    writeExportInFolder: async () => { sample(); }, releaseExportFolder: async () => undefined,
  },
  t, format: 'png', quality: 0.92, jpegMaxBytes: 1024 * 1024,
  draw: async (p, w, h) => {
    const drawn = drawShopPicture(p.kind, w, h, input);
    const rgba = (drawn.canvas.getContext('2d') as unknown as CanvasRenderingContext2D).getImageData(0, 0, w, h).data;
    sample();
    return { width: w, height: h, rgba, downscaled: drawn.downscaled };
  },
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
