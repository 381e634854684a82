/**
 * Object effects: what is stamped round words or a shape once they are
 * drawn — a banded fill, inner shading, a styled outline and a drop shadow,
 * in that order. The block grows as needed, so the top-left may move.
 */
import type { Stamp } from '../core';
import { trimStamp } from '../core';
import { effectsOn } from '../fonts/renderLettering';

export type OutlinePosition = 'outside' | 'inside' | 'center';
export type OutlineCorners = 'square' | 'rounded';
export type Compass = 'n' | 'ne' | 'e' | 'se' | 's' | 'sw' | 'w' | 'nw';

export const COMPASS: Readonly<Record<Compass, readonly [number, number]>> = Object.freeze({
  n: [0, -1], ne: [1, -1], e: [1, 0], se: [1, 1], s: [0, 1], sw: [-1, 1], w: [-1, 0], nw: [-1, -1],
});

export interface GradientFill {
  /** Palette keys from the start of the fill to its end, at least two. */
  keys: number[];
  direction: 'vertical' | 'horizontal';
}

export interface ObjectEffects {
  fill?: GradientFill;
  outline?: { enabled: boolean; key: number; width: number; position: OutlinePosition; corners: OutlineCorners };
  shadow?: { enabled: boolean; key: number; direction: Compass; distance: number; soft: boolean; softKey: number };
  innerShading?: { enabled: boolean; highlightKey: number; shadeKey: number };
}

export const DEFAULT_OUTLINE = Object.freeze({ enabled: false, key: 0, width: 1, position: 'outside' as OutlinePosition, corners: 'square' as OutlineCorners });
export const DEFAULT_SHADOW = Object.freeze({ enabled: false, key: 0, direction: 'se' as Compass, distance: 1, soft: false, softKey: 0 });
export const DEFAULT_INNER_SHADING = Object.freeze({ enabled: false, highlightKey: 0, shadeKey: 0 });

export { effectsOn };

const clamp = (v: unknown, lo: number, hi: number, fallback: number) =>
  typeof v === 'number' && Number.isFinite(v) ? Math.min(hi, Math.max(lo, Math.round(v))) : fallback;
const keyOf = (v: unknown) => clamp(v, 0, 65535, 0);

/** Working block with room around the shape. */
interface Block { cols: number; rows: number; cells: Uint16Array; col0: number; row0: number }

function padded(stamp: Stamp, pad: number): Block {
  const cols = stamp.cols + 2 * pad;
  const rows = stamp.rows + 2 * pad;
  const cells = new Uint16Array(cols * rows);
  for (let r = 0; r < stamp.rows; r++) for (let c = 0; c < stamp.cols; c++) cells[(r + pad) * cols + c + pad] = stamp.cells[r * stamp.cols + c]!;
  return { cols, rows, cells, col0: -pad, row0: -pad };
}

/** Cells within `d` of a set cell: square corners by the chessboard distance, rounded by the true distance in cell widths. */
function grow(mask: Uint8Array, cols: number, rows: number, d: number, rounded: boolean, aspect: number): Uint8Array {
  const out = new Uint8Array(mask.length);
  const reach: [number, number][] = [];
  const dy = rounded ? Math.floor(d * aspect + 1e-9) : d;
  for (let y = -dy; y <= dy; y++) {
    for (let x = -d; x <= d; x++) {
      if (rounded && (x * x + (y / aspect) * (y / aspect) > d * d + 1e-9)) continue;
      reach.push([x, y]);
    }
  }
  for (let r = 0; r < rows; r++) {
    for (let c = 0; c < cols; c++) {
      if (!mask[r * cols + c]) continue;
      for (const [x, y] of reach) {
        const rr = r + y, cc = c + x;
        if (rr >= 0 && rr < rows && cc >= 0 && cc < cols) out[rr * cols + cc] = 1;
      }
    }
  }
  return out;
}

