/**
 * A small software 2D canvas for tests: it records every call and paints
 * fills, strokes (as plain quads), image copies and image data into an RGBA
 * buffer, so painting can be checked pixel by pixel without a browser.
 * Text is recorded, not drawn.
 */
import { flattenPath, parseSvgPath, type Polygon } from '../../../src/render/svg-path';
import { coverage } from '../../../src/render/pixels';
import { parseCssColor } from '../../../src/render/color';

type M = [number, number, number, number, number, number];
const mul = (a: M, b: M): M => [
  a[0] * b[0] + a[2] * b[1], a[1] * b[0] + a[3] * b[1],
  a[0] * b[2] + a[2] * b[3], a[1] * b[2] + a[3] * b[3],
  a[0] * b[4] + a[2] * b[5] + a[4], a[1] * b[4] + a[3] * b[5] + a[5],
];

export class SoftPath {
  constructor(readonly d = '') {}
}

export interface Call { op: string; args: unknown[]; fillStyle?: string; strokeStyle?: string; alpha?: number }

interface State {
  m: M; fillStyle: string; strokeStyle: string; globalAlpha: number; lineWidth: number;
  clip: { x0: number; y0: number; x1: number; y1: number } | null; font: string; dash: number[];
  lineCap: string; lineJoin: string; textAlign: string; textBaseline: string; lineDashOffset: number;
}

export class SoftCanvas {
  private _w: number;
  private _h: number;
  data: Uint8ClampedArray;
  readonly ctx: SoftContext;
  constructor(width: number, height: number, readonly log: Call[] = []) {
    this._w = Math.max(0, width | 0); this._h = Math.max(0, height | 0);
    this.data = new Uint8ClampedArray(this._w * this._h * 4);
    this.ctx = new SoftContext(this);
  }
  get width() { return this._w; }
  set width(v: number) { this._w = Math.max(0, v | 0); this.data = new Uint8ClampedArray(this._w * this._h * 4); }
  get height() { return this._h; }
  set height(v: number) { this._h = Math.max(0, v | 0); this.data = new Uint8ClampedArray(this._w * this._h * 4); }
  getContext(kind: string): SoftContext | null { return kind === '2d' ? this.ctx : null; }
  pixel(x: number, y: number): [number, number, number, number] {
    const i = (y * this._w + x) * 4;
    return [this.data[i], this.data[i + 1], this.data[i + 2], this.data[i + 3]];
  }
}

export class SoftContext {
  private st: State = {
    m: [1, 0, 0, 1, 0, 0], fillStyle: '#000000', strokeStyle: '#000000', globalAlpha: 1, lineWidth: 1, clip: null,
    font: '10px sans-serif', dash: [], lineCap: 'butt', lineJoin: 'miter', textAlign: 'start', textBaseline: 'alphabetic', lineDashOffset: 0,
  };
  private stack: State[] = [];
  private path: { polys: number[][]; cur: number[] | null; segs: [number, number, number, number][]; lastX: number; lastY: number } = this.newPath();
  imageSmoothingEnabled = true;
  constructor(readonly canvas: SoftCanvas) {}

  private rec(op: string, ...args: unknown[]) {
    this.canvas.log.push({ op, args, fillStyle: this.st.fillStyle, strokeStyle: this.st.strokeStyle, alpha: this.st.globalAlpha });
  }
  private newPath() { return { polys: [] as number[][], cur: null as number[] | null, segs: [] as [number, number, number, number][], lastX: 0, lastY: 0 }; }

  get fillStyle() { return this.st.fillStyle; } set fillStyle(v: string) { this.st.fillStyle = v; }
  get strokeStyle() { return this.st.strokeStyle; } set strokeStyle(v: string) { this.st.strokeStyle = v; }
  get globalAlpha() { return this.st.globalAlpha; } set globalAlpha(v: number) { this.st.globalAlpha = v; }
  get lineWidth() { return this.st.lineWidth; } set lineWidth(v: number) { this.st.lineWidth = v; }
  get font() { return this.st.font; } set font(v: string) { this.st.font = v; }
  get lineCap() { return this.st.lineCap; } set lineCap(v: string) { this.st.lineCap = v; }
  get lineJoin() { return this.st.lineJoin; } set lineJoin(v: string) { this.st.lineJoin = v; }
  get textAlign() { return this.st.textAlign; } set textAlign(v: string) { this.st.textAlign = v; }
  get textBaseline() { return this.st.textBaseline; } set textBaseline(v: string) { this.st.textBaseline = v; }
  get lineDashOffset() { return this.st.lineDashOffset; } set lineDashOffset(v: number) { this.st.lineDashOffset = v; }
  setLineDash(d: number[]) { this.st.dash = d; this.rec('setLineDash', d); }
  getLineDash() { return this.st.dash; }

