import { describe, expect, it } from 'vitest';
import { createMemoryStorage, memoryStore } from '../../../src/services/fake/memoryStorage';
import { ALIVE_MS, RETENTION_MS, RecoveryJournal, type JournalStorage, type Liveness } from '../../../src/recovery';

const DAY = 86_400_000;
const bytes = (n: number) => new Uint8Array([n, n, n]);

function rig(start = 1_000_000_000_000) {
  const clock = { now: start };
  const storage = createMemoryStorage(memoryStore(), () => clock.now);
  const journal = (id: string, s: JournalStorage = storage) =>
    new RecoveryJournal({
      storage: s,
      instanceId: id,
      now: () => clock.now,
      sleep: async () => undefined,
      setInterval: () => 0,
      clearInterval: () => undefined,
    });
  const files = async () => (await storage.list('local', 'recovery')).sort();
  const session = (docs: unknown[], at: number, extra: Record<string, unknown> = {}) =>
    JSON.stringify({ v: 2, instanceId: 'x', heartbeatAt: at, docs, ...extra });
  return { clock, storage, journal, files, session };
}

async function settle() {
  for (let i = 0; i < 20; i++) await null;
}

/**
 * A disk on which, once `holding`, each write takes a hidden temporary sibling
 * first and finishes (renamed over its target) only when let go: a process
 * that ends before then leaves the sibling behind, as the native writer does.
 */
function slowDisk(storage: JournalStorage) {
  const waiting: (() => void)[] = [];
  const state = { holding: false, count: 0 };
  const held = async (path: string, write: () => Promise<void>) => {
    if (!state.holding) return write();
    const at = path.lastIndexOf('/') + 1;
    const temporary = `${path.slice(0, at)}.${path.slice(at)}.ql-tmp-1-${state.count++}`;
    await storage.writeBytes('local', temporary, new Uint8Array(0));
    await new Promise<void>((resolve) => waiting.push(resolve));
    await write();
    await storage.remove('local', temporary);
  };
  const disk: JournalStorage = {
    ...storage,
    writeBytes: (root, path, b) => held(path, () => storage.writeBytes(root, path, b)),
    writeText: (root, path, t) => held(path, () => storage.writeText(root, path, t)),
  };
  return { disk, state, waiting, letGo: () => waiting.splice(0).forEach((go) => go()) };
}

