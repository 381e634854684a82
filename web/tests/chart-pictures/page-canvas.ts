/** A flat RGB page in 32-bit floats with anti-aliased rectangles and symbols, for the chart-picture generator. */
import { flattenPath, parseSvgPath } from '../../src/render/svg-path';
import { coverage } from '../../src/render/pixels';

export type Rgb = readonly [number, number, number];

export interface PageCanvas { width: number; height: number; rgb: Float32Array }

export function pageCanvas(width: number, height: number, paper: Rgb): PageCanvas {
  const rgb = new Float32Array(width * height * 3);
  for (let i = 0; i < width * height; i++) rgb.set(paper, i * 3);
  return { width, height, rgb };
}

function blend(c: PageCanvas, x: number, y: number, colour: Rgb, a: number): void {
  if (a <= 0 || x < 0 || y < 0 || x >= c.width || y >= c.height) return;
  const i = (y * c.width + x) * 3;
  for (let k = 0; k < 3; k++) c.rgb[i + k] = c.rgb[i + k] * (1 - a) + colour[k] * a;
}

/** [x0, x1) × [y0, y1) in continuous coordinates, edge pixels by their covered share. */
export function fillRect(c: PageCanvas, x0: number, y0: number, x1: number, y1: number, colour: Rgb, opacity = 1): void {
  const cover = (lo: number, hi: number, i: number) => Math.max(0, Math.min(hi, i + 1) - Math.max(lo, i));
  for (let y = Math.max(0, Math.floor(y0)); y < Math.min(c.height, Math.ceil(y1)); y++) {
    const fy = cover(y0, y1, y);
    for (let x = Math.max(0, Math.floor(x0)); x < Math.min(c.width, Math.ceil(x1)); x++) {
      blend(c, x, y, colour, fy * cover(x0, x1, x) * opacity);
    }
  }
}

/** The outline of a box, `t` wide, inside [x0, x1) × [y0, y1). */
export function strokeRect(c: PageCanvas, x0: number, y0: number, x1: number, y1: number, t: number, colour: Rgb): void {
  fillRect(c, x0, y0, x1, y0 + t, colour);
  fillRect(c, x0, y1 - t, x1, y1, colour);
  fillRect(c, x0, y0 + t, x0 + t, y1 - t, colour);
  fillRect(c, x1 - t, y0 + t, x1, y1 - t, colour);
}

/** Coverage of a symbol's path (drawn in a 100 × 100 box) scaled into a size × size stamp. */
export function symbolStamp(d: string, size: number): { size: number; alpha: Float32Array } {
  const s = Math.max(1, Math.ceil(size));
  const polys = flattenPath(parseSvgPath(d), [size / 100, 0, 0, size / 100, 0, 0]);
  return { size: s, alpha: coverage(polys, s, s, 'evenodd') };
}

export function drawStamp(c: PageCanvas, stamp: { size: number; alpha: Float32Array }, x: number, y: number, colour: Rgb): void {
  for (let j = 0; j < stamp.size; j++) for (let i = 0; i < stamp.size; i++) blend(c, x + i, y + j, colour, stamp.alpha[j * stamp.size + i]);
}
