/**
 * Fast tile painting for plain grids: blocks, drawn stitches and symbols
 * composited in script into the tile's pixels and put in one call. A canvas
 * records every fill and copy and replays them later, which costs more than a
 * tile's frame share when a tile holds a thousand squares (and sixteen
 * thousand at 4 px a square); this path does not. What it cannot draw
 * (letters, outlined symbols, no-stitch marks, fractional stitches) is drawn
 * on the canvas afterwards.
 */
import { flattenPath, parseSvgPath, type Polygon } from './svg-path';
import { coverage } from './pixels';
import { packRgba } from './color-table';
import { baseOf, colorAt, drawSymbol, paintFractional, paintNoStitch, symbolLook, type PaintJob } from './paint-squares';
import { SPRITE_MAX } from './sprite-atlas';
import { StitchPixels, type StitchWanted } from './stitch-pixels';
import { stitchStyleFor } from './stitch-styles';

const MASK_CACHE_MAX = 4096;

/** Symbol coverage masks per drawing and square size. */
export class SymbolMasks {
  private readonly polys = new Map<string, Polygon[] | null>();
  private readonly masks = new Map<string, Uint8Array | null>();

  clear(): void { this.polys.clear(); this.masks.clear(); }

  get bytes(): number { let b = 0; for (const m of this.masks.values()) b += m ? m.byteLength : 0; return b; }

  mask(d: string, w: number, h: number): Uint8Array | null {
    const key = `${w}x${h}|${d}`;
    const hit = this.masks.get(key);
    if (hit !== undefined) return hit;
    let polys = this.polys.get(d);
    if (polys === undefined) {
      try { polys = flattenPath(parseSvgPath(d)); } catch { polys = null; }
      this.polys.set(d, polys);
    }
    let mask: Uint8Array | null = null;
    if (polys && w > 0 && h > 0) {
      const box = 0.78 * Math.min(w, h), k = box / 100, ox = (w - box) / 2, oy = (h - box) / 2;
      const placed = polys.map((p) => p.map((v, i) => (i % 2 === 0 ? ox + v * k : oy + v * k)));
      const cov = coverage(placed, w, h, 'evenodd');
      mask = new Uint8Array(w * h);
      for (let i = 0; i < cov.length; i++) mask[i] = Math.round(Math.min(1, cov[i]) * 255);
    }
    if (this.masks.size >= MASK_CACHE_MAX) this.masks.clear();
    this.masks.set(key, mask);
    return mask;
  }
}

/**
 * True when the job can be painted through pixels: a plain grid, and for
 * drawn stitches a maker of their pixels and squares no larger than the
 * sprites the canvas painter would cache (larger ones are few to a tile).
 */
export function canPaintPixels(job: PaintJob, stitches: StitchPixels | null = null): boolean {
  if (job.offset !== null) return false;
  if (baseOf(job.mode, job.showSymbols) !== 'virtual') return true;
  const w = job.xAt(2 * job.col0 + 2) - job.xAt(2 * job.col0), h = job.yAt(2 * job.row0 + 2) - job.yAt(2 * job.row0);
  // Lattice rounding makes squares differ by at most one pixel.
  return stitches !== null && w + 1 <= SPRITE_MAX && h + 1 <= SPRITE_MAX;
}

/** Finished squares (drawn stitches, striped blocks, blocks under a symbol) as pixels, per colour, size and stripe phase; plain blocks are filled straight into the tile. */
export class SquarePixels {
  private readonly squares = new Map<string, Uint32Array>();
  private bytesHeld = 0;
  get bytes(): number { return this.bytesHeld; }
  clear(): void { this.squares.clear(); this.bytesHeld = 0; }
  get(key: string, make: () => Uint32Array): Uint32Array {
    let sq = this.squares.get(key);
    if (!sq) {
      if (this.squares.size >= MASK_CACHE_MAX) this.clear();
      sq = make();
      this.squares.set(key, sq);
      this.bytesHeld += sq.byteLength;
    }
    return sq;
  }
}

/**
 * Paints the job's squares into `img` (whose top-left is device point
 * (originX, originY) of the job's lattice), puts it on the job's canvas, and
 * draws the rest on the canvas. Answers the number of squares painted.
 */
