/**
 * Generated pictures of printed charts with their truth: a flat page drawn
 * from known counts and cells (heavy lines, faded thin lines, colour fills or
 * symbols of the renderer's set, a key), optionally photographed: placed on a
 * table by a homography with a bow, lit from one side, blurred, noised and
 * sent through JPEG. Shared by the chart reader's tests and benchmarks.
 */
import jpeg from 'jpeg-js';
import { pickSymbols, symbolById } from '../../src/render/symbols';
import { applyHomography, homographyFromRect, invertHomography } from '../../src/chart-reader';
import type { Picture, Point, Quad } from '../../src/chart-reader';
import { type PageCanvas, type Rgb, drawStamp, fillRect, pageCanvas, strokeRect, symbolStamp } from './page-canvas';
import { type Random, seeded } from './random';

export type KeyLayout = 'none' | 'colour-left' | 'colour-right' | 'symbol-left' | 'symbol-right';

export interface PhotoOptions {
  width: number;
  height: number;
  /** Share of the photo's area the sheet covers (default 0.5). */
  sheetShare?: number;
  /** Degrees the sheet is turned (default 0). */
  turn?: number;
  /** 0 to about 0.25: how far the top corners pull in, as a share of the sheet's width (default 0). */
  perspective?: number;
  /** Page pixels the rows bow downward at the middle of the sheet (default 0). */
  bow?: number;
  /** Share of light lost from the left edge to the right edge (default 0.3). */
  light?: number;
  /** Box blur radius in photo pixels (default 1). */
  blur?: number;
  /** Standard deviation of the (nearly normal) noise per channel (default 4). */
  noise?: number;
  /** JPEG quality, 1 to 100; 0 keeps the raw pixels (default 85). */
  jpegQuality?: number;
  /** Offset of the sheet's centre from the photo's, as shares of the photo's size (default 0, 0). */
  shift?: [number, number];
}

export interface ChartPictureOptions {
  seed: number;
  cols: number;
  rows: number;
  /** Cell size on the flat page in pixels. */
  cellPx: number;
  /** Every 5th or 10th line heavy, or none (default 10). */
  heavyEvery?: 0 | 5 | 10;
  /** Grey of the thin lines: about 150 printed plainly, 200 and up faded (default 150). */
  thinInk?: number;
  thinWidth?: number;
  heavyWidth?: number;
  /** The outer border drawn heavy (default true). */
  heavyBorder?: boolean;
  fill?: 'colour' | 'symbol' | 'none';
  /** Key entries with ink (default 6). */
  entries?: number;
  /** Share of blank cells in symbol charts (default 0.3). */
  blankShare?: number;
  /** Share of symbols printed 2 pixels off the cell's centre (default 0.15). */
  offCentreShare?: number;
  key?: KeyLayout;
  /** A colour key also holds a pale, outlined square (default true). */
  paleSquare?: boolean;
  /** A symbol key holds an empty box for blank cells (default true when there are blanks). */
  emptyBox?: boolean;
  /** Margin of paper around the grid and key, in page pixels (default the largest of 24, 2 cells and 12 % of the grid's longer side). */
  margin?: number;
  /** The page's size in pixels, the grid and key centred on it (default: the margin all round). */
  page?: { width: number; height: number };
  /** null or absent: the flat page is the picture. */
  photo?: PhotoOptions | null;
}

export interface ChartEntry { colour: Rgb | null; symbolId: string | null; empty: boolean; pale: boolean }

export interface ChartTruth {
  cols: number;
  rows: number;
  /** (rows + 1) × (cols + 1) line crossings, x then y, in picture pixels. */
  nodes: Float64Array;
  /** Per cell, row-major, the index of its entry. */
  cells: Int16Array;
  entries: ChartEntry[];
  /** The key's squares in reading order, each with its entry and its corners in picture pixels. */
  key: { entry: number; square: Quad }[];
  pageQuad: Quad;
  gridQuad: Quad;
  /** The sheet lies between 12 % and 93 % of the picture (what page finding promises to find). */
  sheetShare: number;
}

export interface ChartPicture { picture: Picture; truth: ChartTruth }

