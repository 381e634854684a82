/**
 * The finished look: a chart painted as the made piece, cached in 256 px
 * tiles per square size and in one mip picture of the whole piece.
 */
import { copyBuffer, hash32, makeBuffer, seededRandom, type PixelBuffer, type Rgb } from '../pixels';
import type { RenderSource } from '../types';
import { LOOKS, maskFamily } from './looks';
import { MaskCache, renderMask, sharedMasks, stitchMask, stitchSeed, type StitchMask } from './masks';
import {
  BORDER_VARIANTS, CARRIED_VARIANTS, STAMP_SQUARES, TASSEL_VARIANTS, dominantKey, paintPiece, stampable, yarnSizeOf,
  type ScaleSprites, type StampTexture,
} from './paint-piece';
import {
  fringeOnSides, isPresented, pieceLayout, pieceMarginCells as marginCells, resolveOptions,
  type FinishedOptions, type Margins, type PieceLayout, type ResolvedOptions,
} from './piece-geometry';
import { makeSprite, spriteBytes, type Sprite } from './sprites';
import { borderStitch, carriedStrand, fringeTassel, turnTubes, type Side } from './stitch-models';

export const TILE_PX = 256;
export const MIP_TARGET_PIXELS = 4_000_000;
export const MIP_BAND_ROWS = 48;
export const MIP_LOG_ENTRIES = 256;
export const MIP_MERGE_ABOVE = 48;
const MAX_SCALES = 3;
/** The largest square and area painted: beyond them a caller has made a mistake, not a picture. */
export const MAX_CELL_PX = 256;
const MAX_AREA_PIXELS = 67_108_864;
const SIDES: readonly Side[] = ['top', 'bottom', 'left', 'right'];

/** A box of squares, end exclusive. */
export interface SquareRegion { col0: number; row0: number; col1: number; row1: number }
export interface PixelBox { x0: number; y0: number; x1: number; y1: number }
export type StopTest = () => boolean;

export interface MipPicture {
  image: PixelBuffer;
  level: number;
  cellPx: number;
  originX: number;
  originY: number;
  version: number;
  complete: boolean;
}

export interface ExportOptions { cellPx?: number; maxPixels?: number; maxSide?: number; background?: 'transparent' | 'backdrop' }
export interface ExportResult { image: PixelBuffer; cellPx: number; downscaled: boolean }

interface Scale {
  c: number;
  layout: PieceLayout;
  masks: Map<string, StitchMask>;
  sprites: Map<string, Sprite>;
  spriteBytes: number;
  jobs: (() => void)[] | null;
  reach: number;
}

interface TileEntry { buf: PixelBuffer; dirty: PixelBox[]; c: number; x: number; y: number }

interface MipState {
  c: number;
  layout: PieceLayout;
  levels: PixelBuffer[];
  nextBand: number;
  complete: boolean;
  version: number;
  log: { version: number; box: PixelBox }[];
  pending: PixelBox[];
  /** Each colour's texture for fast stamping, when the look allows it. */
  stamps: Map<number, StampTexture> | null;
}

const rgbKey = (c: Rgb) => ((Math.round(c.r) & 255) << 16) | ((Math.round(c.g) & 255) << 8) | (Math.round(c.b) & 255);
const bufBytes = (b: PixelBuffer) => b.data.length;

/** The same squares, craft, size, aspect, offset, row stitch and fabric: only the palette may differ. */
export function sameChartShape(a: RenderSource, b: RenderSource): boolean {
  return a.cells === b.cells && a.craft === b.craft && a.grid.cols === b.grid.cols && a.grid.rows === b.grid.rows
    && a.grid.cellAspect === b.grid.cellAspect && a.grid.offset === b.grid.offset
    && a.instructions?.rowStitch === b.instructions?.rowStitch && a.fabric?.color === b.fabric?.color;
}

