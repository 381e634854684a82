import { describe, expect, it } from 'vitest';
import { ActiveSync, type ActiveSyncDeps } from '../../../src/share/active-sync';
import type { ShareConfig } from '../../../src/share/store';
import { manualClock } from '../helpers/manual-clock';

const flush = async () => {
  for (let i = 0; i < 5; i++) await Promise.resolve();
};

function setup(over: Partial<ShareConfig> = {}, has = { test: true, follow: true }) {
  const clock = manualClock(0);
  const calls: string[] = [];
  const toasts: [string, number][] = [];
  let marked: number[] = [];
  let changed: number[] = [];
  const config: ShareConfig = { enabled: true, testerLinks: true, phoneFollow: true, maxLinksPerPattern: 30, testerLinkDays: { default: 60, max: 180 }, syncSeconds: 30, ...over };
  const store: ActiveSyncDeps['store'] = {
    get config() {
      return config;
    },
    test: () => (has.test ? ({} as never) : null),
    follow: () => (has.follow ? ({} as never) : null),
    refreshNotes: async () => {
      calls.push(`notes@${clock.now()}`);
      return { ok: true, value: 0 };
    },
    syncFollow: async () => {
      calls.push(`sync@${clock.now()}`);
      const value = { markedElsewhere: marked, movedElsewhere: false };
      marked = [];
      return { ok: true, value };
    },
    updateFollowSnapshot: async () => {
      calls.push(`snapshot@${clock.now()}`);
      return { ok: true, value: changed };
    },
  };
  const sync = new ActiveSync({
    store,
    clock,
    chart: {
      clientId: 'chart_1',
      subject: { kind: 'chart', key: 'k', name: 'n' },
      rowCount: () => 4,
      unit: () => 'rows',
      snapshot: () => ({ rows: [{ n: 1 }, { n: 2 }, { n: 7 }] }) as never,
      rowNumber: (i) => [1, 2, 7][i] ?? i + 1,
    },
    toast: (key, vars) => void toasts.push([key, vars.n]),
  });
  return {
    clock,
    calls,
    toasts,
    sync,
    markNext: (rows: number[]) => (marked = rows),
    changeNext: (rows: number[]) => (changed = rows),
    advance: async (ms: number) => {
      clock.advance(ms);
      await flush();
    },
  };
}

describe('the background sync of the active chart', () => {
  it('fetches notes and syncs progress at once, then every interval, never below 10 s', async () => {
    const s = setup({ syncSeconds: 5 });
    s.sync.start();
    await flush();
    expect(s.calls).toEqual(['notes@0', 'sync@0']);
    await s.advance(5000);
    expect(s.calls).toHaveLength(2);
    await s.advance(5000);
    expect(s.calls).toEqual(['notes@0', 'sync@0', 'notes@10000', 'sync@10000']);
    s.sync.stop();
    await s.advance(60_000);
    expect(s.calls).toHaveLength(4);
  });

  it('runs only what the switches and records allow', async () => {
    const off = setup({ enabled: false });
    off.sync.start();
    const noPhone = setup({ phoneFollow: false });
    noPhone.sync.start();
    const noTest = setup({}, { test: false, follow: true });
    noTest.sync.start();
    await flush();
    expect([off.calls, noPhone.calls, noTest.calls]).toEqual([[], ['notes@0'], ['sync@0']]);
  });

  it('syncs 800 ms after the last progress change and tells of rows marked on the phone', async () => {
    const s = setup();
    s.sync.start();
    await flush();
    s.calls.length = 0;
    s.sync.progressChanged();
    await s.advance(500);
    s.sync.progressChanged();
    await s.advance(500);
    expect(s.calls).toEqual([]);
    s.markNext([0, 2]);
    await s.advance(300);
    expect(s.calls).toEqual(['sync@1300']);
    expect(s.toasts).toEqual([['share.phone.markedDone', 7]]);
  });

  it('sends a new snapshot 4 s after the chart last changed and names the first changed row', async () => {
    const s = setup();
    s.sync.start();
    await flush();
    s.calls.length = 0;
    s.changeNext([2, 1]);
    s.sync.chartChanged();
    await s.advance(3000);
    s.sync.chartChanged();
    await s.advance(3999);
    expect(s.calls).toEqual([]);
    await s.advance(1);
    expect(s.calls).toEqual(['snapshot@7000']);
    expect(s.toasts).toEqual([['share.phone.changed', 2]]);
  });
});

describe('a progress change during a sync', () => {
  it('is synced 800 ms after that sync ends, not lost', async () => {
    const s = setup();
    s.sync.start();
    // The first sync is still running: the change waits for it.
    s.sync.progressChanged();
    await flush();
    s.calls.length = 0;
    await s.advance(799);
    expect(s.calls).toEqual([]);
    await s.advance(1);
    expect(s.calls).toEqual(['sync@800']);
  });
});
