/**
 * A floating piece drawn over the chart's squares: a block of squares that is
 * not written into the chart yet. Only the part inside the chart and the view
 * is read and painted, so moving a piece of millions of squares costs one
 * repaint of what is seen, with nothing written and no tile dropped.
 */
import type { LiftedSquares } from '../core/blocks';
import { ColorTable, packRgba } from './color-table';
import { parseCssColor } from './color';
import type { CellRange, DeviceGeometry } from './geometry';
import { cellRect, latticeX, latticeY } from './geometry';
import { fillShown, fillShownRows, type ShownArea, type ShownSquares } from './shown-picture';
import type { CanvasFactory, CanvasLike, Ctx2D, RenderPaletteEntry, RenderSource, Rgb } from './types';

/**
 * The squares of a floating piece are the editor's own lifted squares (its
 * first square may lie outside the chart; a key of 0 shows the chart beneath,
 * unless the piece empties what it lands on), with what the renderer needs to
 * draw them over the chart.
 */
export interface PieceOverlay extends LiftedSquares {
  /** How the block's keys look (its own keys, not the chart's). */
  palette: readonly RenderPaletteEntry[];
  /**
   * Whole-grid squares of what sits above the piece (layers over it): where
   * any is non-zero the chart shows that instead of the piece.
   */
  above?: readonly Uint16Array[];
  /**
   * Set for a piece whose empty squares (inside its mask) empty the squares
   * they land on, as a moved selection does: there the chart shows what lies
   * under the piece's layer, `under`'s square (whole grid, keys of the
   * piece's palette), or nothing where that is 0 or there is no `under`.
   */
  emptying?: { under: Uint16Array | null; landing?: PieceLanding };
}

/**
 * The layer an emptying piece floats on, as it is while the piece floats. An
 * empty square of the piece landing where that layer has nothing already
 * shows in the chart what the piece would show there (what lies under the
 * layer, or the layers above it), so only empty squares landing on the
 * layer's own squares are painted.
 */
export interface PieceLanding {
  /** The layer's squares, whole grid. */
  cells: Uint16Array;
  /** The rectangle holding all its non-empty squares; null when it has none. */
  box: { col: number; row: number; cols: number; rows: number } | null;
}

/** The squares of the piece a frame shows, in a patch of the chart starting on even squares (staggered rows keep their parity). */
export interface PiecePatch {
  /** Patch origin in chart squares; both even. */
  col: number;
  row: number;
  cols: number;
  rows: number;
  /** The piece's keys where it shows, else 0. */
  cells: Uint16Array;
  /** 1 where the piece empties a square and nothing is painted there (only the ground); null when none is. */
  bare: Uint8Array | null;
  /** The part of the patch that can hold squares (end-exclusive, patch coordinates). */
  from: { col: number; row: number };
  shown: number;
}

/**
 * The piece's squares inside `range` and the chart, with the squares of the
 * chart that stay on top (or are masked out or empty in the block) left 0.
 * Null when the piece shows nothing there. `holesOnly` keeps only the
 * squares the piece empties.
 */
export function piecePatch(piece: PieceOverlay, range: CellRange, chartCols: number, chartRows: number, holesOnly = false): PiecePatch | null {
  const c0 = Math.max(range.col0, piece.col, 0), r0 = Math.max(range.row0, piece.row, 0);
  const c1 = Math.min(range.col1, piece.col + piece.cols, chartCols), r1 = Math.min(range.row1, piece.row + piece.rows, chartRows);
  if (c1 <= c0 || r1 <= r0) return null;
  const pc = c0 - (c0 & 1), pr = r0 - (r0 & 1);
  const w = c1 - pc, h = r1 - pr;
  const out = new Uint16Array(w * h);
  const { cells, mask, above, emptying } = piece;
  const under = emptying?.under ?? null;
  const landing = emptying?.landing?.cells ?? null;
  // Made only for a piece that empties squares: the squares left with the ground alone.
  let bare: Uint8Array | null = null;
  let shown = 0;
  for (let r = r0; r < r1; r++) {
    const k0 = (r - piece.row) * piece.cols - piece.col, o0 = (r - pr) * w - pc, g0 = r * chartCols;
    for (let c = c0; c < c1; c++) {
      let v = cells[k0 + c]!;
      if ((v === 0 ? !emptying || (landing !== null && landing[g0 + c] === 0) : holesOnly) || (mask && mask[k0 + c] !== 1)) continue;
      if (above) {
        let covered = false;
        for (let a = 0; a < above.length && !covered; a++) covered = above[a]![g0 + c] !== 0;
        if (covered) continue;
      }
      if (v === 0) v = under ? under[g0 + c]! : 0;
      if (v === 0) (bare ??= new Uint8Array(w * h))[o0 + c] = 1;
      else out[o0 + c] = v;
      shown++;
    }
  }
  return shown ? { col: pc, row: pr, cols: w, rows: h, cells: out, bare, from: { col: c0 - pc, row: r0 - pr }, shown } : null;
}

