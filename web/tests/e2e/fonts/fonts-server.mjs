// A stand-in for the maker's web fonts service on 127.0.0.1, for the
// end-to-end run: the family list and a signed catalogue, each with an entity
// tag (304 when it is sent back); one family's regular file (the font named by
// the third argument) and licence under the list's paths and by their git blob
// hashes; 404 for anything else; every request is logged. The catalogue is
// signed here with a key made from a fixed test seed. Writes the script
// prelude (its port, the list and the test key) to the file named by its
// first argument.
//   node fonts-server.mjs PRELUDE.js REQUESTS.log FONT.ttf

import { createHash, createPrivateKey, createPublicKey, sign } from 'node:crypto';
import { appendFileSync, readFileSync, writeFileSync } from 'node:fs';
import http from 'node:http';

const [preludeFile, requestLog, fontFile] = process.argv.slice(2);
const ETAG = '"families-1"';
const CATALOGUE_ETAG = '"catalogue-1"';
const FAMILIES = JSON.stringify({ families: [{ id: 'open-sans', family: 'Open Sans', license: 'OFL-1.1', subsets: ['latin'], weights: [400] }] });
const font = fontFile ? readFileSync(fontFile) : Buffer.alloc(0);
const licence = Buffer.from('Fixture licence text');
const blobSha1 = (bytes) => createHash('sha1').update(`blob ${bytes.length}\0`).update(bytes).digest('hex');

// Ed25519 from a fixed seed: the PKCS #8 wrapping of a raw 32-byte private key.
const privateKey = createPrivateKey({
  key: Buffer.concat([Buffer.from('302e020100300506032b657004220420', 'hex'), Buffer.alloc(32, 11)]),
  format: 'der',
  type: 'pkcs8',
});
const publicRaw = createPublicKey(privateKey).export({ format: 'der', type: 'spki' }).subarray(-32);
const kid = createHash('sha256').update(publicRaw).digest('base64url').slice(0, 12);
const segment = (value) => Buffer.from(JSON.stringify(value)).toString('base64url');
const signingInput = `${segment({ alg: 'EdDSA', kid, typ: 'fonts+v1' })}.${segment({
  v: 1,
  serial: 1,
  issuedAt: '2026-12-01T00:00:00Z',
  source: { repo: 'google/fonts', commit: 'f'.repeat(40) },
  blocked: [],
  families: [
    {
      id: 'fixturefamily',
      name: 'Fixture Family',
      designer: 'Quillora tests',
      license: 'OFL-1.1',
      categories: ['SANS_SERIF'],
      subsets: ['latin'],
      axes: [],
      styles: [{ style: 'normal', weight: 400, file: 'Fixture-Regular.ttf' }],
      files: [
        { name: 'Fixture-Regular.ttf', gitBlobSha1: blobSha1(font), bytes: font.length },
        { name: 'OFL.txt', gitBlobSha1: blobSha1(licence), bytes: licence.length },
      ],
      licenseFile: 'OFL.txt',
    },
  ],
})}`;
const CATALOGUE = JSON.stringify({
  catalogue: `${signingInput}.${sign(null, Buffer.from(signingInput), privateKey).toString('base64url')}`,
});

const FILES = {
  '/api/v1/fonts/google/open-sans/latin-400-normal.ttf': font,
  '/api/v1/fonts/google/open-sans/LICENSE': licence,
  [`/api/v1/fonts/files/${blobSha1(font)}`]: font,
  [`/api/v1/fonts/files/${blobSha1(licence)}`]: licence,
};
const DOCUMENTS = {
  '/api/v1/fonts/google': { etag: ETAG, body: FAMILIES },
  '/api/v1/fonts/catalogue': { etag: CATALOGUE_ETAG, body: CATALOGUE },
};

const server = http.createServer((req, res) => {
  const ifNoneMatch = req.headers['if-none-match'] ?? '-';
  const document = req.method === 'GET' && Object.hasOwn(DOCUMENTS, req.url) ? DOCUMENTS[req.url] : null;
  const file = req.method === 'GET' && Object.hasOwn(FILES, req.url) ? FILES[req.url] : null;
  const status = document ? (ifNoneMatch === document.etag ? 304 : 200) : file ? 200 : 404;
  appendFileSync(requestLog, `${req.method} ${req.url} ${ifNoneMatch} ${req.headers['user-agent']} ${status}\n`);
  if (file) {
    res.writeHead(200, { 'content-type': 'application/octet-stream' });
    res.end(file);
  } else if (document) {
    res.writeHead(status, status === 200 ? { 'content-type': 'application/json', etag: document.etag } : { etag: document.etag });
    res.end(status === 200 ? document.body : undefined);
  } else {
    res.writeHead(status);
    res.end();
  }
});

server.listen(0, '127.0.0.1', () => {
  const { port } = server.address();
  const keys = { [kid]: publicRaw.toString('base64url') };
  writeFileSync(preludeFile, `const FONTS_TEST = ${JSON.stringify({ port, families: FAMILIES, keys, fontBytes: font.length })};\n`);
});
process.on('SIGTERM', () => server.close(() => process.exit(0)));
