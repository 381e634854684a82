/**
 * Pictures of a chart without a live view: a picture at a given square size,
 * a small preview, PNG/JPEG encoding and the watermark placement of exported
 * pictures.
 */
import { CellImage } from './cell-image';
import { ColorTable } from './color-table';
import { cssHex, inkFor, parseCssColor, WHITE } from './color';
import { chartExtent, offsetOf, parity } from './geometry';
import { majorLineWidth, paintBorder, paintCentreMarkers, paintGridLines } from './paint-grid';
import { paintSquares, symbolsShown, SymbolPaths, type NoStitchPaint } from './paint-squares';
import { FinishedLookRenderer } from './finished/finished-look-renderer';
import type { FinishedEdge } from './finished/piece-geometry';
import type { Rgb } from './pixels';
import { defaultCanvasFactory } from './renderer';
import {
  DEFAULT_FONT_LIST, DEFAULT_THEME, DISPLAY_MODES, type CanvasFactory, type CanvasLike, type Ctx2D, type DisplayMode,
  type NumberingCols, type NumberingRows, type PathFactory, type RenderSource, type SymbolProviderLike, type Theme, type CellRegion,
} from './types';

export const MAX_PICTURE_PIXELS = 16_777_216;
export const MAX_PICTURE_SIDE = 16_384;

/** Pixels per square of the export sizes. */
export const PICTURE_SIZES = Object.freeze({ small: 17, medium: 24, large: 42, extraLarge: 56 });

export interface ChartImageOptions {
  cellPx: number;
  region?: CellRegion;
  mode?: DisplayMode;
  theme?: Partial<Theme>;
  showGrid?: boolean;
  border?: boolean;
  center?: 'none' | 'markers' | 'lines';
  background?: string;
  majorEvery?: number;
  numbering?: { rows?: NumberingRows; cols?: NumberingCols };
  lineScale?: number;
  minSymbolCellPx?: number;
  fontFamily?: string;
  noStitch?: 'shaded' | 'blank' | 'hidden';
  symbols?: SymbolProviderLike | null;
  pathFactory?: PathFactory;
  canvasFactory?: CanvasFactory;
  maxPixels?: number;
  maxSide?: number;
}

export interface ChartImage {
  canvas: CanvasLike;
  width: number;
  height: number;
  cellWidthPx: number;
  cellHeightPx: number;
  downscaled: boolean;
  region: CellRegion;
  margin: number;
}

const NO_STITCH_PRESETS: Record<'shaded' | 'blank', NoStitchPaint> = {
  shaded: { showUnder: false, fill: '#e4e4e4', wash: null, hatch: '#8a8a8a', edge: '#000000', edgeScale: 0.14 },
  blank: { showUnder: false, fill: '#ffffff', wash: null, hatch: null, edge: '#000000', edgeScale: 0.14 },
};

function clipRegion(source: RenderSource, r?: CellRegion): CellRegion {
  const { cols, rows } = source.grid;
  if (!r) return { col: 0, row: 0, cols, rows };
  const col = Math.max(0, Math.min(cols, Math.floor(r.col))), row = Math.max(0, Math.min(rows, Math.floor(r.row)));
  return { col, row, cols: Math.max(0, Math.min(cols, Math.ceil(r.col + r.cols)) - col), rows: Math.max(0, Math.min(rows, Math.ceil(r.row + r.rows)) - row) };
}

