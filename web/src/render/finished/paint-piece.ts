/**
 * Painting a finished piece into an RGBA area: contact shadow, ground,
 * per-square ground, carried yarn, stitches, then the edge. Pure: the caller
 * hands in the scale's sprite maker and gets pixels back.
 */
import { hash32, makeBuffer, type PixelBuffer, type Rgb } from '../pixels';
import type { RenderSource } from '../types';
import { LOOKS, orientationOf } from './looks';
import { DEFAULT_FABRIC, fringeOnSides, hoopGeometry, isPresented, type PieceLayout, type ResolvedOptions } from './piece-geometry';
import { smoothstep, valueNoise, LIGHT } from './shading';
import { blitSprite, toLinear, toSrgb, type Sprite } from './sprites';
import type { Side } from './stitch-models';

/** The sprites one scale offers the painter. */
export interface ScaleSprites {
  stitch(variant: number, orientation: number, colour: Rgb, tint: number): Sprite;
  carried(variant: number, colour: Rgb): Sprite;
  border(side: Side, variant: number, colour: Rgb, tint: number): Sprite;
  tassel(side: Side, variant: number, colour: Rgb): Sprite;
  /** How far sprites reach out of their square, in squares. */
  reach: number;
}

export interface PaintContext {
  source: RenderSource;
  o: ResolvedOptions;
  layout: PieceLayout;
  sprites: ScaleSprites;
  /** The colour of filet's open squares: the most used key. */
  dominantKey: number;
  transparent?: boolean;
  /** No square is stitched: there is no piece to cast a shadow. */
  bare?: boolean;
  /** Fast stamping: each colour's 10 × 10-square texture, painted once at this size. */
  stamps?: (key: number) => StampTexture;
}

/** A colour's texture: 10 × 10 squares of it painted as a piece of its own. */
export interface StampTexture { buf: PixelBuffer; layout: PieceLayout; source: RenderSource }

export const STAMP_SQUARES = 10;

/** Whether a look can be stamped: it skips empty squares on a plain grid without a loom. */
export function stampable(source: RenderSource, o: ResolvedOptions): boolean {
  return !LOOKS[o.look].drawsEmpty && !source.grid.offset && source.craft !== 'beadLoom';
}

const WARP: Rgb = { r: 200, g: 193, b: 180 };
const ADHESIVE: Rgb = { r: 58, g: 56, b: 62 };
const LOOM: Rgb = { r: 214, g: 208, b: 198 };
const WOOD: Rgb = { r: 201, g: 152, b: 98 };
const CLASP: Rgb = { r: 172, g: 168, b: 158 };
export const BORDER_TINTS = [0.95, 1, 1.05] as const;
export const BORDER_VARIANTS = 3;
export const TASSEL_VARIANTS = 4;
export const CARRIED_VARIANTS = 3;

/** A colour at 20 % in linear light: the yarn's shade under its own stitches. */
export function underColour(c: Rgb): Rgb {
  return { r: toSrgb(toLinear(c.r) * 0.2), g: toSrgb(toLinear(c.g) * 0.2), b: toSrgb(toLinear(c.b) * 0.2) };
}

export const yarnSizeOf = (l: Pick<PieceLayout, 'cellH' | 'cellW'>) => Math.min(l.cellH, l.cellW / 1.125);

const paletteColour = (source: RenderSource, key: number): Rgb | null => {
  for (const e of source.palette) if (e.key === key) return e.rgb;
  return null;
};

/** The most used non-empty key; ties go to the smaller key; 0 when the chart is empty. */
export function dominantKey(cells: Uint16Array): number {
  const counts = new Map<number, number>();
  for (let i = 0; i < cells.length; i++) {
    const k = cells[i];
    if (k !== 0) counts.set(k, (counts.get(k) ?? 0) + 1);
  }
  let best = 0, bestCount = 0;
  for (const [k, n] of counts) if (n > bestCount || (n === bestCount && k < best)) { best = k; bestCount = n; }
  return best;
}

