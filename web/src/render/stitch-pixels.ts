/**
 * Drawn stitches as pixels, per style, colour and square size, for painting
 * tiles in script. Each stitch is drawn once by the stitch styles on a canvas
 * (so it looks exactly as drawn on a tile) and read back; the stitches a tile
 * needs are drawn side by side and read back in one go, since every read-back
 * waits for the canvas to finish drawing.
 */
import { cssHex } from './color';
import { paintStitch, type StitchStyle } from './stitch-styles';
import type { CanvasFactory, CanvasLike, Ctx2D, Rgb } from './types';

const SHEET_SIDE = 2048;
const MAX_HELD = 4096;

export interface StitchWanted { key: string; style: StitchStyle; color: Rgb; w: number; h: number }

export class StitchPixels {
  private readonly held = new Map<string, Uint32Array>();
  private bytesHeld = 0;
  /** Read-backs done so far (a figure for tests and benchmarks). */
  readBacks = 0;

  constructor(private readonly factory: CanvasFactory) {}

  static key(style: StitchStyle, color: Rgb, w: number, h: number): string {
    return `${style}|${cssHex(color)}|${w}x${h}`;
  }

  get bytes(): number { return this.bytesHeld; }
  get(key: string): Uint32Array | undefined { return this.held.get(key); }
  clear(): void { this.held.clear(); this.bytesHeld = 0; }

  /** Makes every wanted stitch not held yet; sizes must be whole pixels, at most the sheet's side. */
  make(wanted: readonly StitchWanted[]): void {
    const missing: StitchWanted[] = [];
    const asked = new Set<string>();
    for (const s of wanted) {
      if (this.held.has(s.key) || asked.has(s.key) || s.w <= 0 || s.h <= 0 || s.w > SHEET_SIDE || s.h > SHEET_SIDE) continue;
      asked.add(s.key);
      missing.push(s);
    }
    if (missing.length === 0) return;
    if (this.held.size + missing.length > MAX_HELD) this.clear();
    // Shelves of equal height fill a sheet; what does not fit goes on the next sheet.
    missing.sort((a, b) => b.h - a.h);
    let at = 0;
    while (at < missing.length) at = this.sheet(missing, at);
  }

  /** Draws stitches from `from` on until the sheet is full, reads them back; answers where it stopped. */
  private sheet(list: readonly StitchWanted[], from: number): number {
    const places: [number, number][] = [];
    let x = 0, y = 0, shelf = 0, width = 0, i = from;
    for (; i < list.length; i++) {
      const s = list[i];
      if (x + s.w > SHEET_SIDE) { x = 0; y += shelf + 1; shelf = 0; }
      if (y + s.h > SHEET_SIDE) break;
      places.push([x, y]);
      shelf = Math.max(shelf, s.h);
      x += s.w + 1;
      width = Math.max(width, x);
    }
    if (places.length === 0) return list.length;
    const height = y + shelf;
    const canvas: CanvasLike = this.factory(width, height);
    try {
      const ctx = canvas.getContext('2d', { willReadFrequently: true }) as Ctx2D | null;
      if (!ctx) return list.length;
      for (let k = 0; k < places.length; k++) {
        const s = list[from + k], [px, py] = places[k];
        ctx.save();
        ctx.beginPath();
        ctx.rect(px, py, s.w, s.h);
        ctx.clip();
        paintStitch(ctx, s.style, px, py, s.w, s.h, s.color);
        ctx.restore();
      }
      const img = ctx.getImageData(0, 0, width, height);
      this.readBacks++;
      const all = new Uint32Array(img.data.buffer, img.data.byteOffset, width * height);
      for (let k = 0; k < places.length; k++) {
        const s = list[from + k], [px, py] = places[k];
        const px32 = new Uint32Array(s.w * s.h);
        for (let row = 0; row < s.h; row++) px32.set(all.subarray((py + row) * width + px, (py + row) * width + px + s.w), row * s.w);
        this.held.set(s.key, px32);
        this.bytesHeld += px32.byteLength;
      }
    } finally {
      // Released canvases are shrunk so that their memory goes at once.
      canvas.width = 0;
      canvas.height = 0;
    }
    return from + places.length;
  }
}
