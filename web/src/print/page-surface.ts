/**
 * The drawing interface a printed page paints on: the PDF surface here and
 * the canvas surface of the page preview. Points, origin top-left, y down.
 */
import type { Rgb } from './pdf-text';

export type { Rgb } from './pdf-text';

export type PrintFontKey = 'sans' | 'sansBold' | 'mono' | 'monoBold';
export const PRINT_FONT_KEYS: readonly PrintFontKey[] = ['sans', 'sansBold', 'mono', 'monoBold'];

export interface PageSurface {
  fillRect(x: number, y: number, w: number, h: number, colour: Rgb, alpha?: number): void;
  strokeRect(x: number, y: number, w: number, h: number, colour: Rgb, lineWidth: number): void;
  line(x1: number, y1: number, x2: number, y2: number, colour: Rgb, lineWidth: number, dash?: readonly number[]): void;
  /** points: x0, y0, x1, y1, …; fewer than three points draw nothing. */
  polygon(points: readonly number[], colour: Rgb, alpha?: number): void;
  /** y is the baseline. */
  text(text: string, x: number, y: number, fontKey: PrintFontKey, size: number, colour: Rgb): void;
  /** (x, y) is the top-left corner of a size × size square. */
  symbol(symbolIndex: number, x: number, y: number, size: number, colour: Rgb): void;
  /** Invisible text for search and copy; only the PDF surface has it. */
  hiddenText?(text: string, x: number, y: number, size: number): void;
  /** One RGB pixel per chart cell, drawn without smoothing. */
  cellsImage(x: number, y: number, w: number, h: number, cols: number, rows: number, rgb: Uint8Array): void;
  image(x: number, y: number, w: number, h: number, pixelWidth: number, pixelHeight: number, rgba: Uint8Array, alpha?: number): void;
}

export interface PrintPage {
  width: number;
  height: number;
  draw(surface: PageSurface): void | Promise<void>;
}
