// Runs the renderer benchmark page in headless Chromium and prints its figures.
import { withPage } from '../tests/browser/render/harness.mjs';

const b = await withPage('bench/render-bench.html', (page) => page.evaluate(() => window.__bench), { viewport: { width: 1280, height: 800 } });
const f = (v, d = 2) => (typeof v === 'number' ? v.toFixed(d) : String(v));
console.log('chart renderer, 2000 × 2000 squares, 200 colours, 1280 × 800 view (headless Chromium)');
console.log(`  first full paint at fit zoom (${f(b.fitZoom, 3)} px/square): ${f(b.firstPaintMs)} ms`);
console.log(`    (making the renderer ${f(b.createMs)} ms, first resize ${f(b.resizeMs)} ms, first frame ${f(b.firstFrameMs)} ms)`);
console.log(`  zoom to 16 px/square, tiles settled: ${f(b.settleAt16Ms)} ms over ${b.settleFrames} frames`);
console.log(`  panning at 16 px/square: ${f(b.panFps, 1)} frames/s over ${b.panFrames} frames; render ${f(b.panCpuMedianMs)} ms median, ${f(b.panCpuP95Ms)} ms p95; ${b.panPendingTiles} tiles left pending`);
console.log(`    (one new 512 × 512 tile while panning: ${f(b.tileRenderMs)} ms)`);
console.log(`  one-square dirty redraw: ${f(b.dirtyRedrawMedianMs, 3)} ms median`);
console.log(`  tile cache: ${f(b.tileCacheMiB)} MiB (all renderer memory ${f(b.memoryMiB)} MiB)`);
console.log('  panning at 4 px/square, per display mode (drawing included):');
for (const [mode, m] of Object.entries(b.modes ?? {})) {
  console.log(`    ${mode}: frame ${f(m.frameMedianMs)} ms median, ${f(m.frameMaxMs)} ms longest; longest stall between frames ${f(m.longestGapMs)} ms (${m.tilesRendered} tile paints, ${m.cellsPainted} squares)`);
}
