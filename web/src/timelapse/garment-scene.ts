/**
 * The garment video's frames ("Watch it come together"): the pieces fill
 * row by row on a table, fly into their places on the garment, their seams
 * and marks are drawn, the back slides in beside the front, and the cards
 * close it. Fill frames add the newly done rows to a kept picture; going
 * back in time draws it again from the start.
 */
import type { Pattern } from '../core';
import type { GarmentScene, Placement, SceneMarks, SceneView } from '../garment/scene';
import type { Point } from '../garment/numeric';
import { blendPixel, makeBuffer, type PixelBuffer, type Rgb } from '../render/pixels';
import { VIDEO_BACKGROUND, blend, cardFrame, copyOf, drawCaption, drawEndCard, drawProductCard, frameSize, type SceneFonts, type VideoOptions } from './chart-scene';
import { fillWindows, garmentTimes, rowsDone, shelfLayout, type FillWindow, type GarmentTimes } from './garment-plan';

/** What the video needs of a piece's chart: its grid, its squares and their colours. */
export interface GarmentPieceChart {
  cols: number;
  rows: number;
  cells: Uint16Array;
  palette: readonly { key: number; rgb: Rgb }[];
}

/** Piece charts by piece id (a record without a prototype: ids come from files). */
export type GarmentVideoCharts = Readonly<Record<string, GarmentPieceChart | undefined>>;

/** The piece charts as the video needs them, copied so that edits made meanwhile don't show. */
export function garmentVideoCharts(charts: Readonly<Record<string, Pattern | undefined>>): Record<string, GarmentPieceChart> {
  const out = Object.create(null) as Record<string, GarmentPieceChart>;
  for (const id of Object.keys(charts)) {
    const p = charts[id];
    if (!p) continue;
    out[id] = { cols: p.grid.cols, rows: p.grid.rows, cells: p.cells.slice(), palette: p.palette.map((e) => ({ key: e.key, rgb: { r: e.rgb.r, g: e.rgb.g, b: e.rgb.b } })) };
  }
  return out;
}

const PLACEHOLDER_FILL: Rgb = { r: 214, g: 209, b: 202 };
const PLACEHOLDER_INK: Rgb = { r: 128, g: 122, b: 116 };
const SEAM_INK: Rgb = { r: 96, g: 90, b: 84 };
const MARK_INK: Rgb = { r: 60, g: 56, b: 52 };
/** Scene units (inches) between the front and the back at the end. */
const BACK_GAP = 3;

const clamp01 = (x: number) => Math.min(1, Math.max(0, x));
const smooth = (x: number) => {
  const t = clamp01(x);
  return t * t * (3 - 2 * t);
};
const lerp = (a: number, b: number, t: number) => a + (b - a) * t;

interface Bounds {
  minX: number;
  minY: number;
  maxX: number;
  maxY: number;
}

/** Scene (x right, y up) to picture: px = offX + x × scale, py = offY − y × scale. */
interface Camera {
  scale: number;
  offX: number;
  offY: number;
}

/** Where a piece sits: its frame's centre, its turn in degrees, its shade. */
interface Pose {
  x: number;
  y: number;
  angle: number;
  shade: number;
}

interface Piece {
  pl: Placement;
  /** The outline in the piece's own frame (x across, y up from its centre). */
  rings: Point[][];
  chart: GarmentPieceChart | null;
  colours: Map<number, Rgb>;
  /** On the table: its slot's pose; null for plain colour fills. */
  slot: Pose | null;
  /** Which fill window it follows (by piece id), -1 for none. */
  window: number;
  /** Rank by depth for the assembly, 0 to 1. */
  rank: number;
}

function fitBounds(b: Bounds, width: number, height: number): Camera {
  const margin = 0.07 * Math.min(width, height);
  const w = Math.max(1e-6, b.maxX - b.minX), h = Math.max(1e-6, b.maxY - b.minY);
  const scale = Math.max(1e-6, Math.min((width - 2 * margin) / w, (height - 2 * margin) / h));
  return { scale, offX: width / 2 - ((b.minX + b.maxX) / 2) * scale, offY: height / 2 + ((b.minY + b.maxY) / 2) * scale };
}