/** The drape's light field over the piece, in squares from the chart's top-left. */
export function drapeLight(source: RenderSource, o: ResolvedOptions): { perStitch: boolean; scale: number; at(x: number, y: number): number } {
  const a = source.grid.cellAspect > 0 ? source.grid.cellAspect : 1;
  const W = Math.max(1, source.grid.cols * a), H = Math.max(1, source.grid.rows);
  const scale = Math.min(48, Math.max(6, Math.min(W, H) / 3));
  const depth = o.edge.kind === 'hoop' ? 0.03 : 0.085;
  return {
    perStitch: scale > 20,
    scale,
    at(x, y) {
      const n = 0.65 * valueNoise(o.seed + 401, x / scale, y / scale) + 0.35 * valueNoise(o.seed + 402, (2 * x) / scale, (2 * y) / scale);
      return 1 + (n - 0.5) * 2 * depth + (0.5 - x / W + 0.5 - y / H) * 0.05;
    },
  };
}

/**
 * The light field over an area as nodes every 32, 16, 8 or 4 px (by how many
 * pixels the light's scale spans), interpolated for each pixel.
 */
function lightMap(light: ReturnType<typeof drapeLight>, l: PieceLayout, x: number, y: number, w: number, h: number): (px: number, py: number) => number {
  const span = light.scale * l.cellH;
  const step = span >= 256 ? 32 : span >= 128 ? 16 : span >= 64 ? 8 : 4;
  const nx = Math.ceil(w / step) + 2, ny = Math.ceil(h / step) + 2;
  const nodes = new Float32Array(nx * ny);
  for (let j = 0; j < ny; j++) for (let i = 0; i < nx; i++) {
    nodes[j * nx + i] = light.at((x + i * step - l.chartX) / l.cellW, (y + j * step - l.chartY) / l.cellH);
  }
  return (px, py) => {
    const fx = Math.min(nx - 1.001, Math.max(0, px / step)), fy = Math.min(ny - 1.001, Math.max(0, py / step));
    const i = Math.floor(fx), j = Math.floor(fy), u = fx - i, v = fy - j, o = j * nx + i;
    const top = nodes[o] + (nodes[o + 1] - nodes[o]) * u, bottom = nodes[o + nx] + (nodes[o + nx + 1] - nodes[o + nx]) * u;
    return top + (bottom - top) * v;
  };
}

function squareX(l: PieceLayout, source: RenderSource, col: number, row: number): number {
  const step = 2 * col + (source.grid.offset === 'rows' && (row & 1) === 1 ? 1 : 0);
  return l.chartX + Math.round((step * l.cellW) / 2);
}
function squareY(l: PieceLayout, source: RenderSource, col: number, row: number): number {
  const step = 2 * row + (source.grid.offset === 'columns' && (col & 1) === 1 ? 1 : 0);
  return l.chartY + Math.round((step * l.cellH) / 2);
}

function darken(buf: PixelBuffer, i: number, amount: number): void {
  if (amount <= 0) return;
  const d = buf.data, k = 1 - amount;
  const a = d[i + 3] / 255;
  const na = 1 - (1 - a) * k;
  if (na <= 0) return;
  const f = (a * k) / na;
  d[i] *= f; d[i + 1] *= f; d[i + 2] *= f; d[i + 3] = na * 255;
}

function put(buf: PixelBuffer, i: number, c: Rgb, alpha = 1): void {
  const d = buf.data;
  if (alpha >= 1) { d[i] = c.r; d[i + 1] = c.g; d[i + 2] = c.b; d[i + 3] = 255; return; }
  const a = d[i + 3] / 255, na = alpha + a * (1 - alpha);
  if (na <= 0) return;
  d[i] = (c.r * alpha + d[i] * a * (1 - alpha)) / na;
  d[i + 1] = (c.g * alpha + d[i + 1] * a * (1 - alpha)) / na;
  d[i + 2] = (c.b * alpha + d[i + 2] * a * (1 - alpha)) / na;
  d[i + 3] = na * 255;
}

