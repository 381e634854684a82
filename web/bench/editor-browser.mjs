// Runs the editor's input-to-paint benchmark page in headless Chromium and prints its figures.
import { withPage } from '../tests/browser/render/harness.mjs';

const b = await withPage('bench/editor-bench.html', (page) => page.evaluate(() => window.__bench), {
  viewport: { width: 1280, height: 800 },
  prebundle: ['react', 'react-dom/client', 'react/jsx-runtime', 'react/jsx-dev-runtime', 'lucide-react'],
  readyTimeoutMs: 600000,
});
const f = (v, d = 1) => (typeof v === 'number' ? v.toFixed(d) : String(v));
console.log('chart editor, freehand stroke on a 2000 × 2000 chart, one move per frame, 1280 × 800 view (headless Chromium)');
for (const [name, r] of [[`fit zoom (${f(b.fitPx, 2)} px/square)`, b.atFit], ['16 px/square', b.at16]]) {
  console.log(`  ${name}: input to paint ${f(r.medianMs)} ms median, ${f(r.p95Ms)} ms p95 over ${r.measured}/${r.samples} moves; ` +
    `${r.framesDropped} frames dropped (frame ${f(r.frameMs)} ms)`);
}
console.log(`  history entries after both strokes: ${b.entries}`);
console.log('floating piece of 2000 × 2000 squares over the whole chart, moved a square a frame');
console.log(`  paste to first frame ${f(b.piece.pasteMs)} ms; placing to painted ${f(b.piece.placeMs)} ms`);
for (const [name, r] of [['16 px/square', b.piece.at16], ['fit zoom', b.piece.atFit]]) {
  console.log(`  ${name}: move to painted ${f(r.medianMs)} ms median, ${f(r.p95Ms)} ms p95 over ${r.moves} moves`);
}