/**
 * Draws a picture of a pixel a square whole, stretched over the squares of
 * `at` and cut to the squares c0…c1 × r0…r1 (end-exclusive). The whole
 * picture, not a part of it, is what the canvas draws fastest: a part is
 * copied out of the picture first, at every frame.
 */
export function drawWholeClipped(ctx: Ctx2D, g: DeviceGeometry, picture: CanvasLike, at: { col: number; row: number; cols: number; rows: number },
  cut: { c0: number; r0: number; c1: number; r1: number }, smooth: boolean): void {
  const x0 = latticeX(g, 2 * at.col), y0 = latticeY(g, 2 * at.row);
  const x1 = latticeX(g, 2 * (at.col + at.cols)), y1 = latticeY(g, 2 * (at.row + at.rows));
  const cx0 = latticeX(g, 2 * cut.c0), cy0 = latticeY(g, 2 * cut.r0), cx1 = latticeX(g, 2 * cut.c1), cy1 = latticeY(g, 2 * cut.r1);
  ctx.save();
  ctx.beginPath();
  ctx.rect(cx0, cy0, cx1 - cx0, cy1 - cy0);
  ctx.clip();
  ctx.imageSmoothingEnabled = smooth;
  ctx.drawImage(picture as CanvasImageSource, 0, 0, at.cols, at.rows, x0, y0, x1 - x0, y1 - y0);
  ctx.restore();
}

export interface PiecePaint {
  ctx: Ctx2D;
  g: DeviceGeometry;
  range: CellRange;
  source: RenderSource;
  /** Colour of a square with nothing on it, under whatever the mode draws. */
  groundCss: string;
  /** One pixel a square is enough (squares smaller than the chart's own overview level). */
  pixelSized: boolean;
  /** Squares under one device pixel: the picture is smoothed as the chart's own overview is. */
  smooth: boolean;
  lens: ((rgb: Rgb) => Rgb) | null;
  canvasFactory: CanvasFactory;
  /**
   * When the zoom, moving now, settles (on the scheduler's clock); null when
   * it does not move. While it moves, the last picture of the whole block is
   * stretched rather than made again at every step.
   */
  settlesAt: number | null;
  /** Asks for a frame at that time (the picture then made at the size shown). */
  wakeAt(at: number): void;
  /** Paints a patch's squares the way the chart's squares are painted. */
  paintSquares(patch: PiecePatch, table: ColorTable): number;
}

/**
 * Paints a floating piece, keeping the colour table of its palette between
 * frames: the chart's squares under each shown square are covered with the
 * ground, then the piece's squares are painted as the chart's would be; when
 * squares are pixel sized, as one picture of a pixel a square.
 */
export class PiecePainter {
  private piece: PieceOverlay | null = null;
  private table: ColorTable | null = null;
  private tableFor: { palette: readonly RenderPaletteEntry[]; lens: ((rgb: Rgb) => Rgb) | null } | null = null;
  private picture: CanvasLike | null = null;
  /** The picture of the empty squares that land on the piece's layer's squares (see PieceLanding). */
  private holes: CanvasLike | null = null;
  /** What the picture shows and how it is stretched, so a move by whole device pixels only draws it elsewhere. */
  private pictureOf: ShownKey | null = null;
  /** Where the kept picture lies (device px), so it can stand in for the next one of the same block. */
  private pictureArea: ShownArea | null = null;
  /** The kept picture being made a part at a time (see `prepare`), or null. */
  private making: PictureInMaking | null = null;
  /** The canvas of the picture kept before, used again for the next one. */
  private spare: CanvasLike | null = null;
  /** The last paint drew the kept picture where the piece was, its exact picture still being made. */
  private standingIn = false;

  set(piece: PieceOverlay | null): void {
    if (piece?.palette !== this.piece?.palette) this.table = null;
    this.piece = piece;
    if (!piece) this.release();
  }

