// The outbox against a stand-in of the support service on 127.0.0.1, reached
// through the page's api service and a relay that, like the native one, turns
// a connection failure into an "offline" failure.
import http from 'node:http';
import type { AddressInfo } from 'node:net';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { BUILT_IN_LIMITS, Outbox, OUTBOX_FOLDER, OUTBOX_REFUSED_FOLDER, sendReport, type OutboxEvents, type ReportLimits, type ReportRequest } from '../../../src/report';
import { createApiService } from '../../../src/services/api';
import { createMemoryStorage } from '../../../src/services/fake/memoryStorage';
import type { Transport } from '../../../src/services/transport';

type Answer = { status: number; body: unknown } | 'hang';
let answers: Answer[] = [];
const received: { path: string; body: ReportRequest }[] = [];
let release: (() => void) | null = null;
let server: http.Server;
let base = '';

beforeAll(async () => {
  server = http.createServer((req, res) => {
    let text = '';
    req.on('data', (c) => (text += c));
    req.on('end', () => {
      received.push({ path: req.url ?? '', body: JSON.parse(text) });
      const next = answers.shift() ?? { status: 500, body: {} };
      const reply = (a: { status: number; body: unknown }) => {
        res.writeHead(a.status, { 'content-type': 'application/json' });
        res.end(JSON.stringify(a.body));
      };
      if (next === 'hang') release = () => reply({ status: 200, body: { ok: true } });
      else reply(next);
    });
  });
  await new Promise<void>((r) => server.listen(0, '127.0.0.1', r));
  base = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
});
afterAll(() => new Promise<void>((r) => server.close(() => r())));

/** The relay: POSTs to the service, answers status and body, or fails "offline" when nothing answers. */
function relay(to: () => string, failKind = 'offline'): Transport {
  return {
    async invoke(_name, args) {
      const request = (args as { request: { method: string; path: string; body: string } }).request;
      try {
        const r = await fetch(`${to()}${request.path}`, { method: request.method, body: request.body, headers: { 'content-type': 'application/json' } });
        return { status: r.status, body: await r.text(), etag: null, retryAfter: null };
      } catch {
        throw { kind: failKind, message: 'the web service could not be reached' };
      }
    },
  } as Transport;
}

const request = (description: string): ReportRequest => ({
  kind: 'problem', type: 'bug', title: null, description, email: 'ada@example.org', appVersion: '1.0.2', os: 'linux',
  osVersion: null, arch: null, locale: 'en', log: null, chart: null, screenshot: null,
});

function makeOutbox(options: { to?: () => string; failKind?: string; usable?: () => boolean; limits?: Partial<ReportLimits> } = {}) {
  const storage = createMemoryStorage();
  const api = createApiService(relay(options.to ?? (() => base), options.failKind));
  const notes: string[] = [];
  const logs: string[] = [];
  let n = 0;
  let clock = Date.UTC(2026, 11, 16);
  const outbox = new Outbox({
    storage,
    send: (r) => sendReport(api, r),
    limits: () => ({ ...BUILT_IN_LIMITS, retentionDays: 90, ...options.limits, usable: options.usable?.() ?? true }),
    randomId: () => `0000000${++n}-aaaa-4bbb-8ccc-dddddddddddd`,
    now: () => (clock += 1000),
    log: { info: (e) => logs.push(e), warn: (e) => logs.push(e) },
    notify: (key, vars) => notes.push(vars ? `${key} ${vars.ref}` : key),
  });
  const files = () => storage.list('local', OUTBOX_FOLDER);
  return { outbox, storage, notes, logs, files };
}

