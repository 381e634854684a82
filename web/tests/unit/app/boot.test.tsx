// @vitest-environment jsdom
import { act, StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { boot } from '../../../src/app/boot';
import { fakeServices } from '../helpers/boot-services';
import { CoreProvider, useCore } from '../../../src/core-record/core-context';
import { ConfigBanners } from '../../../src/app/ConfigBanners';
import { CrashBoundary } from '../../../src/app/CrashScreen';
import { REOPEN_FILE, takeReopenList } from '../../../src/app/reopen';
import { Root } from '../../../src/app/Root';
import { BOOT_WATCHDOG_MS, startInterface } from '../../../src/app/start';
import { LayoutStore } from '../../../src/core-record/shell-stores';
import { Log } from '../../../src/log';
import { createLookup, loadedEditorStrings, shellStrings } from '../../../src/strings';
import { editorStrings } from '../../../src/strings/en-editor';
import { MemoryStorage } from '../helpers/memory-storage';
import { typeInto } from '../helpers/dom-input';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

// What the first chart needs loads ahead once the window idles (tested in root-load-ahead.test.tsx);
// here it stays out, so the editor's table cannot come in under a test of the window without it.
vi.mock('../../../src/app/load-ahead', () => ({ loadAhead: () => () => undefined }));


let container: HTMLDivElement | null = null;
afterEach(() => {
  container?.remove();
  container = null;
});

async function mount(node: React.ReactNode) {
  container = document.createElement('div');
  document.body.append(container);
  const root = createRoot(container);
  await act(async () => root.render(node));
  return container;
}

describe('boot', () => {
  it('loads settings, attaches the log with the home folder and logs the start', async () => {
    const { services, storage } = fakeServices();
    storage.files.set('config:settings.json', JSON.stringify({ editor: { handedness: 'left' } }));
    const log = new Log();
    const { core, appVersion } = await boot(services, log, { language: 'en-GB', randomId: () => 'id-1' });
    expect(appVersion).toBe('1.0.2');
    expect(core.settings.get().editor).toMatchObject({ handedness: 'left', units: 'metric' });
    expect(core.instanceId).toBe('id-1');
    expect(core.scrub.homeDir).toBe('/home/ann');
    expect(log.recent(1)[0]).toMatch(/ INFO app\.start version="1\.0\.2" os="linux" runtime="desktop"$/);
    expect(core.t('cmd.quit')).toBe('Quit Quillora');
    expect(core.remoteConfig.flag('noSuchSwitch')).toBe(false);
    core.remoteConfig.dispose();
  });

  it("reads the configuration's cached copy while the settings are still on their way, not after them", async () => {
    const { services, storage } = fakeServices();
    const reads: string[] = [];
    let releaseSettings: () => void = () => undefined;
    const settingsHeld = new Promise<void>((resolve) => (releaseSettings = resolve));
    const readText = storage.readText.bind(storage);
    const readBytes = storage.readBytes.bind(storage);
    storage.readText = async (root, path) => (reads.push(path), readText(root, path));
    storage.readBytes = async (root, path) => {
      reads.push(path);
      if (path === 'settings.json') await settingsHeld;
      return readBytes(root, path);
    };
    const booting = boot(services, new Log());
    await vi.waitFor(() => expect(reads).toContain('remote-config.jws'));
    releaseSettings();
    const { core } = await booting;
    core.remoteConfig.dispose();
  });

  it('looks for stopped sessions while the recent list and the instance lock are still on their way, and starts the heartbeat only once both are in', async () => {
    const { services, storage } = fakeServices();
    // The parts of a storage that keeps recovery files which the in-memory one leaves out.
    Object.assign(storage, {
      modifiedAt: async () => null,
      createExclusive: async (root: 'local', path: string, text: string) =>
        !storage.files.has(`${root}:${path}`) && (storage.files.set(`${root}:${path}`, text), true),
    });
    const asked: string[] = [];
    let releaseLock: () => void = () => undefined;
    const lockHeld = new Promise<void>((resolve) => (releaseLock = resolve));
    services.instances = {
      hold: async () => (await lockHeld, asked.push('lock held'), true),
      liveness: async () => 'unknown',
    };
    let releaseRecents: () => void = () => undefined;
    const recentsHeld = new Promise<void>((resolve) => (releaseRecents = resolve));
    const list = storage.list.bind(storage);
    const readBytes = storage.readBytes.bind(storage);
    const writeText = storage.writeText.bind(storage);
    storage.list = async (root, folder) => (asked.push(`list ${folder}`), list(root, folder));
    storage.readBytes = async (root, path) => {
      if (path === 'recents.json') await recentsHeld;
      return readBytes(root, path);
    };
    storage.writeText = async (root, path, text) => (asked.push(`write ${path}`), writeText(root, path, text));
    const booting = boot(services, new Log(), { randomId: () => 'id-1' });
    await vi.waitFor(() => expect(asked).toContain('list recovery'));
    // Nothing of this session is written before the charts are made and its lock is held.
    releaseRecents();
    await new Promise((resolve) => setTimeout(resolve, 20));
    expect(asked.filter((a) => a.startsWith('write recovery/'))).toEqual([]);
    releaseLock();
    const { core } = await booting;
    await vi.waitFor(() => expect(asked).toContain('write recovery/session-id-1.json'));
    expect(asked.indexOf('lock held')).toBeLessThan(asked.indexOf('write recovery/session-id-1.json'));
    expect(core.recovery).not.toBeNull();
    core.recovery?.journal.stop();
    core.remoteConfig.dispose();
  });


  it('asks before quitting while settings cannot be saved: cancel stays, close anyway quits', async () => {
    const { services, storage, askQuit } = fakeServices();
    const { core, menuApi } = await boot(services, new Log());
    core.settings.update((s) => ({ ...s, appearance: { ...s.appearance, showSplash: false } }));
    const el = await mount(
      <CoreProvider core={core}>
        <Root menuApi={menuApi} appVersion="1.0.2" />
      </CoreProvider>,
    );
    storage.failWrites = true;
    core.settings.update((s) => ({ ...s, showHints: false }));
    const button = (name: string) => [...el.querySelectorAll('[role=alertdialog] button')].find((b) => b.textContent === name) as HTMLButtonElement;
    let answer = askQuit();
    await act(async () => undefined);
    expect(el.querySelector('[role=alertdialog]')?.textContent).toContain("Your settings couldn't be saved.");
    expect(document.activeElement).toBe(button('Cancel'));
    await act(async () => button('Cancel').click());
    expect(await answer).toBe(false);
    answer = askQuit();
    await act(async () => undefined);
    await act(async () => button('Close anyway').click());
    expect(await answer).toBe(true);
    expect(el.querySelector('[role=alertdialog]')).toBeNull();
    storage.failWrites = false;
    expect(await askQuit()).toBe(true);
    expect(JSON.parse(storage.files.get('config:settings.json')!).showHints).toBe(false);
  });

  it('a settings file naming inherited theme ids boots to a working window', async () => {
    for (const id of ['__proto__', 'constructor', 'toString']) {
      const { services, storage } = fakeServices();
      const text = JSON.stringify({ appearance: { follow: 'light', lightTheme: id, darkTheme: id, showSplash: false } });
      storage.files.set('config:settings.json', text);
      const { core, menuApi } = await boot(services, new Log());
      const el = await mount(
        <CoreProvider core={core}>
          <Root menuApi={menuApi} appVersion="" />
        </CoreProvider>,
      );
      expect(el.querySelector('.ql-startscreen')).not.toBeNull();
      expect(storage.files.get('config:settings.json')).toBe(text);
      core.remoteConfig.dispose();
      container?.remove();
    }
  });
});

describe('texts before a chart is open', () => {
  it("the start screen, every menu and the command palette show no key and no empty label while the editor's table is not in", async () => {
    expect(loadedEditorStrings()).toBeNull();
    const { services } = fakeServices();
    const { core, menuApi } = await boot(services, new Log());
    core.settings.update((s) => ({ ...s, appearance: { ...s.appearance, showSplash: false } }));
    const el = await mount(
      <CoreProvider core={core}>
        <Root menuApi={menuApi} appVersion="1.0.2" />
      </CoreProvider>,
    );
    await act(() => new Promise<void>((r) => setTimeout(r, 50)));
    const keys = new Set([...Object.keys(shellStrings), ...Object.keys(editorStrings)]);
    const shown = new Set<string>();
    const read = () => {
      const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
      for (let n = walker.nextNode(); n; n = walker.nextNode()) shown.add(n.textContent!.trim());
      for (const e of document.body.querySelectorAll('[aria-label], [title], [placeholder]')) {
        for (const a of ['aria-label', 'title', 'placeholder']) if (e.hasAttribute(a)) shown.add(e.getAttribute(a)!.trim());
      }
    };
    read();
    const titles = [...el.querySelectorAll('[role="menubar"] > [role="menuitem"]')] as HTMLElement[];
    expect(titles.length).toBeGreaterThan(3);
    const emptyItems: string[] = [];
    for (const title of titles) {
      await act(async () => title.click());
      const items = [...document.querySelectorAll('[role="menu"] [role^="menuitem"]')];
      expect(items.length, title.textContent!).toBeGreaterThan(0);
      for (const item of items) if (!item.textContent!.trim()) emptyItems.push(`${title.textContent}: ${item.outerHTML.slice(0, 80)}`);
      read();
      await act(async () => title.click());
    }
    await act(async () => void core.registry.execute('app.commandPalette'));
    // Every command, setting and help entry the palette offers, a vowel at a time.
    let offered = 0;
    for (const query of ['', 'a', 'e', 'i', 'o', 'u']) {
      typeInto(document.querySelector('.ql-palette [role="combobox"]') as HTMLInputElement, query);
      const options = [...document.querySelectorAll('.ql-palette [role="option"]')];
      offered += options.length;
      for (const option of options) if (!option.textContent!.trim()) emptyItems.push(option.outerHTML.slice(0, 80));
      read();
    }
    expect(offered).toBeGreaterThan(20);
    expect(emptyItems).toEqual([]);
    // A key of a table not loaded yet, or one no table holds, shows as itself.
    expect([...shown].filter((text) => keys.has(text) || /^[a-z][A-Za-z]*(\.[A-Za-z0-9]+)+$/.test(text))).toEqual([]);
    expect(loadedEditorStrings()).toBeNull();
    core.remoteConfig.dispose();
  });
});

describe('boot failure', () => {
  it('shows the failure screen instead of a blank window, and closing still works', async () => {
    const { services } = fakeServices();
    let approveClose: (() => Promise<boolean> | boolean) | null = null;
    const closed = vi.fn(async () => undefined);
    services.window.onCloseRequested = (prepare) => {
      approveClose = prepare;
      return () => undefined;
    };
    services.window.close = closed;
    services.homeDir = () => {
      throw new TypeError('no home');
    };
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const root = document.createElement('div');
    root.id = 'root';
    document.body.append(root);
    try {
      await act(async () => startInterface(async () => services));
      expect(root.querySelector('[role=alert]')?.textContent).toContain('Something went wrong.');
      expect(await approveClose!()).toBe(true);
      const close = root.querySelector('button') as HTMLButtonElement;
      expect(close.textContent).toBe('Close Quillora');
      await act(async () => close.click());
      expect(closed).toHaveBeenCalled();
    } finally {
      root.remove();
    }
  });

  it('shows the failure screen when boot never finishes, as with settings.json a FIFO that never answers', async () => {
    vi.useFakeTimers();
    const { services } = fakeServices();
    services.storage.readBytes = () => new Promise<never>(() => undefined);
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const root = document.createElement('div');
    root.id = 'root';
    document.body.append(root);
    try {
      void startInterface(async () => services);
      await act(async () => vi.advanceTimersByTimeAsync(BOOT_WATCHDOG_MS - 1));
      expect(root.querySelector('[role=alert]')).toBeNull();
      await act(async () => vi.advanceTimersByTimeAsync(1));
      expect(root.querySelector('[role=alert]')?.textContent).toContain('Something went wrong.');
      expect(root.querySelector('button')?.textContent).toBe('Close Quillora');
    } finally {
      vi.useRealTimers();
      root.remove();
    }
  });

  it('records opened files and hands them on without duplicates', async () => {
    const { services, send } = fakeServices();
    const { core, menuApi } = await boot(services, new Log());
    const openPaths = vi.fn();
    await mount(
      <CoreProvider core={core}>
        <Root menuApi={menuApi} appVersion="1.0.2" openPaths={openPaths} />
      </CoreProvider>,
    );
    await act(async () => send({ kind: 'files', paths: ['/a.quillora', '/a.quillora', '/b.quillora'], source: 'second-instance' }));
    expect(core.diagnostics.get().openedFiles).toEqual(['/a.quillora', '/b.quillora']);
    expect(openPaths).toHaveBeenCalledWith(['/a.quillora', '/a.quillora', '/b.quillora'], 'second-instance');
  });
});

describe('updates in the root view', () => {
  it('"Check for updates" on a chart of a newer format opens the update dialog', async () => {
    const { services } = fakeServices();
    Object.assign(services, { updater: { check: async () => null }, relaunch: async () => undefined });
    const { core, menuApi } = await boot(services, new Log());
    const el = await mount(
      <CoreProvider core={core}>
        <Root menuApi={menuApi} appVersion="1.0.2" />
      </CoreProvider>,
    );
    await act(async () => new Promise((r) => setTimeout(r, 20)));
    expect(core.registry.get('help.checkUpdates')).toBeTruthy();
    const tabId = core.documents.getSnapshot().activeId!;
    await act(async () =>
      core.documents.setNotice(tabId, { kind: 'openFailed', reason: 'newerCraft', name: 'Rug', ext: 'quillora', path: '/c/Rug.quillora', backup: null }),
    );
    const button = [...el.querySelectorAll('button')].find((b) => b.textContent === core.t('documents.action.checkUpdates'));
    await act(async () => button!.click());
    expect(core.overlays.isDialogOpen('update')).toBe(true);
  });
});

describe('reopen list', () => {
  it.each([
    [-1_000, ['/x.quillora'], 'fresh'],
    [-301_000, [], 'older than 300 s'],
    [5_000, [], 'in the future'],
  ])('at %i ms opens %j (%s) and is deleted all the same', async (offset, expected) => {
    const storage = new MemoryStorage();
    const now = 10_000_000;
    storage.files.set(`local:${REOPEN_FILE}`, JSON.stringify({ at: now + offset, paths: ['/x.quillora', 7] }));
    expect(await takeReopenList(storage, now)).toEqual(expected);
    expect(storage.files.has(`local:${REOPEN_FILE}`)).toBe(false);
  });

  it.each([false, true])('opens a chart both handed over at launch and listed once, after the launch request (strict mode %s)', async (strict) => {
    const { services, storage } = fakeServices();
    services.openRequests.start = async (fn) => {
      fn({ kind: 'files', paths: ['/c/given.quillora'], source: 'launch' });
      return () => undefined;
    };
    storage.files.set(`local:${REOPEN_FILE}`, JSON.stringify({ at: Date.now(), paths: ['/c/given.quillora', '/c/other.quillora'] }));
    const log = new Log();
    const { core, menuApi } = await boot(services, log);
    const openPath = vi.spyOn(core.documents, 'openPath').mockResolvedValue(null);
    const openPaths = vi.fn();
    const root = (
      <CoreProvider core={core}>
        <Root menuApi={menuApi} appVersion="1.0.2" openPaths={openPaths} />
      </CoreProvider>
    );
    // Strict mode mounts the effects twice: the list read by the first may not be lost to the second.
    await mount(strict ? <StrictMode>{root}</StrictMode> : root);
    await act(async () => new Promise((r) => setTimeout(r, 20)));
    expect(openPaths).toHaveBeenCalledWith(['/c/given.quillora'], 'launch');
    expect(openPath.mock.calls).toEqual([['/c/other.quillora', { source: 'restart' }]]);
    const lines = log.recent().filter((l) => l.includes('open.request')).map((l) => l.replace(/^\S+ /, ''));
    // (Strict mode's second mount hears the launch hand-over again; the list is still taken once.)
    expect(strict ? lines.slice(-2) : lines).toEqual([
      'INFO open.request count=1 source="launch"',
      'INFO open.request count=2 source="restart"',
    ]);
    expect(storage.files.has(`local:${REOPEN_FILE}`)).toBe(false);
  });

  it('a damaged list opens nothing', async () => {
    const storage = new MemoryStorage();
    storage.files.set(`local:${REOPEN_FILE}`, '{');
    expect(await takeReopenList(storage, 1)).toEqual([]);
  });
});

describe('crash screen', () => {
  it('catches a render failure, logs it and can go back', async () => {
    const t = createLookup(shellStrings);
    const onCrash = vi.fn();
    let explode = true;
    function Bomb() {
      if (explode) throw new TypeError('boom');
      return <p>fine</p>;
    }
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const el = await mount(
      <CrashBoundary t={t} appVersion="" markVariant="color" lastGoodRecovery={() => null} onCrash={onCrash}>
        <Bomb />
      </CrashBoundary>,
    );
    expect(onCrash).toHaveBeenCalledWith('TypeError');
    expect(el.textContent).toContain('Something went wrong.');
    expect(el.textContent).toContain('A recovery copy may not include your latest changes.');
    explode = false;
    await act(async () => (el.querySelector('.ql-button--primary') as HTMLButtonElement).click());
    expect(el.textContent).toBe('fine');
  });

  it('useCore outside its provider is a programming error', async () => {
    function Lonely() {
      useCore();
      return null;
    }
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    await expect(mount(<Lonely />)).rejects.toThrow('useCore() outside <CoreProvider>');
  });
});

describe('layout store', () => {
  it('classifies widths and ignores moves of one pixel', () => {
    const store = new LayoutStore();
    let changes = 0;
    store.subscribe(() => changes++);
    store.measure(1280.5, 800, 1);
    expect(changes).toBe(0);
    store.measure(900, 450, 1);
    expect(store.get()).toMatchObject({ layout: 'medium', shortHeight: true });
    store.measure(1000, 800, 2);
    expect(store.get().layout).toBe('compact');
  });
});

describe('remote configuration banners', () => {
  it('shows the minimum-version warning, the maintenance notice and the messages in force, each dismissible', async () => {
    const { services } = fakeServices();
    const opened: string[] = [];
    services.shell.openUrl = async (url) => void opened.push(url);
    const { core } = await boot(services, new Log());
    core.remoteConfig.dispose();
    const flags = {
      maintenance: { active: true, message: 'Sign-in is down tonight.' },
      messages: [{ id: 'news', severity: 'info', title: 'New', body: 'Fresh charts.', link: { label: 'Read', path: '/news' }, showFrom: null, showUntil: null, audience: [] }],
    };
    core.remoteConfig = {
      ...core.remoteConfig,
      subscribe: () => () => undefined,
      getSnapshot: () => flags as never,
      config: () => ({ flags }) as never,
      belowMinimumVersion: (v?: string) => v === '1.0.2',
      messages: (group: string) => (group === 'stable' ? (flags.messages as never) : []),
    };
    const el = await mount(
      <CoreProvider core={core}>
        <ConfigBanners appVersion="1.0.2" />
      </CoreProvider>,
    );
    const texts = () => [...el.querySelectorAll('.ql-banner')].map((b) => b.textContent);
    expect(texts()).toEqual([
      'This version of Quillora is no longer supported. Update it to keep your charts safe.Check for updates',
      'Sign-in is down tonight.',
      'NewFresh charts.Read',
    ]);
    await act(async () => ([...el.querySelectorAll('button')].find((b) => b.textContent === 'Read') as HTMLButtonElement).click());
    expect(opened).toEqual(['https://quillora.fenwarder.app/news']);
    const dismiss = el.querySelectorAll('button[aria-label="Dismiss"]');
    await act(async () => (dismiss[1] as HTMLButtonElement).click());
    expect(texts()).toHaveLength(2);
  });
});