  save() { this.stack.push({ ...this.st }); }
  restore() { const s = this.stack.pop(); if (s) this.st = s; }
  setTransform(a: number, b: number, c: number, d: number, e: number, f: number) { this.st.m = [a, b, c, d, e, f]; this.rec('setTransform', a, b, c, d, e, f); }
  translate(x: number, y: number) { this.st.m = mul(this.st.m, [1, 0, 0, 1, x, y]); }
  scale(x: number, y: number) { this.st.m = mul(this.st.m, [x, 0, 0, y, 0, 0]); }
  rotate(a: number) { const c = Math.cos(a), s = Math.sin(a); this.st.m = mul(this.st.m, [c, s, -s, c, 0, 0]); }

  private tx(x: number, y: number): [number, number] { const m = this.st.m; return [m[0] * x + m[2] * y + m[4], m[1] * x + m[3] * y + m[5]]; }

  beginPath() { this.path = this.newPath(); }
  moveTo(x: number, y: number) {
    if (this.path.cur && this.path.cur.length >= 6) this.path.polys.push(this.path.cur);
    const [a, b] = this.tx(x, y);
    this.path.cur = [a, b]; this.path.lastX = a; this.path.lastY = b;
  }
  lineTo(x: number, y: number) {
    const [a, b] = this.tx(x, y);
    if (!this.path.cur) { this.path.cur = [a, b]; } else { this.path.segs.push([this.path.lastX, this.path.lastY, a, b]); this.path.cur.push(a, b); }
    this.path.lastX = a; this.path.lastY = b;
  }
  closePath() { if (this.path.cur) { const c = this.path.cur; this.path.segs.push([this.path.lastX, this.path.lastY, c[0], c[1]]); this.path.polys.push(c); this.path.cur = null; } }
  rect(x: number, y: number, w: number, h: number) { this.moveTo(x, y); this.lineTo(x + w, y); this.lineTo(x + w, y + h); this.lineTo(x, y + h); this.closePath(); }
  arc(x: number, y: number, r: number, a0: number, a1: number) {
    const n = 24;
    for (let i = 0; i <= n; i++) { const a = a0 + ((a1 - a0) * i) / n; const px = x + r * Math.cos(a), py = y + r * Math.sin(a); if (i === 0 && !this.path.cur) this.moveTo(px, py); else this.lineTo(px, py); }
  }
  arcTo(x1: number, y1: number, _x2: number, _y2: number, _r: number) { this.lineTo(x1, y1); }
  quadraticCurveTo(_cx: number, _cy: number, x: number, y: number) { this.lineTo(x, y); }
  bezierCurveTo(_a: number, _b: number, _c: number, _d: number, x: number, y: number) { this.lineTo(x, y); }

  private polysOf(p?: SoftPath): Polygon[] {
    if (p) return flattenPath(parseSvgPath(p.d), this.st.m);
    const polys = [...this.path.polys];
    if (this.path.cur && this.path.cur.length >= 6) polys.push(this.path.cur);
    return polys;
  }