export class FinishedLookRenderer {
  private src: RenderSource;
  private readonly options: FinishedOptions;
  private o: ResolvedOptions;
  private readonly maskCache: MaskCache;
  private readonly scales = new Map<number, Scale>();
  private readonly tiles = new Map<string, TileEntry>();
  private tileBytes = 0;
  private mipState: MipState | null = null;
  private dominant = 0;
  /** Whether any square is stitched, worked out when next painted. */
  private stitched: boolean | null = null;

  constructor(source: RenderSource, options: FinishedOptions = {}, masks: MaskCache = sharedMasks) {
    this.src = source;
    this.options = options;
    this.o = resolveOptions(source, options);
    this.maskCache = masks;
    this.dominant = this.o.look === 'filet' ? dominantKey(source.cells) : 0;
  }

  get source(): RenderSource { return this.src; }
  get presented(): boolean { return isPresented(this.o); }
  get resolved(): Readonly<ResolvedOptions> { return this.o; }

  /** A new chart: caches stay when only the palette changed. */
  setSource(source: RenderSource): void {
    const keep = sameChartShape(this.src, source);
    const paletteOnly = keep && this.src.palette !== source.palette;
    this.src = source;
    if (keep) {
      if (paletteOnly) this.invalidatePalette();
      return;
    }
    this.o = resolveOptions(source, this.options);
    this.stitched = null;
    this.scales.clear();
    this.dropTiles();
    this.mipState = null;
    this.dominant = this.o.look === 'filet' ? dominantKey(source.cells) : 0;
  }

  /** Squares changed in place: repaint their boxes (everything when no region is given). */
  invalidate(region?: SquareRegion): void {
    if (this.stitched !== null) {
      // The first stitch, or the last one gone, brings or takes the piece's shadow everywhere.
      const now = this.src.cells.some((k) => k !== 0);
      if (now !== this.stitched) region = undefined;
      this.stitched = now;
    }
    if (this.o.look === 'filet') {
      const next = dominantKey(this.src.cells);
      if (next !== this.dominant) {
        // Every open square takes the dominant colour.
        this.dominant = next;
        region = undefined;
      }
    }
    for (const t of this.tiles.values()) {
      const box = this.dirtyBox(region, t.c);
      const clipped = clip({ x0: box.x0 - t.x, y0: box.y0 - t.y, x1: box.x1 - t.x, y1: box.y1 - t.y }, t.buf.width, t.buf.height);
      if (clipped) t.dirty.push(clipped);
    }
    const mip = this.mipState;
    if (mip) {
      const box = clip(this.dirtyBox(region, mip.c), mip.layout.width, mip.layout.height);
      if (box) {
        mip.pending.push(box);
        if (mip.pending.length > MIP_MERGE_ABOVE) mip.pending = [mip.pending.reduce(union)];
      }
    }
  }

  invalidatePalette(): void {
    for (const s of this.scales.values()) { s.sprites.clear(); s.spriteBytes = 0; }
    this.mipState?.stamps?.clear();
    this.dropTiles();
    if (this.o.look === 'filet') this.dominant = dominantKey(this.src.cells);
    if (this.mipState) this.invalidate();
  }

  /** The pixel box a change of `region` can reach at square height c. */
  dirtyBox(region: SquareRegion | undefined, c: number): PixelBox {
    const l = this.layoutAt(c);
    if (!region) return { x0: 0, y0: 0, x1: l.width, y1: l.height };
    const g = 2 + (this.o.drape ? 1 : 0);
    const carried = this.src.craft === 'tapestry' && this.o.look === 'rowModel' ? 7 : 0;
    const gx = g + (this.o.turned ? 0 : carried), gy = g + (this.o.turned ? carried : 0);
    let x0 = l.chartX + (region.col0 - gx) * l.cellW, x1 = l.chartX + (region.col1 + gx) * l.cellW;
    let y0 = l.chartY + (region.row0 - gy) * l.cellH, y1 = l.chartY + (region.row1 + gy) * l.cellH;
    if (this.o.edge.kind === 'fringe') {
      // A fringe takes its colour from the row's end square: a change there reaches the piece's edge.
      const { cols, rows } = this.src.grid;
      if (fringeOnSides(this.src)) {
        if (region.col0 <= 0) x0 = 0;
        if (region.col1 >= cols) x1 = l.width;
      } else {
        if (region.row0 <= 0) y0 = 0;
        if (region.row1 >= rows) y1 = l.height;
      }
    }
    return { x0: Math.floor(x0), y0: Math.floor(y0), x1: Math.ceil(x1), y1: Math.ceil(y1) };
  }

