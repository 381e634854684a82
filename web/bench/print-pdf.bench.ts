// writePdf of 10, 20 and 40 pages of a chart sheet's recorded operations
// (60 colours with their symbols) in Node: time, memory kept while writing,
// file size, and time per page, which should stay flat as pages grow.
import { bench, describe } from 'vitest';
import { deflateSync } from 'node:zlib';
import { writePdf } from '../src/print/write-pdf';
import { medianMsAsync } from './anchor';
import { benchPrintFonts } from './print-bench-fonts';
import { usedAfterGc } from './gc';
import { PAGE_COUNTS, workloadPages } from './print-pdf-work';

const fonts = benchPrintFonts();
// In the program the page streams go through the web engine's own compressor (native zlib behind
// CompressionStream); Node's zlib is the same native code, so it stands in for it here.
const options = { info: { creationDate: new Date(0) }, deflate: (d: Uint8Array) => new Uint8Array(deflateSync(d)) };

console.log('writePdf, chart sheets of 3,000 squares in 60 colours with symbols (Node)');
for (const pages of PAGE_COUNTS) {
  const work = workloadPages(pages);
  const before = usedAfterGc();
  // What the writer holds is largest once every page is drawn: sample it after each page and with the file in hand.
  let peak = before;
  const bytes = await writePdf(work, fonts, { ...options, onPage: () => { peak = Math.max(peak, usedAfterGc()); } });
  peak = Math.max(peak, usedAfterGc());
  const ms = await medianMsAsync(() => writePdf(work, fonts, options), 3);
  console.log(`  ${pages} pages: ${ms.toFixed(0)} ms (${(ms / pages).toFixed(1)} ms a page), peak ${((peak - before) / 2 ** 20).toFixed(1)} MB held, ${(bytes.length / 1024).toFixed(0)} KiB`);
}

describe('writePdf', () => {
  const forty = workloadPages(40);
  bench('40 chart sheets', async () => { await writePdf(forty, fonts, options); }, { iterations: 3 });
});
