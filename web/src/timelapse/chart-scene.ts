/**
 * The chart video's frames: the plan's units spread over reveal, fill and
 * hold frames, then the brand's card and the product's card. A frame
 * repaints only the squares that changed since the one before; going back
 * in time rebuilds the picture from the start.
 */
import type { Fabric, Gauge, PaletteEntry } from '../core';
import { FinishedLookRenderer } from '../render/finished/finished-look-renderer';
import { drawPicture, fillPolygons, makeBuffer, roundedRectPolygon, type PixelBuffer, type Rgb } from '../render/pixels';
import { flattenPath, type PathCommand, type Polygon } from '../render/svg-path';
import type { StoredJournal } from './journal';
import { plan, schedule, type Plan, type PlanChart, type PlanStep, type PlanUnit, type Speed } from './planner';

export type VideoShape = 'vertical' | 'square';
export type VideoLook = 'finished' | 'colors';
export type LogoVariant = 'black' | 'white' | 'color' | 'reversed';

export interface RgbaImage {
  width: number;
  height: number;
  data: Uint8ClampedArray;
}

export interface VideoOptions {
  shape: VideoShape;
  look?: VideoLook;
  speed: Speed;
  seconds: number;
  fps: number;
  holdSeconds: number;
  endCardSeconds: number;
  quilloraCardSeconds: number;
  importRevealSeconds?: number;
  quilloraLogos: Record<LogoVariant, RgbaImage> | null;
  brand: { businessName: string; logo: RgbaImage | null } | null;
  /** The caption text; "" for none. */
  previewLabel: string;
  bitrate: number;
  previewScale?: number;
}

/** What drawing text needs of a font (the print fonts fit). */
export interface SceneFont {
  readonly metrics: { unitsPerEm: number };
  glyphs(text: string): number[];
  advance(glyphId: number): number;
  outline(glyphId: number): PathCommand[];
  measure(text: string, size: number): number;
}

export interface SceneFonts {
  sans: SceneFont;
  sansBold: SceneFont;
}

export interface SceneChart extends PlanChart {
  craft?: string;
  fabric?: Fabric;
  gauge?: Gauge;
}

export const FRAME_SIZES: Record<VideoShape, { width: number; height: number }> = {
  vertical: { width: 1080, height: 1920 },
  square: { width: 1080, height: 1080 },
};
export const VIDEO_BACKGROUND: Rgb = { r: 236, g: 233, b: 227 };
const CAPTION_FILL: Rgb = { r: 250, g: 248, b: 244 };
const CAPTION_INK: Rgb = { r: 96, g: 90, b: 84 };
const NAME_INK: Rgb = { r: 28, g: 25, b: 22 };

const even = (x: number) => Math.max(2, 2 * Math.round(x / 2));

export function frameSize(shape: VideoShape, previewScale = 1): { width: number; height: number } {
  const s = FRAME_SIZES[shape];
  return { width: even(s.width * previewScale), height: even(s.height * previewScale) };
}

/** Draws text from (x, baseline y); answers its width. */
export function drawSceneText(buf: PixelBuffer, font: SceneFont, text: string, x: number, y: number, size: number, color: Rgb, opacity = 1): number {
  const s = size / (font.metrics.unitsPerEm || 1000);
  const polys: Polygon[] = [];
  let pen = 0;
  for (const id of font.glyphs(text)) {
    polys.push(...flattenPath(font.outline(id), [s, 0, 0, -s, x + pen * s, y]));
    pen += font.advance(id);
  }
  fillPolygons(buf, polys, color, opacity, 'nonzero');
  return pen * s;
}

/** Which product logo reads on a background of this colour. */
export function logoVariantFor(bg: Rgb): LogoVariant {
  const max = Math.max(bg.r, bg.g, bg.b), min = Math.min(bg.r, bg.g, bg.b);
  const lin = (v: number) => {
    const c = v / 255;
    return c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
  };
  const light = 0.2126 * lin(bg.r) + 0.7152 * lin(bg.g) + 0.0722 * lin(bg.b) >= 0.5;
  if ((max - min) / 255 > 0.18) return light ? 'black' : 'white';
  return light ? 'color' : 'reversed';
}