const PAPER: Rgb = [246, 244, 238];
const INK: Rgb = [28, 28, 32];
const TABLE: Rgb = [92, 74, 58];
const PALE: Rgb = [250, 247, 236];
const COLOURS: Rgb[] = [
  [200, 40, 45], [40, 110, 200], [245, 200, 40], [40, 150, 80], [140, 60, 160], [240, 130, 40],
  [110, 70, 40], [30, 30, 30], [230, 120, 170], [90, 190, 200], [150, 150, 150], [20, 60, 100],
];

interface Layout { width: number; height: number; gx0: number; gy0: number; keyX: number; side: number; keyPitch: number }

function layout(o: ChartPictureOptions, keyCount: number): Layout {
  const cell = o.cellPx, gridW = o.cols * cell, gridH = o.rows * cell;
  const margin = o.margin ?? Math.max(24, 2 * cell, Math.round(0.12 * Math.max(gridW, gridH)));
  const keyed = (o.key ?? 'none') !== 'none';
  const side = Math.max(12, Math.round(1.4 * cell)), keyPitch = 2 * side;
  const keyW = keyed ? 9 * side : 0, keyH = keyed ? keyCount * keyPitch : 0;
  const left = o.key === 'colour-left' || o.key === 'symbol-left';
  const width = o.page?.width ?? Math.ceil(2 * margin + gridW + keyW), height = o.page?.height ?? Math.ceil(2 * margin + Math.max(gridH, keyH));
  const mx = (width - gridW - keyW) / 2, my = (height - Math.max(gridH, keyH)) / 2;
  return {
    width, height,
    gx0: mx + (left ? keyW : 0),
    gy0: my,
    keyX: left ? mx : mx + gridW + 2 * side,
    side, keyPitch,
  };
}

export function generateChartPicture(o: ChartPictureOptions): ChartPicture {
  const rnd = seeded(o.seed);
  const fill = o.fill ?? 'colour';
  const count = Math.max(1, Math.min(COLOURS.length, o.entries ?? 6));
  const symbols = fill === 'symbol' ? pickSymbols(count) : [];
  const entries: ChartEntry[] = [];
  for (let i = 0; i < count; i++) {
    entries.push({ colour: fill === 'colour' ? COLOURS[i] : null, symbolId: fill === 'symbol' ? symbols[i].id : null, empty: false, pale: false });
  }
  const keyKind = o.key ?? 'none';
  const blanks = fill === 'symbol' ? (o.blankShare ?? 0.3) : 0;
  let blankEntry = -1;
  if (blanks > 0) { blankEntry = entries.length; entries.push({ colour: null, symbolId: null, empty: true, pale: false }); }
  if (keyKind.startsWith('colour') && (o.paleSquare ?? true)) entries.push({ colour: PALE, symbolId: null, empty: false, pale: true });
  const keyEntries = keyKind === 'none' ? [] : entries.map((_, i) => i)
    .filter((i) => !(entries[i].empty && keyKind.startsWith('symbol') && !(o.emptyBox ?? true)));

  const L = layout(o, keyEntries.length);
  const page = pageCanvas(L.width, L.height, PAPER);
  const cells = new Int16Array(o.cols * o.rows);
  const inked = entries.map((e, i) => i).filter((i) => !entries[i].empty && !entries[i].pale);
  paintRegions(cells, o.cols, o.rows, () => (blankEntry >= 0 && rnd.next() < blanks ? blankEntry : rnd.pick(inked)), rnd);
  drawCells(page, o, L, entries, cells, rnd);
  drawLines(page, o, L);
  const keySquares = drawKey(page, o, L, entries, keyEntries, rnd);

  const cell = o.cellPx;
  const pageNodes = new Float64Array((o.rows + 1) * (o.cols + 1) * 2);
  for (let r = 0; r <= o.rows; r++) {
    for (let c = 0; c <= o.cols; c++) { const k = 2 * (r * (o.cols + 1) + c); pageNodes[k] = L.gx0 + c * cell; pageNodes[k + 1] = L.gy0 + r * cell; }
  }
  const gridCorners: Quad = [[L.gx0, L.gy0], [L.gx0 + o.cols * cell, L.gy0], [L.gx0 + o.cols * cell, L.gy0 + o.rows * cell], [L.gx0, L.gy0 + o.rows * cell]];
  const pageCorners: Quad = [[0, 0], [L.width, 0], [L.width, L.height], [0, L.height]];
  const { picture, toPicture } = o.photo ? photograph(page, o.photo, rnd) : { picture: flatPicture(page), toPicture: (p: Point) => p };
  const nodes = new Float64Array(pageNodes.length);
  for (let k = 0; k < nodes.length; k += 2) { const [x, y] = toPicture([pageNodes[k], pageNodes[k + 1]]); nodes[k] = x; nodes[k + 1] = y; }
  const mapQ = (q: Quad) => q.map(toPicture) as Quad;
  const pageQuad = mapQ(pageCorners);
  return {
    picture,
    truth: {
      cols: o.cols, rows: o.rows, nodes, cells, entries,
      key: keySquares.map((k) => ({ entry: k.entry, square: mapQ(k.square) })),
      pageQuad, gridQuad: mapQ(gridCorners),
      sheetShare: quadArea(pageQuad) / (picture.width * picture.height),
    },
  };
}

