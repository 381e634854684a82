// A 2000 × 2000 chart with 200 colours in a 1280 × 800 view: first paint at
// fit zoom, panning at 16 px per square, and a one-square dirty redraw.
import { ChartRenderer, chartSymbolProvider, DISPLAY_MODES, pickSymbols, type RenderPaletteEntry, type RenderSource } from '../src/render';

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

// Canvas drawing is queued and done later; reading one pixel back waits for it,
// so a figure includes the drawing, not only the calls that asked for it.
let readBackCtx: CanvasRenderingContext2D | null = null;
function drawn<T>(value: T): T {
  readBackCtx?.getImageData(0, 0, 1, 1);
  return value;
}

async function run() {
  const canvas = document.getElementById('c') as HTMLCanvasElement;
  const source = makeSource();
  const renderOn = (r: ChartRenderer, deadline?: number) => drawn(r.render(deadline));
  const t0 = performance.now();
  const r = new ChartRenderer({ canvas, source, symbols: chartSymbolProvider, scheduler: {
    // Frames are driven by the bench itself.
    requestFrame: () => 0, cancelFrame: () => {}, setTimer: () => 0, clearTimer: () => {}, now: () => performance.now(),
  } });
  readBackCtx = canvas.getContext('2d');
  const tCreated = performance.now();
  r.resize(1280, 800, 1);
  const tResized = performance.now();
  let frames = 0, stats = renderOn(r);
  const tFirst = performance.now();
  while (stats.tilesPending > 0 && frames++ < 1000) stats = renderOn(r);
  const firstPaintMs = performance.now() - t0;
  const fitZoom = r.getViewport().zoom;

  r.setZoom(16);
  r.setViewport({ originX: -8000, originY: -8000 });
  const settleStart = performance.now();
  await nextFrame();
  stats = renderOn(r, performance.now() + 1000);
  let settleFrames = 1;
  while (stats.tilesPending > 0) { await nextFrame(); stats = renderOn(r); settleFrames++; }
  const settleMs = performance.now() - settleStart;

  // Pan 6 px per frame to the right and down, one render per animation frame.
  const panCpu: number[] = [], gaps: number[] = [], tileFrames: number[] = [];
  let pending = 0;
  let last = await nextFrame();
  const panStart = last;
  while (last - panStart < 3000) {
    r.panBy(-6, -4);
    const s = renderOn(r);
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
    const s = renderOn(r);
    if (s.tilesRepaired !== 1) throw new Error(`expected one repaired tile, got ${s.tilesRepaired}`);
    dirty.push(s.cpuMs);
  }
  dirty.sort((a, b) => a - b);

  // Panning at 4 px a square in every display mode: the time each frame takes
  // (drawing included) and the longest stall between frames.
  const modes: Record<string, { frameMedianMs: number; frameMaxMs: number; longestGapMs: number; tilesRendered: number; cellsPainted: number }> = {};
  for (const mode of DISPLAY_MODES) {
    r.setMode(mode);
    r.setZoom(4);
    r.setViewport({ originX: -2000, originY: -2000 });
    const times: number[] = [];
    let longest = 0, tilesRendered = 0, cellsPainted = 0;
    let before = await nextFrame();
    const start = before;
    while (before - start < 2000) {
      r.panBy(-6, -4);
      const t = performance.now();
      const st = renderOn(r);
      times.push(performance.now() - t);
      tilesRendered += st.tilesRendered;
      cellsPainted += st.cellsPainted;
      const now = await nextFrame();
      longest = Math.max(longest, now - before);
      before = now;
    }
    times.sort((a, b) => a - b);
    modes[mode] = { frameMedianMs: times[Math.floor(times.length / 2)], frameMaxMs: times[times.length - 1], longestGapMs: longest, tilesRendered, cellsPainted };
  }
  const mem = r.memoryBytes();
  const cached = renderOn(r).cachedBytes;
  return {
    fitZoom, firstPaintMs, createMs: tCreated - t0, resizeMs: tResized - tCreated, firstFrameMs: tFirst - tResized,
    tileRenderMs: tileFrames.reduce((a, b) => a + b, 0) / Math.max(1, tileFrames.length), settleAt16Ms: settleMs, settleFrames,
    panFrames: panCpu.length, panFps: fps, panCpuMedianMs: p(0.5), panCpuP95Ms: p(0.95), panPendingTiles: pending,
    dirtyRedrawMedianMs: dirty[Math.floor(dirty.length / 2)], tileCacheMiB: cached / 1048576, memoryMiB: mem / 1048576, modes,
  };
}

declare global { interface Window { __renderReady?: boolean; __renderError?: string; __bench?: unknown } }
run().then((b) => { window.__bench = b; window.__renderReady = true; }, (e) => { window.__renderError = String(e?.stack ?? e); });
