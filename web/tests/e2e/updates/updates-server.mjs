// A stand-in for the maker's update service on 127.0.0.1, for the end-to-end
// run. A check that names an update channel is offered release 1.0.3, whose
// notes repeat the channel and the version asked from; a check without one
// is answered 204 (no update). Writes the script prelude (the port) to the
// file named by its first argument.
//   node updates-server.mjs PRELUDE.js

import { writeFileSync } from 'node:fs';
import http from 'node:http';

const [preludeFile] = process.argv.slice(2);
const route = /^\/api\/v1\/updates\/linux\/x86_64\/([^/?]+)$/;

const server = http.createServer((req, res) => {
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
      'linux-x86_64': { url: 'https://downloads.example/quillora-1.0.3.tar.gz', signature: 'c2lnbmF0dXJl' },
      'linux-aarch64': { url: 'https://downloads.example/quillora-1.0.3-arm.tar.gz', signature: 'b3RoZXI=' },
    },
  };
  res.writeHead(200, { 'content-type': 'application/json' });
  res.end(JSON.stringify(release));
});

server.listen(0, '127.0.0.1', () => {
  writeFileSync(preludeFile, `const UPDATES_TEST = ${JSON.stringify({ port: server.address().port })};\n`);
});
process.on('SIGTERM', () => server.close(() => process.exit(0)));
