/**
 * Painting an assembled garment into an RGBA picture: each placed piece's
 * outline filled with its chart's own stitches, drawn in order so later
 * pieces lie over earlier ones. Pure arithmetic on a pixel buffer, so the same
 * picture comes out in the page, a worker or a test.
 */
import type { Pattern } from '../../core';
import type { Point } from '../numeric';
import { insideRings } from './geometry';
import type { GarmentScene, PieceCharts, Placement, Rgb, SceneView, SceneViewName } from './model';

export const SCENE_MARGIN = 0.07;
/** Scene units (inches) between the front and the back. */
export const SCENE_GAP = 3;

export type RenderView = SceneViewName | 'both';

export interface SceneRenderOptions {
  view: RenderView;
  width: number;
  height: number;
  /** A fraction of the picture's smaller side kept clear on every side. */
  margin?: number;
  gap?: number;
  /** Outlines of every piece; missing pieces are outlined even without it. */
  ink?: Rgb;
  /** Device pixels per picture pixel: line widths scale with it. */
  ratio?: number;
  /** Cleared to this first; transparent when absent. */
  background?: Rgb;
  /** A piece outlined on top of the rest where no later piece covers it. */
  highlight?: { pieceId: string; colour: Rgb; width: number };
}

/** Where a view landed: picture x = offX + sceneX × scale, picture y = offY − sceneY × scale. */
export interface ViewPlacement {
  view: SceneViewName;
  scale: number;
  offX: number;
  offY: number;
}

export interface SceneRender {
  width: number;
  height: number;
  data: Uint8ClampedArray;
  views: ViewPlacement[];
}

const MISSING_INK: Rgb = { r: 128, g: 122, b: 116 };
/** The largest picture painted, in pixels: bigger requests are refused, not attempted. */
export const MAX_SCENE_PIXELS = 4096 * 4096;

/** The views a request draws, in their order across the picture. */
export function viewsToDraw(scene: GarmentScene, view: RenderView): SceneView[] {
  if (view === 'front') return [scene.views.front];
  if (view === 'back') return scene.views.back ? [scene.views.back] : [scene.views.front];
  return scene.views.back ? [scene.views.front, scene.views.back] : [scene.views.front];
}

/** Where each view sits in a picture of the given size. */
export function layoutViews(scene: GarmentScene, o: Pick<SceneRenderOptions, 'view' | 'width' | 'height' | 'margin' | 'gap'>): ViewPlacement[] {
  const views = viewsToDraw(scene, o.view);
  const gap = o.gap ?? SCENE_GAP;
  const margin = Math.round((o.margin ?? SCENE_MARGIN) * Math.min(o.width, o.height));
  const totalW = views.reduce((s, v) => s + (v.bounds.maxX - v.bounds.minX), 0) + gap * (views.length - 1);
  const totalH = Math.max(...views.map((v) => v.bounds.maxY - v.bounds.minY));
  const availW = Math.max(1, o.width - 2 * margin);
  const availH = Math.max(1, o.height - 2 * margin);
  const scale = Math.min(availW / Math.max(totalW, 1e-9), availH / Math.max(totalH, 1e-9));
  let x = (o.width - totalW * scale) / 2;
  const top = (o.height - totalH * scale) / 2;
  return views.map((v) => {
    const placed = { view: v.view, scale, offX: x - v.bounds.minX * scale, offY: top + v.bounds.maxY * scale };
    x += (v.bounds.maxX - v.bounds.minX + gap) * scale;
    return placed;
  });
}

interface Paint {
  data: Uint8ClampedArray;
  width: number;
  height: number;
}

function setPixel(p: Paint, x: number, y: number, c: Rgb): void {
  if (x < 0 || y < 0 || x >= p.width || y >= p.height) return;
  const i = (y * p.width + x) * 4;
  p.data[i] = c.r;
  p.data[i + 1] = c.g;
  p.data[i + 2] = c.b;
  p.data[i + 3] = 255;
}