/** Cells in patches, as printed pictures have: the nearest of some random seeds, with a few stray cells. */
function paintRegions(cells: Int16Array, cols: number, rows: number, entry: () => number, rnd: Random): void {
  const seeds = Array.from({ length: Math.max(4, Math.round((cols * rows) / 80)) }, () => ({ c: rnd.next() * cols, r: rnd.next() * rows, e: entry() }));
  for (let r = 0; r < rows; r++) {
    for (let c = 0; c < cols; c++) {
      let best = seeds[0], d = Infinity;
      for (const s of seeds) { const e = (s.c - c) ** 2 + (s.r - r) ** 2; if (e < d) { d = e; best = s; } }
      cells[r * cols + c] = rnd.next() < 0.04 ? entry() : best.e;
    }
  }
}

function quadArea(q: Quad): number {
  let s = 0;
  for (let i = 0; i < 4; i++) s += q[i][0] * q[(i + 1) % 4][1] - q[(i + 1) % 4][0] * q[i][1];
  return Math.abs(s) / 2;
}

function drawCells(page: PageCanvas, o: ChartPictureOptions, L: Layout, entries: ChartEntry[], cells: Int16Array, rnd: Random): void {
  const cell = o.cellPx;
  const stamps = new Map<number, ReturnType<typeof symbolStamp>>();
  const symbolSize = 0.72 * cell;
  for (let r = 0; r < o.rows; r++) {
    for (let c = 0; c < o.cols; c++) {
      const e = entries[cells[r * o.cols + c]];
      const x = L.gx0 + c * cell, y = L.gy0 + r * cell;
      if (e.colour && !e.pale) fillRect(page, x, y, x + cell, y + cell, e.colour);
      if (e.symbolId) {
        const i = cells[r * o.cols + c];
        if (!stamps.has(i)) stamps.set(i, symbolStamp(symbolById(e.symbolId)?.d ?? '', symbolSize));
        const s = stamps.get(i)!;
        const off = rnd.next() < (o.offCentreShare ?? 0.15) ? [rnd.pick([-2, 2]), rnd.pick([-2, 2])] : [0, 0];
        drawStamp(page, s, Math.round(x + (cell - s.size) / 2) + off[0], Math.round(y + (cell - s.size) / 2) + off[1], INK);
      }
    }
  }
}

function drawLines(page: PageCanvas, o: ChartPictureOptions, L: Layout): void {
  const cell = o.cellPx;
  const thin = o.thinWidth ?? Math.max(1, cell / 14), heavy = o.heavyWidth ?? Math.max(2, 2 * thin);
  const grey = o.thinInk ?? 150;
  const thinInk: Rgb = [grey, grey, grey];
  const every = o.heavyEvery ?? 10;
  const x1 = L.gx0 + o.cols * cell, y1 = L.gy0 + o.rows * cell;
  const draw = (heavyPass: boolean) => {
    for (let k = 0; k <= o.cols; k++) {
      const isHeavy = (every > 0 && k % every === 0) || ((k === 0 || k === o.cols) && (o.heavyBorder ?? true));
      if (isHeavy !== heavyPass) continue;
      const w = isHeavy ? heavy : thin, X = L.gx0 + k * cell;
      fillRect(page, X - w / 2, L.gy0 - w / 2, X + w / 2, y1 + w / 2, isHeavy ? INK : thinInk);
    }
    for (let k = 0; k <= o.rows; k++) {
      const isHeavy = (every > 0 && k % every === 0) || ((k === 0 || k === o.rows) && (o.heavyBorder ?? true));
      if (isHeavy !== heavyPass) continue;
      const w = isHeavy ? heavy : thin, Y = L.gy0 + k * cell;
      fillRect(page, L.gx0 - w / 2, Y - w / 2, x1 + w / 2, Y + w / 2, isHeavy ? INK : thinInk);
    }
  };
  draw(false);
  draw(true);
}

