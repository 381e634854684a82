/**
 * The one square painter: paints a block of squares into a canvas at given
 * lattice positions, for live tiles, staggered grids, tile repairs and exports.
 */
import { contrastRatio, cssHex } from './color';
import type { ColorSlot, ColorTable } from './color-table';
import { parity } from './geometry';
import { SPRITE_MAX, type SpriteAtlas } from './sprite-atlas';
import { paintStitch, stitchStyleFor, type StitchStyle } from './stitch-styles';
import type { Ctx2D, DisplayMode, GridOffset, PathFactory, RenderSource, Rgb, SymbolProviderLike } from './types';

export type Base = 'none' | 'blocks' | 'virtual';

export function modeHasSymbols(mode: DisplayMode): boolean { return mode !== 'blocks' && mode !== 'virtual'; }

/** Symbols show when the mode has them and the smaller square side reaches the minimum. */
export function symbolsShown(mode: DisplayMode, cellCssW: number, cellCssH: number, minSymbolCellPx: number): boolean {
  return modeHasSymbols(mode) && Math.min(cellCssW, cellCssH) >= minSymbolCellPx;
}

export function baseOf(mode: DisplayMode, showSymbols: boolean): Base {
  switch (mode) {
    case 'symbols': case 'coloredSymbols': return showSymbols ? 'none' : 'blocks';
    case 'virtual': case 'virtualSymbols': return 'virtual';
    default: return 'blocks';
  }
}

/** Cached Path2D objects built once per symbol id from the provider. */
export class SymbolPaths {
  private readonly cache = new Map<string, Path2D | null>();
  constructor(private provider: SymbolProviderLike | null, private readonly pathFactory: PathFactory | null) {}
  setProvider(p: SymbolProviderLike | null): void { this.provider = p; this.cache.clear(); this.texts.clear(); }
  private readonly texts = new Map<string, string | null>();
  /** The drawing's path text, or null without one. */
  text(id: string | undefined): string | null {
    if (!id || !this.provider) return null;
    if (this.texts.has(id)) return this.texts.get(id)!;
    let d: string | null = null;
    try { const got = this.provider.getPath(id); d = got && typeof got.d === 'string' && got.d.trim() ? got.d : null; } catch { d = null; }
    this.texts.set(id, d);
    return d;
  }
  get(id: string | undefined): Path2D | null {
    if (!id || !this.provider || !this.pathFactory) return null;
    if (this.cache.has(id)) return this.cache.get(id)!;
    let path: Path2D | null = null;
    try {
      const got = this.provider.getPath(id);
      if (got && typeof got.d === 'string' && got.d.trim()) path = this.pathFactory(got.d);
    } catch { path = null; }
    this.cache.set(id, path);
    return path;
  }
}

export interface NoStitchPaint {
  showUnder: boolean;
  fill: string | null;
  wash: string | null;
  hatch: string | null;
  edge: string | null;
  edgeScale: number;
}

export interface PaintJob {
  ctx: Ctx2D;
  source: RenderSource;
  table: ColorTable;
  mode: DisplayMode;
  showSymbols: boolean;
  /** Symbols alone over a picture already drawn (the finished look). */
  noBase?: boolean;
  /** Ink of symbols in the `symbols` mode and of outlines (contrasts the backdrop). */
  symbolInk: Rgb;
  backdrop: Rgb;
  /** Squares to paint, end-exclusive. */
  col0: number; row0: number; col1: number; row1: number;
  /** Device x of lattice step k, y of step k, in the target canvas. */
  xAt: (k: number) => number;
  yAt: (k: number) => number;
  offset: GridOffset | null;
  symbols: SymbolPaths;
  atlas: SpriteAtlas | null;
  fontFamily: string;
  noStitch: NoStitchPaint | null;
  /** Phase origin (device px) of hatching, so it runs on across tiles. */
  hatchOriginX?: number;
  hatchOriginY?: number;
}

const colStepOf = (offset: GridOffset | null, col: number, row: number) => 2 * col + (offset === 'rows' && parity(row) === 1 ? 1 : 0);
const rowStepOf = (offset: GridOffset | null, col: number, row: number) => 2 * row + (offset === 'columns' && parity(col) === 1 ? 1 : 0);

