import { beforeEach, describe, expect, it } from 'vitest';
import { createShareClient } from '../../../src/share/client';
import { problemTextKey } from '../../../src/share/problems';
import type { ShareSnapshot } from '../../../src/share/snapshot';
import { created, id, note, pattern, progressAnswer, startLoopback, useLoopback, type Loopback } from './helpers/loopback';

const loopback = useLoopback();
let server: Loopback;
beforeEach(() => {
  server = loopback();
});

const snapshot = { v: 1, title: 'T', rows: [], grid: { cols: 1, rows: 1 } } as unknown as ShareSnapshot;
const client = () => createShareClient(server.api, () => 'secret-credential');

describe('a call', () => {
  it.each([
    [403, { code: 'sharing_off' }, 'off'],
    [403, { code: 'unauthorized' }, 'signIn'],
    [409, { code: 'cap' }, 'cap'],
    [413, { code: 'too_large' }, 'tooLarge'],
    [403, { code: 'suspended' }, 'suspended'],
    [404, { code: 'not_found' }, 'notFound'],
    [410, { code: 'link_unavailable' }, 'notFound'],
    [500, { code: 'rate_limited' }, 'rate'],
    [422, { code: 'bad_request' }, 'bad'],
    [401, {}, 'signIn'],
    [429, 'busy', 'rate'],
    [503, '', 'server'],
    [418, { code: '__proto__' }, 'bad'],
    [200, 'not json', 'server'],
    [200, { pattern: { id: 'x' }, changedRows: [] }, 'server'],
  ])('answered %i %j is the problem %s', async (status, body, kind) => {
    server.script.set('POST /api/v1/share/patterns', { status, body });
    const result = await client().put('chart_1', 'test', snapshot);
    expect(result).toMatchObject({ ok: false, problem: { kind } });
  });

  it('keeps the service message, cut to 300 characters', async () => {
    server.script.set('POST /api/v1/share/patterns', { status: 409, body: { code: 'cap', message: 'm'.repeat(400) } });
    const result = await client().put('chart_1', 'test', snapshot);
    expect(!result.ok && result.problem.message).toBe('m'.repeat(300));
  });

  it('sends the credential as a bearer and the body as JSON, and checks the answer', async () => {
    const p = pattern();
    server.script.set('POST /api/v1/share/patterns', { body: { pattern: p, changedRows: [2] } });
    const result = await client().put('chart_1', 'follow', snapshot);
    expect(result).toEqual({ ok: true, value: { pattern: p, changedRows: [2] } });
    expect(server.seen[0]).toMatchObject({ auth: 'Bearer secret-credential', body: { clientPatternId: 'chart_1', purpose: 'follow', snapshot } });
  });

  it('sends nothing without a credential and says a sign-in is needed', async () => {
    const result = await createShareClient(server.api, () => null).end(id());
    expect(result).toEqual({ ok: false, problem: { kind: 'signIn' } });
    expect(server.seen).toEqual([]);
    expect(problemTextKey({ kind: 'signIn' })).toBe('share.problem.signIn');
    expect(problemTextKey({ kind: 'rate' })).toBe('share.problem.generic');
  });

  it('is offline when no server answers', async () => {
    const gone = await startLoopback();
    await gone.close();
    const result = await createShareClient(gone.api, () => 'c').end(id());
    expect(result).toEqual({ ok: false, problem: { kind: 'offline' } });
  });
});

