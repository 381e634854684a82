import { describe, expect, it, vi } from 'vitest';
import { FAILURE_FILE, UpdateController, type UpdateControllerOptions } from '../../../../src/app/updates/controller';
import type { UpdateOffer, UpdaterService } from '../../../../src/services/updater';
import { MemoryStorage } from '../../helpers/memory-storage';
import { FakeClock, settle } from './fake-clock';

const HOUR = 3_600_000;

interface OfferScript {
  progress?: (number | null)[];
  fail?: unknown;
  failAfterHook?: unknown;
}

function offer(version: string, script: OfferScript = {}) {
  const installed: string[] = [];
  const o: UpdateOffer & { installed: string[] } = {
    version,
    notes: 'Fixes',
    date: '2026-12-01T10:00:00Z',
    installed,
    async install(onProgress, { beforeInstall } = {}) {
      for (const p of script.progress ?? [0, 0.5, 1]) onProgress(p);
      if (script.fail) throw script.fail;
      if (beforeInstall && (await beforeInstall()) === false) return false;
      if (script.failAfterHook) throw script.failAfterHook;
      installed.push(version);
      return true;
    },
  };
  return o;
}

function setup(options: Partial<UpdateControllerOptions> & { answers?: (UpdateOffer | null | Error)[] } = {}) {
  const clock = new FakeClock();
  const storage = new MemoryStorage();
  const answers = options.answers ?? [];
  const asked: (string | null | undefined)[] = [];
  const updater: UpdaterService = {
    async check({ channel } = {}) {
      asked.push(channel);
      const next = answers.length > 1 ? answers.shift()! : answers[0] ?? null;
      if (next instanceof Error) throw next;
      return next;
    },
  };
  const log = { info: vi.fn(), warn: vi.fn() };
  let channel = 'stable';
  const controller = new UpdateController({
    updater,
    failureStorage: storage,
    log,
    channel: () => channel,
    now: clock.now,
    setTimer: clock.setTimer,
    clearTimer: clock.clearTimer,
    ...options,
  });
  return {
    controller, clock, storage, asked, log,
    setChannel: (c: string) => { channel = c; },
    events: () => log.info.mock.calls.map((c) => c[0]).concat(log.warn.mock.calls.map((c) => c[0])),
  };
}

describe('UpdateController timers', () => {
  it('runs the first pass once, at settling or after 5 s, and the next 6 hours after', async () => {
    const t = setup({ answers: [null] });
    t.controller.start();
    await t.clock.advance(2_000);
    expect(t.asked).toHaveLength(0);
    t.controller.markStartupSettled();
    await settle();
    expect(t.asked).toHaveLength(1);
    await t.clock.advance(3_000);
    expect(t.asked).toHaveLength(1);
    await t.clock.advance(6 * HOUR - 3_001);
    expect(t.asked).toHaveLength(1);
    await t.clock.advance(1);
    expect(t.asked).toHaveLength(2);
    t.controller.stop();
    await t.clock.advance(12 * HOUR);
    expect(t.asked).toHaveLength(2);
    expect(t.clock.pending).toBe(0);
  });

  it('runs the first pass after 5 s without settling; a second start only counts', async () => {
    const t = setup({ answers: [null] });
    const stopOne = t.controller.start();
    const stopTwo = t.controller.start();
    await t.clock.advance(5_000);
    expect(t.asked).toHaveLength(1);
    t.controller.markStartupSettled();
    await settle();
    expect(t.asked).toHaveLength(1);
    stopOne();
    stopOne();
    expect(t.clock.pending).toBe(1);
    stopTwo();
    expect(t.clock.pending).toBe(0);
  });

  it('checks on focus only 6 hours after the last check', async () => {
    const t = setup({ answers: [null] });
    t.controller.onFocus();
    await settle();
    expect(t.asked).toHaveLength(0); // never checked yet
    await t.controller.check();
    await t.clock.advance(5 * HOUR);
    t.controller.onFocus();
    await settle();
    expect(t.asked).toHaveLength(1);
    await t.clock.advance(HOUR);
    t.controller.onFocus();
    await settle();
    expect(t.asked).toHaveLength(2);
  });

  it('does nothing at all without an updater', async () => {
    const t = setup({ updater: null });
    const stop = t.controller.start();
    t.controller.markStartupSettled();
    expect(await t.controller.check()).toBeNull();
    expect(await t.controller.install()).toBe(false);
    stop();
    expect(t.clock.pending).toBe(0);
    expect(t.controller.getSnapshot().phase).toBe('idle');
    expect(t.controller.showBanner).toBe(false);
  });
});