  fill(a?: SoftPath | string, b?: string) {
    const path = a instanceof SoftPath ? a : undefined;
    const rule = (typeof a === 'string' ? a : b) === 'evenodd' ? 'evenodd' : 'nonzero';
    this.rec('fill', path?.d ?? null, rule);
    this.paint(this.polysOf(path), this.st.fillStyle, rule);
  }
  stroke(p?: SoftPath) {
    this.rec('stroke', p?.d ?? null);
    const segs = p ? this.polysOf(p).flatMap((poly) => poly.map((_, i) => i).filter((i) => i % 2 === 0).map((i) => [poly[i], poly[i + 1], poly[(i + 2) % poly.length], poly[(i + 3) % poly.length]] as [number, number, number, number])) : this.path.segs;
    const m = this.st.m, scale = Math.hypot(m[0], m[1]);
    const w = this.st.lineWidth * scale / 2;
    const quads: Polygon[] = [];
    for (const [x0, y0, x1, y1] of segs) {
      const len = Math.hypot(x1 - x0, y1 - y0);
      if (!len) continue;
      const nx = (-(y1 - y0) / len) * w, ny = ((x1 - x0) / len) * w;
      quads.push([x0 + nx, y0 + ny, x1 + nx, y1 + ny, x1 - nx, y1 - ny, x0 - nx, y0 - ny]);
    }
    this.paint(quads, this.st.strokeStyle, 'nonzero');
  }
  clip() {
    const polys = this.polysOf();
    let x0 = Infinity, y0 = Infinity, x1 = -Infinity, y1 = -Infinity;
    for (const p of polys) for (let i = 0; i < p.length; i += 2) { x0 = Math.min(x0, p[i]); x1 = Math.max(x1, p[i]); y0 = Math.min(y0, p[i + 1]); y1 = Math.max(y1, p[i + 1]); }
    const c = this.st.clip;
    this.st.clip = c ? { x0: Math.max(c.x0, x0), y0: Math.max(c.y0, y0), x1: Math.min(c.x1, x1), y1: Math.min(c.y1, y1) } : { x0, y0, x1, y1 };
  }
  fillRect(x: number, y: number, w: number, h: number) {
    this.rec('fillRect', x, y, w, h);
    const pts = [this.tx(x, y), this.tx(x + w, y), this.tx(x + w, y + h), this.tx(x, y + h)].flat();
    this.paint([pts], this.st.fillStyle, 'nonzero');
  }
  strokeRect(x: number, y: number, w: number, h: number) {
    this.rec('strokeRect', x, y, w, h);
    this.save(); this.beginPath(); this.rect(x, y, w, h); this.stroke(); this.restore();
  }
  clearRect(x: number, y: number, w: number, h: number) {
    this.rec('clearRect', x, y, w, h);
    const [ax, ay] = this.tx(x, y), [bx, by] = this.tx(x + w, y + h);
    for (let yy = Math.max(0, Math.round(Math.min(ay, by))); yy < Math.min(this.canvas.height, Math.round(Math.max(ay, by))); yy++)
      for (let xx = Math.max(0, Math.round(Math.min(ax, bx))); xx < Math.min(this.canvas.width, Math.round(Math.max(ax, bx))); xx++)
        this.canvas.data.fill(0, (yy * this.canvas.width + xx) * 4, (yy * this.canvas.width + xx) * 4 + 4);
  }
  fillText(t: string, x: number, y: number) { this.rec('fillText', t, x, y, this.st.font); }
  strokeText(t: string, x: number, y: number) { this.rec('strokeText', t, x, y, this.st.font); }
  measureText(t: string) { const size = parseFloat(/(\d+(?:\.\d+)?)px/.exec(this.st.font)?.[1] ?? '10'); return { width: 0.6 * size * t.length }; }
  createImageData(w: number, h: number) { return { width: w, height: h, data: new Uint8ClampedArray(w * h * 4) }; }
  putImageData(img: { width: number; height: number; data: Uint8ClampedArray }, x: number, y: number, dx = 0, dy = 0, dw = img.width, dh = img.height) {
    if (arguments.length > 3) this.rec('putImageData', x, y, dx, dy, dw, dh);
    else this.rec('putImageData', x, y);
    for (let yy = Math.max(0, dy); yy < Math.min(img.height, dy + dh); yy++) for (let xx = Math.max(0, dx); xx < Math.min(img.width, dx + dw); xx++) {
      const tx = xx + x, ty = yy + y;
      if (tx < 0 || ty < 0 || tx >= this.canvas.width || ty >= this.canvas.height) continue;
      const s = (yy * img.width + xx) * 4, d = (ty * this.canvas.width + tx) * 4;
      for (let k = 0; k < 4; k++) this.canvas.data[d + k] = img.data[s + k];
    }
  }
  getImageData(x: number, y: number, w: number, h: number) {
    this.rec('getImageData', x, y, w, h);
    const out = this.createImageData(w, h);
    for (let yy = 0; yy < h; yy++) for (let xx = 0; xx < w; xx++) {
      const s = ((yy + y) * this.canvas.width + xx + x) * 4, d = (yy * w + xx) * 4;
      for (let k = 0; k < 4; k++) out.data[d + k] = this.canvas.data[s + k];
    }
    return out;
  }
  /** Nearest-neighbour copy through the current transform (axis-aligned only). */
  drawImage(src: SoftCanvas, ...a: number[]) {
    this.rec('drawImage', ...a);
    let sx = 0, sy = 0, sw = src.width, sh = src.height, dx: number, dy: number, dw: number, dh: number;
    if (a.length === 2) { [dx, dy] = a; dw = sw; dh = sh; } else if (a.length === 4) { [dx, dy, dw, dh] = a; } else { [sx, sy, sw, sh, dx, dy, dw, dh] = a; }
    const [ax, ay] = this.tx(dx, dy), [bx, by] = this.tx(dx + dw, dy + dh);
    const x0 = Math.min(ax, bx), y0 = Math.min(ay, by), x1 = Math.max(ax, bx), y1 = Math.max(ay, by);
    const c = this.st.clip;
    for (let py = Math.max(0, Math.floor(y0), c ? Math.floor(c.y0) : 0); py < Math.min(this.canvas.height, Math.ceil(y1), c ? Math.ceil(c.y1) : Infinity); py++) {
      for (let px = Math.max(0, Math.floor(x0), c ? Math.floor(c.x0) : 0); px < Math.min(this.canvas.width, Math.ceil(x1), c ? Math.ceil(c.x1) : Infinity); px++) {
        const u = sx + ((px + 0.5 - x0) / (x1 - x0)) * sw, v = sy + ((py + 0.5 - y0) / (y1 - y0)) * sh;
        const ix = Math.min(src.width - 1, Math.max(0, Math.floor(u))), iy = Math.min(src.height - 1, Math.max(0, Math.floor(v)));
        const s = (iy * src.width + ix) * 4;
        const alpha = (src.data[s + 3] / 255) * this.st.globalAlpha;
        this.blend(px, py, src.data[s], src.data[s + 1], src.data[s + 2], alpha);
      }
    }
  }