  pieceSize(cellPx: number): { width: number; height: number } {
    const l = this.layoutAt(cellPx);
    return { width: l.width, height: l.height };
  }

  pieceOrigin(cellPx: number): { x: number; y: number } {
    const l = this.layoutAt(cellPx);
    return { x: l.chartX, y: l.chartY };
  }

  pieceMarginCells(): Margins { return marginCells(this.src, this.options); }

  /** The square size the whole-piece picture is painted at: about four million pixels at most. */
  mipCellPx(): number {
    const unit = pieceLayout(this.src, this.o, 1);
    const a = this.aspect();
    const areaSquares = Math.max(1e-6, ((unit.width) * (unit.height)));
    return Math.max(1, Math.min(Math.max(9, this.o.minStitchPx / Math.min(1, a)), Math.sqrt(MIP_TARGET_PIXELS / areaSquares)));
  }

  /** Squares smaller than this are drawn from the mip picture. */
  mipBelowPx(): number { return Math.min(this.o.minStitchPx / Math.min(1, this.aspect()), this.mipCellPx()); }

  memoryBytes(): number {
    let bytes = this.tileBytes + this.mipBytes();
    for (const s of this.scales.values()) {
      bytes += s.spriteBytes;
      for (const m of s.masks.values()) bytes += m.width * m.height * 13;
    }
    return bytes;
  }

  /** Builds the masks of one square size a job at a time; true when all are built. */
  prepare(cellPx: number, stop: StopTest = () => false): boolean {
    const s = this.scale(cellPx);
    if (!s.jobs) return true;
    let first = true;
    while (s.jobs.length > 0) {
      if (!first && stop()) return false;
      first = false;
      s.jobs.shift()!();
    }
    s.jobs = null;
    s.reach = this.measureReach(s);
    return true;
  }

  hasTile(cellPx: number, tx: number, ty: number, size = TILE_PX): boolean { return this.tiles.has(tileKey(cellPx, tx, ty, size)); }
  tileIsDirty(cellPx: number, tx: number, ty: number, size = TILE_PX): boolean {
    const t = this.tiles.get(tileKey(cellPx, tx, ty, size));
    return !!t && t.dirty.length > 0;
  }

  /** The tile at (tx, ty) of the piece at that square size, painted or repainted as needed. */
  tile(cellPx: number, tx: number, ty: number, size = TILE_PX): PixelBuffer {
    const key = tileKey(cellPx, tx, ty, size);
    const hit = this.tiles.get(key);
    if (hit) {
      this.tiles.delete(key);
      this.tiles.set(key, hit);
      if (hit.dirty.length) {
        for (const b of mergeBoxes(hit.dirty)) copyBuffer(hit.buf, this.paint(cellPx, hit.x + b.x0, hit.y + b.y0, b.x1 - b.x0, b.y1 - b.y0), b.x0, b.y0);
        hit.dirty = [];
      }
      return hit.buf;
    }
    const l = this.layoutAt(cellPx);
    const x = tx * size, y = ty * size;
    const w = Math.max(1, Math.min(size, l.width - x)), h = Math.max(1, Math.min(size, l.height - y));
    const buf = this.paint(cellPx, x, y, w, h);
    this.tiles.set(key, { buf, dirty: [], c: cellPx, x, y });
    this.tileBytes += bufBytes(buf);
    this.trimTiles(key);
    return buf;
  }

  hasMip(): boolean { return !!this.mipState?.complete; }

