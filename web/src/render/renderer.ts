/**
 * The chart renderer: draws one chart into one canvas and answers the
 * questions pointer input needs. It only reads the chart it is given, keeps its
 * own view state (zoom, pan origin, quarter turns) and reports changes of it.
 */
import { ColorTable } from './color-table';
import { cssRgba, inkFor, parseCssColor, cssHex, WHITE } from './color';
import { CellImage } from './cell-image';
import { ShownOverview, type OverviewStretch } from './shown-overview';
import {
  actualSizeZoom, canvasDeviceSize, cellRect, chartExtent, clampOrigin, clampZoom, deviceGeometry, effectiveDpr,
  fitZoom, hitDevice, latticeX, latticeY, offsetOf, rotationTransform, toRotated, toUnrotated, visibleRange,
  zoomLimits as widenLimits, EMPTY_RANGE, type CellRange, type DeviceGeometry, type Hit,
} from './geometry';
import type { DerivedColors, FrameContext } from './frame-context';
import {
  Overlays, type C2COverlay, type FrameOverlay, type GhostOverlay, type LineHighlight, type Margins, type PieceTag,
  type ProgressOverlay, type ReferenceImage, type ReviewOverlay, type SelectionOverlay, type StartCorner, type StrokeOverlay,
} from './overlays';
import { paintBorder, paintCentreMarkers, paintGridLines } from './paint-grid';
import { paintRulers, rulerBands } from './paint-rulers';
import { FinishedLayer, finishedOptionsOf } from './finished/finished-layer';
import { pieceMarginCells } from './finished/piece-geometry';
import { baseOf, paintSquares, prepareBlockSprites, symbolsShown, SymbolPaths, type NoStitchPaint } from './paint-squares';
import { PiecePainter, type PieceOverlay, type PiecePaint } from './piece-overlay';
import { SpriteAtlas } from './sprite-atlas';
import { loadDisplayFont } from './fonts';
import { canPaintPixels, paintSquaresViaPixels, SquarePixels, SymbolMasks } from './paint-pixels';
import { StitchPixels } from './stitch-pixels';
import { TileStore, tileSquares, type Tile, type TileBucket } from './tiles';
import {
  DEFAULT_DISPLAY, DEFAULT_THEME, mergeDisplay, NEW_VIEWPORT, DISPLAY_MODES,
  type BackstitchLine, type Rgb, type CanvasFactory, type CanvasLike, type CellRegion, type Ctx2D, type DisplayMode, type DisplayPatch,
  type DisplaySettings, type FrameStats, type PathFactory, type RenderSource, type SymbolProviderLike, type Theme, type Viewport,
} from './types';
import { physicalCellSize } from './geometry';

export interface Scheduler {
  requestFrame(cb: (now: number) => void): number;
  cancelFrame(id: number): void;
  setTimer(cb: () => void, ms: number): number;
  clearTimer(id: number): void;
  now(): number;
}

export interface ClientRect { left: number; top: number; width: number; height: number }

export interface ChartRendererOptions {
  canvas: CanvasLike & { getBoundingClientRect?: () => ClientRect };
  source: RenderSource;
  theme?: Partial<Theme>;
  mode?: DisplayMode;
  display?: DisplayPatch;
  symbols?: SymbolProviderLike | null;
  viewport?: Partial<Viewport>;
  canvasFactory?: CanvasFactory;
  pathFactory?: PathFactory;
  scheduler?: Scheduler;
  getClientRect?: () => ClientRect;
  onViewportChange?: (vp: Viewport) => void;
  onFrame?: (stats: FrameStats) => void;
  lowLatency?: boolean;
}

export const ERR_NO_CANVAS = '@quillora/render: no canvas implementation available; pass a canvasFactory';
export const ERR_NO_2D = '@quillora/render: 2D context unavailable';

export function defaultCanvasFactory(): CanvasFactory {
  if (typeof OffscreenCanvas !== 'undefined') return (w, h) => new OffscreenCanvas(Math.max(0, w), Math.max(0, h)) as unknown as CanvasLike;
  if (typeof document !== 'undefined') {
    return (w, h) => { const c = document.createElement('canvas'); c.width = Math.max(0, w); c.height = Math.max(0, h); return c; };
  }
  throw new Error(ERR_NO_CANVAS);
}

function defaultPathFactory(): PathFactory | null {
  return typeof Path2D !== 'undefined' ? (d?: string) => new Path2D(d) : null;
}

function defaultScheduler(): Scheduler {
  const raf = typeof requestAnimationFrame === 'function';
  return {
    requestFrame: (cb) => (raf ? requestAnimationFrame(cb) : (setTimeout(() => cb(performance.now()), 16) as unknown as number)),
    cancelFrame: (id) => (raf ? cancelAnimationFrame(id) : clearTimeout(id)),
    setTimer: (cb, ms) => setTimeout(cb, ms) as unknown as number,
    clearTimer: (id) => clearTimeout(id),
    now: () => performance.now(),
  };
}

const releaseCanvas = (c: CanvasLike) => { c.width = 0; c.height = 0; };

/** A frame spends about this long making pictures that take longer (see `catchUp`) before it stops and keeps the canvas as it was. */
const PICTURE_SLICE_MS = 40;
/** Frames in a row that may keep the canvas as it was while pictures are made. */
const MAX_KEPT_FRAMES = 20;
/** How long the canvas may stay as it was while pictures are made, from the frame that first kept it: a view still longer looks stuck. */
const MAX_KEPT_MS = 250;

/** The list of display modes, in their order. */
export const RENDER_MODES: readonly DisplayMode[] = DISPLAY_MODES;

/**
 * Marks given again in a fresh wrapper around the same arrays are the same
 * marks: their squares changing in place arrive as invalidated regions, so a
 * new source for a layer edit repaints nothing.
 */
function sameMarks(a: RenderSource['noStitch'], b: RenderSource['noStitch']): boolean {
  return a === b || (a !== undefined && b !== undefined && a.mask === b.mask && a.under === b.under);
}

export class ChartRenderer {
  private readonly canvas: ChartRendererOptions['canvas'];
  private readonly ctx: Ctx2D;
  private source: RenderSource;
  private theme: Theme;
  private mode: DisplayMode;
  private display: DisplaySettings;
  private viewport: Viewport;
  private fitPending: boolean;
  private readonly canvasFactory: CanvasFactory;
  private readonly pathFactory: PathFactory | null;
  private readonly scheduler: Scheduler;
  private readonly getClientRectFn: (() => ClientRect) | null;
  private readonly onViewportChange?: (vp: Viewport) => void;
  private readonly onFrame?: (stats: FrameStats) => void;
  private clientRect: ClientRect | null = null;

