// @vitest-environment jsdom
import { act } from 'react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import type { Core } from '../../../src/core-record/core';
import { createPattern } from '../../../src/core/pattern';
import { Log } from '../../../src/log';
import type { ProgressRecord } from '../../../src/progress';
import { createShareClient, ShareStore, type ShareConfig } from '../../../src/share';
import { FollowPhoneDialog, PhoneLinkedButton, SendToTestersDialog } from '../../../src/share-ui';
import { linkDays } from '../../../src/share-ui/dates';
import { manualClock } from '../helpers/manual-clock';
import { MemoryStorage } from '../helpers/memory-storage';
import { mount, shellCore, type Mounted } from '../helpers/shell-core';
import { buttonNamed, clickOn, typeInto } from '../helpers/dom-input';
import { created, pattern, progressAnswer, startLoopback, useLoopback, T, type Loopback } from './helpers/loopback';

const loopback = useLoopback();
let server: Loopback;
beforeEach(() => {
  server = loopback();
});
let mounted: Mounted[] = [];
afterEach(() => {
  mounted.forEach((m) => m.unmount());
  mounted = [];
});

// Real sockets answer between the awaits, so wait on the clock as well as on promises.
const settle = () =>
  act(async () => {
    for (let i = 0; i < 10; i++) await new Promise((r) => setTimeout(r, 5));
  });

const button = buttonNamed;
const click = clickOn;
const field = (label: string) => document.querySelector(`[aria-label="${label}"]`) as HTMLInputElement;

const CONFIG: ShareConfig = { enabled: true, testerLinks: true, phoneFollow: true, maxLinksPerPattern: 30, testerLinkDays: { default: 60, max: 180 }, syncSeconds: 30 };

async function setUp(options: { id?: string } = {}) {
  const { core } = await shellCore();
  Object.assign(core, { log: new Log() });
  (core.services as unknown as Record<string, unknown>).shell = { copyText: async () => true };
  const records = new Map<string, ProgressRecord>();
  const store = new ShareStore({
    client: createShareClient(server.api, () => 'cred'),
    storage: new MemoryStorage(),
    config: () => CONFIG,
    progress: { get: (k) => records.get(k) ?? null, put: (_kind, k, _n, r) => (records.set(k, r), true) },
  });
  const chart = createPattern({ craft: 'graphghan', cols: 4, rows: 4 });
  if (options.id !== undefined) chart.id = options.id;
  await act(async () => {
    await core.documents.createChart({ pattern: chart, baseName: 'Tulips' });
  });
  const tabId = core.documents.getSnapshot().activeId!;
  return { core, store, tabId, clientId: chart.id };
}

const open = (core: Core, node: React.ReactNode) => mounted.push(mount(core, node));

describe('the link days of a test', () => {
  it.each([
    ['2026-12-17T18:00:00Z', '2026-12-18', 1],
    ['2026-12-17T06:00:00Z', '2026-12-18', 2],
    ['2026-12-17T06:00:00Z', '2027-12-18', 180],
    ['2026-12-17T23:59:58Z', '2026-12-17', 1],
  ])('at %s until %s: %i days', (now, date, days) => {
    expect(linkDays(date, Date.parse(now), 180)).toBe(days);
  });
});

