import { describe, expect, it } from 'vitest';
import {
  MAX_SUBJECTS, PROGRESS_FILE, ProgressStore, ProgressTracker, back, clamp, complete, emptyRecord, fraction, goTo, mark, next, percent,
  pieceKey, place, remap, reset, retotal, type ProgressRecord,
} from '../../../src/progress';
import { MemoryStorage } from '../helpers/memory-storage';

const rec = (total: number, done: number[] = [], current: number | null = null): ProgressRecord => ({ unit: 'rows', total, done, current, updatedAt: 0 });
const view = (r: ProgressRecord) => ({ total: r.total, done: r.done, current: r.current });

describe('progress record operations', () => {
  it.each([
    ['clamp below', () => clamp(rec(3), -4), 0],
    ['clamp above', () => clamp(rec(3), 9), 2],
    ['clamp not an integer', () => clamp(rec(3), 1.5), null],
    ['clamp with no units', () => clamp(rec(0), 0), null],
    ['place: current', () => place(rec(5, [0, 1], 3)), 3],
    ['place: first not done', () => place(rec(5, [0, 1, 3])), 2],
    ['place: all done gives the last', () => place(rec(3, [0, 1, 2])), 2],
    ['place: nothing to track', () => place(rec(0)), null],
    ['fraction', () => fraction(rec(4, [0, 2])), 0.5],
    ['fraction of nothing', () => fraction(rec(0)), 0],
    ['percent rounds', () => percent(rec(3, [0])), 33],
    ['complete', () => complete(rec(2, [0, 1])), true],
    ['not complete', () => complete(rec(0)), false],
  ])('%s', (_name, run, expected) => {
    expect(run()).toEqual(expected);
  });

  it.each([
    ['next on the last of 3 marks it and stays', next(rec(3, [0, 1], 2)), { total: 3, done: [0, 1, 2], current: 2 }],
    ['next from nowhere starts at the first not done', next(rec(3, [0])), { total: 3, done: [0, 1], current: 2 }],
    ['back on a row not done unmarks the one above', back(rec(3, [0, 1], 2)), { total: 3, done: [0], current: 1 }],
    ['back on a done row unmarks it in place', back(rec(3, [0, 1], 1)), { total: 3, done: [0], current: 1 }],
    ['back on the first row stays there', back(rec(3, [], 0)), { total: 3, done: [], current: 0 }],
    ['go to clamps', goTo(rec(3), 7), { total: 3, done: [], current: 2 }],
    ['mark keeps the list sorted', mark(rec(5, [1, 4]), 2, true), { total: 5, done: [1, 2, 4], current: null }],
    ['unmark', mark(rec(5, [1, 4]), 4, false), { total: 5, done: [1], current: null }],
    ['reset', reset(rec(5, [1, 4], 2)), { total: 5, done: [], current: null }],
    ['retotal drops units past the end', retotal(rec(5, [1, 4], 4), 3), { total: 3, done: [1], current: 2 }],
    ['remap through a mapping, dropping removed rows', remap(rec(4, [0, 1, 3], 1), (i) => (i === 1 ? null : i + 1), 5), { total: 5, done: [1, 4], current: null }],
  ])('%s', (_name, record, expected) => {
    expect(view(record)).toEqual(expected);
  });

  it('answers the same record when nothing changes, and refuses impossible totals with the reason', () => {
    const r = rec(3, [1], 1);
    expect(mark(r, 1, true)).toBe(r);
    expect(goTo(r, 1)).toBe(r);
    expect(reset(rec(3))).toEqual(rec(3));
    for (const bad of [-1, 20001, 2.5, Number.NaN]) {
      expect(() => emptyRecord('rows', bad)).toThrow(`progress total must be an integer 0…20000 (got ${bad}).`);
    }
  });
});