export function paintSquaresViaPixels(job: PaintJob, masks: SymbolMasks, squares: SquarePixels, img: ImageData, originX: number, originY: number,
  stitches: StitchPixels | null = null): number {
  const { source, table, col0, row0, col1, row1 } = job;
  const cols = source.grid.cols, cells = source.cells;
  const base = baseOf(job.mode, job.showSymbols);
  const out = new Uint32Array(img.data.buffer, img.data.byteOffset, img.width * img.height);
  const W = img.width, H = img.height;
  const style = stitchStyleFor(source.craft);
  // A cross-stitch chart's fabric shows under and between drawn stitches.
  const fabric = base === 'virtual' && source.craft === 'crossStitch' && source.fabric ? source.fabric.color : null;
  if (fabric) {
    const px = packRgba(fabric);
    const x0 = Math.max(0, job.xAt(2 * col0) - originX), x1 = Math.min(W, job.xAt(2 * col1) - originX);
    const y0 = Math.max(0, job.yAt(2 * row0) - originY), y1 = Math.min(H, job.yAt(2 * row1) - originY);
    for (let y = y0; y < y1; y++) out.fill(px, y * W + x0, y * W + x1);
  }
  if (base === 'virtual') {
    if (!stitches) throw new Error('drawn stitches need a maker of their pixels');
    stitches.make(stitchesWanted(job, style));
  }
  const later: [number, number][] = [];
  // Squares met in this call, by key, size and stripe phase: their picture, or
  // the one packed colour a plain block is filled with straight into the tile
  // (no picture kept per colour and size), or null when nothing is put for them.
  const local = new Map<number, Uint32Array | number | null>();
  const needsCanvas = new Set<number>();
  let painted = 0;
  const makeSquare = (key: number, w: number, h: number, phase: number, withSymbol: boolean): Uint32Array => {
    const sq = new Uint32Array(w * h);
    const bytes = new Uint8ClampedArray(sq.buffer);
    const slot = table.get(key);
    if (base === 'virtual') {
      sq.set(stitches!.get(StitchPixels.key(style, colorAt(slot, phase, 0), w, h))!);
      if (fabric) overOpaque(bytes, fabric);
    } else if (base === 'blocks') {
      const v = slot.variegated;
      if (v) {
        const n = v.length;
        for (let i = 0; i < n; i++) {
          const a = Math.round((i * w) / n), b = Math.round(((i + 1) * w) / n);
          const px = packRgba(v[(phase + i) % n].rgb);
          for (let y = 0; y < h; y++) sq.fill(px, y * w + a, y * w + b);
        }
      } else sq.fill(packRgba(slot.rgb));
    }
    if (withSymbol) {
      const look = symbolLook(job, slot);
      const mask = masks.mask(job.symbols.text(slot.entry?.symbolId)!, w, h)!;
      const ink = look.fill;
      for (let i = 0; i < mask.length; i++) {
        const a = mask[i];
        if (a === 0) continue;
        const j = i * 4;
        if (bytes[j + 3] === 0) { bytes[j] = ink.r; bytes[j + 1] = ink.g; bytes[j + 2] = ink.b; bytes[j + 3] = a; continue; }
        const t = a / 255;
        bytes[j] += (ink.r - bytes[j]) * t; bytes[j + 1] += (ink.g - bytes[j + 1]) * t; bytes[j + 2] += (ink.b - bytes[j + 2]) * t;
      }
    }
    return sq;
  };
  for (let row = row0; row < row1; row++) {
    const y0 = job.yAt(2 * row), y1 = job.yAt(2 * row + 2), h = y1 - y0;
    for (let col = col0; col < col1; col++) {
      const key = cells[row * cols + col];
      if (key === 0) continue;
      painted++;
      const x0 = job.xAt(2 * col), x1 = job.xAt(2 * col + 2), w = x1 - x0;
      if (w <= 0 || h <= 0) continue;
      const slot = table.get(key);
      const phase = slot.variegated ? (col + row) % slot.variegated.length : 0;
      const localId = ((key * 1024 + w) * 1024 + h) * 64 + phase;
      let sq = local.get(localId);
      if (sq === undefined) {
        let withSymbol = false;
        if (job.showSymbols) {
          const look = symbolLook(job, slot);
          const d = look.outline ? null : job.symbols.text(slot.entry?.symbolId);
          withSymbol = !!d && !!masks.mask(d, w, h);
        }
        const look = base === 'virtual' ? `${style}|${fabric ? packRgba(fabric) : ''}` : '';
        sq = base === 'none' && !withSymbol ? null
          : base === 'blocks' && !withSymbol && !slot.variegated ? packRgba(slot.rgb)
            : squares.get(`${key}|${w}x${h}|${phase}|${withSymbol ? 1 : 0}|${base}|${look}`, () => makeSquare(key, w, h, phase, withSymbol));
        local.set(localId, sq);
        if (job.showSymbols && !withSymbol) needsCanvas.add(localId);
      }
      if (needsCanvas.has(localId)) later.push([col, row]);
      if (sq === null) continue;
      const dx = x0 - originX, dy = y0 - originY;
      const sx0 = Math.max(0, -dx), sx1 = Math.min(w, W - dx);
      if (sx1 <= sx0) continue;
      if (typeof sq === 'number') {
        for (let y = Math.max(0, -dy); y < h && y + dy < H; y++) out.fill(sq, (y + dy) * W + dx + sx0, (y + dy) * W + dx + sx1);
        continue;
      }
      for (let y = Math.max(0, -dy); y < h && y + dy < H; y++) {
        let o = (y + dy) * W + dx + sx0;
        for (let x = y * w + sx0, end = y * w + sx1; x < end; x++) out[o++] = sq[x];
      }
    }
  }
  job.ctx.putImageData(img, originX, originY);
  for (const [col, row] of later) {
    const slot = table.get(cells[row * cols + col]);
    const x0 = job.xAt(2 * col), y0 = job.yAt(2 * row);
    drawSymbol(job.ctx, job, slot, symbolLook(job, slot), x0, y0, job.xAt(2 * col + 2) - x0, job.yAt(2 * row + 2) - y0);
  }
  if (job.noStitch && source.noStitch) paintNoStitch(job, base);
  if (source.fractional && source.fractional.size) paintFractional(job, base);
  return painted;
}

