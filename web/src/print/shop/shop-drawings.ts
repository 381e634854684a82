/**
 * The listing pictures a seller posts with a pattern: the cover (the finished
 * piece with a soft shadow, the title and the brand), a peek at part of the
 * chart, the colours list and a close-up. Every length follows the picture's
 * shorter side, so each size of the set looks like the others. Texts are
 * drawn from the print fonts' outlines, as the printed pages are.
 */
import type { CraftId, Pattern, Rgb } from '../../core';
import {
  defaultCanvasFactory, renderChartImage, renderSourceOf, stampBrandMark,
  type BrandMark, type CanvasFactory, type CanvasLike, type RenderSource,
} from '../../render';
import { FinishedLookRenderer } from '../../render/finished/finished-look-renderer';
import type { FinishedEdge } from '../../render/finished/piece-geometry';
import { roundRect } from '../../render/stitch-styles';
import type { Lookup } from '../../strings';
import { CanvasSurface, type SurfaceContext } from '../canvas-surface';
import type { PrintFonts } from '../pdf-page';
import { fitText, measureText, wrapText } from '../print-text';
import { paintShadow, shadowPlan } from './shop-shadow';

export type ShopPictureKind = 'cover' | 'chart' | 'colors' | 'closeup';

export interface ShopBackground { ground: Rgb; ink: Rgb; muted: Rgb; shadow: number }
export const SHOP_BACKGROUNDS = Object.freeze({
  plain: { ground: { r: 255, g: 255, b: 255 }, ink: { r: 28, g: 25, b: 22 }, muted: { r: 104, g: 98, b: 92 }, shadow: 0.2 },
  linen: { ground: { r: 239, g: 233, b: 223 }, ink: { r: 36, g: 31, b: 27 }, muted: { r: 110, g: 101, b: 92 }, shadow: 0.24 },
  dark: { ground: { r: 40, g: 38, b: 36 }, ink: { r: 246, g: 242, b: 236 }, muted: { r: 176, g: 168, b: 158 }, shadow: 0.5 },
} satisfies Record<string, ShopBackground>);
export type ShopBackgroundId = keyof typeof SHOP_BACKGROUNDS;
export const SHOP_BACKGROUND_IDS = Object.keys(SHOP_BACKGROUNDS) as ShopBackgroundId[];

const WHITE: Rgb = { r: 255, g: 255, b: 255 };
const MAJOR_GRID: Rgb = { r: 40, g: 40, b: 40 };

/** What the listing asks of its pictures. */
export interface ShopListing {
  titleOnCover: boolean;
  caption: boolean;
  peekPercent: number;
  /** The cell the peek is centred on; the chart's centre when null. */
  peekCentre: { col: number; row: number } | null;
  closeupCells: number;
  closeupCentre: { col: number; row: number } | null;
}

export interface ShopLook { edge?: FinishedEdge; drape?: boolean; stitch?: string; turned?: 'left' | 'right' | null }

export interface ShopDrawInput {
  pattern: Pattern;
  title: string;
  fonts: PrintFonts;
  t: Lookup;
  background: ShopBackgroundId;
  listing: ShopListing;
  look?: ShopLook;
  /** The brand shown on the cover: the logo, else the business name. */
  brand: { logo: BrandMark['logo']; name: string } | null;
  /** The watermark of the other pictures, when Settings switch it on. */
  watermark: BrandMark | null;
  canvasFactory?: CanvasFactory;
}

export interface ShopDrawing { canvas: CanvasLike; width: number; height: number; downscaled: boolean; marked: boolean }

type Ctx = CanvasRenderingContext2D;
const css = (c: Rgb, a = 1) => `rgba(${Math.round(c.r)}, ${Math.round(c.g)}, ${Math.round(c.b)}, ${a})`;
const ctxOf = (canvas: CanvasLike) => {
  const ctx = canvas.getContext('2d') as unknown as Ctx | null;
  if (!ctx) throw new Error('The shop picture could not be drawn.');
  return ctx;
};
const aspectOf = (source: RenderSource) => (source.grid.cellAspect > 0 ? source.grid.cellAspect : 1);

