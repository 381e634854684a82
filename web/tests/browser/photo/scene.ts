// One picture and run shared by the Node, Chromium and real-window checks of
// the photo engine: each must give cells with this digest.
import type { PhotoRunSettings } from '../../../src/photo';

/** An opaque 90 × 60 picture: two gradients and a few hard-edged shapes. */
export function scenePicture(): { width: number; height: number; data: Uint8ClampedArray } {
  const width = 90, height = 60;
  const data = new Uint8ClampedArray(width * height * 4);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const inDisc = (x - 30) ** 2 + (y - 30) ** 2 < 15 ** 2;
      const inBar = x > 60 && x < 80 && y > 10 && y < 50;
      const rgb = inDisc ? [200, 40, 60] : inBar ? [20, 90, 180] : [Math.round((x * 255) / 89), Math.round((y * 200) / 59), 120];
      data.set([...rgb, 255], (y * width + x) * 4);
    }
  }
  return { width, height, data };
}

/** The photo screen's defaults: tidy 1, edge cleaning and close lines on (absent), no dithering. */
export const SCENE_SETTINGS: PhotoRunSettings = { cols: 45, rows: 30, maxColors: 7, mode: 'photo', dither: false, cleanup: 1, removeBackground: false };

/** FNV-1a of the cells, as eight hex digits. */
export function cellsDigest(cells: Uint16Array): string {
  let h = 0x811c9dc5;
  for (const v of cells) {
    h = Math.imul(h ^ (v & 255), 0x01000193);
    h = Math.imul(h ^ (v >> 8), 0x01000193);
  }
  return (h >>> 0).toString(16).padStart(8, '0');
}

export const SCENE_DIGEST = '7cf2dcdb';