/** Draws a chart (or a region of it) at a given square size. */
export function renderChartImage(source: RenderSource, options: ChartImageOptions): ChartImage {
  const region = clipRegion(source, options.region);
  const offset = offsetOf(source);
  const aspect = source.grid.cellAspect > 0 ? source.grid.cellAspect : 1;
  const showGrid = options.showGrid ?? true;
  const border = options.border ?? showGrid;
  const center = options.center ?? 'none';
  const maxPixels = options.maxPixels ?? MAX_PICTURE_PIXELS, maxSide = options.maxSide ?? MAX_PICTURE_SIDE;
  const staggerX = offset === 'rows' ? 1 : 0, staggerY = offset === 'columns' ? 1 : 0;

  let ch = Math.max(0.001, options.cellPx);
  const layout = (ch: number) => {
    const cw = ch * aspect;
    const lineScale = options.lineScale ?? Math.max(1, Math.round(ch / 24));
    const margin = border ? Math.ceil(majorLineWidth(lineScale) / 2) + (center !== 'none' ? Math.round(12 * lineScale) : 0) : 0;
    const width = Math.round((region.col + region.cols + staggerX / 2) * cw) - Math.round(region.col * cw) + 2 * margin;
    const height = Math.round((region.row + region.rows + staggerY / 2) * ch) - Math.round(region.row * ch) + 2 * margin;
    return { cw, lineScale, margin, width, height };
  };
  let l = layout(ch);
  let downscaled = false;
  // The margin does not shrink with the squares, so one step can still leave the
  // picture over the limits; shrink again until it fits.
  for (let i = 0; i < 8 && (l.width * l.height > maxPixels || l.width > maxSide || l.height > maxSide); i++) {
    const k = Math.min(Math.sqrt(maxPixels / Math.max(1, l.width * l.height)), maxSide / Math.max(1, l.width), maxSide / Math.max(1, l.height)) * 0.999;
    ch *= k;
    l = layout(ch);
    downscaled = true;
  }
  const { cw, lineScale, margin, width, height } = l;
  const factory = options.canvasFactory ?? defaultCanvasFactory();
  const canvas = factory(Math.max(1, width), Math.max(1, height));
  const ctx = canvas.getContext('2d') as Ctx2D | null;
  if (!ctx) throw new Error('@quillora/render: 2D context unavailable');
  const theme: Theme = { ...DEFAULT_THEME, ...options.theme };
  const back = parseCssColor(theme.chartBackdrop);
  const backdrop = back ? { r: back.r, g: back.g, b: back.b } : WHITE;
  const transparent = options.background !== undefined && options.background !== 'backdrop';
  if (!transparent) { ctx.fillStyle = cssHex(backdrop); ctx.fillRect(0, 0, width, height); }
  const result: ChartImage = { canvas, width, height, cellWidthPx: cw, cellHeightPx: ch, downscaled, region, margin };
  if (region.cols <= 0 || region.rows <= 0) return result;

  // Lattice positions relative to the region's corner, so pictures of regions line up with the whole.
  const bx = Math.round(region.col * cw) - margin, by = Math.round(region.row * ch) - margin;
  const xAt = (k: number) => Math.round((k * cw) / 2) - bx, yAt = (k: number) => Math.round((k * ch) / 2) - by;
  const table = new ColorTable(source.palette);
  const mode = options.mode && DISPLAY_MODES.includes(options.mode) ? options.mode : 'blocksSymbols';
  ctx.imageSmoothingEnabled = false;
  if (Math.min(cw, ch) < 3) {
    const { cols } = source.grid;
    // Stagger parity follows the chart: start the picture on an even line so odd lines shift the right way.
    const c0 = offset === 'columns' ? region.col - parity(region.col) : region.col;
    const r0 = offset === 'rows' ? region.row - parity(region.row) : region.row;
    const c1 = region.col + region.cols, r1 = region.row + region.rows;
    const img = new CellImage(c1 - c0, r1 - r0, offset, (c, r) => table.packedOf(source.cells[(r + r0) * cols + c + c0]));
    ctx.save();
    ctx.beginPath();
    ctx.rect(xAt(2 * region.col), yAt(2 * region.row), xAt(2 * c1 + staggerX) - xAt(2 * region.col), yAt(2 * r1 + staggerY) - yAt(2 * region.row));
    ctx.clip();
    img.draw(ctx, factory, xAt(2 * c0), yAt(2 * r0), xAt(2 * c1 + staggerX), yAt(2 * r1 + staggerY), Math.min(cw, ch) < 1);
    ctx.restore();
    img.release();
  } else {
    const showSymbols = symbolsShown(mode, cw, ch, options.minSymbolCellPx ?? 6);
    const pathFactory = options.pathFactory ?? (typeof Path2D !== 'undefined' ? (d?: string) => new Path2D(d) : null);
    const ns = options.noStitch ?? 'shaded';
    paintSquares({
      ctx, source, table, mode, showSymbols, symbolInk: inkFor(backdrop), backdrop,
      col0: region.col, row0: region.row, col1: region.col + region.cols, row1: region.row + region.rows, xAt, yAt, offset,
      symbols: new SymbolPaths(options.symbols ?? null, pathFactory), atlas: null, fontFamily: options.fontFamily ?? DEFAULT_FONT_LIST,
      noStitch: ns === 'hidden' ? null : NO_STITCH_PRESETS[ns], hatchOriginX: -bx, hatchOriginY: -by,
    });
  }
  const { cols, rows } = source.grid;
  if (showGrid) {
    paintGridLines({
      ctx, cols, rows, offset, xAt, yAt, col0: region.col, row0: region.row, col1: region.col + region.cols, row1: region.row + region.rows,
      dpr: lineScale, cellCssW: cw, cellCssH: ch, majorEvery: options.majorEvery ?? 10,
      numbering: { rows: options.numbering?.rows ?? 'topDown', cols: options.numbering?.cols ?? 'leftToRight' },
      minMinorGridPx: 4, minMajorGridPx: 0, gridLine: theme.gridLine, gridLineMajor: theme.gridLineMajor, fadeMinor: false,
      clip: { x0: margin, y0: margin, x1: width - margin, y1: height - margin },
    });
  }
  if (border) {
    const x0 = xAt(2 * region.col), y0 = yAt(2 * region.row);
    const x1 = xAt(2 * (region.col + region.cols) + staggerX), y1 = yAt(2 * (region.row + region.rows) + staggerY);
    paintBorder(ctx, x0, y0, x1, y1, lineScale, theme.gridLineMajor);
    if (center !== 'none') paintCentreMarkers(ctx, center, xAt(cols), yAt(rows), x0, y0, x1, y1, lineScale, theme.centerMarker);
  }
  return result;
}

