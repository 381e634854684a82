/**
 * The page surface of the preview: a 2-D canvas at a scale of device pixels
 * per point. Text is filled glyph by glyph from the print fonts' own
 * outlines (never the web view's text engine), symbols from their outlines,
 * and cell pictures without smoothing, so the preview matches the PDF.
 */
import { defaultCanvasFactory } from '../render/renderer';
import { CHART_SYMBOLS } from '../render/symbols';
import { parseSvgPath, type PathCommand } from '../render/svg-path';
import type { CanvasFactory, CanvasLike } from '../render/types';
import type { PageSurface, PrintFontKey, Rgb } from './page-surface';
import type { PrintFonts } from './pdf-page';
import type { PrintDocument } from './print-document';
import { paintPrintPage } from './paint-print-page';

/** Lines are never thinner than this many device pixels. */
export const MIN_LINE_PIXELS = 0.6;

/** The parts of a 2-D context the surface draws with. */
export interface SurfaceContext {
  save(): void;
  restore(): void;
  setTransform(a: number, b: number, c: number, d: number, e: number, f: number): void;
  fillStyle: unknown;
  strokeStyle: unknown;
  lineWidth: number;
  globalAlpha: number;
  imageSmoothingEnabled: boolean;
  setLineDash(segments: number[]): void;
  fillRect(x: number, y: number, w: number, h: number): void;
  strokeRect(x: number, y: number, w: number, h: number): void;
  beginPath(): void;
  moveTo(x: number, y: number): void;
  lineTo(x: number, y: number): void;
  quadraticCurveTo(cx: number, cy: number, x: number, y: number): void;
  bezierCurveTo(c1x: number, c1y: number, c2x: number, c2y: number, x: number, y: number): void;
  closePath(): void;
  fill(rule?: 'nonzero' | 'evenodd'): void;
  stroke(): void;
  drawImage(image: unknown, dx: number, dy: number, dw: number, dh: number): void;
  createImageData(w: number, h: number): { data: Uint8ClampedArray };
  putImageData(data: unknown, x: number, y: number): void;
}

const css = (c: Rgb) => `rgb(${Math.round(c.r)}, ${Math.round(c.g)}, ${Math.round(c.b)})`;

function tracePath(ctx: SurfaceContext, commands: readonly PathCommand[], map: (x: number, y: number) => [number, number]): void {
  for (const c of commands) {
    switch (c.op) {
      case 'M': ctx.moveTo(...map(c.x, c.y)); break;
      case 'L': ctx.lineTo(...map(c.x, c.y)); break;
      case 'Q': ctx.quadraticCurveTo(...map(c.x1, c.y1), ...map(c.x, c.y)); break;
      case 'C': ctx.bezierCurveTo(...map(c.x1, c.y1), ...map(c.x2, c.y2), ...map(c.x, c.y)); break;
      case 'Z': ctx.closePath(); break;
    }
  }
}

export class CanvasSurface implements PageSurface {
  private readonly symbolPaths = new Map<number, PathCommand[]>();
  private readonly pictures = new WeakMap<Uint8Array, CanvasLike>();

  constructor(
    private readonly ctx: SurfaceContext,
    private readonly scale: number,
    private readonly fonts: PrintFonts,
    private readonly canvasFactory: CanvasFactory,
  ) {
    ctx.setTransform(scale, 0, 0, scale, 0, 0);
  }

  fillRect(x: number, y: number, w: number, h: number, colour: Rgb, alpha = 1): void {
    if (!(w > 0 && h > 0)) return;
    this.ctx.globalAlpha = alpha;
    this.ctx.fillStyle = css(colour);
    this.ctx.fillRect(x, y, w, h);
    this.ctx.globalAlpha = 1;
  }

  private stroking(colour: Rgb, lineWidth: number, dash: readonly number[] = []): void {
    this.ctx.strokeStyle = css(colour);
    this.ctx.lineWidth = Math.max(lineWidth, MIN_LINE_PIXELS / this.scale);
    this.ctx.setLineDash([...dash]);
  }

  strokeRect(x: number, y: number, w: number, h: number, colour: Rgb, lineWidth: number): void {
    this.stroking(colour, lineWidth);
    this.ctx.strokeRect(x, y, w, h);
  }

  line(x1: number, y1: number, x2: number, y2: number, colour: Rgb, lineWidth: number, dash?: readonly number[]): void {
    this.stroking(colour, lineWidth, dash);
    this.ctx.beginPath();
    this.ctx.moveTo(x1, y1);
    this.ctx.lineTo(x2, y2);
    this.ctx.stroke();
  }