  /**
   * The whole piece at the mip square size (or a halved level nearest above
   * `cellPx`), painted in bands while `stop` allows; null until complete
   * unless an incomplete picture is allowed.
   */
  mip(cellPx: number, stop: StopTest = () => false, allowIncomplete = false): MipPicture | null {
    const mc = this.mipCellPx();
    let m = this.mipState;
    if (!m || m.c !== mc) {
      const layout = this.layoutAt(mc);
      m = this.mipState = {
        c: mc, layout, levels: [makeBuffer(layout.width, layout.height, this.o.backdrop)], nextBand: 0, complete: false, version: 0, log: [], pending: [],
        stamps: stampable(this.src, this.o) ? new Map() : null,
      };
    }
    let worked = false;
    const mayWork = () => !worked || !stop();
    if (!this.prepare(mc, stop)) return allowIncomplete ? this.mipPicture(m, cellPx) : null;
    const base = m.levels[0];
    while (!m.complete && mayWork()) {
      const y = m.nextBand * MIP_BAND_ROWS;
      const h = Math.min(MIP_BAND_ROWS, base.height - y);
      copyBuffer(base, this.paint(mc, 0, y, base.width, h, false, m.stamps), 0, y);
      worked = true;
      m.nextBand++;
      if (m.nextBand * MIP_BAND_ROWS >= base.height) {
        m.complete = true;
        this.rebuildLevels(m, [{ x0: 0, y0: 0, x1: base.width, y1: base.height }]);
        this.logChange(m, { x0: 0, y0: 0, x1: base.width, y1: base.height });
      }
    }
    if (m.complete && m.pending.length && mayWork()) {
      const boxes = m.pending;
      m.pending = [];
      for (const b of boxes) {
        copyBuffer(base, this.paint(mc, b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0, false, m.stamps), b.x0, b.y0);
        this.logChange(m, b);
      }
      this.rebuildLevels(m, boxes);
    }
    if (!m.complete && !allowIncomplete) return null;
    return this.mipPicture(m, cellPx);
  }

  /** Boxes of the mip picture (level 0 pixels) changed since `version`; null when the log no longer reaches back. */
  mipChangesSince(version: number): PixelBox[] | null {
    const m = this.mipState;
    if (!m) return null;
    if (version >= m.version) return [];
    if (m.log.length === 0 || m.log[0].version > version + 1) return null;
    return m.log.filter((e) => e.version > version).map((e) => e.box);
  }

  /** The piece's pixels in a box, on the backdrop. */
  renderRegion(cellPx: number, x: number, y: number, w: number, h: number): PixelBuffer {
    return this.paint(cellPx, x, y, w, h);
  }

  /** The whole piece as one picture, scaled down under the caps when it would be larger. */
  export(opts: ExportOptions = {}): ExportResult {
    const asked = Math.max(0.5, Number.isFinite(opts.cellPx) ? (opts.cellPx as number) : 12);
    let cellPx = Math.min(asked, MAX_CELL_PX);
    const maxPixels = opts.maxPixels ?? 16_777_216, maxSide = opts.maxSide ?? 16_384;
    const sizeAt = (c: number) => pieceLayout(this.src, this.o, c);
    let { width, height } = sizeAt(cellPx);
    let downscaled = cellPx < asked;
    if (width * height > maxPixels || width > maxSide || height > maxSide) {
      const f = Math.min(Math.sqrt(maxPixels / (width * height)), maxSide / width, maxSide / height) * 0.995;
      cellPx *= f;
      downscaled = true;
      // Rounded margins can still leave a pixel over: shrink until it fits.
      for (let i = 0; i < 8; i++) {
        ({ width, height } = sizeAt(cellPx));
        if (width * height <= maxPixels && width <= maxSide && height <= maxSide) break;
        cellPx *= 0.995;
      }
    }
    this.prepare(cellPx);
    const image = this.paint(cellPx, 0, 0, width, height, opts.background === 'transparent');
    return { image, cellPx, downscaled };
  }

  // -------------------------------------------------------------------------

  private aspect(): number { return this.src.grid.cellAspect > 0 ? this.src.grid.cellAspect : 1; }