/** Colour of a square: variegated colours march diagonally. */
export function colorAt(slot: ColorSlot, col: number, row: number): Rgb {
  const v = slot.variegated;
  return v ? v[(col + row) % v.length].rgb : slot.rgb;
}

/** Paints the squares of the job; answers how many squares were painted. */
export function paintSquares(job: PaintJob): number {
  const { ctx, source, table, mode, showSymbols, col0, row0, col1, row1, offset } = job;
  const cols = source.grid.cols, cells = source.cells;
  const base = job.noBase ? 'none' : baseOf(mode, showSymbols);
  const style = stitchStyleFor(source.craft);
  let painted = 0;
  // Sprites are made before any is copied: a canvas drawn from and then
  // changed again is snapshotted whole by the browser on the next copy.
  if (job.atlas && (base === 'virtual' || showSymbols)) prepareSprites(job, base, style);
  if (base === 'virtual' && source.craft === 'crossStitch' && source.fabric) {
    ctx.fillStyle = cssHex(source.fabric.color);
    const x0 = job.xAt(2 * col0), x1 = job.xAt(2 * col1 + (offset === 'rows' ? 1 : 0));
    const y0 = job.yAt(2 * row0), y1 = job.yAt(2 * row1 + (offset === 'columns' ? 1 : 0));
    ctx.fillRect(x0, y0, x1 - x0, y1 - y0);
  }
  for (let row = row0; row < row1; row++) {
    const rowBase = row * cols;
    if (base === 'blocks') {
      let col = col0;
      while (col < col1) {
        const key = cells[rowBase + col];
        if (key === 0) { col++; continue; }
        const slot = table.get(key);
        if (slot.variegated || offset === 'columns') {
          paintBlock(job, slot, col, row);
          col++; painted++;
          continue;
        }
        let end = col + 1;
        while (end < col1 && cells[rowBase + end] === key) end++;
        const ky = rowStepOf(offset, col, row);
        const x0 = job.xAt(colStepOf(offset, col, row)), x1 = job.xAt(colStepOf(offset, end - 1, row) + 2);
        const y0 = job.yAt(ky), y1 = job.yAt(ky + 2);
        ctx.fillStyle = slot.css;
        ctx.fillRect(x0, y0, x1 - x0, y1 - y0);
        painted += end - col;
        col = end;
      }
    } else if (base === 'virtual') {
      for (let col = col0; col < col1; col++) {
        const key = cells[rowBase + col];
        if (key === 0) continue;
        const [x0, y0, x1, y1] = rectOf(job, col, row);
        paintStitchCached(job, style, x0, y0, x1 - x0, y1 - y0, colorAt(table.get(key), col, row));
        painted++;
      }
    }
    if (showSymbols) {
      for (let col = col0; col < col1; col++) {
        const key = cells[rowBase + col];
        if (key === 0) continue;
        if (base === 'none') painted++;
        const [x0, y0, x1, y1] = rectOf(job, col, row);
        paintSymbolCached(job, table.get(key), x0, y0, x1 - x0, y1 - y0);
      }
    }
  }
  if (job.noStitch && source.noStitch) paintNoStitch(job, base);
  if (source.fractional && source.fractional.size) paintFractional(job, base);
  return painted;
}

/**
 * Puts every sprite a block of squares needs into the atlas. A block painted
 * in parts over several frames calls this once for the whole block first: the
 * atlas is then never changed between parts, which would make the browser copy
 * all of it again on the next part's first copy.
 */
export function prepareBlockSprites(job: PaintJob): void {
  const base = job.noBase ? 'none' : baseOf(job.mode, job.showSymbols);
  if (job.atlas && (base === 'virtual' || job.showSymbols)) prepareSprites(job, base, stitchStyleFor(job.source.craft));
}

function prepareSprites(job: PaintJob, base: Base, style: StitchStyle): void {
  const { source, table, col0, row0, col1, row1 } = job;
  const cols = source.grid.cols, cells = source.cells;
  const seen = new Set<string>();
  for (let row = row0; row < row1; row++) {
    for (let col = col0; col < col1; col++) {
      const key = cells[row * cols + col];
      if (key === 0) continue;
      const [x0, y0, x1, y1] = rectOf(job, col, row);
      const w = x1 - x0, h = y1 - y0, slot = table.get(key);
      const id = `${key}|${w}x${h}|${slot.variegated ? (col + row) % slot.variegated.length : 0}`;
      if (seen.has(id)) continue;
      seen.add(id);
      if (base === 'virtual') paintStitchCached(job, style, x0, y0, w, h, colorAt(slot, col, row), true);
      if (job.showSymbols) paintSymbolCached(job, slot, x0, y0, w, h, true);
    }
  }
}