/** The largest picture of the whole chart that fits the box, without grid or border. */
export function renderChartPreview(source: RenderSource, opts: { maxWidth: number; maxHeight: number; mode?: DisplayMode; theme?: Partial<Theme>;
  symbols?: SymbolProviderLike | null; canvasFactory?: CanvasFactory; pathFactory?: PathFactory }): ChartImage {
  const ext = chartExtent(source);
  const aspect = source.grid.cellAspect > 0 ? source.grid.cellAspect : 1;
  const cellPx = ext.w > 0 && ext.h > 0 ? Math.min(opts.maxWidth / (ext.w * aspect), opts.maxHeight / ext.h) : 1;
  return renderChartImage(source, {
    cellPx: Math.max(0.001, cellPx), mode: opts.mode ?? 'blocks', theme: opts.theme, showGrid: false, border: false,
    symbols: opts.symbols, canvasFactory: opts.canvasFactory, pathFactory: opts.pathFactory,
  });
}

export interface FinishedImageOptions {
  cellPx: number;
  edge?: FinishedEdge;
  drape?: boolean;
  stitch?: string;
  turned?: 'left' | 'right' | null;
  /** The surround; the finished look's own when absent. */
  backdrop?: Rgb;
  /** No surround at all: the piece on transparent pixels. */
  clear?: boolean;
  canvasFactory?: CanvasFactory;
  maxPixels?: number;
  maxSide?: number;
}

/** The whole piece in the finished look as pixels, shrunk under the picture limits when too large. */
export function finishedImagePixels(source: RenderSource, options: Omit<FinishedImageOptions, 'canvasFactory'>): ReturnType<FinishedLookRenderer['export']> {
  const engine = new FinishedLookRenderer(source, {
    edge: options.edge, drape: options.drape, stitch: options.stitch, turned: options.turned ?? null,
    ...(options.backdrop ? { backdrop: options.backdrop } : {}),
  });
  return engine.export({ cellPx: options.cellPx, maxPixels: options.maxPixels ?? MAX_PICTURE_PIXELS, maxSide: options.maxSide ?? MAX_PICTURE_SIDE, background: options.clear ? 'transparent' : 'backdrop' });
}

/** The whole piece in the finished look on a canvas, shrunk under the picture limits when too large. */
export function renderFinishedImage(source: RenderSource, options: FinishedImageOptions): { canvas: CanvasLike; width: number; height: number; cellPx: number; downscaled: boolean } {
  const shot = finishedImagePixels(source, options);
  const { width, height } = shot.image;
  const canvas = (options.canvasFactory ?? defaultCanvasFactory())(Math.max(1, width), Math.max(1, height));
  const ctx = canvas.getContext('2d') as Ctx2D | null;
  if (!ctx) throw new Error('@quillora/render: 2D context unavailable');
  if (width > 0 && height > 0) {
    const data = ctx.createImageData(width, height);
    data.data.set(shot.image.data);
    ctx.putImageData(data, 0, 0);
  }
  return { canvas, width, height, cellPx: shot.cellPx, downscaled: shot.downscaled };
}

