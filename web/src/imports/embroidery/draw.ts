// Drawing a design as a picture in its thread colours: round brush dabs along
// every stitch, on a transparent background.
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
  const radius = diameter / 2;
  const r2 = radius * radius;
  // Dabs along a stitch sit a pixel apart for a fine brush; a wide one steps a quarter of its radius, which leaves the
  // stroke's edge within a pixel of a continuous one at a fraction of the work.
  const spacing = Math.max(1, radius / 4);
  const budget = options.maxWork ?? DRAW_WORK_BUDGET;
  let work = 0;
  const dab = (cx: number, cy: number, rgb: Rgb) => {
    const x0 = Math.max(0, Math.floor(cx - radius));
    const x1 = Math.min(width - 1, Math.ceil(cx + radius));
    const y0 = Math.max(0, Math.floor(cy - radius));
    const y1 = Math.min(height - 1, Math.ceil(cy + radius));
    work += 1 + Math.max(0, x1 - x0 + 1) * Math.max(0, y1 - y0 + 1);
    if (work > budget) throw new EmbroideryReadError('tooBig', `drawing the design would touch over ${budget} pixels`);
    for (let y = y0; y <= y1; y++) {
      const dy = y + 0.5 - cy;
      for (let x = x0; x <= x1; x++) {
        const dx = x + 0.5 - cx;
        if (dx * dx + dy * dy > r2 && !(x === Math.floor(cx) && y === Math.floor(cy))) continue;
        const p = (y * width + x) * 4;
        data[p] = rgb.r;
        data[p + 1] = rgb.g;
        data[p + 2] = rgb.b;
        data[p + 3] = 255;
      }
    }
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
      const rgb = colours[block]!;
      if (lifted) dab(x, y, rgb);
      else {
        const dabs = Math.max(1, Math.ceil(Math.hypot(x - lastX, y - lastY) / spacing)) + 1;
        for (let k = 0; k < dabs; k++) {
          const f = dabs === 1 ? 1 : k / (dabs - 1);
          dab(lastX + (x - lastX) * f, lastY + (y - lastY) * f, rgb);
        }
      }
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