/** Draws one picture of the set at width × height pixels. */
export function drawShopPicture(kind: ShopPictureKind, width: number, height: number, input: ShopDrawInput): ShopDrawing {
  const factory = input.canvasFactory ?? defaultCanvasFactory();
  const canvas = factory(width, height);
  const ctx = ctxOf(canvas);
  const bg = SHOP_BACKGROUNDS[input.background] ?? SHOP_BACKGROUNDS.plain;
  ctx.fillStyle = css(bg.ground);
  ctx.fillRect(0, 0, width, height);
  const source = renderSourceOf(input.pattern);
  const surface = new CanvasSurface(ctx as unknown as SurfaceContext, 1, input.fonts, factory);
  const o = Math.min(width, height);
  const job: Job = { ctx, canvas, width, height, o, bg, source, surface, input, factory };
  let drawn: { downscaled: boolean; marked: boolean };
  switch (kind) {
    case 'cover': drawn = drawCover(job); break;
    case 'chart': drawn = drawPeek(job); break;
    case 'colors': drawn = { downscaled: false, marked: false }; drawColors(job); break;
    case 'closeup': drawn = drawCloseup(job); break;
  }
  let marked = drawn.marked;
  if (!(kind === 'cover' && marked) && kind !== 'chart' && input.watermark) {
    marked = stampBrandMark(canvas, width, height, input.watermark) !== null || marked;
  }
  return { canvas, width, height, downscaled: drawn.downscaled, marked };
}

interface Job {
  ctx: Ctx; canvas: CanvasLike; width: number; height: number; o: number; bg: ShopBackground;
  source: RenderSource; surface: CanvasSurface; input: ShopDrawInput; factory: CanvasFactory;
}

const engineFor = (job: Job, source = job.source) => new FinishedLookRenderer(source, {
  edge: job.input.look?.edge, drape: job.input.look?.drape, stitch: job.input.look?.stitch, turned: job.input.look?.turned ?? null,
  backdrop: job.bg.ground,
});

function putPixels(job: Job, data: Uint8ClampedArray, w: number, h: number, x: number, y: number): void {
  if (w <= 0 || h <= 0) return;
  const tmp = job.factory(w, h);
  const tctx = ctxOf(tmp);
  const image = tctx.createImageData(w, h);
  image.data.set(data);
  tctx.putImageData(image, 0, 0);
  job.ctx.drawImage(tmp as unknown as CanvasImageSource, x, y);
}

// ---- cover ----------------------------------------------------------------------------------

/** The piece's cell size for the box: found at 100, then lowered 1 % at a time (at most 8 times) until it fits. */
export function coverCellSize(sizeAt: (c: number) => { width: number; height: number }, boxW: number, boxH: number): number {
  const at100 = sizeAt(100);
  let c = 100 * Math.min(boxW / Math.max(1, at100.width), boxH / Math.max(1, at100.height));
  for (let i = 0; i < 8; i++) {
    const s = sizeAt(Math.max(0.5, c));
    if (s.width <= boxW && s.height <= boxH) break;
    c *= 0.99;
  }
  return Math.max(0.5, c);
}