  get current(): PieceOverlay | null {
    return this.piece;
  }

  /** Answers how many squares were painted. */
  paint(job: PiecePaint): number {
    this.standingIn = false;
    const piece = this.piece;
    if (!piece) return 0;
    const { cols, rows } = job.source.grid;
    const table = this.tableOf(piece, job.lens);
    const landing = piece.emptying?.landing;
    const ground = wholePictureGround(job, piece);
    if (ground !== undefined) {
      // Knowing its layer, the block's own squares are one picture drawn where it floats, and its empty squares
      // are painted only where they land on that layer's squares: elsewhere the chart already shows the same.
      return this.paintWholePicture(job, piece, table, ground) + (landing ? this.paintLandingHoles(job, piece, landing, table) : 0);
    }
    const patch = piecePatch(piece, job.range, cols, rows);
    if (!patch) return 0;
    if (job.pixelSized && !job.g.offset) {
      // Emptied squares are left clear in the picture: the ground goes under it first.
      if (patch.bare) this.coverGround(job, patch);
      return this.paintPicture(job, patch, table);
    }
    this.coverGround(job, patch);
    return job.paintSquares(patch, table);
  }

  /**
   * Makes the kept picture of the whole piece the next frame draws, a few
   * rows at a time until `deadline` (on the clock `now`), going on from where
   * the last call stopped while the picture wanted stays the same. Answers
   * whether the picture is ready (or none is wanted), so a frame that must
   * wait leaves the canvas as it was rather than show half a picture.
   */
  prepare(job: PiecePaint, deadline: number, now: () => number): boolean {
    const piece = this.piece;
    const ground = piece ? wholePictureGround(job, piece) : undefined;
    if (!piece || ground === undefined) {
      this.making = null;
      return true;
    }
    const whole = this.wholePicture(job, piece, this.tableOf(piece, job.lens), ground);
    const place = whole && shownPlace(job.g, whole.at, whole.cut, whole.content, whole.sq.smooth);
    if (!whole || !place) {
      this.making = null;
      return true;
    }
    if (this.picture && this.pictureOf && sameShown(this.pictureOf, place.key)) return true;
    // The zoom moving: the last picture stretched stands in, and the exact one is made once the zoom settles.
    if (job.settlesAt !== null && this.canStandIn(place)) return true;
    const made = this.make(job, whole.sq, place, () => now() >= deadline);
    // The same block moved or shown at another size: its picture so far stands in until the exact one is made.
    return made || this.canStandIn(place);
  }

  /** Whether the last paint drew a stand-in, so another frame must follow to draw the exact picture. */
  get pending(): boolean {
    return this.standingIn;
  }

  /** Whether the kept picture shows the same block, drawn the same way, at whatever stretch and place. */
  private canStandIn(place: ShownPlace): boolean {
    const known = this.pictureOf, p = known?.content, q = place.key.content;
    return !!this.picture && !!this.pictureArea && !!p && !!q && p.cells === q.cells && p.mask === q.mask && p.table === q.table && p.ground === q.ground
      && known!.smooth === place.key.smooth;
  }

  /**
   * Draws the kept picture where `place` puts the block, cut to the part
   * `place` shows: moved, or stretched to another size (as the chart's own
   * picture is while the zoom moves; a part of the block the kept picture
   * did not show is left out until the exact picture is made).
   */
  private drawStandIn(ctx: Ctx2D, place: ShownPlace): void {
    const from = this.pictureArea!, to = place.area, canvas = this.picture!;
    const fw = from.x1 - from.x0, fh = from.y1 - from.y0, tw = to.x1 - to.x0, th = to.y1 - to.y0;
    ctx.save();
    ctx.beginPath();
    ctx.rect(to.px0, to.py0, place.w, place.h);
    ctx.clip();
    // Stretches end on whole device pixels, so the same block may span one more or less elsewhere: that is only a move.
    if (Math.abs(fw - tw) <= 1 && Math.abs(fh - th) <= 1) {
      ctx.drawImage(canvas as CanvasImageSource, Math.round(from.px0 + to.x0 - from.x0), Math.round(from.py0 + to.y0 - from.y0));
    } else {
      const sx = tw / fw, sy = th / fh;
      ctx.imageSmoothingEnabled = true;
      ctx.drawImage(canvas as CanvasImageSource, 0, 0, from.px1 - from.px0, from.py1 - from.py0,
        to.x0 + (from.px0 - from.x0) * sx, to.y0 + (from.py0 - from.y0) * sy, (from.px1 - from.px0) * sx, (from.py1 - from.py0) * sy);
    }
    ctx.restore();
  }

