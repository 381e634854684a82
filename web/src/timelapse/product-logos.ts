/**
 * The product card's logo in its four variants, drawn from the program's own
 * mark and wordmark (squares like a stitched chart) into RGBA pictures with a
 * clear background.
 */
import { BRAND, MARK_ROWS, WORDMARK, cellsOf, letterRows } from '../brand/mark';
import type { LogoVariant, RgbaImage } from './chart-scene';

type Ink = [number, number, number];

const hex = (text: string): Ink => [parseInt(text.slice(1, 3), 16), parseInt(text.slice(3, 5), 16), parseInt(text.slice(5, 7), 16)];

/** The mark's and the wordmark's ink in each variant. */
const INKS: Record<LogoVariant, { mark: Ink; word: Ink }> = {
  color: { mark: hex(BRAND.accent), word: hex(BRAND.ink) },
  reversed: { mark: hex(BRAND.linen), word: hex(BRAND.linen) },
  black: { mark: [0, 0, 0], word: [0, 0, 0] },
  white: { mark: [255, 255, 255], word: [255, 255, 255] },
};

/** The mark, a gap, then the wordmark, its letters 7 of the mark's 9 squares tall; `cell` pixels a mark square. */
export function productLogos(cell = 16): Record<LogoVariant, RgbaImage> {
  const wordCell = Math.max(1, Math.round(cell * 0.8));
  const letterWidth = 6 * wordCell;
  const wordWidth = WORDMARK.length * letterWidth - wordCell;
  const gap = 2 * cell;
  const width = 9 * cell + gap + wordWidth;
  const height = 9 * cell;
  const wordTop = Math.round((height - 7 * wordCell) / 2);
  const paint = (ink: Ink, data: Uint8ClampedArray, x0: number, y0: number, size: number) => {
    for (let y = y0; y < y0 + size; y++) {
      for (let x = x0; x < x0 + size; x++) {
        const i = (y * width + x) * 4;
        data[i] = ink[0];
        data[i + 1] = ink[1];
        data[i + 2] = ink[2];
        data[i + 3] = 255;
      }
    }
  };
  const variant = (v: LogoVariant): RgbaImage => {
    const data = new Uint8ClampedArray(width * height * 4);
    for (const c of cellsOf(MARK_ROWS)) paint(INKS[v].mark, data, c.col * cell, c.row * cell, cell);
    [...WORDMARK].forEach((ch, k) => {
      for (const c of cellsOf(letterRows(ch))) paint(INKS[v].word, data, 9 * cell + gap + k * letterWidth + c.col * wordCell, wordTop + c.row * wordCell, wordCell);
    });
    return { width, height, data };
  };
  return { color: variant('color'), reversed: variant('reversed'), black: variant('black'), white: variant('white') };
}