function fitImage(dst: PixelBuffer, img: RgbaImage, maxW: number, maxH: number, centreY: number): { bottom: number } {
  const f = Math.min(maxW / img.width, maxH / img.height);
  const w = img.width * f, h = img.height * f;
  const x = (dst.width - w) / 2, y = centreY - h / 2;
  drawPicture(dst, img, x, y, w, h);
  return { bottom: y + h };
}

/** a crossfaded into b by t (0: a, 1: b). */
export function blend(a: PixelBuffer, b: PixelBuffer, t: number): PixelBuffer {
  const out = makeBuffer(a.width, a.height);
  const d = out.data, x = a.data, y = b.data;
  for (let i = 0; i < d.length; i++) d[i] = x[i]! + (y[i]! - x[i]!) * t;
  return out;
}

export function copyOf(buf: PixelBuffer): PixelBuffer {
  return { width: buf.width, height: buf.height, data: buf.data.slice() };
}

/** The caption's rounded tag at the bottom left, drawn into buf; nothing without a label or a font. */
export function drawCaption(buf: PixelBuffer, label: string, fonts: SceneFonts | null): PixelBuffer {
  const font = fonts?.sans;
  if (!label || !font) return buf;
  const short = Math.min(buf.width, buf.height);
  const size = Math.round(0.028 * short);
  const pad = 0.7 * size, h = 1.9 * size, margin = Math.round(0.035 * short);
  const w = font.measure(label, size) + 2 * pad;
  const y = buf.height - margin - h;
  fillPolygons(buf, [roundedRectPolygon(margin, y, w, h, h / 2)], CAPTION_FILL, 0.9);
  drawSceneText(buf, font, label, margin + pad, y + h / 2 + 0.35 * size, size, CAPTION_INK);
  return buf;
}

/** The brand's card: its logo and business name, centred. */
export function drawEndCard(width: number, height: number, brand: VideoOptions['brand'], fonts: SceneFonts | null): PixelBuffer {
  const buf = makeBuffer(width, height, VIDEO_BACKGROUND);
  const name = brand?.businessName.trim() ?? '';
  const logo = brand?.logo ?? null;
  const short = Math.min(width, height);
  let baseline = height / 2;
  let size = Math.round(short * (logo ? 0.05 : 0.075));
  if (logo) {
    const { bottom } = fitImage(buf, logo, width / 2, height * (name ? 0.22 : 0.3), height / 2);
    baseline = bottom + 1.5 * size;
  }
  const font = fonts?.sansBold;
  if (name && font) {
    const wide = font.measure(name, size);
    if (wide > 0.84 * width) size *= (0.84 * width) / wide;
    const w = font.measure(name, size);
    drawSceneText(buf, font, name, (width - w) / 2, baseline, size, NAME_INK);
  }
  return buf;
}

/** The product's card: the logo variant that reads on the background, centred. */
export function drawProductCard(width: number, height: number, logos: VideoOptions['quilloraLogos']): PixelBuffer {
  const buf = makeBuffer(width, height, VIDEO_BACKGROUND);
  if (logos) fitImage(buf, logos[logoVariantFor(VIDEO_BACKGROUND)], width / 2, height * 0.28, height / 2);
  return buf;
}

/** Frames of the brand's card and the product's card, and the seconds of the cards shown. */
export function cardFrames(o: VideoOptions): { endCard: number; productCard: number; seconds: number } {
  const r = Math.max(1, o.fps);
  const branded = !!o.brand && (o.brand.businessName.trim() !== '' || o.brand.logo !== null);
  const endCard = branded ? Math.round(o.endCardSeconds * r) : 0;
  const productCard = o.quilloraLogos && o.quilloraCardSeconds > 0 ? Math.round(o.quilloraCardSeconds * r) : 0;
  return { endCard, productCard, seconds: (endCard > 0 ? o.endCardSeconds : 0) + (productCard > 0 ? o.quilloraCardSeconds : 0) };
}

