// A stand-in for the maker's web fonts service on 127.0.0.1, for the
// end-to-end run: the family list with an entity tag (304 when it is sent
// back), one family's regular file (the font named by the third argument) and
// licence, 404 for anything else; every request is logged. Writes the script
// prelude (its port) to the file named by its first argument.
//   node fonts-server.mjs PRELUDE.js REQUESTS.log FONT.ttf

import { appendFileSync, readFileSync, writeFileSync } from 'node:fs';
import http from 'node:http';

const [preludeFile, requestLog, fontFile] = process.argv.slice(2);
const ETAG = '"families-1"';
const FAMILIES = JSON.stringify({ families: [{ id: 'open-sans', family: 'Open Sans', license: 'OFL-1.1', subsets: ['latin'], weights: [400] }] });
const FILES = {
  '/api/v1/fonts/google/open-sans/latin-400-normal.ttf': fontFile ? readFileSync(fontFile) : null,
  '/api/v1/fonts/google/open-sans/LICENSE': Buffer.from('Fixture licence text'),
};

const server = http.createServer((req, res) => {
  const ifNoneMatch = req.headers['if-none-match'] ?? '-';
  let status = 404;
  if (req.method === 'GET' && req.url === '/api/v1/fonts/google') status = ifNoneMatch === ETAG ? 304 : 200;
  const file = req.method === 'GET' && Object.hasOwn(FILES, req.url) ? FILES[req.url] : null;
  if (file) status = 200;
  appendFileSync(requestLog, `${req.method} ${req.url} ${ifNoneMatch} ${req.headers['user-agent']} ${status}\n`);
  if (file) {
    res.writeHead(200, { 'content-type': 'application/octet-stream' });
    res.end(file);
  } else if (status === 200) {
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