describe('the session of a running instance', () => {
  it('lists open charts, keeps copies of unsaved work, and leaves nothing after a clean end', async () => {
    const r = rig();
    const j = r.journal('mine');
    j.start();
    j.upsert({ docId: 'tab-a', path: '/charts/a.quillora', name: 'a' });
    j.upsert({ docId: 'tab-b', path: null, name: 'b' });
    await j.writeSnapshot('tab-a', bytes(1));
    j.setThumbnail('tab-a', bytes(9));
    await j.flush();
    await settle();
    expect(await r.files()).toEqual(['session-mine.json', 'tab-a.png', 'tab-a.quillora']);
    const record = JSON.parse((await r.storage.readText('local', 'recovery/session-mine.json'))!);
    expect(record).toMatchObject({ v: 2, instanceId: 'mine', heartbeatAt: r.clock.now });
    expect(record.docs.map((d: { docId: string; snapshot?: string }) => [d.docId, d.snapshot ?? null])).toEqual([
      ['tab-a', 'tab-a.quillora'],
      ['tab-b', null],
    ]);
    expect(j.lastGoodAt('tab-a')).toBe(r.clock.now);

    await j.clearSnapshot('tab-a');
    expect(await r.files()).toEqual(['session-mine.json', 'tab-a.png']);
    expect(j.lastGoodAt('tab-a')).toBeNull();

    await j.writeSnapshot('tab-b', bytes(2));
    await j.endCleanly();
    expect(await r.files()).toEqual([]);
    await j.flush();
    expect(await r.files()).toEqual([]);
  });

  it.each([
    ['a thumbnail under way', false],
    ['a stopped session\'s record being rewritten', true],
  ])('a clean end waits for %s and leaves no file, not even a temporary one', async (_name, watching) => {
    const r = rig();
    const slow = slowDisk(r.storage);
    const alive = { gone: false };
    // A session seen alive at start whose record holds an entry this program drops once it stops.
    await r.storage.writeText('local', 'recovery/session-other.json', r.session([{ docId: 'o1', path: null, name: 'o' }, { docId: 'o2', path: null, name: 'p', snapshot: 'o2.quillora' }], r.clock.now));
    const j = new RecoveryJournal({
      storage: slow.disk,
      instanceId: 'mine',
      liveness: async () => (alive.gone ? 'dead' : 'alive'),
      now: () => r.clock.now,
      setInterval: () => 0,
      clearInterval: () => undefined,
    });
    expect(await j.findCandidates()).toEqual([]);
    j.start();
    j.upsert({ docId: 'tab-a', path: null, name: 'a' });
    await j.flush();
    slow.state.holding = true;
    let watched: Promise<void> = Promise.resolve();
    if (watching) {
      alive.gone = true;
      watched = j.checkWatched();
    } else {
      j.setThumbnail('tab-a', bytes(9));
      await settle();
      slow.letGo(); // the thumbnail's entry in this session's record
      await settle();
      // A second thumbnail queued behind the first is dropped by the end, never written.
      j.setThumbnail('tab-a', bytes(8));
    }
    await settle();
    expect(slow.waiting).toHaveLength(1);
    let ended = false;
    const end = j.endCleanly().then(() => void (ended = true));
    await settle();
    expect(ended).toBe(false);
    // Whatever else the end writes goes straight through; the held write finishes now.
    slow.state.holding = false;
    slow.letGo();
    await end;
    await watched;
    expect((await r.files()).filter((f) => f !== 'session-other.json')).toEqual([]);
  });

  it('retries a failed copy after 250 ms and 1 s, and stops as soon as a save waits', async () => {
    const r = rig();
    let failures = 0;
    const waits: number[] = [];
    const flaky: JournalStorage = {
      ...r.storage,
      async writeBytes(root, path, b) {
        if (failures-- > 0) throw new Error('disk busy');
        return r.storage.writeBytes(root, path, b);
      },
    };
    const j = new RecoveryJournal({ storage: flaky, instanceId: 'mine', now: () => r.clock.now, sleep: async (ms) => void waits.push(ms) });
    j.upsert({ docId: 't1', path: null, name: 'x' });
    failures = 2;
    await j.writeSnapshot('t1', bytes(1));
    expect(waits).toEqual([250, 1000]);
    expect(await r.storage.readBytes('local', 'recovery/t1.quillora')).toEqual(bytes(1));

    failures = 5;
    waits.length = 0;
    await expect(j.writeSnapshot('t1', bytes(2))).rejects.toThrow('disk busy');
    expect(waits).toEqual([250, 1000]);

    failures = 5;
    waits.length = 0;
    let saveWaiting = false;
    const write = j.writeSnapshot('t1', bytes(3), () => !saveWaiting);
    saveWaiting = true;
    await expect(write).rejects.toThrow('disk busy');
    expect(waits).toEqual([]);
  });

  it('never deletes a copy that another session still names', async () => {
    const r = rig();
    await r.storage.writeText('local', 'recovery/session-other.json', r.session([{ docId: 'shared', path: null, name: 's', snapshot: 'shared.quillora' }], r.clock.now));
    await r.storage.writeBytes('local', 'recovery/shared.quillora', bytes(7));
    const j = r.journal('mine');
    j.upsert({ docId: 'shared', path: null, name: 's' });
    await j.writeSnapshot('shared', bytes(8));
    await j.remove('shared');
    expect(await r.files()).toContain('shared.quillora');
  });
});

