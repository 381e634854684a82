// @vitest-environment jsdom
// The real root view: F6 and Shift+F6 walk the window's areas, each marked
// once, and the menu bar never leaves the keyboard stranded.
import { act } from 'react';
import { createRoot, type Root as ReactRoot } from 'react-dom/client';
import { afterEach, describe, expect, it } from 'vitest';
import { boot } from '../../../src/app/boot';
import type { CoreServices } from '../../../src/core-record/core';
import { CoreProvider } from '../../../src/core-record/core-context';
import { Root } from '../../../src/app/Root';
import type { EditorModule } from '../../../src/chart-view';
import { loadEditorModule } from '../../../src/chart-view/editor-module';
import { loadChartViewModules } from '../../../src/chart-view/view-module';
import { createPattern } from '../../../src/core';
import { Log } from '../../../src/log';
import { ApiOfflineError } from '../../../src/services/errors';
import { createFakeServices } from '../../../src/services/fake/fakeServices';
import { MemoryStorage } from '../helpers/memory-storage';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const services = (): CoreServices => ({
  platform: { os: 'linux', runtime: 'desktop' },
  appVersion: async () => '1.0.2',
  homeDir: async () => '/home/ann',
  storage: new MemoryStorage(),
  files: createFakeServices().files,
  shell: { openUrl: async () => undefined },
  window: {
    onCloseRequested: () => () => undefined,
    onQuitRequested: () => () => undefined,
    close: async () => undefined,
    setBackgroundColor: async () => undefined,
  },
  openRequests: { start: async () => () => undefined },
  api: { request: async () => Promise.reject(new ApiOfflineError('no network')) },
});

let cleanup: (() => void) | null = null;
afterEach(() => {
  cleanup?.();
  cleanup = null;
});

/** The root view over a fresh core, with the keyboard dispatcher on the window. */
async function mountRoot() {
  const { core, menuApi } = await boot(services(), new Log(), { keyTarget: window });
  core.settings.update((s) => ({ ...s, appearance: { ...s.appearance, showSplash: false } }));
  const container = document.createElement('div');
  document.body.append(container);
  let root: ReactRoot | null = null;
  await act(async () => {
    root = createRoot(container);
    root.render(
      <CoreProvider core={core}>
        <Root menuApi={menuApi} appVersion="1.0.2" />
      </CoreProvider>,
    );
  });
  await act(async () => new Promise((r) => setTimeout(r, 0)));
  cleanup = () => {
    act(() => root?.unmount());
    container.remove();
    core.dispatcher.dispose();
    core.remoteConfig.dispose();
  };
  return { core, container };
}

const key = (init: KeyboardEventInit, target: EventTarget = document.activeElement ?? document.body) =>
  act(() => void target.dispatchEvent(new KeyboardEvent('keydown', { bubbles: true, cancelable: true, ...init })));
const keyUp = (init: KeyboardEventInit, target: EventTarget = document.activeElement ?? document.body) =>
  act(() => void target.dispatchEvent(new KeyboardEvent('keyup', { bubbles: true, cancelable: true, ...init })));
const regionOfFocus = () => document.activeElement?.closest('[data-region]')?.getAttribute('data-region') ?? null;
const visibleRegions = (root: ParentNode) =>
  [...root.querySelectorAll<HTMLElement>('[data-region]')].filter((r) => !r.closest('[hidden]')).map((r) => r.dataset.region);

describe('areas of the window', () => {
  it('each area is marked once, none inside another, and F6 / Shift+F6 walk them in order', async () => {
    // The chart view is a chunk of its own that the first chart tab loads; here it is in beforehand.
    await loadChartViewModules();
    await loadEditorModule(async () => ({ ChartEditor: () => <canvas aria-label="editor" tabIndex={0} /> }) as unknown as EditorModule);
    const { core, container } = await mountRoot();
    // The start page: tab bar and workspace.
    expect(visibleRegions(container)).toEqual(['tabs', 'workspace']);
    await act(async () => {
      await core.documents.createChart({ pattern: createPattern({ craft: 'graphghan', cols: 10, rows: 10 }), baseName: 'Rug' });
    });
    expect(visibleRegions(container)).toEqual(['tabs', 'workspace', 'status']);
    for (const region of container.querySelectorAll('[data-region]')) expect(region.parentElement?.closest('[data-region]')).toBeNull();

    (document.activeElement as HTMLElement | null)?.blur();
    const walk: (string | null)[] = [];
    for (let i = 0; i < 4; i++) {
      key({ key: 'F6', code: 'F6' });
      walk.push(regionOfFocus());
    }
    expect(walk).toEqual(['tabs', 'workspace', 'status', 'tabs']);
    const back: (string | null)[] = [];
    for (let i = 0; i < 3; i++) {
      key({ key: 'F6', code: 'F6', shiftKey: true });
      back.push(regionOfFocus());
    }
    expect(back).toEqual(['status', 'workspace', 'tabs']);
    // The chart view, the editor and the chart core are compiled on first import here: minutes on a busy machine.
  }, 120_000);
});

describe('menu bar from the keyboard', () => {
  const fileButton = (c: HTMLElement) => [...c.querySelectorAll<HTMLElement>('[role="menubar"] > [role="menuitem"]')].find((b) => b.textContent === 'File')!;
  const openMenu = () => document.querySelector('[role="menu"]');
  const altLetter = (code: string) => {
    key({ key: 'Alt', code: 'AltLeft', altKey: true });
    key({ key: code.slice(3).toLowerCase(), code, altKey: true });
    keyUp({ key: 'Alt', code: 'AltLeft' });
  };

  it('with nothing focused, Alt+F, Escape, Escape leaves focus in the workspace, and Alt+F opens File again', async () => {
    const { container } = await mountRoot();
    (document.activeElement as HTMLElement | null)?.blur();
    altLetter('KeyF');
    expect(openMenu()?.getAttribute('aria-label')).toBe('File');
    key({ key: 'Escape' });
    expect(openMenu()).toBeNull();
    expect(document.activeElement).toBe(fileButton(container));
    key({ key: 'Escape' });
    expect(regionOfFocus()).toBe('workspace');
    expect(container.querySelector('[role="menubar"]')?.getAttribute('data-mnemonics')).toBe('off');
    altLetter('KeyF');
    expect(openMenu()?.getAttribute('aria-label')).toBe('File');
  });

  it('Alt+letter opens its menu from any state: on a focused menu button, inside another open menu', async () => {
    const { container } = await mountRoot();
    key({ key: 'F10' });
    expect(document.activeElement).toBe(fileButton(container));
    altLetter('KeyH');
    expect(openMenu()?.getAttribute('aria-label')).toBe('Help');
    altLetter('KeyE');
    expect(openMenu()?.getAttribute('aria-label')).toBe('Edit');
    key({ key: 'Escape' });
    key({ key: 'Escape' });
    expect(openMenu()).toBeNull();
    expect(regionOfFocus()).toBe('workspace');
  });
});