  private table!: ColorTable;
  private baseTable!: ColorTable;
  /** How every palette colour is shown on screen (a colour-vision simulation), or none. */
  private colorLens: ((rgb: Rgb) => Rgb) | null = null;
  // The buffers a renderer keeps (memoryBytes counts them all):
  /**
   * One pixel a square of the whole chart as a canvas (16 MB at 2000 × 2000; a staggered grid also keeps the
   * picture in memory), made on first need: squares of one to four device pixels stretched from it, and the
   * stand-in for tiles still to paint. Let go once the chart shows settled at under a pixel a square.
   */
  private overview: CellImage | null = null;
  /** A plain chart at under a pixel a square, pictured at the size shown (3 MB for 2000 × 2000 fitted into 880 px). */
  private readonly shownOverview = new ShownOverview();
  /** Pictures of square blocks at the current scale (and the previous one while a zoom settles), at most `tileCacheMaxBytes`. */
  private readonly tiles = new TileStore(releaseCanvas);
  /**
   * Symbols alone over the finished look (`virtualSymbols`), as transparent pictures of square blocks
   * kept like `tiles` (the two within `tileCacheMaxBytes`): painting every symbol in view again each
   * frame cost 20–35 ms at 20 px a square while panning.
   */
  private readonly symbolTiles = new TileStore(releaseCanvas);
  /** One 2048 × 2048 canvas (16 MB) of stitch and symbol sprites, made on first need. */
  private readonly atlas: SpriteAtlas;
  private readonly symbolPaths: SymbolPaths;
  /** Coverage masks of symbols, one per symbol and square size. */
  private readonly symbolMasks = new SymbolMasks();
  /** Pixels of one square per colour and size, copied into tiles. */
  private readonly squarePixels = new SquarePixels();
  /** Pixels of one drawn stitch per colour and size. */
  private readonly stitchPixels: StitchPixels;
  /** The finished look of the `virtual` modes: its engine's tiles, mip picture and masks. */
  private readonly finished: FinishedLayer;
  /** One tile's image data, reused from tile to tile (1 MB at 512 × 512). */
  private scratch: ImageData | null = null;
  /** A pixel a square of one tile still to paint (at most 256 × 256), stretched in its place. */
  private standIn: CanvasLike | null = null;
  private cellsVersion = 0;
  private frameNo = 0;
  private frameId: number | null = null;
  private timerId: number | null = null;
  private timerAt = Infinity;
  private destroyed = false;
  /** False while the chart's view is out of sight (its tab in the background): nothing is drawn or kept for it. */
  private shown = true;
  private lastZoomChangeAt = -Infinity;
  /** The frame count when the zoom last changed: a zoom moving every frame is still settling, however long frames take. */
  private lastZoomChangeFrame = -Infinity;
  private previousScaleKey: string | null = null;
  private previousSymbolScaleKey: string | null = null;
  private derived!: DerivedColors;
  readonly overlays: Overlays;
  /** A floating piece drawn over the squares, not yet in the chart. */
  private readonly piece = new PiecePainter();
  /** Frames in a row that kept the canvas as it was while their pictures were made (see `catchUp`). */
  private keptFrames = 0;
  /** When the first of those frames began. */
  private keptSince = 0;

  constructor(opts: ChartRendererOptions) {
    this.canvas = opts.canvas;
    this.canvasFactory = opts.canvasFactory ?? defaultCanvasFactory();
    this.pathFactory = opts.pathFactory ?? defaultPathFactory();
    this.scheduler = opts.scheduler ?? defaultScheduler();
    const ctx = opts.canvas.getContext('2d', { alpha: false, desynchronized: !!opts.lowLatency }) as Ctx2D | null;
    if (!ctx) throw new Error(ERR_NO_2D);
    this.ctx = ctx;
    this.source = opts.source;
    this.theme = { ...DEFAULT_THEME, ...opts.theme };
    this.mode = opts.mode && DISPLAY_MODES.includes(opts.mode) ? opts.mode : 'blocksSymbols';
    this.display = mergeDisplay(DEFAULT_DISPLAY as DisplaySettings, opts.display);
    this.viewport = { ...NEW_VIEWPORT, ...opts.viewport };
    this.fitPending = !opts.viewport;
    this.getClientRectFn = opts.getClientRect ?? (opts.canvas.getBoundingClientRect ? () => opts.canvas.getBoundingClientRect!() : null);
    this.onViewportChange = opts.onViewportChange;
    this.onFrame = opts.onFrame;
    this.atlas = new SpriteAtlas(this.canvasFactory);
    this.stitchPixels = new StitchPixels(this.canvasFactory);
    this.finished = new FinishedLayer(this.canvasFactory);
    this.symbolPaths = new SymbolPaths(opts.symbols ?? null, this.pathFactory);
    this.overlays = new Overlays({
      requestRender: () => this.requestRender(),
      dropTiles: () => this.dropTiles(),
      table: () => this.baseTable,
      setTable: (t) => { this.table = t ?? this.baseTable; this.dropTiles(); this.dropOverview(); },
      source: () => this.source,
      backdrop: () => this.derived.backdrop,
      colorLens: () => this.colorLens,
      now: () => this.scheduler.now(),
    });
    this.deriveColors();
    this.rebuild();
    // Letters and ruler numbers are redrawn once the bundled display font is ready.
    void loadDisplayFont().then(() => { if (!this.destroyed) { this.dropTiles(); this.atlas.clear(); this.requestRender(); } });
  }

  // ---- content -----------------------------------------------------------------------------

  getSource(): RenderSource { return this.source; }

  setSource(next: RenderSource): void {
    const prev = this.source;
    this.source = next;
    const g0 = prev.grid, g1 = next.grid;
    if (g0.cols !== g1.cols || g0.rows !== g1.rows || g0.cellAspect !== g1.cellAspect || offsetOf(prev) !== offsetOf(next) || prev.cells !== next.cells) {
      this.rebuild();
    } else if (prev.palette !== next.palette || prev.craft !== next.craft || prev.fabric !== next.fabric) {
      this.invalidatePalette();
      return;
    } else if (prev.fractional !== next.fractional || !sameMarks(prev.noStitch, next.noStitch)) {
      this.invalidate();
      return;
    }
    this.requestRender();
  }

  /**
   * Tells the renderer that squares of the current `cells` array changed in
   * place (no region: all of them). Callers that edit the array without
   * replacing it must call this, or tiles and the overview keep old squares.
   * The region is clipped to the chart and repaired lazily when next drawn.
   */
  invalidate(region?: CellRegion): void {
    const { cols, rows } = this.source.grid;
    const r = region
      ? { col0: Math.max(0, Math.floor(region.col)), row0: Math.max(0, Math.floor(region.row)),
          col1: Math.min(cols, Math.ceil(region.col + region.cols)), row1: Math.min(rows, Math.ceil(region.row + region.rows)) }
      : { col0: 0, row0: 0, col1: cols, row1: rows };
    if (r.col1 <= r.col0 || r.row1 <= r.row0) return;
    // No-stitch edges reach into the neighbours of a changed square.
    const grow = this.source.noStitch ? 1 : 0;
    const dirty = { col0: Math.max(0, r.col0 - grow), row0: Math.max(0, r.row0 - grow), col1: Math.min(cols, r.col1 + grow), row1: Math.min(rows, r.row1 + grow) };
    this.tiles.invalidate(dirty);
    this.symbolTiles.invalidate(dirty);
    this.overview?.update(r.col0, r.row0, r.col1, r.row1);
    this.shownOverview.invalidate(r.col0, r.row0, r.col1, r.row1);
    this.finished.invalidate(r);
    this.overlays.cellsChanged(r);
    this.requestRender();
  }

  /**
   * Shows every colour through `lens` (screen only; exports read the palette
   * itself), or the real colours again with null.
   */
  setColorLens(lens: ((rgb: Rgb) => Rgb) | null): void {
    if (lens === this.colorLens) return;
    this.colorLens = lens;
    this.invalidatePalette();
  }

  private lensTable(): ColorTable {
    const lens = this.colorLens;
    return new ColorTable(this.source.palette, lens ? (rgb) => lens(rgb) : undefined);
  }

  invalidatePalette(): void {
    this.baseTable = this.lensTable();
    this.table = this.baseTable;
    this.overlays.paletteChanged();
    this.finished.invalidatePalette();
    this.dropTiles();
    this.dropOverview();
    this.requestRender();
  }

  getMode(): DisplayMode { return this.mode; }
  setMode(mode: DisplayMode): void {
    if (!DISPLAY_MODES.includes(mode) || mode === this.mode) return;
    this.mode = mode;
    this.dropTiles();
    this.requestRender();
  }

  setTheme(theme: Partial<Theme> | null | undefined): void {
    this.theme = { ...DEFAULT_THEME, ...theme };
    this.deriveColors();
    this.overlays.themeChanged();
    this.dropTiles();
    this.requestRender();
  }

  setSymbolProvider(provider: SymbolProviderLike | null): void {
    this.symbolPaths.setProvider(provider);
    this.symbolMasks.clear();
    this.atlas.clear();
    this.dropTiles();
    this.requestRender();
  }