// ---- encoding --------------------------------------------------------------------------------

export type PictureFormat = 'png' | 'jpeg';
export const PICTURE_EXTENSIONS: Readonly<Record<PictureFormat, string>> = Object.freeze({ png: 'png', jpeg: 'jpg' });
export const JPEG_QUALITY_DEFAULT = 0.92;
export const JPEG_QUALITY_STEP = 0.02;

/** JPEG quality as stored: missing → 0.92, else clamped to [0.5, 0.98]. */
export function jpegQuality(q: unknown): number {
  if (typeof q !== 'number' || !Number.isFinite(q)) return JPEG_QUALITY_DEFAULT;
  return Math.min(0.98, Math.max(0.5, q));
}

type BlobCanvas = CanvasLike & {
  toBlob?: (cb: (b: Blob | null) => void, type?: string, quality?: number) => void;
  convertToBlob?: (o?: { type?: string; quality?: number }) => Promise<Blob>;
};

/** Encodes a canvas as a PNG or JPEG blob; fails with "toBlob failed" when the canvas cannot. */
export async function encodePicture(canvas: CanvasLike, format: PictureFormat, quality?: number): Promise<Blob> {
  const type = format === 'jpeg' ? 'image/jpeg' : 'image/png';
  const q = format === 'jpeg' ? jpegQuality(quality) : undefined;
  const c = canvas as BlobCanvas;
  let blob: Blob | null = null;
  try {
    if (typeof c.convertToBlob === 'function') blob = await c.convertToBlob(q === undefined ? { type } : { type, quality: q });
    else if (typeof c.toBlob === 'function') blob = await new Promise<Blob | null>((resolve) => c.toBlob!(resolve, type, q));
  } catch { blob = null; }
  if (!blob) throw new Error('toBlob failed');
  return blob;
}

// ---- watermark ------------------------------------------------------------------------------

export const WATERMARK_POSITIONS = ['topLeft', 'topCenter', 'topRight', 'middleLeft', 'center', 'middleRight', 'bottomLeft', 'bottomCenter', 'bottomRight'] as const;
export type WatermarkPosition = (typeof WATERMARK_POSITIONS)[number];

export interface WatermarkSettings { use: 'logo' | 'name'; position: WatermarkPosition; opacity: number; size: number }
export const DEFAULT_WATERMARK: Readonly<WatermarkSettings> = Object.freeze({ use: 'logo', position: 'bottomRight', opacity: 35, size: 20 });

export interface WatermarkBrand { logo?: { width: number; height: number } | null; businessName?: string | null }

export interface WatermarkPlacement {
  mark: 'logo' | 'name';
  alpha: number;
  logo?: { x: number; y: number; width: number; height: number };
  text?: { text: string; x: number; y: number; size: number };
  box: { x: number; y: number; width: number; height: number };
}

/**
 * Reads stored watermark settings. A missing value takes its default; a value
 * that is present but not a usable number takes the minimum; numbers are
 * rounded to whole percents and clamped (opacity 5–100, size 5–60).
 */
export function readWatermarkSettings(raw: Partial<Record<keyof WatermarkSettings, unknown>> | null | undefined): WatermarkSettings {
  const r = raw ?? {};
  const pct = (v: unknown, min: number, max: number, dflt: number) => {
    if (v === undefined || v === null) return dflt;
    const n = typeof v === 'number' ? v : typeof v === 'string' && v.trim() !== '' ? Number(v) : NaN;
    if (!Number.isFinite(n)) return min;
    return Math.min(max, Math.max(min, Math.round(n)));
  };
  return {
    use: r.use === 'name' ? 'name' : r.use === 'logo' ? 'logo' : DEFAULT_WATERMARK.use,
    position: WATERMARK_POSITIONS.includes(r.position as WatermarkPosition) ? (r.position as WatermarkPosition) : DEFAULT_WATERMARK.position,
    opacity: pct(r.opacity, 5, 100, DEFAULT_WATERMARK.opacity),
    size: pct(r.size, 5, 60, DEFAULT_WATERMARK.size),
  };
}

