// A stand-in for the maker's store service on 127.0.0.1, for the end-to-end
// run: the stream endpoint answers the file of each download document it
// issued, "quick" at once and "slow" in small pieces over a few seconds.
// Writes the script prelude (the documents, sizes and SHA-256) to the file
// named by its first argument.
//   node store-server.mjs PRELUDE.js

import { createHash } from 'node:crypto';
import { writeFileSync } from 'node:fs';
import http from 'node:http';

const [preludeFile] = process.argv.slice(2);
const b64u = (text) => Buffer.from(text).toString('base64url');
const fileOf = (size, seed) => {
  const out = Buffer.alloc(size);
  for (let i = 0; i < size; i++) out[i] = (i * 31 + seed) & 0xff;
  return out;
};
const files = { quick: fileOf(3 * 1024 * 1024 + 17, 1), slow: fileOf(4 * 1024 * 1024, 2) };
const documents = {};

const server = http.createServer((req, res) => {
  let body = '';
  req.on('data', (chunk) => (body += chunk));
  req.on('end', () => {
    let which = null;
    try {
      which = Object.keys(documents).find((k) => documents[k] === JSON.parse(body).document) ?? null;
    } catch {}
    if (req.method !== 'POST' || req.url !== '/api/v2/store/stream' || !which) {
      res.writeHead(404);
      res.end();
      return;
    }
    const file = files[which];
    res.writeHead(200, { 'content-type': 'application/zip', 'content-length': file.length });
    if (which === 'quick') {
      res.end(file);
      return;
    }
    let sent = 0;
    const timer = setInterval(() => {
      if (res.destroyed) return clearInterval(timer);
      const piece = file.subarray(sent, sent + 65536);
      sent += piece.length;
      res.write(piece);
      if (sent >= file.length) {
        clearInterval(timer);
        res.end();
      }
    }, 50);
    res.on('close', () => clearInterval(timer));
  });
});

server.listen(0, '127.0.0.1', () => {
  const { port } = server.address();
  const url = `http://127.0.0.1:${port}/api/v2/store/stream`;
  const info = {};
  for (const [which, file] of Object.entries(files)) {
    const sha256 = createHash('sha256').update(file).digest('hex');
    const descriptor = {
      listingId: `e2e-${which}`, version: 1, shapeId: 'square', sizeId: 'large', role: 'native_pattern',
      url, byteCount: file.length, sha256, mediaType: 'application/zip', fileSchema: 1,
    };
    documents[which] = `${b64u('{"alg":"EdDSA"}')}.${b64u(JSON.stringify(descriptor))}.${b64u('unsigned')}`;
    info[which] = { document: documents[which], size: file.length, sha256 };
  }
  writeFileSync(preludeFile, `const STORE_TEST = ${JSON.stringify({ port, ...info })};\n`);
});
process.on('SIGTERM', () => server.close(() => process.exit(0)));
