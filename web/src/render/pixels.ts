/**
 * Painting on plain RGBA byte buffers, for printing, video and the finished
 * look, where no canvas is at hand. Everything clips to the buffer.
 */
import { flattenPath, IDENTITY, type Matrix, type PathCommand, type Polygon } from './svg-path';

export interface PixelBuffer { width: number; height: number; data: Uint8ClampedArray }
export interface Rgb { r: number; g: number; b: number }
export type FillRule = 'nonzero' | 'evenodd';

export function makeBuffer(width: number, height: number, fill?: Rgb, alpha = 1): PixelBuffer {
  const w = Math.max(1, Math.round(width) || 1), h = Math.max(1, Math.round(height) || 1);
  const buf = { width: w, height: h, data: new Uint8ClampedArray(w * h * 4) };
  if (fill) fillRect(buf, 0, 0, w, h, fill, alpha);
  return buf;
}

/** Source-over in straight alpha; `a` ≥ 1 writes the colour opaque. */
export function blendPixel(buf: PixelBuffer, x: number, y: number, c: Rgb, a: number): void {
  if (x < 0 || y < 0 || x >= buf.width || y >= buf.height || !(a > 0)) return;
  const i = (y * buf.width + x) * 4, d = buf.data;
  if (a >= 1) { d[i] = c.r; d[i + 1] = c.g; d[i + 2] = c.b; d[i + 3] = 255; return; }
  const da = d[i + 3] / 255;
  const oa = a + da * (1 - a);
  if (oa <= 0) return;
  d[i] = (c.r * a + d[i] * da * (1 - a)) / oa;
  d[i + 1] = (c.g * a + d[i + 1] * da * (1 - a)) / oa;
  d[i + 2] = (c.b * a + d[i + 2] * da * (1 - a)) / oa;
  d[i + 3] = oa * 255;
}

export function fillRect(buf: PixelBuffer, x: number, y: number, w: number, h: number, c: Rgb, opacity = 1): void {
  const x0 = Math.max(0, Math.round(x)), y0 = Math.max(0, Math.round(y));
  const x1 = Math.min(buf.width, Math.round(x + w)), y1 = Math.min(buf.height, Math.round(y + h));
  const a = Math.min(1, opacity);
  for (let yy = y0; yy < y1; yy++) for (let xx = x0; xx < x1; xx++) blendPixel(buf, xx, yy, c, a);
}

/**
 * Exact area coverage of polygons on a width × height grid: signed edge areas
 * accumulated along each scanline, then folded by the fill rule.
 */
export function coverage(polys: readonly Polygon[], width: number, height: number, rule: FillRule = 'nonzero'): Float32Array {
  const stride = width + 2;
  const acc = new Float32Array(stride * height);
  for (const p of polys) {
    const n = p.length / 2;
    for (let i = 0; i < n; i++) {
      const j = (i + 1) % n;
      accumulateLine(acc, stride, width, height, p[2 * i], p[2 * i + 1], p[2 * j], p[2 * j + 1]);
    }
  }
  const out = new Float32Array(width * height);
  for (let y = 0; y < height; y++) {
    let sum = 0;
    for (let x = 0; x < width; x++) {
      sum += acc[y * stride + x];
      let v = Math.abs(sum);
      if (rule === 'evenodd') { v = v % 2; if (v > 1) v = 2 - v; } else if (v > 1) v = 1;
      out[y * width + x] = v;
    }
  }
  return out;
}

function accumulateLine(a: Float32Array, stride: number, w: number, h: number,
  x0: number, y0: number, x1: number, y1: number): void {
  // Parts left of the buffer still count toward the winding of everything to
  // their right, so x is clamped into [0, w] rather than dropped.
  x0 = Math.min(w, Math.max(0, x0)); x1 = Math.min(w, Math.max(0, x1));
  if (y0 === y1) return;
  let dir = 1;
  if (y0 > y1) { dir = -1; [x0, x1] = [x1, x0]; [y0, y1] = [y1, y0]; }
  const dxdy = (x1 - x0) / (y1 - y0);
  let x = x0;
  if (y0 < 0) x -= y0 * dxdy;
  const yStart = Math.max(0, Math.floor(y0)), yEnd = Math.min(h, Math.ceil(y1));
  for (let y = yStart; y < yEnd; y++) {
    const row = y * stride;
    const dy = Math.min(y + 1, y1) - Math.max(y, y0);
    const xnext = x + dxdy * dy;
    const d = dy * dir;
    const xa = Math.min(x, xnext), xb = Math.max(x, xnext);
    const xaf = Math.floor(xa), xai = xaf | 0;
    const xbc = Math.ceil(xb), xbi = xbc | 0;
    if (xbi <= xai + 1) {
      const xmf = 0.5 * (x + xnext) - xaf;
      a[row + xai] += d - d * xmf;
      a[row + xai + 1] += d * xmf;
    } else {
      const s = 1 / (xb - xa);
      const x0f = xa - xaf;
      const a0 = 0.5 * s * (1 - x0f) * (1 - x0f);
      const x1f = xb - xbc + 1;
      const am = 0.5 * s * x1f * x1f;
      a[row + xai] += d * a0;
      if (xbi === xai + 2) a[row + xai + 1] += d * (1 - a0 - am);
      else {
        const a1 = s * (1.5 - x0f);
        a[row + xai + 1] += d * (a1 - a0);
        for (let xi = xai + 2; xi < xbi - 1; xi++) a[row + xi] += d * s;
        const a2 = a1 + (xbi - xai - 3) * s;
        a[row + xbi - 1] += d * (1 - a2 - am);
      }
      a[row + xbi] += d * am;
    }
    x = xnext;
  }
}