describe('Send to testers', () => {
  it('starts a test with two testers and lists both links', async () => {
    const { core, store, clientId } = await setUp();
    const p = pattern({ clientPatternId: clientId });
    const a = created({ label: 'Ann' });
    const b = created({ label: 'Bo' });
    server.script.set('POST /api/v1/share/patterns', { body: { pattern: p, changedRows: [] } });
    server.script.set(`POST /api/v1/share/patterns/${p.id}/links`, [{ body: a }, { body: b }]);
    server.script.set(`GET /api/v1/share/patterns/${p.id}/notes`, { body: { notes: [], serverTime: T } });
    open(core, <SendToTestersDialog dialog={{ kind: 'sendToTesters' }} close={() => undefined} store={store} />);
    expect(button('Start the test')!.disabled).toBe(true);
    typeInto(field('Testers 1'), '  Ann ');
    click(button('Add a tester')!);
    typeInto(field('Testers 2'), 'Bo');
    click(button('Start the test')!);
    await settle();
    expect(server.seen.filter((s) => s.path.endsWith('/links')).map((s) => (s.body as { label: string }).label)).toEqual(['Ann', 'Bo']);
    expect(document.querySelector('.ql-share-running')?.textContent).toBe('Tulips 1 · 2 testers');
    expect([...document.querySelectorAll('.ql-share-link__label')].map((l) => l.textContent)).toEqual(['Ann', 'Bo']);
    // The start button went with the form; the focus stays in the dialog, on "Done".
    expect(document.activeElement?.textContent).toBe('Done');
  });

  it('fetches notes on opening a running test and shows a tester the service lost as "Removed"', async () => {
    const { core, store, clientId } = await setUp();
    const p = pattern({ clientPatternId: clientId });
    const a = created({ label: 'Ann' });
    server.script.set('POST /api/v1/share/patterns', { body: { pattern: p, changedRows: [] } });
    server.script.set(`POST /api/v1/share/patterns/${p.id}/links`, { body: a });
    server.script.set(`GET /api/v1/share/patterns/${p.id}/notes`, { body: { notes: [], serverTime: T } });
    server.script.set(`POST /api/v1/share/links/${a.link.id}/revoke`, { status: 404, body: { code: 'not_found' } });
    await store.startTest(clientId, { title: 'Tulips', rows: [], grid: { rows: 4 } } as never, ['Ann'], 5);
    server.seen.length = 0;
    open(core, <SendToTestersDialog dialog={{ kind: 'sendToTesters' }} close={() => undefined} store={store} />);
    await settle();
    expect(server.seen.map((s) => s.path)).toEqual([`/api/v1/share/patterns/${p.id}/notes`]);
    click(document.querySelector('[aria-label="Stop this tester\'s link: Ann"]')!);
    await settle();
    expect(document.querySelector('.ql-share-link')?.textContent).toBe('AnnRemoved');
    expect(document.querySelector('.ql-share-running')?.textContent).toBe('Tulips · 0 testers');
  });

  it('shows the problem in a banner and stays open when starting fails', async () => {
    const { core, store } = await setUp();
    server.script.set('POST /api/v1/share/patterns', { status: 409, body: { code: 'cap' } });
    let closed = false;
    open(core, <SendToTestersDialog dialog={{ kind: 'sendToTesters' }} close={() => (closed = true)} store={store} />);
    typeInto(field('Testers 1'), 'Ann');
    click(button('Start the test')!);
    await settle();
    expect(document.querySelector('[role="alert"]')?.textContent).toBe("You've reached the limit for shared patterns or links. Stop sharing one first.");
    expect(closed).toBe(false);
  });

  it('disables adding a tester at the most links a pattern may have', async () => {
    const { core, store } = await setUp();
    open(core, <SendToTestersDialog dialog={{ kind: 'sendToTesters' }} close={() => undefined} store={store} />);
    for (let i = 1; i < 30; i++) click(button('Add a tester')!);
    expect(document.querySelectorAll('input[placeholder="A name you\'ll recognise"]')).toHaveLength(30);
    expect(button('Add a tester')!.disabled).toBe(true);
  });

  it('fails with the generic problem for a chart whose id cannot be shared, sending nothing', async () => {
    const { core, store } = await setUp({ id: 'not a valid id!' });
    open(core, <SendToTestersDialog dialog={{ kind: 'sendToTesters' }} close={() => undefined} store={store} />);
    typeInto(field('Testers 1'), 'Ann');
    click(button('Start the test')!);
    await settle();
    expect(document.querySelector('[role="alert"]')?.textContent).toBe("That didn't work. Please try again.");
    expect(server.seen).toEqual([]);
  });
});

