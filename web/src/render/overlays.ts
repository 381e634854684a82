/**
 * Everything the renderer draws above the squares: masks (done progress,
 * highlight, flash), the live stroke, and then spotlight dots, backstitch,
 * corner-to-corner guides, progress and line boxes, the selection with its
 * marching ants, tracing pictures, review marks, ghosts, frames, previews,
 * piece tags and the keyboard cursor. The renderer owns one of these.
 */
import { CellImage } from './cell-image';
import { drawWholeClipped } from './piece-overlay';
import { ColorTable, packRgba } from './color-table';
import { BLACK, WHITE, cssRgba, deltaE76, parseCssColor, inkFor } from './color';
import type { FrameContext } from './frame-context';
import { cellRect, latticeX, latticeY, parity } from './geometry';
import { minorLineWidth, lineSpan } from './paint-grid';
import type { BackstitchLine, CellRegion, Ctx2D, RenderSource, Rgb } from './types';

export interface SelectionOverlay { bounds: CellRegion; mask?: Uint8Array }
export interface ProgressOverlay {
  unit: string;
  done: ReadonlySet<number>;
  current: number | null;
  startCorner?: StartCorner;
}
export type StartCorner = 'topLeft' | 'topRight' | 'bottomLeft' | 'bottomRight';
export interface C2COverlay { showDiagonals: boolean; startCorner: StartCorner; current: number | null; highlightHover: boolean }
export interface LineHighlight { row?: number; from?: number; to?: number; col?: number }
export interface StrokeOverlay { key: number; cells: readonly number[]; predicted?: readonly number[] }
export interface GhostOverlay {
  key: number; mode?: string;
  groups?: { key: number; cells: readonly number[] }[];
  rects?: CellRegion[];
  cells?: readonly number[];
}
export interface ReviewOverlay { cells: readonly number[]; flagged?: readonly number[]; focus?: CellRegion }
export type Quad = [[number, number], [number, number], [number, number], [number, number]];
export interface FrameOverlay {
  rect: CellRegion; quad?: Quad; selection?: CellRegion[]; selectionQuads?: Quad[]; tone?: 'quiet' | 'normal';
  handles?: boolean; caret?: CellRegion; caretLine?: { col0: number; row0: number; col1: number; row1: number };
  grips?: [number, number][]; label?: string;
}
export interface ReferenceImage { image: CanvasImageSource; x: number; y: number; w: number; h: number; opacity: number; quarterTurns: number; flipX: boolean }
export interface PieceTag { col: number; row: number; tag: string; name: string; current?: boolean; below?: boolean }
export interface Margins { top: number; bottom: number; left: number; right: number }

export interface OverlayHost {
  requestRender(): void;
  dropTiles(): void;
  table(): ColorTable;
  setTable(t: ColorTable | null): void;
  source(): RenderSource;
  backdrop(): Rgb;
  /** The on-screen colour lens; the spotlight fades the colours as the lens shows them. */
  colorLens?(): ((rgb: Rgb) => Rgb) | null;
  now(): number;
}

const ANT_STEP_MS = 90;

/** Diagonal number (1-based) of a square counted from a start corner. */
export function diagonalNumber(col: number, row: number, cols: number, rows: number, corner: StartCorner = 'bottomRight'): number {
  const r = corner.startsWith('bottom') ? rows - 1 - row : row;
  const c = corner.endsWith('Right') ? cols - 1 - col : col;
  return r + c + 1;
}

/** Peyote pass of a square: two passes per chart row. */
export const peyotePass = (col: number, row: number) => row * 2 + parity(col);

/**
 * Boundary runs of a selection: horizontal runs {y, x0, x1} and vertical runs
 * {x, y0, y1} in squares, merged along each edge.
 */
export function selectionOutline(sel: SelectionOverlay): { h: [number, number, number][]; v: [number, number, number][] } {
  const { col, row, cols, rows } = sel.bounds;
  if (!sel.mask) return { h: [[row, col, col + cols], [row + rows, col, col + cols]], v: [[col, row, row + rows], [col + cols, row, row + rows]] };
  const m = sel.mask;
  const h: [number, number, number][] = [], v: [number, number, number][] = [];
  // Row by row (the mask's own order): horizontal edges between rows y − 1 and y,
  // and vertical edges at every x, each kept open down the rows until it ends.
  const openFrom = new Int32Array(cols + 1).fill(-1);
  for (let y = 0; y <= rows; y++) {
    const up = (y - 1) * cols, down = y * cols;
    let start = -1;
    for (let x = 0; x <= cols; x++) {
      const edge = x < cols && (y > 0 && m[up + x] !== 0) !== (y < rows && m[down + x] !== 0);
      if (edge && start < 0) start = x;
      if (!edge && start >= 0) { h.push([row + y, col + start, col + x]); start = -1; }
    }
    for (let x = 0; x <= cols; x++) {
      const edge = y < rows && (x > 0 && m[down + x - 1] !== 0) !== (x < cols && m[down + x] !== 0);
      if (edge && openFrom[x]! < 0) openFrom[x] = y;
      if (!edge && openFrom[x]! >= 0) { v.push([col + x, row + openFrom[x]!, row + y]); openFrom[x] = -1; }
    }
  }
  v.sort((a, b) => a[0] - b[0] || a[1] - b[1]);
  return { h, v };
}

type Outline = ReturnType<typeof selectionOutline>;

/**
 * The outline of a selection that reaches past the chart (a lifted one moved
 * over an edge), as the outline of its part on the chart: edges off the chart
 * dropped, edges crossing it cut, and the chart's own edges added where
 * selected squares meet them. A selection inside the chart keeps its outline.
 */
export function clippedOutline(outline: Outline, sel: SelectionOverlay, cols: number, rows: number): Outline {
  const b = sel.bounds;
  if (b.col >= 0 && b.row >= 0 && b.col + b.cols <= cols && b.row + b.rows <= rows) return outline;
  const c0 = Math.max(0, b.col), c1 = Math.min(cols, b.col + b.cols), r0 = Math.max(0, b.row), r1 = Math.min(rows, b.row + b.rows);
  if (c1 <= c0 || r1 <= r0) return { h: [], v: [] };
  const m = sel.mask;
  const on = (c: number, r: number) => !m || m[(r - b.row) * b.cols + (c - b.col)] !== 0;
  const h: [number, number, number][] = [], v: [number, number, number][] = [];
  // Edges strictly inside the chart stay, cut to it; those on or past a cut edge are made again below.
  for (const [y, x0, x1] of outline.h) {
    if ((y > r0 || (y === r0 && r0 === b.row)) && (y < r1 || (y === r1 && r1 === b.row + b.rows)) && x1 > c0 && x0 < c1) h.push([y, Math.max(x0, c0), Math.min(x1, c1)]);
  }
  for (const [x, y0, y1] of outline.v) {
    if ((x > c0 || (x === c0 && c0 === b.col)) && (x < c1 || (x === c1 && c1 === b.col + b.cols)) && y1 > r0 && y0 < r1) v.push([x, Math.max(y0, r0), Math.min(y1, r1)]);
  }
  // Runs of selected squares along an edge where the chart cut the selection.
  const runs = (from: number, to: number, at: (k: number) => boolean, push: (a: number, z: number) => void) => {
    let start = -1;
    for (let k = from; k <= to; k++) {
      const inside = k < to && at(k);
      if (inside && start < 0) start = k;
      if (!inside && start >= 0) { push(start, k); start = -1; }
    }
  };
  if (r0 > b.row) runs(c0, c1, (c) => on(c, r0), (a, z) => h.push([r0, a, z]));
  if (r1 < b.row + b.rows) runs(c0, c1, (c) => on(c, r1 - 1), (a, z) => h.push([r1, a, z]));
  if (c0 > b.col) runs(r0, r1, (r) => on(c0, r), (a, z) => v.push([c0, a, z]));
  if (c1 < b.col + b.cols) runs(r0, r1, (r) => on(c1 - 1, r), (a, z) => v.push([c1, a, z]));
  return { h, v };
}