  private layoutAt(c: number): PieceLayout {
    if (!(c > 0 && c <= MAX_CELL_PX)) throw new RangeError(`a square of ${c} px is outside the finished look's sizes`);
    return this.scales.get(c)?.layout ?? pieceLayout(this.src, this.o, c);
  }

  private paint(c: number, x: number, y: number, w: number, h: number, transparent = false, stamps: Map<number, StampTexture> | null = null): PixelBuffer {
    if (![x, y, w, h].every(Number.isFinite) || w < 0 || h < 0 || w * h > MAX_AREA_PIXELS) throw new RangeError(`cannot paint a ${w} × ${h} area of the finished look`);
    const s = this.scale(c);
    if (s.jobs) this.prepare(c);
    const sprites = this.spritesOf(s);
    return paintPiece({
      source: this.src, o: this.o, layout: s.layout, sprites, dominantKey: this.dominant, transparent, bare: !this.anyStitched(),
      stamps: stamps ? (key) => this.stampTexture(stamps, s, sprites, key) : undefined,
    }, x, y, w, h);
  }

  private anyStitched(): boolean {
    if (this.stitched === null) this.stitched = this.src.cells.some((k) => k !== 0);
    return this.stitched;
  }

  /** A colour's 10 × 10-square texture, painted once with its own seed. */
  private stampTexture(stamps: Map<number, StampTexture>, s: Scale, sprites: ScaleSprites, key: number): StampTexture {
    let t = stamps.get(key);
    if (t) return t;
    const entry = this.src.palette.find((e) => e.key === key);
    const source: RenderSource = {
      ...this.src, grid: { cols: STAMP_SQUARES, rows: STAMP_SQUARES, cellAspect: this.src.grid.cellAspect },
      cells: new Uint16Array(STAMP_SQUARES * STAMP_SQUARES).fill(key), palette: entry ? [entry] : [],
    };
    const o = { ...this.o, seed: hash32(this.o.seed, key, 60), padCells: 0, edge: { kind: 'plain' as const }, drape: false };
    const layout = pieceLayout(source, o, s.c);
    t = { source, layout, buf: paintPiece({ source, o, layout, sprites, dominantKey: 0, transparent: true }, 0, 0, layout.width, layout.height) };
    stamps.set(key, t);
    return t;
  }

  private scale(c: number): Scale {
    if (!(c > 0 && c <= MAX_CELL_PX)) throw new RangeError(`a square of ${c} px is outside the finished look's sizes`);
    const hit = this.scales.get(c);
    if (hit) {
      this.scales.delete(c);
      this.scales.set(c, hit);
      return hit;
    }
    const s: Scale = { c, layout: pieceLayout(this.src, this.o, c), masks: new Map(), sprites: new Map(), spriteBytes: 0, jobs: [], reach: 1 };
    const look = LOOKS[this.o.look];
    for (let v = 0; v < look.variants; v++) for (let or = 0; or < look.orientations; or++) s.jobs!.push(() => { this.stitchMaskOf(s, v, or); });
    if (this.o.edge.kind === 'border') for (const side of SIDES) for (let v = 0; v < BORDER_VARIANTS; v++) s.jobs!.push(() => { this.edgeMask(s, 'border', side, v); });
    if (this.o.edge.kind === 'fringe') for (const side of SIDES) for (let v = 0; v < TASSEL_VARIANTS; v++) s.jobs!.push(() => { this.edgeMask(s, 'fringe', side, v); });
    if (this.src.craft === 'tapestry' && this.o.look === 'rowModel') for (let v = 0; v < CARRIED_VARIANTS; v++) s.jobs!.push(() => { this.edgeMask(s, 'carried', 'top', v); });
    this.scales.set(c, s);
    while (this.scales.size > MAX_SCALES) {
      const oldest = this.scales.keys().next().value as number;
      this.scales.delete(oldest);
    }
    return s;
  }