/** Paints the piece's pixels x…x+w, y…y+h (piece coordinates) at the layout's square size. */
export function paintPiece(ctx: PaintContext, x: number, y: number, w: number, h: number): PixelBuffer {
  const { source, o, layout: l } = ctx;
  const buf = makeBuffer(Math.max(1, w), Math.max(1, h), ctx.transparent ? undefined : o.backdrop, ctx.transparent ? 0 : 1);
  const look = LOOKS[o.look];
  const border = o.edge.kind === 'border' ? o.edge : null;
  const ys = yarnSizeOf(l);
  const fabricGround = look.ground === 'fabric';
  const pad = fabricGround ? l.pad : 0;
  const outline = {
    x0: l.chartX - pad - (border ? border.rounds * ys : 0), y0: l.chartY - pad - (border ? border.rounds * ys : 0),
    x1: l.chartX + l.chartW + pad + (border ? border.rounds * ys : 0), y1: l.chartY + l.chartH + pad + (border ? border.rounds * ys : 0),
  };
  const hoop = o.edge.kind === 'hoop' ? hoopGeometry(l.chartW, l.chartH, l.cellH, l.chartX + l.chartW / 2, l.chartY + l.chartH / 2) : null;
  const { cols, rows } = source.grid;
  const cells = source.cells;
  // The squares this area can see, widened by how far sprites reach.
  const reach = ctx.sprites.reach + (o.drape ? 0.2 : 0) + 1;
  const col0 = Math.max(0, Math.floor((x - l.chartX) / l.cellW - reach)), col1 = Math.min(cols, Math.ceil((x + w - l.chartX) / l.cellW + reach));
  const row0 = Math.max(0, Math.floor((y - l.chartY) / l.cellH - reach)), row1 = Math.min(rows, Math.ceil((y + h - l.chartY) / l.cellH + reach));
  const emptyAt = (col: number, row: number) => cells[row * cols + col] === 0;

  if (isPresented(o) && !hoop && !ctx.bare) paintContactShadow(buf, x, y, l, outline, fabricGround ? null : (px, py) => {
    const col = Math.floor((px - l.chartX) / l.cellW), row = Math.floor((py - l.chartY) / l.cellH);
    return col >= 0 && row >= 0 && col < cols && row < rows && !emptyAt(col, row);
  });
  if (fabricGround) paintFabric(buf, x, y, source, l, outline, hoop);
  if (source.craft === 'beadLoom') paintWarps(buf, x, y, l, cols);
  if (border) paintBorderGround(buf, x, y, l, outline, underColour(border.colour));

  const light = o.drape ? drapeLight(source, o) : null;
  const colourOf = (key: number): Rgb => paletteColour(source, key) ?? { r: 158, g: 158, b: 158 };
  // Per-square ground.
  if (!ctx.stamps && (look.ground === 'under' || look.ground === 'adhesive' || look.ground === 'warp')) {
    for (let row = row0; row < row1; row++) for (let col = col0; col < col1; col++) {
      const key = cells[row * cols + col];
      if (key === 0) continue;
      const c = look.ground === 'under' ? underColour(colourOf(key)) : look.ground === 'adhesive' ? ADHESIVE : WARP;
      const sx = squareX(l, source, col, row), sy = squareY(l, source, col, row);
      fillBox(buf, sx - x, sy - y, Math.round(sx + l.cellW) - sx, Math.round(sy + l.cellH) - sy, c);
    }
  }
  const rowOrder: number[] = [];
  if (look.rowOrder === 'bottomUp') for (let r = row1 - 1; r >= row0; r--) rowOrder.push(r);
  else for (let r = row0; r < row1; r++) rowOrder.push(r);
  const shift = (col: number, row: number): [number, number] => {
    if (!o.drape) return [0, 0];
    return [
      (valueNoise(o.seed + 77, col / 7, row / 7) - 0.5) * 2 * 0.16 * l.cellW,
      (valueNoise(o.seed + 78, col / 7, row / 7) - 0.5) * 2 * 0.16 * l.cellH,
    ];
  };
  const map = light && !light.perStitch ? lightMap(light, l, x, y, buf.width, buf.height) : null;
  const lightFor = (col: number, row: number): number | ((px: number, py: number) => number) => {
    if (!light) return 1;
    if (light.perStitch) return light.at(col + 0.5, row + 0.5);
    return map!;
  };
  // Tapestry crochet carries the other colour inside each stitch.
  if (!ctx.stamps && source.craft === 'tapestry' && o.look === 'rowModel') {
    for (const row of rowOrder) for (let col = col0; col < col1; col++) {
      const key = cells[row * cols + col];
      if (key === 0) continue;
      const other = carriedKey(cells, cols, rows, col, row, o.turned !== null);
      if (!other) continue;
      const [dx, dy] = shift(col, row);
      const sprite = ctx.sprites.carried(hash32(o.seed, col, row, 97) % CARRIED_VARIANTS, colourOf(other));
      blitSprite(buf, sprite, squareX(l, source, col, row) - x + dx, squareY(l, source, col, row) - y + dy);
    }
  }
  const dominant = o.look === 'filet' && ctx.dominantKey ? colourOf(ctx.dominantKey) : null;
  if (ctx.stamps) {
    for (let row = row0; row < row1; row++) for (let col = col0; col < col1; col++) {
      const key = cells[row * cols + col];
      if (key === 0) continue;
      const orientation = orientationOf(o.look, col, row, cols, rows, false, o.turned);
      const lf = light ? light.at(col + 0.5, row + 0.5) : 1;
      stampSquare(buf, ctx.stamps(key), o, hash32(o.seed, col, row, 60), orientation,
        squareX(l, source, col, row) - x, squareY(l, source, col, row) - y, squareX(l, source, col + 1, row) - x, squareY(l, source, col, row + 1) - y, lf);
    }
  }
  if (!ctx.stamps) for (const row of rowOrder) for (let col = col0; col < col1; col++) {
    const key = cells[row * cols + col];
    const empty = key === 0;
    if (empty && (!look.drawsEmpty || !dominant)) continue;
    const colour = empty ? dominant! : colourOf(key);
    const variant = hash32(o.seed, col, row, 81) % look.variants;
    const tint = look.tints[hash32(o.seed, col, row, 122) % look.tints.length];
    const orientation = orientationOf(o.look, col, row, cols, rows, empty, o.turned);
    const [dx, dy] = shift(col, row);
    blitSprite(buf, ctx.sprites.stitch(variant, orientation, colour, tint), squareX(l, source, col, row) - x + dx, squareY(l, source, col, row) - y + dy, lightFor(col, row));
  }
  if (border) paintBorder(ctx, buf, x, y, border.rounds, border.colour);
  else if (o.edge.kind === 'fringe') paintFringe(ctx, buf, x, y, o.edge.colour ?? null, colourOf);
  else if (hoop) paintHoop(buf, x, y, hoop, l.cellH);
  return buf;
}