/** Whether two masks hold the same bytes (compared four at a time where both allow it). */
function sameBytes(a: Uint8Array, b: Uint8Array): boolean {
  if (a === b) return true;
  if (a.length !== b.length) return false;
  let i = 0;
  if (a.byteOffset % 4 === 0 && b.byteOffset % 4 === 0) {
    const wa = new Uint32Array(a.buffer, a.byteOffset, a.length >> 2), wb = new Uint32Array(b.buffer, b.byteOffset, b.length >> 2);
    for (let w = 0; w < wa.length; w++) if (wa[w] !== wb[w]) return false;
    i = wa.length * 4;
  }
  for (; i < a.length; i++) if (a[i] !== b[i]) return false;
  return true;
}

/** Spotlight joins: 2 × 2 blocks where the key fills exactly one diagonal pair. Answers corner indices (row × (cols + 1) + col). */
export function spotlightJoins(cells: Uint16Array, cols: number, rows: number, key: number, region?: { col0: number; row0: number; col1: number; row1: number }): number[] {
  const out: number[] = [];
  const c0 = Math.max(1, region?.col0 ?? 1), r0 = Math.max(1, region?.row0 ?? 1);
  const c1 = Math.min(cols - 1, region?.col1 ?? cols - 1), r1 = Math.min(rows - 1, region?.row1 ?? rows - 1);
  for (let r = r0; r <= r1; r++) {
    for (let c = c0; c <= c1; c++) {
      const tl = cells[(r - 1) * cols + c - 1] === key, tr = cells[(r - 1) * cols + c] === key;
      const bl = cells[r * cols + c - 1] === key, br = cells[r * cols + c] === key;
      if ((tl && br && !tr && !bl) || (tr && bl && !tl && !br)) out.push(r * (cols + 1) + c);
    }
  }
  return out;
}

export class Overlays {
  private selection: SelectionOverlay | null = null;
  private selectionPreview: SelectionOverlay | null = null;
  private highlightKey: number | null = null;
  private flash: { key: number; times: number; periodMs: number; start: number } | null = null;
  private spotlight: { key: number; rgb: Rgb } | null = null;
  private joins = new Set<number>();
  private progress: ProgressOverlay | null = null;
  private c2c: C2COverlay | null = null;
  private lineHighlight: LineHighlight | null = null;
  private stroke: StrokeOverlay | null = null;
  private ghost: GhostOverlay | null = null;
  private review: ReviewOverlay | null = null;
  private frames: FrameOverlay[] = [];
  private references: ReferenceImage[] = [];
  private tags: PieceTag[] = [];
  private cursor: { col: number; row: number } | null = null;
  private hovered: { col: number; row: number } | null = null;
  private margins: Margins | null = null;
  private insertion: { kind: string; at: number } | null = null;
  private backstitchPreview: BackstitchLine | null = null;
  private snap: { x: number; y: number } | null = null;
  private masks = new Map<string, CellImage>();
  /** The selection's tint picture and what it was made for (see paintSelectionTint). */
  private tint: { mask: Uint8Array; px: number; image: CellImage } | null = null;
  /** Outlines of the selections shown, made once per selection rather than twice a frame. */
  private outlines = new WeakMap<SelectionOverlay, ReturnType<typeof selectionOutline>>();
  /** The selection outlined last and its outline: a moved selection of the same shape takes it shifted. */
  private lastOutlined: { sel: SelectionOverlay; outline: ReturnType<typeof selectionOutline> } | null = null;
  private haloCache = new Map<string, boolean>();
  private version = 0;

  constructor(private readonly host: OverlayHost) {}

  // ---- inputs ----------------------------------------------------------------------------

  setSelection(s: SelectionOverlay | null): void {
    this.selection = s;
    this.dropMask('selection');
    // The tint picture stays while the same mask moves; any other selection makes its own.
    if (s?.mask !== this.tint?.mask) this.dropTint();
    this.host.requestRender();
  }
  setSelectionPreview(s: SelectionOverlay | null): void { this.selectionPreview = s; this.host.requestRender(); }
  /** The selection's rectangle cut to the chart (a moved selection may be handed over reaching off it); null when none is on it. */
  selectionBounds(): CellRegion | null {
    if (!this.selection) return null;
    const b = this.selection.bounds, { cols, rows } = this.host.source().grid;
    const c0 = Math.max(0, b.col), r0 = Math.max(0, b.row), c1 = Math.min(cols, b.col + b.cols), r1 = Math.min(rows, b.row + b.rows);
    return c1 > c0 && r1 > r0 ? { col: c0, row: r0, cols: c1 - c0, rows: r1 - r0 } : null;
  }
  setHighlight(key: number | null): void { this.highlightKey = key; this.dropMask('highlight'); this.host.requestRender(); }

  flashColor(key: number, opts: { times?: number; periodMs?: number } = {}): void {
    const times = Math.max(1, Math.floor(opts.times ?? 3)), periodMs = Math.max(200, opts.periodMs ?? 700);
    this.flash = { key, times, periodMs, start: this.host.now() };
    this.dropMask('flash');
    this.host.requestRender();
  }
  stopFlash(): void { this.flash = null; this.dropMask('flash'); this.host.requestRender(); }

  setSpotlight(s: { key: number; rgb: Rgb } | null): void {
    this.spotlight = s;
    this.applySpotlight();
    this.host.requestRender();
  }
  getSpotlightJoinCount(): number | null { return this.spotlight ? this.joins.size : null; }