  private stitchMaskOf(s: Scale, variant: number, orientation: number): StitchMask {
    const key = `s${variant}|${orientation}`;
    let m = s.masks.get(key);
    if (!m) {
      m = stitchMask({
        look: this.o.look, family: maskFamily(this.o.look, this.o.stitch, this.o.turned), cellW: s.layout.cellW, cellH: s.c,
        variant, orientation, seed: this.o.seed, stitch: this.o.stitch, turned: this.o.turned,
      }, this.maskCache);
      s.masks.set(key, m);
    }
    return m;
  }

  private edgeMask(s: Scale, kind: 'border' | 'fringe' | 'carried', side: Side, variant: number): StitchMask {
    const key = `${kind}|${side}|${variant}`;
    let m = s.masks.get(key);
    if (m) return m;
    const l = s.layout, ys = yarnSizeOf(l);
    const cacheKey = `${this.o.seed}|${kind}|${side}|${variant}|${l.cellW.toFixed(3)}x${s.c.toFixed(3)}|${this.o.edge.kind === 'fringe' ? this.o.edge.length : ''}`;
    m = this.maskCache.get(cacheKey, () => {
      const rnd = seededRandom(stitchSeed(this.o.seed, 100 + SIDES.indexOf(side) + (kind === 'fringe' ? 10 : kind === 'carried' ? 20 : 0), variant, 0));
      if (kind === 'border') return renderMask(borderStitch(side, 1.125 * ys, ys, rnd), ys);
      if (kind === 'carried') {
        const tube = this.o.turned
          ? turnTubes([carriedStrand(l.cellH, l.cellW, rnd)], this.o.turned, l.cellH, l.cellW)
          : [carriedStrand(l.cellW, l.cellH, rnd)];
        return renderMask(tube, Math.min(l.cellW, l.cellH));
      }
      const length = (this.o.edge.kind === 'fringe' && this.o.edge.length === 'long' ? 9 : 5) * ys;
      return renderMask(fringeTassel(side, ys, l.cellW, length, rnd), ys);
    });
    s.masks.set(key, m);
    return m;
  }

  private spritesOf(s: Scale): ScaleSprites {
    const sprite = (key: string, mask: () => StitchMask, colour: Rgb, tint: number): Sprite => {
      const k = `${key}|${rgbKey(colour)}|${tint}`;
      let sp = s.sprites.get(k);
      if (!sp) {
        sp = makeSprite(mask(), colour, tint);
        s.sprites.set(k, sp);
        s.spriteBytes += spriteBytes(sp);
      }
      return sp;
    };
    return {
      reach: s.reach,
      stitch: (v, or, colour, tint) => sprite(`s${v}|${or}`, () => this.stitchMaskOf(s, v, or), colour, tint),
      carried: (v, colour) => sprite(`c${v}`, () => this.edgeMask(s, 'carried', 'top', v % CARRIED_VARIANTS), colour, 1),
      border: (side, v, colour, tint) => sprite(`b${side}${v}`, () => this.edgeMask(s, 'border', side, v), colour, tint),
      tassel: (side, v, colour) => sprite(`f${side}${v}`, () => this.edgeMask(s, 'fringe', side, v), colour, 1),
    };
  }

  /** How far, in squares, the stitch masks stick out of their square. */
  private measureReach(s: Scale): number {
    let reach = 0;
    for (const [key, m] of s.masks) {
      if (!key.startsWith('s') || m.width === 0) continue;
      reach = Math.max(reach, -m.offsetX / s.layout.cellW, -m.offsetY / s.c, (m.offsetX + m.width) / s.layout.cellW - 1, (m.offsetY + m.height) / s.c - 1);
    }
    return Math.ceil(reach);
  }

  private dropTiles(): void {
    this.tiles.clear();
    this.tileBytes = 0;
  }

  private mipBytes(): number {
    const m = this.mipState;
    if (!m) return 0;
    let bytes = m.levels.reduce((n, b) => n + bufBytes(b), 0);
    for (const t of m.stamps?.values() ?? []) bytes += bufBytes(t.buf);
    return bytes;
  }