/** Copies a texture square of matching orientation into the square (x0, y0)–(x1, y1), composited over what is there. */
function stampSquare(buf: PixelBuffer, t: StampTexture, o: ResolvedOptions, h: number, orientation: number, x0: number, y0: number, x1: number, y1: number, light: number): void {
  // Inner squares only: their neighbours in the texture overlap them as in a chart.
  let tc = 1 + (h % 8), tr = 1 + ((h >>> 3) % 8);
  const n = STAMP_SQUARES;
  if (orientationOf(o.look, tc, tr, n, n, false, o.turned) !== orientation) {
    if (o.look === 'rowModel' && !o.turned) tr = tr < 8 ? tr + 1 : tr - 1;
    else tc = tc < 8 ? tc + 1 : tc - 1;
  }
  const sx = squareX(t.layout, t.source, tc, tr), sy = squareY(t.layout, t.source, tc, tr);
  const w = Math.min(x1 - x0, squareX(t.layout, t.source, tc + 1, tr) - sx), hh = Math.min(y1 - y0, squareY(t.layout, t.source, tc, tr + 1) - sy);
  const d = buf.data, s = t.buf.data;
  for (let j = 0; j < hh; j++) {
    const py = y0 + j;
    if (py < 0 || py >= buf.height) continue;
    for (let i = 0; i < w; i++) {
      const px = x0 + i;
      if (px < 0 || px >= buf.width) continue;
      const si = ((sy + j) * t.buf.width + sx + i) * 4, di = (py * buf.width + px) * 4;
      const sa = s[si + 3];
      if (sa === 0) continue;
      if (sa === 255 && light === 1) { d[di] = s[si]; d[di + 1] = s[si + 1]; d[di + 2] = s[si + 2]; d[di + 3] = 255; continue; }
      // Straight-alpha source over, inline: this runs for every pixel of the mip picture.
      const a = sa / 255, da = d[di + 3] / 255, keep = da * (1 - a), na = a + keep;
      d[di] = (s[si] * light * a + d[di] * keep) / na;
      d[di + 1] = (s[si + 1] * light * a + d[di + 1] * keep) / na;
      d[di + 2] = (s[si + 2] * light * a + d[di + 2] * keep) / na;
      d[di + 3] = na * 255;
    }
  }
}