  getDisplay(): DisplaySettings { return this.display; }
  setDisplay(patch: DisplayPatch): void {
    const prev = this.display;
    this.display = mergeDisplay(prev, patch);
    const d = this.display;
    if (prev.minSymbolCellPx !== d.minSymbolCellPx || prev.fontFamily !== d.fontFamily || prev.overviewBelowPx !== d.overviewBelowPx
      || prev.showNoStitch !== d.showNoStitch || prev.finishedLook !== d.finishedLook || prev.finishedStitch !== d.finishedStitch
      || prev.finishedTurned !== d.finishedTurned || JSON.stringify(prev.finishedEdge) !== JSON.stringify(d.finishedEdge) || prev.finishedDrape !== d.finishedDrape
      || prev.finishedMinCellPx !== d.finishedMinCellPx) this.dropTiles();
    if (prev.zoomLimits !== d.zoomLimits) this.setViewport(this.viewport);
    this.requestRender();
  }

  // ---- view --------------------------------------------------------------------------------

  getViewport(): Viewport { return { ...this.viewport }; }

  setViewport(vp: Partial<Viewport>): void {
    const next = { ...this.viewport, ...vp };
    next.zoom = clampZoom(next.zoom, this.getZoomLimits(next));
    this.commitViewport(next);
  }

  resize(cssWidth: number, cssHeight: number, dpr: number, deviceWidth?: number, deviceHeight?: number): void {
    const size = canvasDeviceSize(Math.max(0, cssWidth), Math.max(0, cssHeight), dpr, deviceWidth, deviceHeight);
    if (this.canvas.width !== size.width) this.canvas.width = size.width;
    if (this.canvas.height !== size.height) this.canvas.height = size.height;
    const next = { ...this.viewport, width: Math.max(0, cssWidth), height: Math.max(0, cssHeight), dpr: size.dpr };
    if (next.dpr !== this.viewport.dpr) this.dropTiles();
    this.viewport = next;
    if (this.fitPending && cssWidth > 0 && cssHeight > 0) { this.fitPending = false; this.zoomToFit(); return; }
    this.commitViewport(next);
  }

  /** Allowed zoom range for the current chart and view. */
  getZoomLimits(vp: Viewport = this.viewport): { min: number; max: number } {
    const ext = this.extentWithMargins();
    const [w, h] = this.unrotatedSize(vp);
    return widenLimits(this.display.zoomLimits, fitZoom(ext.w, ext.h, this.aspect(), w, h));
  }

  panBy(dx: number, dy: number): void {
    const [ux, uy] = this.unrotatedDelta(dx, dy);
    this.commitViewport({ ...this.viewport, originX: this.viewport.originX + ux, originY: this.viewport.originY + uy });
  }

  zoomAt(factor: number, x: number, y: number): void { this.setZoom(this.viewport.zoom * factor, x, y); }

  setZoom(zoom: number, x?: number, y?: number): void {
    const vp = this.viewport;
    const px = x ?? vp.width / 2, py = y ?? vp.height / 2;
    const [ux, uy] = toUnrotated(px, py, vp.rotation, vp.width, vp.height);
    const z = clampZoom(zoom, this.getZoomLimits());
    const k = z / vp.zoom;
    this.commitViewport({ ...vp, zoom: z, originX: ux - (ux - vp.originX) * k, originY: uy - (uy - vp.originY) * k });
  }

  zoomToFit(): void {
    const ext = this.extentWithMargins();
    const m = this.marginPreviewSquares();
    this.fitRegion(-m.left, -m.top, ext.w, ext.h, this.display.fitPadding);
  }

  zoomToMarginPreview(margins: { top: number; bottom: number; left: number; right: number } | null): void {
    this.overlays.setMarginPreview(margins);
    this.zoomToFit();
  }

  zoomToSelection(bounds?: CellRegion): void {
    const b = bounds ?? this.overlays.selectionBounds();
    if (!b) return;
    this.fitRegion(b.col, b.row, b.cols, b.rows, 48);
  }

  zoom100(x?: number, y?: number): void {
    const z = actualSizeZoom(this.source);
    const lim = this.getZoomLimits();
    const saved = this.display.zoomLimits;
    this.display = { ...this.display, zoomLimits: { min: Math.min(lim.min, z), max: Math.max(lim.max, z) } };
    this.setZoom(z, x, y);
    this.display = { ...this.display, zoomLimits: saved };
  }

  zoomPercent(): number { return (this.viewport.zoom / actualSizeZoom(this.source)) * 100; }

  rotate(quarterTurns: number, x?: number, y?: number): void {
    const vp = this.viewport;
    const px = x ?? vp.width / 2, py = y ?? vp.height / 2;
    const [ux, uy] = toUnrotated(px, py, vp.rotation, vp.width, vp.height);
    const col = (ux - vp.originX), row = (uy - vp.originY);
    const rotation = (((vp.rotation + Math.round(quarterTurns)) % 4) + 4) % 4;
    const [nx, ny] = toUnrotated(px, py, rotation, vp.width, vp.height);
    this.dropTiles();
    this.commitViewport({ ...vp, rotation, originX: nx - col, originY: ny - row });
  }

  cellScreenSize(): { width: number; height: number } {
    const w = this.viewport.zoom * this.aspect(), h = this.viewport.zoom;
    return this.viewport.rotation % 2 ? { width: h, height: w } : { width: w, height: h };
  }

  visibleRange(): CellRange { return visibleRange(this.geometry()); }

  // ---- input -------------------------------------------------------------------------------

  refreshClientRect(): void { this.clientRect = this.getClientRectFn ? this.getClientRectFn() : null; }

  /** Fills `out` with the square under a client point; false outside the chart unless clamped. */
  hitTest(clientX: number, clientY: number, out: Partial<Hit>, clamp = false): boolean {
    const vp = this.viewport;
    if (!this.clientRect) this.refreshClientRect();
    const r = this.clientRect ?? { left: 0, top: 0, width: vp.width, height: vp.height };
    const sx = r.width > 0 ? vp.width / r.width : 1, sy = r.height > 0 ? vp.height / r.height : 1;
    const [ux, uy] = toUnrotated((clientX - r.left) * sx, (clientY - r.top) * sy, vp.rotation, vp.width, vp.height);
    const g = this.geometry();
    if (g.deviceWidth <= 0 || g.deviceHeight <= 0) return false;
    const hit = hitDevice(g, ux * g.dpr, uy * g.dpr, clamp);
    if (!hit) return false;
    Object.assign(out, hit);
    return true;
  }

  cellAtClientPoint(clientX: number, clientY: number, opts?: { clamp?: boolean }): Hit | null {
    const out: Partial<Hit> = {};
    return this.hitTest(clientX, clientY, out, !!opts?.clamp) ? (out as Hit) : null;
  }

  clientRectForCell(col: number, row: number): { left: number; top: number; width: number; height: number } {
    const vp = this.viewport, g = this.geometry();
    if (!this.clientRect) this.refreshClientRect();
    const r = this.clientRect ?? { left: 0, top: 0, width: vp.width, height: vp.height };
    const [x0, y0, x1, y1] = cellRect(g, col, row);
    const a = toRotated(x0 / g.dpr, y0 / g.dpr, vp.rotation, vp.width, vp.height);
    const b = toRotated(x1 / g.dpr, y1 / g.dpr, vp.rotation, vp.width, vp.height);
    const sx = vp.width > 0 ? r.width / vp.width : 1, sy = vp.height > 0 ? r.height / vp.height : 1;
    return {
      left: r.left + Math.min(a[0], b[0]) * sx, top: r.top + Math.min(a[1], b[1]) * sy,
      width: Math.abs(b[0] - a[0]) * sx, height: Math.abs(b[1] - a[1]) * sy,
    };
  }