/** Where the watermark goes in a picture of width × height, or null when there is nothing to draw. */
export function placeWatermark(width: number, height: number, brand: WatermarkBrand, settings: Partial<Record<keyof WatermarkSettings, unknown>> | null | undefined,
  measure: (text: string, size: number) => number): WatermarkPlacement | null {
  const s = readWatermarkSettings(settings);
  const hasLogo = !!brand.logo && brand.logo.width > 0 && brand.logo.height > 0;
  const name = (brand.businessName ?? '').trim();
  const mark: 'logo' | 'name' | null = s.use === 'logo' ? (hasLogo ? 'logo' : name ? 'name' : null) : (name ? 'name' : hasLogo ? 'logo' : null);
  if (!mark || !(width > 0) || !(height > 0)) return null;
  const m = Math.max(6, Math.round(0.025 * Math.min(width, height)));
  const free = { x: m, y: m, width: width - 2 * m, height: height - 2 * m };
  if (free.width <= 0 || free.height <= 0) return null;
  const wanted = (s.size / 100) * width;
  let boxW: number, boxH: number;
  let size = 0;
  if (mark === 'logo') {
    const lg = brand.logo!;
    boxW = Math.min(wanted, free.width);
    boxH = (boxW * lg.height) / lg.width;
    if (boxH > free.height) { boxH = free.height; boxW = (boxH * lg.width) / lg.height; }
  } else {
    const at100 = measure(name, 100);
    if (!(at100 > 0)) return null;
    size = Math.max(7, (100 * wanted) / at100);
    boxW = (at100 * size) / 100;
    boxH = 1.2 * size;
    const k = Math.min(1, free.width / boxW, free.height / boxH);
    size *= k; boxW *= k; boxH *= k;
    if (size < 7) return null;
  }
  const pos = s.position;
  const x = pos.endsWith('Left') ? free.x : pos.endsWith('Right') ? free.x + free.width - boxW : free.x + (free.width - boxW) / 2;
  const y = pos.startsWith('top') ? free.y : pos.startsWith('bottom') ? free.y + free.height - boxH : free.y + (free.height - boxH) / 2;
  const box = { x, y, width: boxW, height: boxH };
  const alpha = s.opacity / 100;
  return mark === 'logo'
    ? { mark, alpha, logo: { ...box }, box }
    : { mark, alpha, text: { text: name, x, y: y + size, size }, box };
}

/** Paints a placement: identity transform, the placement's alpha, then the caller's painter. */
export function paintWatermark(ctx: Ctx2D, placement: WatermarkPlacement, painters: {
  logo?: (ctx: Ctx2D, rect: { x: number; y: number; width: number; height: number }) => void;
  text?: (ctx: Ctx2D, text: { text: string; x: number; y: number; size: number }) => void;
}): void {
  ctx.save();
  ctx.setTransform(1, 0, 0, 1, 0, 0);
  ctx.globalAlpha = placement.alpha;
  if (placement.logo && painters.logo) painters.logo(ctx, placement.logo);
  if (placement.text && painters.text) painters.text(ctx, placement.text);
  ctx.restore();
}

/** The user's brand as a picture is marked with it: the mark's settings, the business name and the decoded logo. */
export interface BrandMark {
  settings: Partial<Record<keyof WatermarkSettings, unknown>> | null;
  businessName: string | null;
  logo: { width: number; height: number; picture: CanvasImageSource } | null;
}

/** The ink of a business name mark: dark on the light grounds pictures are drawn on. */
const MARK_INK = '#1c1916';

/** Stamps the mark on a picture of width × height; answers which mark was drawn, or null when none fits. */
export function stampBrandMark(canvas: CanvasLike, width: number, height: number, mark: BrandMark, fontFamily = DEFAULT_FONT_LIST): 'logo' | 'name' | null {
  const ctx = canvas.getContext('2d') as Ctx2D | null;
  if (!ctx) throw new Error('@quillora/render: 2D context unavailable');
  const font = (size: number) => `600 ${size}px ${fontFamily}`;
  const measure = (text: string, size: number) => {
    ctx.font = font(size);
    return ctx.measureText(text).width;
  };
  const placement = placeWatermark(width, height, { logo: mark.logo, businessName: mark.businessName }, mark.settings, measure);
  if (!placement) return null;
  paintWatermark(ctx, placement, {
    logo: (c, r) => c.drawImage(mark.logo!.picture, r.x, r.y, r.width, r.height),
    text: (c, t) => {
      c.font = font(t.size);
      c.fillStyle = MARK_INK;
      c.textBaseline = 'alphabetic';
      c.fillText(t.text, t.x, t.y);
    },
  });
  return placement.mark;
}
