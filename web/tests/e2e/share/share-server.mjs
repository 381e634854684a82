// A stand-in for the maker's sharing service on 127.0.0.1, for the real-window
// run: patterns, links, notes and a followed chart's progress, where row 2 is
// marked done "on the phone" from the third progress request on. Logs what it
// saw (never the credential) and writes its port to the file named first.
//   node share-server.mjs PORT-FILE REQUESTS.log
import { appendFileSync, writeFileSync } from 'node:fs';
import http from 'node:http';

const [portFile, requestLog] = process.argv.slice(2);
const T = '2026-12-17T06:00:00.000Z';
let ids = 0;
const uuid = () => `00000000-0000-4000-8000-${String(++ids).padStart(12, '0')}`;
let progressAsked = 0;
const patterns = new Map();

function answer(method, path, body, bearer) {
  if (bearer !== 'Bearer test-credential') return [401, { code: 'unauthorized' }];
  if (method === 'POST' && path === '/api/v1/share/patterns') {
    const key = `${body.clientPatternId}|${body.purpose}`;
    const id = patterns.get(key) ?? uuid();
    patterns.set(key, id);
    return [200, { pattern: { id, purpose: body.purpose, clientPatternId: body.clientPatternId, title: body.snapshot.title, version: 1, status: 'active', openNotes: 0, updatedAt: T }, changedRows: [] }];
  }
  if (method === 'POST' && path.endsWith('/links')) {
    const id = uuid();
    return [200, {
      link: { id, purpose: 'test', label: body.label ?? null, expiresAt: '2027-06-01T00:00:00.000Z', revokedAt: null, firstUsedAt: null, lastUsedAt: null, createdAt: T },
      token: `qtl1_${'A'.repeat(31)}${id.slice(-12)}`,
      url: `https://example.test/t/${id}`,
    }];
  }
  if (method === 'GET' && /\/notes(\?|$)/.test(path)) return [200, { notes: [], serverTime: T }];
  if (path.endsWith('/progress')) {
    progressAsked++;
    // The follow start and the background sync each ask once at first; the phone marks row 2 before the next interval.
    const marks = progressAsked >= 3 ? [[1, Date.parse(T)]] : [];
    return [200, { progress: { unit: 'rows', total: 20, marks, current: null, currentAt: 0, rev: progressAsked }, version: 1 }];
  }
  if (method === 'GET' && /^\/api\/v1\/share\/patterns\/[0-9a-f-]+$/.test(path)) return [200, { pattern: null, links: [] }];
  return [404, { code: 'not_found' }];
}

const server = http.createServer((req, res) => {
  let text = '';
  req.on('data', (c) => (text += c));
  req.on('end', () => {
    let body = null;
    try {
      body = text ? JSON.parse(text) : null;
    } catch {
      body = null;
    }
    const [status, value] = answer(req.method, req.url, body, req.headers.authorization);
    const label = body && typeof body.label === 'string' ? ` ${body.label}` : '';
    appendFileSync(requestLog, `${req.method} ${req.url.replace(/[0-9a-f-]{36}/g, 'ID')}${label} ${status}\n`);
    res.writeHead(status, { 'content-type': 'application/json' });
    res.end(JSON.stringify(value));
  });
});
server.listen(0, '127.0.0.1', () => writeFileSync(portFile, String(server.address().port)));
process.on('SIGTERM', () => server.close(() => process.exit(0)));
