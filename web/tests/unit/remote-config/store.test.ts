import { describe, expect, it, vi } from 'vitest';
import type { ConfigStorage } from '../../../src/remote-config/ports';
import type { StorageRoot } from '../../../src/storage/types';
import { checkPayload } from '../../../src/remote-config/schema';
import { CACHE_FILE, createRemoteConfig, REFRESH_INTERVAL_MS, type RemoteConfigOptions } from '../../../src/remote-config/store';
import { keyMap, payload, signDocument, testKey } from './signing';

const key = testKey(11);
const stranger = testKey(12);
const keys = keyMap(key);
const doc = (serial: number, flags: Record<string, unknown> = {}) => signDocument(payload(serial, flags), key);

class MemoryStorage implements ConfigStorage {
  files = new Map<string, string>();
  writes: string[] = [];
  failRead: Error | null = null;
  failWrite: Error | null = null;
  async readText(root: StorageRoot, path: string) {
    if (this.failRead) throw this.failRead;
    return this.files.get(`${root}/${path}`) ?? null;
  }
  async writeText(root: StorageRoot, path: string, text: string) {
    if (this.failWrite) throw this.failWrite;
    this.writes.push(`${root}/${path}`);
    this.files.set(`${root}/${path}`, text);
  }
  get cache() {
    return this.files.get(`local/${CACHE_FILE}`);
  }
}

function setup(options: { cached?: string; fetched?: (string | null)[]; overrides?: Partial<RemoteConfigOptions> } = {}) {
  const storage = new MemoryStorage();
  if (options.cached !== undefined) storage.files.set(`local/${CACHE_FILE}`, options.cached);
  const answers = [...(options.fetched ?? [])];
  const fetchDocument = vi.fn(async () => (answers.length > 0 ? answers.shift()! : null));
  let time = 1_000_000;
  const timers: { everyMs: number; run: () => void; stopped: boolean }[] = [];
  const errors: unknown[] = [];
  const store = createRemoteConfig({
    storage,
    appVersion: '1.0.2',
    fetchDocument,
    publicKeys: keys,
    onError: (e) => errors.push(e),
    now: () => time,
    repeat: (everyMs, run) => {
      const timer = { everyMs, run, stopped: false };
      timers.push(timer);
      return () => {
        timer.stopped = true;
      };
    },
    ...options.overrides,
  });
  return {
    store,
    storage,
    fetchDocument,
    timers,
    errors,
    advance: (ms: number) => {
      time += ms;
    },
    now: () => time,
  };
}

/** start() does not wait for its refresh; this lets that refresh finish. */
async function started(t: ReturnType<typeof setup>) {
  await t.store.start();
  await t.store.refresh();
}

