/** Per-key colours of a palette, ready for painting. */
import { cssHex, inkFor } from './color';
import type { RenderPaletteEntry, Rgb } from './types';

export const UNKNOWN_GREY: Rgb = Object.freeze({ r: 158, g: 158, b: 158 });

/** Whether packed pixels keep red in their low byte (alpha in the high one). */
export const littleEndian = new Uint8Array(new Uint32Array([1]).buffer)[0] === 1;

/** A colour packed as the 32-bit pixel of image data in this platform's byte order. */
export function packRgba(c: Rgb, a = 255): number {
  const r = Math.round(c.r) & 255, g = Math.round(c.g) & 255, b = Math.round(c.b) & 255;
  return (littleEndian ? ((a << 24) | (b << 16) | (g << 8) | r) : ((r << 24) | (g << 16) | (b << 8) | a)) >>> 0;
}

export interface ColorSlot {
  rgb: Rgb;
  css: string;
  ink: Rgb;
  entry: RenderPaletteEntry | null;
  variegated: { rgb: Rgb; css: string }[] | null;
}

export class ColorTable {
  readonly slots: ColorSlot[];
  readonly packed: Uint32Array;
  private readonly unknown: ColorSlot;
  private readonly unknownPacked: number;

  /** `recolor` lets the spotlight fade colours without touching the palette. */
  constructor(palette: readonly RenderPaletteEntry[], recolor?: (rgb: Rgb, key: number) => Rgb) {
    let max = 0;
    for (const e of palette) if (e.key > max) max = e.key;
    const rc = recolor ?? ((c: Rgb) => c);
    const grey = rc(UNKNOWN_GREY, -1);
    this.unknown = slot(grey, null, null);
    this.unknownPacked = packRgba(grey);
    this.slots = new Array(max + 1).fill(this.unknown);
    this.packed = new Uint32Array(max + 1).fill(packRgba(grey));
    this.packed[0] = 0;
    for (const e of palette) {
      if (!(e.key >= 1)) continue;
      const rgb = rc(e.rgb, e.key);
      const vari = e.variegated && e.variegated.length >= 2 ? e.variegated.map((c) => { const v = rc(c, e.key); return { rgb: v, css: cssHex(v) }; }) : null;
      this.slots[e.key] = slot(rgb, e, vari);
      this.packed[e.key] = packRgba(rgb);
    }
  }

  get(key: number): ColorSlot { return key < this.slots.length ? this.slots[key] : this.unknown; }
  packedOf(key: number): number { return key === 0 ? 0 : key < this.packed.length ? this.packed[key] : this.unknownPacked; }
}

function slot(rgb: Rgb, entry: RenderPaletteEntry | null, variegated: ColorSlot['variegated']): ColorSlot {
  return { rgb, css: cssHex(rgb), ink: inkFor(rgb), entry, variegated };
}