  /**
   * Goes on making the picture `place` wants (afresh when another was being
   * made) until `stop` answers true between rows; answers whether it is
   * made, and then keeps it as the picture drawn.
   */
  private make(job: PiecePaint, sq: ShownSquares, place: ShownPlace, stop: () => boolean): boolean {
    let m = this.making;
    if (!m || !sameShown(m.key, place.key)) {
      // The picture kept so far stays while another is made (it may stand in); the canvas of the one before serves.
      const reuse = m?.canvas ?? this.spare;
      this.spare = null;
      const canvas = reuse && reuse.width === place.w && reuse.height === place.h ? reuse : job.canvasFactory(place.w, place.h);
      const pctx = canvas.getContext('2d') as Ctx2D | null;
      if (!pctx) return true;
      m = this.making = { key: place.key, canvas, image: pctx.createImageData(place.w, place.h), row: 0 };
    }
    const out = new Uint32Array(m.image.data.buffer, m.image.data.byteOffset, place.w * place.h);
    while (m.row < place.h) {
      const next = Math.min(place.h, m.row + MADE_ROWS);
      fillShownRows(out, place.area, sq, m.row, next);
      m.row = next;
      if (m.row < place.h && stop()) return false;
    }
    (m.canvas.getContext('2d') as Ctx2D).putImageData(m.image, 0, 0);
    if (this.picture !== m.canvas) this.spare = this.picture;
    this.picture = m.canvas;
    this.pictureOf = m.key;
    this.pictureArea = place.area;
    this.making = null;
    return true;
  }

  /** The piece's empty squares in view that land on its layer's squares, painted as the layer's neighbours are. */
  private paintLandingHoles(job: PiecePaint, piece: PieceOverlay, landing: PieceLanding, table: ColorTable): number {
    const box = landing.box, r = job.range;
    if (!box) return 0;
    const within = {
      col0: Math.max(r.col0, box.col), row0: Math.max(r.row0, box.row),
      col1: Math.min(r.col1, box.col + box.cols), row1: Math.min(r.row1, box.row + box.rows),
    };
    if (within.col1 <= within.col0 || within.row1 <= within.row0) return 0;
    const { cols, rows } = job.source.grid;
    const holes = piecePatch(piece, within, cols, rows, true);
    if (!holes) return 0;
    if (holes.bare) this.coverGround(job, holes);
    return this.paintPicture(job, holes, table, 'holes');
  }

  release(): void {
    this.holes = null;
    this.making = null;
    this.spare = null;
    this.pictureArea = null;
    this.standingIn = false;
    this.picture = null;
    this.pictureOf = null;
    this.table = null;
    this.tableFor = null;
  }

  private tableOf(piece: PieceOverlay, lens: ((rgb: Rgb) => Rgb) | null): ColorTable {
    if (!this.table || this.tableFor?.palette !== piece.palette || this.tableFor.lens !== lens) {
      this.table = new ColorTable(piece.palette, lens ?? undefined);
      this.tableFor = { palette: piece.palette, lens };
    }
    return this.table;
  }

  /** Runs of shown squares along each row get the ground first, so nothing of the chart shows through. */
  private coverGround(job: PiecePaint, patch: PiecePatch): void {
    const { ctx, g } = job;
    ctx.fillStyle = job.groundCss;
    const { cells, bare, cols: w } = patch;
    const covers = (k: number) => cells[k] !== 0 || (bare !== null && bare[k] === 1);
    for (let r = patch.from.row; r < patch.rows; r++) {
      const row = patch.row + r;
      let c = patch.from.col;
      while (c < w) {
        if (!covers(r * w + c)) { c++; continue; }
        let e = c + 1;
        while (e < w && covers(r * w + e)) e++;
        if (g.offset) {
          for (let k = c; k < e; k++) {
            const [x0, y0, x1, y1] = cellRect(g, patch.col + k, row);
            ctx.fillRect(x0, y0, x1 - x0, y1 - y0);
          }
        } else {
          const x0 = latticeX(g, 2 * (patch.col + c)), x1 = latticeX(g, 2 * (patch.col + e));
          const y0 = latticeY(g, 2 * row), y1 = latticeY(g, 2 * row + 2);
          ctx.fillRect(x0, y0, x1 - x0, y1 - y0);
        }
        c = e;
      }
    }
  }

