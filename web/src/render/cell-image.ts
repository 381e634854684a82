/**
 * A picture with one pixel per square (two on the staggered axis, so that odd
 * rows or columns shift by one pixel), drawn stretched onto the lattice. It is
 * the overview of tiny squares and the base of per-square masks.
 */
import { parity } from './geometry';
import type { CanvasFactory, CanvasLike, Ctx2D, GridOffset } from './types';

/** Pixels painted at a time where the picture is not kept whole. */
const BAND_PIXELS = 262_144;

export class CellImage {
  readonly width: number;
  readonly height: number;
  /**
   * One pixel per square (16 MB for 2000 × 2000), kept by a staggered grid
   * only, since its squares share pixel columns with their neighbours. A plain
   * grid never holds the whole picture in memory: its canvas is the one copy,
   * painted from the squares a band of rows at a time, and a change repaints
   * its rectangle the same way.
   */
  private pixels: Uint32Array | null = null;
  private canvas: CanvasLike | null = null;
  private ctx: Ctx2D | null = null;
  private image: ImageData | null = null;
  /** The pixel rectangle (end-exclusive) changed since the canvas was last refreshed, or null. */
  private dirty: { x0: number; y0: number; x1: number; y1: number } | null = null;

  /**
   * `pixelOf` gives a square's packed pixel; `fillRow`, when given, fills a
   * run of one row at once (plain grids only), which is much faster for large charts.
   */
  constructor(readonly cols: number, readonly rows: number, readonly offset: GridOffset | null,
    private readonly pixelOf: (col: number, row: number) => number,
    private readonly fillRow?: (row: number, col0: number, col1: number, out: Uint32Array, at: number) => void) {
    this.width = Math.max(1, offset === 'rows' ? 2 * cols + 1 : cols);
    this.height = Math.max(1, offset === 'columns' ? 2 * rows + 1 : rows);
    if (offset) this.keepPixels();
  }

  /** The whole picture in memory (in the image data itself where the platform can make one, so nothing is copied). */
  private keepPixels(): Uint32Array {
    if (this.pixels) return this.pixels;
    if (typeof ImageData !== 'undefined') {
      this.image = new ImageData(this.width, this.height);
      this.pixels = new Uint32Array(this.image.data.buffer);
    } else this.pixels = new Uint32Array(this.width * this.height);
    this.paint(this.pixels, this.width, 0, 0, this.cols, this.rows);
    return this.pixels;
  }

  get bytes(): number { return (this.pixels?.byteLength ?? 0) + (this.canvas ? this.width * this.height * 4 : 0); }

  /** Writes the squares of a region (end-exclusive) into `out`, a picture of `stride` pixels a row whose first pixel is the region's corner (plain grids) or the picture's (staggered ones). */
  private paint(out: Uint32Array, stride: number, col0: number, row0: number, col1: number, row1: number): void {
    const offset = this.offset;
    if (!offset) {
      for (let row = row0; row < row1; row++) {
        const at = (row - row0) * stride;
        if (this.fillRow) this.fillRow(row, col0, col1, out, at);
        else for (let col = col0; col < col1; col++) out[at + col - col0] = this.pixelOf(col, row);
      }
      return;
    }
    for (let row = row0; row < row1; row++) {
      for (let col = col0; col < col1; col++) {
        const v = this.pixelOf(col, row);
        if (offset === 'rows') {
          const x = 2 * col + parity(row);
          out[row * stride + x] = v; out[row * stride + x + 1] = v;
        } else {
          const y = 2 * row + parity(col);
          out[y * stride + col] = v; out[(y + 1) * stride + col] = v;
        }
      }
    }
  }

  /** Re-reads the squares of a region (end-exclusive) into the picture. */
  update(col0: number, row0: number, col1: number, row1: number): void {
    col0 = Math.max(0, col0); row0 = Math.max(0, row0); col1 = Math.min(this.cols, col1); row1 = Math.min(this.rows, row1);
    if (col1 <= col0 || row1 <= row0) return;
    const offset = this.offset;
    if (offset === 'rows') this.markDirty(2 * col0, row0, 2 * col1 + 1, row1);
    else if (offset === 'columns') this.markDirty(col0, 2 * row0, col1, 2 * row1 + 1);
    else this.markDirty(col0, row0, col1, row1);
    // Without the picture in memory the squares are read when the canvas is refreshed.
    if (!this.pixels) return;
    if (offset) this.paint(this.pixels, this.width, col0, row0, col1, row1);
    else this.paint(this.pixels.subarray(row0 * this.width + col0), this.width, col0, row0, col1, row1);
  }

  private markDirty(x0: number, y0: number, x1: number, y1: number): void {
    const d = this.dirty;
    this.dirty = d
      ? { x0: Math.min(d.x0, x0), y0: Math.min(d.y0, y0), x1: Math.max(d.x1, x1), y1: Math.max(d.y1, y1) }
      : { x0, y0, x1, y1 };
  }

  /** The picture as a canvas, refreshed when squares changed. */
  source(factory: CanvasFactory): CanvasLike | null {
    if (!this.canvas) {
      // The picture as a canvas (4 bytes a square), so drawing it stretched is one image draw.
      this.canvas = factory(this.width, this.height);
      this.ctx = this.canvas.getContext('2d') as Ctx2D | null;
      if (!this.ctx) return null;
      if (this.offset) this.keepPixels();
      this.dirty = { x0: 0, y0: 0, x1: this.width, y1: this.height };
    }
    const d = this.dirty;
    if (d && this.ctx) {
      this.dirty = null;
      const pixels = this.pixels;
      if (!pixels) {
        // Only the changed rectangle is painted and put on the canvas, so a small edit on a big chart stays cheap,
        // in bands of rows through one small image (256 K pixels, 1 MB), so the whole chart is never pictured twice.
        const w = d.x1 - d.x0, band = Math.max(1, Math.min(d.y1 - d.y0, Math.floor(BAND_PIXELS / w)));
        const image = this.ctx.createImageData(w, band);
        const out = new Uint32Array(image.data.buffer, image.data.byteOffset, w * band);
        for (let y = d.y0; y < d.y1; y += band) {
          const h = Math.min(band, d.y1 - y);
          this.paint(out, w, d.x0, y, d.x1, y + h);
          this.ctx.putImageData(image, d.x0, y, 0, 0, w, h);
        }
        return this.canvas;
      }
      if (!this.image) this.image = this.ctx.createImageData(this.width, this.height);
      if (this.image.data.buffer !== pixels.buffer) new Uint32Array(this.image.data.buffer).set(pixels);
      this.ctx.putImageData(this.image, 0, 0, d.x0, d.y0, d.x1 - d.x0, d.y1 - d.y0);
    }
    return this.canvas;
  }

  /** Draws the picture stretched so its pixels land on the lattice (device px). */
  draw(ctx: Ctx2D, factory: CanvasFactory, x0: number, y0: number, x1: number, y1: number, smooth: boolean): void {
    const src = this.source(factory);
    if (!src) return;
    ctx.imageSmoothingEnabled = smooth;
    ctx.drawImage(src as CanvasImageSource, 0, 0, this.width, this.height, x0, y0, x1 - x0, y1 - y0);
    ctx.imageSmoothingEnabled = false;
  }

  release(): void {
    if (this.canvas) { this.canvas.width = 0; this.canvas.height = 0; }
    this.canvas = null; this.ctx = null;
    this.dirty = { x0: 0, y0: 0, x1: this.width, y1: this.height };
  }
}
