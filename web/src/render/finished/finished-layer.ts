/**
 * The finished look inside the chart renderer: one engine kept in step with
 * the chart and the display settings, drawn per frame from its mip picture
 * below `mipBelowPx` and from its tiles above, within the frame budget.
 */
import type { PixelBuffer, Rgb } from '../pixels';
import type { CanvasFactory, CanvasLike, Ctx2D, DisplaySettings, RenderSource } from '../types';
import { FinishedLookRenderer, TILE_PX, sameChartShape, type SquareRegion } from './finished-look-renderer';
import type { FinishedOptions } from './piece-geometry';

/** The largest square the layer paints; bigger squares enlarge its tiles. */
export const LAYER_MAX_CELL_PX = 160;

export interface LayerFrame {
  ctx: Ctx2D;
  /** Device pixels of a square (width, height) and where the chart's top-left square sits. */
  cw: number;
  ch: number;
  ox: number;
  oy: number;
  /** The visible device area. */
  view: { x0: number; y0: number; x1: number; y1: number };
  now: () => number;
  frameStart: number;
  frameBudgetMs: number;
  /** Within the settling time of a zoom change. */
  settling: boolean;
  /** Draws the plain overview where the finished look has nothing yet. */
  fallback: () => void;
}

export interface LayerStats { tilesDrawn: number; tilesRendered: number; tilesPending: number; level: 'tiles' | 'overview' | 'scaled' }

interface CanvasTile { canvas: CanvasLike; buf: PixelBuffer }

/** What remakes the engine: the settings it was made with. */
function settingsKey(d: DisplaySettings, backdrop: Rgb, dpr: number, tileBudget: number): string {
  return JSON.stringify([d.finishedStitch, d.finishedTurned, d.finishedEdge, d.finishedDrape, d.finishedMinCellPx, dpr, backdrop, tileBudget]);
}


/** The engine's options from the chart renderer's display settings: no padding, half the tile budget. */
export function finishedOptionsOf(d: DisplaySettings, dpr = 1): FinishedOptions {
  return {
    stitch: d.finishedStitch, turned: d.finishedTurned, edge: d.finishedEdge, drape: d.finishedDrape,
    padCells: 0, minStitchPx: d.finishedMinCellPx * dpr, tileCacheBytes: d.tileCacheMaxBytes / 2,
  };
}

export class FinishedLayer {
  private engine: FinishedLookRenderer | null = null;
  private key = '';
  private readonly canvases = new Map<string, CanvasTile>();
  private mipCanvas: { canvas: CanvasLike; version: number; level: number } | null = null;
  private settledC: number | null = null;

  constructor(private readonly canvasFactory: CanvasFactory) {}

  /** The engine for this chart and these settings: remade when they change, updated in place when the chart keeps its squares. */
  sync(source: RenderSource, d: DisplaySettings, backdrop: Rgb, dpr: number): FinishedLookRenderer {
    const key = settingsKey(d, backdrop, dpr, d.tileCacheMaxBytes / 2);
    if (this.engine && key === this.key && sameChartShape(this.engine.source, source)) {
      if (this.engine.source !== source) this.engine.setSource(source);
      return this.engine;
    }
    this.release();
    this.engine = new FinishedLookRenderer(source, { ...finishedOptionsOf(d, dpr), backdrop });
    this.key = key;
    return this.engine;
  }

  invalidate(region?: SquareRegion): void {
    this.engine?.invalidate(region);
  }

  invalidatePalette(): void {
    this.engine?.invalidatePalette();
    this.dropLostCanvases();
  }

  release(): void {
    for (const t of this.canvases.values()) { t.canvas.width = 0; t.canvas.height = 0; }
    this.canvases.clear();
    this.mipCanvas = null;
    this.engine = null;
    this.key = '';
  }

  memoryBytes(): number {
    return (this.engine?.memoryBytes() ?? 0) + this.canvases.size * TILE_PX * TILE_PX * 4;
  }

  /** Draws the piece for one frame. */
  draw(f: LayerFrame, stats: LayerStats): void {
    const e = this.engine;
    if (!e) return;
    // Past the largest painted square the tiles of that size are drawn enlarged: yarn stays smooth, and
    // masks of huge squares would cost seconds each.
    const want = f.ch;
    const c = Math.min(want, LAYER_MAX_CELL_PX), k = want / c;
    const origin = e.pieceOrigin(c);
    const budgetEnd = f.frameStart + 0.75 * f.frameBudgetMs;
    const stop = () => f.now() >= budgetEnd;
    if (want < e.mipBelowPx()) {
      stats.level = 'overview';
      if (!this.drawMip(f, want, stop, stats)) f.fallback();
      return;
    }
    stats.level = 'tiles';
    // While a zoom settles, the last settled size's tiles stand in, stretched.
    if (f.settling && this.settledC !== null && this.settledC !== c && !e.hasTile(c, ...this.firstVisibleTile(f, origin, k))) {
      stats.level = 'scaled';
      this.drawStretched(f, this.settledC, want);
      return;
    }
    const ready = e.prepare(c, stop);
    const size = e.pieceSize(c);
    const px0 = Math.max(0, Math.floor((f.view.x0 - f.ox) / k + origin.x)), py0 = Math.max(0, Math.floor((f.view.y0 - f.oy) / k + origin.y));
    const px1 = Math.min(size.width, Math.ceil((f.view.x1 - f.ox) / k + origin.x)), py1 = Math.min(size.height, Math.ceil((f.view.y1 - f.oy) / k + origin.y));
    const tx0 = Math.floor(px0 / TILE_PX), tx1 = Math.floor((px1 - 1) / TILE_PX);
    const ty0 = Math.floor(py0 / TILE_PX), ty1 = Math.floor((py1 - 1) / TILE_PX);
    let underDrawn = false;
    for (let ty = ty0; ty <= ty1; ty++) {
      for (let tx = tx0; tx <= tx1; tx++) {
        const cached = e.hasTile(c, tx, ty) && !e.tileIsDirty(c, tx, ty);
        if (!cached && (!ready || (stats.tilesRendered > 0 && f.now() >= budgetEnd))) {
          stats.tilesPending++;
          if (!underDrawn) { underDrawn = true; if (!this.drawMip(f, want, () => true, stats, true)) f.fallback(); }
          continue;
        }
        const buf = e.tile(c, tx, ty);
        if (!cached) stats.tilesRendered++;
        const canvas = this.canvasOf(`${c}|${tx}|${ty}`, buf, !cached);
        const dx = f.ox + (tx * TILE_PX - origin.x) * k, dy = f.oy + (ty * TILE_PX - origin.y) * k;
        if (k === 1) f.ctx.drawImage(canvas as CanvasImageSource, dx, dy);
        else f.ctx.drawImage(canvas as CanvasImageSource, dx, dy, buf.width * k, buf.height * k);
        stats.tilesDrawn++;
      }
    }
    if (stats.tilesPending === 0) this.settledC = c;
    this.dropLostCanvases();
  }