  setProgress(p: ProgressOverlay | null): void { this.progress = p; this.dropMask('progress'); this.host.requestRender(); }
  setC2C(c: C2COverlay | null): void { this.c2c = c; this.host.requestRender(); }
  setLineHighlight(l: LineHighlight | null): void { this.lineHighlight = l; this.host.requestRender(); }
  setStroke(s: StrokeOverlay | null): void { this.stroke = s; this.host.requestRender(); }
  setGhost(g: GhostOverlay | null): void { this.ghost = g; this.host.requestRender(); }
  setReview(r: ReviewOverlay | null): void { this.review = r; this.host.requestRender(); }
  setFrames(f: FrameOverlay[] | null): void { this.frames = f ?? []; this.host.requestRender(); }
  setReferenceImages(r: ReferenceImage[] | null): void { this.references = r ?? []; this.host.requestRender(); }
  setPieceTags(t: { tags: PieceTag[] } | null): void { this.tags = t?.tags ?? []; this.host.requestRender(); }
  setCellCursor(c: { col: number; row: number } | null): void { this.cursor = c; this.host.requestRender(); }
  setHover(h: { col: number; row: number } | null): void { this.hovered = h; this.host.requestRender(); }
  hover(): { col: number; row: number } | null { return this.hovered; }
  setMarginPreview(m: Margins | null): void { this.margins = m; this.host.requestRender(); }
  marginPreview(): Margins | null { return this.margins; }
  setInsertionPreview(p: { kind: string; at: number } | null): void { this.insertion = p; this.host.requestRender(); }
  setBackstitchPreview(l: BackstitchLine | null): void { this.backstitchPreview = l; this.host.requestRender(); }
  setLatticeSnap(p: { x: number; y: number } | null): void { this.snap = p; this.host.requestRender(); }

  /** Colours used in rows row0…row1 and columns col0…col1 (inclusive). */
  colorsIn(row0: number, row1: number, col0: number, col1: number): number[] {
    const s = this.host.source(), { cols, rows } = s.grid, seen = new Set<number>();
    for (let r = Math.max(0, row0); r <= Math.min(rows - 1, row1); r++)
      for (let c = Math.max(0, col0); c <= Math.min(cols - 1, col1); c++) { const k = s.cells[r * cols + c]; if (k) seen.add(k); }
    return [...seen].sort((a, b) => a - b);
  }

  /** Colours used in diagonals d − 1 … d + 1 counted from a corner. */
  diagonalColors(d: number, corner: StartCorner): number[] {
    const s = this.host.source(), { cols, rows } = s.grid, seen = new Set<number>();
    for (let r = 0; r < rows; r++) for (let c = 0; c < cols; c++) {
      const n = diagonalNumber(c, r, cols, rows, corner);
      if (n >= d - 1 && n <= d + 1) { const k = s.cells[r * cols + c]; if (k) seen.add(k); }
    }
    return [...seen].sort((a, b) => a - b);
  }

  // ---- content notices -------------------------------------------------------------------

  cellsChanged(r: { col0: number; row0: number; col1: number; row1: number }): void {
    this.version++;
    for (const m of this.masks.values()) m.update(r.col0, r.row0, r.col1, r.row1);
    this.haloCache.clear();
    if (this.spotlight) {
      const s = this.host.source(), cols = s.grid.cols;
      for (const j of [...this.joins]) {
        const c = j % (cols + 1), rr = Math.floor(j / (cols + 1));
        if (c >= r.col0 - 1 && c <= r.col1 + 1 && rr >= r.row0 - 1 && rr <= r.row1 + 1) this.joins.delete(j);
      }
      for (const j of spotlightJoins(s.cells, cols, s.grid.rows, this.spotlight.key, { col0: r.col0 - 1, row0: r.row0 - 1, col1: r.col1 + 1, row1: r.row1 + 1 })) this.joins.add(j);
    }
  }
  paletteChanged(): void { this.version++; this.haloCache.clear(); this.dropMasks(); if (this.spotlight) this.applySpotlight(); }
  themeChanged(): void { this.haloCache.clear(); this.dropMasks(); if (this.spotlight) this.applySpotlight(); }
  chartChanged(): void { this.version++; this.haloCache.clear(); this.dropMasks(); if (this.spotlight) this.applySpotlight(); }

  memoryBytes(): number { let b = this.tint?.image.bytes ?? 0; for (const m of this.masks.values()) b += m.bytes; return b; }
  release(): void { this.dropMasks(); }

  private dropMask(name: string): void { this.masks.get(name)?.release(); this.masks.delete(name); }
  private dropMasks(): void { for (const m of this.masks.values()) m.release(); this.masks.clear(); this.dropTint(); }
  private dropTint(): void { this.tint?.image.release(); this.tint = null; }

  private applySpotlight(): void {
    const sp = this.spotlight;
    if (!sp) { this.joins.clear(); this.host.setTable(null); return; }
    const s = this.host.source();
    const backdrop = this.host.backdrop();
    const fade = (c: Rgb): Rgb => ({ r: c.r + (backdrop.r - c.r) * 0.85, g: c.g + (backdrop.g - c.g) * 0.85, b: c.b + (backdrop.b - c.b) * 0.85 });
    const lens = this.host.colorLens?.() ?? ((c: Rgb) => c);
    this.host.setTable(new ColorTable(s.palette, (rgb, key) => (key === sp.key ? lens(sp.rgb) : fade(lens(rgb)))));
    this.joins = new Set(spotlightJoins(s.cells, s.grid.cols, s.grid.rows, sp.key));
  }

  private mask(name: string, fc: FrameContext, pixel: (col: number, row: number) => number,
    fillRow?: (row: number, col0: number, col1: number, out: Uint32Array, at: number) => void): CellImage {
    let m = this.masks.get(name);
    if (!m) {
      m = new CellImage(fc.g.cols, fc.g.rows, fc.g.offset, pixel, fillRow);
      this.masks.set(name, m);
    }
    return m;
  }

  private drawMask(fc: FrameContext, m: CellImage): void {
    const g = fc.g;
    m.draw(fc.ctx, fc.canvasFactory, fc.chart.x0, fc.chart.y0, fc.chart.x1, fc.chart.y1, Math.min(g.cw, g.ch) < 1);
  }

  // ---- painting ----------------------------------------------------------------------------

  /** Done-progress dimming, then the highlight, then the flash. */
  paintMasks(fc: FrameContext): void {
    const { ctx, g, source } = fc;
    const { cols, rows } = source.grid;
    const dim = parseCssColor(fc.colors.dim) ?? { ...fc.colors.backdrop, a: 0.72 };
    const dimPx = packRgba(dim, Math.round(dim.a * 255));
    const p = this.progress;
    if (p && p.done.size) {
      if (p.unit === 'rows' || p.unit === 'columns') {
        ctx.fillStyle = fc.colors.dim;
        const sorted = [...p.done].filter((n) => Number.isInteger(n)).sort((a, b) => a - b);
        for (let i = 0; i < sorted.length;) {
          let j = i;
          while (j + 1 < sorted.length && sorted[j + 1] === sorted[j] + 1) j++;
          if (p.unit === 'rows') {
            const y0 = latticeY(g, 2 * Math.max(0, sorted[i])), y1 = latticeY(g, 2 * Math.min(rows, sorted[j] + 1));
            ctx.fillRect(fc.chart.x0, y0, fc.chart.x1 - fc.chart.x0, y1 - y0);
          } else {
            const x0 = latticeX(g, 2 * Math.max(0, sorted[i])), x1 = latticeX(g, 2 * Math.min(cols, sorted[j] + 1));
            ctx.fillRect(x0, fc.chart.y0, x1 - x0, fc.chart.y1 - fc.chart.y0);
          }
          i = j + 1;
        }
      } else {
        const peyote = p.unit === 'peyote', corner = p.startCorner ?? 'bottomRight';
        this.drawMask(fc, this.mask('progress', fc, (c, r) =>
          p.done.has(peyote ? peyotePass(c, r) : diagonalNumber(c, r, cols, rows, corner)) ? dimPx : 0));
      }
    }
    if (this.highlightKey !== null) {
      const key = this.highlightKey;
      this.drawMask(fc, this.mask('highlight', fc, (c, r) => (source.cells[r * cols + c] !== key ? dimPx : 0)));
    }
    const f = this.flash;
    if (f) {
      const elapsed = fc.now - f.start, total = f.times * f.periodMs;
      if (elapsed >= total) { this.flash = null; this.dropMask('flash'); }
      else {
        const half = f.periodMs / 2;
        const on = fc.display.reducedMotion || elapsed % f.periodMs < half;
        if (on) {
          const light = inkFor(fc.table.get(f.key).rgb) === BLACK;
          const cover = light ? packRgba(BLACK, 217) : packRgba(WHITE, 230);
          this.drawMask(fc, this.mask('flash', fc, (c, r) => (source.cells[r * cols + c] === f.key ? cover : 0)));
        }
        fc.wakeAt(fc.display.reducedMotion ? f.start + total : f.start + (Math.floor(elapsed / half) + 1) * half);
      }
    }
  }