/** The nearest different non-empty colour within 6 squares along the row (or the column). */
export function carriedKey(cells: Uint16Array, cols: number, rows: number, col: number, row: number, alongColumn: boolean): number {
  const own = cells[row * cols + col];
  for (let d = 1; d <= 6; d++) {
    for (const s of [-1, 1]) {
      const c = alongColumn ? col : col + s * d, r = alongColumn ? row + s * d : row;
      if (c < 0 || r < 0 || c >= cols || r >= rows) continue;
      const k = cells[r * cols + c];
      if (k !== 0 && k !== own) return k;
    }
  }
  return 0;
}

function fillBox(buf: PixelBuffer, x: number, y: number, w: number, h: number, c: Rgb): void {
  const x0 = Math.max(0, Math.floor(x)), y0 = Math.max(0, Math.floor(y));
  const x1 = Math.min(buf.width, Math.floor(x + w)), y1 = Math.min(buf.height, Math.floor(y + h));
  for (let py = y0; py < y1; py++) for (let px = x0; px < x1; px++) put(buf, (py * buf.width + px) * 4, c);
}

type Box = { x0: number; y0: number; x1: number; y1: number };

function softRect(px: number, py: number, b: Box, dx: number, dy: number, blur: number): number {
  const sx = smoothstep(b.x0 + dx - blur, b.x0 + dx + blur, px) * (1 - smoothstep(b.x1 + dx - blur, b.x1 + dx + blur, px));
  const sy = smoothstep(b.y0 + dy - blur, b.y0 + dy + blur, py) * (1 - smoothstep(b.y1 + dy - blur, b.y1 + dy + blur, py));
  return sx * sy;
}

function paintContactShadow(buf: PixelBuffer, x: number, y: number, l: PieceLayout, outline: Box, covered: ((px: number, py: number) => boolean) | null): void {
  const c = l.cellH;
  for (let py = 0; py < buf.height; py++) {
    const Y = py + y + 0.5;
    for (let px = 0; px < buf.width; px++) {
      const X = px + x + 0.5;
      const s = 1 - (1 - 0.26 * softRect(X, Y, outline, 0.25 * c, 0.5 * c, 1.4 * c)) * (1 - 0.3 * softRect(X, Y, outline, 0.04 * c, 0.12 * c, 0.3 * c));
      if (s <= 0.001) continue;
      if (covered && X >= l.chartX && Y >= l.chartY && X < l.chartX + l.chartW && Y < l.chartY + l.chartH && covered(X, Y)) continue;
      darken(buf, (py * buf.width + px) * 4, s);
    }
  }
}

function paintFabric(buf: PixelBuffer, x: number, y: number, source: RenderSource, l: PieceLayout, outline: Box, hoop: ReturnType<typeof hoopGeometry> | null): void {
  const colour = source.fabric?.color ?? DEFAULT_FABRIC;
  const threads = l.cellH < 8 ? 2 : l.cellH < 14 ? 3 : 4;
  const px0 = l.cellW / threads, py0 = l.cellH / threads;
  for (let py = 0; py < buf.height; py++) {
    const Y = py + y + 0.5;
    for (let px = 0; px < buf.width; px++) {
      const X = px + x + 0.5;
      if (hoop) {
        const q = ((X - hoop.cx) / hoop.rx) ** 2 + ((Y - hoop.cy) / hoop.ry) ** 2;
        if (q > 1) continue;
      } else if (X < outline.x0 || Y < outline.y0 || X >= outline.x1 || Y >= outline.y1) continue;
      const fx = (((X - l.chartX) / px0) % 1 + 1) % 1, fy = (((Y - l.chartY) / py0) % 1 + 1) % 1;
      const tx = Math.sin(Math.PI * fx), ty = Math.sin(Math.PI * fy);
      const hole = (1 - tx) * (1 - ty);
      const sqx = (((X - l.chartX) / l.cellW) % 1 + 1) % 1, sqy = (((Y - l.chartY) / l.cellH) % 1 + 1) % 1;
      const cushion = 1 - 0.05 * ((2 * sqx - 1) ** 2 + (2 * sqy - 1) ** 2) / 2;
      const noise = 1 + ((hash32(Math.floor(X), Math.floor(Y), 313) / 4294967296) - 0.5) * 0.07;
      const k = (0.9 + 0.1 * Math.max(tx, ty)) * (1 - 0.45 * hole * hole) * cushion * noise;
      put(buf, (py * buf.width + px) * 4, { r: Math.min(255, colour.r * k), g: Math.min(255, colour.g * k), b: Math.min(255, colour.b * k) });
    }
  }
}