describe('request rules', () => {
  it.each([
    ['a client id of another form', (c: ReturnType<typeof client>) => c.put('a/b', 'test', snapshot)],
    ['an id that is not a UUID', (c: ReturnType<typeof client>) => c.notes('../notes', null)],
    ['a link id that is not a UUID', (c: ReturnType<typeof client>) => c.revoke('../../patterns/x/end')],
    ['a blank label', (c: ReturnType<typeof client>) => c.createLink(id(), { label: '   ' })],
    ['a label of 61 characters', (c: ReturnType<typeof client>) => c.createLink(id(), { label: 'x'.repeat(61) })],
    ['366 days', (c: ReturnType<typeof client>) => c.createLink(id(), { days: 366 })],
    ['a note update without a change', (c: ReturnType<typeof client>) => c.updateNote(id(), {})],
    ['a reply over 1,000 characters', (c: ReturnType<typeof client>) => c.updateNote(id(), { reply: 'r'.repeat(1001) })],
    ['a mark with stamp 0', (c: ReturnType<typeof client>) => c.pushProgress(id(), { marks: [[0, 0]] })],
    ['a mark past the last row', (c: ReturnType<typeof client>) => c.pushProgress(id(), { marks: [[20000, 5]] })],
    ['a current row without a time', (c: ReturnType<typeof client>) => c.pushProgress(id(), { marks: [], current: { index: 1, at: 0 } })],
  ])('refuses %s without sending', async (_name, run) => {
    const result = await run(client());
    expect(result).toEqual({ ok: false, problem: { kind: 'bad' } });
    expect(server.seen).toEqual([]);
  });

  it('writes each path with encoded segments and the since query', async () => {
    const p = id();
    const n = id();
    server.script.set(`GET /api/v1/share/patterns/${p}/notes`, { body: { notes: [note()], serverTime: '2026-12-17T06:00:00Z' } });
    server.script.set(`POST /api/v1/share/notes/${n}`, { body: { note: note({ id: n, status: 'resolved' }) } });
    server.script.set(`POST /api/v1/share/patterns/${p}/links`, { body: created() });
    server.script.set(`POST /api/v1/share/patterns/${p}/progress`, { body: progressAnswer() });
    const c = client();
    expect((await c.notes(p, '2026-12-17T05:00:00+01:00')).ok).toBe(true);
    expect((await c.updateNote(n, { status: 'resolved', reply: '  thanks ' })).ok).toBe(true);
    expect((await c.createLink(p, { label: ' Ann ', days: 3 })).ok).toBe(true);
    expect((await c.pushProgress(p, { marks: [[1, -5]], current: { index: null, at: 9 } })).ok).toBe(true);
    expect(server.seen.map((s) => [s.method, s.path, s.body])).toEqual([
      ['GET', `/api/v1/share/patterns/${p}/notes?since=2026-12-17T05%3A00%3A00%2B01%3A00`, null],
      ['POST', `/api/v1/share/notes/${n}`, { status: 'resolved', reply: 'thanks' }],
      ['POST', `/api/v1/share/patterns/${p}/links`, { label: 'Ann', days: 3 }],
      ['POST', `/api/v1/share/patterns/${p}/progress`, { marks: [[1, -5]], current: { index: null, at: 9 } }],
    ]);
  });
});

describe('answer checks', () => {
  it.each([
    ['a token of the wrong length', { ...created(), token: 'short' }],
    ['a link that is not a web link', { ...created(), url: 'javascript:alert(1)' }],
    ['a link id that is not a UUID', created({ id: '../x' })],
    ['a time over 40 characters', { ...created(), link: { ...created().link, createdAt: 'x'.repeat(41) } }],
  ])('refuses a new link with %s', async (_name, body) => {
    const p = id();
    server.script.set(`POST /api/v1/share/patterns/${p}/links`, { body });
    expect(await client().createLink(p)).toEqual({ ok: false, problem: { kind: 'server' } });
  });

  it.each([
    ['a version past the safe integers', { ...progressAnswer(), version: 2 ** 53 }],
    ['a mark stamped 0', progressAnswer({ marks: [[1, 0]] })],
    ['a unit of pages', progressAnswer({ unit: 'pages' })],
  ])('refuses progress with %s', async (_name, body) => {
    const p = id();
    server.script.set(`GET /api/v1/share/patterns/${p}/progress`, { body });
    expect(await client().progress(p)).toEqual({ ok: false, problem: { kind: 'server' } });
  });
});