describe('choosing the configuration in force', () => {
  it('keeps the built-in defaults with no cache and no network', async () => {
    const t = setup();
    expect(t.store.getSnapshot()).toMatchObject({ source: 'defaults', lastFetchAt: null });
    await started(t);
    expect(t.store.getSnapshot()).toMatchObject({ source: 'defaults', lastFetchAt: null });
    expect(t.store.config().flags.voiceCommands.enabled).toBe(true);
    expect(t.storage.writes).toEqual([]);
  });

  it('ignores a fetched serial 7 while the cache holds serial 9', async () => {
    const cached = doc(9);
    const t = setup({ cached, fetched: [doc(7)] });
    await started(t);
    expect(t.store.getSnapshot()).toMatchObject({ source: 'cached', config: { serial: 9 } });
    expect(t.storage.cache).toBe(cached);
    expect(t.storage.writes).toEqual([]);
  });

  it('takes a fetched document of equal serial and rewrites the cache with its exact text', async () => {
    const fetched = doc(9, { flags: { colorways: true } });
    const t = setup({ cached: doc(9), fetched: [fetched] });
    await started(t);
    expect(t.store.getSnapshot()).toMatchObject({ source: 'fetched', config: { serial: 9 }, lastFetchAt: t.now() });
    expect(t.storage.cache).toBe(fetched);
    expect(t.store.flag('colorways')).toBe(true);
  });

  it.each([
    ['an unknown key', signDocument(payload(20), stranger)],
    ['a tampered payload', doc(20).replace(/\.[^.]+\./, `.${doc(21).split('.')[1]}.`)],
    ['a fourth segment', `${doc(20)}.AA`],
  ])('changes nothing for a fetched document with %s', async (_name, fetched) => {
    const cached = doc(9);
    const t = setup({ cached, fetched: [fetched] });
    await started(t);
    expect(t.store.getSnapshot()).toMatchObject({ source: 'cached', config: { serial: 9 } });
    expect(t.storage.cache).toBe(cached);
  });

  it('replaces a damaged cache with any valid fetched document, whatever its serial', async () => {
    const fetched = doc(1);
    const t = setup({ cached: 'not a document', fetched: [fetched] });
    await t.store.start();
    expect(t.store.getSnapshot().source).toBe('defaults');
    await t.store.refresh();
    expect(t.store.getSnapshot()).toMatchObject({ source: 'fetched', config: { serial: 1 } });
    expect(t.storage.cache).toBe(fetched);
  });

  it('falls back to the cached source after a 304, and keeps the payload on a repeat of the same serial', async () => {
    const t = setup({ fetched: [doc(4), null, doc(4)] });
    await started(t);
    const first = t.store.getSnapshot();
    expect(first).toMatchObject({ source: 'fetched', lastFetchAt: t.now() });

    t.advance(1000);
    await t.store.refresh();
    expect(t.store.getSnapshot()).toMatchObject({ source: 'cached', config: { serial: 4 }, lastFetchAt: first.lastFetchAt });

    t.advance(1000);
    await t.store.refresh();
    const listener = vi.fn();
    t.store.subscribe(listener);
    const before = t.store.getSnapshot();
    t.advance(1000);
    await t.store.refresh(); // nothing new: same serial, same source
    expect(listener).toHaveBeenCalledTimes(1);
    expect(t.store.getSnapshot().config).toBe(before.config);
  });

  it('updates lastFetchAt when the same document arrives again, and tells listeners', async () => {
    const t = setup({ fetched: [doc(4), doc(4)] });
    await started(t);
    const config = t.store.config();
    const listener = vi.fn();
    t.store.subscribe(listener);
    t.advance(5000);
    await t.store.refresh();
    expect(listener).toHaveBeenCalledTimes(1);
    expect(t.store.getSnapshot()).toMatchObject({ source: 'fetched', lastFetchAt: t.now() });
    expect(t.store.config()).toBe(config);
  });

  it('hands read, write and fetch failures to onError and goes on with what it has', async () => {
    const t = setup({ fetched: [doc(3)] });
    t.storage.failRead = new Error('disk on fire');
    t.storage.failWrite = new Error('disk full');
    await started(t);
    expect(t.errors.map(String)).toEqual(['Error: disk on fire', 'Error: disk full']);
    expect(t.store.getSnapshot()).toMatchObject({ source: 'fetched', config: { serial: 3 } });

    t.fetchDocument.mockRejectedValueOnce(new Error('boom'));
    await t.store.refresh();
    expect(t.errors.map(String)).toContain('Error: boom');
    expect(t.store.getSnapshot().source).toBe('cached');
  });

  it('uses a development fixture instead of everything else', async () => {
    const checked = checkPayload(payload(77, { flags: { gradients: true } }));
    if (!checked.ok) throw new Error(checked.reason);
    const t = setup({ cached: doc(9), fetched: [doc(10)], overrides: { devFixture: checked.payload } });
    await started(t);
    expect(t.store.getSnapshot()).toMatchObject({ source: 'fixture', config: { serial: 77 } });
    expect(t.fetchDocument).not.toHaveBeenCalled();
    expect(t.timers).toEqual([]);
  });
});