function paintWarps(buf: PixelBuffer, x: number, y: number, l: PieceLayout, cols: number): void {
  const half = Math.max(0.5, 0.09 * l.cellW);
  const y0 = l.chartY - 0.3 * l.cellH, y1 = l.chartY + l.chartH + 0.3 * l.cellH;
  for (let k = 0; k <= cols; k++) {
    const cx = l.chartX + k * l.cellW;
    const bx0 = Math.max(0, Math.floor(cx - half - x)), bx1 = Math.min(buf.width, Math.ceil(cx + half - x));
    const by0 = Math.max(0, Math.floor(y0 - y)), by1 = Math.min(buf.height, Math.ceil(y1 - y));
    for (let py = by0; py < by1; py++) for (let px = bx0; px < bx1; px++) {
      const u = (px + x + 0.5 - cx) / half;
      if (Math.abs(u) > 1) continue;
      const f = 0.72 + 0.28 * Math.sqrt(1 - u * u) - 0.1 * u;
      put(buf, (py * buf.width + px) * 4, { r: LOOM.r * f, g: LOOM.g * f, b: LOOM.b * f }, Math.min(1, (1 - Math.abs(u)) * 2));
    }
  }
}

function paintBorderGround(buf: PixelBuffer, x: number, y: number, l: PieceLayout, outline: Box, c: Rgb): void {
  for (let py = 0; py < buf.height; py++) {
    const Y = py + y + 0.5;
    if (Y < outline.y0 || Y >= outline.y1) continue;
    for (let px = 0; px < buf.width; px++) {
      const X = px + x + 0.5;
      if (X < outline.x0 || X >= outline.x1) continue;
      if (X >= l.chartX && X < l.chartX + l.chartW && Y >= l.chartY && Y < l.chartY + l.chartH) continue;
      put(buf, (py * buf.width + px) * 4, c);
    }
  }
}

function paintBorder(ctx: PaintContext, buf: PixelBuffer, x: number, y: number, rounds: number, colour: Rgb): void {
  const { layout: l, o } = ctx;
  const ys = yarnSizeOf(l), len = 1.125 * ys;
  for (let k = 0; k < rounds; k++) {
    const gx0 = l.chartX - (k + 1) * ys, gy0 = l.chartY - (k + 1) * ys;
    const gx1 = l.chartX + l.chartW + (k + 1) * ys, gy1 = l.chartY + l.chartH + (k + 1) * ys;
    const sides: [Side, number][] = [['top', gx1 - gx0], ['bottom', gx1 - gx0], ['left', gy1 - gy0], ['right', gy1 - gy0]];
    for (const [side, length] of sides) {
      const count = Math.max(1, Math.round(length / len));
      const step = length / count;
      for (let i = 0; i < count; i++) {
        const h = hash32(o.seed, k, i, side.length * 31 + side.charCodeAt(0));
        const sprite = ctx.sprites.border(side, h % BORDER_VARIANTS, colour, BORDER_TINTS[(h >>> 8) % 3]);
        const along = i * step + (step - len) / 2;
        const [sx, sy] = side === 'top' ? [gx0 + along, gy0] : side === 'bottom' ? [gx0 + along, gy1 - ys] : side === 'left' ? [gx0, gy0 + along] : [gx1 - ys, gy0 + along];
        blitSprite(buf, sprite, sx - x, sy - y);
      }
    }
  }
}

