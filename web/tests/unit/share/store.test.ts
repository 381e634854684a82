import { beforeEach, describe, expect, it } from 'vitest';
import type { ProgressRecord, SubjectKind } from '../../../src/progress';
import { createShareClient } from '../../../src/share/client';
import { ShareStore, type ShareConfig, type ShareProgressStore } from '../../../src/share/store';
import type { ShareSnapshot } from '../../../src/share/snapshot';
import { MemoryStorage } from '../helpers/memory-storage';
import { created, id, note, pattern, progressAnswer, useLoopback, T, type Loopback } from './helpers/loopback';

const loopback = useLoopback();
let server: Loopback;
beforeEach(() => {
  server = loopback();
});

const NOW = Date.parse('2026-12-17T06:00:00Z');
const config: ShareConfig = { enabled: true, testerLinks: true, phoneFollow: true, maxLinksPerPattern: 30, testerLinkDays: { default: 60, max: 180 }, syncSeconds: 30 };
const snapshot = (rows = 0): ShareSnapshot =>
  ({
    v: 1,
    title: 'Tulips',
    unit: 'rows',
    grid: { cols: 4, rows: 4 },
    rows: Array.from({ length: rows }, (_, i) => ({ n: i + 1, text: `sc ${i}`, total: 4 })),
  }) as unknown as ShareSnapshot;

class Progress implements ShareProgressStore {
  records = new Map<string, ProgressRecord>();
  puts = 0;
  get(key: string) {
    return this.records.get(key) ?? null;
  }
  put(_kind: SubjectKind, key: string, _name: string, record: ProgressRecord) {
    this.puts++;
    this.records.set(key, record);
    return true;
  }
}

interface Logged {
  level: string;
  event: string;
  fields: unknown;
}

function makeStore(storage = new MemoryStorage(), progress = new Progress()) {
  const logged: Logged[] = [];
  const log = {
    info: (event: string, fields?: unknown) => void logged.push({ level: 'info', event, fields }),
    warn: (event: string, fields?: unknown) => void logged.push({ level: 'warn', event, fields }),
    error: (event: string, fields?: unknown) => void logged.push({ level: 'error', event, fields }),
  };
  const store = new ShareStore({
    client: createShareClient(server.api, () => 'cred'),
    storage,
    log,
    config: () => config,
    progress,
    now: () => NOW,
  });
  return { store, storage, progress, logged };
}

const stored = (storage: MemoryStorage) => JSON.parse(storage.files.get('local:shares.json') ?? '{}');
const paths = () => server.seen.map((s) => `${s.method} ${s.path}`);

describe('starting a test', () => {
  it('stores the pattern, its links and row hashes, and logs no link secret', async () => {
    const p = pattern();
    const a = created({ label: 'Ann' });
    const b = created({ label: 'Bo' });
    server.script.set('POST /api/v1/share/patterns', { body: { pattern: p, changedRows: [] } });
    server.script.set(`POST /api/v1/share/patterns/${p.id}/links`, [{ body: a }, { body: b }]);
    const { store, storage, logged } = makeStore();
    const result = await store.startTest('chart_1', snapshot(2), ['Ann', 'Bo'], 7);
    expect(result.ok).toBe(true);
    await store.flush();
    const test = stored(storage).chart_1.test;
    expect(test.links.map((l: { id: string }) => l.id)).toEqual([a.link.id, b.link.id]);
    expect(test.rowHashes).toHaveLength(2);
    expect(server.seen[1].body).toEqual({ label: 'Ann', days: 7 });
    expect(logged).toEqual([{ level: 'info', event: 'share.test.started', fields: { testers: 2, rows: 2 } }]);
    expect(JSON.stringify(logged)).not.toContain(a.token);
  });

  it('revokes the links it made and ends the pattern when a later link fails', async () => {
    const p = pattern();
    const a = created();
    server.script.set('POST /api/v1/share/patterns', { body: { pattern: p, changedRows: [] } });
    server.script.set(`POST /api/v1/share/patterns/${p.id}/links`, [{ body: a }, { status: 409, body: { code: 'cap' } }]);
    server.script.set(`POST /api/v1/share/links/${a.link.id}/revoke`, { body: { ok: true } });
    server.script.set(`POST /api/v1/share/patterns/${p.id}/end`, { body: { ok: true } });
    const { store, storage } = makeStore();
    const result = await store.startTest('chart_1', snapshot(), ['Ann', 'Bo'], 7);
    expect(result).toEqual({ ok: false, problem: { kind: 'cap' } });
    expect(paths().slice(3)).toEqual([`POST /api/v1/share/links/${a.link.id}/revoke`, `POST /api/v1/share/patterns/${p.id}/end`]);
    await store.flush();
    expect(store.test('chart_1')).toBeNull();
    expect(storage.files.has('local:shares.json')).toBe(false);
  });

  it('keeps a link whose revoke failed, and leaves the pattern running for it', async () => {
    const p = pattern();
    const a = created();
    server.script.set('POST /api/v1/share/patterns', { body: { pattern: p, changedRows: [] } });
    server.script.set(`POST /api/v1/share/patterns/${p.id}/links`, [{ body: a }, { status: 500, body: {} }]);
    server.script.set(`POST /api/v1/share/links/${a.link.id}/revoke`, { status: 503, body: {} });
    const { store } = makeStore();
    const result = await store.startTest('chart_1', snapshot(), ['Ann', 'Bo'], 7);
    expect(result.ok).toBe(false);
    expect(store.test('chart_1')?.links.map((l) => l.id)).toEqual([a.link.id]);
    expect(paths()).not.toContain(`POST /api/v1/share/patterns/${p.id}/end`);
  });
});