describe('refreshing', () => {
  it('runs one refresh at a time; concurrent calls share it', async () => {
    let release!: (text: string | null) => void;
    const t = setup();
    t.fetchDocument.mockImplementation(() => new Promise((resolve) => (release = resolve)));
    await t.store.start(); // its refresh is now in flight
    const a = t.store.refresh();
    const b = t.store.refresh();
    t.store.onFocus(); // no attempt finished yet
    expect(a).toBe(b);
    release(doc(2));
    await a;
    expect(t.fetchDocument).toHaveBeenCalledTimes(1);
    expect(t.store.getSnapshot().config.serial).toBe(2);
  });

  it('refreshes every 24 hours from start until disposed, with one timer', async () => {
    const t = setup({ fetched: [null, doc(6)] });
    await started(t);
    await t.store.start();
    expect(t.timers).toHaveLength(1);
    expect(t.timers[0].everyMs).toBe(REFRESH_INTERVAL_MS);
    t.timers[0].run();
    await t.store.refresh();
    expect(t.store.getSnapshot().config.serial).toBe(6);
    t.store.dispose();
    expect(t.timers[0].stopped).toBe(true);
  });

  it('refreshes on focus only after a day without an attempt', async () => {
    const t = setup();
    await started(t);
    const calls = () => t.fetchDocument.mock.calls.length;
    const before = calls();
    t.advance(10 * 60_000);
    t.store.onFocus();
    expect(calls()).toBe(before);
    t.advance(REFRESH_INTERVAL_MS - 10 * 60_000);
    t.store.onFocus();
    await t.store.refresh();
    expect(calls()).toBe(before + 1);
  });
});

describe('reading the configuration', () => {
  it('counts a switch only when its own entry is exactly true', async () => {
    const t = setup({ fetched: [doc(1, { flags: { colorways: true, gradients: false } })] });
    await started(t);
    expect(['colorways', 'gradients', 'object-effects', 'toString', '__proto__'].map((id) => t.store.flag(id))).toEqual([
      true,
      false,
      false,
      false,
      false,
    ]);
  });

  it('lists the messages in force for a group at a time, in document order', async () => {
    const m = (id: string, extra: Record<string, unknown>) => ({
      id,
      severity: 'info',
      title: id,
      body: 'b',
      link: null,
      showFrom: null,
      showUntil: null,
      audience: [],
      ...extra,
    });
    const messages = [
      m('always', {}),
      m('later', { showFrom: '2026-11-01T00:00:00Z' }),
      m('ended', { showUntil: '2026-10-01T00:00:00Z' }),
      m('window', { showFrom: '2026-10-01T00:00:00Z', showUntil: '2026-10-02T00:00:00+02:00' }),
      m('testers', { audience: ['tester', 'beta'] }),
    ];
    const t = setup({ fetched: [doc(1, { messages })] });
    await started(t);
    const at = Date.UTC(2026, 9, 1, 12);
    expect(t.store.messages('stable', at).map((x) => x.id)).toEqual(['always', 'window']);
    expect(t.store.messages('beta', at).map((x) => x.id)).toEqual(['always', 'window', 'testers']);
    // showFrom is inclusive, showUntil exclusive.
    expect(t.store.messages('stable', Date.UTC(2026, 9, 1)).map((x) => x.id)).toEqual(['always', 'window']);
    expect(t.store.messages('stable', Date.UTC(2026, 9, 1, 22)).map((x) => x.id)).toEqual(['always']);
  });

  it.each([
    ['1.0.10', '1.0.2', true],
    ['1.1.0', '1.1.0-beta.2', true],
    ['1.1.0-beta.2', '1.1.0-beta.11', false],
    ['1.0.2', '1.0.2', false],
    ['1.0.3', '', false],
    [null, '0.0.1', false],
  ])('minimum %s: version %j is below it: %s', async (minimum, version, below) => {
    const t = setup({ fetched: [doc(1, { minimumVersion: minimum })] });
    await started(t);
    expect(t.store.belowMinimumVersion(version)).toBe(below);
  });

  it('compares with the application version by default', async () => {
    const t = setup({ fetched: [doc(1, { minimumVersion: '1.0.3' })] });
    await started(t);
    expect(t.store.belowMinimumVersion()).toBe(true);
  });
});