  /** Canvases follow the engine's tiles: those it has let go are released. */
  private dropLostCanvases(): void {
    for (const [k, v] of this.canvases) {
      const [c, tx, ty] = k.split('|').map(Number);
      if (!this.engine?.hasTile(c, tx, ty)) { v.canvas.width = 0; v.canvas.height = 0; this.canvases.delete(k); }
    }
  }

  private firstVisibleTile(f: LayerFrame, origin: { x: number; y: number }, k: number): [number, number] {
    const px = Math.max(0, (f.view.x0 - f.ox) / k + origin.x), py = Math.max(0, (f.view.y0 - f.oy) / k + origin.y);
    return [Math.floor(px / TILE_PX), Math.floor(py / TILE_PX)];
  }

  private drawStretched(f: LayerFrame, from: number, to: number): void {
    const e = this.engine!;
    const k = to / from, o = e.pieceOrigin(from);
    for (const [key, t] of this.canvases) {
      const [c, tx, ty] = key.split('|').map(Number);
      if (c !== from) continue;
      f.ctx.drawImage(t.canvas as CanvasImageSource, f.ox + (tx * TILE_PX - o.x) * k, f.oy + (ty * TILE_PX - o.y) * k, t.buf.width * k, t.buf.height * k);
    }
  }

  /** The mip picture resampled to the wanted size; false when none exists yet. */
  private drawMip(f: LayerFrame, c: number, stop: () => boolean, stats: LayerStats, quiet = false): boolean {
    const e = this.engine!;
    const mip = quiet && !e.hasMip() ? null : e.mip(c, stop, false);
    if (!mip) { if (!quiet) stats.tilesPending++; return false; }
    let mc = this.mipCanvas;
    if (!mc || mc.version !== mip.version || mc.level !== mip.level || mc.canvas.width !== mip.image.width || mc.canvas.height !== mip.image.height) {
      const canvas = mc && mc.canvas.width === mip.image.width && mc.canvas.height === mip.image.height ? mc.canvas : this.canvasFactory(mip.image.width, mip.image.height);
      const changes = mc && mc.level === 0 && mip.level === 0 && mc.canvas === canvas ? e.mipChangesSince(mc.version) : null;
      putPixels(canvas, mip.image, changes ?? [{ x0: 0, y0: 0, x1: mip.image.width, y1: mip.image.height }]);
      mc = this.mipCanvas = { canvas, version: mip.version, level: mip.level };
    }
    const k = c / mip.cellPx;
    const ctx = f.ctx;
    const smooth = ctx.imageSmoothingEnabled;
    ctx.imageSmoothingEnabled = true;
    if ('imageSmoothingQuality' in ctx) ctx.imageSmoothingQuality = 'high';
    ctx.drawImage(mc.canvas as CanvasImageSource, f.ox - mip.originX * k, f.oy - mip.originY * k, mip.image.width * k, mip.image.height * k);
    ctx.imageSmoothingEnabled = smooth;
    return true;
  }

  private canvasOf(key: string, buf: PixelBuffer, fresh: boolean): CanvasLike {
    let t = this.canvases.get(key);
    if (!t || t.canvas.width !== buf.width || t.canvas.height !== buf.height) {
      t = { canvas: this.canvasFactory(buf.width, buf.height), buf };
      this.canvases.set(key, t);
      fresh = true;
    }
    if (fresh) putPixels(t.canvas, buf, [{ x0: 0, y0: 0, x1: buf.width, y1: buf.height }]);
    return t.canvas;
  }
}

function putPixels(canvas: CanvasLike, buf: PixelBuffer, boxes: readonly { x0: number; y0: number; x1: number; y1: number }[]): void {
  const ctx = canvas.getContext('2d') as Ctx2D | null;
  if (!ctx) return;
  for (const b of boxes) {
    const w = b.x1 - b.x0, h = b.y1 - b.y0;
    if (w <= 0 || h <= 0) continue;
    const img = ctx.createImageData(w, h);
    for (let y = 0; y < h; y++) {
      const from = ((b.y0 + y) * buf.width + b.x0) * 4;
      img.data.set(buf.data.subarray(from, from + w * 4), y * w * 4);
    }
    ctx.putImageData(img, b.x0, b.y0);
  }
}
