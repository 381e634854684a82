// A stand-in for the maker's update service on 127.0.0.1, for the end-to-end
// run. A check that names an update channel is offered release 1.0.3, whose
// notes repeat the channel and the version asked from; a check without one
// is answered 204 (no update). The release's archive and its minisign
// signature are the files given (made by the layer with a throwaway key).
// Writes the script prelude (the port) to the file named by its first
// argument.
//   node updates-server.mjs PRELUDE.js ARCHIVE.tar.gz ARCHIVE.tar.gz.minisig

import { readFileSync, writeFileSync } from 'node:fs';
import http from 'node:http';

const [preludeFile, archiveFile, signatureFile] = process.argv.slice(2);
const archive = archiveFile ? readFileSync(archiveFile) : Buffer.alloc(0);
const signature = signatureFile ? readFileSync(signatureFile).toString('base64') : 'c2lnbmF0dXJl';
let port = 0;
const route = /^\/api\/v1\/updates\/linux\/x86_64\/([^/?]+)$/;

const server = http.createServer((req, res) => {
  if (req.url === '/archive.tar.gz') {
    res.writeHead(200, { 'content-type': 'application/octet-stream', 'content-length': archive.length });
    res.end(archive);
    return;
  }
  const asked = route.exec(req.url ?? '');
  const channel = req.headers['x-ql-update-channel'];
  if (req.method !== 'GET' || !asked || req.headers.accept !== 'application/json') {
    res.writeHead(404);
    res.end();
    return;
  }
  if (!channel) {
    res.writeHead(204);
    res.end();
    return;
  }
  const release = {
    version: 'v1.0.3',
    notes: `channel ${channel}, from ${decodeURIComponent(asked[1])}`,
    pub_date: '2026-01-02T03:04:05+01:00',
    platforms: {
      'linux-x86_64': { url: `http://127.0.0.1:${port}/archive.tar.gz`, signature },
      'linux-aarch64': { url: 'https://downloads.example/quillora-1.0.3-arm.tar.gz', signature: 'b3RoZXI=' },
    },
  };
  res.writeHead(200, { 'content-type': 'application/json' });
  res.end(JSON.stringify(release));
});

server.listen(0, '127.0.0.1', () => {
  port = server.address().port;
  writeFileSync(preludeFile, `const UPDATES_TEST = ${JSON.stringify({ port, archiveSize: archive.length })};\n`);
});
process.on('SIGTERM', () => server.close(() => process.exit(0)));