  /** The stroke being drawn: its squares in its colour, predicted ones fainter. */
  paintStroke(fc: FrameContext): void {
    const s = this.stroke;
    if (!s) return;
    const css = s.key === 0 ? fc.colors.backdropCss : fc.table.get(s.key).css;
    fc.ctx.fillStyle = css;
    this.fillCells(fc, s.cells);
    if (s.predicted?.length) { fc.ctx.globalAlpha = 0.45; this.fillCells(fc, s.predicted); fc.ctx.globalAlpha = 1; }
  }

  private fillCells(fc: FrameContext, cells: readonly number[]): void {
    const cols = fc.source.grid.cols, rows = fc.source.grid.rows;
    for (const i of cells) {
      const c = i % cols, r = Math.floor(i / cols);
      if (r < 0 || r >= rows) continue;
      const [x0, y0, x1, y1] = cellRect(fc.g, c, r);
      fc.ctx.fillRect(x0, y0, x1 - x0, y1 - y0);
    }
  }

  /** Whether highlights near the given colours need the outline halo. */
  private needsHalo(fc: FrameContext, place: string, keys: () => number[]): boolean {
    const accent = fc.colors.accent;
    if (!accent) return true;
    const cacheKey = `${place}|${this.version}`;
    const hit = this.haloCache.get(cacheKey);
    if (hit !== undefined) return hit;
    if (this.haloCache.size > 256) this.haloCache.clear();
    const limit = fc.display.accentOutlineDeltaE;
    const answer = keys().some((k) => deltaE76(fc.table.get(k).rgb, accent) <= limit);
    this.haloCache.set(cacheKey, answer);
    return answer;
  }

  private box(ctx: Ctx2D, x0: number, y0: number, x1: number, y1: number, w: number, color: string, halo: string | null, haloWidth?: number): void {
    ctx.lineJoin = 'miter';
    ctx.setLineDash([]);
    if (halo) {
      ctx.lineWidth = haloWidth ?? w + 2 * Math.max(1, Math.round(w / 2));
      ctx.strokeStyle = halo;
      ctx.strokeRect(x0, y0, x1 - x0, y1 - y0);
    }
    ctx.lineWidth = w;
    ctx.strokeStyle = color;
    ctx.strokeRect(x0, y0, x1 - x0, y1 - y0);
  }

  private boxW(dpr: number): number { return Math.max(2, Math.round(2 * dpr)); }

  /** Everything above the grid, in its fixed order. */
  paintAbove(fc: FrameContext): void {
    const { ctx, g } = fc;
    ctx.globalAlpha = 1;
    this.paintSpotlightDots(fc);
    this.paintBackstitch(fc);
    this.paintC2C(fc);
    this.paintProgressLine(fc);
    this.paintLineHighlight(fc);
    this.paintSelection(fc);
    if (this.selectionPreview) {
      ctx.save();
      ctx.lineCap = 'square';
      ctx.strokeStyle = fc.colors.accentCss;
      ctx.lineWidth = Math.max(2, 2 * minorLineWidth(g.dpr));
      this.strokeOutline(fc, this.selectionPreview);
      ctx.restore();
    }
    this.paintReferences(fc);
    this.paintReview(fc);
    this.paintGhost(fc);
    this.paintFrames(fc);
    this.paintInsertion(fc);
    this.paintTags(fc);
    if (this.cursor) {
      const [x0, y0, x1, y1] = cellRect(g, this.cursor.col, this.cursor.row);
      this.box(ctx, x0, y0, x1, y1, this.boxW(g.dpr), fc.theme.cellCursor ?? fc.colors.accentCss, fc.colors.accentOutline);
    }
  }

  private paintSpotlightDots(fc: FrameContext): void {
    if (!this.spotlight || !this.joins.size) return;
    const { ctx, g } = fc, cols = fc.source.grid.cols;
    const radius = 0.14 * Math.min(g.cw, g.ch);
    if (Math.min(g.cw, g.ch) < 1.25) return;
    ctx.fillStyle = fc.colors.accentCss;
    ctx.strokeStyle = fc.colors.accentOutline;
    ctx.lineWidth = Math.max(1, 0.4 * radius);
    for (const j of this.joins) {
      const c = j % (cols + 1), r = Math.floor(j / (cols + 1));
      const x = latticeX(g, 2 * c), y = latticeY(g, 2 * r);
      if (x < fc.view.x0 - radius || x > fc.view.x1 + radius || y < fc.view.y0 - radius || y > fc.view.y1 + radius) continue;
      ctx.beginPath();
      ctx.arc(x, y, radius, 0, Math.PI * 2);
      ctx.stroke();
      ctx.fill();
    }
  }

  private paintBackstitch(fc: FrameContext): void {
    const { ctx, g } = fc;
    const side = Math.min(g.cw, g.ch);
    const width = Math.max(Math.max(1, g.dpr), 0.14 * side);
    const hx = (x: number) => latticeX(g, x), hy = (y: number) => latticeY(g, y);
    const lines = fc.source.backstitch?.lines;
    ctx.lineCap = 'round'; ctx.lineJoin = 'round'; ctx.setLineDash([]);
    if (lines?.length && side >= 3) {
      const byKey = new Map<number, BackstitchLine[]>();
      for (const l of lines) { const k = l.key; if (!fc.table.get(k).entry) continue; (byKey.get(k) ?? byKey.set(k, []).get(k)!).push(l); }
      const mx = g.cw, my = g.ch;
      for (const [key, ls] of byKey) {
        ctx.beginPath();
        for (const l of ls) {
          const x0 = hx(l.x0), y0 = hy(l.y0), x1 = hx(l.x1), y1 = hy(l.y1);
          if (Math.max(x0, x1) < fc.view.x0 - mx || Math.min(x0, x1) > fc.view.x1 + mx || Math.max(y0, y1) < fc.view.y0 - my || Math.min(y0, y1) > fc.view.y1 + my) continue;
          ctx.moveTo(x0, y0); ctx.lineTo(x1, y1);
        }
        ctx.lineWidth = width;
        ctx.strokeStyle = fc.table.get(key).css;
        ctx.stroke();
      }
    }
    const p = this.backstitchPreview;
    if (p) {
      ctx.beginPath(); ctx.moveTo(hx(p.x0), hy(p.y0)); ctx.lineTo(hx(p.x1), hy(p.y1));
      ctx.setLineDash([Math.max(3, 2.5 * width)]);
      ctx.lineWidth = width;
      ctx.strokeStyle = p.key && fc.table.get(p.key).entry ? fc.table.get(p.key).css : fc.colors.accentCss;
      ctx.stroke();
      ctx.setLineDash([]);
    }
    if (this.snap) {
      ctx.beginPath();
      ctx.arc(hx(this.snap.x), hy(this.snap.y), Math.max(2, 0.9 * width), 0, Math.PI * 2);
      ctx.fillStyle = fc.colors.accentCss;
      ctx.fill();
    }
  }

