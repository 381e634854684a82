/** Pictures for the screen: display copies of rendered pages, cell previews and the tone filter. */
import type { PagePixels } from '../pdf';
import { DISPLAY_SIDE } from './flow';

/** A canvas copy of rendered pixels at most 1400 pixels on the longer side. */
export function displayCopy(pixels: PagePixels): HTMLCanvasElement | null {
  if (typeof document === 'undefined') return null;
  const full = document.createElement('canvas');
  full.width = pixels.width;
  full.height = pixels.height;
  const g = full.getContext('2d');
  if (!g) return null;
  g.putImageData(new ImageData(new Uint8ClampedArray(pixels.data), pixels.width, pixels.height), 0, 0);
  const f = Math.min(1, DISPLAY_SIDE / Math.max(pixels.width, pixels.height));
  if (f === 1) return full;
  const copy = document.createElement('canvas');
  copy.width = Math.max(1, Math.round(pixels.width * f));
  copy.height = Math.max(1, Math.round(pixels.height * f));
  copy.getContext('2d')?.drawImage(full, 0, 0, copy.width, copy.height);
  full.width = 0;
  full.height = 0;
  return copy;
}

/** The slope and offset of the reader's tone adjustment, for a per-channel display filter. */
export function toneTransfer(brightness = 0, contrast = 0): { slope: number; intercept: number } {
  const C = contrast * 2.55;
  const k = (259 * (C + 255)) / (255 * (259 - C));
  return { slope: k, intercept: (k * (brightness * 2.55 - 128) + 128) / 255 };
}

export const UNSURE_RED = [220, 60, 60] as const;
export const NO_COLOUR_GREY = [170, 170, 170] as const;

/** The grid preview: one pixel per square in its entry's colour, red where the read was unsure. */
export function previewPixels(result: { key: { color: { r: number; g: number; b: number } | null }[]; cells: Int16Array; confidence: Float32Array }): Uint8ClampedArray {
  const out = new Uint8ClampedArray(result.cells.length * 4);
  for (let i = 0; i < result.cells.length; i++) {
    const c = result.key[result.cells[i]!]?.color;
    const rgb = result.confidence[i]! < 0.5 ? UNSURE_RED : c ? [c.r, c.g, c.b] : NO_COLOUR_GREY;
    out.set([rgb[0]!, rgb[1]!, rgb[2]!, 255], i * 4);
  }
  return out;
}
