// One picture and run shared by the Node, Chromium and real-window checks of
// the photo engine: each must give cells with this digest.
import type { PhotoRunSettings } from '../../../src/photo';

/** A generated portrait, 60 × 80 and opaque: hair, a skin-coloured face with dark eyes, catch-lights and a red mouth, a green shirt, on a soft blue-grey gradient. */
export function scenePicture(): { width: number; height: number; data: Uint8ClampedArray } {
  const width = 60, height = 80;
  const data = new Uint8ClampedArray(width * height * 4);
  const inEllipse = (x: number, y: number, cx: number, cy: number, rx: number, ry: number) => ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1;
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      let rgb = [150 + Math.round(x / 2), 165 + Math.round(y / 4), 190];
      if (inEllipse(x, y, 30, 24, 20, 18)) rgb = [70, 45, 30];
      if (y > 66 && inEllipse(x, y, 30, 86, 30, 22)) rgb = [40, 130, 70];
      if (inEllipse(x, y, 30, 34, 16, 21)) rgb = [224 - Math.round((y - 14) / 3), 172 - Math.round((y - 14) / 4), 140 - Math.round((y - 14) / 4)];
      for (const ex of [23, 37]) {
        if (inEllipse(x, y, ex, 30, 3, 2)) rgb = [35, 30, 35];
        if (x === ex + 1 && y === 29) rgb = [250, 250, 248];
      }
      if (inEllipse(x, y, 30, 44, 5, 2)) rgb = [190, 50, 60];
      data.set([...rgb, 255], (y * width + x) * 4);
    }
  }
  return { width, height, data };
}

/** The photo screen's defaults: tidy 1, edge cleaning and close lines on (absent), no dithering. */
export const SCENE_SETTINGS: PhotoRunSettings = { cols: 30, rows: 40, maxColors: 12, mode: 'photo', dither: false, cleanup: 1, removeBackground: false };

/** FNV-1a of the cells, as eight hex digits. */
export function cellsDigest(cells: Uint16Array): string {
  let h = 0x811c9dc5;
  for (const v of cells) {
    h = Math.imul(h ^ (v & 255), 0x01000193);
    h = Math.imul(h ^ (v >> 8), 0x01000193);
  }
  return (h >>> 0).toString(16).padStart(8, '0');
}

export const SCENE_DIGEST = '6b32ba8a';

/** The same portrait in portrait mode: flattened, its background softened by nothing, the portrait palette. */
export const PORTRAIT_SETTINGS: PhotoRunSettings = { ...SCENE_SETTINGS, portrait: { detail: 50, showChanged: true } };

export const PORTRAIT_DIGEST = '38761778';
