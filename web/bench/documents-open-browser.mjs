// Runs the chart-opening benchmark page in headless Chromium and prints its figures.
import { withPage } from '../tests/browser/render/harness.mjs';

const b = await withPage('bench/documents-open.html', (page) => page.evaluate(() => window.__bench), { viewport: { width: 1280, height: 800 } });
const f = (v) => v.toFixed(0);
console.log(`opening a 2000 × 2000 chart, 200 colours, 5 layers (${(b.bytes / 1048576).toFixed(1)} MiB file), median of 3 (headless Chromium)`);
console.log(`  to the first painted frame through the document manager: ${f(b.total)} ms`);
console.log(`    (read ${f(b.read)} ms, deserialise in the worker ${f(b.deserialize)} ms, document ${f(b.document)} ms, paint ${f(b.paint)} ms)`);