/**
 * Frame j after the picture: the final picture crossfades into the brand's
 * card, then that card (or the picture) into the product's card.
 */
export function cardFrame(j: number, o: VideoOptions, cards: { endCard: number }, full: PixelBuffer, endCard: () => PixelBuffer, productCard: () => PixelBuffer): PixelBuffer {
  const fade = Math.max(1, Math.round(0.3 * o.fps));
  if (j < cards.endCard) {
    const card = endCard();
    return j < fade ? blend(full, card, (j + 1) / (fade + 1)) : copyOf(card);
  }
  j -= cards.endCard;
  const before = cards.endCard > 0 ? endCard() : full;
  const card = productCard();
  return j < fade ? blend(before, card, (j + 1) / (fade + 1)) : copyOf(card);
}

/** Columns c0..c1 and rows r0..r1 (ends excluded) of squares that changed; empty while c1 <= c0. */
interface Box {
  c0: number;
  r0: number;
  c1: number;
  r1: number;
}

interface Running {
  cols: number;
  rows: number;
  cellAspect: number;
  cells: Uint16Array;
  palette: Map<number, PaletteEntry>;
}

export interface SceneTimes {
  reveal: number;
  fade: number;
  fill: number;
  hold: number;
  endCard: number;
  productCard: number;
}

/** Frame counts of each part of a chart video. */
export function chartSceneTimes(p: Pick<Plan, 'lead' | 'leadGround'>, o: VideoOptions): SceneTimes {
  const r = Math.max(1, o.fps);
  const { endCard, productCard, seconds: cards } = cardFrames(o);
  const hold = Math.round(o.holdSeconds * r);
  let revealTime = p.lead.length > 0 ? (o.importRevealSeconds ?? 1.5) : 0;
  if (p.lead.length > 1) revealTime = Math.max(revealTime, Math.min(3, (o.seconds - o.holdSeconds - cards) / 2));
  const reveal = revealTime > 0 ? Math.max(1, Math.round(revealTime * r)) : 0;
  const fade = !p.leadGround ? 0 : p.lead.length > 1 ? Math.max(1, Math.round(0.35 * reveal)) : reveal;
  const fill = Math.max(1, Math.round(Math.max(1, o.seconds - o.holdSeconds - cards - reveal / r) * r));
  return { reveal, fade, fill, hold, endCard, productCard };
}

export class ChartScene {
  readonly width: number;
  readonly height: number;
  readonly frameCount: number;
  readonly seconds: number;
  readonly times: SceneTimes;
  readonly plan: Plan;
  private readonly units: PlanUnit[];
  private readonly fillSchedule: number[];
  private readonly margin: number;
  private running!: Running;
  private picture!: PixelBuffer;
  private shown = -1;
  private finished: FinishedLookRenderer | null = null;
  /** Stitches under 3 pixels: drawn from the renderer's reduced whole-piece picture. */
  private reduced = false;
  private cellPx = 0;
  private originX = 0;
  private originY = 0;
  private cellW = 0;
  private cellH = 0;
  private fullPicture: PixelBuffer | null = null;
  private endCardPicture: PixelBuffer | null = null;
  private productCardPicture: PixelBuffer | null = null;
  /** The first lead unit alone, for its fade-in. */
  private firstPicture: PixelBuffer | null = null;