function drawKey(page: PageCanvas, o: ChartPictureOptions, L: Layout, entries: ChartEntry[], keyEntries: number[], rnd: Random) {
  const out: { entry: number; square: Quad }[] = [];
  const side = L.side, t = Math.max(1, Math.round(side / 14));
  keyEntries.forEach((entry, i) => {
    const e = entries[entry];
    const x = L.keyX, y = L.gy0 + i * L.keyPitch;
    if (e.colour) fillRect(page, x, y, x + side, y + side, e.colour);
    if (o.key?.startsWith('symbol') || e.pale) strokeRect(page, x, y, x + side, y + side, t, INK);
    if (e.symbolId) {
      const s = symbolStamp(symbolById(e.symbolId)?.d ?? '', 0.7 * side);
      drawStamp(page, s, Math.round(x + (side - s.size) / 2), Math.round(y + (side - s.size) / 2), INK);
    }
    // A label: a few word-like dark marks to the right of the square.
    let lx = x + side + 0.6 * side;
    for (let w = 0; w < 3; w++) {
      const len = side * (0.6 + 0.8 * rnd.next());
      fillRect(page, lx, y + 0.3 * side, lx + len, y + 0.7 * side, INK);
      lx += len + 0.3 * side;
    }
    out.push({ entry, square: [[x, y], [x + side, y], [x + side, y + side], [x, y + side]] });
  });
  return out;
}

function toBytes(v: number): number {
  return v <= 0 ? 0 : v >= 255 ? 255 : Math.round(v);
}

function flatPicture(page: PageCanvas): Picture {
  const data = new Uint8Array(page.width * page.height * 4);
  for (let i = 0; i < page.width * page.height; i++) {
    for (let k = 0; k < 3; k++) data[i * 4 + k] = toBytes(page.rgb[i * 3 + k]);
    data[i * 4 + 3] = 255;
  }
  return { width: page.width, height: page.height, data };
}

/** The page on a table: placement, bow, light, blur, noise and JPEG. */
function photograph(page: PageCanvas, p: PhotoOptions, rnd: Random): { picture: Picture; toPicture: (q: Point) => Point } {
  const W = p.width, H = p.height, Wp = page.width, Hp = page.height;
  const s = Math.sqrt(((p.sheetShare ?? 0.5) * W * H) / (Wp * Hp));
  const turn = ((p.turn ?? 0) * Math.PI) / 180, pull = (p.perspective ?? 0) * s * Wp;
  const cx = W / 2 + (p.shift?.[0] ?? 0) * W, cy = H / 2 + (p.shift?.[1] ?? 0) * H;
  const local: Point[] = [[-s * Wp / 2 + pull, -s * Hp / 2], [s * Wp / 2 - pull, -s * Hp / 2], [s * Wp / 2, s * Hp / 2], [-s * Wp / 2, s * Hp / 2]];
  const quad = local.map(([x, y]) => [cx + x * Math.cos(turn) - y * Math.sin(turn), cy + x * Math.sin(turn) + y * Math.cos(turn)]) as Quad;
  const Hm = homographyFromRect(Wp, Hp, quad)!, inv = invertHomography(Hm)!;
  const bow = p.bow ?? 0;
  const toPicture = ([x, y]: Point): Point => applyHomography(Hm, x, y + bow * Math.sin((Math.PI * x) / Wp));

  // Supersample only where the page is finer than the photo.
  const samples = Math.max(1, Math.min(3, Math.round(1 / s)));
  const rgb = new Float32Array(W * H * 3);
  const c = [0, 0, 0];
  for (let y = 0; y < H; y++) {
    for (let x = 0; x < W; x++) {
      c[0] = c[1] = c[2] = 0;
      for (let j = 0; j < samples; j++) {
        for (let i = 0; i < samples; i++) {
          const X = x + (i + 0.5) / samples, Y = y + (j + 0.5) / samples;
          const w = inv[6] * X + inv[7] * Y + inv[8];
          const u = (inv[0] * X + inv[1] * Y + inv[2]) / w;
          const v = (inv[3] * X + inv[4] * Y + inv[5]) / w - bow * Math.sin((Math.PI * u) / Wp);
          samplePage(page, u, v, X / W, Y / H, c);
        }
      }
      const k = (y * W + x) * 3, n = samples * samples;
      rgb[k] = c[0] / n; rgb[k + 1] = c[1] / n; rgb[k + 2] = c[2] / n;
    }
  }
  const light = p.light ?? 0.3;
  for (let y = 0; y < H; y++) for (let x = 0; x < W; x++) {
    const f = 1 - light * (x / W);
    for (let k = 0; k < 3; k++) rgb[(y * W + x) * 3 + k] *= f;
  }
  blurChannels(rgb, W, H, Math.round(p.blur ?? 1));
  const sigma = p.noise ?? 4;
  const data = new Uint8Array(W * H * 4);
  for (let i = 0; i < W * H; i++) {
    for (let k = 0; k < 3; k++) data[i * 4 + k] = toBytes(rgb[i * 3 + k] + sigma * (rnd.next() + rnd.next() + rnd.next() - 1.5) * 2);
    data[i * 4 + 3] = 255;
  }
  const quality = p.jpegQuality ?? 85;
  const picture: Picture = quality > 0
    ? jpeg.decode(jpeg.encode({ width: W, height: H, data }, quality).data, { useTArray: true, formatAsRGBA: true })
    : { width: W, height: H, data };
  return { picture: { width: picture.width, height: picture.height, data: picture.data }, toPicture };
}

