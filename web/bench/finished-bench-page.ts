// The finished look in the chart renderer on the big chart (2000 × 2000, 200
// colours) in a 1280 × 800 view: time to the whole mip picture and the pan
// frame time at 16 px a square (median, p95), each beside the blocks mode on
// the same chart, and the renderer's memory against the chart's raw squares.
import { ChartRenderer, type DisplayMode, type RenderSource } from '../src/render';
import { bigChart } from './big-chart';

/** The benchmarks' big chart as the renderer reads it. */
function makeSource(): RenderSource {
  const p = bigChart();
  return { grid: p.grid, cells: p.cells, palette: p.palette, craft: p.craft, instructions: { rowStitch: 'sc' } };
}

const nextFrame = () => new Promise<number>((r) => requestAnimationFrame(r));

async function measure(mode: DisplayMode, source: RenderSource) {
  const canvas = document.getElementById('c') as HTMLCanvasElement;
  const ctx = canvas.getContext('2d')!;
  const r = new ChartRenderer({ canvas, source, display: { finishedLook: true, showGrid: false }, mode, scheduler: {
    requestFrame: () => 0, cancelFrame: () => {}, setTimer: () => 0, clearTimer: () => {}, now: () => performance.now(),
  } });
  const render = () => { const s = r.render(); ctx.getImageData(0, 0, 1, 1); return s; };
  r.resize(1280, 800, 1);
  // The whole chart in view: squares under a pixel, drawn from the mip picture (or the overview).
  const t0 = performance.now();
  let s = render(), frames = 1;
  while (s.tilesPending > 0 && frames < 100000) { await nextFrame(); s = render(); frames++; }
  const wholeMs = performance.now() - t0;
  r.setZoom(16);
  r.setViewport({ originX: -8000, originY: -8000 });
  s = render();
  while (s.tilesPending > 0) { await nextFrame(); s = render(); }
  const times: number[] = [];
  let last = await nextFrame();
  const start = last;
  while (last - start < 3000) {
    r.panBy(-6, -4);
    const t = performance.now();
    render();
    times.push(performance.now() - t);
    last = await nextFrame();
  }
  times.sort((a, b) => a - b);
  const memory = r.memoryBytes();
  r.destroy();
  return { wholeMs, frames, panMedianMs: times[Math.floor(times.length / 2)], panP95Ms: times[Math.floor(times.length * 0.95)], memoryMiB: memory / 1048576 };
}

async function run() {
  const source = makeSource();
  const blocks = await measure('blocks', source);
  const finished = await measure('virtual', source);
  return { blocks, finished, rawMiB: source.cells.byteLength / 1048576 };
}

declare global { interface Window { __renderReady?: boolean; __renderError?: string; __bench?: unknown } }
run().then((b) => { window.__bench = b; window.__renderReady = true; }, (e) => { window.__renderError = String(e?.stack ?? e); });