  private cellsOfDiagonal(fc: FrameContext, d: number, corner: StartCorner): [number, number][] {
    const { cols, rows } = fc.source.grid, out: [number, number][] = [];
    for (let r = fc.range.row0; r < fc.range.row1; r++) for (let c = fc.range.col0; c < fc.range.col1; c++)
      if (diagonalNumber(c, r, cols, rows, corner) === d) out.push([c, r]);
    return out;
  }

  /** Fills squares with the accent at alpha 0.22 and boxes each. */
  private markCells(fc: FrameContext, cells: [number, number][], halo: boolean): void {
    const { ctx, g } = fc;
    const accent = fc.colors.accent ?? BLACK;
    ctx.fillStyle = cssRgba(accent, 0.22);
    for (const [c, r] of cells) { const [x0, y0, x1, y1] = cellRect(g, c, r); ctx.fillRect(x0, y0, x1 - x0, y1 - y0); }
    const w = Math.max(1, Math.round(1.5 * g.dpr));
    for (const [c, r] of cells) {
      const [x0, y0, x1, y1] = cellRect(g, c, r);
      this.box(ctx, x0, y0, x1, y1, w, fc.colors.accentCss, halo ? fc.colors.accentOutline : null, w + 2);
    }
  }

  private paintC2C(fc: FrameContext): void {
    const c2c = this.c2c;
    if (!c2c) return;
    const { ctx, g } = fc, { cols, rows } = fc.source.grid;
    if (c2c.showDiagonals) {
      const cssSide = Math.min(g.cw, g.ch) / g.dpr;
      const every = cssSide >= fc.display.c2cGuideMinPx ? 1 : cssSide * 5 >= fc.display.c2cGuideMinPx ? 5 : 0;
      if (every) {
        ctx.save();
        ctx.globalAlpha = 0.55;
        ctx.strokeStyle = fc.theme.gridLineMajor;
        ctx.lineWidth = Math.max(1, Math.round(g.dpr));
        ctx.beginPath();
        const centre = (c: number, r: number): [number, number] => { const [x0, y0, x1, y1] = cellRect(g, c, r); return [(x0 + x1) / 2, (y0 + y1) / 2]; };
        for (let d = 1; d <= cols + rows - 1; d++) {
          if (d % every !== 0) continue;
          const cells = this.cellsOfDiagonal(fc, d, c2c.startCorner);
          if (!cells.length) continue;
          const a = centre(...cells[0]), b = centre(...cells[cells.length - 1]);
          if (cells.length === 1) {
            const s = 0.2 * Math.min(g.cw, g.ch);
            ctx.moveTo(a[0] - s, a[1] - s); ctx.lineTo(a[0] + s, a[1] + s);
          } else { ctx.moveTo(a[0], a[1]); ctx.lineTo(b[0], b[1]); }
        }
        ctx.stroke();
        ctx.restore();
      }
    }
    const marks: number[] = [];
    if (c2c.current !== null && c2c.current !== undefined) marks.push(c2c.current);
    if (c2c.highlightHover && this.hovered) marks.push(diagonalNumber(this.hovered.col, this.hovered.row, cols, rows, c2c.startCorner));
    for (const d of marks) {
      const halo = this.needsHalo(fc, `d${d}${c2c.startCorner}`, () => this.diagonalColors(d, c2c.startCorner));
      this.markCells(fc, this.cellsOfDiagonal(fc, d, c2c.startCorner), halo);
    }
  }

  private paintProgressLine(fc: FrameContext): void {
    const p = this.progress;
    if (!p || p.current === null || p.current === undefined) return;
    const { cols, rows } = fc.source.grid, cur = p.current;
    if (p.unit === 'rows') {
      if (cur < 0 || cur >= rows) return;
      const halo = this.needsHalo(fc, `r${cur}`, () => this.colorsIn(cur - 1, cur + 1, 0, cols - 1));
      this.rowBox(fc, cur, 0, cols, halo);
    } else if (p.unit === 'columns') {
      if (cur < 0 || cur >= cols) return;
      const halo = this.needsHalo(fc, `c${cur}`, () => this.colorsIn(0, rows - 1, cur - 1, cur + 1));
      this.colBox(fc, cur, halo);
    } else if (p.unit === 'peyote') {
      const row = Math.floor(cur / 2), par = parity(cur);
      const cells: [number, number][] = [];
      for (let c = par; c < cols; c += 2) if (c >= fc.range.col0 - 1 && c <= fc.range.col1) cells.push([c, row]);
      this.markCells(fc, cells, this.needsHalo(fc, `p${cur}`, () => this.colorsIn(row - 1, row + 1, 0, cols - 1)));
    } else {
      const corner = p.startCorner ?? 'bottomRight';
      this.markCells(fc, this.cellsOfDiagonal(fc, cur, corner), this.needsHalo(fc, `d${cur}${corner}`, () => this.diagonalColors(cur, corner)));
    }
  }

  private rowBox(fc: FrameContext, row: number, from: number, to: number, halo: boolean): void {
    const g = fc.g;
    const [x0, y0] = cellRect(g, from, row), [, , x1, y1] = cellRect(g, Math.max(from, to - 1), row);
    this.box(fc.ctx, x0, y0, x1, y1, this.boxW(g.dpr), fc.colors.accentCss, halo ? fc.colors.accentOutline : null);
  }

  private colBox(fc: FrameContext, col: number, halo: boolean): void {
    const g = fc.g, rows = fc.source.grid.rows;
    const [x0, y0] = cellRect(g, col, 0), [, , x1, y1] = cellRect(g, col, rows - 1);
    this.box(fc.ctx, x0, y0, x1, y1, this.boxW(g.dpr), fc.colors.accentCss, halo ? fc.colors.accentOutline : null);
  }

  private paintLineHighlight(fc: FrameContext): void {
    const l = this.lineHighlight;
    if (!l) return;
    const { cols, rows } = fc.source.grid;
    if (l.row !== undefined && l.row >= 0 && l.row < rows) {
      const from = Math.max(0, l.from ?? 0), to = Math.min(cols, l.to ?? cols);
      const row = l.row;
      this.rowBox(fc, row, from, to, this.needsHalo(fc, `r${row}`, () => this.colorsIn(row - 1, row + 1, 0, cols - 1)));
    }
    if (l.col !== undefined && l.col >= 0 && l.col < cols) {
      const col = l.col;
      this.colBox(fc, col, this.needsHalo(fc, `c${col}`, () => this.colorsIn(0, rows - 1, col - 1, col + 1)));
    }
  }

