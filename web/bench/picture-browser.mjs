// Runs the Save as picture benchmark page in headless Chromium and prints its figure.
import { withPage } from '../tests/browser/render/harness.mjs';

const b = await withPage('bench/picture-bench.html', (page) => page.evaluate(() => window.__bench), { readyTimeoutMs: 300000 });
console.log('Save as picture, 2000 × 2000 squares, 200 colours (headless Chromium)');
console.log(`  drawn, encoded and handed over: ${b.medianMs.toFixed(0)} ms median of 3; PNG ${(b.bytes / 1_048_576).toFixed(1)} MiB`);