  /**
   * Squares under a pixel, nothing above the piece: the whole block pictured
   * at the size the view shows it (see shown-picture.ts), kept while the
   * block, its colours and its stretch stay, so a move by whole device pixels
   * draws the same picture elsewhere.
   */
  private paintWholePicture(job: PiecePaint, piece: PieceOverlay, table: ColorTable, ground: string | null): number {
    const whole = this.wholePicture(job, piece, table, ground);
    if (!whole) return 0;
    this.drawShown(job, 'picture', whole.sq, whole.at, whole.cut, whole.content);
    const { c0, r0, c1, r1 } = whole.cut;
    return (c1 - c0) * (r1 - r0);
  }

  /** What the kept picture of the whole piece shows and where (see `paintWholePicture`); null when none of it is seen. */
  private wholePicture(job: PiecePaint, piece: PieceOverlay, table: ColorTable, ground: string | null) {
    const { cols, rows } = job.source.grid, range = job.range;
    const c0 = Math.max(range.col0, piece.col, 0), r0 = Math.max(range.row0, piece.row, 0);
    const c1 = Math.min(range.col1, piece.col + piece.cols, cols), r1 = Math.min(range.row1, piece.row + piece.rows, rows);
    if (c1 <= c0 || r1 <= r0) return null;
    // `ground`: the colour shown where the piece empties a square (null: nothing, the chart shows).
    const parsed = ground === null ? null : parseCssColor(ground);
    const groundPx = parsed ? packRgba(parsed, 255) : 0;
    const { cells, mask } = piece;
    const packed = table.packed, n = packed.length;
    const pixelOf = mask
      ? (k: number) => { if (mask[k] !== 1) return 0; const v = cells[k]!; return v === 0 ? groundPx : v < n ? packed[v]! : table.packedOf(v); }
      : (k: number) => { const v = cells[k]!; return v === 0 ? groundPx : v < n ? packed[v]! : table.packedOf(v); };
    return {
      sq: { cols: piece.cols, rows: piece.rows, pixelOf, smooth: job.smooth } satisfies ShownSquares,
      at: { col: piece.col, row: piece.row, cols: piece.cols, rows: piece.rows },
      cut: { c0, r0, c1, r1 },
      content: { cells, mask, table, ground } satisfies ShownContent,
    };
  }

  /**
   * Draws a block stretched over the squares of `at`, cut to the squares
   * c0…c1 × r0…r1 and to the view, from a picture at the size shown. With
   * `content` the picture is kept and used again while the content, the
   * stretch and the part seen stay the same.
   */
  private drawShown(job: PiecePaint, slot: 'picture' | 'holes', sq: ShownSquares, at: { col: number; row: number; cols: number; rows: number },
    cut: { c0: number; r0: number; c1: number; r1: number }, content: ShownContent | null): void {
    const place = shownPlace(job.g, at, cut, content, sq.smooth);
    if (!place) return;
    const { w, h, area } = place;
    let canvas = slot === 'holes' ? this.holes : this.picture;
    const known = slot === 'picture' ? this.pictureOf : null;
    if (slot === 'picture' && content && (!canvas || !known || !sameShown(known, place.key))) {
      const zooming = job.settlesAt !== null && this.canStandIn(place);
      if (zooming || (this.making && sameShown(this.making.key, place.key) && this.canStandIn(place))) {
        this.drawStandIn(job.ctx, place);
        // While the zoom moves the next frame comes with the next step, or when it settles; else at once, to go on making the picture.
        if (zooming) job.wakeAt(job.settlesAt!);
        else this.standingIn = true;
        return;
      }
      // Made at once, or finished where a frame began it.
      this.make(job, sq, place, () => false);
      canvas = this.picture;
      if (!canvas || !this.pictureOf || !sameShown(this.pictureOf, place.key)) return;
    } else if (!canvas || !content || !known || !sameShown(known, place.key)) {
      // The one picture a slot keeps: the size the view shows the block, at most the view's size.
      if (!canvas || canvas.width !== w || canvas.height !== h) canvas = job.canvasFactory(w, h);
      if (slot === 'holes') this.holes = canvas;
      else { this.picture = canvas; this.pictureOf = null; this.pictureArea = null; }
      const pctx = canvas.getContext('2d') as Ctx2D | null;
      if (!pctx) return;
      const image = pctx.createImageData(w, h);
      fillShown(new Uint32Array(image.data.buffer, image.data.byteOffset, w * h), area, sq);
      pctx.putImageData(image, 0, 0);
    }
    job.ctx.drawImage(canvas as CanvasImageSource, 0, 0, w, h, area.px0, area.py0, w, h);
  }