const mixCamera = (a: Camera, b: Camera, t: number): Camera => ({ scale: lerp(a.scale, b.scale, t), offX: lerp(a.offX, b.offX, t), offY: lerp(a.offY, b.offY, t) });

const toFrame = (pl: Placement, p: Point): Point => {
  const rad = (-pl.frame.angle * Math.PI) / 180;
  const x = p[0] - pl.frame.position[0], y = p[1] - pl.frame.position[1];
  return [x * Math.cos(rad) - y * Math.sin(rad), x * Math.sin(rad) + y * Math.cos(rad)];
};

/** A point of the piece's frame in the picture, the piece at this pose. */
function toPicture(local: Point, pose: Pose, cam: Camera, shift: Point = [0, 0]): Point {
  const rad = (pose.angle * Math.PI) / 180;
  const c = Math.cos(rad), s = Math.sin(rad);
  const x = pose.x + shift[0] + c * local[0] - s * local[1];
  const y = pose.y + shift[1] + s * local[0] + c * local[1];
  return [cam.offX + x * cam.scale, cam.offY - y * cam.scale];
}

/** Even-odd scanline spans of picture-space rings, one call per span; rows outside [y0, y1) skipped. */
function spans(rings: readonly Point[][], width: number, height: number, span: (y: number, x0: number, x1: number) => void, y0 = 0, y1 = height): void {
  let minY = Infinity, maxY = -Infinity;
  for (const ring of rings) for (const p of ring) [minY, maxY] = [Math.min(minY, p[1]), Math.max(maxY, p[1])];
  if (!Number.isFinite(minY)) return;
  const from = Math.max(0, y0, Math.floor(minY)), to = Math.min(height, y1, Math.ceil(maxY) + 1);
  const xs: number[] = [];
  for (let py = from; py < to; py++) {
    const sy = py + 0.5;
    xs.length = 0;
    for (const ring of rings) {
      for (let i = 0, j = ring.length - 1; i < ring.length; j = i++) {
        const a = ring[i]!, b = ring[j]!;
        if (a[1] > sy !== b[1] > sy) xs.push(a[0] + ((sy - a[1]) * (b[0] - a[0])) / (b[1] - a[1]));
      }
    }
    xs.sort((a, b) => a - b);
    for (let k = 0; k + 1 < xs.length; k += 2) {
      const x0 = Math.max(0, Math.ceil(xs[k]! - 0.5)), x1 = Math.min(width - 1, Math.floor(xs[k + 1]! - 0.5));
      if (x1 >= x0) span(py, x0, x1);
    }
  }
}

