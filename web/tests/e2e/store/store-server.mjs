// A stand-in for the maker's store service on 127.0.0.1, for the end-to-end
// run: the stream endpoint answers the file of each download document it
// issued, "quick" at once and "slow" in small pieces over a few seconds; the
// downloads endpoint issues signed download documents (a test key made from
// a fixed seed) for a chart file and a PDF pattern; the catalogue and
// listing endpoints answer a signed catalogue of that pattern and a blank
// size template, and each listing's signed detail. Writes the script
// prelude (the documents, sizes, SHA-256 and the test key) to the file named
// by its first argument, and each request to the log named by its second.
//   node store-server.mjs PRELUDE.js [REQUESTS.log]

import { createHash, createPrivateKey, createPublicKey, sign } from 'node:crypto';
import { appendFileSync, readFileSync, writeFileSync } from 'node:fs';
import http from 'node:http';
import { PDFDocument, rgb } from 'pdf-lib';

const [preludeFile, requestLog] = process.argv.slice(2);
const b64u = (text) => Buffer.from(text).toString('base64url');

// Ed25519 from a fixed seed: the PKCS #8 wrapping of a raw 32-byte private key.
const privateKey = createPrivateKey({
  key: Buffer.concat([Buffer.from('302e020100300506032b657004220420', 'hex'), Buffer.alloc(32, 13)]),
  format: 'der',
  type: 'pkcs8',
});
const publicRaw = createPublicKey(privateKey).export({ format: 'der', type: 'spki' }).subarray(-32);
const kid = createHash('sha256').update(publicRaw).digest('base64url').slice(0, 12);
const signed = (payload, typ) => {
  const input = `${b64u(JSON.stringify({ alg: 'EdDSA', kid, typ }))}.${b64u(JSON.stringify(payload))}`;
  return `${input}.${sign(null, Buffer.from(input), privateKey).toString('base64url')}`;
};

async function pdfPattern() {
  const doc = await PDFDocument.create();
  const page = doc.addPage([300, 300]);
  for (let i = 0; i < 10; i++) page.drawRectangle({ x: 20 + i * 20, y: 20, width: 18, height: 18, color: rgb(0.5, 0.2, 0.4) });
  return Buffer.from(await doc.save());
}

// The store's own files, by listing and role.
const storeFiles = {
  native_pattern: { bytes: readFileSync(new URL('./rose.quillora', import.meta.url)), mediaType: 'application/zip' },
  pdf: { bytes: await pdfPattern(), mediaType: 'application/pdf' },
};
const fileOf = (size, seed) => {
  const out = Buffer.alloc(size);
  for (let i = 0; i < size; i++) out[i] = (i * 31 + seed) & 0xff;
  return out;
};
const files = { quick: fileOf(3 * 1024 * 1024 + 17, 1), slow: fileOf(4 * 1024 * 1024, 2) };
const documents = {};
const mediaTypes = {};
let streamUrl = '';

// A download document for the asked store file, when the store has it.
function issue(body, res) {
  let ref = null;
  try {
    ref = JSON.parse(body);
  } catch {}
  const file = ref && ref.listingId === 'e2e-rose' && ref.version === 1 ? storeFiles[ref.role] : undefined;
  if (!file || ref.shapeId !== 'square' || ref.sizeId !== 'large') {
    res.writeHead(404, { 'content-type': 'application/json' });
    res.end('{"code":"unavailable"}');
    return;
  }
  const descriptor = {
    listingId: ref.listingId, version: 1, shapeId: 'square', sizeId: 'large', role: ref.role,
    url: streamUrl, byteCount: file.bytes.length, sha256: createHash('sha256').update(file.bytes).digest('hex'),
    mediaType: file.mediaType, fileSchema: 1,
  };
  const document = signed(descriptor, 'store-download+v2');
  const which = `issued-${ref.role}`;
  documents[which] = document;
  files[which] = file.bytes;
  mediaTypes[which] = file.mediaType;
  res.writeHead(200, { 'content-type': 'application/json' });
  res.end(JSON.stringify({ document }));
}

// The signed catalogue the store pages browse: the pattern above and a blank size template.
const listingBase = {
  category: 'blanket', provenance: 'first_party', version: 1, contentSchema: 1, saleState: 'available', downloadState: 'available',
  requirements: { minAppVersion: '0.0.1', capabilities: [], platforms: ['linux'] },
};
const listings = [
  { ...listingBase, id: 'e2e-rose', kind: 'pattern_file', name: 'Rose blanket', tags: ['flowers'],
    sizes: [{ id: 'large', shapeId: 'square', label: 'Large', state: 'ready', unit: 'in', cols: 30, rows: 30 }] },
  { ...listingBase, id: 'e2e-blanket', kind: 'size_template', name: 'Plain blanket', stitches: ['sc'],
    sizes: [{ id: 'crib', shapeId: 'flat', label: 'Crib', state: 'ready', unit: 'in', cols: 30, rows: 40 }] },
];
const REVISION = 'd'.repeat(64);
const catalogueDocument = signed({
  v: 2, revision: REVISION, issuedAt: '2026-12-01T10:00:00Z', publishedAt: '2026-12-01T09:00:00Z', complete: true,
  sections: [{ id: 'new', name: 'New', listingIds: listings.map((l) => l.id) }], families: [], listings,
}, 'store-catalogue+v2');

function storePage(url, res) {
  const path = url.split('?')[0];
  let document = null;
  if (path === '/api/v2/store/catalogue') document = catalogueDocument;
  else if (path.startsWith('/api/v2/store/listings/')) {
    const listing = listings.find((l) => l.id === decodeURIComponent(path.slice('/api/v2/store/listings/'.length)));
    if (listing) document = signed({ v: 2, revision: REVISION, issuedAt: '2026-12-01T10:00:00Z', listing }, 'store-detail+v2');
  }
  res.writeHead(document ? 200 : 404, { 'content-type': 'application/json' });
  res.end(document ? JSON.stringify({ document }) : '{"code":"not_found"}');
}

const server = http.createServer((req, res) => {
  let body = '';
  req.on('data', (chunk) => (body += chunk));
  req.on('end', () => {
    let which = null;
    try {
      which = Object.keys(documents).find((k) => documents[k] === JSON.parse(body).document) ?? null;
    } catch {}
    if (requestLog) appendFileSync(requestLog, `${req.method} ${req.url}\n`);
    if (req.method === 'GET' && /^\/api\/v2\/store\/(catalogue|listings\/)/.test(req.url)) {
      storePage(req.url, res);
      return;
    }
    if (req.method === 'POST' && req.url === '/api/v2/store/downloads') {
      issue(body, res);
      return;
    }
    if (req.method !== 'POST' || req.url !== '/api/v2/store/stream' || !which) {
      res.writeHead(404);
      res.end();
      return;
    }
    const file = files[which];
    res.writeHead(200, { 'content-type': mediaTypes[which] ?? 'application/zip', 'content-length': file.length });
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
  streamUrl = url;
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
  const keys = { [kid]: publicRaw.toString('base64url') };
  writeFileSync(preludeFile, `const STORE_TEST = ${JSON.stringify({ port, keys, ...info })};\n`);
});
process.on('SIGTERM', () => server.close(() => process.exit(0)));