function shapeMask(block: Block): Uint8Array {
  const mask = new Uint8Array(block.cells.length);
  for (let i = 0; i < mask.length; i++) mask[i] = block.cells[i] ? 1 : 0;
  return mask;
}

function applyFill(block: Block, fill: GradientFill): void {
  const keys = fill.keys.map(keyOf).filter((k) => k > 0);
  if (keys.length === 0) return;
  let lo = Infinity, hi = -Infinity;
  const along = (i: number) => (fill.direction === 'horizontal' ? i % block.cols : Math.floor(i / block.cols));
  for (let i = 0; i < block.cells.length; i++) if (block.cells[i]) { lo = Math.min(lo, along(i)); hi = Math.max(hi, along(i)); }
  const span = hi - lo + 1;
  for (let i = 0; i < block.cells.length; i++) {
    if (!block.cells[i]) continue;
    block.cells[i] = keys[Math.min(keys.length - 1, Math.floor(((along(i) - lo) * keys.length) / span))]!;
  }
}

function applyInnerShading(block: Block, highlightKey: number, shadeKey: number): void {
  const { cols, rows } = block;
  const inside = shapeMask(block);
  const at = (c: number, r: number) => c >= 0 && r >= 0 && c < cols && r < rows && inside[r * cols + c] === 1;
  for (let r = 0; r < rows; r++) {
    for (let c = 0; c < cols; c++) {
      if (!at(c, r)) continue;
      const lit = !at(c, r - 1) || !at(c - 1, r);
      const shaded = !at(c, r + 1) || !at(c + 1, r);
      if (lit && highlightKey) block.cells[r * cols + c] = highlightKey;
      else if (shaded && !lit && shadeKey) block.cells[r * cols + c] = shadeKey;
    }
  }
}

function applyOutline(block: Block, o: NonNullable<ObjectEffects['outline']>, aspect: number): void {
  const key = keyOf(o.key);
  if (!key) return;
  const width = clamp(o.width, 1, 5, 1);
  const rounded = o.corners === 'rounded';
  const inside = shapeMask(block);
  const outsideWidth = o.position === 'inside' ? 0 : o.position === 'center' ? width - Math.floor(width / 2) : width;
  const insideWidth = width - outsideWidth;
  if (outsideWidth > 0) {
    const grown = grow(inside, block.cols, block.rows, outsideWidth, rounded, aspect);
    for (let i = 0; i < grown.length; i++) if (grown[i] && !inside[i]) block.cells[i] = key;
  }
  if (insideWidth > 0) {
    const outside = new Uint8Array(inside.length);
    for (let i = 0; i < inside.length; i++) outside[i] = inside[i] ? 0 : 1;
    const edge = grow(outside, block.cols, block.rows, insideWidth, rounded, aspect);
    for (let i = 0; i < edge.length; i++) if (edge[i] && inside[i]) block.cells[i] = key;
  }
}

function applyShadow(block: Block, s: NonNullable<ObjectEffects['shadow']>, aspect: number): void {
  const key = keyOf(s.key);
  if (!key) return;
  const distance = clamp(s.distance, 1, 5, 1);
  const [sx, sy] = COMPASS[s.direction] ?? COMPASS.se;
  const { cols, rows } = block;
  const body = shapeMask(block);
  const cast = new Uint8Array(body.length);
  for (let r = 0; r < rows; r++) {
    for (let c = 0; c < cols; c++) {
      if (!body[r * cols + c]) continue;
      const rr = r + sy * distance, cc = c + sx * distance;
      if (rr >= 0 && rr < rows && cc >= 0 && cc < cols) cast[rr * cols + cc] = 1;
    }
  }
  const softKey = keyOf(s.softKey);
  if (s.soft && softKey) {
    const halo = grow(cast, cols, rows, 1, true, aspect);
    for (let i = 0; i < halo.length; i++) if (halo[i] && !cast[i] && !body[i]) block.cells[i] = softKey;
  }
  for (let i = 0; i < cast.length; i++) if (cast[i] && !body[i]) block.cells[i] = key;
}