function drawCover(job: Job): { downscaled: boolean; marked: boolean } {
  const { width, height, o, bg, input, surface, ctx } = job;
  const { fonts } = input;
  const m = Math.round(0.065 * o);
  const titleSize = Math.round(0.052 * o);
  const captionSize = Math.round(0.019 * o);
  const brandH = Math.round(0.075 * o);
  // The brand at the bottom right: the logo at its height (and at most 30 % of the width), else the name.
  let brandW = 0, brandShownH = 0;
  let paintBrand: (() => void) | null = null;
  const brand = input.brand;
  if (brand?.logo && brand.logo.width > 0 && brand.logo.height > 0) {
    const logo = brand.logo;
    brandW = Math.min(Math.round(0.3 * width), (brandH * logo.width) / logo.height);
    brandShownH = (brandW * logo.height) / logo.width;
    paintBrand = () => ctx.drawImage(logo.picture, width - m - brandW, height - m - brandShownH, brandW, brandShownH);
  } else if (brand?.name.trim()) {
    const size = 0.42 * brandH;
    const text = fitText(fonts, brand.name.trim(), 'sansBold', size, Math.round(0.3 * width));
    brandW = measureText(fonts, text, 'sansBold', size);
    brandShownH = brandH;
    paintBrand = () => surface.text(text, width - m - brandW, height - m - (brandH - size) / 2, 'sansBold', size, bg.ink);
  }
  const textW = Math.max(1, width - 2 * m - (brandW > 0 ? brandW + m : 0));
  const lines = input.listing.titleOnCover && input.title.trim() ? titleLines(fonts, input.title.trim(), titleSize, textW) : [];
  const caption = input.listing.caption;
  let footer = lines.length * 1.14 * titleSize + (caption ? 2.2 * captionSize : 0);
  if (paintBrand) footer = Math.max(footer, brandShownH);
  const gap = footer > 0 ? Math.round(0.045 * o) : 0;
  const boxW = width - 2 * m, boxH = Math.max(1, height - 2 * m - footer - gap);

  const engine = engineFor(job);
  const c = coverCellSize((cell) => engine.pieceSize(cell), boxW, boxH);
  // Never larger than the room it has, however many stitches the chart holds.
  const shot = engine.export({ cellPx: c, background: 'transparent', maxPixels: boxW * boxH, maxSide: Math.max(boxW, boxH) });
  const pw = shot.image.width, ph = shot.image.height;
  const px = Math.round(m + (boxW - pw) / 2), py = Math.round(m + (boxH - ph) / 2);
  // The shadow falls on the ground first; the piece is laid over it.
  const ground = ctx.getImageData(0, 0, width, height);
  const whole = input.pattern.craft === 'crossStitch' || input.pattern.craft === 'filet';
  paintShadow(ground.data, width, height, shadowPlan(o), bg.shadow, (x, y) => {
    const lx = x - px, ly = y - py;
    if (lx < 0 || ly < 0 || lx >= pw || ly >= ph) return false;
    return whole || shot.image.data[(ly * pw + lx) * 4 + 3]! > 0;
  });
  ctx.putImageData(ground, 0, 0);
  putPixels(job, shot.image.data, pw, ph, px, py);

  let y = height - m - footer;
  for (const line of lines) {
    y += 1.14 * titleSize;
    surface.text(line, m, y - 0.14 * titleSize, 'sansBold', titleSize, bg.ink);
  }
  if (caption) surface.text(input.t('shop.caption'), m, y + 1.6 * captionSize, 'sans', captionSize, bg.muted);
  paintBrand?.();
  return { downscaled: c < 3 || shot.downscaled, marked: paintBrand !== null };
}

const TITLE_CHARS = 400;

/** At most two lines: the rest of the title joins the second line, shortened with "…". */
export function titleLines(fonts: PrintFonts, title: string, size: number, width: number): string[] {
  // Two lines never hold more than this; a title of megabytes is not measured word by word.
  const wrapped = wrapText(fonts, title.slice(0, TITLE_CHARS).replace(/\s+/g, ' '), 'sansBold', size, width).map((l) => l.text.trim()).filter(Boolean);
  if (wrapped.length <= 2) return wrapped;
  return [wrapped[0]!, fitText(fonts, wrapped.slice(1).join(' '), 'sansBold', size, width, true)];
}

// ---- chart peek -----------------------------------------------------------------------------

/** The cells a peek shows: percent of the area, at least one each way, centred and kept inside. */
export function peekRegion(cols: number, rows: number, percent: number, centre: { col: number; row: number } | null) {
  const k = Math.sqrt(Math.min(100, Math.max(0, percent)) / 100);
  const w = Math.min(cols, Math.max(1, Math.round(cols * k))), h = Math.min(rows, Math.max(1, Math.round(rows * k)));
  const cx = centre ? centre.col + 0.5 : cols / 2, cy = centre ? centre.row + 0.5 : rows / 2;
  const col = Math.min(cols - w, Math.max(0, Math.round(cx - w / 2))), row = Math.min(rows - h, Math.max(0, Math.round(cy - h / 2)));
  return { col, row, cols: w, rows: h };
}

