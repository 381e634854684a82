import { describe, expect, it } from 'vitest';
import { createMemoryStorage, memoryStore } from '../../../src/services/fake/memoryStorage';
import { fnv1aUnits } from '../../../src/core/fnv1a';
import { ChartLocks, LEASE_STALE_MS, lockFileName, type Liveness, type LockStorage } from '../../../src/recovery';

function rig() {
  const clock = { now: 1_000_000_000_000 };
  const storage = createMemoryStorage(memoryStore(), () => clock.now);
  const ticks: (() => void)[] = [];
  /** What each instance's lock tells; unlisted ids tell nothing. */
  const instances = new Map<string, Liveness>();
  const liveness = async (id: string): Promise<Liveness> => instances.get(id) ?? 'unknown';
  const locks = (id: string, s: LockStorage = storage) =>
    new ChartLocks({ storage: s, instanceId: id, liveness, now: () => clock.now, setInterval: (run) => void ticks.push(run), clearInterval: () => undefined });
  const lockText = (key: string) => storage.readText('local', `locks/${lockFileName(key)}`);
  return { clock, storage, locks, lockText, ticks, instances };
}

/** Two keys whose lock file names are the same (f7d2d81f.json). */
const collidingKeys = (): [string, string] => ['/c/4vl8.quillora', '/c/lpd6.quillora'];

describe('lock file names', () => {
  it.each([
    ['abc', 0x1a47e90b],
    ['', 0x811c9dc5],
  ])('FNV-1a of %j is the byte-wise value for ASCII', (key, hash) => {
    expect(fnv1aUnits(key)).toBe(hash);
  });

  it('hashes UTF-16 code units, zero-padded to eight hex digits', () => {
    const key = '/Müster/€.quillora';
    let utf8 = 0x811c9dc5;
    for (const b of new TextEncoder().encode(key)) utf8 = Math.imul(utf8 ^ b, 0x01000193) >>> 0;
    expect(fnv1aUnits(key)).not.toBe(utf8);
    expect(lockFileName(key)).toMatch(/^[0-9a-f]{8}\.json$/);
    expect(lockFileName('ABC', true)).toBe(lockFileName('abc'));
  });
});

