// Runs the PDF writer benchmark page in headless Chromium and prints its figures.
import { withPage } from '../tests/browser/render/harness.mjs';

const rows = await withPage('bench/print-pdf-bench.html', (page) => page.evaluate(() => window.__bench));
console.log('writePdf, chart sheets of 3,000 squares in 60 colours with symbols (headless Chromium, built-in compressor)');
for (const r of rows) {
  const heap = r.heapMiB === null ? 'n/a' : `${r.heapMiB.toFixed(1)} MiB`;
  console.log(`  ${r.pages} pages: ${r.ms.toFixed(0)} ms (${(r.ms / r.pages).toFixed(1)} ms a page), JS heap after ${heap}, ${(r.bytes / 1024).toFixed(0)} KiB`);
}