describe('UpdateController check', () => {
  it('keeps a background failure quiet and shows a foreground one', async () => {
    const t = setup({ answers: [new Error('failed to connect: connection refused')] });
    await t.controller.check({ background: true });
    expect(t.controller.getSnapshot()).toMatchObject({ phase: 'idle', failedOp: 'check' });
    expect(t.controller.showBanner).toBe(false);
    await t.controller.check();
    expect(t.controller.getSnapshot()).toMatchObject({ phase: 'failed', error: 'check/offline', failureCategory: 'offline' });
    expect(t.controller.showBanner).toBe(true);
    // A failure shown and not dismissed holds background checks back.
    await t.controller.check({ background: true });
    expect(t.asked).toHaveLength(2);
    expect(t.events()).toContain('update.checkFailed');
  });

  it('offers a release on the channel asked with and binds it to that channel', async () => {
    const t = setup({ answers: [offer('1.4.0')] });
    t.setChannel('beta');
    await t.controller.check();
    expect(t.asked).toEqual(['beta']);
    expect(t.controller.getSnapshot()).toMatchObject({ phase: 'available', channel: 'beta', lastCheckedAt: t.clock.time });
    expect(t.controller.showBanner).toBe(true);
    t.setChannel('stable');
    expect(t.controller.channelMoved()).toBe(true);
    expect(t.controller.showBanner).toBe(false);
    t.controller.syncChannel();
    expect(t.controller.getSnapshot().update).toBeNull();
    await settle();
    expect(t.asked).toEqual(['beta', 'stable']);
    expect(t.log.info).toHaveBeenCalledWith('update.channelMoved', { at: 'settings' });
  });

  it('hides a dismissed version and shows the next one', async () => {
    const t = setup({ answers: [offer('1.4.0'), offer('1.4.0'), offer('1.4.1')] });
    await t.controller.check();
    t.controller.dismiss();
    expect(t.controller.showBanner).toBe(false);
    await t.controller.check();
    expect(t.controller.showBanner).toBe(false);
    await t.controller.check();
    expect(t.controller.showBanner).toBe(true);
  });
});

