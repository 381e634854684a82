// Serves the web folder through Vite on 127.0.0.1 and opens a page of it in
// Debian's Chromium through playwright-core. Shared by the renderer's picture
// tests and its browser benchmark.
import { createServer } from 'vite';
import { chromium } from 'playwright-core';
import { fileURLToPath } from 'node:url';
import path from 'node:path';

export const WEB_ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');

// `prebundle` lists packages published as CommonJS (React) that the page imports.
// `readyTimeoutMs`: how long the page may take to say it is ready (a benchmark page measures before it does).
export async function withPage(pagePath, fn, { viewport = { width: 1000, height: 800 }, prebundle = [], readyTimeoutMs = 60000 } = {}) {
  const server = await createServer({
    root: WEB_ROOT, configFile: false, logLevel: 'error', clearScreen: false,
    server: { host: '127.0.0.1', port: 0, strictPort: false, hmr: false },
    optimizeDeps: { noDiscovery: true, include: prebundle },
    // Runners started side by side each keep their own prebundled packages:
    // two servers rewriting one cache answer each other's pages with 504s.
    ...(process.env.QUILLORA_VITE_CACHE ? { cacheDir: process.env.QUILLORA_VITE_CACHE } : {}),
  });
  await server.listen();
  const { port } = server.httpServer.address();
  const browser = await chromium.launch({
    executablePath: process.env.QUILLORA_CHROMIUM ?? '/usr/bin/chromium',
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update',
      '--disable-sync', '--no-first-run', '--force-color-profile=srgb', '--font-render-hinting=none'],
  });
  try {
    const page = await browser.newPage({ viewport, deviceScaleFactor: 1 });
    const errors = [];
    page.on('pageerror', (e) => errors.push(String(e)));
    page.on('console', (m) => { if (m.type() === 'error' && !m.text().startsWith('Failed to load resource')) errors.push(m.text()); });
    page.on('response', (r) => { if (r.status() >= 400 && !r.url().endsWith('/favicon.ico')) errors.push(`${r.status()} ${r.url()}`); });
    await page.goto(`http://127.0.0.1:${port}/${pagePath}`);
    await page.waitForFunction(() => window.__renderReady === true || window.__renderError, null, { timeout: readyTimeoutMs });
    const failed = await page.evaluate(() => window.__renderError ?? null);
    if (failed) throw new Error(`page failed: ${failed}`);
    return await fn(page, errors);
  } finally {
    await browser.close();
    await server.close();
  }
}