  // ---- overlays (drawn above the squares; each input replaces the previous one) ---------------

  setSelection(s: SelectionOverlay | null): void { this.overlays.setSelection(s); }
  setSelectionPreview(s: SelectionOverlay | null): void { this.overlays.setSelectionPreview(s); }
  setHighlight(key: number | null): void { this.overlays.setHighlight(key); }
  flashColor(key: number, opts?: { times?: number; periodMs?: number }): void { this.overlays.flashColor(key, opts); }
  stopFlash(): void { this.overlays.stopFlash(); }
  setSpotlight(s: { key: number; rgb: Rgb } | null): void { this.overlays.setSpotlight(s); }
  getSpotlightJoinCount(): number | null { return this.overlays.getSpotlightJoinCount(); }
  setProgress(p: ProgressOverlay | null): void { this.overlays.setProgress(p); }
  setC2C(c: C2COverlay | null): void { this.overlays.setC2C(c); }
  setLineHighlight(l: LineHighlight | null): void { this.overlays.setLineHighlight(l); }
  setStroke(s: StrokeOverlay | null): void { this.overlays.setStroke(s); }
  /** Shows a floating piece over the squares (null: none); nothing of the chart is dropped or painted again. */
  setPiece(p: PieceOverlay | null): void {
    if (p === this.piece.current) return;
    this.piece.set(p);
    this.requestRender();
  }
  setGhost(g: GhostOverlay | null): void { this.overlays.setGhost(g); }
  setReview(r: ReviewOverlay | null): void { this.overlays.setReview(r); }
  setFrames(f: FrameOverlay[] | null): void { this.overlays.setFrames(f); }
  setReferenceImages(r: ReferenceImage[] | null): void { this.overlays.setReferenceImages(r); }
  setPieceTags(t: { tags: PieceTag[] } | null): void { this.overlays.setPieceTags(t); }
  setCellCursor(c: { col: number; row: number } | null): void { this.overlays.setCellCursor(c); }
  setHover(h: { col: number; row: number } | null): void { this.overlays.setHover(h); }
  setMarginPreview(m: Margins | null): void { this.overlays.setMarginPreview(m); }
  setInsertionPreview(p: { kind: string; at: number } | null): void { this.overlays.setInsertionPreview(p); }
  setBackstitchPreview(l: BackstitchLine | null): void { this.overlays.setBackstitchPreview(l); }
  setLatticeSnap(p: { x: number; y: number } | null): void { this.overlays.setLatticeSnap(p); }
  colorsIn(row0: number, row1: number, col0: number, col1: number): number[] { return this.overlays.colorsIn(row0, row1, col0, col1); }
  diagonalColors(d: number, corner: StartCorner): number[] { return this.overlays.diagonalColors(d, corner); }

  // ---- life --------------------------------------------------------------------------------

  requestRender(): void {
    if (this.destroyed || !this.shown || this.frameId !== null) return;
    this.frameId = this.scheduler.requestFrame((now) => { this.frameId = null; this.render(now); });
  }

  /** Bytes held by tiles, masks, the atlas and the overview, at 4 bytes per pixel. */
  memoryBytes(): number {
    return this.tiles.bytes + this.symbolTiles.bytes + this.atlas.bytes + this.symbolMasks.bytes + this.squarePixels.bytes + this.stitchPixels.bytes + this.finished.memoryBytes() + (this.overview?.bytes ?? 0) + this.shownOverview.bytes + (this.standIn ? this.standIn.width * this.standIn.height * 4 : 0) + this.overlays.memoryBytes();
  }

  /**
   * Shows or hides the chart's view. A hidden view draws nothing and lets go
   * of every picture it keeps (tiles, overviews, sprites, masks: megabytes for
   * a large chart, up to `tileCacheMaxBytes` of tiles alone), made again as
   * needed once it shows.
   */
  setShown(shown: boolean): void {
    if (this.destroyed || shown === this.shown) return;
    this.shown = shown;
    if (shown) {
      this.requestRender();
      return;
    }
    this.stopFrames();
    this.releasePictures();
  }

  destroy(): void {
    if (this.destroyed) return;
    this.destroyed = true;
    this.stopFrames();
    this.releasePictures();
  }

  private stopFrames(): void {
    if (this.frameId !== null) this.scheduler.cancelFrame(this.frameId);
    if (this.timerId !== null) this.scheduler.clearTimer(this.timerId);
    this.frameId = this.timerId = null;
    this.timerAt = Infinity;
  }

  /** Lets go of every picture the renderer keeps; each is made again on first need. */
  private releasePictures(): void {
    this.previousScaleKey = null;
    this.previousSymbolScaleKey = null;
    this.tiles.clear();
    this.symbolTiles.clear();
    this.atlas.release();
    this.symbolMasks.clear();
    this.squarePixels.clear();
    this.stitchPixels.clear();
    this.finished.release();
    this.scratch = null;
    if (this.standIn) { this.standIn.width = 0; this.standIn.height = 0; this.standIn = null; }
    this.dropOverview();
    this.overlays.release();
    this.piece.release();
  }

  render(now?: number): FrameStats {
    const start = this.scheduler.now();
    const t = now ?? start;
    const stats: FrameStats = {
      frame: this.frameNo, cpuMs: 0, level: 'empty', tilesDrawn: 0, tilesRendered: 0, tilesRepaired: 0, tilesPending: 0,
      cachedTiles: this.tiles.count, cachedBytes: this.tiles.bytes, cellsPainted: 0,
    };
    if (this.destroyed) return stats;
    this.frameNo++;
    stats.frame = this.frameNo;
    let wake = Infinity;
    const ctx = this.ctx, W = this.canvas.width, H = this.canvas.height;
    const { cols, rows } = this.source.grid;
    const blank = cols <= 0 || rows <= 0 || W <= 0 || H <= 0 || this.viewport.zoom <= 0;
    const g = blank ? null : this.geometry();
    const range = g ? visibleRange(g) : EMPTY_RANGE;
    if (g && range !== EMPTY_RANGE && !this.catchUp(g, range, start, t)) {
      // The canvas keeps the last frame while the pictures this one needs are made.
      stats.tilesPending = 1;
      this.requestRender();
      return this.finish(stats, start, wake);
    }
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.globalAlpha = 1;
    ctx.fillStyle = this.derived.backdropCss;
    ctx.fillRect(0, 0, W, H);
    if (!g) return this.finish(stats, start, wake);
    ctx.setTransform(...rotationTransform(this.viewport.rotation, W, H));
    ctx.imageSmoothingEnabled = false;
    const fc: FrameContext = {
      ctx, g, range, source: this.source, table: this.table, theme: this.theme, colors: this.derived, display: this.display,
      viewport: this.viewport, now: t, canvasFactory: this.canvasFactory,
      chart: { x0: latticeX(g, 0), y0: latticeY(g, 0), x1: latticeX(g, 2 * cols + (g.offset === 'rows' ? 1 : 0)), y1: latticeY(g, 2 * rows + (g.offset === 'columns' ? 1 : 0)) },
      view: { x0: 0, y0: 0, x1: g.uw, y1: g.uh }, fontFamily: this.display.fontFamily,
      wakeAt: (at) => { wake = Math.min(wake, at); },
    };
    if (range !== EMPTY_RANGE) {
      const small = Math.min(g.cw, g.ch);
      if (this.finishedShows()) {
        this.drawFinished(fc, start, stats);
      } else if (small < this.display.overviewBelowPx) {
        this.drawOverview(fc, small < 1);
        stats.level = 'overview';
      } else if (g.offset) {
        stats.cellsPainted = this.paintDirect(fc);
        stats.level = 'tiles';
      } else {
        this.drawTiles(fc, start, stats);
      }
    }
    if (range !== EMPTY_RANGE) stats.cellsPainted += this.paintPiece(fc);
    // The piece's picture of where it was stood in for the one still being made: the next frame goes on with it.
    if (this.piece.pending) stats.tilesPending++;
    this.overlays.paintMasks(fc);
    this.overlays.paintStroke(fc);
    const cssW = this.viewport.zoom * this.aspect(), cssH = this.viewport.zoom;
    if (this.display.showGrid && range !== EMPTY_RANGE) {
      paintGridLines({
        ctx, cols, rows, offset: g.offset, xAt: (k) => latticeX(g, k), yAt: (k) => latticeY(g, k),
        col0: range.col0, row0: range.row0, col1: range.col1, row1: range.row1, dpr: g.dpr, cellCssW: cssW, cellCssH: cssH,
        majorEvery: this.display.majorEvery, numbering: this.display.numbering, minMinorGridPx: this.display.minMinorGridPx,
        minMajorGridPx: this.display.minMajorGridPx, gridLine: this.theme.gridLine, gridLineMajor: this.theme.gridLineMajor,
        fadeMinor: true, clip: fc.view,
      });
    }
    paintBorder(ctx, fc.chart.x0, fc.chart.y0, fc.chart.x1, fc.chart.y1, g.dpr, this.theme.gridLineMajor);
    paintCentreMarkers(ctx, this.display.center, latticeX(g, cols), latticeY(g, rows), fc.chart.x0, fc.chart.y0, fc.chart.x1, fc.chart.y1, g.dpr, this.theme.centerMarker);
    this.overlays.paintAbove(fc);
    this.overlays.paintMarginPreview(fc);
    if (this.display.rulers.show) {
      paintRulers({
        ctx, dpr: g.dpr, width: g.uw, height: g.uh, size: this.display.rulers.size, cols, rows,
        xOf: (c) => latticeX(g, 2 * c), yOf: (r) => latticeY(g, 2 * r), cellCssW: cssW, cellCssH: cssH,
        majorEvery: this.display.majorEvery, numbering: this.display.numbering, units: this.display.rulers.units,
        physical: physicalCellSize(this.source), backdrop: this.derived.backdrop, theme: this.theme, fontFamily: this.display.fontFamily,
        hover: this.overlays.hover(), center: this.display.center, cornerLabel: this.display.rulers.cornerLabel,
      });
    }
    const maxPixels = Math.floor(this.display.tileCacheMaxBytes / 4);
    this.symbolTiles.evict(Math.max(0, maxPixels - this.tiles.pixels), this.frameNo);
    this.tiles.evict(Math.max(0, maxPixels - this.symbolTiles.pixels), this.frameNo);
    if (stats.tilesPending > 0) this.requestRender();
    return this.finish(stats, start, wake);
  }