  constructor(
    private readonly chart: SceneChart,
    journal: StoredJournal | null,
    private readonly options: VideoOptions,
    private readonly fonts: SceneFonts | null = null,
    /** The plan of this chart and journal when already made (it is only read, so scenes of other options share it). */
    planned: Plan | null = null,
  ) {
    const size = frameSize(options.shape, options.previewScale ?? 1);
    this.width = size.width;
    this.height = size.height;
    this.margin = Math.round(0.07 * Math.min(this.width, this.height));
    this.plan = planned ?? plan(chart, journal);
    this.units = [...this.plan.lead, ...this.plan.units];
    this.times = chartSceneTimes(this.plan, options);
    const t = this.times;
    this.fillSchedule = schedule(this.plan.units.map((u) => u.weight), t.fill, options.speed);
    this.frameCount = t.reveal + t.fill + t.hold + t.endCard + t.productCard;
    this.seconds = this.frameCount / Math.max(1, options.fps);
    this.reset();
  }

  /** How many units show complete at frame i. */
  unitsAt(i: number): number {
    const t = this.times;
    const lead = this.plan.lead.length;
    if (i < t.reveal) {
      if (i < t.fade) return 0;
      const span = t.reveal - t.fade;
      const p = t.fade > 0 ? (i - t.fade + 1) / span : span - 1 <= 1 ? 1 : i / (span - 1);
      return 1 + Math.round(Math.min(1, p) * (lead - 1));
    }
    const k = i - t.reveal;
    if (k < t.fill) return lead + this.fillSchedule[k]!;
    return this.units.length;
  }

  /** Frame i (clamped to the video) as an RGBA picture of width × height. */
  frame(index: number): PixelBuffer {
    const i = Math.min(this.frameCount - 1, Math.max(0, Math.floor(index)));
    const t = this.times;
    const cardsFrom = t.reveal + t.fill + t.hold;
    if (i < cardsFrom) {
      if (i < t.fade) {
        const first = this.firstUnitPicture();
        const bg = makeBuffer(this.width, this.height, VIDEO_BACKGROUND);
        return this.captioned(blend(bg, first, (i + 1) / t.fade));
      }
      this.showUnits(this.unitsAt(i));
      return this.captioned(copyOf(this.picture));
    }
    return cardFrame(i - cardsFrom, this.options, t, this.full(), () => this.endCard(), () => this.productCard());
  }

  // -------------------------------------------------------------------------
  // The picture as units apply

  private reset(): void {
    const start = this.plan.start;
    const cols = start?.cols ?? this.chart.grid.cols, rows = start?.rows ?? this.chart.grid.rows;
    this.running = {
      cols,
      rows,
      cellAspect: start?.cellAspect ?? this.chart.grid.cellAspect,
      cells: new Uint16Array(cols * rows),
      palette: new Map((start?.palette ?? []).map((e) => [e.key, e])),
    };
    this.shown = 0;
    this.layOut(true);
  }

  private showUnits(n: number): void {
    if (n < this.shown) this.reset();
    if (n === this.shown) return;
    const box: Box = { c0: Infinity, r0: Infinity, c1: -Infinity, r1: -Infinity };
    let relayout = false;
    for (let u = this.shown; u < n; u++) {
      for (const step of this.units[u]!.steps) if (this.apply(step, box)) relayout = true;
    }
    this.shown = n;
    if (relayout) this.layOut();
    else if (box.c1 > box.c0) this.paintSquares(box);
  }

  /** Applies a step to the running chart, widening `box` over the squares that changed; true when the picture must be laid out again. */
  private apply(step: PlanStep, box: Box): boolean {
    const r = this.running;
    if (step.kind === 'palette') {
      r.palette = new Map(step.palette.map((e) => [e.key, e]));
      return true;
    }
    if (step.kind === 'cells') {
      for (const [i, k] of step.changes) this.set(i, k, box);
      return false;
    }
    if (step.kind === 'packed') {
      const { squares, keys, length } = step.changes;
      for (let n = 0; n < length; n++) this.set(squares[n]!, keys[n]!, box);
      return false;
    }
    this.running = { cols: step.cols, rows: step.rows, cellAspect: step.cellAspect, cells: step.cells.slice(), palette: new Map(step.palette.map((e) => [e.key, e])) };
    return true;
  }

