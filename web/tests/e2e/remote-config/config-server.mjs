// A stand-in for the maker's configuration service on 127.0.0.1, for the
// end-to-end run. It signs its documents with a test-only key derived from a
// fixed seed, fails the first request with 503, answers 304 to the entity tag
// of its document, and logs every request. Writes the script prelude (port,
// public key, document) to the file named by its first argument.
//   node config-server.mjs PRELUDE.js REQUESTS.log

import * as ed from '@noble/ed25519';
import { sha256, sha512 } from '@noble/hashes/sha2.js';
import { appendFileSync, writeFileSync } from 'node:fs';
import http from 'node:http';

ed.hashes.sha512 ??= sha512;
const [preludeFile, requestLog] = process.argv.slice(2);

const b64u = (bytes) => Buffer.from(bytes).toString('base64url');
const secretKey = new Uint8Array(32).fill(42); // test-only
const publicKey = ed.getPublicKey(secretKey);
const kid = b64u(sha256(publicKey)).slice(0, 12);

const header = b64u(Buffer.from(JSON.stringify({ alg: 'EdDSA', kid, typ: 'config+v1' })));
const payload = b64u(
  Buffer.from(
    JSON.stringify({
      v: 1,
      serial: 5,
      issuedAt: '2026-12-01T00:00:00.000Z',
      flags: {
        flags: { colorways: true, gradients: false },
        messages: [],
        maintenance: { active: false, message: '' },
        minimumVersion: '1.0.3',
      },
      store: { featuredTemplateIds: [], showPlaceholders: false, newBadgeDays: 30 },
    }),
  ),
);
const signature = b64u(ed.sign(Buffer.from(`${header}.${payload}`), secretKey));
const document = `${header}.${payload}.${signature}`;
const ETAG = '"config-5"';

let seen = 0;
const server = http.createServer((req, res) => {
  seen++;
  const ifNoneMatch = req.headers['if-none-match'] ?? '-';
  let status;
  if (req.method !== 'GET' || req.url !== '/api/v1/config') status = 404;
  else if (seen === 1) status = 503;
  else if (ifNoneMatch === ETAG) status = 304;
  else status = 200;
  appendFileSync(requestLog, `${req.method} ${req.url} ${ifNoneMatch} ${status}\n`);
  if (status === 200) {
    res.writeHead(200, { 'content-type': 'application/json', etag: ETAG });
    res.end(JSON.stringify({ config: document }));
  } else {
    res.writeHead(status);
    res.end();
  }
});

server.listen(0, '127.0.0.1', () => {
  const test = { port: server.address().port, keys: { [kid]: b64u(publicKey) }, document };
  writeFileSync(preludeFile, `const CONFIG_TEST = ${JSON.stringify(test)};\n`);
});
process.on('SIGTERM', () => server.close(() => process.exit(0)));