  /** Strokes a selection's outline on the minor grid line positions, clipped to the view. */
  private strokeOutline(fc: FrameContext, sel: SelectionOverlay): void {
    const { ctx, g } = fc;
    let o = this.outlines.get(sel);
    const { cols, rows } = fc.source.grid;
    if (!o) this.outlines.set(sel, (o = clippedOutline(this.movedOutline(sel) ?? selectionOutline(sel), sel, cols, rows)));
    const w = ctx.lineWidth as number;
    const mid = (v: number) => { const [a, b] = lineSpan(v, minorLineWidth(g.dpr)); return (a + b) / 2; };
    const v = fc.view;
    ctx.beginPath();
    for (const [y, x0, x1] of o.h) {
      const yy = mid(latticeY(g, 2 * y));
      if (yy < v.y0 - w || yy > v.y1 + w) continue;
      ctx.moveTo(Math.max(v.x0 - w, mid(latticeX(g, 2 * x0))), yy); ctx.lineTo(Math.min(v.x1 + w, mid(latticeX(g, 2 * x1))), yy);
    }
    for (const [x, y0, y1] of o.v) {
      const xx = mid(latticeX(g, 2 * x));
      if (xx < v.x0 - w || xx > v.x1 + w) continue;
      ctx.moveTo(xx, Math.max(v.y0 - w, mid(latticeY(g, 2 * y0)))); ctx.lineTo(xx, Math.min(v.y1 + w, mid(latticeY(g, 2 * y1))));
    }
    ctx.stroke();
  }

  /**
   * The outline of a selection of the same shape as the one last outlined
   * (a selection moved, as a lifted one is at every move), shifted; null for
   * any other. Keeps the one it answers for the next.
   */
  private movedOutline(sel: SelectionOverlay): ReturnType<typeof selectionOutline> | null {
    const last = this.lastOutlined;
    const b = sel.bounds;
    let shifted: ReturnType<typeof selectionOutline> | null = null;
    if (last && sel.mask && last.sel.mask && last.sel.bounds.cols === b.cols && last.sel.bounds.rows === b.rows && sameBytes(last.sel.mask, sel.mask)) {
      const dc = b.col - last.sel.bounds.col, dr = b.row - last.sel.bounds.row;
      shifted = {
        h: last.outline.h.map(([y, x0, x1]) => [y + dr, x0 + dc, x1 + dc]),
        v: last.outline.v.map(([x, y0, y1]) => [x + dc, y0 + dr, y1 + dr]),
      };
    }
    this.lastOutlined = { sel, outline: shifted ?? selectionOutline(sel) };
    return this.lastOutlined.outline;
  }

  private paintSelection(fc: FrameContext): void {
    const sel = this.selection;
    if (!sel) return;
    const { ctx, g } = fc;
    const b = sel.bounds;
    if (sel.mask) {
      const fill = parseCssColor(fc.colors.selection);
      if (fill && fill.a > 0 && !g.offset) {
        this.paintSelectionTint(fc, sel, packRgba(fill, Math.round(fill.a * 255)));
      } else if (fill && fill.a > 0) {
        const px = packRgba(fill, Math.round(fill.a * 255));
        const m = this.mask('selection', fc, (c, r) => {
          const lc = c - b.col, lr = r - b.row;
          return lc >= 0 && lr >= 0 && lc < b.cols && lr < b.rows && sel.mask![lr * b.cols + lc] ? px : 0;
        }, (r, col0, col1, out, at) => {
          // A row at once: a selection of a whole large chart is painted again on every move of it.
          const lr = r - b.row, mask = sel.mask!;
          if (lr < 0 || lr >= b.rows) { out.fill(0, at, at + col1 - col0); return; }
          const k0 = lr * b.cols - b.col;
          for (let c = col0; c < col1; c++) out[at + c - col0] = c >= b.col && c < b.col + b.cols && mask[k0 + c] ? px : 0;
        });
        this.drawMask(fc, m);
      }
    } else {
      const [x0, y0] = cellRect(g, b.col, b.row), [, , x1, y1] = cellRect(g, b.col + b.cols - 1, b.row + b.rows - 1);
      ctx.fillStyle = fc.colors.selection;
      ctx.fillRect(x0, y0, x1 - x0, y1 - y0);
    }
    const minor = minorLineWidth(g.dpr);
    ctx.save();
    ctx.lineCap = 'butt';
    ctx.lineWidth = minor;
    ctx.strokeStyle = '#ffffff';
    this.strokeOutline(fc, sel);
    const reduced = fc.display.reducedMotion;
    const phase = reduced ? 0 : Math.floor(fc.now / ANT_STEP_MS) % 1000;
    ctx.setLineDash([Math.max(3, Math.round(4 * g.dpr))]);
    ctx.lineDashOffset = -phase * Math.max(1, Math.round(g.dpr));
    ctx.strokeStyle = '#000000';
    this.strokeOutline(fc, sel);
    ctx.restore();
    if (!reduced) fc.wakeAt((Math.floor(fc.now / ANT_STEP_MS) + 1) * ANT_STEP_MS);
  }

  /**
   * The selection's tint as a picture of its own squares, kept while its mask
   * and colour stay: a selection moved (a lifted one, at every move) is the
   * same picture drawn elsewhere, cut to the chart.
   */
  private paintSelectionTint(fc: FrameContext, sel: SelectionOverlay, px: number): void {
    const b = sel.bounds, mask = sel.mask!;
    const { cols, rows } = fc.source.grid;
    let tint = this.tint;
    if (!tint || tint.mask !== mask || tint.image.cols !== b.cols || tint.image.rows !== b.rows || tint.px !== px) {
      tint?.image.release();
      // The one tint picture: a pixel a selected square (with its canvas, 8 bytes a square of the selection's box).
      const image = new CellImage(b.cols, b.rows, null, (c, r) => (mask[r * b.cols + c] ? px : 0), (r, col0, col1, out, at) => {
        const k0 = r * b.cols;
        for (let c = col0; c < col1; c++) out[at + c - col0] = mask[k0 + c] ? px : 0;
      });
      tint = this.tint = { mask, px, image };
    }
    const c0 = Math.max(0, b.col, fc.range.col0), c1 = Math.min(cols, b.col + b.cols, fc.range.col1);
    const r0 = Math.max(0, b.row, fc.range.row0), r1 = Math.min(rows, b.row + b.rows, fc.range.row1);
    if (c1 <= c0 || r1 <= r0) return;
    const src = tint.image.source(fc.canvasFactory);
    if (!src) return;
    drawWholeClipped(fc.ctx, fc.g, src, b, { c0, r0, c1, r1 }, Math.min(fc.g.cw, fc.g.ch) < 1);
  }