function paintFringe(ctx: PaintContext, buf: PixelBuffer, x: number, y: number, fixed: Rgb | null, colourOf: (key: number) => Rgb): void {
  const { layout: l, source, o } = ctx;
  const { cols, rows } = source.grid;
  const fabric = source.fabric?.color ?? DEFAULT_FABRIC;
  const endColour = (col: number, row: number) => {
    if (fixed) return fixed;
    const k = source.cells[row * cols + col];
    return k ? colourOf(k) : fabric;
  };
  if (fringeOnSides(source)) {
    for (let row = 0; row < rows; row += 2) {
      const cy = squareY(l, source, 0, row) + l.cellH / 2;
      blitSprite(buf, ctx.sprites.tassel('left', hash32(o.seed, row, 0, 55) % TASSEL_VARIANTS, endColour(0, row)), l.chartX - x, cy - y);
      blitSprite(buf, ctx.sprites.tassel('right', hash32(o.seed, row, 1, 55) % TASSEL_VARIANTS, endColour(cols - 1, row)), l.chartX + l.chartW - x, cy - y);
    }
  } else {
    for (let col = 0; col < cols; col += 2) {
      const cx = squareX(l, source, col, 0) + l.cellW / 2;
      blitSprite(buf, ctx.sprites.tassel('top', hash32(o.seed, col, 2, 55) % TASSEL_VARIANTS, endColour(col, 0)), cx - x, l.chartY - y);
      blitSprite(buf, ctx.sprites.tassel('bottom', hash32(o.seed, col, 3, 55) % TASSEL_VARIANTS, endColour(col, rows - 1)), cx - x, l.chartY + l.chartH - y);
    }
  }
}

function paintHoop(buf: PixelBuffer, x: number, y: number, hoop: ReturnType<typeof hoopGeometry>, c: number): void {
  const t = hoop.thickness;
  const claspW = Math.max(2, 1.8 * c), claspH = t * 1.9;
  for (let py = 0; py < buf.height; py++) {
    const Y = py + y + 0.5;
    for (let px = 0; px < buf.width; px++) {
      const X = px + x + 0.5;
      const i = (py * buf.width + px) * 4;
      // A soft shadow under the ring, toward the lower right.
      const sd = ellipseDistance(X - 0.3 * c, Y - 0.5 * c, hoop);
      if (sd > -0.5 * c && sd < t + 1.2 * c) darken(buf, i, 0.3 * (1 - smoothstep(0, 1.2 * c, Math.max(-sd, sd - t))));
      const d = ellipseDistance(X, Y, hoop);
      if (d >= -0.5 && d <= t + 0.5) {
        const u = Math.min(1, Math.max(0, d / t)) * 2 - 1;
        const ang = Math.atan2((Y - hoop.cy) / hoop.ry, (X - hoop.cx) / hoop.rx);
        const nx = Math.cos(ang) * u, ny = Math.sin(ang) * u, nz = Math.sqrt(Math.max(0, 1 - u * u));
        const lam = Math.max(0, nx * LIGHT[0] + ny * LIGHT[1] + nz * LIGHT[2]);
        const grain = 1 + 0.06 * Math.sin(ang * 60 + valueNoise(11, ang * 8, u * 2) * 6);
        const k = (0.5 + 0.62 * lam) * grain;
        const a = Math.min(1, Math.min(d + 0.5, t + 0.5 - d));
        put(buf, i, { r: Math.min(255, WOOD.r * k), g: Math.min(255, WOOD.g * k), b: Math.min(255, WOOD.b * k) }, a);
      }
      // The clasp at the top of the ring.
      const cx0 = hoop.cx - claspW / 2, cy0 = hoop.cy - hoop.ry - t * 0.45 - claspH / 2;
      if (X >= cx0 && X < cx0 + claspW && Y >= cy0 && Y < cy0 + claspH) {
        const v = (Y - cy0) / claspH, uu = (X - cx0) / claspW;
        const k = 0.75 + 0.35 * Math.sin(Math.PI * uu) - 0.15 * v + (Math.abs(v - 0.5) < 0.08 ? -0.2 : 0);
        put(buf, i, { r: Math.min(255, CLASP.r * k), g: Math.min(255, CLASP.g * k), b: Math.min(255, CLASP.b * k) });
      }
    }
  }
}

/** Roughly the distance outside the hoop's inner ellipse (negative inside). */
function ellipseDistance(X: number, Y: number, hoop: { cx: number; cy: number; rx: number; ry: number }): number {
  const dx = X - hoop.cx, dy = Y - hoop.cy;
  const q = Math.hypot(dx / hoop.rx, dy / hoop.ry);
  const gx = dx / (hoop.rx * hoop.rx), gy = dy / (hoop.ry * hoop.ry);
  const g = Math.hypot(gx, gy) / Math.max(q, 1e-9);
  return g > 0 ? (q - 1) / g : -Math.min(hoop.rx, hoop.ry);
}