describe('Follow on my phone', () => {
  it('shows the QR code, asks every 3 s whether the phone opened it and closes 2 s after', async () => {
    const { core, store, clientId } = await setUp();
    const p = pattern({ purpose: 'follow', clientPatternId: clientId });
    const made = created({ purpose: 'follow', label: null });
    server.script.set('POST /api/v1/share/patterns', { body: { pattern: p, changedRows: [] } });
    server.script.set(`POST /api/v1/share/patterns/${p.id}/links`, { body: made });
    server.script.set(`GET /api/v1/share/patterns/${p.id}/progress`, { body: progressAnswer() });
    server.script.set(`GET /api/v1/share/patterns/${p.id}`, [
      { body: { pattern: p, links: [made.link] } },
      { body: { pattern: p, links: [{ ...made.link, firstUsedAt: T }] } },
    ]);
    const clock = manualClock(0);
    let closed = false;
    open(core, <FollowPhoneDialog dialog={{ kind: 'followPhone' }} close={() => (closed = true)} store={store} timers={clock} />);
    expect(document.body.textContent).toContain('Getting the link ready…');
    await settle();
    expect(document.querySelector('svg[role="img"]')?.getAttribute('aria-label')).toBe('QR code for the link to this pattern');
    expect(document.body.textContent).toContain("Scan with your phone's camera.");
    const asked = () => server.seen.filter((s) => s.path === `/api/v1/share/patterns/${p.id}`).length;
    await act(async () => clock.advance(2999));
    expect(asked()).toBe(0);
    await act(async () => clock.advance(1));
    await settle();
    expect(asked()).toBe(1);
    await act(async () => clock.advance(3000));
    await settle();
    expect(asked()).toBe(2);
    expect(document.body.textContent).toContain('Your phone is connected.');
    await act(async () => clock.advance(1999));
    expect(closed).toBe(false);
    await act(async () => clock.advance(1));
    expect(closed).toBe(true);
  });

  it('says to connect to the internet when the service cannot be reached', async () => {
    const { core, clientId } = await setUp();
    void clientId;
    const gone = await startLoopback();
    await gone.close();
    const store = new ShareStore({ client: createShareClient(gone.api, () => 'cred'), storage: null, config: () => CONFIG, progress: { get: () => null, put: () => true } });
    open(core, <FollowPhoneDialog dialog={{ kind: 'followPhone' }} close={() => undefined} store={store} timers={manualClock(0)} />);
    await settle();
    expect(document.querySelector('[role="alert"]')?.textContent).toBe('Connect to the internet to follow on your phone.');
  });

  it('puts "Phone linked" in the status bar only while the chart is followed', async () => {
    const { core, store, tabId, clientId } = await setUp();
    open(core, <PhoneLinkedButton core={core} tabId={tabId} store={store} />);
    expect(button('Phone linked')).toBeUndefined();
    const p = pattern({ purpose: 'follow', clientPatternId: clientId });
    server.script.set('POST /api/v1/share/patterns', { body: { pattern: p, changedRows: [] } });
    server.script.set(`POST /api/v1/share/patterns/${p.id}/links`, { body: created({ purpose: 'follow', label: null }) });
    server.script.set(`GET /api/v1/share/patterns/${p.id}/progress`, { body: progressAnswer() });
    await act(async () => {
      await store.startFollow(clientId, { rows: [], grid: { rows: 4 }, unit: 'rows' } as never, { kind: 'chart', key: tabId, name: 'T' });
    });
    expect(button('Phone linked')).toBeDefined();
  });

  it('shows no phone button for a chart whose id cannot be shared', async () => {
    const { core, tabId } = await setUp({ id: 'bad id' });
    open(core, <PhoneLinkedButton core={core} tabId={tabId} />);
    expect(button('Phone linked')).toBeUndefined();
  });
});