async function running(store: ShareStore, p = pattern()) {
  const a = created();
  server.script.set('POST /api/v1/share/patterns', { body: { pattern: p, changedRows: [] } });
  server.script.set(`POST /api/v1/share/patterns/${p.id}/links`, { body: a });
  await store.startTest('chart_1', snapshot(3), ['Ann'], 7);
  server.seen.length = 0;
  return { p, a };
}

describe('a running test', () => {
  it('ends on not_found, keeping the notes in ended-tests.json', async () => {
    const { store, storage } = makeStore();
    const { p } = await running(store);
    const n = note();
    server.script.set(`GET /api/v1/share/patterns/${p.id}/notes`, { body: { notes: [n], serverTime: T } });
    server.script.set(`POST /api/v1/share/patterns/${p.id}/end`, { status: 404, body: { code: 'not_found' } });
    const result = await store.endTest('chart_1');
    expect(result).toEqual({ ok: true, value: [n] });
    await store.flush();
    expect(store.test('chart_1')).toBeNull();
    expect(JSON.parse(storage.files.get('local:ended-tests.json')!)).toEqual({ chart_1: [n] });
  });

  it('marks a removed tester revoked when the service no longer knows the link', async () => {
    const { store } = makeStore();
    const { a } = await running(store);
    server.script.set(`POST /api/v1/share/links/${a.link.id}/revoke`, { status: 404, body: { code: 'not_found' } });
    expect((await store.removeTester('chart_1', a.link.id)).ok).toBe(true);
    expect(store.test('chart_1')?.links[0].revokedAt).toBe(new Date(NOW).toISOString());
  });

  it('merges fetched notes by id, oldest first, and counts new open ones', async () => {
    const { store } = makeStore();
    const { p } = await running(store);
    const older = note({ createdAt: '2026-12-01T00:00:00Z' });
    const newer = note({ createdAt: '2026-12-02T00:00:00Z' });
    server.script.set(`GET /api/v1/share/patterns/${p.id}/notes`, [
      { body: { notes: [newer, older], serverTime: 'S1' } },
      { body: { notes: [{ ...older, status: 'resolved' }], serverTime: 'S2' } },
    ]);
    const checking: boolean[] = [];
    store.subscribe(() => checking.push(store.isChecking('chart_1')));
    expect(await store.refreshNotes('chart_1')).toEqual({ ok: true, value: 2 });
    expect(checking[0]).toBe(true);
    expect(store.isChecking('chart_1')).toBe(false);
    expect(store.newCount('chart_1')).toBe(2);
    await store.refreshNotes('chart_1');
    expect(server.seen[1].path).toBe(`/api/v1/share/patterns/${p.id}/notes?since=S1`);
    expect(store.test('chart_1')?.notes.map((n) => [n.id, n.status])).toEqual([
      [older.id, 'resolved'],
      [newer.id, 'open'],
    ]);
    store.markSeen('chart_1');
    expect(store.newCount('chart_1')).toBe(0);
  });

  it('flags a note whose row changed since the tester saw it', async () => {
    const { store } = makeStore();
    await running(store);
    const hashes = store.test('chart_1')!.rowHashes;
    expect(store.rowChanged('chart_1', note({ rowIndex: 1, rowHash: hashes[1] }) as never)).toBe(false);
    expect(store.rowChanged('chart_1', note({ rowIndex: 1, rowHash: 'deadbeef' }) as never)).toBe(true);
    expect(store.rowChanged('chart_1', note({ rowIndex: null, rowHash: 'deadbeef' }) as never)).toBe(false);
  });
});