function rectOf(job: PaintJob, col: number, row: number): [number, number, number, number] {
  const kx = colStepOf(job.offset, col, row), ky = rowStepOf(job.offset, col, row);
  return [job.xAt(kx), job.yAt(ky), job.xAt(kx + 2), job.yAt(ky + 2)];
}

function paintBlock(job: PaintJob, slot: ColorSlot, col: number, row: number): void {
  const [x0, y0, x1, y1] = rectOf(job, col, row);
  const v = slot.variegated;
  if (!v) { job.ctx.fillStyle = slot.css; job.ctx.fillRect(x0, y0, x1 - x0, y1 - y0); return; }
  const n = v.length, w = x1 - x0, first = (col + row) % n;
  for (let i = 0; i < n; i++) {
    const a = x0 + Math.round((i * w) / n), b = x0 + Math.round(((i + 1) * w) / n);
    if (b <= a) continue;
    job.ctx.fillStyle = v[(first + i) % n].css;
    job.ctx.fillRect(a, y0, b - a, y1 - y0);
  }
}

function paintStitchCached(job: PaintJob, style: StitchStyle, x: number, y: number, w: number, h: number, c: Rgb, prepareOnly = false): void {
  if (job.atlas && w <= SPRITE_MAX && h <= SPRITE_MAX) {
    const sprite = job.atlas.get(`s|${style}|${cssHex(c)}|${w}x${h}`, w, h, (actx, ax, ay) => paintStitch(actx, style, ax, ay, w, h, c));
    if (prepareOnly) return;
    if (sprite) { job.ctx.drawImage(sprite.canvas as CanvasImageSource, sprite.x, sprite.y, w, h, x, y, w, h); return; }
  }
  paintStitch(job.ctx, style, x, y, w, h, c);
}

/** Symbol colour and outline of a square for the mode. */
export function symbolLook(job: Pick<PaintJob, 'mode' | 'symbolInk' | 'backdrop'>, slot: ColorSlot): { fill: Rgb; outline: Rgb | null } {
  switch (job.mode) {
    case 'symbols': return { fill: job.symbolInk, outline: null };
    case 'coloredSymbols': return { fill: slot.rgb, outline: contrastRatio(slot.rgb, job.backdrop) < 1.6 ? job.symbolInk : null };
    default: return { fill: slot.ink, outline: null };
  }
}

function paintSymbolCached(job: PaintJob, slot: ColorSlot, x: number, y: number, w: number, h: number, prepareOnly = false): void {
  const look = symbolLook(job, slot);
  const id = slot.entry?.symbolId ?? '';
  if (job.atlas && w <= SPRITE_MAX && h <= SPRITE_MAX) {
    const label = slot.entry?.abbrev ?? '';
    const key = `y|${id}|${label}|${cssHex(look.fill)}|${look.outline ? cssHex(look.outline) : ''}|${w}x${h}`;
    const sprite = job.atlas.get(key, w, h, (actx, ax, ay) => drawSymbol(actx, job, slot, look, ax, ay, w, h));
    if (prepareOnly) return;
    if (sprite) { job.ctx.drawImage(sprite.canvas as CanvasImageSource, sprite.x, sprite.y, w, h, x, y, w, h); return; }
  }
  drawSymbol(job.ctx, job, slot, look, x, y, w, h);
}

/** The text drawn in place of a symbol without a drawing. */
export function symbolLabel(entry: { abbrev?: string; symbolId?: string } | null): string {
  const t = (entry?.abbrev?.trim() || entry?.symbolId?.trim() || '').slice(0, 3);
  return t || '?';
}

