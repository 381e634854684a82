// A stand-in for the maker's web fonts service on 127.0.0.1, for the
// end-to-end run: the family list with an entity tag (304 when it is sent
// back), 404 for anything else; every request is logged. Writes the script
// prelude (its port) to the file named by its first argument.
//   node fonts-server.mjs PRELUDE.js REQUESTS.log

import { appendFileSync, writeFileSync } from 'node:fs';
import http from 'node:http';

const [preludeFile, requestLog] = process.argv.slice(2);
const ETAG = '"families-1"';
const FAMILIES = JSON.stringify([{ family: 'Open Sans', id: 'open-sans' }]);

const server = http.createServer((req, res) => {
  const ifNoneMatch = req.headers['if-none-match'] ?? '-';
  let status = 404;
  if (req.method === 'GET' && req.url === '/api/v1/fonts/google') status = ifNoneMatch === ETAG ? 304 : 200;
  appendFileSync(requestLog, `${req.method} ${req.url} ${ifNoneMatch} ${req.headers['user-agent']} ${status}\n`);
  if (status === 200) {
    res.writeHead(200, { 'content-type': 'application/json', etag: ETAG });
    res.end(FAMILIES);
  } else {
    res.writeHead(status, status === 304 ? { etag: ETAG } : {});
    res.end();
  }
});

server.listen(0, '127.0.0.1', () => {
  const { port } = server.address();
  writeFileSync(preludeFile, `const FONTS_TEST = ${JSON.stringify({ port, families: FAMILIES })};\n`);
});
process.on('SIGTERM', () => server.close(() => process.exit(0)));
