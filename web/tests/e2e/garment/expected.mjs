#!/usr/bin/env node
// Writes the prelude of the real-window check: each request with the length
// and hash of the JSON that Node drafts from it, and the garment-mode text of
// a few charts with constructions of their own.
import { createServer } from 'vite';
import { readFileSync, writeFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import path from 'node:path';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');
const server = await createServer({ root, configFile: false, logLevel: 'error', server: { middlewareMode: true, hmr: false }, appType: 'custom', optimizeDeps: { noDiscovery: true } });
try {
  const { draftJson, garmentWordingSamples } = await server.ssrLoadModule('/tests/browser/garment/drafts.ts');
  const fingerprint = new Function(`${readFileSync(path.join(root, 'tests/e2e/garment/fingerprint.js'), 'utf8')}\nreturn fingerprint;`)();
  const expected = draftJson().map(({ name, templateId, input, asWorn, json }) => ({ name, templateId, input, asWorn, fingerprint: fingerprint(json) }));
  writeFileSync(process.argv[2], `const EXPECTED = ${JSON.stringify(expected)};\nconst WORDING = ${JSON.stringify(garmentWordingSamples())};\n`);
} finally {
  await server.close();
}