describe('the records file', () => {
  it('never puts a stored id that is not a UUID into a path', async () => {
    const storage = new MemoryStorage();
    storage.files.set('local:shares.json', JSON.stringify({ chart_1: { test: { patternId: '../notes', links: [] } } }));
    const { store } = makeStore(storage);
    await store.load();
    expect(await store.refreshNotes('chart_1')).toEqual({ ok: false, problem: { kind: 'bad' } });
    expect(server.seen).toEqual([]);
  });

  it('copies an unreadable file aside byte for byte before writing', async () => {
    const storage = new MemoryStorage();
    const damaged = new Uint8Array([0x7b, 0xff, 0xfe, 0x22]);
    storage.raw.set('local:shares.json', damaged);
    const { store } = makeStore(storage);
    await running(store);
    await store.flush();
    const aside = [...storage.raw.entries()].find(([k]) => k.includes('shares.unreadable-'));
    expect(aside?.[1]).toEqual(damaged);
    expect(stored(storage).chart_1.test).toBeTruthy();
  });

  it('leaves an unreadable file untouched when it cannot be copied aside', async () => {
    const storage = new MemoryStorage();
    storage.files.set('local:shares.json', '{not json');
    storage.failWritesTo = /unreadable/;
    const { store } = makeStore(storage);
    await running(store);
    await store.flush();
    expect(storage.files.get('local:shares.json')).toBe('{not json');
  });

  it('logs a failed write without the link secrets', async () => {
    const storage = new MemoryStorage();
    storage.failWrites = true;
    const { store, logged } = makeStore(storage);
    const { a } = await running(store);
    await store.flush();
    expect(logged.some((l) => l.event === 'share.writeFailed' && l.level === 'error')).toBe(true);
    expect(JSON.stringify(logged)).not.toContain(a.token);
    expect(JSON.stringify(logged)).not.toContain(a.url);
  });

  it('drops keys that are not client ids and entries without records', async () => {
    const storage = new MemoryStorage();
    storage.files.set(
      'local:shares.json',
      '{"a/b":{"follow":{"patternId":"x"}},"__proto__":{"follow":{"patternId":"' + id() + '"}},"c":{},"d":5}',
    );
    const { store } = makeStore(storage);
    await store.load();
    expect(store.follow('a/b')).toBeNull();
    expect(store.follow('__proto__')?.patternId).toMatch(/^0000/);
    expect(store.follow('c')).toBeNull();
    expect(({} as Record<string, unknown>).follow).toBeUndefined();
  });
});

const subject = { kind: 'chart' as const, key: '/charts/tulips.qlr', name: 'Tulips' };

async function following(store: ShareStore, p = pattern({ purpose: 'follow' }), answer = progressAnswer()) {
  const made = created({ purpose: 'follow', label: null });
  server.script.set('POST /api/v1/share/patterns', { body: { pattern: p, changedRows: [] } });
  server.script.set(`POST /api/v1/share/patterns/${p.id}/links`, { body: made });
  server.script.set(`GET /api/v1/share/patterns/${p.id}/progress`, { body: answer });
  server.script.set(`POST /api/v1/share/patterns/${p.id}/progress`, { body: answer });
  const result = await store.startFollow('chart_1', snapshot(4), subject);
  return { p, made, result };
}