  private set(i: number, k: number, box: Box): void {
    const r = this.running;
    if (i < 0 || i >= r.cells.length || r.cells[i] === k) return;
    r.cells[i] = k;
    const row = (i / r.cols) | 0, col = i - row * r.cols;
    if (col < box.c0) box.c0 = col;
    if (row < box.r0) box.r0 = row;
    if (col + 1 > box.c1) box.c1 = col + 1;
    if (row + 1 > box.r1) box.r1 = row + 1;
  }

  /** Lays the picture out afresh; `blank` when every square is empty, which the colours leave as the background. */
  private layOut(blank = false): void {
    this.picture = makeBuffer(this.width, this.height, VIDEO_BACKGROUND);
    const r = this.running;
    const availW = this.width - 2 * this.margin, availH = this.height - 2 * this.margin;
    this.finished = null;
    this.reduced = false;
    if (r.cols === 0 || r.rows === 0) return;
    if ((this.options.look ?? 'finished') === 'finished' && this.layOutFinished(availW, availH)) {
      this.paintSquares({ c0: 0, r0: 0, c1: r.cols, r1: r.rows });
      return;
    }
    this.cellH = Math.min(availH / r.rows, availW / (r.cols * r.cellAspect));
    this.cellW = this.cellH * r.cellAspect;
    this.originX = (this.width - this.cellW * r.cols) / 2;
    this.originY = (this.height - this.cellH * r.rows) / 2;
    if (!blank) this.paintSquares({ c0: 0, r0: 0, c1: r.cols, r1: r.rows });
  }

  /**
   * The finished look at the largest cell size whose piece fits. Under 3
   * pixels a stitch, the stitches can't be painted one by one: the frames
   * then show the renderer's reduced picture of the whole piece, scaled.
   */
  private layOutFinished(availW: number, availH: number): boolean {
    const r = this.running;
    const source = {
      grid: { cols: r.cols, rows: r.rows, cellAspect: r.cellAspect },
      cells: r.cells,
      palette: [...r.palette.values()],
      ...(this.chart.craft ? { craft: this.chart.craft } : {}),
      ...(this.chart.fabric ? { fabric: this.chart.fabric } : {}),
      ...(this.chart.gauge ? { gauge: this.chart.gauge } : {}),
    };
    const renderer = new FinishedLookRenderer(source, { backdrop: VIDEO_BACKGROUND, minStitchPx: 3 });
    const at100 = renderer.pieceSize(100);
    let c = 100 * Math.min(availW / at100.width, availH / at100.height);
    for (let k = 0; k < 8; k++) {
      const s = renderer.pieceSize(c);
      if (s.width <= availW && s.height <= availH) break;
      c *= 0.99;
    }
    if (!(c > 0) || !Number.isFinite(c)) return false;
    const size = renderer.pieceSize(c);
    this.finished = renderer;
    this.reduced = c < 3;
    this.cellPx = c;
    this.originX = Math.round((this.width - size.width) / 2);
    this.originY = Math.round((this.height - size.height) / 2);
    return true;
  }

  private paintSquares(box: { c0: number; r0: number; c1: number; r1: number }): void {
    const r = this.running;
    if (this.finished) {
      const region = { col0: box.c0, row0: box.r0, col1: box.c1, row1: box.r1 };
      this.finished.invalidate(region);
      const d = this.finished.dirtyBox(region, this.cellPx);
      const w = d.x1 - d.x0, h = d.y1 - d.y0;
      if (w <= 0 || h <= 0) return;
      if (this.reduced) {
        this.paintReduced(d);
        return;
      }
      const part = this.finished.renderRegion(this.cellPx, d.x0, d.y0, w, h);
      drawPicture(this.picture, part, this.originX + d.x0, this.originY + d.y0, part.width, part.height);
      return;
    }
    const data = this.picture.data, W = this.width;
    const gap = this.cellH >= 8 && this.cellW >= 8 ? 1 : 0;
    for (let row = box.r0; row < box.r1; row++) {
      const y0 = Math.round(this.originY + row * this.cellH);
      const y1 = Math.max(y0 + 1, Math.round(this.originY + (row + 1) * this.cellH) - gap);
      for (let col = box.c0; col < box.c1; col++) {
        const x0 = Math.round(this.originX + col * this.cellW);
        const x1 = Math.max(x0 + 1, Math.round(this.originX + (col + 1) * this.cellW) - gap);
        const k = r.cells[row * r.cols + col]!;
        const c = (k !== 0 && r.palette.get(k)?.rgb) || VIDEO_BACKGROUND;
        for (let y = Math.max(0, y0); y < Math.min(this.height, y1); y++) {
          let p = (y * W + Math.max(0, x0)) * 4;
          for (let x = Math.max(0, x0); x < Math.min(W, x1); x++, p += 4) {
            data[p] = c.r;
            data[p + 1] = c.g;
            data[p + 2] = c.b;
            data[p + 3] = 255;
          }
        }
      }
    }
  }