  polygon(points: readonly number[], colour: Rgb, alpha = 1): void {
    if (points.length < 6) return;
    this.ctx.beginPath();
    this.ctx.moveTo(points[0]!, points[1]!);
    for (let i = 2; i + 1 < points.length; i += 2) this.ctx.lineTo(points[i]!, points[i + 1]!);
    this.ctx.closePath();
    this.ctx.globalAlpha = alpha;
    this.ctx.fillStyle = css(colour);
    this.ctx.fill();
    this.ctx.globalAlpha = 1;
  }

  text(text: string, x: number, y: number, fontKey: PrintFontKey, size: number, colour: Rgb): void {
    const font = this.fonts[fontKey];
    const k = size / font.metrics.unitsPerEm;
    this.ctx.fillStyle = css(colour);
    let at = x;
    for (const id of font.glyphs(text)) {
      const outline = font.outline(id);
      if (outline.length) {
        const left = at;
        this.ctx.beginPath();
        tracePath(this.ctx, outline, (gx, gy) => [left + gx * k, y - gy * k]);
        this.ctx.fill('nonzero');
      }
      at += font.advance(id) * k;
    }
  }

  symbol(symbolIndex: number, x: number, y: number, size: number, colour: Rgb): void {
    const symbol = CHART_SYMBOLS[symbolIndex];
    if (!symbol || !(size > 0)) return;
    let path = this.symbolPaths.get(symbolIndex);
    if (!path) { path = parseSvgPath(symbol.d); this.symbolPaths.set(symbolIndex, path); }
    const k = size / 100;
    this.ctx.fillStyle = css(colour);
    this.ctx.beginPath();
    tracePath(this.ctx, path, (sx, sy) => [x + sx * k, y + sy * k]);
    this.ctx.fill('evenodd');
  }

  private picture(key: Uint8Array, cols: number, rows: number, pixel: (i: number, out: Uint8ClampedArray, at: number) => void): CanvasLike {
    const cached = this.pictures.get(key);
    if (cached && cached.width === cols && cached.height === rows) return cached;
    const canvas = this.canvasFactory(cols, rows);
    const ctx = canvas.getContext('2d') as SurfaceContext;
    const data = ctx.createImageData(cols, rows);
    for (let i = 0; i < cols * rows; i++) pixel(i, data.data, i * 4);
    ctx.putImageData(data, 0, 0);
    this.pictures.set(key, canvas);
    return canvas;
  }

  cellsImage(x: number, y: number, w: number, h: number, cols: number, rows: number, rgb: Uint8Array): void {
    if (!(w > 0 && h > 0 && cols > 0 && rows > 0) || !Number.isInteger(cols) || !Number.isInteger(rows) || rgb.length < cols * rows * 3) return;
    const canvas = this.picture(rgb, cols, rows, (i, out, at) => { out[at] = rgb[i * 3]!; out[at + 1] = rgb[i * 3 + 1]!; out[at + 2] = rgb[i * 3 + 2]!; out[at + 3] = 255; });
    this.ctx.imageSmoothingEnabled = false;
    this.ctx.drawImage(canvas, x, y, w, h);
    this.ctx.imageSmoothingEnabled = true;
  }

  image(x: number, y: number, w: number, h: number, pixelWidth: number, pixelHeight: number, rgba: Uint8Array, alpha = 1): void {
    if (!(w > 0 && h > 0 && pixelWidth > 0 && pixelHeight > 0 && alpha > 0)) return;
    if (!Number.isInteger(pixelWidth) || !Number.isInteger(pixelHeight) || rgba.length < pixelWidth * pixelHeight * 4) return;
    const canvas = this.picture(rgba, pixelWidth, pixelHeight, (i, out, at) => { out.set(rgba.subarray(i * 4, i * 4 + 4), at); });
    this.ctx.globalAlpha = alpha;
    this.ctx.drawImage(canvas, x, y, w, h);
    this.ctx.globalAlpha = 1;
  }
}

export interface RenderPageOptions {
  scale: number;
  canvas?: CanvasLike;
  canvasFactory?: CanvasFactory;
}

/** The page painted on a canvas of round(size × scale) pixels; a given canvas is resized and reused. */
export function renderPrintPage(document: PrintDocument, pageIndex: number, options: RenderPageOptions): CanvasLike {
  const factory = options.canvasFactory ?? defaultCanvasFactory();
  const scale = Number.isFinite(options.scale) && options.scale > 0 ? options.scale : 1;
  const width = Math.max(1, Math.round(document.width * scale));
  const height = Math.max(1, Math.round(document.height * scale));
  const canvas = options.canvas ?? factory(width, height);
  canvas.width = width;
  canvas.height = height;
  const ctx = canvas.getContext('2d') as SurfaceContext | null;
  if (!ctx) throw new Error('No canvas to draw the page preview on.');
  ctx.save();
  paintPrintPage(document, pageIndex, new CanvasSurface(ctx, scale, document.fonts, factory));
  ctx.restore();
  return canvas;
}