describe('leases', () => {
  it('holds a chart for one instance; a stale lease is taken over, garbage is respected for 30 s', async () => {
    const r = rig();
    const a = r.locks('a');
    const b = r.locks('b');
    expect(await a.acquireLease('/c/rose.quillora')).toBe('acquired');
    expect(await a.acquireLease('/c/rose.quillora')).toBe('acquired');
    expect(await b.acquireLease('/c/rose.quillora')).toBe('held');
    r.clock.now += LEASE_STALE_MS + 1;
    expect(await b.acquireLease('/c/rose.quillora')).toBe('acquired');
    expect(JSON.parse((await r.lockText('/c/rose.quillora'))!).instanceId).toBe('b');
    expect(await a.verify('/c/rose.quillora')).toBe('lost');
    expect(await r.storage.list('local', 'locks')).toEqual([lockFileName('/c/rose.quillora')]);

    // Garbage tells nobody's name: view-only (asked again on focus) for 30 s from when it was written.
    await r.storage.writeText('local', `locks/${lockFileName('/c/tulip.quillora')}`, 'not json');
    expect(await a.acquireLease('/c/tulip.quillora')).toBe('unavailable');
    r.clock.now += LEASE_STALE_MS;
    expect(await a.acquireLease('/c/tulip.quillora')).toBe('unavailable');
    r.clock.now += 1;
    expect(await a.acquireLease('/c/tulip.quillora')).toBe('acquired');
  });

  it('judges garbage by the lock file\'s time: written 10 minutes ago it holds nothing', async () => {
    const r = rig();
    const a = r.locks('a');
    await r.storage.writeText('local', `locks/${lockFileName('/c/old.quillora')}`, '\u0000garbage{');
    r.clock.now += 600_000;
    expect(await a.acquireLease('/c/old.quillora')).toBe('acquired');
    expect(JSON.parse((await r.lockText('/c/old.quillora'))!).instanceId).toBe('a');

    // A time that cannot be read, or one ahead of the clock, counts from the first sighting.
    const future = { ...r.storage, modifiedAt: async () => r.clock.now + 3_600_000 };
    const blind = { ...r.storage, modifiedAt: async () => Promise.reject(new Error('stat failed')) };
    for (const storage of [future, blind]) {
      const key = `/c/${storage === future ? 'future' : 'blind'}.quillora`;
      await r.storage.writeText('local', `locks/${lockFileName(key)}`, 'not json');
      const b = r.locks('b', storage);
      expect(await b.acquireLease(key)).toBe('unavailable');
      r.clock.now += LEASE_STALE_MS + 1;
      expect(await b.acquireLease(key)).toBe('acquired');
    }
  });

  it('a fresh lease whose instance has ended is taken over at once; a living or silent lock keeps the 30 s rule', async () => {
    const r = rig();
    const dead = '0b5e8c3e-6f1f-4a4e-9a43-6f0c1f2b9d11';
    const alive = '7c9f1e20-1b6a-4c55-8d0e-2a9c3d4e5f60';
    for (const [holder, tells, answer] of [
      [dead, 'dead', 'acquired'],
      [alive, 'alive', 'held'],
      ['older-program', 'unknown', 'held'],
      ['not an id/..', 'dead', 'held'],
    ] as const) {
      r.instances.set(holder, tells);
      const key = `/c/${tells}-${answer}.quillora`;
      await r.storage.writeText('local', `locks/${lockFileName(key)}`, JSON.stringify({ instanceId: holder, heartbeatAt: r.clock.now }));
      expect(await r.locks('a').acquireLease(key), holder).toBe(answer);
    }
  });

  it('gives back only its own lease, and a storage failure answers unavailable', async () => {
    const r = rig();
    const a = r.locks('a');
    await a.acquire('/c/rose.quillora');
    await a.release('/c/rose.quillora');
    expect(await r.lockText('/c/rose.quillora')).toBeNull();
    await a.acquire('/c/rose.quillora');
    r.clock.now += LEASE_STALE_MS + 1;
    await r.locks('b').acquire('/c/rose.quillora');
    await a.releaseAll();
    expect(JSON.parse((await r.lockText('/c/rose.quillora'))!).instanceId).toBe('b');

    const broken: LockStorage = { ...r.storage, createExclusive: async () => Promise.reject(new Error('read-only file system')) };
    expect(await r.locks('c', broken).acquireLease('/c/new.quillora')).toBe('unavailable');
  });

  it('never lets two charts whose lock names collide share or delete one lease', async () => {
    const r = rig();
    const [first, second] = collidingKeys();
    expect(lockFileName(first)).toBe(lockFileName(second));
    const a = r.locks('a');
    expect(await a.acquireLease(first)).toBe('acquired');
    expect(await a.acquireLease(second)).toBe('unavailable');
    await a.release(second);
    expect(JSON.parse((await r.lockText(first))!).key).toBe(first);
    expect(await r.locks('b').acquireLease(second)).toBe('unavailable');
    r.clock.now += LEASE_STALE_MS + 1;
    expect(await r.locks('b').acquireLease(second)).toBe('unavailable');
  });

  it('the heartbeat refreshes held leases and reports one found in another name as lost', async () => {
    const r = rig();
    const a = r.locks('a');
    const lost: string[] = [];
    a.onLost((key) => lost.push(key));
    await a.acquire('/c/rose.quillora');
    await a.acquire('/c/tulip.quillora');
    r.clock.now += 10_000;
    await r.storage.writeText('local', `locks/${lockFileName('/c/tulip.quillora')}`, JSON.stringify({ instanceId: 'z', heartbeatAt: r.clock.now }));
    await r.storage.remove('local', `locks/${lockFileName('/c/rose.quillora')}`);
    r.ticks[0]!();
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(lost).toEqual(['/c/tulip.quillora']);
    expect(JSON.parse((await r.lockText('/c/rose.quillora'))!)).toMatchObject({ instanceId: 'a', heartbeatAt: r.clock.now });
    expect(await a.verify('/c/rose.quillora')).toBe('ok');

    const failing = r.locks('a', { ...r.storage, readText: () => Promise.reject(new Error('EIO')) });
    await failing.acquire('/c/other.quillora').catch(() => false);
    expect(await failing.verify('/c/unheld.quillora')).toBe('lost');
  });

  it('exactly one of two instances takes over a stale lease, however their steps interleave', async () => {
    const stale = JSON.stringify({ instanceId: 'dead', heartbeatAt: 0, key: '/c/rose.quillora' });
    for (let seed = 1; seed <= 150; seed++) {
      const r = rig();
      await r.storage.writeText('local', `locks/${lockFileName('/c/rose.quillora')}`, stale);
      let state = seed;
      const random = () => ((state = (state * 1103515245 + 12345) % 2 ** 31) / 2 ** 31);
      // Every storage step waits a random number of turns before and after it runs.
      const yielding = (): LockStorage => {
        const pause = async () => {
          for (let i = Math.floor(random() * 4); i > 0; i--) await new Promise((resolve) => setTimeout(resolve, 0));
        };
        const wrap =
          <A extends unknown[], T>(f: (...a: A) => Promise<T>) =>
          async (...a: A) => {
            await pause();
            const out = await f(...a);
            await pause();
            return out;
          };
        return {
          createExclusive: wrap(r.storage.createExclusive.bind(r.storage)),
          readText: wrap(r.storage.readText.bind(r.storage)),
          writeText: wrap(r.storage.writeText.bind(r.storage)),
          remove: wrap(r.storage.remove.bind(r.storage)),
          modifiedAt: wrap(r.storage.modifiedAt.bind(r.storage)),
        };
      };
      const answers = await Promise.all(['a', 'b'].map((id) => r.locks(id, yielding()).acquireLease('/c/rose.quillora')));
      expect(answers.filter((x) => x === 'acquired'), `seed ${seed}: ${answers}`).toHaveLength(1);
      const winner = ['a', 'b'][answers.indexOf('acquired')];
      expect(JSON.parse((await r.lockText('/c/rose.quillora'))!).instanceId).toBe(winner);
    }
  });
});