describe('progress store', () => {
  const entry = (key: string, updatedAt: number, extra: object = {}) => ({ kind: 'chart', key, name: key, unit: 'rows', total: 10, current: 1, done: [0], updatedAt, ...extra });

  it('cleans what it reads and keeps the newest of each subject', async () => {
    const storage = new MemoryStorage();
    storage.files.set(`local:${PROGRESS_FILE}`, JSON.stringify([
      entry('/a.qlc', 5, { done: [3, 3, 1, 10, -1, 'x'], current: 12 }),
      entry('/b.qlc', 9),
      entry('/empty.qlc', 9, { done: [], current: null }),
    ]));
    const store = new ProgressStore(storage, null, () => 0);
    await store.load();
    expect(store.list().map((e) => [e.key, e.done, e.current])).toEqual([['/b.qlc', [0], 1], ['/a.qlc', [1, 3], null]]);
  });

  it.each([
    ['wrong kind', { kind: 'book' }],
    ['wrong unit', { unit: 'stitches' }],
    ['empty key', { key: '' }],
    ['total past the limit', { total: 20001 }],
    ['fractional time', { updatedAt: 1.5 }],
    ['inherited kind', { kind: undefined, __proto__: { kind: 'chart' } }],
  ])('drops an entry with a %s and keeps the file aside', async (_name, extra) => {
    const storage = new MemoryStorage();
    storage.files.set(`local:${PROGRESS_FILE}`, JSON.stringify([entry('/ok.qlc', 1), { ...entry('/bad.qlc', 2), ...extra }]));
    const store = new ProgressStore(storage, null, () => 0);
    await store.load();
    expect(store.list().map((e) => e.key)).toEqual(['/ok.qlc']);
  });

  it('keeps 300 subjects: the 301st drops the least recently updated', async () => {
    const storage = new MemoryStorage();
    const store = new ProgressStore(storage);
    await store.load();
    for (let i = 0; i <= MAX_SUBJECTS; i++) store.put('chart', `/c${i}.qlc`, `c${i}`, { ...rec(5, [0]), updatedAt: 1000 + i });
    await store.flush();
    const written = JSON.parse(storage.files.get(`local:${PROGRESS_FILE}`)!) as { key: string }[];
    expect(written).toHaveLength(MAX_SUBJECTS);
    expect(written[0]!.key).toBe(`/c${MAX_SUBJECTS}.qlc`);
    expect(written.some((e) => e.key === '/c0.qlc')).toBe(false);
  });

  it('removes a record with nothing done and no place', async () => {
    const storage = new MemoryStorage();
    const store = new ProgressStore(storage);
    await store.load();
    store.put('chart', '/a.qlc', 'a', rec(4, [1]));
    store.put('chart', '/a.qlc', 'a', rec(4));
    await store.flush();
    expect(JSON.parse(storage.files.get(`local:${PROGRESS_FILE}`)!)).toEqual([]);
  });

  it('copies an unreadable file aside byte for byte before writing over it', async () => {
    const storage = new MemoryStorage();
    const damaged = new Uint8Array([0x5b, 0xff, 0xfe, 0x7b]);
    storage.raw.set(`local:${PROGRESS_FILE}`, damaged);
    const store = new ProgressStore(storage, null, () => Date.UTC(2026, 0, 2, 3, 4, 5));
    store.put('chart', '/a.qlc', 'a', rec(3, [0]));
    await store.load();
    await store.flush();
    const aside = [...storage.raw.entries()].filter(([k]) => k.includes('.unreadable-'));
    expect(aside).toHaveLength(1);
    expect([...aside[0]![1]]).toEqual([...damaged]);
    expect(JSON.parse(storage.files.get(`local:${PROGRESS_FILE}`)!).map((e: { key: string }) => e.key)).toEqual(['/a.qlc']);
  });

  it('never writes over an unreadable file it could not copy aside, and survives failed writes', async () => {
    const storage = new MemoryStorage();
    storage.files.set(`local:${PROGRESS_FILE}`, '{not json');
    storage.failWritesTo = /unreadable/;
    const store = new ProgressStore(storage);
    await store.load();
    expect(store.put('chart', '/a.qlc', 'a', rec(3, [0]))).toBe(true);
    await store.flush();
    expect(storage.files.get(`local:${PROGRESS_FILE}`)).toBe('{not json');

    const failing = new MemoryStorage();
    failing.failWrites = true;
    const warnings: string[] = [];
    const log = { info: () => undefined, warn: (m: string) => void warnings.push(m), error: () => undefined };
    const other = new ProgressStore(failing, log);
    await other.load();
    other.put('chart', '/b.qlc', 'b', rec(3, [0]));
    await other.flush();
    expect(warnings).toContain('progress.writeFailed');
    expect(other.get('/b.qlc')?.done).toEqual([0]);
  });

  it('moves a chart and its pieces to the new key, and refuses changes while frozen', async () => {
    const store = new ProgressStore(new MemoryStorage());
    await store.load();
    store.put('chart', 'doc-1', 'Untitled', rec(4, [0]));
    store.put('chart', pieceKey('doc-1', 'sleeve'), 'Untitled', rec(6, [2]));
    store.put('chart', 'doc-10', 'Other', rec(2, [1]));
    expect(store.move('doc-1', '/home/me/Rose.qlc', 'Rose')).toBe(true);
    expect(store.list().map((e) => e.key).sort()).toEqual(['/home/me/Rose.qlc', '/home/me/Rose.qlc#piece=sleeve', 'doc-10']);
    expect(store.get('/home/me/Rose.qlc#piece=sleeve')?.name).toBe('Rose');

    const release = store.freezeMutations(['/home/me/Rose.qlc']);
    expect(store.put('chart', '/home/me/Rose.qlc#piece=sleeve', 'Rose', rec(6))).toBe(false);
    expect(store.move('/home/me/Rose.qlc', '/x.qlc', 'x')).toBe(false);
    release();
    expect(store.put('chart', '/home/me/Rose.qlc', 'Rose', rec(4, [0, 1]))).toBe(true);
  });
});

describe('progress tracker', () => {
  it('walks its steps with undo and redo; going to a row is not a step', async () => {
    const store = new ProgressStore(null);
    const t = new ProgressTracker(store, { kind: 'chart', key: 'k', name: 'n' }, 'rows', 3);
    t.next();
    t.next();
    t.goTo(0);
    expect(view(t.record)).toEqual({ total: 3, done: [0, 1], current: 0 });
    t.undo();
    expect(view(t.record)).toEqual({ total: 3, done: [0], current: 1 });
    t.redo();
    expect(view(t.record)).toEqual({ total: 3, done: [0, 1], current: 2 });
    expect(t.reset()).toBe(2);
    expect(store.get('k')).toBeNull();
    t.undo();
    expect(store.get('k')?.done).toEqual([0, 1]);
    t.back();
    expect(t.canRedo).toBe(false);
  });

  it('refuses a step while the subject is frozen and rebinds to a new key', () => {
    const store = new ProgressStore(null);
    const t = new ProgressTracker(store, { kind: 'chart', key: 'doc-1', name: 'n' }, 'rows', 3);
    t.next();
    const release = store.freezeMutations(['doc-1']);
    expect(t.next()).toBe(false);
    expect(t.record.done).toEqual([0]);
    release();
    store.move('doc-1', '/a.qlc', 'a');
    t.rebind({ kind: 'chart', key: '/a.qlc', name: 'a' });
    t.next();
    expect(store.get('/a.qlc')?.done).toEqual([0, 1]);
    expect(store.get('doc-1')).toBeNull();
  });
});