describe('UpdateController install', () => {
  it('goes to installing from progress 1 and answers true', async () => {
    const found = offer('1.4.0');
    const t = setup({ answers: [found], beforeInstall: async () => true });
    await t.controller.check();
    const phases: string[] = [];
    t.controller.subscribe(() => phases.push(`${t.controller.getSnapshot().phase}:${t.controller.getSnapshot().progress}`));
    expect(await t.controller.install()).toBe(true);
    expect(found.installed).toEqual(['1.4.0']);
    expect(phases).toContain('downloading:0.5');
    expect(phases).toContain('installing:1');
    expect(t.controller.getSnapshot().phase).toBe('installing');
  });

  it('returns to the offer when the unsaved-charts question is cancelled', async () => {
    const found = offer('1.4.0');
    const t = setup({ answers: [found], beforeInstall: async () => false, afterFailedInstall: vi.fn() });
    await t.controller.check();
    expect(await t.controller.install()).toBe(false);
    expect(found.installed).toEqual([]);
    expect(t.controller.getSnapshot()).toMatchObject({ phase: 'available', progress: null, recovering: false });
    expect(t.events()).toContain('update.installCancelled');
  });

  it.each([
    ['install', 'before'],
    ['beforeInstall', 'downloading'],
  ] as const)('drops the offer when the channel moved (at %s)', async (at, when) => {
    const found = offer('1.4.0');
    const t = setup({ answers: [found, null], beforeInstall: async () => true });
    await t.controller.check();
    if (when === 'before') t.setChannel('beta');
    else t.controller.subscribe(() => t.controller.getSnapshot().progress === 0.5 && t.setChannel('beta'));
    expect(await t.controller.install()).toBe(false);
    await settle();
    expect(found.installed).toEqual([]);
    expect(t.log.info).toHaveBeenCalledWith('update.channelMoved', { at });
    expect(t.asked).toEqual(['stable', 'beta']);
    expect(t.controller.getSnapshot()).toMatchObject({ phase: 'upToDate', update: null });
  });

  it('fails before the quit preparation without recovering', async () => {
    const after = vi.fn();
    const t = setup({
      answers: [offer('1.4.0', { fail: new Error('`Download request failed with status: 503 Service Unavailable`') })],
      beforeInstall: async () => true,
      afterFailedInstall: after,
    });
    await t.controller.check();
    expect(await t.controller.install()).toBe(false);
    expect(t.controller.getSnapshot()).toMatchObject({
      phase: 'failed', failedOp: 'install', error: 'install/interrupted HTTP 503', recovering: false,
    });
    expect(after).not.toHaveBeenCalled();
    expect(t.storage.files.has(`local:${FAILURE_FILE}`)).toBe(false);
  });

  it('writes the failure file before recovering, and a new controller starts failed from it', async () => {
    const order: string[] = [];
    const t = setup({
      answers: [offer('1.4.0', { failAfterHook: new Error('Failed to move the new app into place: busy') })],
      beforeInstall: async () => true,
      afterFailedInstall: async () => {
        order.push(`recover:${t.storage.files.get(`local:${FAILURE_FILE}`)}`);
        expect(t.controller.getSnapshot().recovering).toBe(true);
      },
    });
    await t.controller.check();
    expect(await t.controller.install()).toBe(false);
    expect(order).toEqual(['recover:{"category":"install"}']);
    expect(t.controller.getSnapshot()).toMatchObject({ phase: 'failed', recovering: false, failedOp: 'install' });

    const next = new UpdateController({ updater: { check: async () => null }, failureStorage: t.storage, log: t.log });
    await settle();
    expect(next.getSnapshot()).toMatchObject({ phase: 'failed', failureCategory: 'install', error: 'install/install', failedOp: 'check' });
    expect(next.showBanner).toBe(true);
    // Background checks wait while it shows; a dismiss deletes the file.
    expect(await next.check({ background: true })).toBeNull();
    next.dismiss();
    await settle();
    expect(t.storage.files.has(`local:${FAILURE_FILE}`)).toBe(false);
    expect(next.showBanner).toBe(false);
  });

  it('logs a recovery that fails and keeps the failure shown', async () => {
    const t = setup({
      answers: [offer('1.4.0', { failAfterHook: new Error('boom') })],
      beforeInstall: async () => true,
      afterFailedInstall: async () => {
        throw new Error('no relaunch');
      },
    });
    await t.controller.check();
    await t.controller.install();
    expect(t.events()).toContain('update.recoverFailed');
    expect(t.controller.getSnapshot()).toMatchObject({ phase: 'failed', failureCategory: 'install', recovering: false });
  });

  it('retries the operation that failed', async () => {
    const t = setup({ answers: [new Error('dns error'), offer('1.4.0')] });
    await t.controller.check();
    await t.controller.retry();
    expect(t.controller.getSnapshot().phase).toBe('available');
  });
});

describe('UpdateController failure file', () => {
  it.each([
    ['garbage', 'not json {'],
    ['an unknown category', '{"category":"__proto__"}'],
    ['a list', '[1,2]'],
    ['null', 'null'],
  ])('ignores %s', async (_, text) => {
    const storage = new MemoryStorage();
    storage.files.set(`local:${FAILURE_FILE}`, text);
    const c = new UpdateController({ updater: { check: async () => null }, failureStorage: storage, log: { info() {}, warn() {} } });
    await settle();
    expect(c.getSnapshot().phase).toBe('idle');
    expect(c.showBanner).toBe(false);
  });

  it('deletes the file on a check and queues writes in order; a failed write only logs', async () => {
    const t = setup({ answers: [null] });
    t.storage.files.set(`local:${FAILURE_FILE}`, '{"category":"disk"}');
    await t.controller.check();
    await settle();
    expect(t.storage.files.has(`local:${FAILURE_FILE}`)).toBe(false);
    void t.controller.saveFailure('disk');
    void t.controller.saveFailure(null);
    await t.controller.saveFailure('offline');
    expect(t.storage.files.get(`local:${FAILURE_FILE}`)).toBe('{"category":"offline"}');
    t.storage.failWrites = true;
    await t.controller.saveFailure('other');
    expect(t.events()).toContain('update.failureDiagnosticUnavailable');
  });
});