/** The stitch pictures the job's squares need, one per colour and size. */
function stitchesWanted(job: PaintJob, style: ReturnType<typeof stitchStyleFor>): StitchWanted[] {
  const { source, table, col0, row0, col1, row1 } = job;
  const cols = source.grid.cols, cells = source.cells;
  const seen = new Set<number>();
  const wanted: StitchWanted[] = [];
  for (let row = row0; row < row1; row++) {
    const h = job.yAt(2 * row + 2) - job.yAt(2 * row);
    for (let col = col0; col < col1; col++) {
      const key = cells[row * cols + col];
      if (key === 0) continue;
      const w = job.xAt(2 * col + 2) - job.xAt(2 * col);
      if (w <= 0 || h <= 0) continue;
      const slot = table.get(key);
      const phase = slot.variegated ? (col + row) % slot.variegated.length : 0;
      const id = ((key * 1024 + w) * 1024 + h) * 64 + phase;
      if (seen.has(id)) continue;
      seen.add(id);
      const color = colorAt(slot, col, row);
      wanted.push({ key: StitchPixels.key(style, color, w, h), style, color, w, h });
    }
  }
  return wanted;
}

/** Lays straight-alpha pixels over an opaque colour, leaving them opaque. */
function overOpaque(bytes: Uint8ClampedArray, under: { r: number; g: number; b: number }): void {
  for (let j = 0; j < bytes.length; j += 4) {
    const a = bytes[j + 3];
    if (a === 255) continue;
    const t = a / 255;
    bytes[j] = under.r + (bytes[j] - under.r) * t;
    bytes[j + 1] = under.g + (bytes[j + 1] - under.g) * t;
    bytes[j + 2] = under.b + (bytes[j + 2] - under.b) * t;
    bytes[j + 3] = 255;
  }
}