const smoothstep = (t: number) => { const x = Math.min(1, Math.max(0, t)); return x * x * (3 - 2 * x); };

function drawPeek(job: Job): { downscaled: boolean; marked: boolean } {
  const { ctx, width, height, o, source, input, bg } = job;
  const { cols, rows } = source.grid;
  const region = peekRegion(cols, rows, input.listing.peekPercent, input.listing.peekCentre);
  const m = Math.round(0.06 * o);
  const aspect = aspectOf(source);
  const offset = source.grid.offset;
  const spanW = region.cols * aspect + (offset === 'rows' ? aspect / 2 : 0), spanH = region.rows + (offset === 'columns' ? 0.5 : 0);
  const cell = Math.max(0.5, Math.min((width - 2 * m) / spanW, (height - 2 * m) / spanH));
  const whole = region.cols === cols && region.rows === rows;
  const image = renderChartImage(source, {
    cellPx: cell, region, mode: cell >= 10 ? 'blocksSymbols' : 'blocks', minSymbolCellPx: 10, showGrid: cell >= 4, border: whole,
    majorEvery: offset && offset !== 'none' ? 0 : 10, background: 'backdrop', theme: { chartBackdrop: '#ffffff', gridLineMajor: '#282828' },
    lineScale: Math.max(1, Math.round(cell / 24)), canvasFactory: job.factory, maxPixels: width * height, maxSide: Math.max(width, height),
  });
  const x0 = Math.round((width - image.width) / 2), y0 = Math.round((height - image.height) / 2);
  ctx.fillStyle = css(WHITE);
  ctx.fillRect(x0, y0, image.width, image.height);
  ctx.drawImage(image.canvas as unknown as CanvasImageSource, x0, y0);
  if (whole) {
    ctx.strokeStyle = css(MAJOR_GRID);
    ctx.lineWidth = Math.max(2, 2 * Math.max(1, Math.round(cell / 24)));
    ctx.strokeRect(x0, y0, image.width, image.height);
  } else {
    // The sides where the chart goes on fade into the ground.
    const fade = Math.max(1, Math.round(0.08 * Math.min(image.width, image.height)));
    const sides = { left: region.col > 0, top: region.row > 0, right: region.col + region.cols < cols, bottom: region.row + region.rows < rows };
    const data = ctx.getImageData(x0, y0, image.width, image.height);
    const d = data.data, w = image.width, h = image.height;
    for (let y = 0; y < h; y++) for (let x = 0; x < w; x++) {
      let k = 1;
      if (sides.left) k = Math.min(k, smoothstep(x / fade));
      if (sides.right) k = Math.min(k, smoothstep((w - 1 - x) / fade));
      if (sides.top) k = Math.min(k, smoothstep(y / fade));
      if (sides.bottom) k = Math.min(k, smoothstep((h - 1 - y) / fade));
      if (k >= 1) continue;
      const i = (y * w + x) * 4;
      d[i] = bg.ground.r + (d[i]! - bg.ground.r) * k;
      d[i + 1] = bg.ground.g + (d[i + 1]! - bg.ground.g) * k;
      d[i + 2] = bg.ground.b + (d[i + 2]! - bg.ground.b) * k;
    }
    ctx.putImageData(data, x0, y0);
  }
  // The mark sits in the middle of the peek, where no crop can take it off.
  let marked = false;
  if (input.watermark) {
    const peek = job.factory(image.width, image.height);
    const pctx = ctxOf(peek);
    pctx.drawImage(job.canvas as unknown as CanvasImageSource, x0, y0, image.width, image.height, 0, 0, image.width, image.height);
    marked = stampBrandMark(peek, image.width, image.height, { ...input.watermark, settings: { ...input.watermark.settings, position: 'center' } }) !== null;
    ctx.drawImage(peek as unknown as CanvasImageSource, x0, y0);
  }
  return { downscaled: image.downscaled, marked };
}

