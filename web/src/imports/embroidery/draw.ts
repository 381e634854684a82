// Drawing a design as a picture in its thread colours: the round brush swept
// along every stitch, on a transparent background.
import { EmbroideryReadError, MAX_PICTURE_PIXELS, type EmbroideryDesign, type Rgb } from './design';
import { designExtent } from './read';

export interface DrawOptions {
  longEdge?: number;
  threadWidthUnits?: number;
  /** Most pixels the brush may touch in all; a design needing more is refused as too big. */
  maxWork?: number;
}

/**
 * Enough for a dense full-size design; a hostile one (long stitches under a
 * brush widened by a tiny extent) stops here instead of running for hours.
 */
export const DRAW_WORK_BUDGET = 400_000_000;

export interface DesignPicture {
  width: number;
  height: number;
  data: Uint8ClampedArray;
  /** The thread width, not the design, set the scale. */
  degenerate: boolean;
}

/** A made-up colour for block k when the file has none: hues spread by the golden angle. */
export function standInColor(k: number): Rgb {
  const hue = (k * 137.508) % 360;
  const c = 0.62;
  const h = hue / 60;
  const x = c * (1 - Math.abs((h % 2) - 1));
  const [r, g, b] = h < 1 ? [c, x, 0] : h < 2 ? [x, c, 0] : h < 3 ? [0, c, x] : h < 4 ? [0, x, c] : h < 5 ? [x, 0, c] : [c, 0, x];
  const m = 0.22;
  return { r: Math.round((r + m) * 255), g: Math.round((g + m) * 255), b: Math.round((b + m) * 255) };
}

export function drawDesign(design: Pick<EmbroideryDesign, 'stitches' | 'threads' | 'hasThreadColors' | 'colorBlocks'>, options: DrawOptions = {}): DesignPicture {
  const e = designExtent(design);
  const extentX = Math.max(1, e.maxX - e.minX);
  const extentY = Math.max(1, e.maxY - e.minY);
  const L = Math.max(16, options.longEdge ?? 1200);
  const t = Math.max(1, options.threadWidthUnits ?? 4);
  const byExtent = L / Math.max(extentX, extentY);
  const byThread = L / (8 * t);
  const scale = Math.min(byExtent, byThread);
  const diameter = Math.max(1, t * scale);
  const margin = Math.ceil(diameter) + 2;
  const width = Math.max(1, Math.ceil(extentX * scale) + 2 * margin);
  const height = Math.max(1, Math.ceil(extentY * scale) + 2 * margin);
  if (width * height > MAX_PICTURE_PIXELS) {
    throw new EmbroideryReadError('tooBig', `render would be ${width}×${height}, over the ${MAX_PICTURE_PIXELS} pixel cap`);
  }
  const data = new Uint8ClampedArray(width * height * 4);
  const colours: Rgb[] = [];
  for (let k = 0; k < Math.max(1, design.colorBlocks); k++) {
    colours.push(design.hasThreadColors && design.threads[k] ? design.threads[k]!.rgb : standInColor(k));
  }
  // Every stitch is painted as a capsule, the thread's round brush swept from one needle point to the next, one
  // span of pixels a row. A brush under a pixel and a half is widened a little so a diagonal stays joined.
  const radius = Math.max(diameter / 2, 0.75);
  const r2 = radius * radius;
  const pixels = new Uint32Array(data.buffer, data.byteOffset, width * height);
  const packed = colours.map((c) => (((255 << 24) | (c.b << 16) | (c.g << 8) | c.r) >>> 0));
  const budget = options.maxWork ?? DRAW_WORK_BUDGET;
  let work = 0;
  const sweep = (ax: number, ay: number, bx: number, by: number, colour: number) => {
    const dx = bx - ax;
    const dy = by - ay;
    const len2 = dx * dx + dy * dy;
    const len = Math.sqrt(len2);
    const y0 = Math.max(0, Math.floor(Math.min(ay, by) - radius));
    const y1 = Math.min(height - 1, Math.ceil(Math.max(ay, by) + radius));
    for (let y = y0; y <= y1; y++) {
      const cy = y + 0.5;
      let left = Infinity;
      let right = -Infinity;
      // The two end discs.
      const ha = r2 - (cy - ay) * (cy - ay);
      if (ha >= 0) {
        const w = Math.sqrt(ha);
        left = ax - w;
        right = ax + w;
      }
      const hb = r2 - (cy - by) * (cy - by);
      if (hb >= 0) {
        const w = Math.sqrt(hb);
        left = Math.min(left, bx - w);
        right = Math.max(right, bx + w);
      }
      // The band between them: x where the point lies along the stitch (0 ≤ t ≤ len²) and within the radius across it.
      if (len > 0) {
        let lo = -Infinity;
        let hi = Infinity;
        const along = (cy - ay) * dy - ax * dx; // t = dx·x + along
        if (dx === 0) {
          if (along < 0 || along > len2) hi = -Infinity;
        } else {
          const p = -along / dx;
          const q = (len2 - along) / dx;
          lo = Math.min(p, q);
          hi = Math.max(p, q);
        }
        const across = (-ax * dy - (cy - ay) * dx) / len; // d = (dy/len)·x + across
        const k = dy / len;
        if (k === 0) {
          if (across < -radius || across > radius) hi = -Infinity;
        } else {
          const p = (-radius - across) / k;
          const q = (radius - across) / k;
          lo = Math.max(lo, Math.min(p, q));
          hi = Math.min(hi, Math.max(p, q));
        }
        if (lo <= hi) {
          left = Math.min(left, lo);
          right = Math.max(right, hi);
        }
      }
      if (left > right) continue;
      const x0 = Math.max(0, Math.ceil(left - 0.5));
      const x1 = Math.min(width - 1, Math.floor(right - 0.5));
      work += 1 + Math.max(0, x1 - x0 + 1);
      if (work > budget) throw new EmbroideryReadError('tooBig', `drawing the design would touch over ${budget} pixels`);
      if (x0 <= x1) pixels.fill(colour, y * width + x0, y * width + x1 + 1);
    }
    // The needle's own pixel, so the finest brush still marks every stitch.
    const fx = Math.floor(bx);
    const fy = Math.floor(by);
    if (fx >= 0 && fx < width && fy >= 0 && fy < height) pixels[fy * width + fx] = colour;
  };
  const px = (x: number) => (x - e.minX) * scale + margin;
  const py = (y: number) => (e.maxY - y) * scale + margin;
  let block = 0;
  let lifted = true;
  let lastX = 0;
  let lastY = 0;
  for (const s of design.stitches) {
    if (s.cmd === 'end') break;
    if (s.cmd === 'colorChange') {
      block = Math.min(block + 1, colours.length - 1);
      lifted = true;
    } else if (s.cmd !== 'stitch') {
      lifted = true;
    } else {
      const x = px(s.x);
      const y = py(s.y);
      const colour = packed[block]!;
      if (lifted) sweep(x, y, x, y, colour);
      else sweep(lastX, lastY, x, y, colour);
      lastX = x;
      lastY = y;
      lifted = false;
    }
  }
  return { width, height, data, degenerate: byThread < byExtent };
}

/** The working picture, refusing a design with stitches but no size. */
export function drawDesignChecked(design: EmbroideryDesign, options: DrawOptions = {}): DesignPicture {
  const e = designExtent(design);
  if (e.maxX === e.minX && e.maxY === e.minY) throw new EmbroideryReadError('noSize', 'the design has stitches but no extents');
  return drawDesign(design, options);
}