/** A round dab of colour. */
function dab(buf: PixelBuffer, cx: number, cy: number, radius: number, c: Rgb, a: number): void {
  const r = Math.max(0.5, radius);
  for (let y = Math.floor(cy - r); y <= Math.ceil(cy + r); y++) {
    for (let x = Math.floor(cx - r); x <= Math.ceil(cx + r); x++) {
      if (x < 0 || y < 0 || x >= buf.width || y >= buf.height) continue;
      if ((x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= r * r) blendPixel(buf, x, y, c, a);
    }
  }
}

/** A line along the points, the first `part` (0–1) of its length, `closed` back to the start. */
function strokeLine(buf: PixelBuffer, pts: readonly Point[], closed: boolean, width: number, c: Rgb, a: number, part = 1): void {
  if (pts.length < 2 || part <= 0 || a <= 0) return;
  const segs: [Point, Point][] = [];
  for (let i = 0; i + 1 < pts.length; i++) segs.push([pts[i]!, pts[i + 1]!]);
  if (closed) segs.push([pts[pts.length - 1]!, pts[0]!]);
  const total = segs.reduce((s, [p, q]) => s + Math.hypot(q[0] - p[0], q[1] - p[1]), 0);
  // A line far longer than the picture is off it: not drawn rather than walked.
  if (!(total <= 8 * (buf.width + buf.height))) return;
  let left = total * Math.min(1, part);
  const seen = new Set<number>();
  for (const [p, q] of segs) {
    if (left <= 0) break;
    const len = Math.hypot(q[0] - p[0], q[1] - p[1]);
    const take = Math.min(1, len > 0 ? left / len : 1);
    const steps = Math.max(1, Math.ceil(len * take));
    for (let s = 0; s <= steps; s++) {
      const t = (s / steps) * take;
      const x = p[0] + (q[0] - p[0]) * t, y = p[1] + (q[1] - p[1]) * t;
      // Each pixel takes a translucent line's colour once.
      const key = Math.round(y) * buf.width + Math.round(x);
      if (a < 1 && seen.has(key)) continue;
      seen.add(key);
      dab(buf, x, y, width / 2, c, a);
    }
    left -= len;
  }
}

const hexColour = (hex: string): Rgb => {
  const m = /^#?([0-9a-f]{2})([0-9a-f]{2})([0-9a-f]{2})$/i.exec(hex.trim());
  return m ? { r: parseInt(m[1]!, 16), g: parseInt(m[2]!, 16), b: parseInt(m[3]!, 16) } : MARK_INK;
};

export class GarmentVideoScene {
  readonly width: number;
  readonly height: number;
  readonly frameCount: number;
  readonly seconds: number;
  readonly times: GarmentTimes;
  /** Pieces left out because their charts can't be found. */
  readonly missing: number;
  private readonly front: Piece[];
  private readonly back: Piece[];
  private readonly windows: FillWindow[];
  private readonly windowRows: number[];
  private readonly tableCam: Camera;
  private readonly frontCam: Camera;
  private readonly bothCam: Camera;
  private readonly backShift: Point;
  private readonly hasBack: boolean;
  private picture: PixelBuffer | null = null;
  /** Rows drawn of each front piece in the kept fill picture. */
  private drawn: number[] = [];
  private shownFill = -1;
  private finalPicture: PixelBuffer | null = null;
  private endCardPicture: PixelBuffer | null = null;
  private productCardPicture: PixelBuffer | null = null;

  constructor(
    private readonly scene: GarmentScene,
    charts: GarmentVideoCharts,
    private readonly options: VideoOptions,
    private readonly fonts: SceneFonts | null = null,
  ) {
    const size = frameSize(options.shape, options.previewScale ?? 1);
    this.width = size.width;
    this.height = size.height;
    const backView = scene.views.back;
    this.hasBack = !!backView && backView.placements.some((p) => !p.hidden && p.ring.length >= 3);
    this.times = garmentTimes(options, this.hasBack);
    const t = this.times;
    this.frameCount = t.fill + t.assembly + t.seams + t.backReveal + t.hold + t.endCard + t.productCard;
    this.seconds = this.frameCount / Math.max(1, options.fps);
    this.missing = scene.pieces.filter((p) => !p.present).length;

    const chartOf = (pl: Placement): GarmentPieceChart | null => {
      if (pl.missing || !Object.hasOwn(charts, pl.pieceId)) return null;
      const c = charts[pl.pieceId];
      return c && c.cols > 0 && c.rows > 0 && c.cells.length >= c.cols * c.rows ? c : null;
    };
    const piecesOf = (view: SceneView): Piece[] =>
      view.placements
        .filter((pl) => !pl.hidden && pl.ring.length >= 3)
        .map((pl) => {
          const chart = chartOf(pl);
          return {
            pl,
            rings: [pl.ring, ...pl.holes].map((r) => r.map((p) => toFrame(pl, p))),
            chart,
            colours: new Map((chart?.palette ?? []).map((e) => [e.key, e.rgb])),
            slot: null,
            window: -1,
            rank: 0,
          };
        });
    // Drawn back to front; the assembly brings the deepest layers in first.
    this.front = piecesOf(scene.views.front).sort((a, b) => a.pl.z - b.pl.z);
    const byDepth = [...this.front].sort((a, b) => b.pl.depth - a.pl.depth || a.pl.z - b.pl.z);
    byDepth.forEach((p, i) => (p.rank = byDepth.length > 1 ? i / (byDepth.length - 1) : 0));
    this.back = backView && this.hasBack ? piecesOf(backView).sort((a, b) => a.pl.z - b.pl.z) : [];

    // The table: pieces worked in rows, and the placeholders of missing ones.
    const onTable = this.front.filter((p) => p.pl.missing || (p.chart !== null && p.pl.rows > 0));
    const aspect = this.width / this.height;
    const boxes = shelfLayout(onTable.map((p) => ({ width: p.pl.frame.width, height: p.pl.frame.height })), aspect);
    onTable.forEach((p, i) => {
      const b = boxes[i]!;
      p.slot = { x: b.x + b.width / 2, y: -(b.y + b.height / 2), angle: 0, shade: 1 };
    });
    // Fill windows, one per piece worked: its copies fill together.
    const ids = scene.pieces.filter((sp) => sp.present && onTable.some((p) => p.chart && p.pl.pieceId === sp.id)).map((sp) => sp.id);
    this.windowRows = ids.map((id) => onTable.find((p) => p.chart && p.pl.pieceId === id)!.chart!.rows);
    this.windows = fillWindows(this.windowRows);
    for (const p of onTable) if (p.chart) p.window = ids.indexOf(p.pl.pieceId);

    const tableBounds: Bounds = boxes.length
      ? { minX: Math.min(...boxes.map((b) => b.x)), maxX: Math.max(...boxes.map((b) => b.x + b.width)), minY: -Math.max(...boxes.map((b) => b.y + b.height)), maxY: -Math.min(...boxes.map((b) => b.y)) }
      : scene.views.front.bounds;
    this.tableCam = fitBounds(tableBounds, this.width, this.height);
    const fb = scene.views.front.bounds;
    this.frontCam = fitBounds(fb, this.width, this.height);
    if (backView && this.hasBack) {
      const bb = backView.bounds;
      const beside: Point = [fb.maxX - bb.minX + BACK_GAP, 0];
      const below: Point = [0, fb.minY - bb.maxY - BACK_GAP];
      const union = (s: Point): Bounds => ({
        minX: Math.min(fb.minX, bb.minX + s[0]), maxX: Math.max(fb.maxX, bb.maxX + s[0]),
        minY: Math.min(fb.minY, bb.minY + s[1]), maxY: Math.max(fb.maxY, bb.maxY + s[1]),
      });
      const a = fitBounds(union(beside), this.width, this.height), b = fitBounds(union(below), this.width, this.height);
      this.backShift = a.scale >= b.scale ? beside : below;
      this.bothCam = a.scale >= b.scale ? a : b;
    } else {
      this.backShift = [0, 0];
      this.bothCam = this.frontCam;
    }
  }

  /** Rows done of each fill window at fill frame i. */
  rowsAt(i: number): number[] {
    return rowsDone(this.windowRows, this.windows, i, this.times.fill, this.options.speed);
  }

  /** Frame i (clamped to the video) as an RGBA picture of width × height. */
  frame(index: number): PixelBuffer {
    const i = Math.min(this.frameCount - 1, Math.max(0, Math.floor(index)));
    const t = this.times;
    let j = i;
    if (j < t.fill) return this.captioned(copyOf(this.fillFrame(j)));
    j -= t.fill;
    if (j < t.assembly) return this.captioned(this.assemblyFrame(j));
    j -= t.assembly;
    if (j < t.seams) return this.captioned(this.seamFrame((j + 1) / t.seams));
    j -= t.seams;
    if (j < t.backReveal) return this.captioned(this.backFrame(smooth((j + 1) / t.backReveal)));
    j -= t.backReveal;
    if (j < t.hold) return copyOf(this.full());
    j -= t.hold;
    return cardFrame(
      j,
      this.options,
      t,
      this.full(),
      () => (this.endCardPicture ??= drawEndCard(this.width, this.height, this.options.brand, this.fonts)),
      () => (this.productCardPicture ??= drawProductCard(this.width, this.height, this.options.quilloraLogos)),
    );
  }

  private captioned(buf: PixelBuffer): PixelBuffer {
    return drawCaption(buf, this.options.previewLabel, this.fonts);
  }

  // -------------------------------------------------------------------------
  // Painting a piece

  /**
   * Paints a piece at a pose: its stitches where rows [rowFrom, rowTo) of
   * its chart fall (top row 0), a placeholder for a missing piece.
   */
  private paint(buf: PixelBuffer, p: Piece, pose: Pose, cam: Camera, o: { rowFrom?: number; rowTo?: number; shift?: Point; opacity?: number } = {}): void {
    const rings = p.rings.map((r) => r.map((q) => toPicture(q, pose, cam, o.shift)));
    const a = o.opacity ?? 1;
    if (!p.chart) {
      const fill = p.pl.missing ? PLACEHOLDER_FILL : shaded(p.pl.fill, pose.shade);
      spans(rings, buf.width, buf.height, (y, x0, x1) => {
        for (let x = x0; x <= x1; x++) blendPixel(buf, x, y, fill, a);
      });
      if (p.pl.missing) for (const r of rings) strokeLine(buf, r, true, Math.max(1, cam.scale * 0.05), PLACEHOLDER_INK, a);
      return;
    }
    const chart = p.chart;
    const { frame } = p.pl;
    if (!(frame.width > 0 && frame.height > 0)) return;
    const rowFrom = Math.max(0, o.rowFrom ?? 0), rowTo = Math.min(chart.rows, o.rowTo ?? chart.rows);
    if (rowTo <= rowFrom) return;
    const colours = new Map<number, Rgb>();
    for (const [k, c] of p.colours) colours.set(k, shaded(c, pose.shade));
    const rad = (pose.angle * Math.PI) / 180;
    const cos = Math.cos(rad), sin = Math.sin(rad);
    const sx = o.shift?.[0] ?? 0, sy = o.shift?.[1] ?? 0;
    // Upright, the rows asked for are a band of picture rows: only that band is scanned.
    let y0 = 0, y1 = buf.height;
    if (pose.angle === 0) {
      y0 = Math.floor(cam.offY - (pose.y + sy + frame.height / 2 - (rowFrom / chart.rows) * frame.height) * cam.scale) - 1;
      y1 = Math.ceil(cam.offY - (pose.y + sy + frame.height / 2 - (rowTo / chart.rows) * frame.height) * cam.scale) + 1;
    }
    spans(rings, buf.width, buf.height, (py, x0, x1) => {
      const wy = (cam.offY - (py + 0.5)) / cam.scale - pose.y - sy;
      for (let px = x0; px <= x1; px++) {
        const wx = (px + 0.5 - cam.offX) / cam.scale - pose.x - sx;
        const lx = cos * wx + sin * wy, ly = -sin * wx + cos * wy;
        let col = Math.floor(((lx + frame.width / 2) / frame.width) * chart.cols);
        const row = Math.floor(((frame.height / 2 - ly) / frame.height) * chart.rows);
        if (frame.mirrored) col = chart.cols - 1 - col;
        if (col < 0 || col >= chart.cols || row < rowFrom || row >= rowTo) continue;
        const key = chart.cells[row * chart.cols + col]!;
        const c = key === 0 ? undefined : colours.get(key);
        if (c) blendPixel(buf, px, py, c, a);
      }
    }, y0, y1);
  }

  private placed(p: Piece): Pose {
    return { x: p.pl.frame.position[0], y: p.pl.frame.position[1], angle: p.pl.frame.angle, shade: p.pl.shade };
  }

  // -------------------------------------------------------------------------
  // The phases

  /** The table at fill frame i: the newly done rows added to the kept picture. */
  private fillFrame(i: number): PixelBuffer {
    if (!this.picture || i < this.shownFill) {
      this.picture = makeBuffer(this.width, this.height, VIDEO_BACKGROUND);
      this.drawn = this.front.map(() => 0);
      for (const p of this.front) if (p.slot && !p.chart) this.paint(this.picture, p, p.slot, this.tableCam);
    }
    const done = this.rowsAt(i);
    this.front.forEach((p, k) => {
      if (!p.slot || !p.chart || p.window < 0) return;
      const now = done[p.window]!;
      const before = this.drawn[k]!;
      if (now <= before) return;
      // Rows are worked from the bottom of the chart up.
      this.paint(this.picture!, p, p.slot, this.tableCam, { rowFrom: p.chart.rows - now, rowTo: p.chart.rows - before });
      this.drawn[k] = now;
    });
    this.shownFill = i;
    return this.picture;
  }

  private assemblyFrame(j: number): PixelBuffer {
    const e = (j + 1) / this.times.assembly;
    const cam = mixCamera(this.tableCam, this.frontCam, smooth(e));
    const buf = makeBuffer(this.width, this.height, VIDEO_BACKGROUND);
    const fills = smooth((e - 0.55) / 0.45);
    for (const p of this.front) {
      const place = this.placed(p);
      if (!p.slot) {
        if (fills > 0) this.paint(buf, p, place, cam, { opacity: fills });
        continue;
      }
      const m = smooth(1.45 * e - 0.45 * p.rank);
      this.paint(buf, p, { x: lerp(p.slot.x, place.x, m), y: lerp(p.slot.y, place.y, m), angle: lerp(0, place.angle, m), shade: lerp(1, place.shade, m) }, cam);
    }
    return buf;
  }

  /** The garment put together at a camera, the back beside the front when asked for. */
  private garment(cam: Camera, withBack: boolean): PixelBuffer {
    const buf = makeBuffer(this.width, this.height, VIDEO_BACKGROUND);
    this.sewn(buf, this.front, cam, 1);
    this.marks(buf, this.scene.views.front.marks, cam, 1);
    if (withBack) {
      this.sewn(buf, this.back, cam, 1, this.backShift);
      this.marks(buf, this.scene.views.back!.marks, cam, 1, this.backShift);
    }
    return buf;
  }

  private seamFrame(t: number): PixelBuffer {
    const buf = makeBuffer(this.width, this.height, VIDEO_BACKGROUND);
    this.sewn(buf, this.front, this.frontCam, t);
    this.marks(buf, this.scene.views.front.marks, this.frontCam, t);
    return buf;
  }

  /**
   * The pieces in their places, each followed by its seam drawn along
   * progress clamp(1.45 t − 0.45 rank), so that a piece lying over another
   * covers the seam beneath.
   */
  private sewn(buf: PixelBuffer, pieces: readonly Piece[], cam: Camera, t: number, shift: Point = [0, 0]): void {
    const width = Math.max(1, Math.round(Math.min(buf.width, buf.height) / 400));
    for (const p of pieces) {
      const pose = this.placed(p);
      this.paint(buf, p, pose, cam, { shift });
      if (!p.chart) continue;
      const part = clamp01(1.45 * t - 0.45 * p.rank);
      for (const r of p.rings) strokeLine(buf, r.map((q) => toPicture(q, pose, cam, shift)), true, width, SEAM_INK, 0.55, part);
    }
  }

  private marks(buf: PixelBuffer, marks: SceneMarks, cam: Camera, opacity: number, shift: Point = [0, 0]): void {
    const at = (p: Point): Point => [cam.offX + (p[0] + shift[0]) * cam.scale, cam.offY - (p[1] + shift[1]) * cam.scale];
    for (const z of marks.zippers) strokeLine(buf, z.path.map(at), false, Math.max(1, 2 * z.halfWidth * cam.scale), hexColour(z.colour), opacity);
    for (const s of marks.slits) strokeLine(buf, s.map(at), false, Math.max(1, 0.08 * cam.scale), MARK_INK, opacity);
    for (const b of marks.buttons) {
      const [x, y] = at(b.centre);
      dab(buf, x, y, Math.max(1, (b.diameter / 2) * cam.scale), MARK_INK, opacity);
    }
    for (const s of marks.snaps) {
      const [x, y] = at(s);
      dab(buf, x, y, Math.max(1, 0.15 * cam.scale), MARK_INK, opacity);
    }
  }

  private backFrame(s: number): PixelBuffer {
    const cam = mixCamera(this.frontCam, this.bothCam, s);
    return blend(this.garment(cam, false), this.garment(cam, true), s);
  }

  /** The final picture, captioned: all put together, the back beside the front. */
  private full(): PixelBuffer {
    return (this.finalPicture ??= this.captioned(this.garment(this.bothCam, this.hasBack)));
  }
}

const shaded = (c: Rgb, shade: number): Rgb => (shade === 1 ? c : { r: Math.round(c.r * shade), g: Math.round(c.g * shade), b: Math.round(c.b * shade) });
