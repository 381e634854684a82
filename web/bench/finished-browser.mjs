// Runs the finished-look benchmark page in headless Chromium and prints its figures beside the blocks mode.
import { withPage } from '../tests/browser/render/harness.mjs';

const b = await withPage('bench/finished-bench.html', (page) => page.evaluate(() => window.__bench), { viewport: { width: 1280, height: 800 } });
const f = (v, d = 2) => (typeof v === 'number' ? v.toFixed(d) : String(v));
const ratio = (a, b) => `${f(a / Math.max(b, 1e-6))}×`;
console.log('finished look in the chart renderer, 2000 × 2000 squares, 200 colours, 1280 × 800 view (headless Chromium)');
console.log(`  whole chart in view until nothing is pending: ${f(b.finished.wholeMs)} ms over ${b.finished.frames} frames; blocks ${f(b.blocks.wholeMs)} ms (${ratio(b.finished.wholeMs, b.blocks.wholeMs)})`);
console.log(`  pan frame at 16 px/square: ${f(b.finished.panMedianMs)} ms median, ${f(b.finished.panP95Ms)} ms p95; blocks ${f(b.blocks.panMedianMs)} ms, ${f(b.blocks.panP95Ms)} ms (${ratio(b.finished.panMedianMs, b.blocks.panMedianMs)}, ${ratio(b.finished.panP95Ms, b.blocks.panP95Ms)})`);
console.log(`  renderer memory: ${f(b.finished.memoryMiB)} MiB; blocks ${f(b.blocks.memoryMiB)} MiB; the chart's raw squares ${f(b.rawMiB)} MiB (${ratio(b.finished.memoryMiB, b.rawMiB)})`);