describe('finding the charts of stopped sessions', () => {
  it('offers silent sessions newest first, leaves live ones alone and clears out what is too old or broken', async () => {
    const r = rig();
    const now = r.clock.now;
    const put = (name: string, text: string) => r.storage.writeText('local', `recovery/${name}`, text);
    const copy = (name: string) => r.storage.writeBytes('local', `recovery/${name}`, bytes(1));
    await put('session-live.json', r.session([{ docId: 'l1', path: null, name: 'live', snapshot: 'l1.quillora' }], now - ALIVE_MS + 1000));
    await copy('l1.quillora');
    await put(
      'session-dead.json',
      r.session(
        [
          { docId: 'd1', path: '/c/one.quillora', name: 'one', snapshot: 'd1.quillora', lastChangeAt: now - 60_000 },
          { docId: 'd2', path: null, name: 'two', snapshot: 'd2.quillora', lastChangeAt: now - 1_000 },
          { docId: 'd3', path: null, name: 'no copy', thumb: 'd3.png' },
        ],
        now - ALIVE_MS - 1000,
      ),
    );
    await copy('d1.quillora');
    await copy('d2.quillora');
    await copy('d3.png');
    await put('session-ancient.json', r.session([{ docId: 'a1', path: null, name: 'old', snapshot: 'a1.quillora' }], now - RETENTION_MS - 1));
    await copy('a1.quillora');
    await put('session-junk.json', '{"heartbeatAt":"soon"');
    r.clock.now -= 31 * DAY;
    await copy('orphan-old.quillora');
    r.clock.now = now;
    await copy('orphan-new.quillora');

    const found = await r.journal('mine').findCandidates();
    expect(found.map((c) => [c.name, c.sessionFile, c.announced])).toEqual([
      ['two', 'recovery/session-dead.json', false],
      ['one', 'recovery/session-dead.json', false],
    ]);
    expect(await r.files()).toEqual(
      ['d1.quillora', 'd2.quillora', 'l1.quillora', 'orphan-new.quillora', 'session-dead.json', 'session-live.json'].sort(),
    );
    const rewritten = JSON.parse((await r.storage.readText('local', 'recovery/session-dead.json'))!);
    expect(rewritten.docs.map((d: { docId: string }) => d.docId)).toEqual(['d1', 'd2']);
  });

  it('a session whose instance lock is free is stopped at once; a held or missing lock keeps the 35 s rule', async () => {
    const r = rig();
    const now = r.clock.now;
    const tells = new Map<string, Liveness>([['killed', 'dead'], ['running', 'alive'], ['older', 'unknown']]);
    const asked: string[] = [];
    for (const id of tells.keys()) {
      await r.storage.writeText('local', `recovery/session-${id}.json`, r.session([{ docId: `${id}-tab`, path: null, name: id, snapshot: `${id}-tab.quillora` }], now - 500));
      await r.storage.writeBytes('local', `recovery/${id}-tab.quillora`, bytes(1));
    }
    // A heartbeat stamped ahead of the clock changes nothing for a dead instance.
    await r.storage.writeText('local', 'recovery/session-ahead.json', r.session([{ docId: 'ahead-tab', path: null, name: 'ahead', snapshot: 'ahead-tab.quillora' }], now + 60_000));
    tells.set('ahead', 'dead');
    const j = new RecoveryJournal({
      storage: r.storage,
      instanceId: 'mine',
      liveness: async (id) => {
        asked.push(id);
        if (id === 'older') throw new Error('no answer');
        return tells.get(id) ?? 'unknown';
      },
      now: () => r.clock.now,
      setInterval: () => 0,
      clearInterval: () => undefined,
    });
    const found = await j.findCandidates();
    expect(found.map((c) => c.name).sort()).toEqual(['ahead', 'killed']);
    expect(asked.sort()).toEqual(['ahead', 'killed', 'older', 'running']);

    // While running: the two seen alive are looked at again; each joins the list when it stops.
    await j.checkWatched();
    expect(j.getPending().map((c) => c.name).sort()).toEqual(['ahead', 'killed']);
    tells.set('running', 'dead');
    await j.checkWatched();
    expect(j.getPending().map((c) => c.name).sort()).toEqual(['ahead', 'killed', 'running']);
    expect(j.getPending().find((c) => c.name === 'running')?.announced).toBe(false);
    r.clock.now += ALIVE_MS;
    await j.checkWatched();
    expect(j.getPending().map((c) => c.name).sort()).toEqual(['ahead', 'killed', 'older', 'running']);
    // Each once: a later look finds nothing more.
    await j.checkWatched();
    expect(j.getPending()).toHaveLength(4);
  });

  it('a watched session that ends cleanly is simply forgotten, and an announced one stays announced', async () => {
    const r = rig();
    const now = r.clock.now;
    for (const id of ['quits', 'offered']) {
      await r.storage.writeText('local', `recovery/session-${id}.json`, r.session([{ docId: `${id}-tab`, path: null, name: id, snapshot: `${id}-tab.quillora` }], now, id === 'offered' ? { announcedAt: now } : {}));
    }
    const ticks: (() => void)[] = [];
    const j = new RecoveryJournal({ storage: r.storage, instanceId: 'mine', now: () => r.clock.now, setInterval: (run) => void ticks.push(run), clearInterval: () => undefined });
    expect(await j.findCandidates()).toEqual([]);
    j.start();
    await r.storage.remove('local', 'recovery/session-quits.json');
    r.clock.now += ALIVE_MS;
    ticks[0]!();
    for (let i = 0; i < 100 && j.getPending().length === 0; i++) await settle();
    expect(j.getPending().map((c) => [c.name, c.announced])).toEqual([['offered', true]]);
    j.stop();
  });

  it('uses only the file names it makes: a planted record never reaches outside its folder', async () => {
    const r = rig();
    await r.storage.writeText('local', 'settings.json', '{"keep":true}');
    await r.storage.writeText('config', 'settings.json', '{"keep":true}');
    const planted = [
      { docId: 'p1', path: null, name: 'bad', snapshot: '../settings.json', thumb: '../../settings.json' },
      { docId: '../settings', path: null, name: 'bad', snapshot: '../settings.json' },
      { docId: 'p2', path: null, name: 'ok', snapshot: 'p2.quillora', thumb: '/etc/passwd' },
      { docId: 'constructor', path: null, name: 'inherited', snapshot: 'constructor.quillora', lastChangeAt: 1 },
    ];
    await r.storage.writeText('local', 'recovery/session-evil.json', r.session(planted, r.clock.now - ALIVE_MS - 1));
    await r.storage.writeBytes('local', 'recovery/p2.quillora', bytes(2));
    const j = r.journal('mine');
    const found = await j.findCandidates();
    expect(found.map((c) => [c.docId, c.snapshot, c.thumb ?? null])).toEqual([
      ['constructor', 'constructor.quillora', null],
      ['p2', 'p2.quillora', null],
    ]);
    expect(await j.readSnapshot({ ...found[1]!, snapshot: '../settings.json' })).toBeNull();
    await j.resolve(found);
    r.clock.now += RETENTION_MS * 2;
    await r.storage.writeText('local', 'recovery/session-evil.json', r.session(planted, 0));
    await j.findCandidates();
    expect(await r.storage.readText('local', 'settings.json')).toBe('{"keep":true}');
    expect(await r.storage.readText('config', 'settings.json')).toBe('{"keep":true}');
  });

  it('reads many records a few at a time and offers every stopped one', async () => {
    const r = rig();
    const ids = Array.from({ length: 20 }, (_, i) => `s${String(i).padStart(2, '0')}`);
    for (const [i, id] of ids.entries()) {
      const docs = [{ docId: `${id}-tab`, path: null, name: id, snapshot: `${id}-tab.quillora`, lastChangeAt: i }];
      await r.storage.writeText('local', `recovery/session-${id}.json`, r.session(docs, r.clock.now - ALIVE_MS - 1));
      await r.storage.writeBytes('local', `recovery/${id}-tab.quillora`, bytes(i));
    }
    const reads = { now: 0, most: 0 };
    const counted: JournalStorage = {
      ...r.storage,
      readText: async (root, path) => {
        reads.most = Math.max(reads.most, ++reads.now);
        await settle();
        reads.now--;
        return r.storage.readText(root, path);
      },
    };
    const found = await r.journal('mine', counted).findCandidates();
    expect(found.map((c) => c.name)).toEqual([...ids].reverse());
    expect(reads.most).toBeGreaterThan(1);
    expect(reads.most).toBeLessThanOrEqual(8);
  });

  it('leaves a record it could not read as it is, and deletes no copy while one cannot be read', async () => {
    const r = rig();
    const docs = [{ docId: 'u1', path: null, name: 'u', snapshot: 'u1.quillora' }];
    await r.storage.writeText('local', 'recovery/session-busy.json', r.session(docs, r.clock.now - ALIVE_MS - 1));
    await r.storage.writeBytes('local', 'recovery/u1.quillora', bytes(1));
    await r.storage.writeText('local', 'recovery/session-junk.json', '{"heartbeatAt":');
    const failing = { on: true };
    const flaky: JournalStorage = {
      ...r.storage,
      readText: (root, path) =>
        failing.on && path.endsWith('session-busy.json') ? Promise.reject(new Error('EIO')) : r.storage.readText(root, path),
    };
    const j = r.journal('mine', flaky);
    expect(await j.findCandidates()).toEqual([]);
    expect(await r.files()).toEqual(['session-busy.json', 'u1.quillora']);
    // A record that names a copy keeps it; one that cannot be read may name it.
    j.upsert({ docId: 'u1', path: null, name: 'mine' });
    await j.writeSnapshot('u1', bytes(2));
    await j.remove('u1');
    expect(await r.files()).toContain('u1.quillora');

    failing.on = false;
    expect((await j.findCandidates()).map((c) => c.docId)).toEqual(['u1']);
  });

  it('marks offered sessions, discards resolved charts and keeps the rest of their session', async () => {
    const r = rig();
    const docs = ['c1', 'c2'].map((id) => ({ docId: id, path: null, name: id, snapshot: `${id}.quillora` }));
    await r.storage.writeText('local', 'recovery/session-gone.json', r.session(docs, r.clock.now - ALIVE_MS - 1));
    for (const d of docs) await r.storage.writeBytes('local', `recovery/${d.snapshot}`, bytes(1));
    const j = r.journal('mine');
    const found = await j.findCandidates();
    await j.markAnnounced(found);
    expect((await r.journal('later').findCandidates()).every((c) => c.announced)).toBe(true);

    const seen: number[] = [];
    j.subscribe(() => seen.push(j.getPending().length));
    await j.resolve([found.find((c) => c.docId === 'c1')!]);
    expect(seen).toEqual([1]);
    expect(await r.files()).toEqual(['c2.quillora', 'session-gone.json']);
    await j.resolve(j.getPending());
    expect(await r.files()).toEqual([]);
  });

  it('parks closing tabs and restores them, files and candidates, when the close is called off', async () => {
    const r = rig();
    await r.storage.writeText('local', 'recovery/session-gone.json', r.session([{ docId: 'c1', path: null, name: 'c1', snapshot: 'c1.quillora' }], 0));
    await r.storage.writeBytes('local', 'recovery/c1.quillora', bytes(4));
    r.clock.now = ALIVE_MS + 10;
    const j = r.journal('mine');
    const found = await j.findCandidates();
    j.start();
    j.upsert({ docId: 'mine-1', path: null, name: 'm' });
    await j.writeSnapshot('mine-1', bytes(5));

    const restore = await j.park(['mine-1'], found);
    await j.resolve(found);
    await j.endCleanly();
    expect(await r.files()).toEqual([]);
    await restore();
    expect(await r.files()).toEqual(['c1.quillora', 'mine-1.quillora', 'session-gone.json', 'session-mine.json']);
    expect(j.getPending().map((c) => c.docId)).toEqual(['c1']);
    expect(j.hasSnapshot('mine-1')).toBe(true);
    expect(await r.storage.readBytes('local', 'recovery/mine-1.quillora')).toEqual(bytes(5));
  });
});