export interface EffectsGrid { cellAspect?: number }

/**
 * The effects stamped round a drawn block. Answers the new block and where
 * its top-left lies from the old one's.
 */
export function applyEffects(stamp: Stamp, effects: ObjectEffects | null | undefined, grid: EffectsGrid = {}): { stamp: Stamp; dx: number; dy: number } {
  if (!effects || !effectsOn(effects) || stamp.cols === 0 || stamp.rows === 0) return { stamp, dx: 0, dy: 0 };
  const aspect = grid.cellAspect && Number.isFinite(grid.cellAspect) && grid.cellAspect > 0 ? grid.cellAspect : 1;
  const outline = effects.outline?.enabled ? effects.outline : null;
  const shadow = effects.shadow?.enabled ? effects.shadow : null;
  const pad = (outline ? clamp(outline.width, 1, 5, 1) + 1 : 0) + (shadow ? clamp(shadow.distance, 1, 5, 1) + 2 : 0) + 1;
  const block = padded(stamp, Math.ceil(pad * Math.max(1, aspect)));
  if (effects.fill && Array.isArray(effects.fill.keys)) applyFill(block, effects.fill);
  if (effects.innerShading?.enabled) applyInnerShading(block, keyOf(effects.innerShading.highlightKey), keyOf(effects.innerShading.shadeKey));
  if (outline) applyOutline(block, outline, aspect);
  if (shadow) applyShadow(block, shadow, aspect);
  const trimmed = trimStamp(block);
  if (trimmed.stamp.cols === 0) return { stamp: trimmed.stamp, dx: 0, dy: 0 };
  return { stamp: trimmed.stamp, dx: block.col0 + trimmed.col, dy: block.row0 + trimmed.row };
}

/** A shape's squares (one colour) with the effects round them; the caller places it at the block's top-left plus (dx, dy). */
export function stampWithEffects(block: Stamp, effects: ObjectEffects | null | undefined, grid: EffectsGrid = {}): { stamp: Stamp; dx: number; dy: number } {
  return applyEffects(block, effects, grid);
}

/** Reads a stored effects record; unknown fields are dropped, values clamped. */
export function readEffects(raw: unknown): ObjectEffects | null {
  if (typeof raw !== 'object' || raw === null || Array.isArray(raw)) return null;
  const r = raw as Record<string, unknown>;
  const obj = (v: unknown) => (typeof v === 'object' && v !== null && !Array.isArray(v) ? (v as Record<string, unknown>) : null);
  const out: ObjectEffects = {};
  const fill = obj(r.fill);
  if (fill && Array.isArray(fill.keys)) out.fill = { keys: fill.keys.slice(0, 16).map(keyOf), direction: fill.direction === 'horizontal' ? 'horizontal' : 'vertical' };
  const o = obj(r.outline);
  if (o) {
    out.outline = {
      enabled: o.enabled === true, key: keyOf(o.key), width: clamp(o.width, 1, 5, 1),
      position: o.position === 'inside' || o.position === 'center' ? o.position : 'outside',
      corners: o.corners === 'rounded' ? 'rounded' : 'square',
    };
  }
  const s = obj(r.shadow);
  if (s) {
    out.shadow = {
      enabled: s.enabled === true, key: keyOf(s.key),
      direction: typeof s.direction === 'string' && Object.prototype.hasOwnProperty.call(COMPASS, s.direction) ? (s.direction as Compass) : 'se',
      distance: clamp(s.distance, 1, 5, 1), soft: s.soft === true, softKey: keyOf(s.softKey),
    };
  }
  const i = obj(r.innerShading);
  if (i) out.innerShading = { enabled: i.enabled === true, highlightKey: keyOf(i.highlightKey), shadeKey: keyOf(i.shadeKey) };
  return out;
}