describe('outbox', () => {
  it('sends oldest first, keeps the ticket, and stops at a busy service keeping the rest', async () => {
    const { outbox, notes, files } = makeOutbox();
    await outbox.enqueue(request('first'));
    await outbox.enqueue(request('second'));
    await outbox.enqueue(request('third'));
    answers = [{ status: 201, body: { ok: true, ticket: 'QL-1042' } }, { status: 429, body: {} }];
    received.length = 0;
    await outbox.flush();
    expect(received.map((r) => [r.path, r.body.description])).toEqual([['/api/v1/support/reports', 'first'], ['/api/v1/support/reports', 'second']]);
    expect(notes).toEqual(['report.queue.sentRef QL-1042']);
    expect(outbox.list().map((e) => e.kind)).toEqual(['problem', 'problem']);
    expect(await files()).toHaveLength(2);

    answers = [{ status: 503, body: {} }];
    await outbox.flush();
    expect(outbox.list()).toHaveLength(2);
  });

  it.each([
    ['a 400 naming the e-mail', { status: 400, body: { issues: [{ field: 'email' }] } }, 0],
    ['a 413', { status: 413, body: {} }, 0],
    ['a 404', { status: 404, body: {} }, 0],
    ['a 429', { status: 429, body: {} }, 1],
    ['a 500', { status: 500, body: {} }, 1],
    ['"reports_off"', { status: 503, body: { code: 'reports_off' } }, 1],
    ['"reports_off" with a 403', { status: 403, body: { code: 'reports_off' } }, 1],
    ['a 200 without ok', { status: 200, body: { ok: 'yes' } }, 0],
    ['a 204 with no body', { status: 204, body: '' }, 0],
  ])('after %s: %i left waiting', async (_name, answer, left) => {
    const { outbox, notes, files } = makeOutbox();
    await outbox.enqueue(request('x'));
    answers = [answer];
    await outbox.flush();
    expect(await files()).toHaveLength(left);
    expect(notes).toEqual(left ? [] : [answer.status < 300 ? 'report.queue.sent' : 'report.queue.dropped']);
  });

  it('a report the service took without saying "ok" is not sent again, and the next one goes', async () => {
    const { outbox, files } = makeOutbox();
    await outbox.enqueue(request('first'));
    await outbox.enqueue(request('second'));
    answers = [{ status: 202, body: {} }, { status: 200, body: { ok: true } }];
    received.length = 0;
    await outbox.flush();
    await outbox.flush();
    expect(received.map((r) => r.body.description)).toEqual(['first', 'second']);
    expect(await files()).toEqual([]);
  });

  it('sets aside, unsent, a stored request that is not one it would send', async () => {
    const big = 'é'.repeat(40_000);
    const planted: [string, Partial<Record<keyof ReportRequest, unknown>> | ((r: ReportRequest) => unknown)][] = [
      ['a log over the limit', { log: big }],
      ['a log while logs are not accepted', { log: 'x' }],
      ['an e-mail the rule refuses', { email: 'a@b..c' }],
      ['an e-mail with a direction mark', { email: 'ada@\u202Eexample.org' }],
      ['an unknown kind', { kind: 'spam' }],
      ['a crash that is not a bug', { kind: 'crash', type: 'idea' }],
      ['a control character in the title', { title: 'a\u0007b' }],
      ['a description over the limit', { description: 'x'.repeat(5_001) }],
      ['an extra field', (r) => ({ ...r, url: 'https://elsewhere.example' })],
      ['a missing field', (r) => { const { arch: _, ...rest } = r; return rest; }],
      ['a chart that is not base64', { chart: { fileName: 'a.quillora', base64: 'not base64!', includesPictures: false } }],
      ['a chart named with a path', { chart: { fileName: '../a.quillora', base64: 'AAAA', includesPictures: false } }],
      ['a screenshot under another name', { screenshot: { fileName: 'x.png', base64: 'AAAA' } }],
      ['an osVersion with symbols', { osVersion: '<script>' }],
    ];
    for (const [name, change] of planted) {
      const { outbox, storage, files, logs } = makeOutbox({ limits: { maxLogBytes: name.includes('not accepted') ? 0 : 65_536 } });
      const id = await outbox.enqueue(request('x'));
      const path = `${OUTBOX_FOLDER}/${id}.json`;
      const stored = JSON.parse((await storage.readText('local', path))!);
      stored.request = typeof change === 'function' ? change(stored.request) : { ...stored.request, ...change };
      const text = JSON.stringify(stored);
      await storage.writeText('local', path, text);
      received.length = 0;
      await outbox.flush();
      expect([name, received.length, await files(), outbox.list()]).toEqual([name, 0, [], []]);
      const aside = await storage.list('local', OUTBOX_REFUSED_FOLDER);
      expect([name, aside.length]).toEqual([name, 1]);
      expect(await storage.readText('local', `${OUTBOX_REFUSED_FOLDER}/${aside[0]}`)).toBe(text);
      expect(logs).toContain('report.queue.setAside');
    }
  });

  it('sends a full request with its log, chart and screenshot as it was queued', async () => {
    const { outbox, files } = makeOutbox();
    const full: ReportRequest = {
      ...request('with everything'), kind: 'crash', title: 'It stopped', osVersion: '12 (bookworm)', arch: 'x86-64', locale: 'en-GB',
      log: 'line one\nline two', chart: { fileName: 'Rug.quillora', base64: 'UEsDBA==', includesPictures: true },
      screenshot: { fileName: 'window.png', base64: 'iVBORw==' },
    };
    await outbox.enqueue(full);
    answers = [{ status: 200, body: { ok: true } }];
    received.length = 0;
    await outbox.flush();
    expect(received.map((r) => r.body)).toEqual([full]);
    expect(await files()).toEqual([]);
  });

  it('keeps reports when the service cannot be reached at all, offline or otherwise', async () => {
    for (const failKind of ['offline', 'failed']) {
      const { outbox, notes, files } = makeOutbox({ to: () => 'http://127.0.0.1:1', failKind });
      await outbox.enqueue(request('x'));
      await outbox.flush();
      expect(await files()).toHaveLength(1);
      expect(notes).toEqual([]);
    }
  });

  it('sends nothing while the service is off, and sends on the next "online" event', async () => {
    let usable = false;
    const { outbox, files } = makeOutbox({ usable: () => usable });
    await outbox.enqueue(request('later'));
    const listeners = new Map<string, () => void>();
    const events: OutboxEvents = { on: (e, l) => (listeners.set(e, l), () => listeners.delete(e)), every: () => () => undefined };
    received.length = 0;
    const stop = outbox.start(events);
    await outbox.flush();
    expect(received).toEqual([]);
    usable = true;
    answers = [{ status: 200, body: { ok: true } }];
    listeners.get('online')!();
    await outbox.flush();
    expect(received.map((r) => r.body.description)).toEqual(['later']);
    expect(await files()).toEqual([]);
    stop();
    expect(listeners.size).toBe(0);
  });

  it('at load deletes what is not named as an entry and sets aside entries that do not read back', async () => {
    const { outbox, storage, files } = makeOutbox();
    const id = await outbox.enqueue(request('kept'));
    const good = (await storage.readText('local', `${OUTBOX_FOLDER}/${id}.json`))!;
    await storage.writeText('local', `${OUTBOX_FOLDER}/ABCDEF12-aaaa.json`, good.replace(id, 'ABCDEF12-aaaa'));
    await storage.writeText('local', `${OUTBOX_FOLDER}/short.json`, '{}');
    await storage.writeText('local', `${OUTBOX_FOLDER}/abcdef12-other.json`, good);
    await storage.writeText('local', `${OUTBOX_FOLDER}/abcdef12-v2.json`, JSON.stringify({ ...JSON.parse(good), v: 2, id: 'abcdef12-v2' }));
    await storage.writeText('local', `${OUTBOX_FOLDER}/abcdef12-proto.json`, '{"__proto__":{"v":1},"id":"abcdef12-proto"}');
    await storage.writeText('local', `${OUTBOX_FOLDER}/notes.txt`, 'x');
    await outbox.load();
    expect(await files()).toEqual([`${id}.json`]);
    expect(outbox.list().map((e) => e.id)).toEqual([id]);
    const aside = await storage.list('local', OUTBOX_REFUSED_FOLDER);
    expect(aside.map((name) => name.replace(/^\d+-/, '')).sort()).toEqual(['abcdef12-other.json', 'abcdef12-proto.json', 'abcdef12-v2.json']);
  });

  it('a cancel during the send waits for it: too late once it went; a waiting one is deleted', async () => {
    const { outbox, notes, files } = makeOutbox();
    const sending = await outbox.enqueue(request('one'));
    const waiting = await outbox.enqueue(request('two'));
    answers = ['hang'];
    received.length = 0;
    const flushed = outbox.flush();
    expect(outbox.flush()).toBe(flushed);
    while (!release) await new Promise((r) => setTimeout(r, 5));
    const cancelOne = outbox.cancel(sending);
    const cancelTwo = outbox.cancel(waiting);
    release!();
    release = null;
    expect(await cancelOne).toBe('sent');
    expect(await cancelTwo).toBe('cancelled');
    await flushed;
    expect(received.map((r) => r.body.description)).toEqual(['one']);
    expect(notes.sort()).toEqual(['report.queue.cancelled', 'report.queue.tooLate']);
    expect(await files()).toEqual([]);
  });
});