  private paintReferences(fc: FrameContext): void {
    const { ctx, g } = fc;
    for (const ref of this.references) {
      const x = latticeX(g, 2 * ref.x), y = latticeY(g, 2 * ref.y);
      const w = latticeX(g, 2 * (ref.x + ref.w)) - x, h = latticeY(g, 2 * (ref.y + ref.h)) - y;
      ctx.save();
      ctx.globalAlpha = Math.max(0, Math.min(1, ref.opacity));
      ctx.translate(x + w / 2, y + h / 2);
      ctx.rotate((((ref.quarterTurns % 4) + 4) % 4) * (Math.PI / 2));
      if (ref.flipX) ctx.scale(-1, 1);
      const odd = ref.quarterTurns % 2 !== 0;
      const dw = odd ? h : w, dh = odd ? w : h;
      ctx.imageSmoothingEnabled = true;
      ctx.drawImage(ref.image, -dw / 2, -dh / 2, dw, dh);
      ctx.restore();
    }
  }

  private paintReview(fc: FrameContext): void {
    const r = this.review;
    if (!r) return;
    const { ctx, g } = fc;
    const colour = (css: string | undefined, a: number) => cssRgba(parseCssColor(css ?? fc.colors.accentCss) ?? BLACK, a);
    ctx.fillStyle = colour(fc.theme.reviewMark, 0.42);
    this.fillCells(fc, r.cells);
    if (r.flagged?.length) { ctx.fillStyle = colour(fc.theme.reviewFlag, 0.75); this.fillCells(fc, r.flagged); }
    if (r.focus) {
      const f = r.focus;
      let [x0, y0] = cellRect(g, f.col, f.row), [, , x1, y1] = cellRect(g, f.col + f.cols - 1, f.row + f.rows - 1);
      const min = 12 * g.dpr;
      if (x1 - x0 < min) { const c = (x0 + x1) / 2; x0 = c - min / 2; x1 = c + min / 2; }
      if (y1 - y0 < min) { const c = (y0 + y1) / 2; y0 = c - min / 2; y1 = c + min / 2; }
      this.box(ctx, x0, y0, x1, y1, this.boxW(g.dpr), fc.theme.reviewFlag ?? fc.colors.accentCss, fc.colors.accentOutline);
    }
  }

  private regionRect(fc: FrameContext, r: CellRegion): [number, number, number, number] {
    const g = fc.g;
    return [latticeX(g, 2 * r.col), latticeY(g, 2 * r.row), latticeX(g, 2 * (r.col + r.cols)), latticeY(g, 2 * (r.row + r.rows))];
  }

  private paintGhost(fc: FrameContext): void {
    const gh = this.ghost;
    if (!gh) return;
    const { ctx, g } = fc;
    const css = (k: number) => (k === 0 ? fc.colors.backdropCss : fc.table.get(k).css);
    for (const grp of gh.groups ?? []) { ctx.fillStyle = css(grp.key); this.fillCells(fc, grp.cells); }
    const contact = gh.mode === 'contact';
    ctx.globalAlpha = gh.key === 0 ? 0.7 : contact ? 0.8 : 0.55;
    ctx.fillStyle = css(gh.key);
    for (const r of gh.rects ?? []) { const [x0, y0, x1, y1] = this.regionRect(fc, r); ctx.fillRect(x0, y0, x1 - x0, y1 - y0); }
    if (gh.cells) this.fillCells(fc, gh.cells);
    ctx.globalAlpha = 1;
    const rects = gh.rects ?? [];
    if (rects.length) {
      ctx.setLineDash([]);
      ctx.lineWidth = contact ? Math.max(1, Math.round(2 * g.dpr)) : Math.max(1, Math.round(1.5 * g.dpr));
      ctx.strokeStyle = fc.theme.hoverOutline;
      for (const r of rects) { const [x0, y0, x1, y1] = this.regionRect(fc, r); ctx.strokeRect(x0, y0, x1 - x0, y1 - y0); }
      const [x0, y0, x1, y1] = this.regionRect(fc, rects[0]);
      const min = 12 * g.dpr;
      if (x1 - x0 < min || y1 - y0 < min) {
        const cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
        ctx.strokeRect(cx - min / 2, cy - min / 2, min, min);
      }
    }
  }

  private quadPath(fc: FrameContext, q: Quad): void {
    const g = fc.g, ctx = fc.ctx;
    ctx.beginPath();
    q.forEach(([c, r], i) => {
      const x = g.ox + (c * g.cw), y = g.oy + (r * g.ch);
      if (i) ctx.lineTo(x, y); else ctx.moveTo(x, y);
    });
    ctx.closePath();
  }

  private paintFrames(fc: FrameContext): void {
    const { ctx, g } = fc;
    const dpr = g.dpr;
    for (const f of this.frames) {
      const quiet = f.tone === 'quiet';
      ctx.fillStyle = fc.colors.selection;
      for (const s of f.selection ?? []) { const [x0, y0, x1, y1] = this.regionRect(fc, s); ctx.fillRect(x0, y0, x1 - x0, y1 - y0); }
      for (const q of f.selectionQuads ?? []) { this.quadPath(fc, q); ctx.fill(); }
      const [x0, y0, x1, y1] = this.regionRect(fc, f.rect);
      const outline = () => { if (f.quad) this.quadPath(fc, f.quad); else { ctx.beginPath(); ctx.rect(x0, y0, x1 - x0, y1 - y0); } };
      const v = quiet ? dpr : Math.max(1, Math.round(1.5 * dpr));
      ctx.save();
      ctx.setLineDash([]);
      ctx.globalAlpha = quiet ? 0.5 : 0.8;
      ctx.lineWidth = v + 2 * dpr;
      ctx.strokeStyle = fc.colors.backdropCss;
      outline(); ctx.stroke();
      ctx.globalAlpha = quiet ? 0.7 : 1;
      ctx.setLineDash([4 * dpr, 3 * dpr]);
      ctx.lineWidth = v;
      ctx.strokeStyle = fc.theme.hoverOutline;
      outline(); ctx.stroke();
      ctx.restore();
      const corners: [number, number][] = f.quad ? f.quad.map(([c, r]) => [g.ox + c * g.cw, g.oy + r * g.ch] as [number, number]) : [[x0, y0], [x1, y0], [x1, y1], [x0, y1]];
      if (f.handles) {
        const s = 8 * dpr;
        ctx.fillStyle = fc.colors.backdropCss;
        ctx.strokeStyle = fc.theme.hoverOutline;
        ctx.lineWidth = Math.max(1, Math.round(1.25 * dpr));
        for (const [x, y] of corners) { ctx.fillRect(x - s / 2, y - s / 2, s, s); ctx.strokeRect(x - s / 2, y - s / 2, s, s); }
      }
      const caretW = Math.max(2, Math.round(2 * dpr));
      const caretLine = (ax: number, ay: number, bx: number, by: number) => {
        ctx.save();
        ctx.lineCap = 'butt';
        ctx.beginPath(); ctx.moveTo(ax, ay); ctx.lineTo(bx, by);
        ctx.globalAlpha = 0.9; ctx.lineWidth = caretW + 2 * dpr; ctx.strokeStyle = fc.colors.backdropCss; ctx.stroke();
        ctx.globalAlpha = 1; ctx.lineWidth = caretW; ctx.strokeStyle = fc.colors.accentCss; ctx.stroke();
        ctx.restore();
      };
      if (f.caret) {
        const [cx0, cy0, cx1, cy1] = this.regionRect(fc, f.caret);
        if (f.caret.cols > 0 && f.caret.rows === 0) caretLine(cx0, cy0, cx1, cy0); else caretLine(cx0, cy0, cx0, cy1);
      } else if (f.caretLine) {
        const c = f.caretLine;
        caretLine(latticeX(g, 2 * c.col0), latticeY(g, 2 * c.row0), latticeX(g, 2 * c.col1), latticeY(g, 2 * c.row1));
      }
      for (const [c, r] of f.grips ?? []) {
        ctx.beginPath(); ctx.arc(g.ox + c * g.cw, g.oy + r * g.ch, 7 * dpr, 0, Math.PI * 2);
        ctx.fillStyle = fc.colors.accentCss; ctx.fill();
        ctx.lineWidth = dpr; ctx.strokeStyle = fc.colors.backdropCss; ctx.stroke();
      }
      if (f.label) {
        const low = corners.reduce((a, b) => (b[1] > a[1] ? b : a));
        this.pill(fc, f.label, null, low[0], low[1] + 6 * dpr, 'top', fc.theme.hoverOutline, null, fc.colors.backdropCss, 8, fc.fontFamily, 11);
      }
    }
  }