/** Scanline spans of a ring with its holes (even-odd), one call per filled span. */
function eachSpan(rings: readonly (readonly Point[])[], at: ViewPlacement, height: number, width: number, span: (y: number, x0: number, x1: number) => void): void {
  let minY = Infinity;
  let maxY = -Infinity;
  for (const ring of rings) for (const [, y] of ring) [minY, maxY] = [Math.min(minY, y), Math.max(maxY, y)];
  if (!Number.isFinite(minY)) return;
  const py0 = Math.max(0, Math.floor(at.offY - maxY * at.scale));
  const py1 = Math.min(height - 1, Math.ceil(at.offY - minY * at.scale));
  const xs: number[] = [];
  for (let py = py0; py <= py1; py++) {
    const sy = (at.offY - (py + 0.5)) / at.scale;
    xs.length = 0;
    for (const ring of rings) {
      for (let i = 0, j = ring.length - 1; i < ring.length; j = i++) {
        const a = ring[i]!;
        const b = ring[j]!;
        if (a[1] > sy !== b[1] > sy) xs.push(a[0] + ((sy - a[1]) * (b[0] - a[0])) / (b[1] - a[1]));
      }
    }
    xs.sort((a, b) => a - b);
    for (let k = 0; k + 1 < xs.length; k += 2) {
      const x0 = Math.max(0, Math.ceil(at.offX + xs[k]! * at.scale - 0.5));
      const x1 = Math.min(width - 1, Math.floor(at.offX + xs[k + 1]! * at.scale - 0.5));
      if (x1 >= x0) span(py, x0, x1);
    }
  }
}

interface ChartLook {
  cols: number;
  rows: number;
  cells: Uint16Array;
  colours: Map<number, Rgb>;
}

function lookOf(chart: Pattern, shade: number): ChartLook {
  const colours = new Map<number, Rgb>();
  for (const e of chart.palette) colours.set(e.key, { r: Math.round(e.rgb.r * shade), g: Math.round(e.rgb.g * shade), b: Math.round(e.rgb.b * shade) });
  return { cols: chart.grid.cols, rows: chart.grid.rows, cells: chart.cells, colours };
}

function fillPlacement(p: Paint, owner: Int32Array, index: number, pl: Placement, chart: Pattern, at: ViewPlacement): void {
  const look = lookOf(chart, pl.shade);
  const { frame } = pl;
  if (!(frame.width > 0 && frame.height > 0)) return;
  const rad = (-frame.angle * Math.PI) / 180;
  const cos = Math.cos(rad);
  const sin = Math.sin(rad);
  eachSpan([pl.ring, ...pl.holes], at, p.height, p.width, (py, x0, x1) => {
    const sy = (at.offY - (py + 0.5)) / at.scale - frame.position[1];
    for (let px = x0; px <= x1; px++) {
      const sx = (px + 0.5 - at.offX) / at.scale - frame.position[0];
      const lx = sx * cos - sy * sin;
      const ly = sx * sin + sy * cos;
      let col = Math.floor(((lx + frame.width / 2) / frame.width) * look.cols);
      const row = Math.floor(((frame.height / 2 - ly) / frame.height) * look.rows);
      if (frame.mirrored) col = look.cols - 1 - col;
      if (col < 0 || row < 0 || col >= look.cols || row >= look.rows) continue;
      const key = look.cells[row * look.cols + col]!;
      const c = key === 0 ? undefined : look.colours.get(key);
      if (!c) continue;
      setPixel(p, px, py, c);
      owner[py * p.width + px] = index;
    }
  });
}