  // ---- internals ---------------------------------------------------------------------------

  private finish(stats: FrameStats, start: number, wake: number): FrameStats {
    stats.cachedTiles = this.tiles.count;
    stats.cachedBytes = this.tiles.bytes;
    stats.cpuMs = this.scheduler.now() - start;
    if (Number.isFinite(wake) && stats.tilesPending === 0) this.scheduleWake(wake);
    this.onFrame?.(stats);
    return stats;
  }

  private scheduleWake(at: number): void {
    if (this.destroyed) return;
    if (this.timerId !== null) {
      if (this.timerAt <= at) return;
      this.scheduler.clearTimer(this.timerId);
    }
    this.timerAt = at;
    this.timerId = this.scheduler.setTimer(() => { this.timerId = null; this.timerAt = Infinity; this.requestRender(); }, Math.max(0, at - this.scheduler.now()));
  }

  private aspect(): number { return this.source.grid.cellAspect > 0 ? this.source.grid.cellAspect : 1; }

  private unrotatedSize(vp: Viewport): [number, number] {
    return vp.rotation % 2 ? [vp.height, vp.width] : [vp.width, vp.height];
  }

  private unrotatedDelta(dx: number, dy: number): [number, number] {
    switch (((this.viewport.rotation % 4) + 4) % 4) {
      case 1: return [dy, -dx];
      case 2: return [-dx, -dy];
      case 3: return [-dy, dx];
      default: return [dx, dy];
    }
  }

  /** Room round the chart that a fit keeps in view: the margin preview's, and the finished piece's edge and shadow. */
  private marginPreviewSquares() {
    const m = this.overlays.marginPreview() ?? { top: 0, bottom: 0, left: 0, right: 0 };
    if (!this.finishedShows()) return m;
    const f = pieceMarginCells(this.source, finishedOptionsOf(this.display));
    return { top: Math.max(m.top, f.top), bottom: Math.max(m.bottom, f.bottom), left: Math.max(m.left, f.left), right: Math.max(m.right, f.right) };
  }

  private extentWithMargins(): { w: number; h: number } {
    const e = chartExtent(this.source), m = this.marginPreviewSquares();
    return { w: e.w + m.left + m.right, h: e.h + m.top + m.bottom };
  }

  private geometry(): DeviceGeometry {
    return deviceGeometry(this.viewport, this.source, this.canvas.width, this.canvas.height, effectiveDpr(this.viewport.dpr));
  }

  private fitRegion(col: number, row: number, cols: number, rows: number, padding: number): void {
    const vp = this.viewport;
    const [w, h] = this.unrotatedSize(vp);
    if (!(w > 0 && h > 0) || !(cols > 0 && rows > 0)) return;
    const bands = this.display.rulers.show ? rulerBands(this.display.rulers.size, this.source.grid.rows) : { top: 0, left: 0 };
    const inset = { top: bands.top + this.display.fitInsetTop, left: bands.left, bottom: this.display.fitInsetBottom, right: 0 };
    const aw = Math.max(1, w - inset.left - inset.right - 2 * padding), ah = Math.max(1, h - inset.top - inset.bottom - 2 * padding);
    const zoom = clampZoom(fitZoom(cols, rows, this.aspect(), aw, ah), this.getZoomLimits());
    const regionW = cols * zoom * this.aspect(), regionH = rows * zoom;
    const cx = inset.left + (w - inset.left - inset.right) / 2, cy = inset.top + (h - inset.top - inset.bottom) / 2;
    this.commitViewport({ ...vp, zoom, originX: cx - regionW / 2 - col * zoom * this.aspect(), originY: cy - regionH / 2 - row * zoom });
  }

  private commitViewport(next: Viewport): void {
    const [w, h] = this.unrotatedSize(next);
    const ext = chartExtent(this.source);
    next.originX = clampOrigin(next.originX, ext.w * next.zoom * this.aspect(), w);
    next.originY = clampOrigin(next.originY, ext.h * next.zoom, h);
    const prev = this.viewport;
    if (next.zoom !== prev.zoom) {
      this.lastZoomChangeAt = this.scheduler.now();
      this.lastZoomChangeFrame = this.frameNo;
      this.previousScaleKey = this.tiles.settledKey;
      this.previousSymbolScaleKey = this.symbolTiles.settledKey;
    }
    this.viewport = next;
    if (prev.zoom !== next.zoom || prev.originX !== next.originX || prev.originY !== next.originY || prev.rotation !== next.rotation
      || prev.width !== next.width || prev.height !== next.height || prev.dpr !== next.dpr) {
      this.onViewportChange?.({ ...next });
    }
    this.requestRender();
  }

  private deriveColors(): void {
    const th = this.theme;
    const back = parseCssColor(th.chartBackdrop);
    const backdrop = back ? { r: back.r, g: back.g, b: back.b } : WHITE;
    const accent = parseCssColor(th.accent);
    this.derived = {
      backdrop, backdropCss: cssHex(backdrop), symbolInk: inkFor(backdrop),
      dim: th.dimOverlay || cssRgba(backdrop, 0.72),
      selection: th.selectionFill || (accent ? cssRgba(accent, 0.2) : cssRgba(backdrop, 0.2)),
      accent: accent ? { r: accent.r, g: accent.g, b: accent.b } : null,
      accentCss: th.accent, accentOutline: th.accentOutline,
    };
  }