  private pill(fc: FrameContext, text: string, bold: string | null, cx: number, y: number, anchor: 'top' | 'bottom',
    fill: string, ring: string | null, ink: string, padding: number, font: string, size: number): void {
    const { ctx, g } = fc, dpr = g.dpr;
    const px = size * dpr, pad = padding * dpr, h = 23 * dpr;
    ctx.font = `700 ${px}px ${font}`;
    const bw = bold ? ctx.measureText(bold + ' ').width : 0;
    ctx.font = `500 ${px}px ${font}`;
    const tw = ctx.measureText(text).width;
    const w = bw + tw + 2 * pad;
    const x = cx - w / 2, top = anchor === 'top' ? y : y - h;
    const r = Math.min(8 * dpr, h / 2);
    ctx.beginPath();
    ctx.moveTo(x + r, top); ctx.arcTo(x + w, top, x + w, top + h, r); ctx.arcTo(x + w, top + h, x, top + h, r);
    ctx.arcTo(x, top + h, x, top, r); ctx.arcTo(x, top, x + w, top, r); ctx.closePath();
    ctx.fillStyle = fill; ctx.fill();
    if (ring) { ctx.lineWidth = Math.max(1, dpr); ctx.strokeStyle = ring; ctx.stroke(); }
    ctx.fillStyle = ink; ctx.textBaseline = 'middle'; ctx.textAlign = 'left';
    if (bold) { ctx.font = `700 ${px}px ${font}`; ctx.fillText(bold, x + pad, top + h / 2); ctx.font = `500 ${px}px ${font}`; }
    ctx.fillText(text, x + pad + bw, top + h / 2);
  }

  private paintTags(fc: FrameContext): void {
    const g = fc.g;
    for (const t of this.tags) {
      const [x0, y0, x1, y1] = cellRect(g, t.col, t.row);
      const cx = (x0 + x1) / 2;
      const accent = fc.colors.accentCss;
      if (t.below) this.pill(fc, t.name, t.tag, cx, y1 + 6 * g.dpr, 'top', fc.colors.backdropCss, t.current ? accent : fc.theme.gridLineMajor, t.current ? accent : fc.theme.hoverOutline, 6, '"Schibsted Grotesk Variable", "Schibsted Grotesk", system-ui, sans-serif', 11);
      else this.pill(fc, t.name, t.tag, cx, y0 - 6 * g.dpr, 'bottom', fc.colors.backdropCss, t.current ? accent : fc.theme.gridLineMajor, t.current ? accent : fc.theme.hoverOutline, 6, '"Schibsted Grotesk Variable", "Schibsted Grotesk", system-ui, sans-serif', 11);
    }
  }

  private paintInsertion(fc: FrameContext): void {
    const p = this.insertion;
    if (!p) return;
    const { ctx, g } = fc, dpr = g.dpr;
    const line = (ax: number, ay: number, bx: number, by: number) => {
      ctx.save(); ctx.setLineDash([]); ctx.lineCap = 'butt';
      ctx.beginPath(); ctx.moveTo(ax, ay); ctx.lineTo(bx, by);
      ctx.lineWidth = 6 * dpr; ctx.strokeStyle = fc.colors.accentOutline || fc.colors.backdropCss; ctx.stroke();
      ctx.lineWidth = 3 * dpr; ctx.strokeStyle = fc.colors.accentCss; ctx.stroke();
      ctx.restore();
    };
    if (p.kind === 'row') { const y = latticeY(g, 2 * p.at); line(fc.chart.x0, y, fc.chart.x1, y); }
    else { const x = latticeX(g, 2 * p.at); line(x, fc.chart.y0, x, fc.chart.y1); }
  }

  /** Bands of rows and columns about to be added around the chart. */
  paintMarginPreview(fc: FrameContext): void {
    const m = this.margins;
    if (!m) return;
    const { ctx, g } = fc, dpr = g.dpr;
    const { x0, y0, x1, y1 } = fc.chart;
    const ex0 = latticeX(g, -2 * m.left), ex1 = latticeX(g, 2 * (g.cols + m.right));
    const ey0 = latticeY(g, -2 * m.top), ey1 = latticeY(g, 2 * (g.rows + m.bottom));
    const bands: [number, number, number, number][] = [];
    if (m.top > 0) bands.push([ex0, ey0, ex1, y0]);
    if (m.bottom > 0) bands.push([ex0, y1, ex1, ey1]);
    if (m.left > 0) bands.push([ex0, y0, x0, y1]);
    if (m.right > 0) bands.push([x1, y0, ex1, y1]);
    for (const [a, b, c, d] of bands) {
      ctx.fillStyle = fc.colors.backdropCss; ctx.fillRect(a, b, c - a, d - b);
      ctx.fillStyle = fc.colors.selection; ctx.fillRect(a, b, c - a, d - b);
      if (Math.min(g.cw, g.ch) >= 4 * dpr) {
        ctx.fillStyle = fc.theme.gridLine;
        for (let k = Math.ceil((a - g.ox) / g.cw); latticeX(g, 2 * k) <= c; k++) ctx.fillRect(latticeX(g, 2 * k), b, dpr, d - b);
        for (let k = Math.ceil((b - g.oy) / g.ch); latticeY(g, 2 * k) <= d; k++) ctx.fillRect(a, latticeY(g, 2 * k), c - a, dpr);
      }
    }
    ctx.save();
    ctx.setLineDash([4 * dpr, 3 * dpr]);
    ctx.lineWidth = 2 * dpr;
    ctx.strokeStyle = fc.colors.accentCss;
    ctx.strokeRect(ex0, ey0, ex1 - ex0, ey1 - ey0);
    ctx.restore();
  }
}