// ---- colours --------------------------------------------------------------------------------

const UNIT_BY_CRAFT: Partial<Record<CraftId, string>> = {
  c2c: 'tile', beadLoom: 'bead', beadPeyote: 'bead', beadBrick: 'bead', diamondPainting: 'drill', grannyPixel: 'square', filet: 'block',
};
/** The word a count of cells takes in this craft. */
export const countUnit = (craft: CraftId): string => UNIT_BY_CRAFT[craft] ?? 'stitch';

export interface ColorsLayout { rowsPerColumn: number; columns: number; shown: number; more: number; rowHeight: number }

/** How the list fills its height: one column, two, or two with "+n more" in the last place. */
export function colorsLayout(entries: number, listHeight: number, o: number): ColorsLayout {
  const perColumn = Math.max(1, Math.floor(listHeight / (0.075 * o)));
  const columns = entries > perColumn ? 2 : 1;
  const fits = entries <= columns * perColumn;
  const shown = fits ? entries : 2 * perColumn - 1;
  const rowsPerColumn = columns === 1 ? Math.max(1, entries) : perColumn;
  return { rowsPerColumn, columns, shown, more: fits ? 0 : entries - shown, rowHeight: Math.min(0.12 * o, listHeight / rowsPerColumn) };
}

/** The detail line: a yarn's brand and line, then its colour code; a thread's brand and code. */
export function colorDetail(entry: Pattern['palette'][number]): string {
  if (entry.yarn) {
    const head = [entry.yarn.brand, entry.yarn.line].filter((s) => s?.trim()).join(' ');
    return entry.yarn.colorCode?.trim() ? (head ? `${head} · ${entry.yarn.colorCode.trim()}` : entry.yarn.colorCode.trim()) : head;
  }
  if (entry.thread) return [entry.thread.brand, entry.thread.code].filter((s) => s?.trim()).join(' ');
  return '';
}

function drawColors(job: Job): void {
  const { width, height, o, input, surface, bg, source } = job;
  const { fonts, t, pattern } = input;
  const m = Math.round(0.07 * o);
  const heading = Math.round(0.048 * o), foot = Math.round(0.02 * o);
  surface.text(t('shop.colors'), m, m + heading, 'sansBold', heading, bg.ink);
  surface.text(t('shop.colorsNote'), m, height - m, 'sans', foot, bg.muted);
  const counts = new Map<number, number>();
  for (const key of pattern.cells) if (key) counts.set(key, (counts.get(key) ?? 0) + 1);
  const used = pattern.palette
    .map((entry, index) => ({ entry, index }))
    .filter(({ entry }) => (counts.get(entry.key) ?? 0) > 0)
    .sort((a, b) => a.entry.order - b.entry.order || a.entry.key - b.entry.key);
  const top = m + 1.9 * heading, bottom = height - m - 2.2 * foot;
  const listH = Math.max(1, bottom - top);
  const layout = colorsLayout(used.length, listH, o);
  const gapX = Math.round(0.05 * o);
  const colW = (width - 2 * m - (layout.columns - 1) * gapX) / layout.columns;
  const rowH = layout.rowHeight;
  const swatch = 0.8 * rowH;
  const nameSize = Math.round(Math.min(0.27 * rowH, 0.03 * o));
  const unit = countUnit(pattern.craft);
  for (let i = 0; i < used.length && i < layout.shown + (layout.more > 0 ? 1 : 0); i++) {
    const x = m + Math.floor(i / layout.rowsPerColumn) * (colW + gapX);
    const y = top + (i % layout.rowsPerColumn) * rowH;
    if (layout.more > 0 && i === layout.shown) {
      surface.text(t('shop.more', { n: layout.more }), x, y + rowH / 2 + nameSize / 3, 'sansBold', nameSize, bg.muted);
      break;
    }
    const { entry } = used[i]!;
    drawSwatch(job, source, entry.key, x, y + (rowH - swatch) / 2, swatch);
    const tx = x + swatch + Math.round(0.025 * o);
    const count = `${t(`shop.count.${unit}`, { count: counts.get(entry.key) ?? 0 })}`;
    const countW = measureText(fonts, count, 'mono', nameSize);
    const room = Math.max(1, x + colW - tx - countW - nameSize);
    const detail = colorDetail(entry);
    const nameY = y + rowH / 2 + (detail ? 0 : nameSize / 3);
    surface.text(fitText(fonts, entry.name, 'sansBold', nameSize, room), tx, nameY, 'sansBold', nameSize, bg.ink);
    if (detail) surface.text(fitText(fonts, detail, 'sans', 0.78 * nameSize, room), tx, nameY + 1.1 * nameSize, 'sans', 0.78 * nameSize, bg.muted);
    surface.text(count, x + colW - countW, y + rowH / 2 + nameSize / 3, 'mono', nameSize, bg.ink);
  }
}