describe('following on a phone', () => {
  it('reuses a working link and replaces an expired one', async () => {
    const { store } = makeStore();
    const p = pattern({ purpose: 'follow' });
    const first = await following(store, p);
    const second = await following(store, p);
    expect(second.result).toEqual(first.result);
    const linkCalls = () => paths().filter((s) => s.endsWith('/links')).length;
    expect(linkCalls()).toBe(1);
    const entry = store.follow('chart_1')!;
    // Past its end the link is made anew.
    (entry.link as { expiresAt: string }).expiresAt = '2026-12-17T05:59:59Z';
    await following(store, p);
    expect(linkCalls()).toBe(2);
  });

  it('answers opened once the service saw the link used', async () => {
    const { store } = makeStore();
    const { p, made } = await following(store);
    server.script.set(`GET /api/v1/share/patterns/${p.id}`, [
      { body: { pattern: p, links: [made.link] } },
      { body: { pattern: p, links: [{ ...made.link, firstUsedAt: T }] } },
    ]);
    expect(await store.refreshFollowLink('chart_1')).toEqual({ ok: true, value: false });
    expect(await store.refreshFollowLink('chart_1')).toEqual({ ok: true, value: true });
    expect(store.follow('chart_1')?.link?.firstUsedAt).toBe(T);
  });

  it.each([
    {
      name: 'rows done on both sides are not reported as marked elsewhere',
      local: { done: [0, 1], current: null },
      base: null,
      answer: { marks: [[0, 5], [1, 7], [2, 9]] },
      sent: { marks: [[0, 100], [1, 100]] },
      elsewhere: { markedElsewhere: [2], movedElsewhere: false },
      kept: { done: [0, 1, 2], total: 4 },
    },
    {
      name: 'a record of pages is never sent and the service is still read',
      local: { unit: 'pages', done: [0], current: 0 },
      base: null,
      answer: { marks: [[3, 9]] },
      sent: null,
      elsewhere: { markedElsewhere: [3], movedElsewhere: false },
      kept: { done: [3], total: 4, unit: 'rows' },
    },
    {
      name: 'a current row moved on the phone',
      local: { done: [], current: 1 },
      base: { marks: [], current: { index: 1, at: 5 } },
      answer: { marks: [], current: { index: 3, at: 50 }, currentAt: 50 },
      sent: null,
      elsewhere: { markedElsewhere: [], movedElsewhere: true },
      kept: { done: [], total: 4, current: 3 },
    },
    {
      name: 'progress past the chart total, in another unit, is moved onto the chart',
      local: null,
      base: null,
      answer: { unit: 'diagonals', total: 9, marks: [[1, 5], [8, 6]], current: { index: 8, at: 6 } },
      sent: null,
      elsewhere: { markedElsewhere: [1, 8], movedElsewhere: false },
      kept: { done: [1], total: 4, unit: 'rows', current: 3 },
    },
    {
      name: 'a row undone here since the base is sent as undone',
      local: { done: [], current: null },
      base: { marks: [[2, 40]] },
      answer: { marks: [[2, -100]] },
      sent: { marks: [[2, -100]] },
      elsewhere: { markedElsewhere: [], movedElsewhere: false },
      kept: { done: [], total: 4 },
    },
  ])('syncs: $name', async ({ local, base, answer, sent, elsewhere, kept }) => {
    const progress = new Progress();
    const { store } = makeStore(new MemoryStorage(), progress);
    const { p } = await following(store);
    // Put the base and the local record in place, then sync once against the scripted answer.
    (store.follow('chart_1') as { base: unknown }).base = base ? progressAnswer(base).progress : null;
    if (local) progress.records.set(subject.key, { unit: 'rows', total: 4, updatedAt: 100.7, ...local } as ProgressRecord);
    else progress.records.delete(subject.key);
    const body = progressAnswer(answer as Record<string, unknown>);
    server.script.set(`GET /api/v1/share/patterns/${p.id}/progress`, { body });
    server.script.set(`POST /api/v1/share/patterns/${p.id}/progress`, { body });
    server.seen.length = 0;
    const result = await store.syncFollow('chart_1', subject, 4, 'rows');
    expect(result).toEqual({ ok: true, value: elsewhere });
    expect(server.seen[0].method === 'POST' ? server.seen[0].body : null).toEqual(sent);
    expect(progress.records.get(subject.key)).toMatchObject(kept);
    expect(store.follow('chart_1')?.base).toEqual(body.progress);
  });

  it('stops following; a pattern the service lost counts as stopped', async () => {
    const { store } = makeStore();
    const { p } = await following(store);
    server.script.set(`POST /api/v1/share/patterns/${p.id}/end`, { status: 404, body: { code: 'not_found' } });
    expect((await store.stopFollow('chart_1')).ok).toBe(true);
    expect(store.follow('chart_1')).toBeNull();
  });
});

describe('a hostile records file', () => {
  it.each([
    ['nested 100,000 deep', `{"chart_1":${'['.repeat(100_000)}${']'.repeat(100_000)}}`],
    ['a title of megabytes', JSON.stringify({ chart_1: { test: { patternId: 'x'.repeat(3_000_000), links: [], title: 't'.repeat(3_000_000) } } })],
    ['names every object inherits', '{"__proto__":{"test":{"patternId":"p","links":[{"id":"constructor"}]}},"constructor":5}'],
  ])('%s loads without a crash and keeps the file', async (_name, text) => {
    const storage = new MemoryStorage();
    storage.files.set('local:shares.json', text);
    const { store } = makeStore(storage);
    await store.load();
    await store.flush();
    const copies = [...storage.files.entries(), ...[...storage.raw.entries()].map(([k, v]) => [k, new TextDecoder().decode(v)] as const)];
    const kept = copies.some(([k, v]) => v === text && (k === 'local:shares.json' || k.includes('unreadable')));
    expect(kept).toBe(true);
    expect(({} as Record<string, unknown>).test).toBeUndefined();
  });
});