  private blend(x: number, y: number, r: number, g: number, b: number, a: number) {
    if (a <= 0) return;
    const d = this.canvas.data, i = (y * this.canvas.width + x) * 4;
    const da = d[i + 3] / 255, oa = a + da * (1 - a);
    d[i] = (r * a + d[i] * da * (1 - a)) / oa; d[i + 1] = (g * a + d[i + 1] * da * (1 - a)) / oa; d[i + 2] = (b * a + d[i + 2] * da * (1 - a)) / oa;
    d[i + 3] = oa * 255;
  }

  private paint(polys: Polygon[], style: string, rule: 'nonzero' | 'evenodd') {
    const col = parseCssColor(style);
    if (!col || !polys.length) return;
    const { width, height } = this.canvas;
    if (!width || !height) return;
    const cov = coverage(polys, width, height, rule);
    const c = this.st.clip;
    for (let i = 0; i < cov.length; i++) {
      if (cov[i] <= 0.002) continue;
      const x = i % width, y = (i / width) | 0;
      if (c && (x + 0.5 < c.x0 || x + 0.5 > c.x1 || y + 0.5 < c.y0 || y + 0.5 > c.y1)) continue;
      this.blend(x, y, col.r, col.g, col.b, cov[i] * col.a * this.st.globalAlpha);
    }
  }
}

export const softFactory = (log?: Call[]) => (w: number, h: number) => new SoftCanvas(w, h, log);
export const softPaths = (d?: string) => new SoftPath(d) as unknown as Path2D;

/** A scheduler driven by hand: frames run when `flush` is called. */
export function manualScheduler(start = 0) {
  let t = start, nextId = 1;
  const frames = new Map<number, (now: number) => void>();
  const timers = new Map<number, { at: number; cb: () => void }>();
  return {
    requestFrame(cb: (now: number) => void) { const id = nextId++; frames.set(id, cb); return id; },
    cancelFrame(id: number) { frames.delete(id); },
    setTimer(cb: () => void, ms: number) { const id = nextId++; timers.set(id, { at: t + ms, cb }); return id; },
    clearTimer(id: number) { timers.delete(id); },
    now: () => t,
    advance(ms: number) { t += ms; for (const [id, tm] of [...timers]) if (tm.at <= t) { timers.delete(id); tm.cb(); } },
    flush() { const f = [...frames.values()]; frames.clear(); for (const cb of f) cb(t); return f.length; },
    pendingFrames: () => frames.size,
    pendingTimers: () => timers.size,
  };
}
