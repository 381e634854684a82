// Print / Export in the built interface in headless Chromium, against the
// in-page services record: Save as PDF from the key press on the button to
// the file written, for cross-stitch charts of about 10, 20 and 40 chart
// pages in 60 colours (goal: 40 pages under 2 s, time per page flat), and
// for a garment of three pieces the preparation worker's time to the first
// preview. Figures are printed, never asserted.
import { chromium } from 'playwright-core';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir, loadavg } from 'node:os';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { serve } from '../tests/browser/server.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const server = await serve(join(here, '../dist'));
const profile = mkdtempSync(join(tmpdir(), 'quillora-print-bench-'));
const context = await chromium.launchPersistentContext(profile, {
  executablePath: process.env.QUILLORA_CHROMIUM ?? '/usr/bin/chromium', headless: true,
  args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync'],
});
const SIZES = [[150, 260], [300, 260], [370, 520]];

try {
  await context.addInitScript(() => {
    window.__quilloraTestBuild = true;
    if (sessionStorage.getItem('seeded')) return;
    sessionStorage.setItem('seeded', '1');
    localStorage.clear();
    const text = JSON.stringify({ appearance: { showSplash: false } });
    localStorage.setItem('quillora-preview:config:settings.json', btoa(text));
  });
  await context.route('**/ipc/**', (route) => route.fulfill({ status: 404, contentType: 'application/json', body: '"none"' }));
  const page = await context.newPage();
  await page.goto(`${server.url}/index.html`);
  await page.waitForFunction(() => window.__quilloraCore !== undefined);
  const dialog = page.locator('[role="dialog"][data-kind="print"]');
  const openChart = (cols, rows, garment) => page.evaluate(async ([c, r, g]) => {
    const core = await window.__quilloraModules.core();
    const palette = Array.from({ length: 60 }, (_, i) => ({
      key: i + 1, name: `Colour ${i + 1}`, abbrev: '', rgb: { r: (i * 53) % 256, g: (i * 97) % 256, b: (i * 181) % 256 }, symbolId: '', order: i,
    }));
    const make = (w, h) => {
      const pattern = core.createPattern({ craft: g ? 'knitStranded' : 'crossStitch', cols: w, rows: h, palette });
      for (let i = 0; i < pattern.cells.length; i++) pattern.cells[i] = 1 + ((i * 7 + Math.floor(i / w) * 13) % 60);
      return pattern;
    };
    const docs = window.__quilloraCore.documents;
    if (!g) return docs.createChart({ pattern: make(c, r), baseName: `Bench ${c}x${r}` });
    const pieces = ['Back', 'Front', 'Sleeve'].map((name, i) => ({ key: name.toLowerCase(), name, pattern: make(c - i * 10, r) }));
    return docs.createChart({ pattern: pieces[0].pattern, baseName: 'Garment bench', numbered: false, newPattern: false,
      garment: { id: 'g-bench', activePiece: 'back', pieces, extensions: {} } });
  }, [cols, rows, garment]);
  const openDialog = async () => {
    await page.locator('body').focus();
    await page.keyboard.press('Control+p');
    await dialog.waitFor();
    await page.waitForFunction(() => /^Page 1 of \d+$/.test(document.querySelector('[data-print-position]')?.textContent ?? ''), null, { timeout: 60000 });
  };
  const closeDialog = async () => {
    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached' });
  };

  console.log(`Print / Export: Save as PDF, key press to file written (headless Chromium, load ${loadavg()[0].toFixed(1)})`);
  for (const [cols, rows] of SIZES) {
    await openChart(cols, rows, false);
    await openDialog();
    const runs = [];
    let pages = 0;
    for (let run = 0; run < 3; run++) {
      const path = `/bench/${cols}x${rows}-${run}.pdf`;
      await page.evaluate((p) => window.__quilloraCore.services.control.dialogAnswers.push(p), path);
      await page.locator('[data-print-action="pdf"]').focus();
      const t0 = Date.now();
      await page.keyboard.press('Enter');
      await page.waitForFunction((p) => window.__quilloraCore.services.control.disk.has(p), path, { timeout: 120000, polling: 10 });
      runs.push(Date.now() - t0);
      pages = Number((await dialog.locator('[data-print-position]').textContent()).replace(/^Page \d+ of /, ''));
    }
    const ms = runs.sort((a, b) => a - b)[1];
    console.log(`  ${cols} × ${rows} squares, ${pages} pages: ${ms} ms (${(ms / pages).toFixed(1)} ms a page)`);
    await closeDialog();
  }

  console.log('Print / Export: a garment of three pieces through the preparation worker');
  await openChart(120, 160, true);
  await openDialog();
  const prepared = await page.evaluate(async () => {
    const t0 = performance.now();
    document.querySelector('[data-scope="garment"]').click();
    const settled = () => /^Page 1 of \d+$/.test(document.querySelector('[data-print-position]')?.textContent ?? '')
      && !document.querySelector('.ql-print__group [aria-live="polite"].ql-print__note');
    // The position line first shows the single piece; wait for the package's pages.
    const before = document.querySelector('[data-print-position]').textContent;
    while (document.querySelector('[data-print-position]').textContent === before || !settled()) await new Promise((r) => setTimeout(r, 5));
    return { ms: performance.now() - t0, position: document.querySelector('[data-print-position]').textContent };
  });
  console.log(`  to the first preview of the package (${prepared.position.replace(/^Page 1 of /, '')} pages, 150 ms pause included): ${prepared.ms.toFixed(0)} ms`);
  await closeDialog();
} finally {
  await context.close();
  server.close();
  rmSync(profile, { recursive: true, force: true });
}