  private rebuild(): void {
    this.cellsVersion++;
    this.baseTable = this.lensTable();
    this.table = this.baseTable;
    this.dropOverview();
    this.dropTiles();
    this.overlays.chartChanged();
    this.requestRender();
  }

  private dropTiles(): void {
    this.tiles.clear();
    this.symbolTiles.clear();
    this.squarePixels.clear();
    this.previousScaleKey = null;
    this.previousSymbolScaleKey = null;
  }

  private noStitchPaint(): NoStitchPaint | null {
    if (!this.display.showNoStitch || !this.source.noStitch) return null;
    return {
      showUnder: true, fill: null,
      wash: this.theme.noStitchWash ?? cssRgba(this.derived.backdrop, 0.65),
      hatch: this.theme.noStitchHatch ?? this.theme.gridLineMajor,
      edge: this.theme.noStitchEdge ?? this.theme.centerMarker, edgeScale: 0.12,
    };
  }

  private dropOverview(): void {
    this.overview?.release();
    this.overview = null;
    this.shownOverview.release();
  }

  private ensureOverview(): CellImage {
    if (!this.overview) {
      const { cols, rows } = this.source.grid, cells = this.source.cells, table = this.table;
      this.overview = new CellImage(cols, rows, offsetOf(this.source), (c, r) => table.packedOf(cells[r * cols + c]), this.fillOverviewRow);
    }
    return this.overview;
  }

  /** Writes the packed pixels of squares c0…c1 of a row into `out` from `at`. */
  private readonly fillOverviewRow = (row: number, c0: number, c1: number, out: Uint32Array, at: number): void => {
    const cols = this.source.grid.cols, cells = this.source.cells, table = this.table, packed = table.packed, n = packed.length;
    for (let i = row * cols + c0, end = row * cols + c1; i < end; i++) { const k = cells[i]; out[at++] = k < n ? packed[k] : table.packedOf(k); }
  };

  /** The whole chart stretched over the view as the overview draws it. */
  private overviewStretch(g: DeviceGeometry): OverviewStretch {
    const x0 = latticeX(g, 0), y0 = latticeY(g, 0);
    const x1 = latticeX(g, 2 * g.cols + (g.offset === 'rows' ? 1 : 0)), y1 = latticeY(g, 2 * g.rows + (g.offset === 'columns' ? 1 : 0));
    const { cols, rows } = this.source.grid, cells = this.source.cells, table = this.table;
    const fill = this.fillOverviewRow;
    return { x0, y0, x1, y1, cols, rows, cells, table, fillRow: (row: number, out: Uint32Array, at: number) => fill(row, 0, cols, out, at) };
  }

  /**
   * Makes the pictures this frame needs that take long to make (rows of the
   * chart's picture under a pixel a square that read changed squares, the
   * picture of a floating piece of millions of squares), a slice of
   * `PICTURE_SLICE_MS` a frame, going on where the last frame stopped.
   * Answers whether they are ready; until then the canvas keeps the last
   * frame, so the view shows what was, never half of what is, and frames
   * keep coming. After `MAX_KEPT_FRAMES` frames in a row, or `MAX_KEPT_MS`
   * since the first of them, one frame makes all that is left, so changes
   * coming faster than their pictures still show. `frameTime` tells whether
   * the zoom still moves: a floating piece's last picture is then stretched
   * rather than made again at every step.
   */
  private catchUp(g: DeviceGeometry, range: CellRange, start: number, frameTime: number): boolean {
    if (this.keptFrames >= MAX_KEPT_FRAMES || (this.keptFrames > 0 && start - this.keptSince >= MAX_KEPT_MS)) {
      this.keptFrames = 0;
      return true;
    }
    const deadline = start + PICTURE_SLICE_MS;
    const clock = () => this.scheduler.now();
    const small = Math.min(g.cw, g.ch);
    let ready = true;
    if (!this.finishedShows() && small < 1 && small < this.display.overviewBelowPx && !g.offset) {
      const stretch = this.overviewStretch(g);
      if (ShownOverview.fits(stretch)) ready = this.shownOverview.prepare(this.canvasFactory, stretch, deadline, clock);
    }
    if (ready && this.piece.current) ready = this.piece.prepare(this.pieceJob(this.ctx, g, range, frameTime, () => {}), deadline, clock);
    if (!ready && this.keptFrames === 0) this.keptSince = start;
    this.keptFrames = ready ? 0 : this.keptFrames + 1;
    return ready;
  }

  private drawOverview(fc: FrameContext, smooth: boolean): void {
    const g = fc.g;
    const ctx = fc.ctx;
    const stretch = this.overviewStretch(g);
    const { x0, y0, x1, y1 } = stretch;
    if (smooth && !g.offset && ShownOverview.fits(stretch)) {
      const settling = fc.now - this.lastZoomChangeAt < this.display.zoomSettleMs || this.frameNo - this.lastZoomChangeFrame <= 1;
      if (settling && this.overview && !this.shownOverview.holds(stretch)) {
        // The zoom moves from a pixel a square or more: the picture of a pixel a square serves until it settles.
        this.overview.draw(ctx, this.canvasFactory, x0, y0, x1, y1, true);
      } else {
        this.shownOverview.draw(ctx, this.canvasFactory, stretch, settling);
        // Settled under a pixel a square: the picture of a pixel a square is let go.
        if (!settling) { this.overview?.release(); this.overview = null; }
      }
      if (settling) fc.wakeAt(this.lastZoomChangeAt + this.display.zoomSettleMs);
    } else {
      this.ensureOverview().draw(ctx, this.canvasFactory, x0, y0, x1, y1, smooth);
      this.shownOverview.release();
    }
  }

  private finishedShows(): boolean {
    return this.display.finishedLook && (this.mode === 'virtual' || this.mode === 'virtualSymbols');
  }

  /** The finished look, then in `virtualSymbols` the symbols on top with no base. */
  private drawFinished(fc: FrameContext, frameStart: number, stats: FrameStats): void {
    const g = fc.g;
    this.finished.sync(this.source, this.display, this.derived.backdrop, g.dpr);
    const settling = fc.now - this.lastZoomChangeAt < this.display.zoomSettleMs || this.frameNo - this.lastZoomChangeFrame <= 1;
    const layer = { tilesDrawn: 0, tilesRendered: 0, tilesPending: 0, level: 'tiles' as FrameStats['level'] & ('tiles' | 'overview' | 'scaled') };
    this.finished.draw({
      ctx: fc.ctx, cw: g.cw, ch: g.ch, ox: latticeX(g, 0), oy: latticeY(g, 0), view: fc.view, now: () => this.scheduler.now(),
      frameStart, frameBudgetMs: this.display.frameBudgetMs, settling, fallback: () => this.drawOverview(fc, Math.min(g.cw, g.ch) < 1),
    }, layer);
    stats.level = layer.level;
    stats.tilesDrawn += layer.tilesDrawn;
    stats.tilesRendered += layer.tilesRendered;
    stats.tilesPending += layer.tilesPending;
    if (layer.level === 'scaled') fc.wakeAt(this.lastZoomChangeAt + this.display.zoomSettleMs);
    if (this.mode === 'virtualSymbols' && this.showSymbols() && !g.offset) {
      const level = stats.level;
      this.drawTiles(fc, frameStart, stats, true);
      stats.level = level;
    } else if (this.mode === 'virtualSymbols' && this.showSymbols()) {
      const r = fc.range;
      stats.cellsPainted += paintSquares({
        ctx: fc.ctx, source: this.source, table: this.table, mode: this.mode, showSymbols: true, noBase: true,
        symbolInk: this.derived.symbolInk, backdrop: this.derived.backdrop, col0: r.col0, row0: r.row0, col1: r.col1, row1: r.row1,
        xAt: (k) => latticeX(g, k), yAt: (k) => latticeY(g, k), offset: g.offset, symbols: this.symbolPaths, atlas: this.atlas,
        fontFamily: this.display.fontFamily, noStitch: null, hatchOriginX: g.ox, hatchOriginY: g.oy,
      });
    }
  }

