/**
 * The chart at less than a device pixel a square (plain grids), pictured at
 * the size the view shows it (see shown-picture.ts) instead of at a pixel a
 * square: a 2000 × 2000 chart fitted into 880 device px is a 3 MB picture
 * rather than a 16 MB one. The picture covers the whole chart as it is
 * stretched, so a pan draws it again elsewhere; while the zoom moves the last
 * picture is stretched, and it is made again once the zoom settles. Changed
 * squares repaint only the pixels that read them.
 */
import { fillShown, type ShownSquares } from './shown-picture';
import type { CanvasFactory, CanvasLike, Ctx2D } from './types';

/** Where the chart is stretched to (device px, end-exclusive) and what it holds. */
export interface OverviewStretch {
  x0: number; y0: number; x1: number; y1: number;
  cols: number; rows: number;
  /** The squares and their colours: a picture made from other ones is made again. */
  cells: ArrayLike<number>;
  table: unknown;
  pixelOf: (k: number) => number;
}

/** Pixels painted at a time, through one small image. */
const BAND_PIXELS = 262_144;

export class ShownOverview {
  /** The one picture kept: the chart at its shown size, sw × sh device px (3 MB for 2000 × 2000 fitted into 880 px). */
  private canvas: CanvasLike | null = null;
  private ctx: Ctx2D | null = null;
  private made: { sw: number; sh: number; cells: ArrayLike<number>; table: unknown; cols: number; rows: number } | null = null;
  /** Squares changed since the picture was made (end-exclusive), or null. */
  private dirty: { c0: number; r0: number; c1: number; r1: number } | null = null;

  get bytes(): number { return this.canvas ? this.canvas.width * this.canvas.height * 4 : 0; }

  /** Whether a picture of `s` at its size could be made: never larger than a pixel a square. */
  static fits(s: Pick<OverviewStretch, 'x0' | 'y0' | 'x1' | 'y1' | 'cols' | 'rows'>): boolean {
    const sw = s.x1 - s.x0, sh = s.y1 - s.y0;
    return sw > 0 && sh > 0 && sw * sh <= s.cols * s.rows;
  }

  /** Squares of a region (end-exclusive) changed. */
  invalidate(c0: number, r0: number, c1: number, r1: number): void {
    if (!this.made) return;
    const d = this.dirty;
    this.dirty = d ? { c0: Math.min(d.c0, c0), r0: Math.min(d.r0, r0), c1: Math.max(d.c1, c1), r1: Math.max(d.r1, r1) } : { c0, r0, c1, r1 };
  }

  /** Whether a picture of these squares is kept, at whatever size. */
  holds(s: Pick<OverviewStretch, 'cells' | 'table' | 'cols' | 'rows'>): boolean {
    const m = this.made;
    return m !== null && m.cells === s.cells && m.table === s.table && m.cols === s.cols && m.rows === s.rows;
  }

  /**
   * Draws the chart over the stretch. `settling`: the zoom is moving, so a
   * picture of the same squares made at another size is stretched instead of
   * made again (with their changes still to paint).
   */
  draw(ctx: Ctx2D, factory: CanvasFactory, s: OverviewStretch, settling: boolean): void {
    const sw = s.x1 - s.x0, sh = s.y1 - s.y0;
    const m = this.made;
    if (m && this.holds(s) && (m.sw !== sw || m.sh !== sh) && settling) {
      ctx.imageSmoothingEnabled = true;
      ctx.drawImage(this.canvas as CanvasImageSource, 0, 0, m.sw, m.sh, s.x0, s.y0, sw, sh);
      ctx.imageSmoothingEnabled = false;
      return;
    }
    if (!m || !this.holds(s) || m.sw !== sw || m.sh !== sh) {
      if (!this.make(factory, s, sw, sh)) return;
    } else if (this.dirty) this.repaint(s, sw, sh);
    ctx.drawImage(this.canvas as CanvasImageSource, 0, 0, sw, sh, s.x0, s.y0, sw, sh);
  }

  release(): void {
    if (this.canvas) { this.canvas.width = 0; this.canvas.height = 0; }
    this.canvas = null; this.ctx = null; this.made = null; this.dirty = null;
  }

  private make(factory: CanvasFactory, s: OverviewStretch, sw: number, sh: number): boolean {
    if (!this.canvas || this.canvas.width !== sw || this.canvas.height !== sh) {
      this.release();
      this.canvas = factory(sw, sh);
      this.ctx = this.canvas.getContext('2d') as Ctx2D | null;
    }
    if (!this.ctx) { this.release(); return false; }
    this.made = { sw, sh, cells: s.cells, table: s.table, cols: s.cols, rows: s.rows };
    this.dirty = null;
    this.paint(s, sw, sh, 0, 0, sw, sh);
    return true;
  }

  /** Paints again the pixels that read a changed square: each reads the squares either side of its centre. */
  private repaint(s: OverviewStretch, sw: number, sh: number): void {
    const d = this.dirty!;
    this.dirty = null;
    const px0 = Math.max(0, Math.floor(((d.c0 - 1) * sw) / s.cols) - 1), px1 = Math.min(sw, Math.ceil(((d.c1 + 1) * sw) / s.cols) + 1);
    const py0 = Math.max(0, Math.floor(((d.r0 - 1) * sh) / s.rows) - 1), py1 = Math.min(sh, Math.ceil(((d.r1 + 1) * sh) / s.rows) + 1);
    if (px1 > px0 && py1 > py0) this.paint(s, sw, sh, px0, py0, px1, py1);
  }

  /** Fills the picture's pixels px0…px1 × py0…py1 in bands of rows. */
  private paint(s: OverviewStretch, sw: number, sh: number, px0: number, py0: number, px1: number, py1: number): void {
    const ctx = this.ctx!, w = px1 - px0, band = Math.max(1, Math.min(py1 - py0, Math.floor(BAND_PIXELS / w)));
    const image = ctx.createImageData(w, band);
    const out = new Uint32Array(image.data.buffer, image.data.byteOffset, w * band);
    const sq: ShownSquares = { cols: s.cols, rows: s.rows, pixelOf: s.pixelOf, smooth: true };
    for (let y = py0; y < py1; y += band) {
      const h = Math.min(band, py1 - y);
      fillShown(out, { x0: 0, y0: 0, x1: sw, y1: sh, px0, py0: y, px1, py1: y + h }, sq);
      ctx.putImageData(image, px0, y, 0, 0, w, h);
    }
  }
}