  private trimTiles(keep: string): void {
    const budget = this.o.tileCacheBytes - this.mipBytes();
    for (const [k, t] of this.tiles) {
      if (this.tileBytes <= budget) break;
      if (k === keep) continue;
      this.tiles.delete(k);
      this.tileBytes -= bufBytes(t.buf);
    }
  }

  private logChange(m: MipState, box: PixelBox): void {
    m.version++;
    m.log.push({ version: m.version, box });
    if (m.log.length > MIP_LOG_ENTRIES) m.log.shift();
  }

  private mipPicture(m: MipState, cellPx: number): MipPicture {
    let level = 0;
    while (level + 1 < m.levels.length && m.c / 2 ** (level + 1) >= cellPx) level++;
    const f = 2 ** level;
    return { image: m.levels[level], level, cellPx: m.c / f, originX: m.layout.chartX / f, originY: m.layout.chartY / f, version: m.version, complete: m.complete };
  }

  /** Halved levels by alpha-weighted 2 × 2 averaging, redone only inside the changed boxes. */
  private rebuildLevels(m: MipState, boxes: PixelBox[]): void {
    let prev = m.levels[0];
    let level = 1;
    let changed = boxes;
    while (prev.width > 1 || prev.height > 1) {
      const w = Math.max(1, Math.ceil(prev.width / 2)), h = Math.max(1, Math.ceil(prev.height / 2));
      let next = m.levels[level];
      const fresh = !next || next.width !== w || next.height !== h;
      if (fresh) { next = makeBuffer(w, h); m.levels[level] = next; }
      const half = fresh ? [{ x0: 0, y0: 0, x1: w, y1: h }] : changed.map((b) => ({ x0: Math.floor(b.x0 / 2), y0: Math.floor(b.y0 / 2), x1: Math.min(w, Math.ceil(b.x1 / 2)), y1: Math.min(h, Math.ceil(b.y1 / 2)) }));
      for (const b of half) halve(prev, next, b);
      changed = half;
      prev = next;
      level++;
      if (w * h < 64) break;
    }
    m.levels.length = level;
  }
}

/** The piece's margins round the chart, in squares, without keeping an engine. */
export function pieceMarginCells(source: RenderSource, options: FinishedOptions = {}): Margins {
  return marginCells(source, options);
}

const tileKey = (c: number, tx: number, ty: number, size: number) => `${c}|${size}|${tx}|${ty}`;

function clip(b: PixelBox, w: number, h: number): PixelBox | null {
  const x0 = Math.max(0, b.x0), y0 = Math.max(0, b.y0), x1 = Math.min(w, b.x1), y1 = Math.min(h, b.y1);
  return x1 > x0 && y1 > y0 ? { x0, y0, x1, y1 } : null;
}

const union = (a: PixelBox, b: PixelBox): PixelBox => ({ x0: Math.min(a.x0, b.x0), y0: Math.min(a.y0, b.y0), x1: Math.max(a.x1, b.x1), y1: Math.max(a.y1, b.y1) });

function mergeBoxes(boxes: PixelBox[]): PixelBox[] {
  return boxes.length > 8 ? [boxes.reduce(union)] : boxes;
}

function halve(src: PixelBuffer, dst: PixelBuffer, b: PixelBox): void {
  const s = src.data, d = dst.data;
  for (let y = b.y0; y < b.y1; y++) {
    for (let x = b.x0; x < b.x1; x++) {
      let r = 0, g = 0, bl = 0, a = 0, n = 0;
      for (let j = 0; j < 2; j++) for (let i = 0; i < 2; i++) {
        const sx = 2 * x + i, sy = 2 * y + j;
        if (sx >= src.width || sy >= src.height) continue;
        const o = (sy * src.width + sx) * 4, al = s[o + 3];
        r += s[o] * al; g += s[o + 1] * al; bl += s[o + 2] * al; a += al; n++;
      }
      const o = (y * dst.width + x) * 4;
      if (a > 0) { d[o] = r / a; d[o + 1] = g / a; d[o + 2] = bl / a; }
      d[o + 3] = n ? a / n : 0;
    }
  }
}