  /** Squares under a pixel: the patch pictured at the size shown. */
  private paintPicture(job: PiecePaint, patch: PiecePatch, table: ColorTable, slot: 'picture' | 'holes' = 'picture'): number {
    const { cols: w, rows: h, cells } = patch;
    const pixelOf = (k: number) => { const v = cells[k]!; return v === 0 ? 0 : table.packedOf(v); };
    this.drawShown(job, slot, { cols: w, rows: h, pixelOf, smooth: job.smooth }, { col: patch.col, row: patch.row, cols: w, rows: h },
      { c0: patch.col + patch.from.col, r0: patch.row + patch.from.row, c1: patch.col + w, r1: patch.row + h }, null);
    return patch.shown;
  }
}

/** What a kept picture of the whole block shows. */
interface ShownContent { cells: Uint16Array; mask: Uint8Array | undefined; table: ColorTable; ground: string | null }

/** A kept picture's content, its stretch (sw × sh device px), the part of the stretch pictured and how. */
interface ShownKey { content: ShownContent | null; smooth: boolean; sw: number; sh: number; dx: number; dy: number; w: number; h: number }

function sameShown(a: ShownKey, b: ShownKey): boolean {
  const p = a.content, q = b.content;
  return !!p && !!q && p.cells === q.cells && p.mask === q.mask && p.table === q.table && p.ground === q.ground
    && a.smooth === b.smooth && a.sw === b.sw && a.sh === b.sh && a.dx === b.dx && a.dy === b.dy && a.w === b.w && a.h === b.h;
}

/** Rows of a picture made between looks at the clock (see `PiecePainter.prepare`). */
const MADE_ROWS = 16;

/** A kept picture being made: its key, its canvas and pixels, and the next row to fill. */
interface PictureInMaking { key: ShownKey; canvas: CanvasLike; image: ImageData; row: number }

/** Where a picture of a block at the size shown lands: its device pixels, its size and what keeps it. */
interface ShownPlace { key: ShownKey; area: ShownArea; w: number; h: number }

/**
 * A block stretched over the squares of `at`, cut to the squares c0…c1 ×
 * r0…r1 and to the view: the device pixels its picture covers, or null when
 * none is seen.
 */
function shownPlace(g: DeviceGeometry, at: { col: number; row: number; cols: number; rows: number }, cut: { c0: number; r0: number; c1: number; r1: number },
  content: ShownContent | null, smooth: boolean): ShownPlace | null {
  const x0 = latticeX(g, 2 * at.col), y0 = latticeY(g, 2 * at.row);
  const x1 = latticeX(g, 2 * (at.col + at.cols)), y1 = latticeY(g, 2 * (at.row + at.rows));
  const px0 = Math.max(0, latticeX(g, 2 * cut.c0)), py0 = Math.max(0, latticeY(g, 2 * cut.r0));
  const px1 = Math.min(g.uw, latticeX(g, 2 * cut.c1)), py1 = Math.min(g.uh, latticeY(g, 2 * cut.r1));
  const w = px1 - px0, h = py1 - py0;
  if (w <= 0 || h <= 0) return null;
  return { key: { content, smooth, sw: x1 - x0, sh: y1 - y0, dx: px0 - x0, dy: py0 - y0, w, h }, area: { x0, y0, x1, y1, px0, py0, px1, py1 }, w, h };
}

/**
 * The colour a piece shown as one picture of the whole block gives its empty
 * squares (null: none, the chart shows through), or undefined when the piece
 * is not shown so: squares over a pixel, a staggered grid, layers over it,
 * or squares under it that only a patch can show.
 */
function wholePictureGround(job: PiecePaint, piece: PieceOverlay): string | null | undefined {
  if (!job.pixelSized || job.g.offset || piece.above) return undefined;
  // A piece that empties squares onto nothing but the ground is one picture too (what shows there never changes).
  if (!piece.emptying?.under && !piece.emptying?.landing) return piece.emptying ? job.groundCss : null;
  return piece.emptying.landing ? null : undefined;
}