function samplePage(page: PageCanvas, u: number, v: number, fx: number, fy: number, out: number[]): void {
  if (!(u >= 0 && v >= 0 && u < page.width && v < page.height)) {
    // The table: a slow swell of its colour.
    const g = 0.85 + 0.15 * Math.sin(7 * fx + 3 * fy) * Math.cos(5 * fy);
    out[0] += TABLE[0] * g; out[1] += TABLE[1] * g; out[2] += TABLE[2] * g;
    return;
  }
  const W = page.width, rgb = page.rgb;
  const sx = Math.min(Math.max(u - 0.5, 0), W - 1.0001), sy = Math.min(Math.max(v - 0.5, 0), page.height - 1.0001);
  const x0 = Math.floor(sx), y0 = Math.floor(sy), ax = sx - x0, ay = sy - y0;
  const dx = x0 + 1 < W ? 3 : 0, dy = y0 + 1 < page.height ? W * 3 : 0;
  const i = (y0 * W + x0) * 3;
  const w00 = (1 - ax) * (1 - ay), w10 = ax * (1 - ay), w01 = (1 - ax) * ay, w11 = ax * ay;
  out[0] += rgb[i] * w00 + rgb[i + dx] * w10 + rgb[i + dy] * w01 + rgb[i + dy + dx] * w11;
  out[1] += rgb[i + 1] * w00 + rgb[i + dx + 1] * w10 + rgb[i + dy + 1] * w01 + rgb[i + dy + dx + 1] * w11;
  out[2] += rgb[i + 2] * w00 + rgb[i + dx + 2] * w10 + rgb[i + dy + 2] * w01 + rgb[i + dy + dx + 2] * w11;
}

function blurChannels(rgb: Float32Array, W: number, H: number, r: number): void {
  if (r < 1) return;
  const line = new Float32Array(Math.max(W, H));
  for (let k = 0; k < 3; k++) {
    const pass = (count: number, length: number, at: (i: number, j: number) => number) => {
      for (let i = 0; i < count; i++) {
        for (let j = 0; j < length; j++) line[j] = rgb[at(i, j) * 3 + k];
        let sum = 0;
        for (let j = -r; j <= r; j++) sum += line[Math.min(length - 1, Math.max(0, j))];
        for (let j = 0; j < length; j++) {
          rgb[at(i, j) * 3 + k] = sum / (2 * r + 1);
          sum += line[Math.min(length - 1, j + r + 1)] - line[Math.max(0, j - r)];
        }
      }
    };
    pass(H, W, (y, x) => y * W + x);
    pass(W, H, (x, y) => y * W + x);
  }
}
