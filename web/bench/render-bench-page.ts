// A 2000 × 2000 chart with 200 colours in a 1280 × 800 view: first paint at
// fit zoom, panning at 16 px per square, and a one-square dirty redraw.
import { ChartRenderer, chartSymbolProvider, pickSymbols, type RenderPaletteEntry, type RenderSource } from '../src/render';

const N = 2000, COLOURS = 200;

function makeSource(): RenderSource {
  const symbols = pickSymbols(120);
  const palette: RenderPaletteEntry[] = [];
  for (let k = 1; k <= COLOURS; k++) {
    palette.push({ key: k, rgb: { r: (k * 53) % 256, g: (k * 97) % 256, b: (k * 181) % 256 }, symbolId: symbols[k % 120].id, abbrev: String(k) });
  }
  const cells = new Uint16Array(N * N);
  let s = 12345;
  const rnd = () => ((s = (Math.imul(s, 1103515245) + 12345) >>> 0) / 4294967296);
  // Runs of 1–12 squares of one colour, as in photo-derived charts.
  for (let i = 0; i < cells.length;) {
    const len = 1 + Math.floor(rnd() * 12), key = 1 + Math.floor(rnd() * COLOURS);
    cells.fill(key, i, Math.min(cells.length, i + len));
    i += len;
  }
  return { grid: { cols: N, rows: N, cellAspect: 1 }, cells, palette, craft: 'graphghan' };
}

const nextFrame = () => new Promise<number>((r) => requestAnimationFrame(r));

async function run() {
  const canvas = document.getElementById('c') as HTMLCanvasElement;
  const source = makeSource();
  const t0 = performance.now();
  const r = new ChartRenderer({ canvas, source, symbols: chartSymbolProvider, scheduler: {
    // Frames are driven by the bench itself.
    requestFrame: () => 0, cancelFrame: () => {}, setTimer: () => 0, clearTimer: () => {}, now: () => performance.now(),
  } });
  const tCreated = performance.now();
  r.resize(1280, 800, 1);
  const tResized = performance.now();
  let frames = 0, stats = r.render();
  const tFirst = performance.now();
  while (stats.tilesPending > 0 && frames++ < 1000) stats = r.render();
  const firstPaintMs = performance.now() - t0;
  const fitZoom = r.getViewport().zoom;

  r.setZoom(16);
  r.setViewport({ originX: -8000, originY: -8000 });
  const settleStart = performance.now();
  await nextFrame();
  stats = r.render(performance.now() + 1000);
  let settleFrames = 1;
  while (stats.tilesPending > 0) { await nextFrame(); stats = r.render(); settleFrames++; }
  const settleMs = performance.now() - settleStart;

  // Pan 6 px per frame to the right and down, one render per animation frame.
  const panCpu: number[] = [], gaps: number[] = [], tileFrames: number[] = [];
  let pending = 0;
  let last = await nextFrame();
  const panStart = last;
  while (last - panStart < 3000) {
    r.panBy(-6, -4);
    const s = r.render();
    panCpu.push(s.cpuMs);
    if (s.tilesRendered) tileFrames.push(s.cpuMs / s.tilesRendered);
    pending += s.tilesPending;
    const now = await nextFrame();
    gaps.push(now - last);
    last = now;
  }
  const fps = (gaps.length * 1000) / (last - panStart);
  panCpu.sort((a, b) => a - b);
  const p = (q: number) => panCpu[Math.min(panCpu.length - 1, Math.floor(q * panCpu.length))];

  // One-square dirty redraw in the middle of the view.
  const hit = r.cellAtClientPoint(640, 400)!;
  const dirty: number[] = [];
  for (let i = 0; i < 50; i++) {
    const idx = hit.row * N + hit.col;
    source.cells[idx] = (source.cells[idx] % COLOURS) + 1;
    r.invalidate({ col: hit.col, row: hit.row, cols: 1, rows: 1 });
    const s = r.render();
    if (s.tilesRepaired !== 1) throw new Error(`expected one repaired tile, got ${s.tilesRepaired}`);
    dirty.push(s.cpuMs);
  }
  dirty.sort((a, b) => a - b);
  const mem = r.memoryBytes();
  const cached = r.render().cachedBytes;
  return {
    fitZoom, firstPaintMs, createMs: tCreated - t0, resizeMs: tResized - tCreated, firstFrameMs: tFirst - tResized,
    tileRenderMs: tileFrames.reduce((a, b) => a + b, 0) / Math.max(1, tileFrames.length), settleAt16Ms: settleMs, settleFrames,
    panFrames: panCpu.length, panFps: fps, panCpuMedianMs: p(0.5), panCpuP95Ms: p(0.95), panPendingTiles: pending,
    dirtyRedrawMedianMs: dirty[Math.floor(dirty.length / 2)], tileCacheMiB: cached / 1048576, memoryMiB: mem / 1048576,
  };
}

declare global { interface Window { __renderReady?: boolean; __renderError?: string; __bench?: unknown } }
run().then((b) => { window.__bench = b; window.__renderReady = true; }, (e) => { window.__renderError = String(e?.stack ?? e); });
