// A stand-in for the sharing service on a loopback port: scripted answers per
// "METHOD path", every request it saw, and an api client that reaches it the
// way the native relay would (the bearer in a header, the body as text).
import { createServer, type IncomingMessage, type Server } from 'node:http';
import { afterAll, beforeAll, beforeEach } from 'vitest';
import type { AddressInfo } from 'node:net';
import type { ApiRequest, ApiResponse } from '../../../../src/services/api';

export interface Seen {
  method: string;
  path: string;
  auth: string | null;
  body: unknown;
}

export type Answer = { status?: number; body: unknown | string } | ((seen: Seen) => { status?: number; body: unknown | string });

export interface Loopback {
  seen: Seen[];
  /** Answers for "METHOD /path"; a list is used up one by one, its last answer repeating. */
  script: Map<string, Answer | Answer[]>;
  api: { request(request: ApiRequest): Promise<ApiResponse> };
  close(): Promise<void>;
}

function readBody(req: IncomingMessage): Promise<string> {
  return new Promise((resolve) => {
    const parts: Buffer[] = [];
    req.on('data', (b: Buffer) => parts.push(b));
    req.on('end', () => resolve(Buffer.concat(parts).toString('utf8')));
  });
}

export async function startLoopback(): Promise<Loopback> {
  const seen: Seen[] = [];
  const script = new Map<string, Answer | Answer[]>();
  const server: Server = createServer(async (req, res) => {
    const raw = await readBody(req);
    let body: unknown = null;
    try {
      body = raw === '' ? null : JSON.parse(raw);
    } catch {
      body = raw;
    }
    const entry: Seen = { method: req.method ?? '', path: req.url ?? '', auth: (req.headers.authorization as string | undefined) ?? null, body };
    seen.push(entry);
    const key = `${entry.method} ${entry.path.split('?')[0]}`;
    let answer = script.get(key);
    if (Array.isArray(answer)) answer = answer.length > 1 ? answer.shift() : answer[0];
    const given = answer === undefined ? { status: 404, body: { code: 'not_found' } } : typeof answer === 'function' ? answer(entry) : answer;
    res.writeHead(given.status ?? 200, { 'content-type': 'application/json' });
    res.end(typeof given.body === 'string' ? given.body : JSON.stringify(given.body));
  });
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  const port = (server.address() as AddressInfo).port;
  return {
    seen,
    script,
    api: {
      async request(request) {
        const res = await fetch(`http://127.0.0.1:${port}${request.path}`, {
          method: request.method,
          headers: request.bearer ? { authorization: `Bearer ${request.bearer}` } : {},
          body: request.body ?? undefined,
        });
        return { status: res.status, body: await res.text(), etag: null, retryAfter: null };
      },
    },
    close: () => new Promise<void>((resolve) => server.close(() => resolve())),
  };
}

let counter = 0;
/** A fresh UUID-shaped id. */
export const id = (): string => `00000000-0000-4000-8000-${String(++counter).padStart(12, '0')}`;

export const T = '2026-12-17T06:00:00.000Z';

export const pattern = (over: Record<string, unknown> = {}) => ({
  id: id(),
  purpose: 'test',
  clientPatternId: 'chart_1',
  title: 'Tulips',
  version: 1,
  status: 'active',
  openNotes: 0,
  updatedAt: T,
  ...over,
});

export const link = (over: Record<string, unknown> = {}) => ({
  id: id(),
  purpose: 'test',
  label: 'Ann',
  expiresAt: '2027-02-01T00:00:00.000Z',
  revokedAt: null,
  firstUsedAt: null,
  lastUsedAt: null,
  createdAt: T,
  ...over,
});

export const token = (): string => `qtl1_${'A'.repeat(40)}${String(counter).padStart(3, '0')}`;

export const created = (over: Record<string, unknown> = {}) => {
  const l = link(over);
  return { link: l, token: token(), url: `https://example.test/t/${l.id}` };
};

export const note = (over: Record<string, unknown> = {}) => ({
  id: id(),
  linkId: null,
  linkLabel: 'Ann',
  version: 1,
  rowIndex: 0,
  rowN: 1,
  rowHash: null,
  cell: null,
  kind: 'typo',
  body: 'Typo here',
  testerName: null,
  status: 'open',
  replies: [],
  createdAt: T,
  updatedAt: T,
  ...over,
});

export const progressAnswer = (over: Record<string, unknown> = {}, version = 1) => ({
  progress: { unit: 'rows', total: 4, marks: [], current: null, currentAt: 0, rev: 1, ...over },
  version,
});

/** One stand-in for a test file, its script and log emptied before each test. */
export function useLoopback(): () => Loopback {
  let server: Loopback | null = null;
  beforeAll(async () => {
    server = await startLoopback();
  });
  afterAll(() => server?.close());
  beforeEach(() => {
    server!.seen.length = 0;
    server!.script.clear();
  });
  return () => server!;
}