/** Fills polygons, blending coverage × opacity; near-zero coverage is skipped. */
export function fillPolygons(buf: PixelBuffer, polys: readonly Polygon[], c: Rgb, opacity = 1, rule: FillRule = 'nonzero'): void {
  const cov = coverage(polys, buf.width, buf.height, rule);
  for (let i = 0; i < cov.length; i++) {
    if (cov[i] <= 0.002) continue;
    blendPixel(buf, i % buf.width, (i / buf.width) | 0, c, cov[i] * opacity);
  }
}

export function fillPath(buf: PixelBuffer, cmds: readonly PathCommand[], c: Rgb, opts: { matrix?: Matrix; opacity?: number; rule?: FillRule } = {}): void {
  fillPolygons(buf, flattenPath(cmds, opts.matrix ?? IDENTITY), c, opts.opacity ?? 1, opts.rule ?? 'nonzero');
}

/**
 * Several shapes, each in its colour, summed as coverage-weighted colours and
 * blended once per pixel, so shapes that share an edge leave no seam.
 */
export function fillColoredShapes(buf: PixelBuffer, shapes: readonly { polys: Polygon[]; color: Rgb }[], opacity = 1): void {
  const n = buf.width * buf.height;
  const sr = new Float32Array(n), sg = new Float32Array(n), sb = new Float32Array(n), sa = new Float32Array(n);
  for (const s of shapes) {
    const cov = coverage(s.polys, buf.width, buf.height, 'evenodd');
    for (let i = 0; i < n; i++) {
      const v = cov[i];
      if (v <= 0) continue;
      sr[i] += s.color.r * v; sg[i] += s.color.g * v; sb[i] += s.color.b * v; sa[i] += v;
    }
  }
  for (let i = 0; i < n; i++) {
    const a = sa[i];
    if (a <= 0.002) continue;
    const k = a > 1 ? 1 / a : 1;
    const cover = Math.min(1, a);
    blendPixel(buf, i % buf.width, (i / buf.width) | 0, { r: (sr[i] * k) / cover, g: (sg[i] * k) / cover, b: (sb[i] * k) / cover }, cover * opacity);
  }
}

/** Copies rows of `src` onto `dst` at (x, y) without blending. */
export function copyBuffer(dst: PixelBuffer, src: PixelBuffer, x: number, y: number): void {
  x = Math.round(x); y = Math.round(y);
  const sx0 = Math.max(0, -x), sx1 = Math.min(src.width, dst.width - x);
  if (sx1 <= sx0) return;
  for (let sy = Math.max(0, -y); sy < src.height && sy + y < dst.height; sy++) {
    const from = (sy * src.width + sx0) * 4;
    dst.data.set(src.data.subarray(from, from + (sx1 - sx0) * 4), ((sy + y) * dst.width + x + sx0) * 4);
  }
}

/** A rounded rectangle as one polygon, each corner cut into max(2, ⌈r/2⌉) pieces. */
export function roundedRectPolygon(x: number, y: number, w: number, h: number, radius: number): Polygon {
  const r = Math.max(0, Math.min(radius, w / 2, h / 2));
  if (r === 0) return [x, y, x + w, y, x + w, y + h, x, y + h];
  const n = Math.max(2, Math.ceil(r / 2));
  const out: number[] = [];
  const corners: [number, number, number][] = [[x + w - r, y + r, -Math.PI / 2], [x + w - r, y + h - r, 0], [x + r, y + h - r, Math.PI / 2], [x + r, y + r, Math.PI]];
  for (const [cx, cy, a0] of corners) {
    for (let i = 0; i <= n; i++) {
      const a = a0 + (i / n) * (Math.PI / 2);
      out.push(cx + r * Math.cos(a), cy + r * Math.sin(a));
    }
  }
  return out;
}