  private showSymbols(): boolean {
    return symbolsShown(this.mode, this.viewport.zoom * this.aspect(), this.viewport.zoom, this.display.minSymbolCellPx);
  }

  /** The floating piece's squares in view, painted the way the chart's are. */
  private paintPiece(fc: FrameContext): number {
    return this.piece.current ? this.piece.paint(this.pieceJob(fc.ctx, fc.g, fc.range, fc.now, fc.wakeAt)) : 0;
  }

  /** `now`: the frame's time, which tells whether the zoom still moves; `wakeAt` asks for a frame when it settles. */
  private pieceJob(ctx: Ctx2D, g: DeviceGeometry, range: CellRange, now: number, wakeAt: (at: number) => void): PiecePaint {
    const piece = this.piece.current!;
    const settling = now - this.lastZoomChangeAt < this.display.zoomSettleMs || this.frameNo - this.lastZoomChangeFrame <= 1;
    const showSymbols = this.showSymbols();
    const fabric = baseOf(this.mode, showSymbols) === 'virtual' && this.source.craft === 'crossStitch' ? this.source.fabric : undefined;
    const grid = this.source.grid;
    return {
      ctx, g, range, source: this.source, groundCss: fabric ? cssHex(fabric.color) : this.derived.backdropCss,
      pixelSized: Math.min(g.cw, g.ch) < this.display.overviewBelowPx, smooth: Math.min(g.cw, g.ch) < 1, lens: this.colorLens, canvasFactory: this.canvasFactory,
      settlesAt: settling ? this.lastZoomChangeAt + this.display.zoomSettleMs : null, wakeAt,
      paintSquares: (patch, table) => paintSquares({
        ctx, table, mode: this.mode, showSymbols, symbolInk: this.derived.symbolInk, backdrop: this.derived.backdrop,
        source: { grid: { cols: patch.cols, rows: patch.rows, cellAspect: grid.cellAspect, offset: grid.offset }, cells: patch.cells, palette: piece.palette, craft: this.source.craft },
        col0: patch.from.col, row0: patch.from.row, col1: patch.cols, row1: patch.rows,
        xAt: (k) => latticeX(g, k + 2 * patch.col), yAt: (k) => latticeY(g, k + 2 * patch.row), offset: g.offset,
        symbols: this.symbolPaths, atlas: this.atlas, fontFamily: this.display.fontFamily, noStitch: null, hatchOriginX: g.ox, hatchOriginY: g.oy,
      }),
    };
  }

  /** Staggered grids paint their visible squares straight onto the canvas. */
  private paintDirect(fc: FrameContext): number {
    const g = fc.g, r = fc.range;
    return paintSquares({
      ctx: fc.ctx, source: this.source, table: this.table, mode: this.mode, showSymbols: this.showSymbols(),
      symbolInk: this.derived.symbolInk, backdrop: this.derived.backdrop, col0: r.col0, row0: r.row0, col1: r.col1, row1: r.row1,
      xAt: (k) => latticeX(g, k), yAt: (k) => latticeY(g, k), offset: g.offset, symbols: this.symbolPaths, atlas: this.atlas,
      fontFamily: this.display.fontFamily, noStitch: this.noStitchPaint(), hatchOriginX: g.ox, hatchOriginY: g.oy,
    });
  }

  /** The squares in view from tiles; with `symbolsOnly`, the symbols alone from their own tiles (over the finished look). */
  private drawTiles(fc: FrameContext, frameStart: number, stats: FrameStats, symbolsOnly = false): void {
    const g = fc.g, r = fc.range;
    const store = symbolsOnly ? this.symbolTiles : this.tiles;
    const n = tileSquares(g.cw, g.ch);
    const bucket = store.bucket(g.cw, g.ch, n);
    const settled = store.peek((symbolsOnly ? this.previousSymbolScaleKey : this.previousScaleKey) ?? store.settledKey);
    // On a busy machine a frame can outlast the settling time: a zoom that changed since the previous
    // frame is still moving, so the stretched old scale stands in rather than a new scale painted per frame.
    const settlingByTime = fc.now - this.lastZoomChangeAt < this.display.zoomSettleMs;
    const settlingByFrame = this.frameNo - this.lastZoomChangeFrame <= 1;
    const useScaled = bucket.tiles.size === 0 && settled && settled !== bucket && (settlingByTime || settlingByFrame);
    stats.level = 'tiles';
    if (useScaled) {
      this.drawBucketStretched(fc, settled!, r);
      stats.level = 'scaled';
      if (settlingByTime) fc.wakeAt(this.lastZoomChangeAt + this.display.zoomSettleMs);
      else this.requestRender();
      return;
    }
    const budgetEnd = frameStart + 0.75 * this.display.frameBudgetMs;
    const tx0 = Math.floor(r.col0 / n), tx1 = Math.floor((r.col1 - 1) / n);
    const ty0 = Math.floor(r.row0 / n), ty1 = Math.floor((r.row1 - 1) / n);
    for (let ty = ty0; ty <= ty1; ty++) {
      for (let tx = tx0; tx <= tx1; tx++) {
        let tile = bucket.get(tx, ty);
        if (!tile || tile.nextRow !== undefined) {
          if (stats.tilesRendered === 0 || this.scheduler.now() < budgetEnd) {
            tile = this.renderTile(bucket, tx, ty, stats, budgetEnd, tile, symbolsOnly);
            stats.tilesRendered++;
          }
          if (!tile || tile.nextRow !== undefined) {
            stats.tilesPending++;
            this.fillPending(fc, bucket, tx, ty, settled, symbolsOnly);
            continue;
          }
        } else if (tile.dirty) {
          this.repairTile(bucket, tile, stats, symbolsOnly);
          stats.tilesRepaired++;
        }
        if (!tile) continue;
        tile.lastUsed = this.frameNo;
        const c0 = tx * n, r0 = ty * n;
        fc.ctx.drawImage(tile.canvas as CanvasImageSource, latticeX(g, 2 * c0), latticeY(g, 2 * r0));
        stats.tilesDrawn++;
      }
    }
    if (stats.tilesPending === 0) {
      store.settle(bucket.key);
      if (symbolsOnly) this.previousSymbolScaleKey = null;
      else this.previousScaleKey = null;
    }
  }

  private tileJob(bucket: TileBucket, tx: number, ty: number, ctx: Ctx2D, symbolsOnly = false) {
    const n = bucket.n, { cols, rows } = this.source.grid;
    const c0 = tx * n, r0 = ty * n, c1 = Math.min(cols, c0 + n), r1 = Math.min(rows, r0 + n);
    const bx = Math.round((2 * c0 * bucket.cw) / 2), by = Math.round((2 * r0 * bucket.ch) / 2);
    const xAt = (k: number) => Math.round((k * bucket.cw) / 2) - bx, yAt = (k: number) => Math.round((k * bucket.ch) / 2) - by;
    return {
      c0, r0, c1, r1, width: xAt(2 * c1), height: yAt(2 * r1),
      job: {
        ctx, source: this.source, table: this.table, mode: this.mode, showSymbols: this.showSymbols(), noBase: symbolsOnly,
        symbolInk: this.derived.symbolInk, backdrop: this.derived.backdrop, col0: c0, row0: r0, col1: c1, row1: r1, xAt, yAt,
        offset: null, symbols: this.symbolPaths, atlas: this.atlas, fontFamily: this.display.fontFamily, noStitch: symbolsOnly ? null : this.noStitchPaint(),
        hatchOriginX: -bx, hatchOriginY: -by,
      },
    };
  }

