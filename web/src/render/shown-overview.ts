/**
 * The chart at less than a device pixel a square (plain grids), pictured at
 * the size the view shows it instead of at a pixel a square: a 2000 × 2000
 * chart fitted into 880 device px is a 3 MB picture rather than a 16 MB one.
 * The picture is made as the chart was shown before, a smoothed stretch of
 * one pixel a square, but a band of rows at a time through a small canvas,
 * each band with enough rows either side that the stretch reads no edge, and
 * cut to its own rows. It covers the whole chart as stretched, so a pan draws
 * it again elsewhere; while the zoom moves the last picture is stretched, and
 * it is made again once the zoom settles. Changed squares repaint only the
 * rows of the picture that read them.
 */
import type { CanvasFactory, CanvasLike, Ctx2D } from './types';

/** Where the chart is stretched to (device px, end-exclusive) and what it holds. */
export interface OverviewStretch {
  x0: number; y0: number; x1: number; y1: number;
  cols: number; rows: number;
  /** The squares and their colours: a picture made from other ones is made again. */
  cells: ArrayLike<number>;
  table: unknown;
  /** Writes the packed pixels of one row of squares into `out` from `at`. */
  fillRow: (row: number, out: Uint32Array, at: number) => void;
}

/** Picture rows made at a time: a band of about 64 rows of squares, besides its margins. */
const BAND_ROWS = 64;

export class ShownOverview {
  /** The one picture kept: the chart at its shown size, sw × sh device px (3 MB for 2000 × 2000 fitted into 880 px). */
  private canvas: CanvasLike | null = null;
  private ctx: Ctx2D | null = null;
  private made: { sw: number; sh: number; cells: ArrayLike<number>; table: unknown; cols: number; rows: number } | null = null;
  /** Squares changed since the picture was made (end-exclusive), or null. */
  private dirty: { c0: number; r0: number; c1: number; r1: number } | null = null;
  /** Rows of the picture still to paint again for changed squares (device px, end-exclusive), or null. */
  private stale: { py0: number; py1: number } | null = null;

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
    } else if (this.dirty || this.stale) this.repaint(factory, s, sw, sh, () => false);
    ctx.drawImage(this.canvas as CanvasImageSource, 0, 0, sw, sh, s.x0, s.y0, sw, sh);
  }

  /**
   * Paints again rows of the kept picture that read changed squares, band by
   * band until `deadline` (on the clock `now`), going on from where the last
   * call stopped. Answers whether none is left to paint, so a frame that
   * must wait leaves the canvas as it was rather than show a picture half
   * changed. A picture to make afresh is not begun here: drawing makes it.
   */
  prepare(factory: CanvasFactory, s: OverviewStretch, deadline: number, now: () => number): boolean {
    const sw = s.x1 - s.x0, sh = s.y1 - s.y0;
    const m = this.made;
    if (!m || !this.holds(s) || m.sw !== sw || m.sh !== sh || (!this.dirty && !this.stale)) return true;
    this.repaint(factory, s, sw, sh, () => now() >= deadline);
    return this.stale === null;
  }

  release(): void {
    if (this.canvas) { this.canvas.width = 0; this.canvas.height = 0; }
    this.canvas = null; this.ctx = null; this.made = null; this.dirty = null; this.stale = null;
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
    this.stale = null;
    this.paint(factory, s, sw, sh, 0, sh, () => false);
    return true;
  }

  /**
   * Paints again the rows that read a changed square (a smoothed stretch reads
   * a few squares either side of a pixel), until `stop` answers true between
   * bands; the rows left stay `stale`.
   */
  private repaint(factory: CanvasFactory, s: OverviewStretch, sw: number, sh: number, stop: () => boolean): void {
    const d = this.dirty;
    this.dirty = null;
    let todo = this.stale;
    if (d) {
      const sy = sh / s.rows, margin = marginRows(sy);
      const py0 = Math.max(0, Math.floor((d.r0 - margin) * sy)), py1 = Math.min(sh, Math.ceil((d.r1 + margin) * sy));
      if (py1 > py0) todo = todo ? { py0: Math.min(todo.py0, py0), py1: Math.max(todo.py1, py1) } : { py0, py1 };
    }
    this.stale = null;
    if (!todo) return;
    const reached = this.paint(factory, s, sw, sh, todo.py0, todo.py1, stop);
    if (reached < todo.py1) this.stale = { py0: reached, py1: todo.py1 };
  }

  /**
   * Paints the picture's rows py0…py1 (device px, end-exclusive) band by
   * band, until `stop` answers true after a band; answers the row reached.
   */
  private paint(factory: CanvasFactory, s: OverviewStretch, sw: number, sh: number, py0: number, py1: number, stop: () => boolean): number {
    const ctx = this.ctx!, { cols, rows } = s, sy = sh / rows, margin = marginRows(sy);
    const step = Math.max(1, Math.floor(BAND_ROWS * sy));
    // The band's squares at a pixel a square: at most 64 rows and their margins (0.6 MB for 2000 columns), let go at the end.
    let band: CanvasLike | null = null, bctx: Ctx2D | null = null, image: ImageData | null = null;
    let reached = py0;
    for (let d0 = py0; d0 < py1 && (d0 === py0 || !stop()); d0 += step) {
      const d1 = Math.min(py1, d0 + step);
      const r0 = Math.max(0, Math.floor(d0 / sy) - margin), r1 = Math.min(rows, Math.ceil(d1 / sy) + margin), n = r1 - r0;
      // A band shorter than the last keeps a canvas of its own height, so the stretch finds the chart's edge where it was.
      if (!band || band.height !== n) {
        if (band) { band.width = 0; band.height = 0; }
        band = factory(cols, n);
        bctx = band.getContext('2d') as Ctx2D | null;
        if (!bctx) return py1;
        image = bctx.createImageData(cols, n);
      }
      const out = new Uint32Array(image!.data.buffer, image!.data.byteOffset, cols * n);
      for (let r = r0; r < r1; r++) s.fillRow(r, out, (r - r0) * cols);
      bctx!.putImageData(image!, 0, 0);
      ctx.save();
      ctx.beginPath();
      ctx.rect(0, d0, sw, d1 - d0);
      ctx.clip();
      ctx.clearRect(0, d0, sw, d1 - d0);
      ctx.imageSmoothingEnabled = true;
      ctx.drawImage(band as CanvasImageSource, 0, 0, cols, n, 0, r0 * sy, sw, n * sy);
      ctx.restore();
      reached = d1;
    }
    if (band) { band.width = 0; band.height = 0; }
    return reached;
  }
}

/** Rows of squares either side of a band that a smoothed stretch at `sy` px a square may read for the band's pixels. */
const marginRows = (sy: number) => Math.ceil(2 / Math.min(1, sy)) + 2;