/** Scales `src` into the rectangle, averaging up to 8 × 8 bilinear samples per pixel. */
export function drawPicture(dst: PixelBuffer, src: PixelBuffer, x: number, y: number, w: number, h: number, opacity = 1): void {
  if (!(w > 0 && h > 0)) return;
  const nx = Math.min(8, Math.max(1, Math.ceil(src.width / w))), ny = Math.min(8, Math.max(1, Math.ceil(src.height / h)));
  const px0 = Math.max(0, Math.floor(x)), py0 = Math.max(0, Math.floor(y));
  const px1 = Math.min(dst.width, Math.ceil(x + w)), py1 = Math.min(dst.height, Math.ceil(y + h));
  const sample = (sx: number, sy: number, out: number[]) => {
    sx = Math.min(src.width - 1, Math.max(0, sx - 0.5)); sy = Math.min(src.height - 1, Math.max(0, sy - 0.5));
    const x0 = Math.floor(sx), y0 = Math.floor(sy), x1 = Math.min(src.width - 1, x0 + 1), y1 = Math.min(src.height - 1, y0 + 1);
    const fx = sx - x0, fy = sy - y0;
    const d = src.data;
    for (const [xx, yy, wt] of [[x0, y0, (1 - fx) * (1 - fy)], [x1, y0, fx * (1 - fy)], [x0, y1, (1 - fx) * fy], [x1, y1, fx * fy]] as const) {
      const i = (yy * src.width + xx) * 4, a = (d[i + 3] / 255) * wt;
      out[0] += d[i] * a; out[1] += d[i + 1] * a; out[2] += d[i + 2] * a; out[3] += a;
    }
  };
  for (let py = py0; py < py1; py++) {
    const cy = Math.min(py + 1, y + h) - Math.max(py, y);
    for (let px = px0; px < px1; px++) {
      const cx = Math.min(px + 1, x + w) - Math.max(px, x);
      const acc = [0, 0, 0, 0];
      for (let j = 0; j < ny; j++) for (let i = 0; i < nx; i++) {
        const u = (px + (i + 0.5) / nx - x) / w, v = (py + (j + 0.5) / ny - y) / h;
        sample(u * src.width, v * src.height, acc);
      }
      if (acc[3] <= 0) continue;
      const a = acc[3] / (nx * ny);
      blendPixel(dst, px, py, { r: acc[0] / acc[3], g: acc[1] / acc[3], b: acc[2] / acc[3] }, a * cx * cy * opacity);
    }
  }
}

/** A 32-bit hash of up to four integers. */
export function hash32(a: number, b = 0, c = 0, d = 0): number {
  let h = 0x9e3779b9 ^ (a | 0);
  for (const v of [b, c, d]) {
    h = Math.imul(h ^ (h >>> 16), 0x85ebca6b);
    h = Math.imul(h ^ (h >>> 13), 0xc2b2ae35) ^ (v | 0);
  }
  h = Math.imul(h ^ (h >>> 16), 0x7feb352d);
  h = Math.imul(h ^ (h >>> 15), 0x846ca68b);
  return (h ^ (h >>> 16)) >>> 0;
}

export function hashUnit(a: number, b = 0, c = 0, d = 0): number { return hash32(a, b, c, d) / 4294967296; }

/** A seeded generator of numbers in [0, 1). */
export function seededRandom(seed: number): () => number {
  let s = seed >>> 0;
  return () => {
    s = (s + 0x6d2b79f5) >>> 0;
    return hash32(s, 0x1234567) / 4294967296;
  };
}

/** The parts of a parsed font (such as opentype.js gives) that text drawing reads. */
export interface GlyphFont {
  unitsPerEm: number;
  charToGlyph(ch: string): {
    advanceWidth?: number;
    path: { commands: readonly { type: string; x?: number; y?: number; x1?: number; y1?: number; x2?: number; y2?: number }[] };
  };
}

/**
 * Draws text with a parsed font: glyphs laid out by their advances at
 * size / units-per-em from (x, baseline y), font y flipped, filled non-zero.
 * Answers the advance width drawn.
 */
export function drawText(buf: PixelBuffer, font: GlyphFont, text: string, x: number, y: number, size: number, c: Rgb, opacity = 1): number {
  const s = size / (font.unitsPerEm || 1000);
  const polys: Polygon[] = [];
  let pen = 0;
  for (const ch of text) {
    const g = font.charToGlyph(ch);
    const cmds: PathCommand[] = [];
    for (const k of g.path.commands) {
      switch (k.type) {
        case 'M': cmds.push({ op: 'M', x: k.x!, y: k.y! }); break;
        case 'L': cmds.push({ op: 'L', x: k.x!, y: k.y! }); break;
        case 'Q': cmds.push({ op: 'Q', x1: k.x1!, y1: k.y1!, x: k.x!, y: k.y! }); break;
        case 'C': cmds.push({ op: 'C', x1: k.x1!, y1: k.y1!, x2: k.x2!, y2: k.y2!, x: k.x!, y: k.y! }); break;
        case 'Z': cmds.push({ op: 'Z' }); break;
      }
    }
    polys.push(...flattenPath(cmds, [s, 0, 0, -s, x + pen * s, y]));
    pen += g.advanceWidth ?? 0;
  }
  fillPolygons(buf, polys, c, opacity, 'nonzero');
  return pen * s;
}