  /**
   * Paints a tile, or goes on painting one begun in an earlier frame. Drawn
   * stitches and symbols cost a copy per square, so a tile of small squares
   * (16,000 of them at 4 px) is painted in bands of rows until the frame's
   * budget is spent and finished in later frames, never in one long stall.
   */
  private renderTile(bucket: TileBucket, tx: number, ty: number, stats: FrameStats, budgetEnd: number, begun: Tile | undefined, symbolsOnly: boolean): Tile {
    let tile = begun;
    if (!tile) {
      const probe = this.tileJob(bucket, tx, ty, this.ctx);
      // The tile's own canvas, kept in the tile store until evicted.
      const canvas = this.canvasFactory(probe.width, probe.height);
      tile = { tx, ty, canvas, width: probe.width, height: probe.height, lastUsed: this.frameNo, dirty: null };
      (symbolsOnly ? this.symbolTiles : this.tiles).add(bucket, tile);
    }
    const ctx = tile.canvas.getContext('2d') as Ctx2D | null;
    if (!ctx) throw new Error(ERR_NO_2D);
    ctx.imageSmoothingEnabled = false;
    const { job } = this.tileJob(bucket, tx, ty, ctx, symbolsOnly);
    // Pixels are put whole, base and all: symbols alone are drawn over a clear tile.
    if (!symbolsOnly && canPaintPixels(job, this.stitchPixels) && tile.width > 0 && tile.height > 0) {
      stats.cellsPainted += paintSquaresViaPixels(job, this.symbolMasks, this.squarePixels, this.scratchImage(ctx, tile.width, tile.height), 0, 0, this.stitchPixels);
      return tile;
    }
    // Marks' edges and fractional stitches reach into neighbouring squares, so those tiles are painted whole.
    if (this.source.noStitch || this.source.fractional?.size) {
      stats.cellsPainted += paintSquares(job);
      delete tile.nextRow;
      return tile;
    }
    if (tile.nextRow === undefined) prepareBlockSprites(job);
    const band = Math.max(1, Math.floor(bucket.n / 16));
    let row = tile.nextRow ?? job.row0;
    do {
      const end = Math.min(job.row1, row + band);
      stats.cellsPainted += paintSquares({ ...job, row0: row, row1: end });
      row = end;
    } while (row < job.row1 && this.scheduler.now() < budgetEnd);
    if (row < job.row1) tile.nextRow = row;
    else delete tile.nextRow;
    return tile;
  }

  /** A cleared image of the given size, reused from tile to tile. */
  private scratchImage(ctx: Ctx2D, width: number, height: number): ImageData {
    const img = this.scratch;
    if (img && img.width === width && img.height === height) { img.data.fill(0); return img; }
    this.scratch = ctx.createImageData(width, height);
    return this.scratch;
  }

  private repairTile(bucket: TileBucket, tile: Tile, stats: FrameStats, symbolsOnly: boolean): void {
    const ctx = tile.canvas.getContext('2d') as Ctx2D;
    const t = this.tileJob(bucket, tile.tx, tile.ty, ctx, symbolsOnly);
    const d = tile.dirty!;
    tile.dirty = null;
    const x0 = t.job.xAt(2 * d.col0), y0 = t.job.yAt(2 * d.row0), x1 = t.job.xAt(2 * d.col1), y1 = t.job.yAt(2 * d.row1);
    if (!symbolsOnly && canPaintPixels(t.job, this.stitchPixels) && !this.source.noStitch && !this.source.fractional?.size && x1 > x0 && y1 > y0) {
      // The put replaces every pixel of the rectangle, so no clearing is needed.
      const job = { ...t.job, col0: d.col0, row0: d.row0, col1: d.col1, row1: d.row1 };
      stats.cellsPainted += paintSquaresViaPixels(job, this.symbolMasks, this.squarePixels, ctx.createImageData(x1 - x0, y1 - y0), x0, y0, this.stitchPixels);
      return;
    }
    ctx.save();
    ctx.beginPath();
    ctx.rect(x0, y0, x1 - x0, y1 - y0);
    ctx.clip();
    ctx.clearRect(x0, y0, x1 - x0, y1 - y0);
    // Neighbours are repainted under the clip so edges that straddle squares come back whole.
    const job = { ...t.job, col0: Math.max(t.c0, d.col0 - 1), row0: Math.max(t.r0, d.row0 - 1), col1: Math.min(t.c1, d.col1 + 1), row1: Math.min(t.r1, d.row1 + 1) };
    stats.cellsPainted += paintSquares(job);
    ctx.restore();
  }

  private drawBucketStretched(fc: FrameContext, b: TileBucket, r: CellRange): void {
    const g = fc.g, n = b.n;
    fc.ctx.imageSmoothingEnabled = true;
    for (const t of b.tiles.values()) {
      const c0 = t.tx * n, r0 = t.ty * n;
      if (c0 >= r.col1 || r0 >= r.row1 || c0 + n <= r.col0 || r0 + n <= r.row0) continue;
      const c1 = Math.min(this.source.grid.cols, c0 + n), r1 = Math.min(this.source.grid.rows, r0 + n);
      const x0 = latticeX(g, 2 * c0), y0 = latticeY(g, 2 * r0);
      fc.ctx.drawImage(t.canvas as CanvasImageSource, 0, 0, t.width, t.height, x0, y0, latticeX(g, 2 * c1) - x0, latticeY(g, 2 * r1) - y0);
      t.lastUsed = this.frameNo;
    }
    fc.ctx.imageSmoothingEnabled = false;
  }

  private fillPending(fc: FrameContext, bucket: TileBucket, tx: number, ty: number, settled: TileBucket | undefined, symbolsOnly: boolean): void {
    const g = fc.g, n = bucket.n, { cols, rows } = this.source.grid;
    const c0 = tx * n, r0 = ty * n, c1 = Math.min(cols, c0 + n), r1 = Math.min(rows, r0 + n);
    const area = { x0: latticeX(g, 2 * c0), y0: latticeY(g, 2 * r0), x1: latticeX(g, 2 * c1), y1: latticeY(g, 2 * r1) };
    if (settled && settled !== bucket && settled.tiles.size) {
      fc.ctx.save();
      fc.ctx.beginPath();
      fc.ctx.rect(area.x0, area.y0, area.x1 - area.x0, area.y1 - area.y0);
      fc.ctx.clip();
      this.drawBucketStretched(fc, settled, { col0: c0, row0: r0, col1: c1, row1: r1 });
      fc.ctx.restore();
    } else if (!symbolsOnly) this.drawStandIn(fc, c0, r0, c1, r1, area);
  }

  /**
   * A tile still to paint shows its squares stretched from a picture of a
   * pixel a square of its own (at most 256 × 256), rather than from one of
   * the whole chart (16 MB at 2000 × 2000) kept while zoomed in.
   */
  private drawStandIn(fc: FrameContext, c0: number, r0: number, c1: number, r1: number, area: { x0: number; y0: number; x1: number; y1: number }): void {
    const w = c1 - c0, h = r1 - r0;
    if (w <= 0 || h <= 0) return;
    // One canvas of a tile's squares (256 KB at most), kept for the next tile still to paint.
    let canvas = this.standIn;
    if (!canvas || canvas.width < w || canvas.height < h) canvas = this.standIn = this.canvasFactory(Math.max(w, canvas?.width ?? 0), Math.max(h, canvas?.height ?? 0));
    const sctx = canvas.getContext('2d') as Ctx2D | null;
    if (!sctx) return;
    const image = sctx.createImageData(w, h);
    const out = new Uint32Array(image.data.buffer, image.data.byteOffset, w * h);
    for (let r = r0; r < r1; r++) this.fillOverviewRow(r, c0, c1, out, (r - r0) * w);
    sctx.putImageData(image, 0, 0);
    fc.ctx.imageSmoothingEnabled = false;
    fc.ctx.drawImage(canvas as CanvasImageSource, 0, 0, w, h, area.x0, area.y0, area.x1 - area.x0, area.y1 - area.y0);
  }
}
