// Checks that signed-document verification gives the same verdicts in
// WebKitGTK (the engine of the program's window) as under node: the same
// table runs in both, and each verdict must also be the expected one.
// Run under a display, e.g. `xvfb-run -a node tests/webkit/verify-in-webkit.mjs`.

import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import http from 'node:http';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { build } from 'vite';

const here = path.dirname(fileURLToPath(import.meta.url));
const webRoot = path.resolve(here, '../..');
const browser = process.env.QUILLORA_WEBKIT_BROWSER ?? '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';
const TIMEOUT_MS = 60_000;

async function bundle(entry, ssr) {
  const result = await build({
    configFile: false,
    root: webRoot,
    logLevel: 'error',
    ssr: ssr ? { noExternal: true } : undefined,
    build: {
      write: false,
      ssr: ssr ? entry : undefined,
      minify: false,
      target: 'es2022',
      rollupOptions: ssr ? { output: { format: 'es' } } : { input: entry, output: { format: 'iife' } },
    },
  });
  const outputs = (Array.isArray(result) ? result : [result]).flatMap((r) => r.output);
  return outputs.find((o) => o.type === 'chunk' && o.isEntry).code;
}

async function nodeVerdicts() {
  const code = await bundle(path.join(webRoot, 'tests/unit/remote-config/verification-vectors.ts'), true);
  const dir = mkdtempSync(path.join(tmpdir(), 'quillora-verify-'));
  try {
    const file = path.join(dir, 'vectors.mjs');
    writeFileSync(file, code);
    const module = await import(pathToFileURL(file).href);
    return module.runVerificationCases();
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

function webkitVerdicts(script) {
  return new Promise((resolve, reject) => {
    let child;
    const timer = setTimeout(() => finish(new Error('no answer from the web view in time')), TIMEOUT_MS);
    const server = http.createServer((req, res) => {
      if (req.method === 'POST' && req.url === '/result') {
        let body = '';
        req.on('data', (chunk) => (body += chunk));
        req.on('end', () => {
          res.end('ok');
          finish(null, JSON.parse(body));
        });
        return;
      }
      if (req.url === '/page.js') {
        res.setHeader('content-type', 'text/javascript');
        res.end(script);
        return;
      }
      res.setHeader('content-type', 'text/html');
      res.end('<!doctype html><meta charset="utf-8"><script src="/page.js"></script>');
    });
    let finished = false;
    function finish(error, value) {
      if (finished) return;
      finished = true;
      clearTimeout(timer);
      child?.kill();
      server.close();
      if (error) reject(error);
      else resolve(value);
    }
    server.listen(0, '127.0.0.1', () => {
      const url = `http://127.0.0.1:${server.address().port}/`;
      child = spawn(browser, [url], {
        stdio: ['ignore', 'ignore', 'ignore'],
        env: { ...process.env, WEBKIT_DISABLE_COMPOSITING_MODE: '1' },
      });
      child.on('error', (error) => finish(error));
      child.on('exit', (code, signal) => finish(new Error(`the web view exited early (${signal ?? code})`)));
    });
  });
}

let passed = 0;
let failed = 0;
try {
  const [fromNode, page] = await Promise.all([
    nodeVerdicts(),
    bundle(path.join(here, 'verify-page.ts'), false).then(webkitVerdicts),
  ]);
  if (page.error) throw new Error(`the page failed: ${page.error}`);
  console.log(`engine: ${page.engine}`);
  const inPage = new Map(page.verdicts.map((v) => [v.name, v.got]));
  for (const { name, expected, got } of fromNode) {
    const webkit = inPage.get(name);
    const ok = got === expected && webkit === expected;
    if (ok) passed++;
    else failed++;
    console.log(`${ok ? 'ok  ' : 'FAIL'} ${name}: expected ${expected}, node ${got}, webkit ${webkit}`);
  }
  if (page.verdicts.length !== fromNode.length) {
    failed++;
    console.log('FAIL the page ran a different number of cases');
  }
} catch (error) {
  failed++;
  console.log(`FAIL ${error instanceof Error ? error.message : error}`);
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