/** A small piece of one colour in the finished look, clipped to a rounded square. */
function drawSwatch(job: Job, source: RenderSource, key: number, x: number, y: number, side: number): void {
  if (!(side >= 1)) return;
  const n = 4;
  const piece: RenderSource = { ...source, grid: { ...source.grid, cols: n, rows: n }, cells: new Uint16Array(n * n).fill(key), noStitch: undefined, fractional: undefined, backstitch: undefined };
  const engine = engineFor(job, piece);
  const origin = engine.pieceOrigin(side / n);
  const shot = engine.renderRegion(side / n, origin.x, origin.y, Math.ceil(side), Math.ceil(side));
  const { ctx } = job;
  ctx.save();
  roundRect(ctx, x, y, side, side, 0.14 * side);
  ctx.clip();
  const tmp = job.factory(shot.width, shot.height);
  const tctx = ctxOf(tmp);
  const image = tctx.createImageData(shot.width, shot.height);
  image.data.set(shot.data);
  tctx.putImageData(image, 0, 0);
  ctx.drawImage(tmp as unknown as CanvasImageSource, x, y, side, side);
  ctx.restore();
}

// ---- close-up -------------------------------------------------------------------------------

function drawCloseup(job: Job): { downscaled: boolean; marked: boolean } {
  const { ctx, width, height, o, input, source, bg, surface } = job;
  const aspect = aspectOf(source);
  const n = Math.max(1, input.listing.closeupCells);
  const cell = Math.max(0.5, Math.min(width / aspect, height) / n);
  const engine = engineFor(job);
  const piece = engine.pieceSize(cell), origin = engine.pieceOrigin(cell);
  const centre = input.listing.closeupCentre;
  const cx = origin.x + (centre ? centre.col + 0.5 : source.grid.cols / 2) * cell * aspect;
  const cy = origin.y + (centre ? centre.row + 0.5 : source.grid.rows / 2) * cell;
  const x = Math.round(Math.min(Math.max(0, piece.width - width), Math.max(0, cx - width / 2)));
  const y = Math.round(Math.min(Math.max(0, piece.height - height), Math.max(0, cy - height / 2)));
  const shot = engine.renderRegion(cell, x, y, width, height);
  putPixels(job, shot.data, shot.width, shot.height, 0, 0);
  if (input.listing.caption) {
    const size = Math.round(0.019 * o), pad = Math.round(0.8 * size), tagH = Math.round(2 * size), margin = Math.round(0.035 * o);
    const text = input.t('shop.caption');
    const tagW = measureText(input.fonts, text, 'sans', size) + 2 * pad;
    ctx.save();
    ctx.fillStyle = css(bg.ground, 0.88);
    roundRect(ctx, margin, height - margin - tagH, tagW, tagH, tagH / 2);
    ctx.fill();
    ctx.restore();
    surface.text(text, margin + pad, height - margin - tagH / 2 + size / 3, 'sans', size, bg.ink);
  }
  return { downscaled: false, marked: false };
}
