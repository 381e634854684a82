// Runs the PDF layer benchmark page in headless Chromium: `renderPageForReading`
// of a drawn A4 chart page (time, and the renderer process's peak resident
// memory before and after) and `listPages` of a 400-page document.
import { readFile } from 'node:fs/promises';
import { loadavg } from 'node:os';
import { PDFDocument, rgb } from 'pdf-lib';
import { withPage } from '../tests/browser/render/harness.mjs';

const A4 = [595.28, 841.89];

/** A printed chart page: 60 × 80 squares in eight colours, ruled grey with every tenth line black. */
function drawChart(page, seed) {
  const cols = 60, rows = 80, cell = 6.5, left = 40, top = 800;
  let s = seed;
  const colours = Array.from({ length: 8 }, (_, i) => rgb(((i * 37) % 100) / 100, ((i * 61) % 100) / 100, ((i * 83) % 100) / 100));
  for (let r = 0; r < rows; r++) {
    for (let c = 0; c < cols; c++) {
      s = (s * 1103515245 + 12345) >>> 0;
      page.drawRectangle({ x: left + c * cell, y: top - (r + 1) * cell, width: cell, height: cell, color: colours[(s >>> 16) % 8] });
    }
  }
  for (let c = 0; c <= cols; c++) {
    page.drawLine({ start: { x: left + c * cell, y: top }, end: { x: left + c * cell, y: top - rows * cell }, thickness: c % 10 ? 0.4 : 1, color: c % 10 ? rgb(0.6, 0.6, 0.6) : rgb(0, 0, 0) });
  }
  for (let r = 0; r <= rows; r++) {
    page.drawLine({ start: { x: left, y: top - r * cell }, end: { x: left + cols * cell, y: top - r * cell }, thickness: r % 10 ? 0.4 : 1, color: r % 10 ? rgb(0.6, 0.6, 0.6) : rgb(0, 0, 0) });
  }
}

async function chartPdf(pages) {
  const doc = await PDFDocument.create();
  drawChart(doc.addPage(A4), 7);
  if (pages === 1) return doc.save();
  // The chart page drawn on every page as one shared form: the list still renders each page in full.
  const out = await PDFDocument.create();
  const chart = await out.embedPage((await PDFDocument.load(await doc.save())).getPage(0));
  for (let i = 0; i < pages; i++) out.addPage(A4).drawPage(chart, { x: 0, y: 0 });
  return out.save();
}

/** Peak and current resident memory of the page's renderer process, in MiB (null where /proc cannot tell). */
async function rendererMemory(browser) {
  try {
    const cdp = await browser.newBrowserCDPSession();
    const { processInfo } = await cdp.send('SystemInfo.getProcessInfo');
    await cdp.detach();
    let peak = 0, now = 0;
    for (const p of processInfo.filter((x) => x.type === 'renderer')) {
      const status = await readFile(`/proc/${p.id}/status`, 'utf8');
      peak += Number(/VmHWM:\s+(\d+)/.exec(status)?.[1] ?? 0) / 1024;
      now += Number(/VmRSS:\s+(\d+)/.exec(status)?.[1] ?? 0) / 1024;
    }
    return { peak, now };
  } catch {
    return null;
  }
}

const b64 = (bytes) => Buffer.from(bytes).toString('base64');
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const mib = (m) => (m ? `${m.peak.toFixed(0)} MiB peak, ${m.now.toFixed(0)} MiB now` : 'n/a');

const onePage = b64(await chartPdf(1));
const manyPages = b64(await chartPdf(400));

await withPage('bench/pdf-pages-bench.html', async (page, errors) => {
  const browser = page.context().browser();
  await page.evaluate((data) => window.__readPage(data, 1), onePage);
  const before = await rendererMemory(browser);
  const read = await page.evaluate((data) => window.__readPage(data, 5), onePage);
  const after = await rendererMemory(browser);
  console.log(`renderPageForReading, a drawn A4 chart page of 60 × 80 squares (headless Chromium, ${read.kind}, ${read.width} × ${read.height} pixels)`);
  console.log(`  median ${median(read.ms).toFixed(0)} ms of ${read.ms.length} (${read.ms.map((m) => m.toFixed(0)).join(', ')} ms)`);
  console.log(`  renderer memory: before ${mib(before)}; after ${mib(after)}; the picture itself ${(read.width * read.height * 4 / 2 ** 20).toFixed(0)} MiB`);
  const list = await page.evaluate((data) => window.__listPages(data), manyPages);
  console.log(`listPages, ${list.pages} drawn A4 chart pages (${list.drawn} thumbnails)`);
  console.log(`  ${list.ms.toFixed(0)} ms (${(list.ms / list.pages).toFixed(1)} ms a page); renderer memory after ${mib(await rendererMemory(browser))}`);
  console.log(`  machine load average ${loadavg()[0].toFixed(1)}`);
  if (errors.length) console.log(`  page errors: ${errors.join('; ')}`);
}, { readyTimeoutMs: 120000 });