export function drawSymbol(ctx: Ctx2D, job: Pick<PaintJob, 'symbols' | 'fontFamily'>, slot: ColorSlot,
  look: { fill: Rgb; outline: Rgb | null }, x: number, y: number, w: number, h: number, boxShare = 0.78): void {
  const path = job.symbols.get(slot.entry?.symbolId);
  if (path) {
    const box = boxShare * Math.min(w, h);
    ctx.save();
    ctx.translate(x + (w - box) / 2, y + (h - box) / 2);
    ctx.scale(box / 100, box / 100);
    if (look.outline) {
      ctx.lineWidth = 2;
      ctx.lineJoin = 'round';
      ctx.strokeStyle = cssHex(look.outline);
      ctx.stroke(path);
    }
    ctx.fillStyle = cssHex(look.fill);
    ctx.fill(path, 'evenodd');
    ctx.restore();
    return;
  }
  const text = symbolLabel(slot.entry);
  const size = Math.max(1, Math.min(0.62 * h, (0.9 * w) / (0.6 * text.length)));
  ctx.font = `600 ${size}px ${job.fontFamily}`;
  ctx.textAlign = 'center';
  ctx.textBaseline = 'middle';
  const cx = x + w / 2, cy = y + h / 2 + 0.04 * size;
  if (look.outline) {
    ctx.lineWidth = Math.max(1, 0.12 * size);
    ctx.lineJoin = 'round';
    ctx.strokeStyle = cssHex(look.outline);
    ctx.strokeText(text, cx, cy);
  }
  ctx.fillStyle = cssHex(look.fill);
  ctx.fillText(text, cx, cy);
}

export function paintNoStitch(job: PaintJob, base: Base): void {
  const { ctx, source, col0, row0, col1, row1, offset } = job;
  const ns = job.noStitch!, mask = source.noStitch!.mask, under = source.noStitch!.under;
  const cols = source.grid.cols, rows = source.grid.rows;
  const marked = (c: number, r: number) => c >= 0 && r >= 0 && c < cols && r < rows && mask[r * cols + c] !== 0;
  const s = Math.min(job.xAt(2) - job.xAt(0), job.yAt(2) - job.yAt(0));
  // Runs of marked squares, one rectangle each (single squares on column-staggered grids).
  const runs: [number, number, number, number][] = [];
  for (let row = row0; row < row1; row++) {
    let col = col0;
    while (col < col1) {
      if (!marked(col, row)) { col++; continue; }
      let end = col + 1;
      if (offset !== 'columns') while (end < col1 && marked(end, row)) end++;
      const [x0, y0] = rectOf(job, col, row), [, , x1, y1] = rectOf(job, end - 1, row);
      runs.push([x0, y0, x1, y1]);
      if (ns.showUnder && base !== 'none' && under) {
        for (let c = col; c < end; c++) {
          const k = under[row * cols + c];
          if (!k) continue;
          const [a, b, e, f] = rectOf(job, c, row);
          ctx.fillStyle = job.table.get(k).css;
          ctx.fillRect(a, b, e - a, f - b);
        }
      }
      col = end;
    }
  }
  if (!runs.length) return;
  for (const color of [ns.fill, ns.wash]) {
    if (!color) continue;
    ctx.fillStyle = color;
    for (const [x0, y0, x1, y1] of runs) ctx.fillRect(x0, y0, x1 - x0, y1 - y0);
  }
  if (ns.hatch) {
    const spacing = Math.max(3, Math.round(s / 3)), width = Math.max(1, 0.07 * s);
    const ox = job.hatchOriginX ?? 0, oy = job.hatchOriginY ?? 0;
    ctx.save();
    ctx.beginPath();
    for (const [x0, y0, x1, y1] of runs) ctx.rect(x0, y0, x1 - x0, y1 - y0);
    ctx.clip();
    ctx.beginPath();
    for (const [x0, y0, x1, y1] of runs) {
      // Lines x + y = const rising to the right, phased to the chart origin.
      const lo = x0 + y0 - (ox + oy), hi = x1 + y1 - (ox + oy);
      for (let k = Math.floor(lo / spacing) * spacing; k <= hi; k += spacing) {
        const c = k + ox + oy;
        ctx.moveTo(c - y1, y1);
        ctx.lineTo(c - y0, y0);
      }
    }
    ctx.lineWidth = width;
    ctx.strokeStyle = ns.hatch;
    ctx.stroke();
    ctx.restore();
  }
  if (ns.edge && offset === null) {
    const w = Math.max(1.5, s * ns.edgeScale), half = w / 2;
    ctx.fillStyle = ns.edge;
    for (let row = row0; row < row1; row++) {
      for (let col = col0; col < col1; col++) {
        if (!marked(col, row)) continue;
        const [x0, y0, x1, y1] = rectOf(job, col, row);
        if (!marked(col - 1, row) && col > 0) ctx.fillRect(x0 - half, y0, w, y1 - y0);
        if (!marked(col + 1, row) && col < cols - 1) ctx.fillRect(x1 - half, y0, w, y1 - y0);
        if (!marked(col, row - 1) && row > 0) ctx.fillRect(x0, y0 - half, x1 - x0, w);
        if (!marked(col, row + 1) && row < rows - 1) ctx.fillRect(x0, y1 - half, x1 - x0, w);
      }
    }
  }
}