  /**
   * Repaints a box of the piece (pixels at the video's stitch size) from the
   * reduced picture, brought up to date first: each frame pixel is sampled
   * bilinearly from the level just above the stitch size.
   */
  private paintReduced(d: { x0: number; y0: number; x1: number; y1: number }): void {
    const mip = this.finished!.mip(this.cellPx);
    if (!mip) return;
    const k = this.cellPx / mip.cellPx;
    const origin = this.finished!.pieceOrigin(this.cellPx);
    const img = mip.image, src = img.data, iw = img.width, ih = img.height;
    const dst = this.picture.data, W = this.width;
    const bx = this.originX + origin.x, by = this.originY + origin.y;
    const x0 = Math.max(0, this.originX + d.x0), x1 = Math.min(W, this.originX + d.x1);
    const y0 = Math.max(0, this.originY + d.y0), y1 = Math.min(this.height, this.originY + d.y1);
    for (let y = y0; y < y1; y++) {
      const my = Math.min(ih - 1, Math.max(0, (y + 0.5 - by) / k + mip.originY - 0.5));
      const j0 = Math.floor(my), j1 = Math.min(ih - 1, j0 + 1), fy = my - j0;
      for (let x = x0; x < x1; x++) {
        const mx = Math.min(iw - 1, Math.max(0, (x + 0.5 - bx) / k + mip.originX - 0.5));
        const i0 = Math.floor(mx), i1 = Math.min(iw - 1, i0 + 1), fx = mx - i0;
        const a = (j0 * iw + i0) * 4, b = (j0 * iw + i1) * 4, c = (j1 * iw + i0) * 4, e = (j1 * iw + i1) * 4;
        const wa = (1 - fx) * (1 - fy), wb = fx * (1 - fy), wc = (1 - fx) * fy, we = fx * fy;
        const o = (y * W + x) * 4;
        // The reduced picture is painted on the video's background, opaque.
        for (let ch = 0; ch < 3; ch++) dst[o + ch] = src[a + ch]! * wa + src[b + ch]! * wb + src[c + ch]! * wc + src[e + ch]! * we;
        dst[o + 3] = 255;
      }
    }
  }

  // -------------------------------------------------------------------------
  // Pictures drawn once

  private firstUnitPicture(): PixelBuffer {
    if (!this.firstPicture) {
      this.showUnits(1);
      this.firstPicture = copyOf(this.picture);
    }
    return this.firstPicture;
  }

  private full(): PixelBuffer {
    if (!this.fullPicture) {
      this.showUnits(this.units.length);
      this.fullPicture = this.captioned(copyOf(this.picture));
    }
    return this.fullPicture;
  }

  private captioned(buf: PixelBuffer): PixelBuffer {
    return drawCaption(buf, this.options.previewLabel, this.fonts);
  }

  private endCard(): PixelBuffer {
    return (this.endCardPicture ??= drawEndCard(this.width, this.height, this.options.brand, this.fonts));
  }

  private productCard(): PixelBuffer {
    return (this.productCardPicture ??= drawProductCard(this.width, this.height, this.options.quilloraLogos));
  }
}