describe('the look at stopped sessions beside this session', () => {
  it('resolving a chart while its record cannot be read leaves the record and the other charts as they are', async () => {
    const r = rig();
    const docs = ['c1', 'c2'].map((id) => ({ docId: id, path: null, name: id, snapshot: `${id}.quillora` }));
    await r.storage.writeText('local', 'recovery/session-gone.json', r.session(docs, r.clock.now - ALIVE_MS - 1));
    for (const d of docs) await r.storage.writeBytes('local', `recovery/${d.snapshot}`, bytes(1));
    const failing = { on: false };
    const flaky: JournalStorage = {
      ...r.storage,
      readText: (root, path) =>
        failing.on && path.endsWith('session-gone.json') ? Promise.reject(new Error('EIO')) : r.storage.readText(root, path),
    };
    const j = r.journal('mine', flaky);
    const found = await j.findCandidates();
    failing.on = true;
    await j.resolve([found.find((c) => c.docId === 'c1')!]);
    failing.on = false;
    expect(await r.files()).toEqual(['c1.quillora', 'c2.quillora', 'session-gone.json']);
    expect((await r.journal('later').findCandidates()).map((c) => c.docId).sort()).toEqual(['c1', 'c2']);
  });

  it('a close or quit called off while the look still runs keeps the charts the look found on offer', async () => {
    const r = rig();
    const docs = [{ docId: 'c1', path: null, name: 'c1', snapshot: 'c1.quillora' }];
    await r.storage.writeText('local', 'recovery/session-gone.json', r.session(docs, r.clock.now - ALIVE_MS - 1));
    await r.storage.writeBytes('local', 'recovery/c1.quillora', bytes(1));
    let letGo: () => void = () => undefined;
    const held = new Promise<void>((resolve) => (letGo = resolve));
    const slow: JournalStorage = {
      ...r.storage,
      readText: async (root, path) => {
        if (path.endsWith('session-gone.json')) await held;
        return r.storage.readText(root, path);
      },
    };
    const j = r.journal('mine', slow);
    const looking = j.findCandidates();
    j.start();
    j.upsert({ docId: 'mine-1', path: null, name: 'm' });
    await j.writeSnapshot('mine-1', bytes(5));
    const restore = await j.park(['mine-1'], []);
    letGo();
    expect((await looking).map((c) => c.docId)).toEqual(['c1']);
    await restore();
    expect(j.getPending().map((c) => c.docId)).toEqual(['c1']);
    expect(await r.files()).toEqual(['c1.quillora', 'mine-1.quillora', 'session-gone.json', 'session-mine.json']);
  });

  it('a clean end while the look runs: the charts it finds are not marked offered by a write the exit would cut short', async () => {
    const r = rig();
    const docs = [{ docId: 'c1', path: null, name: 'c1', snapshot: 'c1.quillora' }];
    await r.storage.writeText('local', 'recovery/session-gone.json', r.session(docs, r.clock.now - ALIVE_MS - 1));
    await r.storage.writeBytes('local', 'recovery/c1.quillora', bytes(1));
    let letGo: () => void = () => undefined;
    const held = new Promise<void>((resolve) => (letGo = resolve));
    const writes: string[] = [];
    const slow: JournalStorage = {
      ...r.storage,
      readText: async (root, path) => {
        if (path.endsWith('session-gone.json')) await held;
        return r.storage.readText(root, path);
      },
      writeText: async (root, path, t) => {
        writes.push(path);
        return r.storage.writeText(root, path, t);
      },
    };
    const j = r.journal('mine', slow);
    void j.findCandidates();
    j.subscribe(() => void j.markAnnounced(j.getPending()));
    j.start();
    const ending = j.endCleanly();
    letGo();
    await ending;
    const at = writes.length;
    await settle();
    expect(writes.length).toBe(at);
    expect((await r.journal('later').findCandidates()).map((c) => [c.docId, c.announced])).toEqual([['c1', false]]);
  });
});