type Pt = [number, number];

/** Parts of a square's fractional stitches as polygons in unit coordinates, with their key. */
export function fractionalParts(halves: readonly number[], quarters: readonly number[]): { key: number; pts: Pt[]; line: [Pt, Pt]; share: number }[] {
  const corner: Pt[] = [[0, 0], [1, 0], [1, 1], [0, 1]]; // TL TR BR BL = quarter indices
  const parts: { key: number; pts: Pt[]; line: [Pt, Pt]; share: number }[] = [];
  const diag: [Pt, Pt][] = [[[0, 0], [1, 1]], [[0, 1], [1, 0]]];
  const offCorners = [[1, 3], [0, 2]]; // half 0: TR, BL; half 1: TL, BR
  for (let h = 0; h < 2; h++) {
    const key = halves[h] ?? 0;
    if (!key) continue;
    const [a, b] = offCorners[h];
    // The triangle takes the corner opposite the first off-diagonal corner whose quarter is set.
    const side = quarters[a] ? b : quarters[b] ? a : a;
    parts.push({ key, pts: [diag[h][0], diag[h][1], corner[side]], line: diag[h], share: 0.55 });
  }
  for (let q = 0; q < 4; q++) {
    const key = quarters[q] ?? 0;
    if (!key) continue;
    const c = corner[q];
    const pts: Pt[] = [[c[0], c[1]], [0.5, c[1]], [0.5, 0.5], [c[0], 0.5]];
    parts.push({ key, pts, line: [c, [0.5, 0.5]], share: 0.9 });
  }
  return parts;
}

export function paintFractional(job: PaintJob, base: Base): void {
  const { ctx, source, col0, row0, col1, row1 } = job;
  const cols = source.grid.cols;
  const lineInk = job.mode === 'symbols' || base === 'none' ? job.symbolInk : null;
  for (const [index, f] of source.fractional!) {
    const col = index % cols, row = Math.floor(index / cols);
    if (col < col0 || col >= col1 || row < row0 || row >= row1) continue;
    const [x0, y0, x1, y1] = rectOf(job, col, row);
    const w = x1 - x0, h = y1 - y0, s = Math.min(w, h);
    const at = (p: Pt): Pt => [x0 + p[0] * w, y0 + p[1] * h];
    for (const part of fractionalParts(f.halves, f.quarters)) {
      const slot = job.table.get(part.key);
      if (base !== 'none') {
        ctx.beginPath();
        part.pts.forEach((p, i) => { const [px, py] = at(p); if (i) ctx.lineTo(px, py); else ctx.moveTo(px, py); });
        ctx.closePath();
        ctx.fillStyle = cssHex(colorAt(slot, col, row));
        ctx.fill();
      }
      if (job.showSymbols || base === 'none') {
        const [a, b] = [at(part.line[0]), at(part.line[1])];
        ctx.beginPath(); ctx.moveTo(a[0], a[1]); ctx.lineTo(b[0], b[1]);
        ctx.lineWidth = Math.max(0.5, 0.05 * s);
        ctx.strokeStyle = cssHex(lineInk ?? slot.ink);
        ctx.stroke();
      }
      if (job.showSymbols && s >= 16) {
        const xs = part.pts.map((p) => at(p)[0]), ys = part.pts.map((p) => at(p)[1]);
        const cx = xs.reduce((a, b) => a + b, 0) / xs.length, cy = ys.reduce((a, b) => a + b, 0) / ys.length;
        const bw = (Math.max(...xs) - Math.min(...xs)) * part.share, bh = (Math.max(...ys) - Math.min(...ys)) * part.share;
        drawSymbol(ctx, job, slot, symbolLook(job, slot), cx - bw / 2, cy - bh / 2, bw, bh, 1);
      }
    }
  }
}