/** A line of the given width in picture pixels; `keep` can refuse single pixels. */
function strokeRing(p: Paint, ring: readonly Point[], at: ViewPlacement, colour: Rgb, width: number, keep?: (x: number, y: number) => boolean): void {
  const half = Math.max(0, Math.round(width) - 1) / 2;
  const lo = -Math.floor(half);
  const hi = Math.ceil(half);
  for (let i = 0; i < ring.length; i++) {
    const a = ring[i]!;
    const b = ring[(i + 1) % ring.length]!;
    const ax = at.offX + a[0] * at.scale;
    const ay = at.offY - a[1] * at.scale;
    const bx = at.offX + b[0] * at.scale;
    const by = at.offY - b[1] * at.scale;
    const steps = Math.max(1, Math.ceil(Math.max(Math.abs(bx - ax), Math.abs(by - ay))));
    if (steps > 4 * (p.width + p.height)) continue;
    for (let s = 0; s <= steps; s++) {
      const x = Math.floor(ax + ((bx - ax) * s) / steps);
      const y = Math.floor(ay + ((by - ay) * s) / steps);
      for (let dy = lo; dy <= hi; dy++) {
        for (let dx = lo; dx <= hi; dx++) {
          if (!keep || keep(x + dx, y + dy)) setPixel(p, x + dx, y + dy, colour);
        }
      }
    }
  }
}

/**
 * Paints the scene's view (or both, side by side) into a new RGBA picture.
 * Charts are looked up by piece id; a placement without one is outlined only.
 */
export function renderGarmentScene(scene: GarmentScene, charts: PieceCharts, o: SceneRenderOptions): SceneRender {
  const width = Math.round(o.width);
  const height = Math.round(o.height);
  if (!(width >= 1 && height >= 1)) throw new RangeError(`A garment picture needs a size of at least 1 × 1 (got ${o.width} × ${o.height}).`);
  if (width * height > MAX_SCENE_PIXELS) throw new RangeError(`A ${width} × ${height} garment picture is too large to paint.`);
  const p: Paint = { data: new Uint8ClampedArray(width * height * 4), width, height };
  if (o.background) for (let i = 0; i < width * height; i++) p.data.set([o.background.r, o.background.g, o.background.b, 255], i * 4);
  const ratio = o.ratio ?? 1;
  const layout = layoutViews(scene, { ...o, width, height });
  const owner = new Int32Array(width * height).fill(-1);
  const views = viewsToDraw(scene, o.view);
  views.forEach((view, vi) => {
    const at = layout[vi]!;
    const shown = view.placements.filter((pl) => !pl.hidden && pl.ring.length >= 3).sort((a, b) => a.z - b.z);
    const base = vi * 100_000;
    shown.forEach((pl, i) => {
      const chart = pl.missing ? undefined : charts[pl.pieceId];
      if (chart) fillPlacement(p, owner, base + i, pl, chart, at);
      const ink = o.ink ?? (pl.missing ? MISSING_INK : null);
      if (ink) for (const ring of [pl.ring, ...pl.holes]) strokeRing(p, ring, at, ink, ratio);
    });
    if (o.highlight) {
      const h = o.highlight;
      shown.forEach((pl, i) => {
        if (pl.pieceId !== h.pieceId) return;
        // Hidden where a piece drawn later lies over the outline.
        const keep = (x: number, y: number) => x >= 0 && y >= 0 && x < width && y < height && owner[y * width + x]! <= base + i;
        for (const ring of [pl.ring, ...pl.holes]) strokeRing(p, ring, at, h.colour, h.width, keep);
      });
    }
  });
  return { width, height, data: p.data, views: layout };
}

/**
 * The piece under a picture point: views searched where the point falls,
 * placements from the top-most down, hidden ones skipped.
 */
export function pieceAt(scene: GarmentScene, layout: readonly ViewPlacement[], x: number, y: number): Placement | null {
  for (const at of layout) {
    const view = at.view === 'back' ? scene.views.back : scene.views.front;
    if (!view) continue;
    const sp: Point = [(x - at.offX) / at.scale, (at.offY - y) / at.scale];
    if (sp[0] < view.bounds.minX - 1e-9 || sp[0] > view.bounds.maxX + 1e-9) continue;
    const order = view.placements.filter((pl) => !pl.hidden && pl.ring.length >= 3).sort((a, b) => b.z - a.z);
    for (const pl of order) if (insideRings(sp, [pl.ring, ...pl.holes])) return pl;
  }
  return null;
}
